/*
 * Drives StartViewer against a fake /proc with two processes, a recording message box and a host
 * version the test can change. A refused start must return no window and show only the critical
 * box. An accepted start must show the filled, centred tree window. An NT host code must switch
 * the window to the flat list. The fixture's members are handed to the viewer as ViewerServices.
 */
#include "viewer/ui/ViewerStart.h"

#include "viewer/core/StartSwitch.h"
#include "viewer/platform/linux/ProcFsSource.h"
#include "viewer/ui/LensTreeView.h"

#include "tests/support/TempFolder.h"
#include "tests/viewer/FakeProc.h"
#include "tests/support/GuiApplication.h"
#include "tests/viewer/GuiTestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tasklens {
namespace {

class ViewerStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tqxtest::GuiApplication();
        // The fake /proc holds processes 10 and 20; the NT test expects two libraries under the
        // first and one under the second.
        test::WriteFakeProcess(m_proc.path(), test::TypicalProcess(10, "/usr/bin/first", 2, 1));
        test::WriteFakeProcess(m_proc.path(), test::TypicalProcess(20, "/usr/bin/second", 1, 1));
    }

    ViewerServices Services()
    {
        // The lambda reads m_host when it is called, so a test that sets m_host before StartViewer
        // gets that host.
        return {m_source, m_boxes, [this] { return m_host; }};
    }

    static int VisibleWindows()
    {
        int visible = 0;
        // A bool adds 0 or 1, so the sum is the count of shown top-level windows.
        for (const QWidget* widget : QApplication::topLevelWidgets())
            visible += widget->isVisible();
        return visible;
    }

    tqxtest::TempFolder m_proc;
    ProcFsSource m_source {m_proc.path()};
    test::RecordingMessageBox m_boxes;
    HostVersion m_host {HostVersion::Platform::Linux, 0, 0, "6.1.0-test"};
};

TEST_F(ViewerStartTest, WithoutTheSwitchOnlyTheRefusalIsShown)
{
    const std::string start = DefaultStartSwitch();
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>> {{}, {"tqx2k"}, {start + "!"}, {start, "more"}}) {
        const auto window = StartViewer(ArgumentText(arguments), start, Services());
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(VisibleWindows(), 0);
    }
    // Each refused start shows one box, so there are four in all.
    ASSERT_EQ(m_boxes.Boxes().size(), 4u);
    for (const auto& box : m_boxes.Boxes()) {
        EXPECT_EQ(box.title, "Process Information");
        EXPECT_EQ(box.text, "Process Information can be run within TQX 2000 Audit only.");
        EXPECT_EQ(box.icon, MessageBox::Icon::Critical);
    }
}

TEST_F(ViewerStartTest, WithTheSwitchTheFilledWindowOpens)
{
    const auto window = StartViewer(DefaultStartSwitch(), DefaultStartSwitch(), Services());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), "frmLens");
    EXPECT_EQ(window->windowTitle(), "Process Information");
    // The tree gets one top-level item per fake process.
    EXPECT_EQ(window->Tree()->topLevelItemCount(), 2);
    EXPECT_TRUE(window->findChild<QPushButton*>("Command1")->isVisible());
    EXPECT_FALSE(window->findChild<QListWidget*>("List2")->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred as far as the frame allows: its size is not known before the window is shown.
    const QRect frame = window->frameGeometry();
    // frameSlack is the frame's extra width plus its extra height; the centre may be off by that
    // much plus one pixel of rounding.
    const int frameSlack = frame.width() - window->width() + frame.height() - window->height();
    EXPECT_LE((window->geometry().center() - screenCentre).manhattanLength(), frameSlack + 1) << "opens centred";
}

TEST_F(ViewerStartTest, TheNtCodeGetsTheNtLayout)
{
    // An NT 4.0 host gives an NT code, which brings the flat list in place of the tree.
    m_host = {HostVersion::Platform::WindowsNT, 4, 0, ""};
    const auto window = StartViewer(DefaultStartSwitch(), DefaultStartSwitch(), Services());
    ASSERT_NE(window, nullptr);
    for (const char* hidden : {"Command1", "Command2", "Frame1", "Label1", "Label4", "Label5", "Label8", "TreeView1", "ListView1"})
        EXPECT_FALSE(window->findChild<QWidget*>(hidden)->isVisible()) << hidden;
    QListWidget* list2 = window->findChild<QListWidget*>("List2");
    EXPECT_TRUE(list2->isVisible());
    // 7100 / 15 is 473 and 3570 / 15 is 238 pixels, the least sizes expected for the list.
    EXPECT_GE(list2->width(), 7100 / 15);
    EXPECT_GE(list2->height(), 3570 / 15);
    EXPECT_EQ(window->findChild<QPushButton*>("cmdRefresh")->width(), 7100 / 15);
    EXPECT_EQ(window->findChild<QLabel*>("lblOS")->text(), "Operating System: WinNT 4.0");
    EXPECT_TRUE(window->findChild<QLabel*>("lblOS")->alignment() & Qt::AlignHCenter);
    // Each executable line is followed by its libraries, each indented by eight blanks.
    const QStringList expected = {"/usr/bin/first", "        /usr/lib/libfake0.so.1", "        /usr/lib/libfake1.so.1",
                                  "/usr/bin/second", "        /usr/lib/libfake0.so.1"};
    QStringList lines;
    for (int i = 0; i < list2->count(); ++i)
        lines << list2->item(i)->text();
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace tasklens
