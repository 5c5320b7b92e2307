/*
 * Builds and drives the process window. Refresh reads the host version and, for toolhelp codes,
 * fills the tree view with one root per process and branches for its modules, threads and heaps,
 * while for NT codes it fills the flat list m_list2 instead. The hidden list m_list1 is filled in
 * the same order as the process roots, so row i holds the pid of the process numbered i + 1;
 * NodeClick and PlaceOf find a process's pid by that row. Clicking a node fills m_listView1 with
 * the process's details, an item's captions and values, or the names of a branch's children.
 * Refresh remembers the chosen node as a pid plus the texts below it and selects it again once the
 * tree is rebuilt.
 */
#include "viewer/ui/FrmLens.h"

#include "viewer/core/ItemLeaves.h"
#include "viewer/core/NodeKeys.h"
#include "viewer/core/NtProcessList.h"
#include "viewer/core/ProcessDetailRows.h"
#include "viewer/core/ProcessSnapshot.h"
#include "viewer/core/ValueText.h"
#include "viewer/core/WinVersion.h"
#include "viewer/platform/ProcessSource.h"
#include "viewer/ui/LensTreeView.h"
#include "viewer/ui/MessageBox.h"
#include "viewer/ui/WaitCursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tasklens {

namespace {

// Layout sizes are given in twips and turned into pixels at 15 twips a pixel, with the remainder
// dropped: 7100 twips become 473 pixels.
constexpr int kTwipsPerPixel = 15;

int Twips(int twips)
{
    return twips / kTwipsPerPixel;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The host version source is stored and called on each Refresh rather than read once here.
FrmLens::FrmLens(ProcessSource& source, MessageBox& boxes, HostVersionSource hostVersion, QWidget* parent)
    : QWidget(parent)
    , m_source(source)
    , m_boxes(boxes)
    , m_hostVersion(std::move(hostVersion))
{
    setObjectName("frmLens");
    setWindowTitle("Process Information");
    BuildControls();
    resize(860, 600);
}

FrmLens::~FrmLens() = default;

void FrmLens::BuildControls()
{
    m_lblOS = new QLabel("Operating System:", this);
    m_lblOS->setObjectName("lblOS");

    // The tree view gets m_imageList1, in which AddProcessNode later inserts each process's icon
    // by position.
    m_treeView1 = new LensTreeView(m_imageList1, this);
    m_listView1 = new QTreeWidget(this);
    m_listView1->setObjectName("ListView1");
    m_listView1->setRootIsDecorated(false);
    m_listView1->setUniformRowHeights(true);
    m_listView1->setAlternatingRowColors(true);
    m_listView1->setColumnCount(1);
    m_listView1->setHeaderLabels({QString()});
    m_views = new QSplitter(Qt::Horizontal, this);
    m_views->addWidget(m_treeView1);
    m_views->addWidget(m_listView1);
    m_views->setStretchFactor(0, 1);
    m_views->setStretchFactor(1, 1);

    // m_list2 stays hidden until ApplyNtLayout shows it; m_list1 and both pictures stay hidden,
    // m_list1 holding pids by row and the pictures serving DrawExeIcon.
    m_list2 = new QListWidget(this);
    m_list2->setObjectName("List2");
    m_list2->hide();
    m_list1 = new QListWidget(this);
    m_list1->setObjectName("List1");
    m_list1->hide();
    m_picture1 = new QLabel(this);
    m_picture1->setObjectName("Picture1");
    m_picture1->hide();
    m_picture2 = new QLabel(this);
    m_picture2->setObjectName("Picture2");
    m_picture2->hide();

    m_label9 = new QLabel(this);
    m_label9->setObjectName("Label9");
    m_label9->setFrameShape(QFrame::StyledPanel);
    m_label9->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A set minimum width keeps a long path in this label from widening the window.
    m_label9->setMinimumWidth(1);

    m_frame1 = new QGroupBox("Number of", this);
    m_frame1->setObjectName("Frame1");
    auto* counts = new QGridLayout(m_frame1);
    const char* captions[4] = {"Active Process ", "Loaded Modules ", "Threads in system ", "Heaps in Memory "};
    for (int i = 0; i < 4; ++i) {
        m_countCaptions[i] = new QLabel(captions[i], m_frame1);
        m_countCaptions[i]->setObjectName(QString("Label%1").arg(i + 1));
        m_countValues[i] = new QLabel("0", m_frame1);
        m_countValues[i]->setObjectName(QString("Label%1").arg(i + 5));
        m_countValues[i]->setMinimumWidth(60);
        // The four pairs fill a two-by-two grid: pair i goes to row i / 2 and columns (i % 2) * 2
        // and the one after, so pair 3 lands in row 1, columns 2 and 3.
        counts->addWidget(m_countCaptions[i], i / 2, (i % 2) * 2);
        counts->addWidget(m_countValues[i], i / 2, (i % 2) * 2 + 1);
    }
    // Only the value columns stretch, keeping the captions at their natural width.
    counts->setColumnStretch(1, 1);
    counts->setColumnStretch(3, 1);

    m_cmdRefresh = new QPushButton("&Refresh", this);
    m_cmdRefresh->setObjectName("cmdRefresh");
    m_command1 = new QPushButton("&Expand", this);
    m_command1->setObjectName("Command1");
    m_command2 = new QPushButton("&Collapse", this);
    m_command2->setObjectName("Command2");
    connect(m_cmdRefresh, &QPushButton::clicked, this, &FrmLens::Refresh);
    connect(m_command1, &QPushButton::clicked, this, [this] { ExpandAll(true); });
    connect(m_command2, &QPushButton::clicked, this, [this] { ExpandAll(false); });
    // itemClicked also passes a column, which the lambda drops.
    connect(m_treeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { NodeClick(item); });
    connect(m_treeView1, &LensTreeView::NodeChosenByKeyboard, this, &FrmLens::NodeClick);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdRefresh);
    buttons->addWidget(m_command1);
    buttons->addWidget(m_command2);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_frame1, 1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblOS);
    layout->addWidget(m_views, 1);
    layout->addWidget(m_list2, 1);
    layout->addWidget(m_label9);
    layout->addLayout(bottom);
}

