#pragma once

#include "audit/detect/SeparatorTable.h"
#include "audit/store/Database.h"

namespace quernal {

// Reads the NoSep rows of the reference database once. Each row holds one Latin-1 character
// in UTF-8, which stands for the byte of the same value in scanned text.
SeparatorTable LoadSeparatorTable(Database& reference);

} // namespace quernal
