/*
 * Drives the FrmLens window over ProcFsSource reading a fake proc tree in a temporary folder,
 * holding Alpha (pid 100), beta (200) and gamma (300). OpenWindow builds, shows and refreshes the
 * window; tests then find widgets by object name and tree nodes by keys such as "P 3" for the
 * third process, "M 3", "T 3" and "H 3" for its modules, threads and heaps branches, and "Mi 7 3"
 * for module 7 of process 3, where item numbers run across all processes. Clicking a node fills
 * ListView1 and the path label Label9.
 */
#include "viewer/ui/FrmLens.h"

#include "viewer/platform/linux/ProcFsSource.h"
#include "viewer/ui/LensTreeView.h"

#include "tests/support/TempFolder.h"
#include "tests/viewer/FakeProc.h"
#include "tests/support/GuiApplication.h"
#include "tests/viewer/GuiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <filesystem>

namespace tasklens {
namespace {

using test::FakeProcess;
using test::TypicalProcess;
using test::WriteFakeProcess;

// Ends one process between the listing and the reading of its parts, as a process that
// exits during a refresh does.
class EndingSource : public ProcFsSource {
public:
    EndingSource(const std::string& root, std::string endingFolder)
        : ProcFsSource(root)
        , m_endingFolder(std::move(endingFolder))
    {
    }
    std::vector<ProcessEntry> ListProcesses() override
    {
        // Listing happens first, so the removed process is still in the returned list while every
        // later read of its folder finds nothing.
        std::vector<ProcessEntry> processes = ProcFsSource::ListProcesses();
        if (!m_endingFolder.empty())
            std::filesystem::remove_all(m_endingFolder);
        return processes;
    }

private:
    std::string m_endingFolder;
};

class FrmLensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tqxtest::GuiApplication();
        // Process 1 has the executable and one library, process 2 two libraries, process 3 two.
        FakeProcess alpha = TypicalProcess(100, "/usr/bin/Alpha", 1, 2);
        // Parent 42 and nice -4 show up in Alpha's record as "Parent process ID | 2A" and "Base
        // priority of the process | -4".
        alpha.ppid = 42;
        alpha.nice = -4;
        WriteFakeProcess(m_proc.path(), alpha);
        WriteFakeProcess(m_proc.path(), TypicalProcess(200, "/usr/bin/beta", 2, 1));
        WriteFakeProcess(m_proc.path(), TypicalProcess(300, "/usr/bin/gamma", 2, 3));
    }

    std::unique_ptr<FrmLens> OpenWindow(ProcessSource& source)
    {
        // The host callback reads m_host through this each time it is called, so a test that
        // changes m_host before OpenWindow is seen by the window.
        auto window = std::make_unique<FrmLens>(source, m_boxes, [this] { return m_host; });
        window->resize(900, 600);
        window->show();
        // Each test starts after one explicit Refresh.
        window->Refresh();
        return window;
    }

    template <typename Widget>
    static Widget* Control(const FrmLens& window, const char* name)
    {
        auto* widget = window.findChild<Widget*>(name);
        // Reports a missing widget by its name without stopping the test.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static QStringList Rows(const QTreeWidget* listView)
    {
        // Only top-level items are read, each flattened to its cells joined by " | ", the form the
        // expected row lists use.
        QStringList rows;
        for (int i = 0; i < listView->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < listView->columnCount(); ++c)
                cells << listView->topLevelItem(i)->text(c);
            rows << cells.join(" | ");
        }
        return rows;
    }

    static QStringList Headers(const QTreeWidget* listView)
    {
        QStringList headers;
        for (int c = 0; c < listView->columnCount(); ++c)
            headers << listView->headerItem()->text(c);
        return headers;
    }

    static QStringList Dump(LensTreeView* tree)
    {
        // Expands everything first so the dump includes leaf nodes, which are otherwise made
        // through EnsureLeaves or expansion; each entry is key=text@path.
        tree->SetAllExpanded(true);
        QStringList nodes;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            nodes << LensTreeView::KeyOf(*it) + "=" + (*it)->text(0) + "@" + tree->FullPath(*it);
        return nodes;
    }

