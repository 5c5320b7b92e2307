#pragma once

#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace quernal {

class DataSource;
class QueryGridModel;

// Applies the owner-list query to the data source and reads the list it gives: every
// company but "Unknown", then "Unknown" last. Nothing when the query gives no rows.
std::optional<std::vector<std::string>> ReadOwnerList(DataSource& source);

// Fills the company list from Data9 (left as it was when no company has short dates), then
// points Data9 at the files of the list's first company that claim ownership, with the name
// as a bound value, and shows them in the grid.
void FillOwnerList(DataSource& data9, QListWidget& list3, QueryGridModel& dbGrid1);

} // namespace quernal
