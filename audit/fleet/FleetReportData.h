#pragma once

#include "audit/fleet/StoreConnection.h"
#include "audit/report/ReportRows.h"

#include <optional>
#include <string>

namespace quernal {

// Report rows from the fleet store: the live rows of every PC, or of one. A section's source
// is a report query of the fleet (FleetReportQueryNamed) or a table or view of the live
// schema; fields are checked against the source's real columns and quoted, and the one PC is
// a bound value, so nothing of the template or the command line reaches the SQL text. The
// whole report reads one snapshot of the store (a read-only transaction held while the object
// lives), so its counts and its rows agree while PCs keep syncing; rows are fetched through a
// cursor a stretch at a time.
class FleetReportData : public ReportData {
public:
    // computer: a machine key or a computer name (Comp_ID) of a PC in the store, or nothing
    // for every PC. Throws FleetError when the store has no fleet schema, when no PC has that
    // key or name, or when several PCs share the name (their keys are listed).
    FleetReportData(StoreConnection& store, const std::optional<std::string>& computer);
    ~FleetReportData() override;
    FleetReportData(const FleetReportData&) = delete;
    FleetReportData& operator=(const FleetReportData&) = delete;

    std::unique_ptr<ReportRows> open(const ReportTemplate& report, const TemplateSection& section) override;

    // The template as a fleet report prints it: for every PC, each section whose rows belong
    // to one PC each (files, offsets, the tables of the audit) starts with the column "PC",
    // the computer name; for one PC it is unchanged. Throws ReportError for an unknown source.
    ReportTemplate ShowingThePc(const ReportTemplate& report);

    // What the page header names: the one PC's computer name and key, or "All PCs".
    std::string ReportedPcs() const;

private:
    struct Source;
    Source ResolveSource(const ReportTemplate& report, const TemplateSection& section);

    StoreConnection* m_store;
    std::optional<StoreConnection::Transaction> m_snapshot;
    std::optional<std::string> m_machineKey;
    std::string m_computerName;
    int m_cursors = 0;
};

} // namespace quernal
