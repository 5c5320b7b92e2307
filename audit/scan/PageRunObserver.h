#pragma once

#include "audit/scan/RunObserver.h"
#include "audit/scan/UnreadableList.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quernal {

// A result-list entry: the text the list shows and the path that opens the file.
struct ResultEntry {
    std::string displayPath;
    std::string realPath;
};

// What a run reported since the page last looked. Only the latest value of each display
// counts, so a fast run cannot flood the page with repaints.
struct RunDisplayChanges {
    struct Counts {
        std::int64_t files = 0;
        std::int64_t bytes = 0;
        bool treeCount = false;
    };
    struct Progress {
        std::int64_t bytesDone = 0;
        std::int64_t totalBytes = 0;
    };
    std::optional<std::string> searching;
    std::optional<std::string> blockTail;
    std::optional<bool> counting;
    bool countingStarted = false;   // a count began (even if it ended before the page looked)
    std::optional<Counts> counts;
    std::optional<Counts> countedSoFar;   // the count in progress (treeCount unused)
    std::optional<std::int64_t> filesScanned;
    std::optional<Progress> progress;
    std::vector<ResultEntry> remedial;
    std::vector<ResultEntry> safe;
    std::vector<UnreadableEntry> unreadable;
};

// The page's side of a run, called on the worker thread. Displays are collected for the
// page's timer (TakeChanges); the boxes the user must answer are shown on the page's thread
// while the worker waits for the answer.
class PageRunObserver : public RunObserver {
public:
    static constexpr std::size_t kBlockTailLength = 3000;

    struct Boxes {
        std::function<void(const std::string& text)> showError;
        std::function<bool(const std::string& mountPoint)> askRetryMissingMedia;
    };
    // The boxes run on the thread of uiContext; while `answering` is false (the program is
    // closing) they are not shown and a missing medium is not retried.
    PageRunObserver(QObject& uiContext, Boxes boxes);

    RunDisplayChanges TakeChanges();
    void setAnswering(bool answering) { m_answering = answering; }

    void ShowSearching(const std::string& displayPath) override;
    void ShowBlockTail(std::string_view tail) override;
    void AddRemedialResult(const std::string& displayPath, const std::string& realPath) override;
    void AddSafeResult(const std::string& displayPath, const std::string& realPath) override;
    void ShowCounting(bool counting) override;
    void ShowCounts(std::int64_t files, std::int64_t bytes, bool treeCount) override;
    void ShowFilesScanned(std::int64_t files) override;
    void ShowProgress(std::int64_t bytesDone, std::int64_t totalBytes) override;
    void ShowCountingProgress(std::int64_t files, std::int64_t bytes) override;
    void ShowUnreadable(const std::string& path, const std::string& reason, bool folder) override;
    void ShowError(const std::string& text) override;
    bool AskRetryMissingMedia(const std::string& mountPoint) override;

private:
    QPointer<QObject> m_uiContext;
    Boxes m_boxes;
    std::atomic<bool> m_answering{true};
    std::mutex m_mutex;
    RunDisplayChanges m_changes;
};

} // namespace quernal
