#pragma once

#include "audit/store/FieldValue.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace quernal {

class DataSource;

// The rows a grid shows: a copy of a data source's rows, column headings
// from the field names (the queries' aliases). Yes/No fields show as "Yes" and "No".
class RecordGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void load(DataSource& source);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> m_columns;
    std::vector<std::vector<FieldValue>> m_rows;
};

} // namespace quernal