    tqxtest::TempFolder m_proc;
    test::RecordingMessageBox m_boxes;
    // Tests that need another platform replace this before calling OpenWindow.
    HostVersion m_host {HostVersion::Platform::Linux, 0, 0, "6.1.0-test"};
};

TEST_F(FrmLensTest, KeysTextsAndImagesOfTheTree)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    LensTreeView* tree = window->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);

    QTreeWidgetItem* process = tree->Node("P 3");
    ASSERT_TRUE(process);
    EXPECT_EQ(process->text(0), "/usr/bin/gamma");
    // Five fixed images come first, so process 3 gets icon 8 and process 1 icon 6.
    EXPECT_EQ(process->data(0, LensTreeView::kImageRole).toInt(), 8) << "image n + 5";
    EXPECT_FALSE(window->Images().Icon(8).isNull());
    EXPECT_EQ(tree->Node("P 1")->text(0), "/usr/bin/Alpha") << "paths keep their case";
    // Processes are ordered by pid, so Alpha (100) is the first top-level item.
    EXPECT_EQ(tree->topLevelItem(0), tree->Node("P 1"));

    // Each process has these three branches in this order; later tests rely on it when they take
    // child(1) as the threads branch.
    const char* branches[][2] = {{"M 3", "modules"}, {"T 3", "threads"}, {"H 3", "heaps"}};
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* branch = tree->Node(branches[i][0]);
        ASSERT_TRUE(branch) << branches[i][0];
        EXPECT_EQ(branch->parent(), process);
        EXPECT_EQ(process->child(i), branch);
        EXPECT_EQ(branch->text(0), branches[i][1]);
        EXPECT_EQ(LensTreeView::ImageOf(branch), "Closed");
    }

    // Module numbers run over all processes: 2 in process 1, 3 in process 2, so 6 is the
    // executable of process 3 and 7 its first library.
    QTreeWidgetItem* module = tree->Node("Mi 7 3");
    ASSERT_TRUE(module);
    EXPECT_EQ(module->parent(), tree->Node("M 3"));
    EXPECT_EQ(module->text(0), "libfake0.so.1");
    EXPECT_EQ(LensTreeView::ImageOf(module), "Closed");
    EXPECT_EQ(tree->Node("Mi 6 3")->text(0), "gamma");
    EXPECT_EQ(tree->Node("Mi 1 1")->text(0), "Alpha");
    EXPECT_EQ(tree->Node("Mi 3 2")->text(0), "beta");
    // Threads are numbered the same way: Alpha's 1 and 2, beta's 3, gamma's 4 to 6, so thread 5 is
    // gamma's second, tid 301.
    EXPECT_EQ(tree->Node("Ti 5 3")->text(0), QString("12D")) << "thread 301 in hexadecimal, in the case of its detail rows";
    EXPECT_EQ(tree->Node("Ti 5 3")->parent(), tree->Node("T 3"));
    EXPECT_EQ(tree->Node("Hi 3 3")->parent(), tree->Node("H 3"));

    QListWidget* list1 = Control<QListWidget>(*window, "List1");
    ASSERT_EQ(list1->count(), 3);
    EXPECT_EQ(list1->item(0)->text(), "100");
    EXPECT_EQ(list1->item(2)->text(), "300");
    // List1 holds the pids in tree order but stays hidden; later tests use it to map a top-level
    // index to its pid.
    EXPECT_FALSE(list1->isVisible());
    EXPECT_EQ(Control<QLabel>(*window, "lblOS")->text(), "Operating System: Linux 6.1.0-test");
}

