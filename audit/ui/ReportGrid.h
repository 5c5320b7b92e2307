#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QTableView;

namespace quernal {

class DataSource;
class QueryGridModel;

// A grid of the report window: a caption bar over the rows of a data source, read as the
// grid shows them. The object name is the grid's design name.
class ReportGrid : public QWidget {
    Q_OBJECT
public:
    ReportGrid(const char* name, QWidget* parent);
    ~ReportGrid() override;

    QString caption() const;
    void setCaption(const QString& caption);

    QTableView& view() const { return *m_view; }
    QueryGridModel& model() const { return *m_model; }

    // Shows the source's rows from the first on; a StoreError passes to the caller.
    void show(const DataSource& source);
    // The first or last row made current and scrolled into view; nothing on an empty list.
    void moveToFirstRow();
    void moveToLastRow();

    // The column rules below are applied again whenever the grid changes its size.

    // Column widths in twips, as far as the grid has columns; a column is never narrower
    // than its caption, and the first one takes the room the others leave.
    void setColumnWidthsInTwips(const std::vector<int>& widths);
    // Equal shares of the room inside the grid for the first `columns` columns.
    void shareWidth(int columns);
    // Each column as wide as its caption, the first taking whatever room is left.
    void fitCaptionsFirstColumnWide();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int roomForColumns() const;

    QLabel* m_caption = nullptr;
    QTableView* m_view = nullptr;
    QueryGridModel* m_model = nullptr;
    std::function<void()> m_widthRule;
};

} // namespace quernal
