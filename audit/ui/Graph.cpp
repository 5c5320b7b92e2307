/*
 * Draws a small chart from points numbered from 1, as a pie or as a single bar series, depending
 * on the style given at construction. Points are edited in memory through editPoint,
 * setPointColour or SetGraphPoint, and appear only when DrawGraph rebuilds the chart from them.
 * Each DrawGraph call clears the previous series and axes before adding new ones.
 */
#include "audit/ui/Graph.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <array>

namespace quernal {

namespace {

// Colours chosen by index in setPointColour. Indexes outside 0 to 15 make at() throw
// std::out_of_range.
const std::array<QColor, 16> kPalette = {
    QColor(0, 0, 0),       QColor(0, 0, 128),     QColor(0, 128, 0),   QColor(0, 128, 128),
    QColor(128, 0, 0),     QColor(128, 0, 128),   QColor(128, 128, 0), QColor(192, 192, 192),
    QColor(128, 128, 128), QColor(0, 0, 255),     QColor(0, 255, 0),   QColor(0, 255, 255),
    QColor(255, 0, 0),     QColor(255, 0, 255),   QColor(255, 255, 0), QColor(255, 255, 255),
};

QString ValueText(double value)
{
    // Up to seven significant digits: 12 gives "12", 1234.5 gives "1234.5".
    return QString::number(value, 'g', 7);
}

// What a point says on the chart: its legend (the percentage) before its label, so that a
// long vendor name cut short by the legend's width keeps its share; else label and value.
QString PointText(const Graph::Point& point)
{
    // Example: legend "25%" and label "Editor" give "25%  Editor". Without a legend, a value of 12
    // gives "Editor: 12".
    if (!point.legend.isEmpty())
        return point.legend + "  " + point.label;
    return point.label + ": " + ValueText(point.value);
}

} // namespace

Graph::Graph(const char* name, const QString& title, Style style, Qt::Alignment legendSide, QWidget* parent)
    : QChartView(new QChart, parent), m_style(style), m_legendSide(legendSide)
{
    setObjectName(name);
    chart()->setTitle(title);
    // The legend stays hidden until DrawGraph draws a pie.
    chart()->legend()->setVisible(false);
    // The graphs are small: the chart fills its control, and the legend's texts are set a
    // little smaller than the window's, so a value fits beside its name.
    chart()->setMargins(QMargins(2, 2, 2, 2));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    chart()->setBackgroundRoundness(0);
    QFont legendFont = chart()->legend()->font();
    legendFont.setPointSizeF(legendFont.pointSizeF() * 0.85);
    chart()->legend()->setFont(legendFont);
    chart()->legend()->setShowToolTips(true);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
}

QString Graph::title() const
{
    return chart()->title();
}

void Graph::setNumPoints(int count)
{
    // A negative count empties the graph instead of failing.
    m_points.resize(static_cast<std::size_t>(std::max(count, 0)));
}

Graph::Point& Graph::editPoint(int number)
{
    // Writing past the end grows the graph, and any new points in between start out default. A
    // number of 0 or less wraps to a huge index and at() throws.
    if (number > numPoints())
        setNumPoints(number);
    return m_points.at(static_cast<std::size_t>(number - 1));
}

void Graph::setPointColour(int number, int paletteIndex)
{
    editPoint(number).colour = kPalette.at(static_cast<std::size_t>(paletteIndex));
}

void Graph::DrawGraph()
{
    QChart* graph = chart();
    // Rebuilding from scratch keeps repeated draws from stacking series or axes.
    graph->removeAllSeries();
    for (QAbstractAxis* axis : graph->axes())
        graph->removeAxis(axis);
    graph->legend()->setVisible(m_style == Style::Pie);
    graph->legend()->setAlignment(m_legendSide);

    if (m_style == Style::Pie) {
        auto* series = new QPieSeries;
        double total = 0.0;
        for (const Point& point : m_points) {
            QPieSlice* slice = series->append(PointText(point), point.value);
            // Points without a valid colour keep the chart's default slice colour.
            if (point.colour.isValid())
                slice->setBrush(point.colour);
            total += point.value;
        }
        // An empty pie would draw nothing at all; a grey disc says "nothing yet".
        if (total <= 0.0)
            series->append(QString(), 1.0)->setBrush(Qt::lightGray);
        series->setPieSize(0.9);
        graph->addSeries(series);
        const auto markers = graph->legend()->markers(series);
        // Shows markers only for real points, so the grey filler slice added for an empty pie has
        // no legend entry.
        for (int index = 0; index < markers.size(); ++index)
            markers.at(index)->setVisible(index < numPoints());
        return;
    }

    auto* values = new QBarSet(QString());
    QStringList categories;
    double top = 0.0;
    for (const Point& point : m_points) {
        values->append(point.value);
        categories << point.label;
        top = std::max(top, point.value);
    }
    // All bars share one colour: the first point's colour, or a dark blue when there is none.
    values->setColor(m_points.empty() || !m_points.front().colour.isValid() ? QColor(0, 0, 192)
                                                                            : m_points.front().colour);
    values->setLabelColor(Qt::black);
    auto* series = new QBarSeries;
    series->append(values);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat("@value");
    graph->addSeries(series);

    auto* names = new QBarCategoryAxis;
    names->append(categories);
    auto* scale = new QValueAxis;
    // Room above the highest column for its value.
    scale->setRange(0.0, top > 0.0 ? top * 1.25 : 1.0);
    scale->applyNiceNumbers();
    scale->setLabelFormat("%g");
    graph->addAxis(names, Qt::AlignBottom);
    graph->addAxis(scale, Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(scale);
}

void SetGraphPoint(const QString& legend, const QString& label, float value, Graph& graph, int set, int point)
{
    // Only data set 1 is kept. Other sets, and point numbers below 1, are ignored.
    if (set != 1 || point < 1)
        return;
    Graph::Point& target = graph.editPoint(point);
    target.value = value;
    target.label = label;
    // An empty legend leaves the earlier legend in place, while the label and value are always
    // replaced.
    if (!legend.isEmpty())
        target.legend = legend;
}

} // namespace quernal
