#include "audit/ui/OwnerList.h"

#include "audit/store/DataSource.h"
#include "audit/ui/RecordGridModel.h"

#include <QListWidget>

namespace quernal {

const char* const kOwnerListQuery =
    "SELECT First(FileInfo.CompName) AS CompName FROM FileInfo"
    " GROUP BY FileInfo.CompName"
    " HAVING Count(FileInfo.CompName) > 0 AND Sum(FileInfo.NoSDates) > 0"
    " ORDER BY Count(FileInfo.CompName) DESC";

const char* const kFirstCompanyFilesQuery =
    "SELECT FileComp.PathName AS File, FileComp.Hex AS Hex"
    " FROM FileComp LEFT JOIN FileInfo ON FileComp.PathName = FileInfo.PathName"
    " WHERE FileInfo.CompName = ?1 AND FileInfo.Copyright = 1";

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

void FillOwnerList(DataSource& data9, QListWidget& list3, RecordGridModel& dbGrid1)
{
    if (const auto owners = ReadOwnerList(data9)) {
        list3.clear();
        for (const auto& owner : *owners)
            list3.addItem(QString::fromStdString(owner));
    }
    const std::string first = list3.count() > 0 ? list3.item(0)->text().toStdString() : std::string();
    data9.setRecordSource(kFirstCompanyFilesQuery, {FieldValue(first)});
    data9.refresh();
    dbGrid1.load(data9);
}

} // namespace quernal
