#pragma once

#include "audit/store/QueryWindow.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>

namespace quernal {

class DataSource;

// The rows a grid shows: the current record source of a data source, read as the grid asks
// for them, a chunk of rows at a time, keeping only the chunks seen last. Column headings are
// the queries' aliases; Yes/No fields show as "Yes" and "No".
//
// When the rows can be counted quickly the grid knows its length from the start and can jump
// to any row; otherwise it grows as the user scrolls down (canFetchMore/fetchMore).
class QueryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kChunkRows = 256;

    explicit QueryGridModel(QObject* parent = nullptr);
    ~QueryGridModel() override;

    // Shows the rows of the source's record source; the source itself is not refreshed. A read
    // that fails later (a database locked too long, or damaged while the grid scrolls) empties
    // the grid and shows the store's text once, over the grid.
    void show(const DataSource& source);
    // No columns and no rows.
    void clear();
    // Ends the open read of the database; the grid reads again when it next needs rows. Done
    // before a scan of this window writes, and by itself once the grid has read nothing for a
    // moment, since an open read holds back every writer of the file, a command-line scan too.
    void releaseRead();
    // Whether every row has been counted (the grid's length is final).
    bool allRowsCounted() const { return m_allCounted; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    using Chunk = std::vector<QueryWindow::Row>;
    const Chunk& chunk(int number) const;
    void ReadFailed(const QString& message) const;

    std::unique_ptr<QueryWindow> m_window;
    int m_rows = 0;
    bool m_allCounted = true;
    mutable bool m_readFailed = false;
    mutable std::map<int, Chunk> m_chunks;
    mutable std::deque<int> m_chunksByAge;
    mutable QTimer m_idleRead;
};

} // namespace quernal
