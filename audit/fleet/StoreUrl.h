#pragma once

#include <string>

namespace quernal {

// Why a fleet store URL (a libpq connection string or URI) cannot be used, or empty when it
// can. A URL that carries a password is refused: the password would end up in shell
// histories, process lists and cron files, so it must come from libpq's password file or
// environment instead. The text never repeats the URL.
std::string StoreUrlProblem(const std::string& url);

// A message of the PostgreSQL client library with any password this process knows of
// ($PGPASSWORD) blotted out, so that no text we print or keep can carry it.
std::string WithoutSecrets(std::string text);

} // namespace quernal
