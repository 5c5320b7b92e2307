#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/platform/linux/LinuxFileAttributes.h"
#include "audit/store/OwnershipRecord.h"
#include "tests/audit/sysinfo/ExecutableImageBuilder.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quernal;
using namespace tqxtest;

namespace {

using Strings = std::vector<std::pair<std::string, std::string>>;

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
    OwnershipContext context{hostAttributes, "/usr/lib"};
    OwnershipCounter counter;

    std::string write(const std::string& name, const std::string& bytes, mode_t mode = 0644)
    {
        const std::string path = folder.temp().write(name, bytes);
        ::chmod(path.c_str(), mode);
        return path;
    }

    FileInfoRow record(const std::string& realPath, std::int64_t remedialCount = 0)
    {
        std::string path = realPath;
        RecordFileOwnership(audit, path, realPath, remedialCount, counter, context);
        return onlyRow(path);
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
    const FileInfoRow row = record(path);
    EXPECT_EQ(row.size, 10);
    EXPECT_EQ(row.attrib, "No Attribs");
    EXPECT_EQ(row.compName, "Unknown");
    EXPECT_EQ(row.product, "Unknown");
    EXPECT_EQ(row.productVer, " ");
    EXPECT_FALSE(row.copyright);
    EXPECT_EQ(row.location, 0);
}

TEST_F(OwnershipRecordTest, DisplayPathIsStoredLowerCasedWhileTheRealPathIsRead)
{
    const std::string realPath = write("WINDOWS/SYSTEM/KERNEL32.DLL", PeWith(Standard("Quartzline", "(C)", "Suite")));
    std::string displayPath = "/Mnt/WINDOWS/SYSTEM/kernel32.dll";
    RecordFileOwnership(audit, displayPath, realPath, 0, counter, context);
    EXPECT_EQ(displayPath, "/mnt/windows/system/kernel32.dll");   // lower-cased in place
    const FileInfoRow row = onlyRow(displayPath);
    EXPECT_EQ(row.compName, "Quartzline");
    EXPECT_EQ(row.product, "Suite");
    EXPECT_EQ(row.size, static_cast<std::int64_t>(PeWith(Standard("Quartzline", "(C)", "Suite")).size()));
    EXPECT_EQ(count("SELECT count(*) FROM FileInfo WHERE PathName = '" + displayPath + "' COLLATE BINARY"), 1);
}

TEST_F(OwnershipRecordTest, LocationIsASubstringMatchOfTheLowerCasedSystemFolder)
{
    const std::string file = write("a.dll", "x");
    const std::pair<std::string, std::int64_t> cases[] = {
        {"/mnt/win/WINDOWS/SYSTEM/a.dll", 1},
        {"/mnt/win/windows/system32/a.dll", 1},   // a 32-bit folder beside the 16-bit one
        {"/backup/mnt/win/windows/system/a.dll", 1},
        {"/mnt/win/windows/a.dll", 0},
    };
    OwnershipContext windows{hostAttributes, "/mnt/win/Windows/System"};
    for (const auto& [display, location] : cases) {
        std::string path = display;
        RecordFileOwnership(audit, path, file, 0, counter, windows);
        EXPECT_EQ(onlyRow(path).location, location) << display;
    }
    OwnershipContext unknown{hostAttributes, ""};
    std::string path = "/mnt/win/windows/system/b.dll";
    RecordFileOwnership(audit, path, file, 0, counter, unknown);
    EXPECT_EQ(onlyRow(path).location, 0);
}

TEST_F(OwnershipRecordTest, SecondScanReplacesTheRecordAndCountsOnlyItsOwnFindings)
{
    const std::string realPath = write("app.exe", "x");
    std::string first = "/data/App.exe";
    RecordFileOwnership(audit, first, realPath, 5, counter, context);
    std::string other = "/data/other.exe";
    RecordFileOwnership(audit, other, realPath, 6, counter, context);
    std::string again = "/DATA/app.exe";   // the same record for a case-insensitive store
    RecordFileOwnership(audit, again, realPath, 9, counter, context);

    EXPECT_EQ(count("SELECT count(*) FROM FileInfo"), 2);
    EXPECT_EQ(onlyRow("/data/app.exe").noSDates, 3);
    EXPECT_EQ(onlyRow("/data/other.exe").noSDates, 1);
    EXPECT_EQ(counter.remedialCountAtLastRecord, 9);
}

TEST_F(OwnershipRecordTest, AttributesComeFromTheRealFile)
{
    EXPECT_EQ(record(write("plain.dll", "x", 0644)).attrib, "No Attribs");
    EXPECT_EQ(record(write("locked.dll", "x", 0444)).attrib, "Read Only");
    EXPECT_EQ(record(write(".hidden.dll", "x", 0644)).attrib, "Hidden");
    EXPECT_EQ(record(write(".both.dll", "x", 0444)).attrib, "R, H");
    EXPECT_EQ(record(folder.temp().path() + "missing.dll").attrib, "No Attribs");
}

TEST_F(OwnershipRecordTest, AttributeWordsTheHostCannotMakeUseTheSameSummary)
{
    FakeFileAttributes fake;
    fake.attributes = {{"/f/archive", 0x21}, {"/f/compressed", 0x20 | 0x800}};
    OwnershipContext faked{fake, "/usr/lib"};
    for (const auto& [path, text] : {std::pair<std::string, std::string>{"/f/archive", "R, A"},
                                     {"/f/compressed", "No Attribs"}}) {
        std::string display = path;
        RecordFileOwnership(audit, display, path, 0, counter, faked);
        EXPECT_EQ(onlyRow(path).attrib, text);
    }
}

TEST_F(OwnershipRecordTest, FindingOffsetReplacesOnlyTheSamePathAndOffset)
{
    const auto add = [&](std::string path, std::string offset) { RecordFindingOffset(audit, path, offset); };
    add("/Data/A.EXE", "1A0");
    add("/data/a.exe", "1a0");   // the same offset text, compared without regard to case
    add("/data/b.exe", "1A0");
    add("/data/a.exe", "2B0");
    add("/data/a.exe", "");
    add("/data/a.exe", "   ");
    EXPECT_EQ(count("SELECT count(*) FROM FileComp"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM FileComp WHERE PathName = '/data/a.exe' COLLATE BINARY "
                    "AND Hex = '1a0' COLLATE BINARY"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FileComp WHERE PathName = '/data/b.exe' AND Hex = '1A0'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FileComp WHERE PathName = '/data/a.exe' AND Hex = ' '"), 1);
}

TEST_F(OwnershipRecordTest, FindingOffsetLowerCasesThePathAndFillsABlankOffset)
{
    std::string path = "/Data/Prog.EXE";
    std::string offset = "";
    RecordFindingOffset(audit, path, offset);
    EXPECT_EQ(path, "/data/prog.exe");
    EXPECT_EQ(offset, " ");
}
