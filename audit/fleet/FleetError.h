#pragma once

#include <stdexcept>
#include <string>

namespace quernal {

// A failure of the fleet store (no connection, a refused statement, a schema that is missing),
// with a text for people that never holds a password.
class FleetError : public std::runtime_error {
public:
    explicit FleetError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quernal