TEST_F(FrmLensTest, CountsCoverEveryProcess)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    // 8 modules are 2 + 3 + 3 executables and libraries, 6 threads are 2 + 1 + 3, and each process
    // has one heap.
    const char* expected[][3] = {
        {"Label1", "Active Process ", nullptr}, {"Label5", "3", nullptr},
        {"Label2", "Loaded Modules ", nullptr}, {"Label6", "8", nullptr},
        {"Label3", "Threads in system ", nullptr}, {"Label7", "6", nullptr},
        {"Label4", "Heaps in Memory ", nullptr}, {"Label8", "3", nullptr},
    };
    for (const auto& label : expected)
        EXPECT_EQ(Control<QLabel>(*window, label[0])->text(), label[1]) << label[0];
    // The same library in three processes is three module items.
    int sharedLibraryItems = 0;
    for (QTreeWidgetItemIterator it(window->Tree()); *it; ++it)
        sharedLibraryItems += (*it)->text(0) == "libfake0.so.1";
    EXPECT_EQ(sharedLibraryItems, 3);
}

TEST_F(FrmLensTest, EveryThreadItemSitsUnderItsOwner)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    LensTreeView* tree = window->Tree();
    int threads = 0;
    for (int p = 0; p < tree->topLevelItemCount(); ++p) {
        // child(1) is the threads branch; index p matches List1's row p because both follow
        // process order.
        QTreeWidgetItem* branch = tree->topLevelItem(p)->child(1);
        const QString pid = Control<QListWidget>(*window, "List1")->item(p)->text();
        for (int t = 0; t < branch->childCount(); ++t, ++threads) {
            // The thread item's second leaf holds the owner's pid in hexadecimal, compared here
            // against the decimal pid in List1.
            tree->EnsureLeaves(branch->child(t));
            EXPECT_EQ(branch->child(t)->child(1)->text(0).toUInt(nullptr, 16), pid.toUInt());
        }
    }
    EXPECT_EQ(threads, 6);
}

TEST_F(FrmLensTest, RefreshTwiceGivesTheSameTree)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    const QStringList first = Dump(window->Tree());
    Control<QPushButton>(*window, "cmdRefresh")->click();
    const QStringList second = Dump(window->Tree());
    EXPECT_EQ(first, second);
    EXPECT_EQ(Control<QListWidget>(*window, "List1")->count(), 3);
    EXPECT_EQ(Control<QLabel>(*window, "Label6")->text(), "8");
    // Images from the previous refresh are dropped, so the count stays at 8 rather than growing by
    // three per refresh.
    EXPECT_EQ(window->Images().Count(), 8) << "five fixed images and this refresh's three icons";
}

TEST_F(FrmLensTest, AProcessEndingDuringTheRefreshKeepsItsEmptyBranches)
{
    // Beta's folder is removed right after listing, so beta stays as "P 2" but all its reads come
    // back empty.
    EndingSource source(m_proc.path(), m_proc.path() + "200");
    const auto window = OpenWindow(source);
    LensTreeView* tree = window->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (const char* branch : {"M 2", "T 2", "H 2"})
        EXPECT_EQ(tree->Node(branch)->childCount(), 0) << branch;
    // Beta's three modules and one thread are missing: 8 - 3 = 5 modules and 6 - 1 = 5 threads.
    EXPECT_EQ(Control<QLabel>(*window, "Label6")->text(), "5");
    EXPECT_EQ(Control<QLabel>(*window, "Label7")->text(), "5");
    // Gamma's executable becomes module 3 because beta contributed none.
    EXPECT_TRUE(tree->Node("Mi 3 3")) << "numbering goes on with the next process";

    // Its record can no longer be shown either.
    window->NodeClick(tree->Node("P 2"));
    EXPECT_TRUE(Rows(Control<QTreeWidget>(*window, "ListView1")).isEmpty());
}

