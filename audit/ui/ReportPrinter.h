#pragma once

#include <QString>

class QWidget;

namespace quernal {

// The report control as the windows see it: a template of the program folder run against a
// data file of the program folder, shown in the print preview, from which the user prints
// or saves a PDF. The windows choose the template and the data file; the printer decides
// nothing about them. Tests put a recording printer in its place.
class ReportPrinter {
public:
    virtual ~ReportPrinter() = default;

    // Runs templateName (for example "qn1.rpt") on dataFile (for example "log.dat"; matched
    // to the program folder's database of that name without regard to case). Returns the
    // error text to show with the critical icon, or an empty text when the report ran.
    virtual QString PrintTemplate(const QString& templateName, const QString& dataFile) = 0;

    // Prints the widget as it looks on the screen, through the same preview.
    virtual QString PrintPicture(QWidget& widget) = 0;
};

} // namespace quernal
