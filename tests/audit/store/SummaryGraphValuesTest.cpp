/*
 * Checks how the summary graph functions turn rows of the audit, log and system-info databases
 * into graph points and into the single GraphsInfo row, and how GraphNumberText writes those
 * numbers as text. Each fixture test fills FileInfo or FilesDiag directly, calls one or more
 * SetGraph_ functions with the DataSource wrappers, then checks two things: the returned labels,
 * values and legends, and the text fields read back from GraphsInfo. The stored() helper gathers
 * only non-null fields, so a field that no graph wrote is missing from the map rather than empty.
 */
#include "audit/store/DataSource.h"
#include "audit/store/GraphNumberText.h"
#include "audit/store/SummaryGraphValues.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <map>

using namespace quernal;

namespace {

TEST(GraphNumberTextTest, WritesSinglePrecisionNumbersAsTheReportTemplatesRead)
{
    // Each case pairs a float with its expected text. A value that is not negative gets a leading
    // blank where a negative one gets its sign, and a leading zero is dropped, as in " .5".
    // Fractions keep seven significant digits, so 100/3 gives " 33.33333". 12345678 switches to
    // exponent form while 1234567 stays plain.
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0f, " 0"},           {12.0f, " 12"},           {100.0f, " 100"},       {0.5f, " .5"},
        {-0.25f, "-.25"},       {-3.0f, "-3"},            {100.0f / 3.0f, " 33.33333"},
        {200.0f / 3.0f, " 66.66666"}, {12345678.0f, " 1.234568E+07"}, {1234567.0f, " 1234567"},
        {0.00001f, " 1E-05"},   {2.0f / 7.0f * 100.0f, " 28.57143"},
    };
    // The input float is streamed with each failure, so a mismatch names the case that broke.
    for (const auto& [value, text] : cases)
        EXPECT_EQ(GraphNumberText(value), text) << value;
}

struct FileRecord {
    const char* company;
    int shortDates;
    bool copyright;
    int location;
};

class SummaryGraphValuesTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the folder must come before the three databases
    // that are opened from it.
    tqxtest::TempProgramFolder folder;
    Database audit = folder.open(AuditDb::TqxAudit);
    Database log = folder.open(AuditDb::Log);
    Database sysInfo = folder.open(AuditDb::SysInfo);
    // These are the sources handed to the SetGraph_ functions. The first test also checks that
    // data3 still names FilesDiag after it has been read.
    DataSource data3{log, "FilesDiag"};
    DataSource data10{audit};
    DataSource data11{sysInfo, "GraphsInfo"};
    // Running count that makes each inserted path unique within one test: /f/1, /f/2 and so on.
    // The FilesDiag rows in a later test refer to these paths.
    int m_files = 0;

    void addFiles(const std::vector<FileRecord>& files)
    {
        // The statement is fetched once per call and rebound for each record. Product is always
        // 'P'.
        Statement& insert = audit.statement("INSERT INTO FileInfo (PathName, CompName, Product, NoSDates, "
                                            "Copyright, Location) VALUES (?1, ?2, 'P', ?3, ?4, ?5)");
        for (const FileRecord& file : files)
            insert.bindAll({"/f/" + std::to_string(++m_files), file.company, file.shortDates, file.copyright,
                            file.location})
                .run();
    }

    void addVendorFiles(const char* company, int files)
    {
        for (int i = 0; i < files; ++i)
            addFiles({{company, 1, true, 0}});
    }

    // The GraphsInfo fields that hold a value, by name.
    std::map<std::string, std::string> stored()
    {
        std::map<std::string, std::string> fields;
        Statement row = sysInfo.prepare("SELECT * FROM GraphsInfo");
        if (row.step()) {
            for (int column = 0; column < row.columnCount(); ++column) {
                if (!row.columnIsNull(column))
                    fields[row.columnName(column)] = row.columnText(column);
            }
        }
        // A second row would make the field map ambiguous, so the helper fails the test if one
        // exists.
        EXPECT_FALSE(row.step()) << "GraphsInfo holds one row";
        return fields;
    }

    static std::vector<std::string> labels(const GraphValues& points)
    {
        std::vector<std::string> result;
        for (const GraphPointValue& point : points)
            result.push_back(point.label);
        return result;
    }
};

