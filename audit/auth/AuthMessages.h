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
enum class IdField { None, UserId, AuthCode, CompId };
// The first of the three that is empty once normalised; None when all three are filled.
IdField MissingValue(const std::string& userId, const std::string& authCode, const std::string& compId);
// The message line for that field; empty for None.
std::string MissingValueText(IdField field);
std::string MissingValueLine(const std::string& userId, const std::string& authCode, const std::string& compId);

} // namespace quernal
