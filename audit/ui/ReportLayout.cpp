#include "audit/ui/ReportLayout.h"

#include <algorithm>

namespace quernal {

namespace {

constexpr int kHeadingArea = 1800;
constexpr int kSystemPanelWidth = 9480;
constexpr int kSystemPanelHeight = 4935;
constexpr int kGraphsPanelWidth = 9255;
constexpr int kGraphsPanelHeight = 4095;
constexpr int kWidePanelsFrom = 9600;

// Graph1 to Graph4, "<< &Prev" and "&More >>" on the graphs panel at its design size: the
// first two side by side over the location graph, the vendor graph alone over all three, the
// paging buttons in the bottom right corner.
constexpr std::array<QRect, 4> kGraphPlaces{{
    {120, 60, 3990, 2295},
    {4170, 60, 3990, 2295},
    {120, 60, 8040, 3975},
    {120, 2415, 8040, 1620},
}};
constexpr QRect kPrevPlace{8280, 3180, 915, 375};
constexpr QRect kMorePlace{8280, 3600, 915, 375};

QRect Grown(const QRect& place, int moveRight, int moveDown, int widen, int heighten)
{
    return {place.left() + moveRight, place.top() + moveDown, place.width() + widen, place.height() + heighten};
}

} // namespace

int ReportGridHeight(int windowHeight)
{
    int gridHeight = static_cast<int>((windowHeight - kReportGridTop) / 1.1);
    // A window too low for the rule still keeps some grid rather than none.
    while (ReportButtonRowTop(gridHeight) + kReportButtonHeight > windowHeight - 595 && gridHeight > kReportButtonHeight)
        gridHeight -= kReportButtonHeight;
    return gridHeight;
}

ReportPanels LayOutReportPanels(int windowWidth, int gridHeight, QSize systemPanelNeeds)
{
    const int systemWidth = std::max(kSystemPanelWidth, systemPanelNeeds.width());
    const int systemHeight = std::max(kSystemPanelHeight, systemPanelNeeds.height());
    ReportPanels panels;
    if (windowWidth <= kWidePanelsFrom) {
        panels.systemPanel = QRect(0, kHeadingArea, systemWidth, systemHeight);
        panels.graphsPanel = QRect(120, kHeadingArea, kGraphsPanelWidth, kGraphsPanelHeight);
        panels.graphs = kGraphPlaces;
        panels.prev = kPrevPlace;
        panels.more = kMorePlace;
        return panels;
    }
    const int freeHeight = ReportButtonRowTop(gridHeight) - kHeadingArea - systemHeight;
    panels.systemPanel =
        QRect((windowWidth - systemWidth) / 2, kHeadingArea + std::max(0, freeHeight / 2), systemWidth, systemHeight);
    // From 270 twips left of the report buttons' backdrop to 210 twips beyond its right edge.
    const int backdropWidth = windowWidth - 800;
    panels.graphsPanel = QRect(kReportBackdropLeft - 270, kReportGridTop, backdropWidth + 270 + 210, gridHeight);
    const int extraWidth = std::max(0, panels.graphsPanel.width() - kGraphsPanelWidth);
    const int extraHeight = std::max(0, gridHeight - kGraphsPanelHeight);
    panels.graphs = {
        Grown(kGraphPlaces[0], 0, 0, extraWidth / 2, extraHeight / 2),
        Grown(kGraphPlaces[1], extraWidth / 2, 0, extraWidth / 2, extraHeight / 2),
        Grown(kGraphPlaces[2], 0, 0, extraWidth, extraHeight),
        Grown(kGraphPlaces[3], 0, extraHeight / 2, extraWidth, extraHeight / 2),
    };
    panels.prev = Grown(kPrevPlace, extraWidth, extraHeight, 0, 0);
    panels.more = Grown(kMorePlace, extraWidth, extraHeight, 0, 0);
    return panels;
}

} // namespace quernal
