/*
 * Checks how a file's ownership is read and stored as one FileInfo row. ReadFileOwnership takes a
 * path and an OwnershipContext, made of an attribute source and a system folder, and gives a
 * FileOwnership. RecordFileOwnership then writes it into the audit database together with a
 * running finding count, and RecordFindingOffset writes FileComp rows. Test files are built as
 * PE32 images whose version resource holds chosen strings. The record() helper requires the
 * by-path reading to equal the readings from the bytes, with and without an open descriptor,
 * before storing it.
 */
#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/platform/linux/LinuxFileAttributes.h"
#include "audit/scan/OwnershipReading.h"
#include "audit/store/OwnershipRecord.h"
#include "tests/audit/sysinfo/ExecutableImageBuilder.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace quernal;
using namespace tqxtest;

namespace {

using Strings = std::vector<std::pair<std::string, std::string>>;

// Builds a PE32 image with one version-information table holding the given strings, plus a
// translation entry that carries the same number as the table key. The bytes are returned in a
// string.
std::string PeWith(const Strings& strings)
{
    VersionInfoLayout layout;
    layout.tables.push_back({"040904E4", strings});
    layout.translations = std::vector<std::uint32_t>{0x040904E4};
    const Bytes file = BuildExecutable(ImageKind::Pe32, {{16, 1, {}, 0x0409, BuildVersionBlock(layout, true)}});
    return std::string(file.begin(), file.end());
}

Strings Standard(const std::string& company, const std::string& copyright, const std::string& product,
                 const std::string& productVersion = "1.0")
{
    return {{"CompanyName", company}, {"FileDescription", "d"},       {"FileVersion", "1.0"},
            {"InternalName", "i"},    {"LegalCopyright", copyright},  {"OriginalFilename", "o"},
            {"ProductName", product}, {"ProductVersion", productVersion}};
}

struct FileInfoRow {
    std::string pathName;
    std::int64_t size = 0;
    std::string attrib, compName, product, productVer;
    std::int64_t noSDates = 0;
    bool copyright = false;
    std::int64_t location = 0;
};

class OwnershipRecordTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    Database audit = folder.open(AuditDb::TqxAudit);
    LinuxFileAttributes hostAttributes;
    // record() uses the real host attributes and /usr/lib as the system folder. Tests that need
    // other attributes build their own context.
    OwnershipContext context{hostAttributes, "/usr/lib"};
    // One counter is shared across the calls of a test, and it keeps the finding total of the last
    // record.
    OwnershipCounter counter;

    std::string write(const std::string& name, const std::string& bytes, mode_t mode = 0644)
    {
        // Every file gets an explicit mode, since the mode decides the Read Only attribute.
        const std::string path = folder.temp().write(name, bytes);
        ::chmod(path.c_str(), mode);
        return path;
    }

    // A scan reads the record from the bytes it has just read whole; the file's own reading must
    // give the same record, so each case checks both.
    FileInfoRow record(const std::string& realPath, std::int64_t remedialCount = 0)
    {
        const FileOwnership read = ReadFileOwnership(realPath, context);
        // The readings from the bytes must match the by-path reading, first with -1 as the
        // descriptor and then with an open one.
        EXPECT_EQ(ReadFileOwnership(realPath, context, Contents(realPath), -1), read) << realPath;
        if (const int fd = ::open(realPath.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            EXPECT_EQ(ReadFileOwnership(realPath, context, Contents(realPath), fd), read) << realPath << " held open";
            ::close(fd);
        }
        RecordFileOwnership(audit, realPath, remedialCount, counter, read);
        // onlyRow also fails the test when the path has no row or more than one.
        return onlyRow(realPath);
    }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    FileInfoRow onlyRow(const std::string& pathName)
    {
        Statement query = audit.prepare("SELECT PathName, Size, Attrib, CompName, Product, ProductVer, NoSDates, "
                                        "Copyright, Location FROM FileInfo WHERE PathName = ?1");
        query.bindAll({pathName});
        EXPECT_TRUE(query.step()) << pathName;
        FileInfoRow row{query.columnText(0), query.columnInteger(1), query.columnText(2), query.columnText(3),
                        query.columnText(4), query.columnText(5), query.columnInteger(6), query.columnInteger(7) != 0,
                        query.columnInteger(8)};
        EXPECT_FALSE(query.step()) << "more than one row for " << pathName;
        return row;
    }

    std::int64_t count(const std::string& sql)
    {
        Statement query = audit.prepare(sql);
        query.step();
        return query.columnInteger(0);
    }
};

} // namespace

