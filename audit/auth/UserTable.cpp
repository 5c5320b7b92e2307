#include "audit/auth/UserTable.h"

#include "audit/auth/AuthCodeCheck.h"
#include "audit/store/StoreError.h"
#include "audit/store/UserRegistrations.h"
#include "audit/text/AsciiText.h"

#include <sodium.h>

#include <cctype>

namespace quernal {

namespace {

void InitialiseSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw StoreError("The cryptography library could not be initialised.");
}

// The hash of a random code nobody kept, made with the parameters HashAuthCode uses (it must be
// made again when they change): checking a
// code against it when no registration matches costs what a wrong code costs, so the time of a
// refusal does not tell which user ids are registered. A fixed text costs nothing to make, unlike
// a hash made at start, which would double the fixed cost of every command-line scan.
constexpr const char* kUnknownUserHash =
    "$argon2id$v=19$m=19456,t=2,p=1$YTrDxkAbuPxcedJyd+0+Yw$UhzWbPiRri0pW9RTWKOm6SSqM0WUQC7982f69h7OOuw";

} // namespace

std::string NormaliseId(const std::string& text)
{
    std::string result = TrimBlanks(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

bool IsAlphanumericCode(const std::string& code)
{
    for (unsigned char c : code) {
        if (!(std::isalnum(c) && c < 0x80))
            return false;
    }
    return true;
}

std::string HashAuthCode(const std::string& code)
{
    InitialiseSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, code.data(), code.size(), kAuthHashPasses, kAuthHashMemory) != 0)
        throw StoreError("Not enough memory to protect the authorisation code.");
    return hash;
}

std::string AuthFingerprint(const std::string& storedHash)
{
    InitialiseSodium();
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(storedHash.data()),
                       storedHash.size(), nullptr, 0);
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 5; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

UserTable::UserTable(Database& log) : m_log(log) {}

bool UserTable::isEmpty()
{
    return UserRegistrationsEmpty(m_log);
}

std::optional<std::pair<std::int64_t, std::string>> UserTable::FindRegistration(const std::string& userId,
                                                                                const std::string& authCode,
                                                                                const std::string& compId)
{
    InitialiseSodium();
    // Made before the lookup: the first check of a process costs the same on either path.
    std::optional<std::pair<std::int64_t, std::string>> found;
    bool verified = false;
    VisitUserRegistrations(m_log, userId, compId, [&](const UserRegistration& row) {
        // The table compares without case; ids must match exactly, character by character.
        if (row.userId != userId || row.compId != compId)
            return true;
        verified = true;
        if (AuthCodeMatches(row.authHash, authCode))
            found.emplace(row.rowid, row.authHash);
        return !found;
    });
    if (!verified)
        // Its answer is no, whatever it says: only the time it takes matters.
        (void)AuthCodeMatches(kUnknownUserHash, authCode);
    return found;
}

UserTable::Check UserTable::CheckUser(const std::string& userId, const std::string& authCode,
                                      const std::string& compId)
{
    if (isEmpty())
        return {CheckResult::TableEmpty, {}};
    if (!IsAlphanumericCode(authCode))
        return {CheckResult::BadCode, {}};
    auto registration = FindRegistration(userId, authCode, compId);
    if (!registration)
        return {CheckResult::Refused, {}};
    if (NeedsRehash(registration->second))
        registration->second = Rehash(registration->first, authCode, registration->second);
    return {CheckResult::Accepted, AuthFingerprint(registration->second)};
}

bool UserTable::NeedsRehash(const std::string& storedHash)
{
    return crypto_pwhash_str_needs_rehash(storedHash.c_str(), kAuthHashPasses, kAuthHashMemory) != 0;
}

std::string UserTable::Rehash(std::int64_t rowid, const std::string& authCode, const std::string& storedHash)
{
    std::string hash = HashAuthCode(authCode);
    try {
        ReplaceUserRegistrationHash(m_log, rowid, hash, storedHash);
    } catch (const StoreError&) {
        // A table that cannot be written to (a read-only copy, a locked file) keeps the old
        // hash, which still verifies: the login goes on and the next one tries again.
        return storedHash;
    }
    return hash;
}

UserTable::UpdateResult UserTable::UpdateUser(const std::string& userId, const std::string& authCode,
                                              const std::string& compId, UpdateMode mode)
{
    if (!IsAlphanumericCode(authCode))
        return UpdateResult::BadCode;
    auto registration = FindRegistration(userId, authCode, compId);
    if (mode == UpdateMode::Delete) {
        if (!registration)
            return UpdateResult::DoesNotExist;
        DeleteUserRegistration(m_log, registration->first);
        return UpdateResult::Deleted;
    }
    if (registration)
        return UpdateResult::AlreadyExists;
    AddUserRegistration(m_log, userId, HashAuthCode(authCode), compId);
    return UpdateResult::Added;
}

} // namespace quernal
