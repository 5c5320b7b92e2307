/*
 * Tests UserTable directly against a Log database in a temporary program folder, without the
 * dialog. It covers CheckUser for logins, UpdateUser in Add and Delete modes, and the message
 * helpers from AuthMessages. Each registration is one Log row with User_ID, Comp_ID and Auth_Code,
 * where Auth_Code holds a libsodium argon2id hash string. storedCodes() reads those strings back
 * in insertion order for comparison. CheckUser returns a result together with a fingerprint: ten
 * lower-case hex characters taken from a BLAKE2b digest of the stored hash text. User, code and
 * computer are compared exactly as passed, so callers run them through NormaliseId first.
 */
#include "audit/auth/AuthMessages.h"
#include "audit/auth/UserTable.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace quernal;
using Check = UserTable::CheckResult;
using Update = UserTable::UpdateResult;
using Mode = UserTable::UpdateMode;

namespace {

class UserTableTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    Database log = folder.open(AuditDb::Log);
    // users is built from log, so log must be declared before it.
    UserTable users{log};

    std::vector<std::string> storedCodes()
    {
        std::vector<std::string> codes;
        Statement rows = log.prepare("SELECT Auth_Code FROM Log ORDER BY rowid");
        while (rows.step())
            codes.push_back(rows.columnText(0));
        return codes;
    }
};

TEST_F(UserTableTest, EmptyTableAsksForANewUserBeforeAnythingElse)
{
    EXPECT_TRUE(users.isEmpty());
    EXPECT_EQ(users.CheckUser("ANN", "SECRET1", "PC1").result, Check::TableEmpty);
    // An empty table wins over every other check, so even a code with an invalid character gets
    // TableEmpty.
    EXPECT_EQ(users.CheckUser("ANN", "it's", "PC1").result, Check::TableEmpty);
    EXPECT_EQ(CheckFailureLines(Check::TableEmpty), std::vector<std::string>{"Add new user"});
}

TEST_F(UserTableTest, LoginMatchesUserCodeAndComputerExactly)
{
    ASSERT_EQ(users.UpdateUser("ANN", "SECRET1", "PC1", Mode::Add), Update::Added);
    struct Case {
        const char* user;
        const char* code;
        const char* comp;
        Check expected;
    };
    const Case cases[] = {
        {"ANN", "SECRET1", "PC1", Check::Accepted},
        {"ANN", "SECRET2", "PC1", Check::Refused},
        {"ANN", "SECRET1", "PC2", Check::Refused},   // right user and code, other computer
        {"BOB", "SECRET1", "PC1", Check::Refused},   // an unknown user is refused like a wrong code
        {"BOB", "", "PC1", Check::Refused},
        {"ANN", "", "PC1", Check::Refused},
        {"ann", "SECRET1", "PC1", Check::Refused},   // ids compare exactly; callers normalise first
        {"ANN", "SECRET1'", "PC1", Check::BadCode},
        {"ANN", "SÉCRET1", "PC1", Check::BadCode},
    };
    for (const Case& c : cases)
        EXPECT_EQ(users.CheckUser(c.user, c.code, c.comp).result, c.expected) << c.user << "/" << c.code << "/" << c.comp;

    // Typed in lower case with blanks around: normalised, then accepted.
    EXPECT_EQ(users.CheckUser(NormaliseId("  ann "), NormaliseId(" secret1  "), NormaliseId("pc1")).result,
              Check::Accepted);
}

