#pragma once

#include <QString>

class QImage;
class QPagedPaintDevice;

namespace quernal {

class ReportData;
struct ReportTemplate;

// What every page's header says besides the title.
struct ReportPageHeading {
    QString computerName;
    QString date;
};

// A4 in the template's orientation, with margins that every printer can print.
void SetReportPageLayout(const ReportTemplate& report, QPagedPaintDevice& device);

// Paints the report page by page onto the device (a printer, a preview's printer or a PDF
// writer) from the rows as they are read: each page gets the header, the column headings of
// the section under way and "Page n of m"; rows are one line high with their text cut to the
// column, so the rows are laid out once to count the pages and once more to paint them.
// Returns the number of pages. Throws ReportError or StoreError when a source cannot be read.
int RenderReport(const ReportTemplate& report, ReportData& data, const ReportPageHeading& heading,
                 QPagedPaintDevice& device);

// One page holding the picture as large as fits, its proportions kept.
void RenderPicture(const QImage& picture, QPagedPaintDevice& device);

} // namespace quernal
