/*
 * Creates, fills and copies the four summary graphs. ComputeSummaryGraphs clears the GraphsInfo
 * table, and each SetGraph_ function turns its source into a list of points. Show then loads those
 * points into a graph and draws it. CopySummaryGraphs instead copies points already set on another
 * set of graphs. Graph point numbers start at 1 throughout.
 */
#include "audit/ui/SummaryGraphs.h"

#include "audit/store/DataSource.h"
#include "audit/store/SummaryGraphValues.h"
#include "audit/store/TableWriters.h"
#include "audit/ui/Graph.h"

namespace quernal {

namespace {

void Show(const GraphValues& points, Graph& graph)
{
    graph.setNumPoints(static_cast<int>(points.size()));
    for (std::size_t index = 0; index < points.size(); ++index) {
        const GraphPointValue& point = points[index];
        const int number = static_cast<int>(index) + 1;
        SetGraphPoint(QString::fromStdString(point.legend), QString::fromStdString(point.label), point.value, graph,
                      1, number);
        // A negative colour leaves the graph's own colour for that point unchanged.
        if (point.colour >= 0)
            graph.setPointColour(number, point.colour);
    }
    graph.DrawGraph();
}

// Only the vendor and location graphs carry legends worth copying: their percentages.
void Copy(const Graph& from, Graph& to, bool withLegends)
{
    to.setNumPoints(from.numPoints());
    for (int number = 1; number <= from.numPoints(); ++number) {
        Graph::Point& point = to.editPoint(number);
        point.value = from.point(number).value;
        point.label = from.point(number).label;
        point.colour = from.point(number).colour;
        if (withLegends)
            point.legend = from.point(number).legend;
    }
    // The target is drawn once, after all of its points are set.
    to.DrawGraph();
}

} // namespace

std::array<Graph*, 4> MakeSummaryGraphs(QWidget* parent)
{
    return {
        new Graph("Graph1", "Files with short dates/Total files", Graph::Style::Pie, Qt::AlignBottom, parent),
        new Graph("Graph2", "File  types  with  short  dates", Graph::Style::Columns, Qt::AlignRight, parent),
        new Graph("Graph3", "Files with short dates by vendor", Graph::Style::Pie, Qt::AlignRight, parent),
        new Graph("Graph4", "File location by type", Graph::Style::Pie, Qt::AlignRight, parent),
    };
}

void CopySummaryGraphs(const std::array<Graph*, 4>& from, const std::array<Graph*, 4>& to)
{
    Copy(*from[0], *to[0], false);
    Copy(*from[1], *to[1], false);
    Copy(*from[2], *to[2], true);
    Copy(*from[3], *to[3], true);
}

void ComputeSummaryGraphs(DataSource& data3, DataSource& data10, DataSource& data11,
                          const std::array<Graph*, 4>& graphs)
{
    // The rows of GraphsInfo are deleted first; each SetGraph_ call below is then given data11 to
    // store its values in.
    data11.setRecordSource("GraphsInfo");
    DeleteAllRows(data11);
    Show(SetGraph_SDates(data3, data11), *graphs[0]);
    // The vendor graph is computed before the file-type graph, and the location query runs last,
    // so data10 is left on it.
    Show(SetGraph_Vendor(data10, data11), *graphs[2]);
    Show(SetGraph_FType(data10, data11), *graphs[1]);
    Show(SetGraph_Location(data10, data11), *graphs[3]);
}

} // namespace quernal
