#pragma once

#include "audit/ui/ReportPrinter.h"

#include <QRect>

#include <string>

class QScreen;

namespace quernal {

class SystemValues;

// The report control of the windows: the report in Qt's print preview, from which the user
// prints or saves a PDF. Reading templates and painting pages is the report library's work.
class PreviewReportPrinter : public ReportPrinter {
public:
    // programFolder ends in "/"; system gives the computer name at the head of each page.
    PreviewReportPrinter(std::string programFolder, const SystemValues& system);

    QString PrintTemplate(const QString& templateName, const QString& dataFile) override;
    QString PrintPicture(QWidget& widget) override;

private:
    QString PreviewTemplate(const std::string& templateName, const std::string& dataFile);

    std::string m_programFolder;
    const SystemValues& m_system;
};

// Where the preview opens: the screen's top-left corner, the screen's width in twips times
// 6.66 / 100 wide and its height in twips times 6.66 / 105 high, taken as pixels, which is
// about the screen's width and a little less than its height.
QRect ReportPreviewGeometry(const QScreen& screen);

} // namespace quernal
