#include "audit/report/ShapedTextCache.h"

#include <QPainter>
#include <QTextLayout>

namespace quernal {

namespace {

// Enough for every repeated value of a report; file names, each new, come and go.
constexpr qsizetype kMostLines = 4096;

} // namespace

ShapedTextCache::ShapedTextCache(const QFont& font, const QPaintDevice& device)
    : m_font(font), m_metrics(font, &device), m_device(&device)
{
}

const ShapedTextCache::Shaped& ShapedTextCache::shaped(const QString& text, double width)
{
    // The width is part of the key: the same text may be cut differently in another column.
    const QString key = QString::number(qRound(width * 8)) + QChar(u'\x1f') + text;
    if (auto found = m_lines.constFind(key); found != m_lines.constEnd())
        return *found;
    if (m_lines.size() >= kMostLines)
        m_lines.clear();

    QTextLayout layout(m_metrics.elidedText(text, Qt::ElideRight, width), m_font, m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    Shaped result;
    if (line.isValid()) {
        result.runs = layout.glyphRuns();
        result.width = line.naturalTextWidth();
        result.height = line.height();
    }
    return *m_lines.insert(key, std::move(result));
}

void ShapedTextCache::draw(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment align)
{
    if (text.isEmpty())
        return;
    const Shaped& line = shaped(text, box.width());
    double x = box.left();
    if (align & Qt::AlignRight)
        x = box.right() - line.width;
    else if (align & Qt::AlignHCenter)
        x = box.left() + (box.width() - line.width) / 2;
    const QPointF origin(x, box.top() + (box.height() - line.height) / 2);
    for (const QGlyphRun& run : line.runs)
        painter.drawGlyphRun(origin, run);
}

} // namespace quernal
