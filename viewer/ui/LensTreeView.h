#pragma once

#include <QHash>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace tasklens {

class ImageList;

// TreeView1: nodes found by key, images by key or position in the image list, and value
// leaves that are made when their item is first opened or shown.
class LensTreeView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kKeyRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;
    using LeafTexts = std::function<std::vector<std::string>()>;

    LensTreeView(const ImageList& images, QWidget* parent = nullptr);

    void RemoveAllNodes();
    // Nodes added between these two calls reach the view together, which keeps a
    // refresh of thousands of nodes quick.
    void BeginBuild();
    void EndBuild();

    void AddRootNode(const QString& key, const QString& text, int imagePosition);
    // Adds a child of the node keyed parentPrefix + n, keyed keyText + n, with the text
    // and the "Closed" image; returns the completed key. Texts keep their case: the
    // letter case of paths is part of the name on Linux, where the tree's classic
    // lower-cased items would name files that do not exist.
    QString AddBranchNode(const QString& text, std::size_t n, const QString& parentPrefix, const QString& keyText);
    // The leaves of the item keyed parentKey come from texts when it is first needed.
    void DeferLeaves(const QString& parentKey, LeafTexts texts);
    void EnsureLeaves(QTreeWidgetItem* item);

    QTreeWidgetItem* Node(const QString& key) const;
    static QString KeyOf(const QTreeWidgetItem* item);
    static QString ImageOf(const QTreeWidgetItem* item);
    void SetImage(QTreeWidgetItem* item, const QString& imageKey);
    // The texts from the root down to item, joined by the path separator.
    QString FullPath(const QTreeWidgetItem* item) const;
    // Expands or collapses every node, in the order of the node collection.
    void SetAllExpanded(bool expanded);

    static inline const QString kPathSeparator = QStringLiteral("\\");

signals:
    // The current node moved by keyboard; a mouse click comes as itemClicked.
    void NodeChosenByKeyboard(QTreeWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // A value leaf, without a key, with the text as it is (paths keep their case,
    // hexadecimal values come upper-case from HexText) and the "Leaf" image.
    QTreeWidgetItem* NewLeafNode(const QString& text) const;
    void OnExpanded(QTreeWidgetItem* item);
    void OnCollapsed(QTreeWidgetItem* item);

    const ImageList& m_images;
    QHash<QString, QTreeWidgetItem*> m_byKey;
    QHash<QTreeWidgetItem*, LeafTexts> m_pendingLeaves;
    QList<QTreeWidgetItem*> m_pendingRoots;
    bool m_building = false;
    bool m_inKeyPress = false;
};

} // namespace tasklens