// Names are trimmed and then kept only when longer than two characters; shorter or blank names
// become "Unknown".
TEST(CleanOwnerName, KeepsTrimmedNamesLongerThanTwoCharacters)
{
    EXPECT_EQ(CleanOwnerName("  AB  "), "Unknown");
    EXPECT_EQ(CleanOwnerName(" ABC "), "ABC");
    EXPECT_EQ(CleanOwnerName(""), "Unknown");
    EXPECT_EQ(CleanOwnerName("   "), "Unknown");
    EXPECT_EQ(CleanOwnerName("A B"), "A B");
    // Characters, not bytes: two two-byte letters are still a two-character name.
    EXPECT_EQ(CleanOwnerName(" \u00d6\u00d6 "), "Unknown");
    EXPECT_EQ(CleanOwnerName("\u00d6ko"), "\u00d6ko");
    EXPECT_EQ(CleanOwnerName("\u65e5\u672c"), "Unknown");
    EXPECT_EQ(CleanOwnerName("\u65e5\u672c\u8a9e"), "\u65e5\u672c\u8a9e");
}

struct ClaimCase {
    const char* what;
    Strings strings;
    std::string compName, product, productVer;
    bool copyright;
};

class OwnershipClaim : public OwnershipRecordTest, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(OwnershipClaim, FollowsTheVersionResource)
{
    const ClaimCase& c = GetParam();
    const FileInfoRow row = record(write("lib.dll", PeWith(c.strings)));
    EXPECT_EQ(row.compName, c.compName);
    EXPECT_EQ(row.product, c.product);
    EXPECT_EQ(row.productVer, c.productVer);
    EXPECT_EQ(row.copyright, c.copyright);
}

