/*
 * Turns how far a run got, and its unreadable counts, into the sentences shown at a run's end;
 * byte counts go through FormatByteCount with the caller's thousands separator.
 */
#include "audit/scan/RunEndTexts.h"

#include "audit/scan/ByteCountText.h"

namespace quernal {

QString StoppedRunText(const RunReach& reach, const std::string& thousandsSeparator)
{
    // A run that went to its end gets an empty text.
    if (!reach.stopped)
        return QString();
    // A negative count means the stop came before counting finished, so there is no total to name.
    if (reach.filesCounted < 0)
        return "Stopped by the user while the files were being counted.";
    return QString("Stopped by the user after %1 of %2 files (%3 of %4 bytes).")
        .arg(reach.filesDone)
        .arg(reach.filesCounted)
        .arg(QString::fromStdString(FormatByteCount(reach.bytesDone, thousandsSeparator)))
        .arg(QString::fromStdString(FormatByteCount(reach.totalBytes, thousandsSeparator)));
}

QString UnreadableFilesText(std::int64_t files)
{
    return QString("Files that could not be read: %1").arg(files);
}

QString UnreadableFoldersText(std::int64_t folders)
{
    return QString("Folders that could not be read: %1").arg(folders);
}

} // namespace quernal
