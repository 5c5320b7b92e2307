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
#include <iostream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace quernal;
using tqxtest::StoreErrorOf;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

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
        {SQLITE_IOERR_WRITE, EROFS, StoreFault::NotWritable},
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
    for (StoreFault fault : {StoreFault::DiskFull, StoreFault::Locked, StoreFault::NotWritable, StoreFault::Other})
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
    vfs.Disarm();
    EXPECT_THAT(error, AllOf(HasSubstr(folder.file(AuditDb::Log)), HasSubstr("the disk is full"),
                             HasSubstr("Free space on the disk of " + folder.path())));
}

TEST(StoreFailure, AFileAnotherProgramHoldsIsToldAsHeld)
{
    tqxtest::TempProgramFolder folder;
    Database log = folder.open(AuditDb::Log);
    Database other = folder.open(AuditDb::Log);
    other.execute("BEGIN EXCLUSIVE");
    EXPECT_THAT(StoreErrorOf([&] { log.execute("INSERT INTO FilesDiag (Fname) VALUES ('/a')"); }),
                AllOf(HasSubstr("Another program holds the database file " + folder.file(AuditDb::Log)),
                      HasSubstr("try again")));
    other.execute("ROLLBACK");
}

TEST(StoreFailure, AProgramFolderTheUserCannotWriteIsToldAsSuchAndNotAsADamagedFile)
{
    tqxtest::TempProgramFolder folder;
    const std::string expected = "The program folder " + folder.path() + " is not writable by you";
    const int childExit = tqxtest::RunUnprivileged(folder.temp().path(), [&] {
        if (chmod(folder.path().c_str(), 0555) != 0)
            return 2;
        const std::string error = StoreErrorOf([&] { OpenAuditDatabase(folder.path(), AuditDb::Log); });
        std::cerr << error << "\n";
        return error.find(expected) != std::string::npos && error.find("Move it aside") == std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(childExit, 0) << "the child printed the text it got";
}

} // namespace
