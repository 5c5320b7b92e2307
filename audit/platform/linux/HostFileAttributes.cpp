/*
 * On Linux, each call returns a new LinuxFileAttributes object.
 */
#include "audit/platform/HostFileAttributes.h"

#include "audit/platform/linux/LinuxFileAttributes.h"

namespace quernal {

std::unique_ptr<FileAttributes> HostFileAttributes()
{
    return std::make_unique<LinuxFileAttributes>();
}

} // namespace quernal
