/*
 * Checks how a host version becomes a version code and an operating system line. It also checks
 * which codes the tree serves and which the flat list serves. The last test reads the real host,
 * so it expects to run on Linux.
 */
#include "viewer/core/WinVersion.h"

#include <gtest/gtest.h>

namespace tasklens {
namespace {

TEST(WinVersion, CodesAndOperatingSystemLines)
{
    using P = HostVersion::Platform;
    // Win32s, Windows 9x minor 90 and NT 5 give code 0 and no line; Other gives 9 and no line
    // either.
    const struct {
        HostVersion host;
        int code;
        std::string line;
    } cases[] = {
        {{P::Win32s, 3, 10, ""}, 0, ""},
        {{P::Windows9x, 4, 0, ""}, 1, "Operating System: Win 95"},
        {{P::Windows9x, 4, 10, ""}, 2, "Operating System: Win 98"},
        {{P::Windows9x, 4, 90, ""}, 0, ""},
        {{P::WindowsNT, 3, 51, ""}, 3, "Operating System: WinNT 3.51"},
        {{P::WindowsNT, 4, 0, ""}, 4, "Operating System: WinNT 4.0"},
        {{P::WindowsNT, 5, 0, ""}, 0, ""},
        {{P::Other, 0, 0, ""}, 9, ""},
        {{P::Linux, 0, 0, "6.1.0-18-amd64"}, kLinux, "Operating System: Linux 6.1.0-18-amd64"},
    };
    for (const auto& c : cases) {
        const int code = GetWinVersion(c.host);
        EXPECT_EQ(code, c.code) << c.line;
        // The line is derived from the code and the host, so it checks both steps together.
        EXPECT_EQ(OperatingSystemLine(code, c.host), c.line);
    }
}

TEST(WinVersion, LinuxIsServedByTheTree)
{
    EXPECT_TRUE(IsToolhelpCode(kLinux));
    EXPECT_FALSE(IsNtCode(kLinux));
    EXPECT_TRUE(IsNtCode(kWinNT351));
    EXPECT_TRUE(IsNtCode(kWinNT40));
    // Neither the unrecognised code nor the unknown-platform code is served by either view.
    EXPECT_FALSE(IsToolhelpCode(kUnrecognised) || IsNtCode(kUnrecognised) || IsToolhelpCode(kUnknownPlatform));
}

TEST(WinVersion, ThisHostIsLinuxWithItsKernelRelease)
{
    const HostVersion host = ReadHostVersion();
    EXPECT_EQ(GetWinVersion(host), kLinux);
    EXPECT_FALSE(host.release.empty());
}

} // namespace
} // namespace tasklens
