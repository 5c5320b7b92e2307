#pragma once

#include <string>

namespace tasklens {

// The host's operating system as the version test sees it.
struct HostVersion {
    enum class Platform { Win32s, Windows9x, WindowsNT, Linux, Other };

    Platform platform = Platform::Other;
    int majorVersion = 0;
    int minorVersion = 0;
    std::string release; // the kernel release on Linux
};

// The system this program runs on.
HostVersion ReadHostVersion();

} // namespace tasklens
