/*
 * Wraps SQLite's default file system in a registered one, so that every change a test makes
 * through SQLite can be counted and, from a chosen count on, failed or silently dropped. Each file
 * object sits in front of the default file system's own file object, in one block. All open files
 * and the FaultVfs object share one global State. Changes (writes, truncations, syncs, deletions
 * and opens that make a file) go through Faulted; every other call passes straight to the base.
 * Arm and Disarm reset the count, and connections opened after construction use this file system
 * by default.
 */
#include "tests/support/FaultVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace tqxtest {

namespace {

// Shared by every open file and by FaultVfs; base is null while no FaultVfs exists, which is how
// the constructor refuses a second one, and the counters are atomic so connections on several
// threads count without losing changes.
struct State {
    sqlite3_vfs* base = nullptr;
    std::atomic<std::int64_t> changes{0};
    std::atomic<std::int64_t> faultAt{0};   // 0: no fault
    std::atomic<bool> vanish{false};
};

State g_state;

// Counts a change and says whether it is to be faulted.
bool Faulted()
{
    // The count keeps rising past the fault point, so struck stays true; with Arm(Fail, 3) the
    // first two changes pass and the third and every later one is faulted.
    const std::int64_t n = ++g_state.changes;
    const std::int64_t at = g_state.faultAt;
    return at != 0 && n >= at;
}

// Each open file: our methods first, then the base file system's file object.
struct FaultFile {
    sqlite3_file base;   // pMethods points at kMethods
    // SQLite allocates szOsFile bytes, which is sizeof(FaultFile) plus the base's size, so the
    // base's file object starts right after this struct.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultFile* Of(sqlite3_file* file)
{
    // Valid because the sqlite3_file SQLite hands over is the first member of a FaultFile.
    return reinterpret_cast<FaultFile*>(file);
}

int Close(sqlite3_file* file)
{
    // Closing is not counted as a change; the real file's methods are checked because only an
    // opened real file has a close to call.
    sqlite3_file* real = Of(file)->real();
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    // Fail reports a full disk; Vanish reports success but drops the bytes, so the file keeps what
    // it had at the fault point.
    if (Faulted())
        return g_state.vanish ? SQLITE_OK : SQLITE_FULL;
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (Faulted())
        return g_state.vanish ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xTruncate(real, size);
}

// Counted but never passed on: a killed process leaves what the system has cached, so a sync
// changes nothing a test can see, and skipping it keeps a run over every fault point quick.
int Sync(sqlite3_file*, int)
{
    if (Faulted())
        return g_state.vanish ? SQLITE_OK : SQLITE_IOERR_FSYNC;
    return SQLITE_OK;
}

int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xFileSize(real, size);
}

int Lock(sqlite3_file* file, int level)
{
    // Locks pass through uncounted so that connections still see each other's locks while a fault
    // is armed.
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xLock(real, level);
}

int Unlock(sqlite3_file* file, int level)
{
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xUnlock(real, level);
}

int CheckReservedLock(sqlite3_file* file, int* reserved)
{
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int FileControl(sqlite3_file* file, int op, void* arg)
{
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xFileControl(real, op, arg);
}

int SectorSize(sqlite3_file* file)
{
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xSectorSize(real);
}

int DeviceCharacteristics(sqlite3_file* file)
{
    sqlite3_file* real = Of(file)->real();
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1 methods only: without shared-memory methods SQLite keeps to rollback journals,
// which is all the audit uses.
const sqlite3_io_methods kMethods = {
    1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
    DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    FaultFile* faultFile = Of(file);
    // Left null until the base open succeeds, so that SQLite does not call our Close on a file
    // that never opened.
    faultFile->base.pMethods = nullptr;
    sqlite3_file* real = faultFile->real();
    // Zeroed so that the real file starts with no methods, which Close checks.
    std::memset(real, 0, static_cast<std::size_t>(g_state.base->szOsFile));
    // Making a file is a change; opening one that exists is not.
    const bool makes = (flags & SQLITE_OPEN_CREATE) && name && g_state.base->xAccess &&
                       [&] {
                           int exists = 0;
                           // The base file system decides whether this open makes a file; a failed
                           // check leaves exists at 0, so the open counts as a making.
                           g_state.base->xAccess(g_state.base, name, SQLITE_ACCESS_EXISTS, &exists);
                           return !exists;
                       }();
    // Faults in both modes, since an open that reports success must hand back a working file.
    if (makes && Faulted())
        return SQLITE_CANTOPEN;
    const int rc = g_state.base->xOpen(g_state.base, name, real, flags, outFlags);
    if (rc == SQLITE_OK)
        faultFile->base.pMethods = &kMethods;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir)
{
    // In Vanish mode the file stays on disk, such as a journal that a kill would have left behind,
    // while SQLite believes it is gone.
    if (Faulted())
        return g_state.vanish ? SQLITE_OK : SQLITE_IOERR_DELETE;
    return g_state.base->xDelete(g_state.base, name, syncDir);
}

int Access(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return g_state.base->xAccess(g_state.base, name, flags, result);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_state.base->xFullPathname(g_state.base, name, size, out);
}

int Randomness(sqlite3_vfs*, int size, char* out)
{
    return g_state.base->xRandomness(g_state.base, size, out);
}

int Sleep(sqlite3_vfs*, int microseconds)
{
    return g_state.base->xSleep(g_state.base, microseconds);
}

int CurrentTime(sqlite3_vfs*, double* now)
{
    return g_state.base->xCurrentTime(g_state.base, now);
}

int GetLastError(sqlite3_vfs*, int size, char* out)
{
    // 0 stands for no error to report when the base file system has no such method.
    return g_state.base->xGetLastError ? g_state.base->xGetLastError(g_state.base, size, out) : 0;
}

// Static, so its address stays valid for as long as SQLite holds it registered.
sqlite3_vfs g_vfs;

} // namespace

FaultVfs::FaultVfs()
{
    if (g_state.base)
        throw std::logic_error("one FaultVfs at a time");
    // Initializes the library so that the default file system can be found before any connection
    // exists.
    sqlite3_initialize();
    g_state.base = sqlite3_vfs_find(nullptr);
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 1;
    // One block per file: our header first, then room for the base's file object, which real()
    // relies on.
    g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_state.base->szOsFile;
    g_vfs.mxPathname = g_state.base->mxPathname;
    g_vfs.zName = "tqx-fault";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    // Starts unarmed, with the count at zero.
    Disarm();
    // The 1 makes this the default file system for every connection that names none.
    sqlite3_vfs_register(&g_vfs, 1);
}

FaultVfs::~FaultVfs()
{
    sqlite3_vfs_unregister(&g_vfs);
    // Clearing base allows a later FaultVfs.
    g_state.base = nullptr;
}

void FaultVfs::Arm(Fault fault, std::int64_t n)
{
    g_state.vanish = fault == Fault::Vanish;
    g_state.changes = 0;
    g_state.faultAt = n;
}

void FaultVfs::Disarm()
{
    g_state.faultAt = 0;
    g_state.changes = 0;
}

std::int64_t FaultVfs::changes() const
{
    return g_state.changes;
}

bool FaultVfs::struck() const
{
    // The same test as Faulted, without counting; it stays true until Arm or Disarm resets the
    // count.
    return g_state.faultAt != 0 && g_state.changes >= g_state.faultAt;
}

} // namespace tqxtest
