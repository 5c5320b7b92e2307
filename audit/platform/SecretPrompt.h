#pragma once

#include <optional>
#include <string>

namespace quernal {

// The authorisation code for a program without a window: $TQX_AUTH_CODE when set, else
// asked for on the terminal without echo. Nothing when neither is possible (no variable and
// standard input is not a terminal). Never taken from the command line, where every user of
// the machine could read it.
std::optional<std::string> ReadAuthCode(const char* prompt);

} // namespace quernal