TEST_F(FrmLensTest, RefreshKeepsTheChosenNodeWhereItStillExistsAndShowsItsDetailsAgain)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    LensTreeView* tree = window->Tree();
    QTreeWidget* listView = Control<QTreeWidget>(*window, "ListView1");
    QLabel* path = Control<QLabel>(*window, "Label9");

    // Beta's process node: after Alpha ends, Beta is the first process and its keys change.
    window->NodeClick(tree->Node("P 2"));
    ASSERT_EQ(path->text(), "/usr/bin/beta");
    std::filesystem::remove_all(m_proc.path() + "100");
    // Alpha is gone, so beta moves from "P 2" to "P 1"; the selection must follow beta rather than
    // the old key, and its record shows pid 200 as C8.
    window->Refresh();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(LensTreeView::KeyOf(tree->currentItem()), "P 1");
    EXPECT_EQ(path->text(), "/usr/bin/beta");
    EXPECT_TRUE(Rows(listView).contains("Process ID | C8")) << Rows(listView).join("\n").toStdString();

    // A node further down: Gamma's thread list, found again by its texts.
    window->NodeClick(tree->Node("T 2"));
    const QString threads = path->text();
    window->Refresh();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(path->text(), threads);
    EXPECT_EQ(Rows(listView).size(), 3);

    // Gone: nothing of it stays on show.
    std::filesystem::remove_all(m_proc.path() + "300");
    // With gamma removed the chosen node has no match, so both the detail rows and the path are
    // cleared.
    window->Refresh();
    EXPECT_TRUE(Rows(listView).isEmpty());
    EXPECT_TRUE(path->text().isEmpty());
}

TEST_F(FrmLensTest, AProcessNotOursToReadShowsItsThreadsOnly)
{
    // No maps file for pid 400: its modules and heaps branches stay empty while thread reading
    // still works.
    FakeProcess theirs = TypicalProcess(400, "/usr/bin/theirs", 2, 2);
    theirs.mapsReadable = false;
    WriteFakeProcess(m_proc.path(), theirs);
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    EXPECT_EQ(window->Tree()->Node("M 4")->childCount(), 0);
    EXPECT_EQ(window->Tree()->Node("H 4")->childCount(), 0);
    EXPECT_EQ(window->Tree()->Node("T 4")->childCount(), 2);
}

TEST_F(FrmLensTest, ProcessNodeShowsTheNineRowsOfItsRecord)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    window->NodeClick(window->Tree()->Node("P 1"));
    QTreeWidget* listView = Control<QTreeWidget>(*window, "ListView1");
    EXPECT_EQ(Headers(listView), QStringList({"Name", "Value"}));
    // Values other than flags are hexadecimal: 2A is parent 42, 64 is pid 100, and the default
    // heap is 0x555500000000 + 100 * 0x100000 + 0x10000.
    const QStringList expected = {
        "No. of threads | 2",
        "No. of refences to the process | 0",
        "Flags | 4194560",
        "Length (bytes) of the process | 0",
        "Base priority of the process | -4",
        "Default heap of the process | 555506410000",
        "Module ID of the process | 0",
        "Parent process ID | 2A",
        "Process ID | 64",
    };
    EXPECT_EQ(Rows(listView), expected);
    EXPECT_EQ(Control<QLabel>(*window, "Label9")->text(), "/usr/bin/Alpha");
}

