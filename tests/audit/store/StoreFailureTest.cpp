/*
 * Tests how storage failures are classified and told. ClassifyStoreFault turns a SQLite result
 * code and a system errno into a StoreFault, and StoreFaultText words each fault with the file and
 * a remedy. The remaining tests cause real faults: a write failed through FaultVfs, a lock held by
 * a second connection, a read-only mount and a folder without write permission. Each checks the
 * message StoreErrorOf captures. The mount and permission tests run in child processes so their
 * changes stay out of this process.
 */
#include "audit/store/AuditDatabases.h"
#include "audit/store/StoreError.h"
#include "audit/store/StoreFailure.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/StoreErrorOf.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/Unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace quernal;
using tqxtest::StoreErrorOf;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The errno wins over the result code: EROFS turns SQLITE_READONLY into ReadOnlyFileSystem where
// it would otherwise be NotWritable, and ENOSPC or EDQUOT make a plain write error a full disk.
// EIO has no fault of its own and falls to Other.
TEST(StoreFailure, TheCauseComesFromTheSystemErrorBeforeTheResultCode)
{
    struct Case {
        int resultCode;
        int systemError;
        StoreFault fault;
    };
    const Case cases[] = {
        {SQLITE_FULL, 0, StoreFault::DiskFull},
        {SQLITE_IOERR_WRITE, ENOSPC, StoreFault::DiskFull},
        {SQLITE_IOERR_WRITE, EDQUOT, StoreFault::DiskFull},
        {SQLITE_BUSY, 0, StoreFault::Locked},
        {SQLITE_BUSY_SNAPSHOT, 0, StoreFault::Locked},
        {SQLITE_LOCKED, 0, StoreFault::Locked},
        {SQLITE_READONLY, 0, StoreFault::NotWritable},
        {SQLITE_READONLY_DIRECTORY, 0, StoreFault::NotWritable},
        {SQLITE_CANTOPEN, EACCES, StoreFault::NotWritable},
        {SQLITE_IOERR_WRITE, EROFS, StoreFault::ReadOnlyFileSystem},
        {SQLITE_READONLY, EROFS, StoreFault::ReadOnlyFileSystem},
        {SQLITE_CORRUPT, 0, StoreFault::Corrupt},
        {SQLITE_NOTADB, 0, StoreFault::Corrupt},
        {SQLITE_IOERR_READ, EIO, StoreFault::Other},
        {SQLITE_CONSTRAINT, 0, StoreFault::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyStoreFault(c.resultCode, c.systemError), c.fault) << c.resultCode << "/" << c.systemError;
}

TEST(StoreFailure, EachCauseNamesTheFileAndTheRemedyThatFitsIt)
{
    // The first field words the file, and the second is the folder the remedies name.
    const StoreSubject log{"the database file /p/LOG.dat", "/nonexistent-folder/"};
    EXPECT_EQ(StoreFaultText(StoreFault::DiskFull, log, "disk I/O"),
              "Cannot write the database file /p/LOG.dat: the disk is full. Free space on the disk of "
              "/nonexistent-folder/ and try again (disk I/O).");
    EXPECT_EQ(StoreFaultText(StoreFault::Locked, log, "database is locked"),
              "Another program holds the database file /p/LOG.dat; try again when it has finished (database is "
              "locked).");
    EXPECT_THAT(StoreFaultText(StoreFault::NotWritable, log, "readonly"),
                AllOf(HasSubstr("/nonexistent-folder/ is not writable by you"), Not(HasSubstr("Move it aside"))));
    EXPECT_THAT(StoreFaultText(StoreFault::Corrupt, log, "file is not a database"),
                AllOf(HasSubstr("/p/LOG.dat"), HasSubstr("not a usable database"), HasSubstr("Move it aside")));
    EXPECT_EQ(StoreFaultText(StoreFault::ReadOnlyFileSystem, log, "Read-only file system"),
              "Cannot write the database file /p/LOG.dat: the file system of /nonexistent-folder/ is read-only. "
              "Remount it writable, or set TQX_HOME to a program folder on a writable disk (Read-only file system).");
    // Corrupt is the only fault whose text suggests moving the file aside.
    for (StoreFault fault : {StoreFault::DiskFull, StoreFault::Locked, StoreFault::NotWritable,
                             StoreFault::ReadOnlyFileSystem, StoreFault::Other})
        EXPECT_THAT(StoreFaultText(fault, log, "x"), Not(HasSubstr("Move it aside")));
}

TEST(StoreFailure, AFullDiskUnderAWriteIsToldAsAFullDisk)
{
    tqxtest::TempProgramFolder folder;
    tqxtest::FaultVfs vfs;
    Database log = folder.open(AuditDb::Log);
    // The journal is made (the first change), and its first write finds the disk full.
    vfs.Arm(tqxtest::FaultVfs::Fault::Fail, 2);
    const std::string error = StoreErrorOf([&] { log.execute("INSERT INTO FilesDiag (Fname) VALUES ('/a')"); });
    // Disarmed right after the insert, so only that statement meets the fault.
    vfs.Disarm();
    EXPECT_THAT(error, AllOf(HasSubstr(folder.file(AuditDb::Log)), HasSubstr("the disk is full"),
                             HasSubstr("Free space on the disk of " + folder.path())));
}

TEST(StoreFailure, AFileAnotherProgramHoldsIsToldAsHeld)
{
    tqxtest::TempProgramFolder folder;
    Database log = folder.open(AuditDb::Log);
    Database other = folder.open(AuditDb::Log);
    // This second connection takes the exclusive lock, so the insert on the first fails while the
    // lock is held.
    other.execute("BEGIN EXCLUSIVE");
    EXPECT_THAT(StoreErrorOf([&] { log.execute("INSERT INTO FilesDiag (Fname) VALUES ('/a')"); }),
                AllOf(HasSubstr("Another program holds the database file " + folder.file(AuditDb::Log)),
                      HasSubstr("try again")));
    // Releases the lock before both connections close.
    other.execute("ROLLBACK");
}

// Runs body in a child that sees folder on a read-only file system: a read-only bind mount of it
// in a mount namespace of the child's own, so nothing outside the child changes. Returns the
// child's exit code; 77 when the system lets it make no such mount.
int RunWithReadOnlyFolder(const std::string& folder, const std::function<int()>& body)
{
    return tqxtest::RunInChild([&] {
        // The ids are read before unshare: in a new user namespace they are not mapped until
        // uid_map and gid_map are written.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        auto write = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            return static_cast<bool>(out << text << std::flush);
        };
        // Without root, a user namespace that maps this user onto itself grants the mount.
        if (uid == 0 ? unshare(CLONE_NEWNS) != 0
                     : unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write("/proc/self/setgroups", "deny") ||
                           !write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                           !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return 77;
        // A remount must keep the flags the mount already has, or a user namespace refuses it.
        struct statvfs current {};
        // Making every mount private first keeps the bind mount below from propagating out of the
        // child's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || statvfs(folder.c_str(), &current) != 0)
            return 77;
        unsigned long kept = 0;
        // Each statvfs flag the folder's mount already has is carried over as the matching mount
        // flag for the remount.
        for (const auto& [have, flag] : {std::pair{ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV}, {ST_NOEXEC, MS_NOEXEC},
                                        {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME},
                                        {ST_RELATIME, MS_RELATIME}}) {
            if (current.f_flag & have)
                kept |= flag;
        }
        // The folder is bound onto itself so it becomes a mount point of its own, then remounted
        // read-only with the kept flags.
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | kept, nullptr) != 0)
            return 77;
        return body();
    });
}

