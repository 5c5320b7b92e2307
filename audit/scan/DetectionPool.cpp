#include "audit/scan/DetectionPool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <sys/resource.h>
#include <unistd.h>

namespace quernal {

namespace {

// How often the run looks at the events of a file still being detected.
constexpr std::chrono::milliseconds kLookAgain{100};

// Thrown through a worker's detection when the pool is cancelled.
struct DetectionCancelled {};

} // namespace

InFlightFile::~InFlightFile()
{
    if (m_file.location.folderFd >= 0)
        ::close(m_file.location.folderFd);
    if (m_file.location.fd >= 0)
        ::close(m_file.location.fd);
}

void InFlightFile::Record(DetectionEvent event)
{
    // No wake-up: the run looks a few times a second, and waking it for every block of a
    // file would cost the worker more than the block.
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
}

void InFlightFile::ShowTail(std::string_view tail)
{
    if (!m_tailWanted.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(m_mutex);
    m_tail.assign(tail);
    m_tailChanged = true;
    m_tailWanted.store(false, std::memory_order_relaxed);
}

void InFlightFile::Finish(DetectedFile detected)
{
    {
        std::lock_guard lock(m_mutex);
        m_detected = std::move(detected);
        m_done = true;
    }
    m_changed.notify_one();
}

void InFlightFile::Fail(std::exception_ptr error)
{
    {
        std::lock_guard lock(m_mutex);
        m_error = std::move(error);
        m_done = true;
    }
    m_changed.notify_one();
}

InFlightFile::News InFlightFile::Await()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, kLookAgain, [this] { return m_done; });
    News news;
    news.events.swap(m_events);
    if (m_tailChanged) {
        news.tail = m_tail;
        m_tailChanged = false;
    }
    m_tailWanted.store(true, std::memory_order_relaxed);
    news.done = m_done;
    return news;
}

DetectedFile InFlightFile::TakeResult()
{
    std::lock_guard lock(m_mutex);
    if (m_error)
        std::rethrow_exception(m_error);
    return std::move(m_detected);
}

DetectionPool::DetectionPool(int workers, const SeparatorTable& separators, std::uint64_t runSeed,
                             const OwnershipContext& ownership, std::function<void()> goOn)
{
    const int count = workers < 1 ? 1 : workers;
    auto checked = [this, goOn = std::move(goOn)] {
        if (m_cancelled)
            throw DetectionCancelled{};
        goOn();
    };
    // A single worker has nobody to hand a pass to.
    WidePassHandOut handOut;
    if (count > 1)
        handOut = [this](std::shared_ptr<WidePassJob> job) { HandOut(std::move(job)); };
    for (int i = 0; i < count; ++i)
        m_detectors.push_back(std::make_unique<FileDetector>(separators, runSeed, ownership, checked, handOut));
    for (const std::unique_ptr<FileDetector>& detector : m_detectors)
        m_threads.emplace_back([this, &detector = *detector] { Work(detector); });
}

DetectionPool::~DetectionPool()
{
    Cancel();
    for (std::thread& thread : m_threads)
        thread.join();
}

void DetectionPool::Add(std::shared_ptr<InFlightFile> file)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(file));
    }
    m_queued.notify_one();
}

void DetectionPool::Cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_closing = true;
        m_queue.clear();
        m_widePasses.clear();
    }
    m_queued.notify_all();
}

void DetectionPool::HandOut(std::shared_ptr<WidePassJob> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return;
        // While every worker has a file, passes are taken back rather than taken: they would
        // pile up here for as long as the files last.
        std::erase_if(m_widePasses, [](const std::shared_ptr<WidePassJob>& handedOut) { return !handedOut->Waiting(); });
        m_widePasses.push_back(std::move(job));
    }
    m_queued.notify_one();
}

int DetectionPool::OnlineProcessors()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online < 1 ? 1 : static_cast<int>(online);
}

void DetectionPool::Work(FileDetector& detector)
{
    // The thread that applies files in walk order and the writer each have one file at a time to
    // work on; when the cores are all busy they go first, or the workers race ahead, the files
    // waiting for their rows pile up in memory and the writer is left alone with them at the end.
    // The step is taken from where the run already stands, so that a run started with nice keeps
    // its workers below its other threads. A thread may always lower its own priority; failing
    // to is no reason to stop.
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, std::min(current + kWorkerNiceness, kLowestPriority));
    while (true) {
        std::shared_ptr<InFlightFile> file;
        std::shared_ptr<WidePassJob> widePass;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_closing || !m_queue.empty() || !m_widePasses.empty(); });
            if (m_closing)
                return;
            // Files first: while there are files to take, no worker is idle, and a pass handed
            // out is best run by the worker that handed it out, which then waits for nobody.
            if (!m_queue.empty()) {
                file = std::move(m_queue.front());
                m_queue.pop_front();
            } else {
                widePass = std::move(m_widePasses.front());
                m_widePasses.pop_front();
            }
        }
        if (widePass) {
            if (widePass->Start()) {
                try {
                    detector.RunWidePass(*widePass);
                } catch (...) {
                    widePass->Fail(std::current_exception());
                }
            }
            continue;
        }
        try {
            file->Finish(detector.Detect(file->file(), *file));
        } catch (...) {
            file->Fail(std::current_exception());
        }
    }
}

} // namespace quernal
