#include "audit/scan/UnreadableList.h"

#include "audit/widgets/Twips.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quernal {

UnreadableListDialog::UnreadableListDialog(const std::vector<UnreadableEntry>& entries, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("FrmUnreadable");
    setWindowTitle("Not read");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* list = new QTreeWidget(this);
    list->setObjectName("LstUnreadable");
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels({"Path", "Kind", "Reason"});
    for (const UnreadableEntry& entry : entries) {
        // Names are shown as the file system's bytes decode; the path itself is not needed again.
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, QFile::decodeName(QByteArray::fromStdString(entry.path)));
        row->setText(1, entry.folder ? "Folder" : "File");
        row->setText(2, QString::fromStdString(entry.reason));
    }
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(false);
    layout->addWidget(list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName("CmdCloseUnreadable");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(TwipsToPixelsX(9000, this), TwipsToPixelsY(4500, this));
}

} // namespace quernal