void FrmLens::ApplyNtLayout()
{
    // 7100 twips give a button 473 pixels wide.
    m_cmdRefresh->setFixedWidth(Twips(7100));
    m_lblOS->setAlignment(Qt::AlignHCenter);
    m_command2->hide();
    m_command1->hide();
    m_frame1->hide();
    for (int i = 0; i < 4; ++i) {
        m_countCaptions[i]->hide();
        m_countValues[i]->hide();
    }
    // The flat list takes the place of the tree and the detail list, which NT does not use.
    m_views->hide();
    m_label9->hide();
    // The flat list gets at least 473 by 238 pixels.
    m_list2->setMinimumSize(Twips(7100), Twips(3570));
    m_list2->show();
}

void FrmLens::Refresh()
{
    const WaitCursor hourglass;
    // The place is taken before RemoveAllNodes, as the items it reads go with the tree.
    const TreePlace chosen = PlaceOf(m_treeView1->currentItem());
    m_treeView1->RemoveAllNodes();
    const HostVersion host = m_hostVersion();
    // The version code alone picks the branch; a code of neither kind shows an error and leaves
    // the tree empty, so ShowPlaceAgain finds nothing and clears the details.
    const int code = GetWinVersion(host);
    if (IsToolhelpCode(code)) {
        m_lblOS->setText(Text(OperatingSystemLine(code, host)));
        BuildToolhelpTree(m_list1);
    } else if (IsNtCode(code)) {
        m_lblOS->setText(Text(OperatingSystemLine(code, host)));
        ListNtProcesses(m_list2);
    } else {
        m_boxes.Show(this, QString(), "Operating system not recognized!", MessageBox::Icon::Critical);
    }
    ShowPlaceAgain(chosen);
    m_treeView1->setFocus();
}