TEST_F(FrmLensTest, ItemNodesShowTheirLeavesAgainstCaptions)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    QTreeWidget* listView = Control<QTreeWidget>(*window, "ListView1");

    window->NodeClick(window->Tree()->Node("Mi 7 3"));
    EXPECT_EQ(Headers(listView), QStringList({"Name", "Value"}));
    // For gamma's libfake0: identifier 3E8 is inode 1000, 12C is pid 300, the base is the first
    // library address and 6000 the span of its three mappings.
    const QStringList moduleRows = {
        "Location | /usr/lib/libfake0.so.1",
        "Module identifier | 3E8",
        "Identifier of the process | 12C",
        "Module usage count |  0",
        "Base address of the module | 7F0000000000",
        "Size, in bytes, of the module | 6000",
        "Handle to the module | 7F0000000000",
        "Global usage count |  0",
    };
    EXPECT_EQ(Rows(listView), moduleRows);
    // The path joins the process, branch and item texts with backslashes.
    EXPECT_EQ(Control<QLabel>(*window, "Label9")->text(), "/usr/bin/gamma\\modules\\libfake0.so.1");

    window->NodeClick(window->Tree()->Node("Ti 5 3"));
    // Priority 14 is hexadecimal for 20, the fake thread priority.
    const QStringList threadRows = {
        "Identifier of the thread | 12D",
        "Identifier of the process | 12C",
        "Initial priority level | 14",
        "Change in the priority level | 0",
        "Number of references |  0",
    };
    EXPECT_EQ(Rows(listView), threadRows);

    window->NodeClick(window->Tree()->Node("Hi 3 3"));
    // The heap id is gamma's heap start, 0x555512C10000, and its size 0x21000 is shown in decimal
    // as 135168.
    const QStringList heapRows = {
        "Heap identifier | 555512C10000",
        "Identifier of the process | 12C",
        "Heap size |  135168",
        "Count of blocks |  0",
    };
    EXPECT_EQ(Rows(listView), heapRows);
    // The heap's four rows replace only captions 0 to 3; caption 5 keeps the module's text.
    EXPECT_EQ(window->FieldCaptions().value(5), "Size, in bytes, of the module") << "a shorter kind keeps the rest";
}

TEST_F(FrmLensTest, BranchesAndLeavesListTheirChildren)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    QTreeWidget* listView = Control<QTreeWidget>(*window, "ListView1");

    // A branch lists the names of its items under a "List of" header.
    window->NodeClick(window->Tree()->Node("M 3"));
    EXPECT_EQ(Headers(listView), QStringList({"List of modules"}));
    EXPECT_EQ(Rows(listView), QStringList({"gamma", "libfake0.so.1", "libfake1.so.1"}));
    EXPECT_EQ(Control<QLabel>(*window, "Label9")->text(), "/usr/bin/gamma\\modules");

    QTreeWidgetItem* module = window->Tree()->Node("Mi 7 3");
    window->Tree()->EnsureLeaves(module);
    // child(4) is the base-address leaf; its header names its value and it lists no rows.
    window->NodeClick(module->child(4));
    EXPECT_EQ(Headers(listView), QStringList({"List of 7F0000000000"}));
    EXPECT_TRUE(Rows(listView).isEmpty());
}

TEST_F(FrmLensTest, MovingThroughTheTreeByKeyboardShowsEachNode)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    QTreeWidget* listView = Control<QTreeWidget>(*window, "ListView1");
    LensTreeView* tree = window->Tree();
    window->NodeClick(tree->Node("P 1"));
    tree->expandItem(tree->Node("P 1"));
    // Moving down from the expanded P 1 lands on its first child, M 1, and the window shows it as
    // if it had been clicked.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(tree, &down);
    EXPECT_EQ(tree->currentItem(), tree->Node("M 1"));
    EXPECT_EQ(Headers(listView), QStringList({"List of modules"}));
    EXPECT_EQ(Rows(listView), QStringList({"Alpha", "libfake0.so.1"}));
    EXPECT_EQ(Control<QLabel>(*window, "Label9")->text(), "/usr/bin/Alpha\\modules");
}

TEST_F(FrmLensTest, ExpandAndCollapseSwitchTheBranchImages)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    LensTreeView* tree = window->Tree();
    // Command1 expands every node; the counts below check that every leaf was made.
    Control<QPushButton>(*window, "Command1")->click();
    int opened = 0;
    int leaves = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString image = LensTreeView::ImageOf(*it);
        EXPECT_NE(image, "Closed") << LensTreeView::KeyOf(*it).toStdString();
        if ((*it)->childCount() > 0) {
            EXPECT_TRUE((*it)->isExpanded()) << LensTreeView::KeyOf(*it).toStdString();
        }
        opened += image == "Open";
        leaves += image == "Leaf";
    }
    // 9 branches and 8 + 6 + 3 items open; 8 module, 6 thread and 3 heap items of 8, 5 and 4 leaves.
    EXPECT_EQ(opened, 9 + 8 + 6 + 3);
    EXPECT_EQ(leaves, 8 * 8 + 6 * 5 + 3 * 4);
    EXPECT_EQ(tree->Node("P 1")->data(0, LensTreeView::kImageRole).toInt(), 6) << "process icons stay";

    Control<QPushButton>(*window, "Command2")->click();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        EXPECT_NE(LensTreeView::ImageOf(*it), "Open");
        EXPECT_FALSE((*it)->isExpanded());
    }
}

