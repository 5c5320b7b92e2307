#pragma once

#include "audit/ui/PreviewPageView.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPrinter;
class QSpinBox;

namespace quernal {

// The print preview of the report window: the pages of a report, painted as they are shown,
// with page and zoom controls and "Print...", which prints the whole report through the
// system's print dialog (where a PDF file is one of the printers).
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // The printer gives the page (its layout and resolution) and is the one printed to.
    ReportPreview(QPrinter& printer, int pageCount, PreviewPageView::PaintPage paintPage,
                  std::function<void(QPrinter&)> printAll, QWidget* parent = nullptr);

    PreviewPageView& pages() const { return *m_pages; }
    // Why the preview closed on its own (a page could not be painted); empty otherwise.
    const QString& failure() const { return m_failure; }

private:
    void buildControls();
    void Print();

    QPrinter& m_printer;
    std::function<void(QPrinter&)> m_printAll;
    PreviewPageView* m_pages = nullptr;
    QSpinBox* m_pageNumber = nullptr;
    QString m_failure;
};

} // namespace quernal
