#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quernal {

// How often a worker waiting for another's detection looks whether the run goes on.
inline constexpr std::chrono::milliseconds kLookAgainWhileWaiting{100};

// Waits on changed, under lock, until done() holds; between looks goOn is called with the lock
// released, and throws when the run must end.
template <typename Done>
void WaitGoingOn(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Done done,
                 const std::function<void()>& goOn)
{
    while (!changed.wait_for(lock, kLookAgainWhileWaiting, done)) {
        lock.unlock();
        goOn();
        lock.lock();
    }
}

} // namespace quernal
