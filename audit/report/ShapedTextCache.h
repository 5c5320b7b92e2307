#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

class QPaintDevice;
class QPainter;
class QRectF;

namespace quernal {

// Single lines of text in one font, cut to a width and shaped once: a report repeats the same
// few values (Yes, No, a user, a company) on every row, and shaping, not drawing, is what
// costs. Holds a bounded number of lines.
class ShapedTextCache {
public:
    ShapedTextCache(const QFont& font, const QPaintDevice& device);

    const QFont& font() const { return m_font; }
    const QFontMetricsF& metrics() const { return m_metrics; }

    // Draws the text in the box, cut with "…" where it is wider, aligned left, right or
    // centred and centred vertically.
    void draw(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment align);

private:
    struct Shaped {
        QList<QGlyphRun> runs;
        double width = 0;
        double height = 0;
    };

    const Shaped& shaped(const QString& text, double width);

    QFont m_font;
    QFontMetricsF m_metrics;
    const QPaintDevice* m_device;
    QHash<QString, Shaped> m_lines;
};

} // namespace quernal
