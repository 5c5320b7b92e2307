#pragma once

#include <string>

namespace quernal {

// Who is authorised for the scan runs of this program: the upper-cased, trimmed user and
// computer ids of the last successful login, and what the log rows carry as its code.
// The authorisation code itself is never kept here: after a login CurrentAuthCode holds the
// fingerprint of the matched registration (see UserTable), which is what every FileLog and
// FilesDiag row records.
struct Identity {
    std::string CurrentUserID;
    std::string CurrentAuthCode;
    std::string CurrentCompID;

    bool authorised() const { return !CurrentUserID.empty(); }
};

} // namespace quernal
