#include "audit/ui/QueryGridModel.h"

#include "audit/store/DataSource.h"
#include "audit/store/StoreError.h"
#include "audit/widgets/MessageBox.h"

#include <QWidget>

#include <algorithm>
#include <climits>

namespace quernal {

namespace {

// Long enough to count a million file records, short enough that a page opens at once.
constexpr std::chrono::milliseconds kCountBudget{150};
// A few screens up and down of the place the user looks at.
constexpr std::size_t kChunksKept = 16;
// Scrolling reads on through the open statement; a pause this long ends the read.
constexpr std::chrono::milliseconds kIdleReadKept{500};

} // namespace

QueryGridModel::QueryGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_idleRead.setSingleShot(true);
    m_idleRead.setInterval(kIdleReadKept);
    connect(&m_idleRead, &QTimer::timeout, this, &QueryGridModel::releaseRead);
}

QueryGridModel::~QueryGridModel() = default;

void QueryGridModel::show(const DataSource& source)
{
    beginResetModel();
    m_chunks.clear();
    m_chunksByAge.clear();
    m_readFailed = false;
    m_window = std::make_unique<QueryWindow>(source.database(), source.recordSource(), source.recordSourceValues());
    if (const auto rows = m_window->countWithin(kCountBudget)) {
        m_rows = static_cast<int>(std::min<std::size_t>(*rows, static_cast<std::size_t>(INT_MAX)));
        m_allCounted = true;
    } else {
        m_rows = 0;
        m_allCounted = false;
    }
    endResetModel();
}

void QueryGridModel::clear()
{
    beginResetModel();
    m_window.reset();
    m_chunks.clear();
    m_chunksByAge.clear();
    m_rows = 0;
    m_allCounted = true;
    endResetModel();
}

void QueryGridModel::releaseRead()
{
    if (m_window)
        m_window->release();
}

const QueryGridModel::Chunk& QueryGridModel::chunk(int number) const
{
    static const Chunk kNoRows;
    if (const auto found = m_chunks.find(number); found != m_chunks.end())
        return found->second;
    if (m_readFailed)
        return kNoRows;
    Chunk rows;
    try {
        rows = m_window->read(static_cast<std::size_t>(number) * kChunkRows, kChunkRows);
    } catch (const StoreError& error) {
        ReadFailed(QString::fromStdString(error.what()));
        return kNoRows;
    }
    if (m_chunks.size() >= kChunksKept) {
        m_chunks.erase(m_chunksByAge.front());
        m_chunksByAge.pop_front();
    }
    m_chunksByAge.push_back(number);
    m_idleRead.start();
    return m_chunks[number] = std::move(rows);
}

void QueryGridModel::ReadFailed(const QString& message) const
{
    // Rows are read while the grid paints, where nothing above could catch the error: the grid
    // empties and tells it once, after the painting, until its page shows it again.
    m_readFailed = true;
    QMetaObject::invokeMethod(const_cast<QueryGridModel*>(this), [this, message] {
        auto* self = const_cast<QueryGridModel*>(this);
        self->clear();
        MessageBox::show(message, qobject_cast<QWidget*>(self->QObject::parent()));
    }, Qt::QueuedConnection);
}

int QueryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_window ? 0 : static_cast<int>(m_window->headings().size());
}

QVariant QueryGridModel::data(const QModelIndex& index, int role) const
{
    // The tip holds the whole text of a cell cut to its column.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || !m_window ||
        index.row() >= m_rows || m_readFailed)
        return {};
    const Chunk& rows = chunk(index.row() / kChunkRows);
    const auto offset = static_cast<std::size_t>(index.row() % kChunkRows);
    // Rows deleted since the count leave the end of the grid empty until it is shown again.
    if (offset >= rows.size())
        return {};
    const FieldValue& field = rows[offset][static_cast<std::size_t>(index.column())];
    if (field.isBool())
        return field.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    return QString::fromStdString(field.toText());
}

QVariant QueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (m_window && section >= 0 && section < columnCount())
        return QString::fromStdString(m_window->headings()[static_cast<std::size_t>(section)]);
    return {};
}

bool QueryGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_allCounted && !m_readFailed;
}

void QueryGridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_allCounted || m_readFailed)
        return;
    const int number = m_rows / kChunkRows;
    const Chunk& rows = chunk(number);
    if (m_readFailed)
        return;
    const int added = static_cast<int>(rows.size()) - m_rows % kChunkRows;
    if (rows.size() < static_cast<std::size_t>(kChunkRows))
        m_allCounted = true;
    if (added <= 0)
        return;
    beginInsertRows({}, m_rows, m_rows + added - 1);
    m_rows += added;
    endInsertRows();
}

} // namespace quernal
