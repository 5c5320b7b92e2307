#pragma once

#include "audit/store/Database.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quernal {

// The users allowed to run scans, kept in the Log table of LOG.dat. An authorisation code is
// a secret: the table holds only a salted password hash of it, and log rows only a short
// fingerprint derived from that hash.
class UserTable {
public:
    explicit UserTable(Database& log);

    enum class CheckResult {
        Accepted,
        Refused,     // no registration of this user and computer with this code
        TableEmpty,  // nobody is registered yet
        BadCode,     // the code holds something other than letters and digits
    };
    struct Check {
        CheckResult result = CheckResult::Refused;
        std::string fingerprint;   // of the matched registration, when accepted
    };
    // Values are compared as given: callers upper-case and trim them first (NormaliseId).
    Check CheckUser(const std::string& userId, const std::string& authCode, const std::string& compId);

    enum class UpdateMode { Add = 1, Delete = 2 };
    enum class UpdateResult { Added, Deleted, AlreadyExists, DoesNotExist, BadCode };
    UpdateResult UpdateUser(const std::string& userId, const std::string& authCode, const std::string& compId,
                            UpdateMode mode);

    bool isEmpty();

private:
    // The rowid and hash of the registration of this user and computer whose hash the code matches.
    std::optional<std::pair<std::int64_t, std::string>> FindRegistration(const std::string& userId,
                                                                         const std::string& authCode,
                                                                         const std::string& compId);

    // A stored hash made with other parameters than new ones gets replaced once the code is known
    // to match it.
    static bool NeedsRehash(const std::string& storedHash);
    // Stores a hash of the code with the current parameters in place of storedHash; returns the
    // hash the registration now has.
    std::string Rehash(std::int64_t rowid, const std::string& authCode, const std::string& storedHash);

    Database& m_log;
};

// Upper-cased (A-Z) and trimmed of blanks, as every id and code is compared and stored.
std::string NormaliseId(const std::string& text);

// True when the code is made of ASCII letters and digits only (the empty code included).
bool IsAlphanumericCode(const std::string& code);

// The first 10 lower-case hexadecimal digits of the BLAKE2b-256 digest of a stored hash text.
std::string AuthFingerprint(const std::string& storedHash);

// The argon2id parameters of new hashes: 19 MiB of memory and 2 passes, the minimum the OWASP
// Password Storage Cheat Sheet gives for argon2id (m=19 MiB, t=2, p=1). A check costs a few
// hundredths of a second instead of the 64 MiB default's tenths, which every command-line scan
// pays. Hashes stored with other parameters verify with their own and are replaced on the next
// accepted check.
inline constexpr unsigned long long kAuthHashPasses = 2;
inline constexpr std::size_t kAuthHashMemory = 19u << 20;

// A salted, slow password hash of the code, in the self-describing text form.
std::string HashAuthCode(const std::string& code);

} // namespace quernal
