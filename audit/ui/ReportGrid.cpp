#include "audit/ui/ReportGrid.h"

#include "audit/ui/QueryGridModel.h"
#include "audit/widgets/Twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace quernal {

ReportGrid::ReportGrid(const char* name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QString(name) + "Caption");
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setAutoFillBackground(true);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Raised);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_view = new QTableView(this);
    m_view->setObjectName(QString(name) + "Rows");
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Most cells that do not fit are paths, whose last part names the file.
    m_view->setTextElideMode(Qt::ElideMiddle);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setResizeContentsPrecision(QueryGridModel::kChunkRows);
    m_model = new QueryGridModel(m_view);
    m_view->setModel(m_model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_caption);
    layout->addWidget(m_view, 1);
}

ReportGrid::~ReportGrid() = default;

QString ReportGrid::caption() const
{
    return m_caption->text();
}

void ReportGrid::setCaption(const QString& caption)
{
    m_caption->setText(caption);
}

void ReportGrid::show(const DataSource& source)
{
    m_model->show(source);
    m_view->scrollToTop();
}

void ReportGrid::moveToFirstRow()
{
    if (m_model->rowCount() == 0)
        return;
    m_view->selectRow(0);
    m_view->scrollToTop();
}

void ReportGrid::moveToLastRow()
{
    // A list too long to count at once is read on to its end first.
    while (m_model->canFetchMore({}))
        m_model->fetchMore({});
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    m_view->selectRow(rows - 1);
    m_view->scrollToBottom();
}

int ReportGrid::roomForColumns() const
{
    // Laid out first, so that a grid shown a moment ago has its width.
    layout()->activate();
    // The vertical scroll bar takes its width from the columns whether it shows already or
    // comes with the rows.
    const int room = m_view->width() - 2 * m_view->frameWidth() - m_view->verticalHeader()->sizeHint().width() -
                     m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    return std::max(room, 0);
}

void ReportGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Once the view has settled at its new size, its scroll bars included.
    QMetaObject::invokeMethod(this, [this] {
        if (m_widthRule)
            m_widthRule();
    }, Qt::QueuedConnection);
}

void ReportGrid::setColumnWidthsInTwips(const std::vector<int>& widths)
{
    m_widthRule = [this, widths] { setColumnWidthsInTwips(widths); };
    const QHeaderView& header = *m_view->horizontalHeader();
    const int columns = std::min(static_cast<int>(widths.size()), m_model->columnCount());
    int others = 0;
    for (int column = 0; column < columns; ++column) {
        const int width = std::max(header.sectionSizeHint(column),
                                   TwipsToPixelsX(widths[static_cast<std::size_t>(column)], m_view));
        m_view->setColumnWidth(column, width);
        if (column > 0)
            others += width;
    }
    if (columns > 0)
        m_view->setColumnWidth(0, std::max(m_view->columnWidth(0), roomForColumns() - others));
}

void ReportGrid::shareWidth(int columns)
{
    m_widthRule = [this, columns] { shareWidth(columns); };
    const int room = roomForColumns();
    const QHeaderView& header = *m_view->horizontalHeader();
    for (int column = 0; column < std::min(columns, m_model->columnCount()); ++column)
        m_view->setColumnWidth(column, std::max(room / columns, header.sectionSizeHint(column)));
}

void ReportGrid::fitCaptionsFirstColumnWide()
{
    m_widthRule = [this] { fitCaptionsFirstColumnWide(); };
    const QHeaderView& header = *m_view->horizontalHeader();
    int others = 0;
    for (int column = 1; column < m_model->columnCount(); ++column) {
        // The caption and the first rows decide: the width never reads the whole list.
        m_view->resizeColumnToContents(column);
        others += m_view->columnWidth(column);
    }
    if (m_model->columnCount() > 0)
        m_view->setColumnWidth(0, std::max(header.sectionSizeHint(0), roomForColumns() - others));
}

} // namespace quernal
