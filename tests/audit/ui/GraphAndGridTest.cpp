/*
 * Tests the chart and grid classes through Qt: a pie Graph whose points are set by index, a
 * QueryGridModel that fetches a query's rows in chunks, and a ReportGrid whose two columns share a
 * narrow width. Each database test opens a fresh program folder. The failure test uses the
 * fixture's scripted message boxes to check that an error reaches the user once, after painting
 * ends.
 */
#include "audit/store/DataSource.h"
#include "audit/ui/Graph.h"
#include "audit/ui/QueryGridModel.h"
#include "audit/ui/ReportGrid.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/TempProgramFolder.h"

#include <QPieSeries>
#include <QHeaderView>
#include <QTableView>

namespace quernal {
namespace {

class GraphAndGridTest : public tqxtest::GuiTest {};

TEST_F(GraphAndGridTest, SettingAPointKeepsTheTextsOfTheOthers)
{
    Graph graph("Graph3", "Files with short dates by vendor", Graph::Style::Pie);
    // The last number picks the point, counted from 1, as the checks on point(1) and point(2)
    // show.
    SetGraphPoint("40.00%", "Acme", 40.0f, graph, 1, 1);
    SetGraphPoint("60.00%", "Others", 60.0f, graph, 1, 2);
    // An empty legend text leaves the point's legend as it was.
    SetGraphPoint("", "Acme Corp", 45.0f, graph, 1, 1);
    ASSERT_EQ(graph.numPoints(), 2);
    EXPECT_EQ(graph.point(1).label, "Acme Corp");
    EXPECT_EQ(graph.point(1).legend, "40.00%");
    EXPECT_EQ(graph.point(1).value, 45.0);
    EXPECT_EQ(graph.point(2).label, "Others");
    EXPECT_EQ(graph.point(2).legend, "60.00%");

    // With the count cut to one, the Others point is left out of the drawing, so the pie has a
    // single slice whose text is the legend, two spaces, then the label.
    graph.setNumPoints(1);
    graph.DrawGraph();
    ASSERT_EQ(graph.chart()->series().size(), 1);
    auto* pie = qobject_cast<QPieSeries*>(graph.chart()->series().front());
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), 1);
    EXPECT_EQ(pie->slices().front()->label(), "40.00%  Acme Corp");
}

TEST_F(GraphAndGridTest, AListTooLongToCountQuicklyGrowsAsItIsFetched)
{
    tqxtest::TempProgramFolder folder;
    Database audit = folder.open(AuditDb::TqxAudit);
    // A billion rows: far more than any machine counts before the grid must show.
    DataSource pairs(audit, "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n LIMIT 1000000000) "
                            "SELECT x AS First, x AS Second FROM n");
    QueryGridModel model;
    model.show(pairs);
    // show does not count the rows first, so the count stays unknown and no row is loaded until
    // more are asked for.
    EXPECT_FALSE(model.allRowsCounted());
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    model.fetchMore({});
    // Two fetches give two chunks, and row 300 must fall inside them for the next check to read
    // it.
    ASSERT_EQ(model.rowCount(), 2 * QueryGridModel::kChunkRows);
    EXPECT_EQ(model.index(300, 1).data().toString(), "300");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "First");
    model.clear();
}

TEST_F(GraphAndGridTest, AReadThatFailsWhileTheGridPaintsEmptiesItAndTellsTheStoresTextOnce)
{
    tqxtest::TempProgramFolder folder;
    {
        Database audit = folder.open(AuditDb::TqxAudit);
        Database::Transaction batch(audit);
        Statement insert = audit.prepare("INSERT INTO FileComp (PathName, Hex) VALUES (?1, '10')");
        // Three chunks are written in one transaction, so the rows outlast the grid's first fetch.
        for (int i = 0; i < 3 * QueryGridModel::kChunkRows; ++i)
            insert.bindAll({FieldValue("/f" + std::to_string(i))}).run();
        batch.commit();
    }
    // The grid reads through its own connection, and the table is later dropped through another
    // one.
    Database reading = folder.open(AuditDb::TqxAudit);
    DataSource offsets(reading, "SELECT PathName, Hex FROM FileComp");
    QTableView view;
    auto* model = new QueryGridModel(&view);
    view.setModel(model);
    model->show(offsets);
    view.resize(400, 300);
    // grab paints the view off screen, which makes the model load its first rows.
    view.grab();
    ASSERT_EQ(model->index(0, 0).data().toString(), "/f0");
    // The model lets go of its read before the table is dropped from another connection.
    model->releaseRead();

    // Damaged under the grid: the rows further down can no longer be read.
    folder.open(AuditDb::TqxAudit).execute("DROP TABLE FileComp");
    // Scrolling to the end and painting makes the model fetch rows that can no longer be read.
    view.scrollToBottom();
    view.grab();
    view.grab();
    EXPECT_TRUE(boxes().boxes().empty()) << "a box was shown while the grid painted";
    processEvents();
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_NE(boxes().boxes()[0].text.indexOf(QString::fromStdString(folder.file(AuditDb::TqxAudit))), -1)
        << boxes().boxes()[0].text.toStdString();
    // After the failure the model holds no rows, and painting again must not report the error a
    // second time.
    EXPECT_EQ(model->rowCount(), 0);
    view.grab();
    processEvents();
    EXPECT_EQ(boxes().boxes().size(), 1u);
}

TEST_F(GraphAndGridTest, ACutCellKeepsItsWholeTextAsATipAndNoHeadingIsCut)
{
    tqxtest::TempProgramFolder folder;
    Database audit = folder.open(AuditDb::TqxAudit);
    const std::string path = "/home/user/projects/a-long-folder-name/another-long-folder-name/file.dll";
    audit.execute(("INSERT INTO FileInfo (PathName, CompName) VALUES ('" + path + "', 'Acme')").c_str());
    // The bracketed aliases make long headings, and the path is far wider than the 150-pixel grid,
    // so both would be cut without care.
    DataSource files(audit, "SELECT PathName AS [The Name Of Each File], CompName AS [Company Of The File] FROM FileInfo");
    ReportGrid grid("DBGrid6", nullptr);
    grid.resize(150, 200);
    grid.show(files);
    grid.QWidget::show();
    // Splitting the width between the two columns must still leave each at least as wide as its
    // heading's size hint.
    grid.shareWidth(2);
    const QModelIndex cell = grid.model().index(0, 0);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().toStdString(), path);
    for (int column = 0; column < 2; ++column) {
        EXPECT_GE(grid.view().columnWidth(column), grid.view().horizontalHeader()->sectionSizeHint(column))
            << "column " << column;
    }
}

} // namespace
} // namespace quernal
