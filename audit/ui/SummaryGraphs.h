#pragma once

#include <array>

namespace quernal {

class DataSource;
class Graph;

// Computes the four summary graphs: empties GraphsInfo (data11), then the short-date graph
// from the diagnosis history (data3), the vendor, file-type and location graphs from the
// audit database (data10, left on the last graph query), each drawn and its values stored.
void ComputeSummaryGraphs(DataSource& data3, DataSource& data10, DataSource& data11,
                          const std::array<Graph*, 4>& graphs);

} // namespace quernal
