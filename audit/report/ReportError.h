#pragma once

#include <stdexcept>
#include <string>

namespace quernal {

// A report that cannot be run: the text names the template (and its line) or the data file,
// ready to be shown as it is.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quernal
