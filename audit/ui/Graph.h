#pragma once

#include <QChartView>
#include <QColor>

#include <vector>

namespace quernal {

// One graph control: a chart with its title and one data set of points, each with a value,
// a label, a legend text and a colour. The points are kept as they are set, so that another
// graph can copy them; DrawGraph() shows them.
class Graph : public QChartView {
    Q_OBJECT
public:
    // A pie lists its points in a legend at the given side; columns carry their values on top.
    enum class Style { Pie, Columns };
    struct Point {
        double value = 0.0;
        QString label;
        QString legend;
        QColor colour;   // invalid: the chart's own colour
    };

    Graph(const char* name, const QString& title, Style style, Qt::Alignment legendSide = Qt::AlignRight,
          QWidget* parent = nullptr);
    QString title() const;

    int numPoints() const { return static_cast<int>(m_points.size()); }
    void setNumPoints(int count);
    // Points are numbered from 1; a point past the end makes the set that long.
    const Point& point(int number) const { return m_points.at(static_cast<std::size_t>(number - 1)); }
    Point& editPoint(int number);
    // One of the 16 colours of the classic palette (0 black ... 10 light green, 12 light red, 15 white).
    void setPointColour(int number, int paletteIndex);

    // Shows the points as they now are.
    void DrawGraph();

private:
    Style m_style;
    Qt::Alignment m_legendSide;
    std::vector<Point> m_points;
};

// Gives point `point` of the graph its value and label (and legend, unless the legend text
// is empty); the texts of the other points stay as they were. The graph has one data set,
// so `set` is always 1.
void SetGraphPoint(const QString& legend, const QString& label, float value, Graph& graph, int set, int point);

} // namespace quernal