TEST(StoreFailure, AProgramFolderOnAReadOnlyFileSystemIsToldAsSuch)
{
    tqxtest::TempProgramFolder folder;
    const int childExit = RunWithReadOnlyFolder(folder.path(), [&] {
        const std::string error = StoreErrorOf([&] { OpenAuditDatabase(folder.path(), AuditDb::Log); });
        std::cerr << error << "\n";
        // The child exits 0 only if the text names the read-only file system and offers neither
        // the ask-its-owner nor the move-aside remedy.
        return error.find("the file system of " + folder.path() + " is read-only") != std::string::npos &&
                       error.find("ask its owner") == std::string::npos && error.find("Move it aside") == std::string::npos
                   ? 0
                   : 1;
    });
    // Exit code 77 marks a system that refused the namespace or the mount.
    if (childExit == 77)
        GTEST_SKIP() << "this system allows no read-only mount in a mount namespace";
    EXPECT_EQ(childExit, 0) << "the child printed the text it got";
}

TEST(StoreFailure, AProgramFolderTheUserCannotWriteIsToldAsSuchAndNotAsADamagedFile)
{
    tqxtest::TempProgramFolder folder;
    const std::string expected = "The program folder " + folder.path() + " is not writable by you";
    const int childExit = tqxtest::RunUnprivileged(folder.temp().path(), [&] {
        // Mode 0555 removes write permission on the folder for everyone; exit code 2 tells a
        // failed chmod apart from a wrong message.
        if (chmod(folder.path().c_str(), 0555) != 0)
            return 2;
        const std::string error = StoreErrorOf([&] { OpenAuditDatabase(folder.path(), AuditDb::Log); });
        std::cerr << error << "\n";
        // The child passes only when the text says the folder is not writable and does not treat
        // the file as damaged.
        return error.find(expected) != std::string::npos && error.find("Move it aside") == std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(childExit, 0) << "the child printed the text it got";
}

} // namespace