TEST_F(UserTableTest, TheCodeIsNeverStoredInTheClearAndLogRowsGetAFingerprint)
{
    ASSERT_EQ(users.UpdateUser("ANN", "SECRET1", "PC1", Mode::Add), Update::Added);
    ASSERT_EQ(users.UpdateUser("BOB", "SECRET1", "PC2", Mode::Add), Update::Added);
    std::vector<std::string> codes = storedCodes();
    ASSERT_EQ(codes.size(), 2u);
    for (const std::string& stored : codes) {
        EXPECT_EQ(stored.find("SECRET1"), std::string::npos);
        EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    }
    EXPECT_NE(codes[0], codes[1]) << "the same code is salted differently per registration";

    UserTable::Check ann = users.CheckUser("ANN", "SECRET1", "PC1");
    UserTable::Check bob = users.CheckUser("BOB", "SECRET1", "PC2");
    // The fingerprint comes from the stored hash text, so two users sharing a code still get
    // different fingerprints through their different salts.
    EXPECT_EQ(ann.fingerprint, AuthFingerprint(codes[0]));
    EXPECT_EQ(bob.fingerprint, AuthFingerprint(codes[1]));
    EXPECT_NE(ann.fingerprint, bob.fingerprint);
    EXPECT_EQ(ann.fingerprint.size(), 10u);
    EXPECT_EQ(ann.fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(UserTableTest, AHashWithOlderParametersVerifiesAndIsReplacedOnTheNextAcceptedCheck)
{
    // A registration stored before the parameters changed: 64 MiB, 2 passes.
    char old[crypto_pwhash_STRBYTES];
    ASSERT_EQ(sodium_init() >= 0, true);
    // The 7 is the length of "SECRET1". Two passes and 64 << 20 bytes of memory differ from the
    // parameters new hashes use.
    ASSERT_EQ(crypto_pwhash_str(old, "SECRET1", 7, 2, 64u << 20), 0);
    // Inserted with plain SQL so the row keeps the old hash exactly as written.
    log.prepare("INSERT INTO Log (User_ID, Auth_Code, Comp_ID) VALUES ('ANN', ?1, 'PC1')")
        .bind(1, FieldValue(std::string(old)))
        .run();
    ASSERT_EQ(users.UpdateUser("BOB", "SECRET2", "PC1", Mode::Add), Update::Added);
    const std::string bobHash = storedCodes()[1];
    // m=19456 is in KiB, which is 19 MiB.
    EXPECT_EQ(bobHash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << "new hashes: 19 MiB, 2 passes, 1 lane";

    EXPECT_EQ(users.CheckUser("ANN", "SECRET2", "PC1").result, Check::Refused);
    EXPECT_EQ(storedCodes()[0], old) << "a refused code changes nothing";

    // An accepted check finds the old parameters, rehashes the code with the current ones and
    // stores the result in place.
    const UserTable::Check accepted = users.CheckUser("ANN", "SECRET1", "PC1");
    ASSERT_EQ(accepted.result, Check::Accepted);
    const std::string renewed = storedCodes()[0];
    EXPECT_NE(renewed, old);
    EXPECT_EQ(renewed.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << renewed;
    EXPECT_EQ(accepted.fingerprint, AuthFingerprint(renewed)) << "the fingerprint names the hash now stored";
    EXPECT_EQ(storedCodes()[1], bobHash) << "only the checked registration is rehashed";

    // An unchanged fingerprint on a second accept shows the now-current hash is not replaced
    // again.
    EXPECT_EQ(users.CheckUser("ANN", "SECRET1", "PC1").fingerprint, accepted.fingerprint) << "rehashed once";
    EXPECT_EQ(users.CheckUser("ANN", "SECRET2", "PC1").result, Check::Refused);
}

TEST_F(UserTableTest, FingerprintIsTheStartOfTheBlake2bDigestOfTheHashText)
{
    // BLAKE2b-256 of the empty text begins 0e5751c026e543b2e8ab.
    EXPECT_EQ(AuthFingerprint(""), "0e5751c026");
}

TEST_F(UserTableTest, AddingTwiceAndDeletingAMissingUserAreRefused)
{
    EXPECT_EQ(users.UpdateUser("ANN", "SECRET1", "PC1", Mode::Add), Update::Added);
    EXPECT_EQ(users.UpdateUser("ANN", "SECRET1", "PC1", Mode::Add), Update::AlreadyExists);
    // A delete must match the code too, so a different code finds no such user.
    EXPECT_EQ(users.UpdateUser("ANN", "OTHER", "PC1", Mode::Delete), Update::DoesNotExist);
    EXPECT_EQ(users.UpdateUser("ANN", "BAD'CODE", "PC1", Mode::Add), Update::BadCode);
    EXPECT_EQ(storedCodes().size(), 1u);
    // An empty string stands for a blank line. The dialog shows these lines joined by line breaks,
    // as its "\r\n\r\n" texts show.
    EXPECT_EQ(UpdateFailureLines(Update::BadCode),
              (std::vector<std::string>{"Please check authorisation code.", "",
                                        "Authorisation code can use alphanumeric characters only."}));
}

TEST_F(UserTableTest, DeletingOneOfTwoUsersSharingACodeRemovesExactlyThatUser)
{
    users.UpdateUser("ANN", "SHARED", "PC1", Mode::Add);
    users.UpdateUser("BOB", "SHARED", "PC2", Mode::Add);
    // The deletion matches user and computer, so ANN with the same code survives.
    EXPECT_EQ(users.UpdateUser("BOB", "SHARED", "PC2", Mode::Delete), Update::Deleted);
    EXPECT_EQ(users.CheckUser("ANN", "SHARED", "PC1").result, Check::Accepted);
    EXPECT_EQ(users.CheckUser("BOB", "SHARED", "PC2").result, Check::Refused);

    EXPECT_EQ(users.UpdateUser("ANN", "SHARED", "PC1", Mode::Delete), Update::Deleted);
    EXPECT_TRUE(users.isEmpty());
    EXPECT_EQ(users.CheckUser("ANN", "SHARED", "PC1").result, Check::TableEmpty);
}

TEST(AuthMessages, MissingValuesAreReportedInTheOrderUserCodeComputer)
{
    // The first blank value in order is named, whitespace counts as blank, and an empty result
    // means nothing is missing.
    EXPECT_EQ(MissingValueLine("  ", "", ""), "Incorrect User ID!");
    EXPECT_EQ(MissingValueLine("ann", " ", ""), "Incorrect Authorisation Code!");
    EXPECT_EQ(MissingValueLine("ann", "x", "  "), "Incorrect Computer ID!");
    EXPECT_EQ(MissingValueLine("ann", "x", "pc"), "");
}

} // namespace
