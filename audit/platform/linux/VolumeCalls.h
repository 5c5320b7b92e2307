#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quernal {

// What a mounted volume says about itself when its mount point is asked.
struct VolumeStats {
    std::uint64_t flags = 0;      // statvfs f_flag
    std::uint64_t nameMax = 0;    // statvfs f_namemax
    std::uint64_t fsMagic = 0;    // statfs f_type
    unsigned major = 0;           // the device of the mount point
    unsigned minor = 0;
};

// The calls that ask a volume itself. On a network file system mounted "hard" they block
// for as long as the server does not answer, so they are kept behind this seam, where a test
// makes a volume fail or hang.
class VolumeCalls {
public:
    virtual ~VolumeCalls() = default;
    // Nothing when the mount point cannot be asked.
    virtual std::optional<VolumeStats> Stat(const std::string& mountPoint) const = 0;
};

// statvfs, statfs and stat of the mount point.
class SystemVolumeCalls : public VolumeCalls {
public:
    std::optional<VolumeStats> Stat(const std::string& mountPoint) const override;
};

// Asks volumes in worker threads and waits for an answer only up to a time limit counted
// from when the question was asked. Questions to several volumes asked together therefore
// cost the limit once, not once per volume. A volume that has not answered keeps its open
// question, so asking it again returns at once, until the blocked call comes back; a thread
// blocked in the kernel cannot be stopped, only left behind.
class TimeLimitedVolumeCalls {
public:
    TimeLimitedVolumeCalls(std::shared_ptr<const VolumeCalls> calls, std::chrono::milliseconds limit);

    // Starts asking the volume, unless a question to it is still open.
    void Begin(const std::string& mountPoint);
    // The answer to the open question (asked now when there is none); nothing when the call
    // failed or the volume did not answer within the limit.
    std::optional<VolumeStats> Await(const std::string& mountPoint);

private:
    struct Question {
        std::shared_future<std::optional<VolumeStats>> answer;
        std::chrono::steady_clock::time_point deadline;
        std::uint64_t number = 0;
    };
    Question openQuestion(const std::string& mountPoint);   // with m_mutex held

    std::shared_ptr<const VolumeCalls> m_calls;
    std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::map<std::string, Question> m_open;
    std::uint64_t m_asked = 0;
};

} // namespace quernal
