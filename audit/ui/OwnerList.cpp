/*
 * Fills a list widget with company names read through the owner-list query. It then binds the data
 * source to the files of the list's first company and shows them in the grid.
 */
#include "audit/ui/OwnerList.h"

#include "audit/store/AuditQueries.h"
#include "audit/store/DataSource.h"
#include "audit/ui/QueryGridModel.h"

#include <QListWidget>

namespace quernal {

std::optional<std::vector<std::string>> ReadOwnerList(DataSource& source)
{
    source.setRecordSource(kOwnerListQuery);
    source.refresh();
    if (source.eof())
        return std::nullopt;
    std::vector<std::string> owners;
    std::string last;
    for (source.moveFirst(); !source.eof(); source.moveNext()) {
        last = source.text("CompName");
        if (last != "Unknown")
            owners.push_back(last);
    }
    if (!last.empty())
        owners.push_back("Unknown");
    return owners;
}

void FillOwnerList(DataSource& data9, QListWidget& list3, QueryGridModel& dbGrid1)
{
    if (const auto owners = ReadOwnerList(data9)) {
        list3.clear();
        for (const auto& owner : *owners)
            list3.addItem(QString::fromStdString(owner));
    }
    // With no query rows the list keeps its earlier items and the first of them is used. An empty
    // list binds an empty name.
    const std::string first = list3.count() > 0 ? list3.item(0)->text().toStdString() : std::string();
    BindOwnedCompanyFiles(data9, first);
    dbGrid1.show(data9);
}

} // namespace quernal
