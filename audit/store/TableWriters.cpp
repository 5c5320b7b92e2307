/*
 * Writing helpers for data-source tables; each refreshes the source first, so that it works on the
 * rows the table holds now.
 */
#include "audit/store/TableWriters.h"

namespace quernal {

void StoreOneField(const std::string& field, const std::string& value, DataSource& source)
{
    // A second call thus edits the row the first one added.
    source.refresh();
    if (source.rowCount() > 0) {
        source.moveFirst();
        source.edit();
    } else {
        source.addNew();
    }
    source.setField(field, FieldValue(value.empty() ? std::string(" ") : value));
    source.update();
}

void DeleteAllRows(DataSource& source)
{
    source.refresh();
    if (source.rowCount() == 0)
        return;
    source.moveFirst();
    while (!source.eof()) {
        source.deleteRow();
        source.moveNext();
    }
}

} // namespace quernal
