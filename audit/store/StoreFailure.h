#pragma once

#include "audit/store/StoreError.h"

#include <string>

struct sqlite3;

namespace quernal {

// What a failed database call means to the person who has to mend it.
enum class StoreFault { DiskFull, Locked, NotWritable, ReadOnlyFileSystem, Corrupt, Other };

// From SQLite's extended result code and the system's errno of the failed call.
StoreFault ClassifyStoreFault(int resultCode, int systemError);

// What a connection's failures name: the file or files ("the database file /p/LOG.dat") and
// the folder they live in.
struct StoreSubject {
    std::string what;
    std::string folder;
};

// The text of a failure, with the technical detail for the record. The remedy fits the fault;
// only a file that is really not a usable database is to be moved aside.
std::string StoreFaultText(StoreFault fault, const StoreSubject& subject, const std::string& detail);

// The failure of the last call on db, classified by its result code and errno.
[[noreturn]] void ThrowStoreFailure(sqlite3* db, int resultCode, const StoreSubject& subject,
                                    const std::string& detail);

} // namespace quernal
