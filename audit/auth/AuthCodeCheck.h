#pragma once

#include <string>
#include <string_view>

namespace quernal {

// True when the code is the one the stored password hash was made from. A hash in the form new
// hashes have (argon2id, version 19, one lane) is computed in memory borrowed from the store's
// cache: the check runs on the way into the store, and the cache then fills memory already
// faulted in instead of faulting in as much again. Any other form libsodium verifies, which the
// caller has initialised.
bool AuthCodeMatches(const std::string& storedHash, std::string_view code);

} // namespace quernal
