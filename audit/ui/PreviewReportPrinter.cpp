#include "audit/ui/PreviewReportPrinter.h"

#include "audit/report/ReportRenderer.h"
#include "audit/report/ReportRun.h"
#include "audit/ui/Twips.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include <exception>
#include <functional>

namespace quernal {

namespace {

// Shows the preview, painting through paint whenever it asks; a failure while painting
// (a data file that went away) is returned as the text to show.
QString ShowPreview(QPrinter& printer, const QString& title, const std::function<void(QPrinter&)>& paint)
{
    QString failure;
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        try {
            paint(*target);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.setGeometry(ReportPreviewGeometry(*screen));
    dialog.exec();
    return failure;
}

} // namespace

PreviewReportPrinter::PreviewReportPrinter(std::string programFolder) : m_programFolder(std::move(programFolder)) {}

QString PreviewReportPrinter::PrintTemplate(const QString& templateName, const QString& dataFile)
{
    try {
        ReportRun run(m_programFolder, templateName.toStdString(), dataFile.toStdString());
        run.check();
        QPrinter printer(QPrinter::HighResolution);
        SetReportPageLayout(run.reportTemplate(), printer);
        const ReportPageHeading heading = HeadingForThisPc();
        return ShowPreview(printer, QString::fromStdString(run.reportTemplate().title),
                           [&](QPrinter& target) { run.print(target, heading); });
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

QString PreviewReportPrinter::PrintPicture(QWidget& widget)
{
    const QImage picture = widget.grab().toImage();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(picture.width() > picture.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    try {
        return ShowPreview(printer, widget.window()->windowTitle(),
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
