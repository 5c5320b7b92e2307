/*
 * Prints reports and pictures onto paged devices such as printers or PDF writers. RenderReport
 * lays the report out with ReportPages and then paints every page, asking the device for a new
 * page between two. RenderPicture scales one image onto a single page.
 */
#include "audit/report/ReportRenderer.h"

#include "audit/report/ReportError.h"
#include "audit/report/ReportPages.h"
#include "audit/report/ReportTemplate.h"

#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace quernal {

namespace {

constexpr double kMarginMm = 12.0;

} // namespace

void SetReportPageLayout(const ReportTemplate& report, QPagedPaintDevice& device)
{
    // The orientation is the only part of the layout that the template decides; the paper is A4
    // and the margins are the same for every report.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

int RenderReport(const ReportTemplate& report, ReportData& data, const ReportPageHeading& heading,
                 QPagedPaintDevice& device)
{
    // The report is laid out before begin() is called, so a source that cannot be read throws
    // before the device is opened for painting.
    ReportPages pages(report, data, heading, device);
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError("The report " + report.path + " cannot be printed: the printer or the PDF file cannot be opened.");
    pages.paint(painter, 1, pages.count(), [&] { device.newPage(); });
    painter.end();
    return pages.count();
}

void PaintPicture(QPainter& painter, const QImage& picture, const QSizeF& page)
{
    // KeepAspectRatio gives the largest size that fits inside the page with the picture's
    // proportions kept; for example, a 2000x1000 picture on a 1000x1400 page becomes 1000x500.
    const QSizeF fitted = QSizeF(picture.size()).scaled(page, Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is centred across the page and placed against its top edge; with the numbers
    // above it is drawn at x = 0, y = 0.
    painter.drawImage(QRectF(QPointF((page.width() - fitted.width()) / 2, 0), fitted), picture);
}

void RenderPicture(const QImage& picture, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError("The picture cannot be printed: the printer or the PDF file cannot be opened.");
    PaintPicture(painter, picture, QSizeF(device.width(), device.height()));
    painter.end();
}

} // namespace quernal
