#pragma once

#include "audit/auth/UserTable.h"

#include <string>
#include <vector>

namespace quernal {

// What the user is told when a registration or a login does not go through, as lines; a
// message box joins them with CR LF, a terminal with new lines. Empty for success.
std::vector<std::string> UpdateFailureLines(UserTable::UpdateResult result);
std::vector<std::string> CheckFailureLines(UserTable::CheckResult result);

// The checks made before a registration is added or deleted: an empty id or code.
// Returns the message line, or empty when all three are filled.
std::string MissingValueLine(const std::string& userId, const std::string& authCode, const std::string& compId);

} // namespace quernal
