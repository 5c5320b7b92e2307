/*
 * Checks a fleet store URL before use and hides the password in client messages. StoreUrlProblem
 * returns an empty string when the URL can be used. Otherwise it returns why not: the text is
 * empty, libpq cannot parse it, or it sets a non-empty password. WithoutSecrets replaces each
 * occurrence of $PGPASSWORD in a text with asterisks and returns other text unchanged.
 */
#include "audit/fleet/StoreUrl.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

namespace quernal {

std::string StoreUrlProblem(const std::string& url)
{
    if (url.empty())
        return "The fleet store URL is empty.";
    char* parseError = nullptr;
    // The unique_ptr frees the parsed option array with PQconninfoFree on every return path.
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfoParse(url.c_str(), &parseError),
                                                                         &PQconninfoFree);
    if (!options) {
        // libpq's own text quotes the faulty part, which may be a password: it is not shown.
        PQfreemem(parseError);
        return "The fleet store URL is neither a libpq connection string (host=... dbname=...) nor a "
               "postgresql:// URI.";
    }
    // The option array ends at an entry with a null keyword. A "password=" with an empty value is
    // accepted.
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (std::string(option->keyword) == "password" && option->val && *option->val)
            return "The fleet store URL contains a password. Give the URL without it and let the client find "
                   "the password in ~/.pgpass (or the file $PGPASSFILE names) or in $PGPASSWORD.";
    }
    return {};
}

std::string WithoutSecrets(std::string text)
{
    const char* password = std::getenv("PGPASSWORD");
    if (!password || !*password)
        return text;
    const std::string secret = password;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "********");
    return text;
}

} // namespace quernal