TEST_F(FrmLensTest, OpeningOneItemMakesItsLeaves)
{
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    QTreeWidgetItem* thread = window->Tree()->Node("Ti 1 1");
    window->Tree()->expandItem(thread->parent()->parent());
    window->Tree()->expandItem(thread->parent());
    window->Tree()->expandItem(thread);
    EXPECT_EQ(LensTreeView::ImageOf(thread), "Open");
    ASSERT_EQ(thread->childCount(), 5);
    EXPECT_EQ(LensTreeView::ImageOf(thread->child(0)), "Leaf");
    window->Tree()->collapseItem(thread);
    EXPECT_EQ(LensTreeView::ImageOf(thread), "Closed");
}

TEST_F(FrmLensTest, AnUnrecognisedSystemListsNothing)
{
    // NT 5.0 is not handled, so the window reports it once and lists nothing in either view.
    m_host = {HostVersion::Platform::WindowsNT, 5, 0, ""};
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Operating system not recognized!");
    EXPECT_EQ(m_boxes.Boxes()[0].icon, MessageBox::Icon::Critical);
    EXPECT_EQ(window->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Control<QListWidget>(*window, "List2")->count(), 0);
}

TEST_F(FrmLensTest, TheNtCodeFillsTheFlatList)
{
    // NT 3.51 fills only the flat list: each executable followed by its libraries indented eight
    // spaces, 2 + 3 + 3 lines.
    m_host = {HostVersion::Platform::WindowsNT, 3, 51, ""};
    ProcFsSource source(m_proc.path());
    const auto window = OpenWindow(source);
    QListWidget* list2 = Control<QListWidget>(*window, "List2");
    EXPECT_EQ(window->Tree()->topLevelItemCount(), 0);
    ASSERT_EQ(list2->count(), 2 + 3 + 3);
    EXPECT_EQ(list2->item(0)->text(), "/usr/bin/Alpha");
    EXPECT_EQ(list2->item(1)->text(), "        /usr/lib/libfake0.so.1");
    EXPECT_EQ(Control<QLabel>(*window, "lblOS")->text(), "Operating System: WinNT 3.51");
    Control<QPushButton>(*window, "cmdRefresh")->click();
    EXPECT_EQ(list2->count(), 8) << "a refresh empties the list first";
}

// The live system moves while it is read; only what holds at every moment is checked.
TEST_F(FrmLensTest, LiveSystemTreeHasUniquePidsAndThreadsUnderTheirOwners)
{
    // Default-constructed, the source reads the running system.
    ProcFsSource source;
    const auto window = OpenWindow(source);
    QListWidget* list1 = Control<QListWidget>(*window, "List1");
    LensTreeView* tree = window->Tree();
    ASSERT_EQ(list1->count(), tree->topLevelItemCount());
    ASSERT_GT(list1->count(), 0);
    QSet<QString> pids;
    for (int p = 0; p < list1->count(); ++p) {
        EXPECT_FALSE(pids.contains(list1->item(p)->text()));
        pids.insert(list1->item(p)->text());
        QTreeWidgetItem* threads = tree->topLevelItem(p)->child(1);
        for (int t = 0; t < threads->childCount(); ++t) {
            tree->EnsureLeaves(threads->child(t));
            EXPECT_EQ(threads->child(t)->child(1)->text(0).toUInt(nullptr, 16), list1->item(p)->text().toUInt());
        }
    }
    EXPECT_TRUE(pids.contains(QString::number(QApplication::applicationPid())));
}

} // namespace
} // namespace tasklens
