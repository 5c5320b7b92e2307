#include "viewer/ui/LensTreeView.h"

#include "viewer/core/NodeKeys.h"
#include "viewer/ui/ImageList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace tasklens {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kIndentationTwips = 100;

} // namespace

LensTreeView::LensTreeView(const ImageList& images, QWidget* parent)
    : QTreeWidget(parent)
    , m_images(images)
{
    setObjectName("TreeView1");
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setFrameShape(QFrame::Box); // the single-line border
    setFrameShadow(QFrame::Plain);
    // An indentation of 100 twips is too narrow for the expand marks; the marks need their room.
    setIndentation(std::max(kIndentationTwips / kTwipsPerPixel, 20));
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemExpanded, this, &LensTreeView::OnExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &LensTreeView::OnCollapsed);
}

void LensTreeView::RemoveAllNodes()
{
    m_pendingLeaves.clear();
    m_byKey.clear();
    qDeleteAll(m_pendingRoots);
    m_pendingRoots.clear();
    clear();
}

void LensTreeView::BeginBuild()
{
    m_building = true;
}

void LensTreeView::EndBuild()
{
    m_building = false;
    addTopLevelItems(m_pendingRoots);
    m_pendingRoots.clear();
}

void LensTreeView::AddRootNode(const QString& key, const QString& text, int imagePosition)
{
    auto* item = new QTreeWidgetItem(QStringList {text});
    item->setData(0, kKeyRole, key);
    item->setData(0, kImageRole, imagePosition);
    item->setIcon(0, m_images.Icon(imagePosition));
    m_byKey.insert(key, item);
    if (m_building)
        m_pendingRoots.append(item);
    else
        addTopLevelItem(item);
}

QString LensTreeView::AddBranchNode(const QString& text, std::size_t n, const QString& parentPrefix, const QString& keyText)
{
    const QString key = QString::fromStdString(KeyWithNumber(keyText.toStdString(), n));
    QTreeWidgetItem* parent = Node(QString::fromStdString(KeyWithNumber(parentPrefix.toStdString(), n)));
    if (!parent)
        return key;
    auto* item = new QTreeWidgetItem(parent, QStringList {text});
    item->setData(0, kKeyRole, key);
    SetImage(item, "Closed");
    m_byKey.insert(key, item);
    return key;
}

QTreeWidgetItem* LensTreeView::NewLeafNode(const QString& text) const
{
    auto* leaf = new QTreeWidgetItem(QStringList {text});
    leaf->setData(0, kImageRole, QStringLiteral("Leaf"));
    leaf->setIcon(0, m_images.Icon("Leaf"));
    return leaf;
}

void LensTreeView::DeferLeaves(const QString& parentKey, LeafTexts texts)
{
    QTreeWidgetItem* parent = Node(parentKey);
    if (!parent)
        return;
    parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_pendingLeaves.insert(parent, std::move(texts));
}

void LensTreeView::EnsureLeaves(QTreeWidgetItem* item)
{
    const auto pending = m_pendingLeaves.find(item);
    if (pending == m_pendingLeaves.end())
        return;
    const LeafTexts texts = std::move(pending.value());
    m_pendingLeaves.erase(pending);
    QList<QTreeWidgetItem*> leaves;
    for (const std::string& text : texts())
        leaves.append(NewLeafNode(QString::fromStdString(text)));
    // All at once: one insertion for the view instead of one per leaf.
    item->addChildren(leaves);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* LensTreeView::Node(const QString& key) const
{
    return m_byKey.value(key, nullptr);
}

QString LensTreeView::KeyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kKeyRole).toString() : QString();
}

QString LensTreeView::ImageOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kImageRole).toString() : QString();
}

void LensTreeView::SetImage(QTreeWidgetItem* item, const QString& imageKey)
{
    item->setData(0, kImageRole, imageKey);
    item->setIcon(0, m_images.Icon(imageKey));
}

QString LensTreeView::FullPath(const QTreeWidgetItem* item) const
{
    QStringList texts;
    for (; item; item = item->parent())
        texts.prepend(item->text(0));
    return texts.join(kPathSeparator);
}

void LensTreeView::SetAllExpanded(bool expanded)
{
    // Every node must exist before the collection is walked.
    while (!m_pendingLeaves.isEmpty())
        EnsureLeaves(m_pendingLeaves.begin().key());
    // The images change while only the top of the tree is shown: each change of a shown row
    // makes the view measure its rows again. For the same reason the view's own signal per
    // closed node is held back (its image is set below, with every other): each would change
    // an image while the rows of the whole open tree are still laid out, minutes in all.
    {
        const QSignalBlocker quiet(this);
        collapseAll();
    }
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (expanded)
            OnExpanded(*it);
        else
            OnCollapsed(*it);
    }
    // One pass of the view instead of one layout per node.
    if (expanded)
        expandAll();
}

void LensTreeView::keyPressEvent(QKeyEvent* event)
{
    m_inKeyPress = true;
    QTreeWidget::keyPressEvent(event);
    m_inKeyPress = false;
}

void LensTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeWidget::currentChanged(current, previous);
    if (m_inKeyPress && current.isValid())
        emit NodeChosenByKeyboard(itemFromIndex(current));
}

void LensTreeView::OnExpanded(QTreeWidgetItem* item)
{
    EnsureLeaves(item);
    if (ImageOf(item) == "Closed")
        SetImage(item, "Open");
}

void LensTreeView::OnCollapsed(QTreeWidgetItem* item)
{
    if (ImageOf(item) == "Open")
        SetImage(item, "Closed");
}

} // namespace tasklens