INSTANTIATE_TEST_SUITE_P(
    OwnershipRecord, OwnershipClaim,
    ::testing::Values(
        ClaimCase{"CompanyOfThreeCharacters", Standard(" ABC ", "", ""), "ABC", "Unknown", "1.0", true},
        ClaimCase{"CompanyOfTwoCharacters", Standard(" AB ", "", "XY"), "Unknown", "Unknown", "1.0", false},
        ClaimCase{"OnlyACopyright", Standard("  ", "(C) 1996", ""), "Unknown", "Unknown", "1.0", true},
        ClaimCase{"BlankCopyrightAndProductOnly", Standard("", "   ", "Suite"), "Unknown", "Suite", "1.0", true},
        ClaimCase{"LiteralUnknownIsNoClaim", Standard("Unknown", "", "Unknown"), "Unknown", "Unknown", "1.0", false},
        ClaimCase{"UnknownInOtherCaseIsAName", Standard("unknown", "", ""), "unknown", "Unknown", "1.0", true},
        ClaimCase{"BlankProductVersionIsOneSpace", Standard("Quartzline", "", "Suite", "   "), "Quartzline", "Suite",
                  " ", true},
        ClaimCase{"ProductVersionKeptUntrimmed", Standard("Quartzline", "", "Suite", " 2.1 "), "Quartzline", "Suite",
                  " 2.1 ", true},
        ClaimCase{"NoInternalNameLeavesTheCompanyAlone",
                  {{"CompanyName", "Quartzline"}, {"FileDescription", "d"}, {"FileVersion", "1"},
                   {"LegalCopyright", "(C)"}, {"ProductName", "Suite"}, {"ProductVersion", "1.0"}},
                  "Quartzline", "Unknown", " ", true},
        ClaimCase{"NoInternalNameAndShortCompany",
                  {{"CompanyName", "QL"}, {"LegalCopyright", "(C)"}, {"ProductName", "Suite"}}, "Unknown", "Unknown",
                  " ", false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(OwnershipRecordTest, FileWithoutVersionResourceGetsUnknownsAndNoClaim)
{
    const std::string path = write("notes.txt", "plain text");
    // Ten bytes of plain text give size 10, and a file with no version resource gets the same
    // one-blank version as a blank ProductVersion.
    const FileInfoRow row = record(path);
    EXPECT_EQ(row.size, 10);
    EXPECT_EQ(row.attrib, "No Attribs");
    EXPECT_EQ(row.compName, "Unknown");
    EXPECT_EQ(row.product, "Unknown");
    EXPECT_EQ(row.productVer, " ");
    EXPECT_FALSE(row.copyright);
    EXPECT_EQ(row.location, 0);
}

TEST_F(OwnershipRecordTest, PathIsStoredExactlyAndCaseTwinsKeepTheirOwnRecords)
{
    const std::string upper = write("SYSTEM/KERNEL32.DLL", PeWith(Standard("Quartzline", "(C)", "Suite")));
    const std::string lower = write("SYSTEM/kernel32.dll", "x");
    // The paths differ only in case and get separate rows, each found by an exact match. Only the
    // upper-case file has a version resource, so only its size equals the built image.
    RecordFileOwnership(audit, upper, 0, counter, ReadFileOwnership(upper, context));
    RecordFileOwnership(audit, lower, 0, counter, ReadFileOwnership(lower, context));
    EXPECT_EQ(count("SELECT count(*) FROM FileInfo"), 2);
    EXPECT_EQ(onlyRow(upper).compName, "Quartzline");
    EXPECT_EQ(onlyRow(upper).size, static_cast<std::int64_t>(PeWith(Standard("Quartzline", "(C)", "Suite")).size()));
    EXPECT_EQ(onlyRow(lower).compName, "Unknown");
    EXPECT_EQ(onlyRow(lower).size, 1);
}

TEST_F(OwnershipRecordTest, LocationIsAnExactSubstringMatchOfTheSystemFolder)
{
    const std::string file = write("a.dll", "x");
    // Location is 1 whenever /usr/lib appears anywhere in the path, even after a prefix or before
    // a subfolder, and the match is case-sensitive.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"/usr/lib/a.dll", 1},
        {"/usr/lib/x86_64-linux-gnu/a.dll", 1},
        {"/chroot/usr/lib/a.dll", 1},
        {"/usr/LIB/a.dll", 0},   // another folder on a file system that tells case apart
        {"/usr/a.dll", 0},
    };
    // These paths are never written to disk, so a fake attribute source stands in for the host.
    FakeFileAttributes fake;
    OwnershipContext system{fake, "/usr/lib"};
    for (const auto& [path, location] : cases) {
        RecordFileOwnership(audit, path, 0, counter, ReadFileOwnership(path, system));
        EXPECT_EQ(onlyRow(path).location, location) << path;
    }
    // An empty system folder gives location 0 rather than matching every path.
    OwnershipContext unknown{fake, ""};
    RecordFileOwnership(audit, file, 0, counter, ReadFileOwnership(file, unknown));
    EXPECT_EQ(onlyRow(file).location, 0);
}

TEST_F(OwnershipRecordTest, SecondScanReplacesTheRecordAndCountsOnlyItsOwnFindings)
{
    const std::string app = write("app.exe", "x");
    const std::string other = write("other.exe", "x");
    const std::string twin = write("App.exe", "x");
    // The counts 5, 6, 7 and 10 are running totals, and each record stores the difference from the
    // previous total. other gets 6-5 = 1 and App.exe 7-6 = 1, while app's second scan gets 10-7 =
    // 3 and replaces its first row.
    RecordFileOwnership(audit, app, 5, counter, ReadFileOwnership(app, context));
    RecordFileOwnership(audit, other, 6, counter, ReadFileOwnership(other, context));
    RecordFileOwnership(audit, twin, 7, counter, ReadFileOwnership(twin, context));
    RecordFileOwnership(audit, app, 10, counter, ReadFileOwnership(app, context));

    EXPECT_EQ(count("SELECT count(*) FROM FileInfo"), 3);
    EXPECT_EQ(onlyRow(app).noSDates, 3);
    EXPECT_EQ(onlyRow(other).noSDates, 1);
    EXPECT_EQ(onlyRow(twin).noSDates, 1);
    EXPECT_EQ(counter.remedialCountAtLastRecord, 10);
}

TEST_F(OwnershipRecordTest, AttributesComeFromTheRealFile)
{
    // The Attrib text comes from the real mode and name through the host attributes, and a missing
    // file reads as "No Attribs".
    EXPECT_EQ(record(write("plain.dll", "x", 0644)).attrib, "No Attribs");
    EXPECT_EQ(record(write("locked.dll", "x", 0444)).attrib, "Read Only");
    EXPECT_EQ(record(write(".hidden.dll", "x", 0644)).attrib, "Hidden");
    EXPECT_EQ(record(write(".both.dll", "x", 0444)).attrib, "R, H");
    EXPECT_EQ(record(folder.temp().path() + "missing.dll").attrib, "No Attribs");
}

TEST_F(OwnershipRecordTest, AttributeWordsTheHostCannotMakeUseTheSameSummary)
{
    FakeFileAttributes fake;
    // The Linux mode rule can give only read-only and hidden, yet these words still go through the
    // same summary. 0x21 reads "R, A", and 0x820, which is outside the summary table, gives "No
    // Attribs".
    fake.attributes = {{"/f/archive", 0x21}, {"/f/compressed", 0x20 | 0x800}};
    OwnershipContext faked{fake, "/usr/lib"};
    for (const auto& [path, text] : {std::pair<std::string, std::string>{"/f/archive", "R, A"},
                                     {"/f/compressed", "No Attribs"}}) {
        RecordFileOwnership(audit, path, 0, counter, ReadFileOwnership(path, faked));
        EXPECT_EQ(onlyRow(path).attrib, text);
    }
}

TEST_F(OwnershipRecordTest, FindingOffsetReplacesOnlyTheSamePathAndOffset)
{
    // RecordFindingOffset can rewrite the offset it is given, so the lambda passes its own copy.
    const auto add = [&](const std::string& path, std::string offset) { RecordFindingOffset(audit, path, offset); };
    add("/data/a.exe", "1A0");
    add("/data/a.exe", "1a0");   // the same offset text, compared without regard to case
    add("/data/A.exe", "1A0");   // another file
    add("/data/b.exe", "1A0");
    add("/data/a.exe", "2B0");
    // Empty and all-blank offsets both become one blank, so the second replaces the first; the
    // five rows left are 1a0, 2B0 and the blank for a.exe, plus one row each for A.exe and b.exe.
    add("/data/a.exe", "");
    add("/data/a.exe", "   ");
    EXPECT_EQ(count("SELECT count(*) FROM FileComp"), 5);
    // Only one 1a0 row remains, and it holds the later spelling, so a match replaces the old row.
    EXPECT_EQ(count("SELECT count(*) FROM FileComp WHERE PathName = '/data/a.exe' AND Hex = '1a0' COLLATE BINARY"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM FileComp WHERE PathName = '/data/A.exe'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FileComp WHERE PathName = '/data/b.exe' AND Hex = '1A0'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FileComp WHERE PathName = '/data/a.exe' AND Hex = ' '"), 1);
}

TEST_F(OwnershipRecordTest, FindingOffsetFillsABlankOffset)
{
    std::string offset = "";
    RecordFindingOffset(audit, "/Data/Prog.EXE", offset);
    // The caller's empty offset itself is changed to one blank.
    EXPECT_EQ(offset, " ");
    EXPECT_EQ(count("SELECT count(*) FROM FileComp WHERE PathName = '/Data/Prog.EXE'"), 1);
}
