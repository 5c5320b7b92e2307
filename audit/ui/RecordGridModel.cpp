/*
 * Copies every row of a data source into memory for a Qt table view. load reads the source's
 * cursor once, and the model's other methods then answer the view from that copy alone, without
 * touching the source again.
 */
#include "audit/ui/RecordGridModel.h"

#include "audit/store/DataSource.h"

namespace quernal {

void RecordGridModel::load(DataSource& source)
{
    // The reset bracket makes attached views drop every old index before the columns and rows are
    // replaced.
    beginResetModel();
    m_columns = source.fieldNames();
    m_rows.clear();
    // Walks the source's cursor from its first row to its end, so the source is left at eof
    // afterwards.
    for (source.moveFirst(); !source.eof(); source.moveNext()) {
        std::vector<FieldValue> row;
        row.reserve(m_columns.size());
        for (std::size_t column = 0; column < m_columns.size(); ++column)
            row.push_back(source.field(column));
        m_rows.push_back(std::move(row));
    }
    endResetModel();
}

int RecordGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RecordGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const FieldValue& field = m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    if (field.isBool())
        return field.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    return QString::fromStdString(field.toText());
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < static_cast<int>(m_columns.size()))
        return QString::fromStdString(m_columns[static_cast<std::size_t>(section)]);
    // Row headers count from one, so section 0 shows 1.
    return orientation == Qt::Vertical ? QVariant(section + 1) : QVariant();
}

} // namespace quernal
