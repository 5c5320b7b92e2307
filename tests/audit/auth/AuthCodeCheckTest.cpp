#include "audit/auth/AuthCodeCheck.h"
#include "audit/auth/UserTable.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>
#include <vector>

using namespace quernal;

namespace {

std::string HashWith(unsigned long long passes, std::size_t memory, const char* code, bool argon2i = false)
{
    char hash[crypto_pwhash_STRBYTES];
    const int made = argon2i
                         ? crypto_pwhash_argon2i_str(hash, code, std::strlen(code), passes, memory)
                         : crypto_pwhash_argon2id_str(hash, code, std::strlen(code), passes, memory);
    EXPECT_EQ(made, 0);
    return hash;
}

// Whatever computes the check, a stored hash must accept the code it was made from and nothing
// else, in every form the table may hold: made now, made with the parameters of an older
// version, or made with the other argon2 variant.
TEST(AuthCodeCheck, AStoredHashMatchesOnlyTheCodeItWasMadeFrom)
{
    ASSERT_GE(sodium_init(), 0);
    const struct {
        const char* what;
        std::string hash;
    } hashes[] = {
        {"new hash", HashAuthCode("SECRET1")},
        {"other parameters", HashWith(3, std::size_t{8} << 20, "SECRET1")},
        {"argon2i", HashWith(3, std::size_t{8} << 20, "SECRET1", true)},
    };
    const struct {
        const char* code;
        bool matches;
    } codes[] = {
        {"SECRET1", true}, {"SECRET2", false}, {"SECRET", false}, {"SECRET11", false},
        {"secret1", false}, {"", false},
    };
    for (const auto& stored : hashes) {
        for (const auto& code : codes)
            EXPECT_EQ(AuthCodeMatches(stored.hash, code.code), code.matches) << stored.what << ": " << code.code;
    }
}

// A stored text changed in any part is no hash of the code any more.
TEST(AuthCodeCheck, AChangedHashTextMatchesNoCode)
{
    ASSERT_GE(sodium_init(), 0);
    const std::string hash = HashAuthCode("SECRET1");
    ASSERT_TRUE(hash.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << hash;
    const std::size_t digestStart = hash.rfind('$') + 1;
    const std::size_t saltStart = hash.rfind('$', digestStart - 2) + 1;
    auto flip = [](std::string text, std::size_t at) {
        text[at] = text[at] == 'A' ? 'B' : 'A';
        return text;
    };
    auto replaced = [&hash](std::string_view from, std::string_view to) {
        std::string text = hash;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<std::string> changed = {
        flip(hash, hash.size() - 2),
        flip(hash, digestStart),
        flip(hash, saltStart),
        replaced("m=19456", "m=19457"),
        replaced("t=2", "t=1"),
        replaced("v=19", "v=16"),
        replaced("p=1", "p=0"),
        hash + "$",
        hash + "=",
        hash.substr(0, digestStart - 1),
        hash.substr(0, hash.size() - 4),
        "",
    };
    for (const std::string& text : changed)
        EXPECT_FALSE(AuthCodeMatches(text, "SECRET1")) << text;
}

} // namespace
