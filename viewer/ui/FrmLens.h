#pragma once

#include "viewer/platform/HostVersion.h"
#include "viewer/ui/ExeIcons.h"
#include "viewer/ui/ImageList.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace tasklens {

class LensTreeView;
class MessageBox;
class ProcessSource;

// The viewer's window "Process Information": the process tree with a detail list on the
// systems served by the tree, the flat list List2 on those served by the NT layout.
class FrmLens : public QWidget {
    Q_OBJECT
public:
    using HostVersionSource = std::function<HostVersion()>;

    FrmLens(ProcessSource& source, MessageBox& boxes, HostVersionSource hostVersion, QWidget* parent = nullptr);
    ~FrmLens() override;

    void ApplyNtLayout();
    // The click of cmdRefresh: rebuilds the view from a fresh reading of the system.
    void Refresh();

    int BuildToolhelpTree(QListWidget* list);
    int ListNtProcesses(QListWidget* list);
    void ShowProcessDetails(std::uint32_t pid, QTreeWidget* listView);

    void NodeClick(QTreeWidgetItem* node);
    void MakeColumns(const QString& myKey);
    void GetChildrens();
    void GetLastChildrens(const QString& NameOf);
    void SetFieldCaptions(const QString& kind);
    const QStringList& FieldCaptions() const { return m_fieldCaptions; }

    LensTreeView* Tree() const { return m_treeView1; }
    const ImageList& Images() const { return m_imageList1; }

private:
    void BuildControls();
    void AddProcessNode(const QString& name, std::size_t n, const QString& prefix, const QString& executable);
    void DrawExeIcon(const QString& path);
    void ExpandAll(bool expanded);

    // A node as a refresh finds it again: its process's id and the texts from there down.
    struct TreePlace {
        QString pid;
        QStringList texts;
    };
    TreePlace PlaceOf(const QTreeWidgetItem* item) const;
    // Makes the node current again and shows its details, or clears the details when it is gone.
    void ShowPlaceAgain(const TreePlace& place);

    ProcessSource& m_source;
    MessageBox& m_boxes;
    HostVersionSource m_hostVersion;
    ImageList m_imageList1;
    ExeIcons m_exeIcons;
    QStringList m_fieldCaptions = QStringList(8);

    LensTreeView* m_treeView1 = nullptr;
    QTreeWidget* m_listView1 = nullptr;
    QSplitter* m_views = nullptr;
    QLabel* m_label9 = nullptr;
    QLabel* m_lblOS = nullptr;
    QPushButton* m_cmdRefresh = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QLabel* m_countCaptions[4] = {};
    QLabel* m_countValues[4] = {};
    QListWidget* m_list1 = nullptr;
    QListWidget* m_list2 = nullptr;
    QLabel* m_picture1 = nullptr;
    QLabel* m_picture2 = nullptr;
};

} // namespace tasklens
