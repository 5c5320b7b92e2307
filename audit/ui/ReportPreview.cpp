/*
 * Builds the print preview dialog: a page view sized from the printer's page layout at the
 * printer's resolution, a bar of page and zoom buttons, and a page number box kept in step with
 * the view in both directions. Paint failures from the view and exceptions from printing both end
 * the dialog through reject. Each leaves its text in m_failure for the caller to read.
 */
#include "audit/ui/ReportPreview.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

#include <exception>

namespace quernal {

ReportPreview::ReportPreview(QPrinter& printer, int pageCount, PreviewPageView::PaintPage paintPage,
                             std::function<void(QPrinter&)> printAll, QWidget* parent)
    : QDialog(parent), m_printer(printer), m_printAll(std::move(printAll))
{
    setObjectName(QStringLiteral("ReportPreview"));
    const QPageLayout layout = printer.pageLayout();
    const int dots = printer.resolution();
    // The full page and its printable area are both measured in device pixels at the printer's
    // resolution.
    m_pages = new PreviewPageView(pageCount, layout.fullRectPixels(dots), layout.paintRectPixels(dots),
                                  std::move(paintPage), this);
    buildControls();
    connect(m_pages, &PreviewPageView::failed, this, [this](const QString& message) {
        m_failure = message;
        reject();
    });
}

void ReportPreview::buildControls()
{
    // Each button gets an object name and has auto-default turned off, so that pressing Enter in
    // the dialog does not trigger one of them.
    auto button = [this](const char* name, const QString& text, auto&& action) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    const int pageCount = m_pages->pageCount();
    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setObjectName(QStringLiteral("PreviewPageNumber"));
    // With no pages the range is 0 to 0; otherwise it runs from 1 to the page count, for example 1
    // to 12.
    m_pageNumber->setRange(std::min(pageCount, 1), pageCount);
    // With keyboard tracking off, the page changes only once typing is finished, not on each
    // digit.
    m_pageNumber->setKeyboardTracking(false);
    auto* ofPages = new QLabel(tr("of %1").arg(pageCount), this);
    ofPages->setObjectName(QStringLiteral("PreviewPageCount"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(button("PreviewFirst", tr("First"), [this] { m_pages->showPage(1); }));
    bar->addWidget(button("PreviewPrevious", tr("Previous"), [this] { m_pages->showPage(m_pages->currentPage() - 1); }));
    bar->addWidget(m_pageNumber);
    bar->addWidget(ofPages);
    bar->addWidget(button("PreviewNext", tr("Next"), [this] { m_pages->showPage(m_pages->currentPage() + 1); }));
    bar->addWidget(button("PreviewLast", tr("Last"), [this] { m_pages->showPage(m_pages->pageCount()); }));
    bar->addSpacing(16);
    bar->addWidget(button("PreviewFitWidth", tr("Fit width"), [this] { m_pages->setZoom(PreviewPageView::Zoom::FitWidth); }));
    bar->addWidget(button("PreviewWholePage", tr("Whole page"), [this] { m_pages->setZoom(PreviewPageView::Zoom::WholePage); }));
    // Zooming out divides by the same factor that zooming in multiplies by (1 / 1.25 = 0.8), so
    // one step each way returns to the earlier zoom.
    bar->addWidget(button("PreviewZoomOut", tr("Zoom out"), [this] { m_pages->zoomBy(1 / 1.25); }));
    bar->addWidget(button("PreviewZoomIn", tr("Zoom in"), [this] { m_pages->zoomBy(1.25); }));
    bar->addStretch();
    bar->addWidget(button("PreviewPrint", tr("Print..."), [this] { Print(); }));
    bar->addWidget(button("PreviewClose", tr("Close"), [this] { accept(); }));

    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(m_pages, 1);

    connect(m_pageNumber, &QSpinBox::valueChanged, m_pages, &PreviewPageView::showPage);
    connect(m_pages, &PreviewPageView::currentPageChanged, this, [this](int page) {
        // Blocking the box's signals stops this update from firing valueChanged back into
        // showPage.
        const QSignalBlocker quiet(m_pageNumber);
        m_pageNumber->setValue(page);
    });
}

void ReportPreview::Print()
{
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An exception from printing closes the dialog the same way a paint failure does, and its
    // message is kept for failure().
    try {
        m_printAll(m_printer);
    } catch (const std::exception& error) {
        m_failure = QString::fromStdString(error.what());
        reject();
    }
}

} // namespace quernal
