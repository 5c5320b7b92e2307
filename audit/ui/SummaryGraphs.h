#pragma once

#include <array>

class QWidget;

namespace quernal {

class DataSource;
class Graph;

// Graph1 to Graph4 with their titles and styles, as both windows show them.
std::array<Graph*, 4> MakeSummaryGraphs(QWidget* parent);

// The report window's copy: each graph takes the points of the main window's graph of the
// same number, in the order short dates, file types, vendors, location.
void CopySummaryGraphs(const std::array<Graph*, 4>& from, const std::array<Graph*, 4>& to);

// Computes the four summary graphs: empties GraphsInfo (data11), then the short-date graph
// from the diagnosis history (data3), the vendor, file-type and location graphs from the
// audit database (data10, left on the last graph query), each drawn and its values stored.
void ComputeSummaryGraphs(DataSource& data3, DataSource& data10, DataSource& data11,
                          const std::array<Graph*, 4>& graphs);

} // namespace quernal
