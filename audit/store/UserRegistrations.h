#pragma once

#include "audit/store/Database.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quernal {

// The rows of the Log table of LOG.dat: one registration of a user on a computer, with the
// stored hash of its authorisation code.
struct UserRegistration {
    std::int64_t rowid = 0;
    std::string userId;
    std::string compId;
    std::string authHash;
};

// True when nobody is registered.
bool UserRegistrationsEmpty(Database& log);

// Hands visit the registrations the table matches to this user and computer (it compares
// without case), oldest first, until visit returns false.
void VisitUserRegistrations(Database& log, const std::string& userId, const std::string& compId,
                            const std::function<bool(const UserRegistration&)>& visit);

// Puts newHash in place of the registration's hash, if it still holds oldHash.
void ReplaceUserRegistrationHash(Database& log, std::int64_t rowid, const std::string& newHash,
                                 const std::string& oldHash);

void DeleteUserRegistration(Database& log, std::int64_t rowid);

void AddUserRegistration(Database& log, const std::string& userId, const std::string& authHash,
                         const std::string& compId);

} // namespace quernal
