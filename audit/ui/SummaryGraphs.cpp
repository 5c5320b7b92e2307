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
        if (point.colour >= 0)
            graph.setPointColour(number, point.colour);
    }
    graph.DrawGraph();
}

} // namespace

void ComputeSummaryGraphs(DataSource& data3, DataSource& data10, DataSource& data11,
                          const std::array<Graph*, 4>& graphs)
{
    data11.setRecordSource("GraphsInfo");
    DeleteAllRows(data11);
    Show(SetGraph_SDates(data3, data11), *graphs[0]);
    Show(SetGraph_Vendor(data10, data11), *graphs[2]);
    Show(SetGraph_FType(data10, data11), *graphs[1]);
    Show(SetGraph_Location(data10, data11), *graphs[3]);
}

} // namespace quernal
