#pragma once

#include "audit/store/Database.h"

#include <chrono>
#include <vector>

namespace quernal {

// Groups the writes of whole files on several databases: one transaction per database holds
// a batch of files and is committed when it has grown old enough, so commits stay few; each
// file sits in a savepoint of its own, so a file can be taken back alone and a commit or a
// crash always leaves whole files.
class WriteBatch {
public:
    explicit WriteBatch(std::vector<Database*> databases,
                        std::chrono::milliseconds maxAge = std::chrono::milliseconds(500));
    ~WriteBatch();   // what was not committed is rolled back
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    void BeginFile();
    // The file's writes join the batch; the batch is committed when it is old enough. Returns
    // true when it was.
    bool EndFile();
    // The file's writes are taken back; the files before it stay in the batch.
    void AbandonFile();
    // Commits the files of the batch (an open file is taken back first).
    void Commit();

private:
    void Execute(const char* sql);

    std::vector<Database*> m_databases;
    std::chrono::milliseconds m_maxAge;
    std::chrono::steady_clock::time_point m_started;
    bool m_batchOpen = false;
    bool m_fileOpen = false;
};

} // namespace quernal
