#pragma once

#include <QRect>
#include <QSize>

#include <array>

namespace quernal {

// The report window's geometry rules, in twips of the window's inside, apart from any widget
// so that each rule can be checked by itself.

inline constexpr int kReportGridTop = 2000;
inline constexpr int kReportButtonHeight = 435;
// The left edge of the disabled button behind the report buttons.
inline constexpr int kReportBackdropLeft = 400;

// The grid's height: (height - 2000) / 1.1, less 435 twips at a time until the bottom
// button row under the grid leaves 595 twips below itself.
int ReportGridHeight(int windowHeight);
// The bottom button row sits 150 twips under the grid.
inline int ReportButtonRowTop(int gridHeight) { return gridHeight + 2150; }

struct ReportPanels {
    QRect systemPanel;                 // Picture2
    QRect graphsPanel;                 // Picture3
    std::array<QRect, 4> graphs;       // Graph1 to Graph4, inside the graphs panel
    QRect prev;                        // "<< &Prev", inside the graphs panel
    QRect more;                        // "&More >>", inside the graphs panel
};

// Where the two panels go. A window wider than 9600 twips centres the system panel under the
// heading area and spreads the graphs panel over the grid's place, its graphs enlarged by the
// extra room; a narrower one keeps both at their design sizes. The system panel is at least
// systemPanelNeeds, for a desktop font that needs more than the design size.
ReportPanels LayOutReportPanels(int windowWidth, int gridHeight, QSize systemPanelNeeds);

} // namespace quernal
