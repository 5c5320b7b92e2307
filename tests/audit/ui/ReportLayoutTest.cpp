#include "audit/ui/ReportLayout.h"

#include <gtest/gtest.h>

namespace quernal {
namespace {

TEST(ReportLayout, TheGridShrinksBy435TwipsUntilTheButtonRowLeaves595Below)
{
    struct Case {
        int windowHeight;
        int gridHeight;
    };
    // 9000: 6363 gives a row ending at 8948, 5928 at 8513, 5493 at 8078 (the first within 8405).
    // 15000: 11818 ends the row at 14403, 2 twips within the limit. 3000: the rule cannot be
    // met; the grid stops short of vanishing.
    const Case cases[] = {{9000, 5493}, {15000, 11818}, {15360, 12145}, {4000, 513}, {3000, 39}};
    for (const Case& window : cases) {
        SCOPED_TRACE(window.windowHeight);
        const int grid = ReportGridHeight(window.windowHeight);
        EXPECT_EQ(grid, window.gridHeight);
        if (grid > 435) {
            EXPECT_LE(ReportButtonRowTop(grid) + 435, window.windowHeight - 595);
        }
    }
}

TEST(ReportLayout, AWideWindowCentresTheSystemPanelAndSpreadsTheGraphs)
{
    const int grid = 6000;
    const ReportPanels panels = LayOutReportPanels(19200, grid, QSize(8000, 4000));
    EXPECT_EQ(panels.systemPanel, QRect((19200 - 9480) / 2, 1800 + (8150 - 1800 - 4935) / 2, 9480, 4935));
    // From 270 twips left of the backdrop (left 400, width 18400) to 210 beyond it.
    EXPECT_EQ(panels.graphsPanel, QRect(130, 2000, 18880, grid));
    const int extraWidth = 18880 - 9255;
    const int extraHeight = grid - 4095;
    EXPECT_EQ(panels.graphs[0], QRect(120, 60, 3990 + extraWidth / 2, 2295 + extraHeight / 2));
    EXPECT_EQ(panels.graphs[1], QRect(4170 + extraWidth / 2, 60, 3990 + extraWidth / 2, 2295 + extraHeight / 2));
    EXPECT_EQ(panels.graphs[2], QRect(120, 60, 8040 + extraWidth, 3975 + extraHeight));
    EXPECT_EQ(panels.graphs[3], QRect(120, 2415 + extraHeight / 2, 8040 + extraWidth, 1620 + extraHeight / 2));
    EXPECT_EQ(panels.prev, QRect(8280 + extraWidth, 3180 + extraHeight, 915, 375));
    EXPECT_EQ(panels.more, QRect(8280 + extraWidth, 3600 + extraHeight, 915, 375));
    // Side by side, neither over the other, and everything inside the panel.
    EXPECT_FALSE(panels.graphs[0].intersects(panels.graphs[1]));
    EXPECT_FALSE(panels.graphs[1].intersects(panels.graphs[3]));
    const QRect inside(QPoint(0, 0), panels.graphsPanel.size());
    for (const QRect& place : {panels.graphs[0], panels.graphs[1], panels.graphs[2], panels.graphs[3], panels.prev,
                               panels.more})
        EXPECT_TRUE(inside.contains(place)) << place.x() << "," << place.y();
}

TEST(ReportLayout, AWindowOf9600TwipsOrLessKeepsThePanelsDesignSizes)
{
    for (const int width : {9600, 8000}) {
        SCOPED_TRACE(width);
        const ReportPanels panels = LayOutReportPanels(width, 5000, QSize(8000, 4000));
        EXPECT_EQ(panels.systemPanel, QRect(0, 1800, 9480, 4935));
        EXPECT_EQ(panels.graphsPanel, QRect(120, 1800, 9255, 4095));
        EXPECT_EQ(panels.graphs[2], QRect(120, 60, 8040, 3975));
        EXPECT_EQ(panels.more, QRect(8280, 3600, 915, 375));
    }
    // Just over the limit the panels follow the window.
    EXPECT_EQ(LayOutReportPanels(9601, 5000, QSize()).graphsPanel, QRect(130, 2000, 9281, 5000));
}

TEST(ReportLayout, TheSystemPanelGrowsToWhatTheDesktopsFontNeeds)
{
    const ReportPanels wide = LayOutReportPanels(19200, 6000, QSize(10200, 5400));
    EXPECT_EQ(wide.systemPanel.size(), QSize(10200, 5400));
    EXPECT_EQ(wide.systemPanel.left(), (19200 - 10200) / 2);
    EXPECT_EQ(LayOutReportPanels(9000, 5000, QSize(10200, 5400)).systemPanel, QRect(0, 1800, 10200, 5400));
}

} // namespace
} // namespace quernal
