/*
 * Reads an authorization code, taken first from the TQX_AUTH_CODE environment variable, else typed
 * at a terminal with echo turned off; nothing when standard input is no terminal or the read
 * fails.
 */
#include "audit/platform/SecretPrompt.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace quernal {

std::optional<std::string> ReadAuthCode(const char* prompt)
{
    if (const char* code = std::getenv("TQX_AUTH_CODE"))
        return std::string(code);
    if (!isatty(STDIN_FILENO))
        return std::nullopt;

    std::cerr << prompt << std::flush;
    termios saved {};
    const bool canHide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string code;
    const bool read = static_cast<bool>(std::getline(std::cin, code));
    // The saved settings come back even after a failed read, so the terminal echoes again.
    if (canHide)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << "\n";
    if (!read)
        return std::nullopt;
    return code;
}

} // namespace quernal
