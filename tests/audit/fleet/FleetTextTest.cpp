#include "audit/fleet/CopyText.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/MachineKey.h"
#include "audit/fleet/RowKey.h"
#include "audit/fleet/StoreUrl.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

TEST(CopyRowTest, EscapesWhatTheCopyTextFormatGivesAMeaning)
{
    std::string batch;
    CopyRow first(batch);
    first.text("");
    first.text("a\tb\nc\rd\\e");
    first.null();
    first.bytes(std::string("\x00\xff", 2));
    first.end();
    CopyRow second(batch);
    second.text("\\N");
    second.end();
    EXPECT_EQ(batch, "\ta\\tb\\nc\\rd\\\\e\t\\N\t\\\\x00ff\n\\\\N\n");
}

TEST(Utf8Test, InvalidBytesBecomeReplacementCharacters)
{
    struct Case {
        std::string text;
        bool valid;
        std::string repaired;
    };
    const Case cases[] = {
        {"plain/ascii.txt", true, "plain/ascii.txt"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9.doc", false, "caf\xEF\xBF\xBD.doc"},
        {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},             // an overlong "/"
        {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
        {"cut \xE2\x82", false, "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("nul\0", 4), false, "nul\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
        EXPECT_EQ(ValidUtf8(c.text), c.repaired) << c.text;
    }
}

TEST(StoreUrlTest, RefusesPasswordsWithoutRepeatingThem)
{
    struct Case {
        const char* url;
        const char* problem;   // a part of the text, or "" when the URL is usable
    };
    const Case cases[] = {
        {"host=db.example.org dbname=fleet user=pc sslmode=verify-full", ""},
        {"postgresql://pc@db.example.org/fleet?sslmode=verify-full", ""},
        {"postgresql://pc:S3cretPw@db.example.org/fleet", "contains a password"},
        {"host=db password=S3cretPw dbname=fleet", "contains a password"},
        {"postgresql://db.example.org/fleet?password=S3cretPw", "contains a password"},
        {"postgresql://pc:S3cretPw@db.example.org/fleet?nosuchoption=1", "neither a libpq connection string"},
        {"host=db 'S3cretPw", "neither a libpq connection string"},
        {"", "is empty"},
    };
    for (const Case& c : cases) {
        const std::string problem = StoreUrlProblem(c.url);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.url;
            continue;
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.url << ": " << problem;
        EXPECT_EQ(problem.find("S3cretPw"), std::string::npos) << c.url << ": " << problem;
    }
}

TEST(StoreUrlTest, ServerMessagesLoseTheEnvironmentsPassword)
{
    tqxtest::ScopedEnv password("PGPASSWORD", "S3cretPw");
    EXPECT_EQ(WithoutSecrets("auth for S3cretPw failed: S3cretPw"), "auth for ******** failed: ********");
    tqxtest::ScopedEnv none("PGPASSWORD", nullptr);
    EXPECT_EQ(WithoutSecrets("auth failed"), "auth failed");
}

TEST(MachineKeyTest, GivenKeyThenEnvironmentThenMachineId)
{
    tqxtest::TempFolder folder;
    const std::string machineId = folder.write("machine-id", "0123456789abcdef0123456789abcdef\n");
    const std::string missing = folder.path() + "no-such-file";
    const std::string empty = folder.write("empty", "");
    struct Case {
        std::optional<std::string> given;
        const char* environment;
        std::string file;
        std::string key;   // empty: refused
    };
    const Case cases[] = {
        {"pc-17.floor_2", "env-key", machineId, "pc-17.floor_2"},
        {std::nullopt, "env-key", machineId, "env-key"},
        {std::nullopt, nullptr, machineId, "0123456789abcdef0123456789abcdef"},
        {std::nullopt, "", machineId, "0123456789abcdef0123456789abcdef"},
        {std::nullopt, nullptr, missing, ""},
        {std::nullopt, nullptr, empty, ""},
        {"has space", nullptr, machineId, ""},
        {std::string(65, 'k'), nullptr, machineId, ""},
        {std::nullopt, "semi;colon", machineId, ""},
    };
    for (const Case& c : cases) {
        tqxtest::ScopedEnv environment("TQX_MACHINE_KEY", c.environment);
        if (c.key.empty()) {
            EXPECT_THROW(ResolveMachineKey(c.given, c.file), FleetError) << c.file;
        } else {
            EXPECT_EQ(ResolveMachineKey(c.given, c.file), c.key);
        }
    }
}

TEST(RowDigestTest, FieldBoundariesAndNullsMakeDifferentRows)
{
    auto digest = [](std::initializer_list<const char*> fields) {
        RowDigestBuilder builder;
        for (const char* field : fields) {
            if (field)
                builder.addText(field);
            else
                builder.addNull();
        }
        return builder.finish();
    };
    const RowDigest ab_c = digest({"ab", "c"});
    EXPECT_EQ(ab_c, digest({"ab", "c"}));
    EXPECT_NE(ab_c, digest({"a", "bc"}));
    EXPECT_NE(digest({""}), digest({nullptr}));
    EXPECT_NE(digest({"", ""}), digest({""}));

    RowDigest back{};
    ASSERT_TRUE(DigestFromHex(DigestHex(ab_c), back));
    EXPECT_EQ(back, ab_c);
    EXPECT_FALSE(DigestFromHex("zz" + DigestHex(ab_c).substr(2), back));
    EXPECT_FALSE(DigestFromHex(DigestHex(ab_c).substr(2), back));
}

} // namespace
