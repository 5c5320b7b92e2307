#pragma once

#include "audit/store/DataSource.h"

#include <string>

namespace quernal {

// Writes one field of a single-row table (PCInfo, GraphsInfo): into the first row, which is
// created when the table is empty. An empty value is stored as one blank.
void StoreOneField(const std::string& field, const std::string& value, DataSource& source);

// Deletes every row of the source's table.
void DeleteAllRows(DataSource& source);

} // namespace quernal
