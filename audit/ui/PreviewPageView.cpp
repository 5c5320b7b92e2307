/*
 * Shows the preview pages as one vertical strip in a scroll area. The scale follows the zoom mode
 * and the viewport size. Page height plus a gap gives the pitch that maps scroll positions to page
 * numbers. Pages are rendered into images only while painting and are kept in a cache bounded in
 * kilobytes. Zoom changes and resizes note the current page first, then scroll back to it once the
 * scroll bars are recomputed.
 */
#include "audit/ui/PreviewPageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

namespace quernal {

namespace {

constexpr int kGap = 12;                   // pixels around and between pages
// The cache counts each image's cost in kilobytes, so this caps the kept images at 96 MiB.
constexpr qint64 kCacheKilobytes = 96 * 1024;
// Every scale is clamped to this range, custom zoom included.
constexpr double kSmallestScale = 0.02;    // screen pixels per printer dot
constexpr double kLargestScale = 0.5;

} // namespace

PreviewPageView::PreviewPageView(int pageCount, const QRectF& paper, const QRectF& paintArea, PaintPage paintPage,
                                 QWidget* parent)
    : QAbstractScrollArea(parent), m_pageCount(std::max(pageCount, 0)), m_paper(paper), m_paintArea(paintArea),
      m_paintPage(std::move(paintPage)), m_pages(kCacheKilobytes)
{
    setObjectName(QStringLiteral("PreviewPages"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
}

double PreviewPageView::scale() const
{
    // For example, a viewport 800 wide on paper 10200 dots wide gives (800 - 24) / 10200 ≈ 0.076.
    // FitWidth takes the default branch.
    const double fitWidth = (viewport()->width() - 2.0 * kGap) / m_paper.width();
    const double fitHeight = (viewport()->height() - 2.0 * kGap) / m_paper.height();
    double scale = fitWidth;
    if (m_zoom == Zoom::WholePage)
        scale = std::min(fitWidth, fitHeight);
    else if (m_zoom == Zoom::Custom)
        scale = m_customScale;
    return std::clamp(scale, kSmallestScale, kLargestScale);
}

QSize PreviewPageView::pageSize() const
{
    const double s = scale();
    return QSize(std::max(1, static_cast<int>(std::lround(m_paper.width() * s))),
                 std::max(1, static_cast<int>(std::lround(m_paper.height() * s))));
}

int PreviewPageView::pitch() const
{
    return pageSize().height() + kGap;
}

int PreviewPageView::currentPage() const
{
    if (m_pageCount == 0)
        return 0;
    // The page that holds the line a third down the view, so that a page scrolled half away
    // no longer counts as the one being read.
    const int at = verticalScrollBar()->value() + viewport()->height() / 3;
    // For example, with pitch 400, scroll value 700 and viewport height 600: at = 700 + 200 = 900,
    // and 900 / 400 + 1 gives page 3.
    return std::clamp(at / pitch() + 1, 1, m_pageCount);
}

void PreviewPageView::showPage(int page)
{
    // max(m_pageCount, 1) keeps the clamp range valid when there are no pages.
    page = std::clamp(page, 1, std::max(m_pageCount, 1));
    verticalScrollBar()->setValue((page - 1) * pitch());
}

void PreviewPageView::setZoom(Zoom zoom)
{
    const int page = currentPage();
    m_zoom = zoom;
    // Cached images were painted at the old scale.
    m_pages.clear();
    updateScrollBars();
    showPage(page);
    viewport()->update();
}

void PreviewPageView::zoomBy(double factor)
{
    m_customScale = std::clamp(scale() * factor, kSmallestScale, kLargestScale);
    setZoom(Zoom::Custom);
}

void PreviewPageView::updateScrollBars()
{
    const QSize page = pageSize();
    const QSize view = viewport()->size();
    // Each page with one gap after it, plus the leading gap. It is held in 64 bits because
    // thousands of pages times the pitch can pass int, and it is cut to INT_MAX below.
    const qint64 height = static_cast<qint64>(m_pageCount) * pitch() + kGap;
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<qint64>(std::max<qint64>(height - view.height(), 0),
                                                                          std::numeric_limits<int>::max())));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0, std::max(page.width() + 2 * kGap - view.width(), 0));
    horizontalScrollBar()->setPageStep(view.width());
}

void PreviewPageView::resizeEvent(QResizeEvent* event)
{
    const int page = currentPage();
    QAbstractScrollArea::resizeEvent(event);
    // A custom zoom keeps its scale through a resize, so its cached images stay valid. The fitted
    // modes rescale with the viewport.
    if (m_zoom != Zoom::Custom)
        m_pages.clear();
    updateScrollBars();
    showPage(page);
}

void PreviewPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    // The signal fires only when the page changes, not on every scroll step.
    if (const int page = currentPage(); page != m_shownPage) {
        m_shownPage = page;
        emit currentPageChanged(page);
    }
}

const QImage* PreviewPageView::page(int number)
{
    if (const QImage* cached = m_pages.object(number))
        return cached;
    // After one failure no page is painted again, and uncached pages show blank.
    if (m_failed)
        return nullptr;
    auto image = std::make_unique<QImage>(pageSize(), QImage::Format_RGB32);
    image->fill(Qt::white);
    try {
        QPainter painter(image.get());
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        const double s = scale();
        painter.scale(s, s);
        // Moves the origin by the paint area's offset within the paper, so the callback's (0, 0)
        // lands at the paint area's top left.
        painter.translate(m_paintArea.topLeft() - m_paper.topLeft());
        m_paintPage(painter, number);
    } catch (const std::exception& error) {
        m_failed = true;
        emit failed(QString::fromStdString(error.what()));
        return nullptr;
    }
    ++m_pagesPainted;
    // At least 1 so each image has a cost. An image costing more than the whole cache is deleted
    // by insert, which returns false, and the page is drawn blank.
    const qint64 kilobytes = std::max<qint64>(image->sizeInBytes() / 1024, 1);
    QImage* kept = image.release();
    return m_pages.insert(number, kept, kilobytes) ? kept : nullptr;
}

void PreviewPageView::paintEvent(QPaintEvent* event)
{
    if (m_pageCount == 0)
        return;
    QPainter painter(viewport());
    const QSize size = pageSize();
    const int top = verticalScrollBar()->value();
    const int left = std::max((viewport()->width() - size.width()) / 2, kGap) - horizontalScrollBar()->value();
    // The first page whose slot can reach the top of the view.
    const int first = std::max(top / pitch(), 0) + 1;
    for (int number = first; number <= m_pageCount; ++number) {
        const int y = kGap + (number - 1) * pitch() - top;
        if (y > event->rect().bottom())
            break;
        const QRect box(QPoint(left, y), size);
        if (!box.intersects(event->rect()))
            continue;
        // A translucent shadow offset 3 pixels down and right.
        painter.fillRect(box.translated(3, 3), QColor(0, 0, 0, 90));
        if (const QImage* image = page(number))
            painter.drawImage(box.topLeft(), *image);
        else
            painter.fillRect(box, Qt::white);
    }
}

} // namespace quernal