FrmLens::TreePlace FrmLens::PlaceOf(const QTreeWidgetItem* item) const
{
    // Node keys number the processes in the order of the listing, which changes as processes
    // come and go: the process is found again by its id, the rest by the texts below it.
    TreePlace place;
    // Walks from the node up to its root, putting each text in front, so a node two levels below a
    // root gives its parent's text, then its own.
    for (; item && item->parent(); item = item->parent())
        place.texts.prepend(item->text(0));
    if (!item)
        return place;
    // The root's row in m_list1 gives the pid text; a root with no matching row leaves the pid
    // empty. The const_cast is needed as indexOfTopLevelItem takes a non-const pointer.
    const QListWidgetItem* entry = m_list1->item(m_treeView1->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
    if (entry)
        place.pid = entry->text();
    return place;
}

void FrmLens::ShowPlaceAgain(const TreePlace& place)
{
    QTreeWidgetItem* found = nullptr;
    // An empty pid finds nothing, so the details are cleared below.
    if (!place.pid.isEmpty()) {
        const QList<QListWidgetItem*> entries = m_list1->findItems(place.pid, Qt::MatchExactly);
        if (!entries.isEmpty())
            found = m_treeView1->topLevelItem(m_list1->row(entries.front()));
    }
    // Each remembered text is matched against the children at its level, the first match winning;
    // one miss ends the walk with found null.
    for (const QString& text : place.texts) {
        if (!found)
            break;
        // EnsureLeaves runs before the children are searched, as GetChildrens and GetLastChildrens
        // do before reading them.
        m_treeView1->EnsureLeaves(found);
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < found->childCount() && !child; ++i) {
            if (found->child(i)->text(0) == text)
                child = found->child(i);
        }
        found = child;
    }
    if (!found) {
        // What was shown is gone: its details must not stay as if it still ran.
        m_listView1->clear();
        m_label9->clear();
        return;
    }
    // Every ancestor is expanded so the found node can be shown and scrolled to.
    for (QTreeWidgetItem* parent = found->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    m_treeView1->scrollToItem(found);
    // NodeClick refills the details for the reselected node from a fresh read.
    NodeClick(found);
}

// Processes are numbered from 1 in snapshot order, while modules, threads and heaps are numbered
// across all processes, so no two item keys repeat; the final counters are the totals shown in the
// count labels.
int FrmLens::BuildToolhelpTree(QListWidget* list)
{
    list->clear();
    const ProcessSnapshot snapshot = TakeSnapshot(m_source);
    // Earlier process icons are reset before roots insert new ones at their positions.
    m_imageList1.ResetProcessIcons();
    m_treeView1->BeginBuild();
    std::size_t moduleCounter = 0;
    std::size_t threadCounter = 0;
    std::size_t heapCounter = 0;
    for (std::size_t i = 0; i < snapshot.processes.size(); ++i) {
        const ProcessSnapshot::Process& process = snapshot.processes[i];
        const std::size_t n = i + 1;
        const QString executable = Text(process.entry.exeFile);
        AddProcessNode(executable, n, "P", executable);
        list->addItem(QString::number(process.entry.pid));
        m_treeView1->AddBranchNode("modules", n, "P", "M");
        m_treeView1->AddBranchNode("threads", n, "P", "T");
        m_treeView1->AddBranchNode("heaps", n, "P", "H");
        for (const ModuleRecord& module : process.modules) {
            const QString key = m_treeView1->AddBranchNode(Text(module.name), n, "M", Text(KeyWithNumber("Mi", ++moduleCounter)));
            // The lambda keeps its own copy of the record, since the snapshot is a local that ends
            // with this call.
            m_treeView1->DeferLeaves(key, [module] { return ModuleLeaves(module); });
        }
        for (const ThreadRecord& thread : process.threads) {
            const QString key = m_treeView1->AddBranchNode(Text(HexText(static_cast<std::uint64_t>(thread.tid))), n, "T",
                                                           Text(KeyWithNumber("Ti", ++threadCounter)));
            m_treeView1->DeferLeaves(key, [thread] { return ThreadLeaves(thread); });
        }
        for (const HeapRecord& heap : process.heaps) {
            const QString key = m_treeView1->AddBranchNode(Text(HexText(heap.heapId)), n, "H", Text(KeyWithNumber("Hi", ++heapCounter)));
            m_treeView1->DeferLeaves(key, [heap] { return HeapLeaves(heap); });
        }
    }
    m_treeView1->EndBuild();
    const std::size_t counts[4] = {snapshot.processes.size(), moduleCounter, threadCounter, heapCounter};
    for (int i = 0; i < 4; ++i)
        m_countValues[i]->setText(QString::number(counts[i]));
    return static_cast<int>(snapshot.processes.size());
}

void FrmLens::AddProcessNode(const QString& name, std::size_t n, const QString& prefix, const QString& executable)
{
    DrawExeIcon(executable);
    // Process icons follow the ImageList::kFixedImages fixed images, so process 1 sits at
    // kFixedImages + 1.
    const int position = static_cast<int>(n) + ImageList::kFixedImages;
    // The icon is taken from the pixmap DrawExeIcon has just left in m_picture1.
    m_imageList1.Insert(position, QIcon(m_picture1->pixmap()));
    m_treeView1->AddRootNode(Text(KeyWithNumber(prefix.toStdString(), n)), name, position);
}

void FrmLens::DrawExeIcon(const QString& path)
{
    // m_picture1 starts from m_picture2's pixmap, which stays when the icon found is null.
    m_picture1->setPixmap(m_picture2->pixmap());
    const QIcon icon = m_exeIcons.IconFor(path);
    if (!icon.isNull())
        m_picture1->setPixmap(icon.pixmap(QSize(32, 32)));
}

int FrmLens::ListNtProcesses(QListWidget* list)
{
    list->clear();
    const NtProcessList processes = NtProcessLines(m_source);
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(processes.lines.size()));
    for (const std::string& line : processes.lines)
        lines.append(Text(line));
    list->addItems(lines);
    // The count of processes is returned separately from the lines, which need not be one per
    // process.
    return static_cast<int>(processes.processCount);
}

