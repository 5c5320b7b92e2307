#pragma once

#include <string>

namespace quernal {

// A first start from the desktop menu finds no program folder, and a user who started the
// program from a menu has no terminal to run quernal-setup in: the folder is then made and
// recorded exactly as quernal-setup makes and records it. A folder that exists is left as it
// is, so a damaged one still stops the start with the message that names what is missing.
// Returns true when the folder was made; throws StoreError when it cannot be.
bool SetUpProgramFolderOnFirstStart(const std::string& programFolder, const std::string& shippedFolder);

} // namespace quernal
