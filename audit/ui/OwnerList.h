#pragma once

#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace quernal {

class DataSource;
class RecordGridModel;

// The companies whose files carry short dates, the one with the most file records first.
extern const char* const kOwnerListQuery;
// The offsets of the files of one company that claim ownership; ?1 is the company name.
extern const char* const kFirstCompanyFilesQuery;

// Applies the owner-list query to the data source and reads the list it gives: every
// company but "Unknown", then "Unknown" last. Nothing when the query gives no rows.
std::optional<std::vector<std::string>> ReadOwnerList(DataSource& source);

// Fills the company list from Data9 (left as it was when no company has short dates), then
// points Data9 at the files of the list's first company, with the name as a bound value, and
// shows them in the grid.
void FillOwnerList(DataSource& data9, QListWidget& list3, RecordGridModel& dbGrid1);

} // namespace quernal
