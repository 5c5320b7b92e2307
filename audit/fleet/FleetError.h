#pragma once

#include <stdexcept>
#include <string>

namespace quernal {

// A failure of the fleet store (no connection, a refused statement, a schema that is missing),
// with a text for people that never holds a password.
class FleetError : public std::runtime_error {
public:
    explicit FleetError(const std::string& message, std::string sqlState = {})
        : std::runtime_error(message), m_sqlState(std::move(sqlState))
    {
    }
    // The server's five-character error code, when the server refused a statement.
    const std::string& sqlState() const { return m_sqlState; }

private:
    std::string m_sqlState;
};

// The server's code for a row whose key the table holds already.
inline constexpr const char* kUniqueViolation = "23505";
// The server's code for a statement the role has no right to (a privilege or row security).
inline constexpr const char* kInsufficientPrivilege = "42501";

} // namespace quernal
