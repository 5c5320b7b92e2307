/*
 * Turns user-table results and the empty-field check into the message lines that the login dialog
 * and quernal-setup show. Success results and a None field give nothing, which callers treat as no
 * message.
 */
#include "audit/auth/AuthMessages.h"

namespace quernal {

std::vector<std::string> UpdateFailureLines(UserTable::UpdateResult result)
{
    switch (result) {
    case UserTable::UpdateResult::AlreadyExists:
        return {"User already exists!"};
    case UserTable::UpdateResult::DoesNotExist:
        return {"User does not exist!"};
    case UserTable::UpdateResult::BadCode:
        // BadCode gives three lines with an empty middle one, so joining them leaves a blank line
        // between the two sentences.
        return {"Please check authorisation code.", "", "Authorisation code can use alphanumeric characters only."};
    case UserTable::UpdateResult::Added:
    case UserTable::UpdateResult::Deleted:
        break;
    }
    return {};
}

std::vector<std::string> CheckFailureLines(UserTable::CheckResult result)
{
    switch (result) {
    case UserTable::CheckResult::Refused:
        return {"Incorrect authorisation code!", "", "Try again or add a new user."};
    case UserTable::CheckResult::TableEmpty:
        return {"Add new user"};
    case UserTable::CheckResult::BadCode:
        return {"Please check authorisation code.", "", "Authorisation code use alphanumeric characters only."};
    case UserTable::CheckResult::Accepted:
        break;
    }
    return {};
}

// Fields are tested in a fixed order, so only the first empty one is reported: with user and code
// both blank, the answer is UserId. A value that is empty after NormaliseId counts as missing.
IdField MissingValue(const std::string& userId, const std::string& authCode, const std::string& compId)
{
    if (NormaliseId(userId).empty())
        return IdField::UserId;
    if (NormaliseId(authCode).empty())
        return IdField::AuthCode;
    if (NormaliseId(compId).empty())
        return IdField::CompId;
    return IdField::None;
}

std::string MissingValueText(IdField field)
{
    switch (field) {
    case IdField::UserId: return "Incorrect User ID!";
    case IdField::AuthCode: return "Incorrect Authorisation Code!";
    case IdField::CompId: return "Incorrect Computer ID!";
    case IdField::None: break;
    }
    return {};
}

// Empty when all three are filled, which is how quernal-setup tests the result.
std::string MissingValueLine(const std::string& userId, const std::string& authCode, const std::string& compId)
{
    return MissingValueText(MissingValue(userId, authCode, compId));
}

} // namespace quernal
