#pragma once

#include "audit/store/Database.h"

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

    Database& m_log;
};

// Upper-cased (A-Z) and trimmed of blanks, as every id and code is compared and stored.
std::string NormaliseId(const std::string& text);

// True when the code is made of ASCII letters and digits only (the empty code included).
bool IsAlphanumericCode(const std::string& code);

// The first 10 lower-case hexadecimal digits of the BLAKE2b-256 digest of a stored hash text.
std::string AuthFingerprint(const std::string& storedHash);

// A salted, slow password hash of the code, in the self-describing text form.
std::string HashAuthCode(const std::string& code);

} // namespace quernal