// With empty tables every point is zero and every vendor legend reads 0.00%. Even so, only the
// three location shares are written, each as " 0"; the short-date, type and vendor fields stay
// null.
TEST_F(SummaryGraphValuesTest, WithoutScansEveryGraphShowsZerosAndOnlyTheLocationIsStored)
{
    const GraphValues sDates = SetGraph_SDates(data3, data11);
    const GraphValues vendors = SetGraph_Vendor(data10, data11);
    const GraphValues types = SetGraph_FType(data10, data11);
    const GraphValues location = SetGraph_Location(data10, data11);

    EXPECT_EQ(labels(sDates), (std::vector<std::string>{"No Short Date", "With Short Date"}));
    EXPECT_EQ(labels(vendors), (std::vector<std::string>{"Vendor", "Others"}));
    EXPECT_EQ(vendors[0].legend, "0.00%");
    EXPECT_EQ(vendors[1].legend, "0.00%");
    EXPECT_EQ(labels(types), (std::vector<std::string>{"App", "User"}));
    EXPECT_EQ(labels(location), (std::vector<std::string>{"System Files", "Application", "User"}));
    for (const GraphValues* graph : {&sDates, &vendors, &types, &location}) {
        for (const GraphPointValue& point : *graph)
            EXPECT_EQ(point.value, 0.0f) << point.label;
    }
    EXPECT_EQ(stored(), (std::map<std::string, std::string>{{"G4Sys", " 0"}, {"G4App", " 0"}, {"G4User", " 0"}}));
    EXPECT_EQ(data3.recordSource(), "FilesDiag");
}