void FrmLens::ShowProcessDetails(std::uint32_t pid, QTreeWidget* listView)
{
    listView->clear();
    const auto details = m_source.ReadDetails(pid);
    if (!details)
        return; // the process has ended since the refresh
    // Each name and value pair becomes a two-column row.
    for (const auto& [name, value] : ProcessDetailRows(*details))
        new QTreeWidgetItem(listView, QStringList {Text(name), Text(value)});
}

void FrmLens::NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // A node chosen by keyboard may not be current yet; setting it first makes MakeColumns,
    // GetChildrens and FullPath read this node.
    if (m_treeView1->currentItem() != node)
        m_treeView1->setCurrentItem(node);
    const QString key = LensTreeView::KeyOf(node);
    MakeColumns(key);
    const std::string keyText = key.toStdString();
    if (IsProcessKey(keyText)) {
        const std::size_t n = ProcessNumberOfKey(keyText);
        // Process keys number from 1 and row n - 1 of m_list1 holds that process's pid; a number
        // of 0 or past the list's end shows nothing.
        const QListWidgetItem* entry = n >= 1 ? m_list1->item(static_cast<int>(n) - 1) : nullptr;
        if (entry)
            ShowProcessDetails(entry->text().toUInt(), m_listView1);
    } else if (IsItemKey(keyText)) {
        // The key's first letter, key.left(1), picks the set of field captions.
        GetLastChildrens(key.left(1));
    } else {
        GetChildrens();
    }
    m_label9->setText(m_treeView1->FullPath(m_treeView1->currentItem()));
}

void FrmLens::MakeColumns(const QString& myKey)
{
    const std::string key = myKey.toStdString();
    // One column takes the whole viewport width; two columns split it in half, each getting width
    // / 2.
    const int width = m_listView1->viewport()->width();
    if (!IsProcessKey(key) && !IsItemKey(key)) {
        const QTreeWidgetItem* selected = m_treeView1->currentItem();
        m_listView1->setColumnCount(1);
        m_listView1->setHeaderLabels({"List of " + (selected ? selected->text(0) : QString())});
        m_listView1->setColumnWidth(0, width);
        return;
    }
    m_listView1->setColumnCount(2);
    m_listView1->setHeaderLabels({"Name", "Value"});
    m_listView1->setColumnWidth(0, width / 2);
    m_listView1->setColumnWidth(1, width / 2);
}

void FrmLens::GetChildrens()
{
    m_listView1->clear();
    QTreeWidgetItem* selected = m_treeView1->currentItem();
    if (!selected)
        return;
    m_treeView1->EnsureLeaves(selected);
    for (int i = 0; i < selected->childCount(); ++i)
        new QTreeWidgetItem(m_listView1, QStringList {selected->child(i)->text(0)});
}

void FrmLens::GetLastChildrens(const QString& NameOf)
{
    QTreeWidgetItem* selected = m_treeView1->currentItem();
    if (!selected)
        return;
    m_treeView1->EnsureLeaves(selected);
    if (selected->childCount() == 0)
        return;
    SetFieldCaptions(NameOf);
    m_listView1->clear();
    // Rows stop at the shorter of the child count and m_fieldCaptions, so children beyond the
    // captions go unshown.
    const int rows = std::min(selected->childCount(), static_cast<int>(m_fieldCaptions.size()));
    for (int j = 0; j < rows; ++j) {
        auto* row = new QTreeWidgetItem(m_listView1, QStringList {m_fieldCaptions[j], selected->child(j)->text(0)});
        // The tooltip repeats the value in full where the column cuts it off.
        row->setToolTip(1, row->text(1)); // paths are often wider than the column
    }
}

void FrmLens::SetFieldCaptions(const QString& kind)
{
    // Only the first character of kind is used, '\0' when kind is empty, and at most
    // m_fieldCaptions.size() captions are copied.
    const std::vector<std::string> captions = FieldCaptionsFor(kind.isEmpty() ? '\0' : kind.front().toLatin1());
    for (std::size_t j = 0; j < captions.size() && j < static_cast<std::size_t>(m_fieldCaptions.size()); ++j)
        m_fieldCaptions[static_cast<qsizetype>(j)] = Text(captions[j]);
}

void FrmLens::ExpandAll(bool expanded)
{
    const WaitCursor hourglass;
    // The wait cursor stays up while every node is expanded or collapsed.
    m_treeView1->SetAllExpanded(expanded);
    m_treeView1->setFocus();
}

} // namespace tasklens
