#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace quernal {

// The pages of a print preview one under the other, each painted only when it comes into
// view and kept for a while in a cache of bounded size, so that a report of thousands of
// pages opens at once and holds no more memory than the pages on the screen.
class PreviewPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Paints one page (1-based) with the painter's unit the printer's dots and its origin at the
    // paint area's top left. May throw; the view then shows no more pages and emits failed.
    using PaintPage = std::function<void(QPainter&, int page)>;

    enum class Zoom { FitWidth, WholePage, Custom };

    // paper and paintArea in the printer's dots; paintArea lies within paper.
    PreviewPageView(int pageCount, const QRectF& paper, const QRectF& paintArea, PaintPage paintPage,
                    QWidget* parent = nullptr);

    int pageCount() const { return m_pageCount; }
    // The page at the top of the view.
    int currentPage() const;
    void showPage(int page);

    void setZoom(Zoom zoom);
    // Custom zoom, by a factor of the present size.
    void zoomBy(double factor);
    // Screen pixels per printer dot.
    double scale() const;

    // How many pages were painted since the view was made (a page from the cache is not).
    int pagesPainted() const { return m_pagesPainted; }

signals:
    void currentPageChanged(int page);
    void failed(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSize pageSize() const;
    int pitch() const;
    void updateScrollBars();
    const QImage* page(int number);

    int m_pageCount;
    QRectF m_paper;
    QRectF m_paintArea;
    PaintPage m_paintPage;
    Zoom m_zoom = Zoom::FitWidth;
    double m_customScale = 0;
    QCache<int, QImage> m_pages;
    int m_pagesPainted = 0;
    int m_shownPage = 0;
    bool m_failed = false;
};

} // namespace quernal