TEST_F(SummaryGraphValuesTest, SevenVendorsAndUnknownGiveFiveSlicesAndOthers)
{
    // Unknown is the largest group, yet never takes a named slot.
    addVendorFiles("Unknown", 9);
    // The seven named vendors hold 8+7+6+5+4+3+2 = 35 files. With the 9 Unknown files, 44 files
    // have short dates, and the Hotel file adds none.
    const std::vector<std::pair<const char*, int>> vendors = {{"Alpha", 8}, {"Bravo", 7}, {"Charlie", 6},
                                                              {"Delta", 5}, {"Echo", 4},  {"Foxtrot", 3},
                                                              {"Golf", 2}};
    for (const auto& [name, files] : vendors)
        addVendorFiles(name, files);
    addFiles({{"Hotel", 0, true, 0}});   // no short dates: not counted

    const GraphValues points = SetGraph_Vendor(data10, data11);
    EXPECT_EQ(labels(points), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Others"}));
    // 44 files with short dates; Others holds Foxtrot, Golf and Unknown: 14 of them.
    EXPECT_FLOAT_EQ(points[0].value, 800.0f / 44.0f);
    // Others holds 3+2+9 = 14 files, so its share is 1400/44 ≈ 31.818. The legend rounds it to two
    // decimals, 31.82%, while the stored field keeps seven digits, " 31.81818".
    EXPECT_FLOAT_EQ(points[5].value, 1400.0f / 44.0f);
    EXPECT_EQ(points[0].legend, "18.18%");
    EXPECT_EQ(points[5].legend, "31.82%");
    // The six shares must add up to 100 within float error, so no file is lost or counted twice
    // among the slices.
    float sum = 0.0f;
    for (const GraphPointValue& point : points)
        sum += point.value;
    EXPECT_NEAR(sum, 100.0f, 1e-4f);

    const auto fields = stored();
    EXPECT_EQ(fields.at("G3firstV"), "Alpha");
    EXPECT_EQ(fields.at("G3fifthV"), "Echo");
    EXPECT_EQ(fields.at("G3first"), " 18.18182");
    EXPECT_EQ(fields.at("G3sixthV"), "Others");
    EXPECT_EQ(fields.at("G3sixth"), " 31.81818");
}

// 3 of 4 files gives 75 and 1 of 4 gives 25. The unused name slots hold one blank and their shares
// " 0". The sixth share is also written, although Others is empty.
TEST_F(SummaryGraphValuesTest, TwoVendorsGiveThreePointsAndBlankSlots)
{
    addVendorFiles("Alpha", 3);
    addVendorFiles("Bravo", 1);
    const GraphValues points = SetGraph_Vendor(data10, data11);
    EXPECT_EQ(labels(points), (std::vector<std::string>{"Alpha", "Bravo", "Others"}));
    // Others still appears as the last point although no file falls into it.
    EXPECT_EQ(points[2].value, 0.0f);
    const auto fields = stored();
    EXPECT_EQ(fields.at("G3first"), " 75");
    EXPECT_EQ(fields.at("G3second"), " 25");
    for (const char* name : {"G3thirdV", "G3fourthV", "G3fifthV"})
        EXPECT_EQ(fields.at(name), " ") << name;
    for (const char* share : {"G3third", "G3fourth", "G3fifth", "G3sixth"})
        EXPECT_EQ(fields.at(share), " 0") << share;
}

TEST_F(SummaryGraphValuesTest, AFileScannedTwiceCountsTwiceInTheHistoryAndOnceAsAFileType)
{
    // One owned file with findings, scanned twice; one user file with findings; one clean file.
    addFiles({{"Acme", 4, true, 1}, {"Unknown", 1, false, 0}, {"Unknown", 0, false, 0}});
    // The history has /f/1 twice with Positive 1, /f/2 once with 1 and /f/3 with 0. The short-date
    // graph counts these rows, 1 clean and 3 with findings.
    log.execute("INSERT INTO FilesDiag (Fname, Positive) VALUES ('/f/1', 1), ('/f/1', 1), ('/f/2', 1), "
                "('/f/3', 0)");

    const GraphValues sDates = SetGraph_SDates(data3, data11);
    EXPECT_EQ(sDates[0].value, 1.0f);
    EXPECT_EQ(sDates[0].colour, 10);
    EXPECT_EQ(sDates[1].value, 3.0f);
    EXPECT_EQ(sDates[1].colour, 12);

    // /f/1 counts once here, although FilesDiag holds it twice.
    const GraphValues types = SetGraph_FType(data10, data11);
    EXPECT_EQ(types[0].value, 1.0f);
    EXPECT_EQ(types[1].value, 1.0f);

    // One system file, one application and one user file: a third each.
    const GraphValues location = SetGraph_Location(data10, data11);
    EXPECT_FLOAT_EQ(location[0].value, 100.0f / 3.0f);

    const auto fields = stored();
    EXPECT_EQ(fields.at("G1NoSDate"), " 1");
    EXPECT_EQ(fields.at("G1SDate"), " 3");
    EXPECT_EQ(fields.at("G2App"), " 1");
    EXPECT_EQ(fields.at("G2User"), " 1");
    // 100/3 is stored as " 33.33333", the same text GraphNumberText gives in the first test.
    EXPECT_EQ(fields.at("G4Sys"), " 33.33333");
}

// When the history holds only one positive row, the clean point is 0 and no G1NoSDate field is
// written at all; only G1SDate is stored.
TEST_F(SummaryGraphValuesTest, AHistoryOfOneVerdictLeavesTheOtherPointAtZero)
{
    log.execute("INSERT INTO FilesDiag (Fname, Positive) VALUES ('/a', 1)");
    const GraphValues sDates = SetGraph_SDates(data3, data11);
    EXPECT_EQ(sDates[0].value, 0.0f);
    EXPECT_EQ(sDates[1].value, 1.0f);
    const auto fields = stored();
    EXPECT_EQ(fields.count("G1NoSDate"), 0u);
    EXPECT_EQ(fields.at("G1SDate"), " 1");
}

} // namespace
