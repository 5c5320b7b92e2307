#pragma once

#include "audit/store/Database.h"

#include <chrono>
#include <vector>

namespace quernal {

// Groups the writes of whole files on several databases: one transaction per database holds
// a batch of files and is committed when it has grown old enough, so commits stay few and a
// commit or a crash always leaves whole files. A failed write takes the whole uncommitted batch
// back: a savepoint per file would let the files before it stay, but it costs more than the
// file's own rows, and the failures that matter (a full disk, an I/O error) may roll back the
// transaction by themselves anyway.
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
    // Commits the files of the batch; a file still open is an error of the caller.
    void Commit();
    // Takes back everything not committed yet, the file in progress included.
    void Rollback();

private:
    void Execute(const char* sql);

    std::vector<Database*> m_databases;
    std::chrono::milliseconds m_maxAge;
    std::chrono::steady_clock::time_point m_started;
    bool m_batchOpen = false;
    bool m_fileOpen = false;
};

} // namespace quernal
