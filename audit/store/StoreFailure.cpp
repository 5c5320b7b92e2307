/*
 * Turns a failed SQLite call into a StoreError whose text names the fault and its remedy.
 * ThrowStoreFailure reads the system errno only for result codes that come from the system.
 * ClassifyStoreFault weighs that errno before the result code, and StoreFaultText writes the
 * message with the technical detail appended.
 */
#include "audit/store/StoreFailure.h"

#include <sqlite3.h>

#include <cerrno>
#include <unistd.h>

namespace quernal {

StoreFault ClassifyStoreFault(int resultCode, int systemError)
{
    // The errno is tested first because it is the more precise of the two. SQLITE_CANTOPEN with
    // EROFS gives ReadOnlyFileSystem rather than NotWritable, and SQLITE_IOERR with ENOSPC gives
    // DiskFull where the result code alone would give Other.
    if (systemError == ENOSPC || systemError == EDQUOT)
        return StoreFault::DiskFull;
    if (systemError == EROFS)
        return StoreFault::ReadOnlyFileSystem;
    if (systemError == EACCES || systemError == EPERM)
        return StoreFault::NotWritable;
    // Masking with 0xFF keeps the primary code of an extended result code, so every extended form
    // of SQLITE_BUSY or SQLITE_CORRUPT lands in its own case.
    switch (resultCode & 0xFF) {
    case SQLITE_FULL:
        return StoreFault::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFault::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return StoreFault::NotWritable;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreFault::Corrupt;
    default:
        return StoreFault::Other;
    }
}

std::string StoreFaultText(StoreFault fault, const StoreSubject& subject, const std::string& detail)
{
    switch (fault) {
    case StoreFault::DiskFull:
        return "Cannot write " + subject.what + ": the disk is full. Free space on the disk of " + subject.folder +
               " and try again (" + detail + ").";
    case StoreFault::Locked:
        return "Another program holds " + subject.what + "; try again when it has finished (" + detail + ").";
    case StoreFault::NotWritable:
        // The folder matters too: the journal of every change is made beside the file.
        if (::access(subject.folder.c_str(), W_OK) != 0)
            return "The program folder " + subject.folder + " is not writable by you: ask its owner for write access (" +
                   detail + ").";
        return "Cannot write " + subject.what + ": it is not writable by you. Ask its owner for write access (" +
               detail + ").";
    case StoreFault::ReadOnlyFileSystem:
        // No owner can grant write access here: the whole file system refuses writes.
        return "Cannot write " + subject.what + ": the file system of " + subject.folder +
               " is read-only. Remount it writable, or set TQX_HOME to a program folder on a writable disk (" +
               detail + ").";
    case StoreFault::Corrupt:
        return "Cannot use " + subject.what + ": it is not a usable database (" + detail +
               "). Move it aside and run quernal-setup to create a new one.";
    case StoreFault::Other:
        break;
    }
    // Other ends here, as does any value outside the enumeration.
    return "Cannot use " + subject.what + " (" + detail + ").";
}

void ThrowStoreFailure(sqlite3* db, int resultCode, const StoreSubject& subject, const std::string& detail)
{
    // errno belongs to the failed call only when SQLite says the call failed in the system.
    const int code = resultCode & 0xFF;
    const bool fromSystem =
        code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_FULL || code == SQLITE_READONLY;
    // Without a connection, or for a code that does not come from the system, errno stays 0 and
    // the result code alone decides.
    const int systemError = db && fromSystem ? sqlite3_system_errno(db) : 0;
    throw StoreError(StoreFaultText(ClassifyStoreFault(resultCode, systemError), subject, detail));
}

} // namespace quernal
