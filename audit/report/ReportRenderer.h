#pragma once

#include <QString>

class QImage;
class QPainter;
class QSizeF;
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

// Paints the whole report onto the device (a printer or a PDF writer) from the rows as they are
// read, laid out by ReportPages. Returns the number of pages. Throws ReportError or StoreError when a source cannot be read.
int RenderReport(const ReportTemplate& report, ReportData& data, const ReportPageHeading& heading,
                 QPagedPaintDevice& device);

// The picture as large as fits into a page of that size (its paint area), its proportions kept.
void PaintPicture(QPainter& painter, const QImage& picture, const QSizeF& page);

// One page holding the picture as large as fits, its proportions kept.
void RenderPicture(const QImage& picture, QPagedPaintDevice& device);

} // namespace quernal
