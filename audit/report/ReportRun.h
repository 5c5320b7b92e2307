#pragma once

#include "audit/report/ReportPages.h"
#include "audit/report/ReportRenderer.h"
#include "audit/report/ReportTemplate.h"
#include "audit/report/SqliteReportData.h"
#include "audit/store/Database.h"

#include <string>

class QPagedPaintDevice;
class QPaintDevice;

namespace quernal {

// One report ready to print: its template read and its data file open for reading.
class ReportRun {
public:
    // templateName is a template of the program folder ("qn1.rpt"), or a path when it holds a
    // "/". dataFile overrides the template's own data file when not empty. Throws ReportError
    // for a missing or malformed template or an unknown data file, StoreError for a data file
    // that cannot be read.
    ReportRun(const std::string& programFolder, const std::string& templateName, const std::string& dataFile);

    const ReportTemplate& reportTemplate() const { return m_template; }

    // Opens every section's source without printing, so that an unknown source or field is
    // told before a preview opens.
    void check();

    // Paints the report onto the device, whose page layout the caller has set (SetReportPageLayout,
    // or as the user changed it in the preview); returns the page count.
    int print(QPagedPaintDevice& device, const ReportPageHeading& heading);

    // The report laid out for the device's pages, to paint a page at a time; it reads this
    // run's data, so it must not outlive the run.
    ReportPages layOut(const QPaintDevice& device, const ReportPageHeading& heading);

private:
    ReportTemplate m_template;
    Database m_db;
    SqliteReportData m_data;
};

// The file of a template: one of the program folder ("qn1.rpt"), or a path when it holds a "/".
std::string ReportTemplatePath(const std::string& programFolder, const std::string& templateName);

// The header of a report printed now on this PC: its computer name, as the caller read it from
// the host, and today's date.
ReportPageHeading HeadingForThisPc(const std::string& computerName);

} // namespace quernal
