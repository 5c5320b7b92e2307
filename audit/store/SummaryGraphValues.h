#pragma once

#include <string>
#include <vector>

namespace quernal {

class DataSource;

// One point of a summary graph: its value, its label and, where the graph has them, its
// legend text; colour is an entry of the 16-colour palette, or -1 for the graph's own.
struct GraphPointValue {
    std::string label;
    std::string legend;
    float value = 0.0f;
    int colour = -1;
};
using GraphValues = std::vector<GraphPointValue>;

// The four summary graphs, each computed from its audit queries. Each stores its values in
// GraphsInfo through data11, whose record source is "GraphsInfo"; the caller has emptied the
// table first.

// Diagnosis rows without and with short dates (LOG.dat through data3, which is left on
// "FilesDiag" again).
GraphValues SetGraph_SDates(DataSource& data3, DataSource& data11);
// The five vendors with the most files with short dates and "Others", in percent.
GraphValues SetGraph_Vendor(DataSource& data10, DataSource& data11);
// Files with short dates that claim ownership ("App") and that do not ("User").
GraphValues SetGraph_FType(DataSource& data10, DataSource& data11);
// System, application and user files, in percent of the three together.
GraphValues SetGraph_Location(DataSource& data10, DataSource& data11);

// A vendor share as its legend shows it: two decimals and a percent sign ("12.50%").
std::string PercentLegend(float percent);

} // namespace quernal
