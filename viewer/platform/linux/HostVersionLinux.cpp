/*
 * Reports the host as Linux with the kernel release from uname; both version numbers stay 0.
 */
#include "viewer/platform/HostVersion.h"

#include <sys/utsname.h>

namespace tasklens {

HostVersion ReadHostVersion()
{
    HostVersion version;
    version.platform = HostVersion::Platform::Linux;
    utsname names {};
    // When uname fails, release stays empty.
    if (::uname(&names) == 0)
        version.release = names.release;
    return version;
}

} // namespace tasklens
