#pragma once

#include <stdexcept>
#include <string>

namespace quernal {

// Every failure of the store (a missing file or table, a corrupt file, a failed statement)
// arrives as this exception, with a text that names the file and, where known, the table.
// Callers that must go on after a failure catch it; the UI shows what() in a message box.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quernal
