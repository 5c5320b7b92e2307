#pragma once

#include "audit/store/Database.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quernal {

// Copies what has been committed to the write-ahead logs of some databases into the database
// files, on a thread of its own with connections of its own, each time it is asked. A writer
// that leaves its checkpoints to it goes on writing while the pages are copied, instead of
// copying them itself after a commit. What a checkpoint cannot copy is left to the next one,
// or to the close of the last connection.
class WalCheckpointer {
public:
    // Opens the connections; throws StoreError when one cannot be opened.
    explicit WalCheckpointer(const std::vector<std::string>& databasePaths);
    // Makes the checkpoint asked for, if any, and ends the thread.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Something was committed: a checkpoint follows unless one is already waiting to start.
    void Request();

private:
    void CheckpointOnRequest();

    std::vector<Database> m_databases;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quernal
