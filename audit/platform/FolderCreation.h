#pragma once

#include <filesystem>
#include <system_error>

namespace quernal {

// Creates folder and each missing folder above it with mode 0755, which the umask may narrow
// but never widen: a folder others may write in lets them put a folder or file of their own in
// place of the one that was to be made there. Folders that exist keep their modes. Sets error,
// as std::filesystem::create_directories does, when one cannot be made.
void CreateFoldersAtMost0755(const std::filesystem::path& folder, std::error_code& error);

} // namespace quernal
