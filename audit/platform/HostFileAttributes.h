#pragma once

#include "audit/platform/FileAttributes.h"

#include <memory>

namespace quernal {

// The file attributes as the host this program runs on keeps them; safe to ask from several
// threads at once.
std::unique_ptr<FileAttributes> HostFileAttributes();

} // namespace quernal
