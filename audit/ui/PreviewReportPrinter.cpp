#include "audit/ui/PreviewReportPrinter.h"

#include "audit/platform/SystemValues.h"
#include "audit/report/ReportRenderer.h"
#include "audit/report/ReportRun.h"
#include "audit/ui/ReportPreview.h"
#include "audit/widgets/Twips.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include <exception>
#include <malloc.h>
#include <functional>

namespace quernal {

namespace {

// Shows the preview of pageCount pages; a failure while painting or printing (a data file
// that went away) is returned as the text to show.
QString ShowPreview(QPrinter& printer, const QString& title, int pageCount, PreviewPageView::PaintPage paintPage,
                    std::function<void(QPrinter&)> printAll)
{
    ReportPreview dialog(printer, pageCount, std::move(paintPage), std::move(printAll));
    dialog.setWindowTitle(title);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.setGeometry(ReportPreviewGeometry(*screen));
    dialog.exec();
    return dialog.failure();
}

// The pages the preview held were large blocks that the allocator keeps for the process once
// freed; a preview of a long report should not leave the program that much larger.
void ReleaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace

PreviewReportPrinter::PreviewReportPrinter(std::string programFolder, const SystemValues& system)
    : m_programFolder(std::move(programFolder)), m_system(system)
{
}

QString PreviewReportPrinter::PrintTemplate(const QString& templateName, const QString& dataFile)
{
    const QString failure = PreviewTemplate(templateName.toStdString(), dataFile.toStdString());
    ReleaseFreedMemory();
    return failure;
}

QString PreviewReportPrinter::PreviewTemplate(const std::string& templateName, const std::string& dataFile)
{
    try {
        ReportRun run(m_programFolder, templateName, dataFile);
        run.check();
        QPrinter printer(QPrinter::HighResolution);
        SetReportPageLayout(run.reportTemplate(), printer);
        const ReportPageHeading heading = HeadingForThisPc(m_system.ComputerName());
        ReportPages pages = run.layOut(printer, heading);
        return ShowPreview(
            printer, QString::fromStdString(run.reportTemplate().title), pages.count(),
            [&](QPainter& painter, int page) { pages.paint(painter, page, page, [] {}); },
            [&](QPrinter& target) {
                // The print dialog may have turned or resized the page: laid out again for it.
                run.print(target, heading);
            });
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

QString PreviewReportPrinter::PrintPicture(QWidget& widget)
{
    const QImage picture = widget.grab().toImage();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(picture.width() > picture.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    try {
        return ShowPreview(
            printer, widget.window()->windowTitle(), 1,
            [&](QPainter& painter, int) { PaintPicture(painter, picture, page); },
            [&](QPrinter& target) { RenderPicture(picture, target); });
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

QRect ReportPreviewGeometry(const QScreen& screen)
{
    const QRect area = screen.geometry();
    const int widthTwips = PixelsToTwips(area.width(), screen.logicalDotsPerInchX());
    const int heightTwips = PixelsToTwips(area.height(), screen.logicalDotsPerInchY());
    return QRect(area.left(), area.top(), static_cast<int>(widthTwips * 6.66 / 100),
                 static_cast<int>(heightTwips * 6.66 / 105));
}

} // namespace quernal
