/*
 * Turns a file's version resource into the texts of the file information dialog:
 * ReadFileInformation splits the path into folder and name and formats the fixed record's fields,
 * and ShortPathOf supplies the path shown as the short form.
 */
#include "audit/sysinfo/FrmInfoTexts.h"

#include "audit/sysinfo/FileVersionFlags.h"
#include "audit/sysinfo/VersionResource.h"

#include <sys/stat.h>

namespace quernal {

std::optional<FileInformationTexts> ReadFileInformation(const std::string& realPath)
{
    const auto resource = ReadVersionResource(realPath);
    if (!resource)
        return std::nullopt;
    // A resource whose fixed record cannot be read still yields texts, formatted from a default
    // record.
    const FixedFileInfo fixed = ReadFixedFileInfo(*resource).value_or(FixedFileInfo{});

    FileInformationTexts texts;
    texts.fullPath = realPath;
    // The search starts at the second character, so a leading "/" alone is no separator.
    const std::size_t slash = realPath.size() > 1 ? realPath.find_last_of('/') : std::string::npos;
    // For example, "/usr/lib/a.dll" gives location "/usr/lib" and name "a.dll"; "/a.dll" gives "/"
    // and "a.dll"; "a.dll" or "/" alone gives an empty location and the whole path as the name.
    if (slash == std::string::npos) {
        texts.fileName = realPath;
    } else if (slash == 0) {
        texts.location.assign(1, '/');
        texts.fileName = realPath.substr(1);
    } else {
        texts.location = realPath.substr(0, slash);
        texts.fileName = realPath.substr(slash + 1);
    }
    texts.fileVersion = VersionText(fixed.fileVersionHigh, fixed.fileVersionLow);
    texts.productVersion = VersionText(fixed.productVersionHigh, fixed.productVersionLow);
    texts.flags = FileFlagsText(fixed.flags);
    texts.os = FileOsText(fixed.os);
    texts.type = FileTypeText(fixed.type);
    texts.subtype = FileSubtypeText(fixed.type, fixed.subtype);
    return texts;
}

std::string ShortPathOf(const std::string& path)
{
    struct stat info {};
    // The path comes back unchanged when stat finds it, and empty for an empty path or a failed
    // stat.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 ? path : std::string();
}

} // namespace quernal
