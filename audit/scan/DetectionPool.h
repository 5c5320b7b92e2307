#pragma once

#include "audit/scan/FileDetection.h"
#include "audit/scan/WidePassJob.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quernal {

// A file handed to the workers, as the run follows it: the worker adds its events while it
// detects the file, the run takes them in walk order. Owns the folder handle of its location.
class InFlightFile : public DetectionEvents {
public:
    explicit InFlightFile(FileToDetect file) : m_file(std::move(file)) {}
    ~InFlightFile() override;
    InFlightFile(const InFlightFile&) = delete;
    InFlightFile& operator=(const InFlightFile&) = delete;

    const FileToDetect& file() const { return m_file; }

    // The worker's side. A tail is kept only when the run has looked since the last one was
    // kept (and for the file's first block): the page shows one a look, and copying every
    // block's would cost the worker more than it shows.
    void Record(DetectionEvent event) override;
    void ShowTail(std::string_view tail) override;
    void Finish(DetectedFile detected);
    // The detection ended without a result; TakeResult throws what ended it.
    void Fail(std::exception_ptr error);

    // What happened since the last look: the events in order, the tail kept since the last
    // look when one was, and whether the detection is over.
    struct News {
        std::vector<DetectionEvent> events;
        std::string tail;
        bool done = false;
    };
    // Waits until the detection is over, or a little while: the news may then be empty.
    News Await();
    // Once Await said done: the results, or what ended the detection is thrown.
    DetectedFile TakeResult();

private:
    FileToDetect m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DetectionEvent> m_events;
    std::string m_tail;
    bool m_tailChanged = false;
    std::atomic<bool> m_tailWanted{true};
    bool m_done = false;
    DetectedFile m_detected;
    std::exception_ptr m_error;
};

// Worker threads that detect whole files, each with a detector of its own; the files are
// taken in the order they were added. A worker with no file to take runs the two-byte pass of
// a large file another worker is detecting.
class DetectionPool {
public:
    // goOn throws when the run must end.
    DetectionPool(int workers, const SeparatorTable& separators, std::uint64_t runSeed,
                  const OwnershipContext& ownership, std::function<void()> goOn);
    ~DetectionPool();   // cancels, then waits for the workers
    DetectionPool(const DetectionPool&) = delete;
    DetectionPool& operator=(const DetectionPool&) = delete;

    void Add(std::shared_ptr<InFlightFile> file);
    // Files not yet taken are dropped and the ones being detected end at their next block;
    // none of them is finished.
    void Cancel();

    // The number of online processors, at least 1: the default number of workers.
    static int OnlineProcessors();

private:
    void Work(FileDetector& detector);
    void HandOut(std::shared_ptr<WidePassJob> job);

    // How much lower than the run's other threads the workers run, in nice steps, and the
    // lowest priority there is.
    static constexpr int kWorkerNiceness = 10;
    static constexpr int kLowestPriority = 19;

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::shared_ptr<InFlightFile>> m_queue;
    std::deque<std::shared_ptr<WidePassJob>> m_widePasses;
    bool m_closing = false;
    std::atomic<bool> m_cancelled{false};
    std::vector<std::unique_ptr<FileDetector>> m_detectors;
    std::vector<std::thread> m_threads;
};

} // namespace quernal
