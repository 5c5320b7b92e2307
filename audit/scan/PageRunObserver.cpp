/*
 * Collects a run's display updates from the worker thread into one RunDisplayChanges behind a
 * mutex. Each Show call overwrites its latest value, while the Add calls and ShowUnreadable
 * append. The page's timer drains it all at once with TakeChanges. Error and missing-media boxes
 * go the other way: they are queued onto uiContext's thread, and the worker blocks until the box
 * is answered.
 */
#include "audit/scan/PageRunObserver.h"

#include <QMetaObject>

namespace quernal {

PageRunObserver::PageRunObserver(QObject& uiContext, Boxes boxes) : m_uiContext(&uiContext), m_boxes(std::move(boxes))
{
}

RunDisplayChanges PageRunObserver::TakeChanges()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Moving out leaves m_changes in an unspecified state, so it is reset to empty before the lock
    // is released; the next call starts from no changes.
    RunDisplayChanges taken = std::move(m_changes);
    m_changes = RunDisplayChanges{};
    return taken;
}

void PageRunObserver::ShowSearching(const std::string& displayPath)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.searching = displayPath;
}

void PageRunObserver::ShowBlockTail(std::string_view tail)
{
    // Only the last 3000 bytes are kept: a 5000-byte tail drops its first 2000. Trimming happens
    // before locking, which keeps the lock short.
    if (tail.size() > kBlockTailLength)
        tail.remove_prefix(tail.size() - kBlockTailLength);
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Blocks come far more often than the page takes them: the text is overwritten in place.
    if (m_changes.blockTail)
        m_changes.blockTail->assign(tail);
    else
        m_changes.blockTail.emplace(tail);
}

void PageRunObserver::AddRemedialResult(const std::string& displayPath, const std::string& realPath)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.remedial.push_back({displayPath, realPath});
}

void PageRunObserver::AddSafeResult(const std::string& displayPath, const std::string& realPath)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.safe.push_back({displayPath, realPath});
}

void PageRunObserver::ShowCounting(bool counting)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.counting = counting;
    // countingStarted stays set until taken, so a count that began and ended between two looks is
    // still seen.
    if (counting)
        m_changes.countingStarted = true;
}

void PageRunObserver::ShowCounts(std::int64_t files, std::int64_t bytes, bool treeCount)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.counts = RunDisplayChanges::Counts{files, bytes, treeCount};
}

void PageRunObserver::ShowFilesScanned(std::int64_t files)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.filesScanned = files;
}

void PageRunObserver::ShowProgress(std::int64_t bytesDone, std::int64_t totalBytes)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.progress = RunDisplayChanges::Progress{bytesDone, totalBytes};
}

void PageRunObserver::ShowCountingProgress(std::int64_t files, std::int64_t bytes)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.countedSoFar = RunDisplayChanges::Counts{files, bytes, true};
}

void PageRunObserver::ShowUnreadable(const std::string& path, const std::string& reason, bool folder)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.unreadable.push_back({path, reason, folder});
}

void PageRunObserver::ShowError(const std::string& text)
{
    if (!m_answering || !m_uiContext)
        return;
    // Blocks the worker until the page's thread has run the box. m_answering is checked again
    // there, because closing may have begun while the call waited in the queue. Must not be called
    // on uiContext's own thread.
    QMetaObject::invokeMethod(
        m_uiContext.data(),
        [this, text] {
            if (m_answering)
                m_boxes.showError(text);
        },
        Qt::BlockingQueuedConnection);
}

bool PageRunObserver::AskRetryMissingMedia(const std::string& mountPoint)
{
    // A destroyed page (a null QPointer) or a closing program means no retry.
    if (!m_answering || !m_uiContext)
        return false;
    bool retry = false;
    QMetaObject::invokeMethod(
        m_uiContext.data(),
        [this, &retry, mountPoint] { retry = m_answering && m_boxes.askRetryMissingMedia(mountPoint); },
        Qt::BlockingQueuedConnection);
    return retry;
}

} // namespace quernal
