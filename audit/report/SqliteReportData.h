#pragma once

#include "audit/report/ReportRows.h"
#include "audit/store/Database.h"

#include <string>

namespace quernal {

// Report rows from one database file. A section's source is a catalogue name or a table or
// view of the file; fields are checked against the source's real columns and quoted, so
// nothing of the template's text reaches the SQL unchecked. Every stretch is read in a read
// transaction of its own, so a long report never holds back a scan's commits.
class SqliteReportData : public ReportData {
public:
    explicit SqliteReportData(Database& db) : m_db(&db) {}

    std::unique_ptr<ReportRows> open(const ReportTemplate& report, const TemplateSection& section) override;

private:
    Database* m_db;
};

} // namespace quernal
