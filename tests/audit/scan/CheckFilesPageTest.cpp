/*
 * Drives the check-files page through its selection, running and results layouts, with fake
 * drives, locale, launcher and system values over a temporary folder registered as a removable
 * drive. RecordingHost stands for the main window and records what the page asks of it.
 * ScriptedEngine runs a test's script as the run and can hold it at a gate until the test opens
 * the gate or asks it to stop. MakePage repeats the main window's start-up calls in order.
 * Observer calls reach the page as events, so tests poll with WaitFor before they look. The route
 * tests use the real scan engine.
 */
#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/platform/fake/FakeLocaleSettings.h"
#include "audit/platform/fake/FakeProgramLauncher.h"
#include "audit/platform/fake/FakeSystemValues.h"
#include "audit/platform/fake/FakeVolumes.h"
#include "audit/scan/CheckFilesHost.h"
#include "audit/scan/CheckFilesPage.h"
#include "audit/scan/DriveMessages.h"
#include "audit/scan/FolderListBox.h"
#include "audit/scan/FrmSummary.h"
#include "audit/scan/ScanRunEngine.h"
#include "audit/store/StoreError.h"
#include "audit/widgets/FormPicture.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempProgramFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>

using namespace quernal;

namespace {

// The main window as the page sees it: every call leaves its trace.
struct RecordingHost : CheckFilesHost {
    // These start enabled, so a test can see a run turn them off and its end turn them on again.
    bool pagesEnabled = true;
    bool closeEnabled = true;
    bool reportsEnabled = true;
    bool fullReportHidden = false;
    bool cleanDatabaseVisible = false;
    // What isFullDB answers; a test sets it to see whether the clean-database control follows it.
    bool fullDB = false;
    // Counters of the end-of-run steps, so a test can see each step run once per run, and not at
    // all when the page goes during a run.
    int ownerListFills = 0;
    int chartsMarkedStale = 0;
    int summaryPageEnabled = 0;

    void SetPagesEnabled(bool enabled) override { pagesEnabled = enabled; }
    void SetCloseEnabled(bool enabled) override { closeEnabled = enabled; }
    void SetReportsEnabled(bool enabled) override { reportsEnabled = enabled; }
    void HideFullReport() override { fullReportHidden = true; }
    void SetCleanDatabaseVisible(bool visible) override { cleanDatabaseVisible = visible; }
    bool isFullDB() override { return fullDB; }
    void FillOwnerList() override { ++ownerListFills; }
    void MarkChartsStale() override { ++chartsMarkedStale; }
    void EnableSummaryPage() override { ++summaryPageEnabled; }
};

// An engine whose run is a script; a run can be held at a gate while the test looks at the page.
class ScriptedEngine : public RunEngine {
public:
    // The run's body; with none set, a run returns an empty RunSummary.
    std::function<RunSummary(const RunSelection&, ScanState&, RunObserver&)> script;
    // Every selection the page passed to Run, in order, so tests can read what reached the engine.
    std::vector<RunSelection> selections;
    bool holdAtGate = false;

    // Clears the stop flag, so a stop from one run does not mark the next.
    void ResetStop() override { m_stop = false; }
    // Records the selection and runs the script. When holdAtGate is set, it then blocks until the
    // gate opens or a stop is asked. A stop asked at any time before it returns marks the summary
    // stopped.
    RunSummary Run(const RunSelection& selection, ScanState& state, RunObserver& observer) override
    {
        selections.push_back(selection);
        RunSummary summary = script ? script(selection, state, observer) : RunSummary{};
        if (holdAtGate) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate is checked under the mutex, so a notify sent before the wait begins is
            // not lost, and spurious wakeups go back to waiting.
            m_open.wait(lock, [this] { return m_gateOpen || m_stop; });
        }
        summary.stopped = summary.stopped || m_stop;
        return summary;
    }
    void requestStop() override
    {
        // Set under the mutex that the gate wait holds, so the waiting run cannot miss it between
        // its check and its sleep.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_open.notify_all();
    }
    void OpenGate()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The gate stays open once opened, so later runs no longer wait.
        m_gateOpen = true;
        m_open.notify_all();
    }
    // Read by tests after a run has been stopped, to see that the page asked for the stop.
    bool stopRequested() const { return m_stop; }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    bool m_gateOpen = false;
    // Atomic because stopRequested and Run read it without the mutex, while other threads may
    // write it.
    std::atomic<bool> m_stop{false};
};

// A readable volume with a name; the drive list shows the name in brackets after the drive's root.
VolumeInformation Volume(const char* name)
{
    VolumeInformation volume;
    volume.readable = true;
    volume.volumeName = name;
    return volume;
}

// Polls the condition while letting queued events run, for up to ten seconds. It returns false on
// timeout, so the caller's assertion fails instead of the test hanging.
bool WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Each pass handles events for at most 20 ms, so the condition is checked again often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Pictures for people to look at, when QUERNAL_PICTURES names a folder.
void SavePicture(QWidget& widget, const char* name)
{
    // Without the variable nothing is saved, and the tests run the same.
    if (const char* folder = std::getenv("QUERNAL_PICTURES"))
        SaveFormPicture(widget, QString::fromLocal8Bit(folder) + "/" + name);
}

class CheckFilesPageTest : public tqxtest::GuiTest {
protected:
    tqxtest::TempFolder temp;
    // temp.path() ends in a slash, so this is the Data folder with no trailing slash; expected
    // paths add "/name" to it.
    std::string data = temp.path() + "Data";
    FakeSystemValues system;
    FakeVolumes volumes;
    FakeLocaleSettings locale;
    FakeProgramLauncher launcher;
    RecordingHost window;
    ScriptedEngine engine;
    std::unique_ptr<HostServices> host;
    std::unique_ptr<CheckFilesPage> page;

    void SetUp() override
    {
        GuiTest::SetUp();
        // Six files in Data, one without an extension and one more under Sub, so patterns and the
        // sub-folder count can be told apart.
        temp.write("Data/report.doc", "report");
        temp.write("Data/a.doc", "aa");
        temp.write("Data/readme", "read me");
        temp.write("Data/page.html", "<html>");
        temp.write("Data/notes.txt", "notes");
        temp.write("Data/tool.exe", "MZ");
        temp.write("Data/Sub/inner.txt", "inner");
        // The root is a fixed drive, and the temporary folder is a removable drive named STICK.
        // The remote and CD-ROM drives get default volume information.
        volumes.add("/", DriveKind::Fixed, Volume("system"));
        volumes.add(temp.path(), DriveKind::Removable, Volume("STICK"));
        volumes.add("/net/share/", DriveKind::Remote, VolumeInformation{});
        volumes.add("/media/no-such-cdrom/", DriveKind::CdRom, VolumeInformation{});
    }

    void TearDown() override
    {
        // The page goes first, so a run still going is stopped before the base teardown runs.
        page.reset();
        GuiTest::TearDown();
    }

    // The page as the main window's start-up leaves it, on the test folder.
    void MakePage(RunEngine& runEngine, const std::string& programFolder = "/nonexistent/program/")
    {
        // The win.ini path and the last folder given both lie inside the temporary folder.
        host = std::make_unique<HostServices>(
            HostServices{system, volumes, locale, launcher, temp.path() + "win.ini", temp.path()});
        page = std::make_unique<CheckFilesPage>(*host, window, runEngine, programFolder);
        // The same calls, in the same order, as the main window's start-up makes.
        page->ClearIncludeSubDirs();
        page->FillFileTypeList();
        page->ListSystemAndReadOnlyFiles();
        page->ResetFindingCounters();
        page->PrepareProgressDisplays();
        page->PlaceProgressBar();
        SelectFolder(data);
        page->RunSelectionChangeHandlers();
        page->resize(page->minimumSize());
        // Walking down to the test folder entered the removable drive, whose warning is not
        // what the tests look at.
        boxes().clear();
    }

    void SelectFolder(const std::string& folder)
    {
        // Entries are matched by the full path in their UserRole data. For a folder /a/b the root
        // is activated, then /a, then /a/b, and each activation refills the list.
        auto* dirList = find<QListWidget>(page.get(), "DirList");
        // Activate the entries, as double-clicks do: the root first, then down to the folder.
        ASSERT_GT(dirList->count(), 0);
        // The root entry is row 0.
        emit dirList->itemActivated(dirList->item(0));
        std::string path = "/";
        std::filesystem::path target(folder);
        for (const auto& part : target.relative_path()) {
            // Under the root the next path is "/" plus the part; elsewhere it is the path, "/" and
            // the part, so no double slash appears.
            const std::string next = (path == "/" ? "/" : path + "/") + part.string();
            bool found = false;
            for (int row = 0; row < dirList->count(); ++row) {
                if (dirList->item(row)->data(Qt::UserRole).toByteArray().toStdString() == next) {
                    emit dirList->itemActivated(dirList->item(row));
                    found = true;
                    break;
                }
            }
            // A missing entry stops the walk here, since later parts could not be reached.
            ASSERT_TRUE(found) << "no entry for " << next;
            path = next;
        }
    }

    template <class T>
    T* control(const char* name)
    {
        return find<T>(page.get(), name);
    }
    // isVisibleTo asks whether the control would show if the page did, so it works without the
    // page on screen.
    bool shown(const char* name) { return control<QWidget>(name)->isVisibleTo(page.get()); }
    QString text(const char* name)
    {
        // A name is looked up as a label first, then as a line edit.
        if (auto* label = page->findChild<QLabel*>(name))
            return label->text();
        return control<QLineEdit>(name)->text();
    }
    void Press(const char* button) { control<QPushButton>(button)->click(); }
    void RunAndWait()
    {
        // The spy is made before the press, so a run that ends at once is still counted.
        QSignalSpy finished(page.get(), &CheckFilesPage::runFinished);
        Press("Command12");
        ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    }
    // The file list once it shows the whole folder: it is read on a thread of its own.
    std::vector<std::string> fileListTexts()
    {
        // The list is filled on its own thread, so the read waits until loading is over.
        EXPECT_TRUE(WaitFor([&] { return !page->fileListLoading(); }));
        return listTexts("FileList");
    }
    std::vector<std::string> listTexts(const char* name)
    {
        std::vector<std::string> texts;
        auto* list = control<QListWidget>(name);
        for (int row = 0; row < list->count(); ++row)
            texts.push_back(list->item(row)->text().toStdString());
        return texts;
    }
};

// The controls each layout shows: the selection layout before a run, the running layout during it,
// the results layout after it.
const char* const kSelectionControls[] = {"Command12", "ChkDir_SubDir", "Label24", "Text7",   "Label25",
                                          "DirList",   "FileList",      "Label27", "Label28", "Combo1",
                                          "Drive1",    "LblForm1_Searching", "TxtForm1_Searching"};
const char* const kRunningControls[] = {"Text6", "Frame10", "Label31", "Text2", "Image1", "ProgressBar1",
                                        "Label1", "Label23", "lblProcent", "lblProcent1"};
const char* const kResultControls[] = {"Label22", "Label8", "Command2", "Command1", "LstForm1_Results",
                                       "LstForm2_Results"};

TEST_F(CheckFilesPageTest, StartsInTheSelectionLayoutOnTheFolder)
{
    MakePage(engine);
    for (const char* name : kSelectionControls)
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : kRunningControls)
        EXPECT_FALSE(shown(name)) << name;
    for (const char* name : kResultControls)
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(text("LblForm1_Searching"), "Files to be checked");
    EXPECT_EQ(text("Text7"), "*.*");
    // The searching line joins the folder and the pattern.
    EXPECT_EQ(text("TxtForm1_Searching").toStdString(), data + "/*.*");
    EXPECT_TRUE(control<QCheckBox>("ChkDir_SubDir")->isChecked());
    EXPECT_EQ(control<QCheckBox>("ChkDir_SubDir")->text(), "Include Sub Directories");
    EXPECT_EQ(control<QPushButton>("Command12")->text(), "&Check Selected Files");
    auto* combo = control<QComboBox>("Combo1");
    ASSERT_EQ(combo->count(), 3);
    // The third file type keeps blanks after its semicolons here; choosing it puts the patterns
    // into the name box without the blanks.
    EXPECT_EQ(combo->itemText(2), "*.exe; *.com; *.dll; *.vbx; *.ocx; *.oca");
    // The file list follows its own rules: "*.*" lists names without a dot too, sorted.
    EXPECT_EQ(fileListTexts(),
              (std::vector<std::string>{"a.doc", "notes.txt", "page.html", "readme", "report.doc", "tool.exe"}));
    // The drive list shows the removable drive's root with its volume name.
    EXPECT_EQ(control<QComboBox>("Drive1")->currentText().toStdString(), temp.path() + " [STICK]");
    SavePicture(*page, "check-files-selection.png");
}

TEST_F(CheckFilesPageTest, PatternBoxFileListAndFileTypeListFeedEachOther)
{
    MakePage(engine);
    auto* text7 = control<QLineEdit>("Text7");

    // setText alone updates the searching line; only Return applies the text to the file list.
    text7->setText("readme.txt");
    EXPECT_EQ(text("TxtForm1_Searching").toStdString(), data + "/readme.txt");
    QTest::keyClick(text7, Qt::Key_Return);
    // No file is named readme.txt; the list shows the folder's .txt files instead, which is
    // notes.txt alone.
    EXPECT_EQ(fileListTexts(), std::vector<std::string>{"notes.txt"});

    // An extension longer than three characters leaves the file list as it is.
    text7->setText("report.html");
    QTest::keyClick(text7, Qt::Key_Return);
    EXPECT_EQ(fileListTexts(), std::vector<std::string>{"notes.txt"});

    // "data.*" lists with "*ta.*", the last four characters.
    text7->setText("data.*");
    QTest::keyClick(text7, Qt::Key_Return);
    // No file in Data ends in "ta" before its dot, so the list is empty.
    EXPECT_TRUE(fileListTexts().empty());

    auto* combo = control<QComboBox>("Combo1");
    // setCurrentIndex does not emit activated, so the test emits it, as a user's choice would.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(text("Text7"), "*.exe;*.com;*.dll;*.vbx;*.ocx;*.oca");
    EXPECT_EQ(fileListTexts(), std::vector<std::string>{"tool.exe"});

    combo->setCurrentIndex(0);
    emit combo->activated(0);
    // The first file type lists all six files of Data.
    EXPECT_EQ(fileListTexts().size(), 6u);

    auto* fileList = control<QListWidget>("FileList");
    // Sorted, row 4 is report.doc: a.doc, notes.txt, page.html, readme, report.doc, tool.exe.
    fileList->setCurrentRow(4);
    emit fileList->itemClicked(fileList->item(4));
    EXPECT_EQ(text("Text7"), "report.doc");
    EXPECT_EQ(text("TxtForm1_Searching").toStdString(), data + "/report.doc");
}

TEST_F(CheckFilesPageTest, DriveListWarnsForRemovableRemoteAndReadOnlyDrives)
{
    MakePage(engine);
    auto* drive1 = control<QComboBox>("Drive1");
    // Selects a drive by the root in its item data, then emits activated, as a user's choice does.
    auto choose = [&](const std::string& root) {
        drive1->setCurrentIndex(drive1->findData(QByteArray::fromStdString(root)));
        emit drive1->activated(drive1->currentIndex());
    };

    // A network drive: a box, and the selection stays on the folder list's drive.
    choose("/net/share/");
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text, RemoteDriveText().c_str());
    // The box's title is checked as well as its text.
    EXPECT_EQ(boxes().boxes()[0].title, "TQX 2000");
    // The combo goes back to the removable drive that holds the folder list's folder.
    EXPECT_EQ(drive1->currentData().toByteArray().toStdString(), temp.path());
    boxes().clear();

    // A CD-ROM drive: the read-only box; this one cannot be opened, so access is denied and
    // the drive list returns to the folder's drive.
    choose("/media/no-such-cdrom/");
    ASSERT_EQ(boxes().boxes().size(), 2u);
    EXPECT_EQ(boxes().boxes()[0].text, ReadOnlyMediaText().c_str());
    // The second box names the drive's root, trailing slash and all.
    EXPECT_EQ(boxes().boxes()[1].text, "Access denied in drive /media/no-such-cdrom/ ");
    EXPECT_EQ(drive1->currentData().toByteArray().toStdString(), temp.path());
    boxes().clear();

    // The root file system: no box; the folder list moves to where it last was on that drive,
    // the folder that holds the removable drive's mount point.
    choose("/");
    EXPECT_TRUE(boxes().boxes().empty());
    // mountPoint is the temporary folder without its trailing slash, and above is its parent. When
    // the mount point sits straight under the root, above is empty and the searching line shows
    // "/".
    const std::string mountPoint = temp.path().substr(0, temp.path().size() - 1);
    const std::string above = mountPoint.substr(0, mountPoint.rfind('/'));
    EXPECT_EQ(text("TxtForm1_Searching").toStdString(), above.empty() ? "/" : above);
    EXPECT_EQ(drive1->currentData().toByteArray().toStdString(), "/");

    // Back on the removable drive: its box, and the folder list returns to where it was on it.
    choose(temp.path());
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text,
              "The media in this drive is removeable. Ensure that this media remains in place for the TQX 2000 "
              "Corrective Procedure.");
    // Each drive keeps its own last folder, so coming back gives Data again.
    EXPECT_EQ(text("TxtForm1_Searching").toStdString(), data);
}

TEST_F(CheckFilesPageTest, MissingMediumIsTriedAgainOnRetryAndCancelKeepsTheDrive)
{
    volumes.add("/media/floppy/", DriveKind::Removable, VolumeInformation{}, true);
    MakePage(engine);
    auto* drive1 = control<QComboBox>("Drive1");
    auto* dirList = control<FolderListBox>("DirList");
    int attempts = 0;
    // Stands for a look at the folder: ENOMEDIUM for the floppy until the third look, 0 for every
    // other folder.
    dirList->setFolderProbe([&](const std::string& folder) {
        if (folder != "/media/floppy")
            return 0;
        return ++attempts < 3 ? ENOMEDIUM : 0;   // the medium is in place at the third attempt
    });
    auto chooseFloppy = [&] {
        drive1->setCurrentIndex(drive1->findData(QByteArray("/media/floppy/")));
        emit drive1->activated(drive1->currentIndex());
    };

    // Answers go in the order the boxes come: Ok for the removable-media box, Cancel for the
    // missing-medium box.
    boxes().setNextAnswer(MessageBox::Answer::Ok);
    boxes().setNextAnswer(MessageBox::Answer::Cancel);
    chooseFloppy();
    ASSERT_EQ(boxes().boxes().size(), 2u);
    EXPECT_EQ(boxes().boxes()[0].text, RemovableMediaText().c_str());
    EXPECT_EQ(boxes().boxes()[1].text, MissingMediaText("/media/floppy/").c_str());
    // The missing-medium box offers Retry and Cancel.
    EXPECT_EQ(boxes().boxes()[1].buttons, MessageBox::Buttons::RetryCancel);
    EXPECT_EQ(drive1->currentData().toByteArray().toStdString(), temp.path());
    EXPECT_EQ(dirList->path(), data);
    // Cancel gives up after one failed look and leaves drive and folder as they were.
    EXPECT_EQ(attempts, 1);

    boxes().clear();
    boxes().setNextAnswer(MessageBox::Answer::Ok);
    // This choice makes the second look, which fails; Retry makes the third, which succeeds, so
    // this round also has just one missing-medium box.
    boxes().setNextAnswer(MessageBox::Answer::Retry);
    chooseFloppy();
    EXPECT_EQ(boxes().boxes().size(), 2u);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(dirList->path(), "/media/floppy");
    // Once the medium is found, the folder list and the drive list move onto the floppy.
    EXPECT_EQ(drive1->currentData().toByteArray().toStdString(), "/media/floppy/");
}

TEST_F(CheckFilesPageTest, RunShowsItsProgressAndEndsInTheResultsLayout)
{
    engine.holdAtGate = true;
    // Every display of the running layout gets one call. Then Run holds at the gate, so the test
    // sees the running layout with these values.
    engine.script = [&](const RunSelection&, ScanState& state, RunObserver& observer) {
        observer.ShowCounting(true);
        observer.ShowCounts(3, 1234567, false);
        observer.ShowCounting(false);
        observer.ShowSearching(data + "/report.doc");
        // Thirty bytes, with a NUL and a 0x01 after the date format; the tail box shows each of
        // them as a dot.
        observer.ShowBlockTail(std::string("Format(x, \"Short Date\")\0\x01 tail", 30));
        // 6172 of 1234567 is just under half a per cent, and the labels and the bar show it as 1.
        observer.ShowProgress(6172, 1234567);   // 0.5 %
        observer.ShowFilesScanned(1);
        observer.AddRemedialResult(data + "/report.doc", data + "/Report.DOC");
        observer.AddSafeResult(data + "/a.doc", data + "/a.doc");
        state.RemedialCount += 2;
        state.SafeCount += 1;
        RunSummary summary;
        summary.ran = true;
        summary.FilesChecked = 3;
        summary.TotalBytes = 1234567;
        summary.BytesScanned = 1234567;
        return summary;
    };
    MakePage(engine);
    control<QLineEdit>("Text7")->setText("*.doc");
    Press("Command12");

    // Label50 shows the files scanned. The calls arrive in order, so once it reads 1, the calls
    // before it have been shown too.
    ASSERT_TRUE(WaitFor([&] { return text("Label50") == "1"; }));
    for (const char* name : kRunningControls)
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : {"Command12", "ChkDir_SubDir", "Label24", "Text7", "Label25", "DirList", "FileList",
                             "Label27", "Label28", "Combo1", "Drive1"})
        EXPECT_FALSE(shown(name)) << name;
    for (const char* name : kResultControls)
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(text("LblForm1_Searching"), "Scanning");
    EXPECT_EQ(text("TxtForm1_Searching").toStdString(), data + "/report.doc");
    EXPECT_EQ(text("Label45"), "Files to be scanned:");
    EXPECT_EQ(text("Label46"), "3");
    // The final counts end the byte label with a full stop.
    EXPECT_EQ(text("Label48"), "1,234,567 bytes.");
    EXPECT_EQ(text("Label23"), "1%");
    EXPECT_EQ(text("lblProcent"), "1%");
    EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), 1);
    EXPECT_EQ(text("Label31"), "Elapsed time :");
    // Elapsed time is under ten seconds.
    EXPECT_TRUE(text("Text2").startsWith("00:00:0"));
    // The 23 characters of the format, two dots for the NUL and the 0x01, then " tail".
    EXPECT_EQ(control<QPlainTextEdit>("Text6")->toPlainText(), "Format(x, \"Short Date\").. tail");
    // During the run the main window's pages, close and reports are off, and the full report is
    // hidden.
    EXPECT_FALSE(window.pagesEnabled);
    EXPECT_FALSE(window.closeEnabled);
    EXPECT_FALSE(window.reportsEnabled);
    EXPECT_TRUE(window.fullReportHidden);
    EXPECT_FALSE(window.cleanDatabaseVisible);
    EXPECT_TRUE(page->runInProgress());
    ASSERT_EQ(engine.selections.size(), 1u);
    EXPECT_EQ(engine.selections[0].folder, data);
    EXPECT_EQ(engine.selections[0].typedText, "*.doc");
    // The typed text goes to the run as it is, while the file list pattern stays *.* because
    // Return was never pressed.
    EXPECT_EQ(engine.selections[0].fileListPattern, "*.*");
    EXPECT_TRUE(engine.selections[0].includeSubDirs);
    // IncludeSubDirs is true during the run and false once it has ended.
    EXPECT_TRUE(page->IncludeSubDirs());
    SavePicture(*page, "check-files-running.png");

    QSignalSpy finished(page.get(), &CheckFilesPage::runFinished);
    // Opening the gate lets Run return; the spy exists first, so the end is not missed.
    engine.OpenGate();
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    for (const char* name : kResultControls)
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : {"Text6", "Frame10", "Label31", "Text2", "Image1", "ProgressBar1", "Label1", "Label23",
                             "lblProcent", "lblProcent1", "LblForm1_Searching", "TxtForm1_Searching", "Label30"})
        EXPECT_FALSE(shown(name)) << name;
    // The lists show the first path each result gives, not the second, real one.
    EXPECT_EQ(listTexts("LstForm1_Results"), std::vector<std::string>{data + "/report.doc"});
    EXPECT_EQ(listTexts("LstForm2_Results"), std::vector<std::string>{data + "/a.doc"});
    EXPECT_TRUE(window.pagesEnabled);
    EXPECT_TRUE(window.closeEnabled);
    EXPECT_TRUE(window.reportsEnabled);
    // The end of the run fills the owner list, marks the charts stale and enables the summary
    // page, once each.
    EXPECT_EQ(window.ownerListFills, 1);
    EXPECT_EQ(window.chartsMarkedStale, 1);
    EXPECT_EQ(window.summaryPageEnabled, 1);
    EXPECT_FALSE(page->IncludeSubDirs());
    EXPECT_FALSE(page->runInProgress());
    // The totals come from the summary the script returned.
    EXPECT_EQ(page->totals().FilesChecked, 3);
    EXPECT_EQ(page->totals().BytesScanned, 1234567);
    EXPECT_EQ(page->totals().ElapsedText.substr(0, 7), "00:00:0");
    EXPECT_EQ(page->scanState().RemedialCount, 2);
    EXPECT_TRUE(boxes().boxes().empty());
    // An added long entry, only for the saved picture.
    control<QListWidget>("LstForm1_Results")->addItem(
        "/home/ann/Documents/Accounts 1999/quarterly-summary-with-a-long-name.xls");
    SavePicture(*page, "check-files-results.png");

    // "Check more files": the selection again, with the percentage back at 0 %.
    window.fullDB = true;
    Press("Command2");
    for (const char* name : kSelectionControls)
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : kResultControls)
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(text("LblForm1_Searching"), "Files to be checked");
    EXPECT_EQ(text("Label23"), "0%");
    EXPECT_EQ(text("lblProcent"), "0%");
    // The searching line keeps the pattern typed before the run.
    EXPECT_EQ(text("TxtForm1_Searching").toStdString(), data + "/*.doc");
    EXPECT_TRUE(window.cleanDatabaseVisible);
}

TEST_F(CheckFilesPageTest, ResultListsAccumulateOverRunsAndOpenTheRealFile)
{
    engine.script = [&](const RunSelection&, ScanState&, RunObserver& observer) {
        // Each run adds one remedial result, and the list keeps the entries of earlier runs.
        observer.AddRemedialResult(data + "/report.doc", data + "/Report.DOC");
        RunSummary summary;
        summary.ran = true;
        summary.FilesChecked = 1;
        return summary;
    };
    MakePage(engine);
    RunAndWait();
    Press("Command2");
    RunAndWait();
    auto* results = control<QListWidget>("LstForm1_Results");
    ASSERT_EQ(results->count(), 2);

    // Double-click: the first hex viewer on the PATH, on the file's real path.
    launcher.installed["okteta"] = "/usr/bin/okteta";
    launcher.installed["bless"] = "/usr/bin/bless";
    results->setCurrentRow(1);
    emit results->itemDoubleClicked(results->item(1));
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, "/usr/bin/okteta");
    EXPECT_EQ(launcher.starts[0].arguments, std::vector<std::string>{data + "/Report.DOC"});

    // No viewer at all: a box that says what to install.
    launcher.installed.clear();
    emit results->itemDoubleClicked(results->item(1));
    EXPECT_EQ(launcher.starts.size(), 1u);
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_TRUE(boxes().boxes()[0].text.contains("ghex, okteta or bless"));

    // The right button: the file information of the entry under the pointer, by its real path.
    std::vector<std::string> informed;
    page->setFileInfoAction([&](const std::string& realPath) { informed.push_back(realPath); });
    // The page is shown so the list's rows have places on screen for the pointer.
    page->show();
    processEvents();
    const QPoint inFirstRow = results->visualItemRect(results->item(0)).center();
    QTest::mousePress(results->viewport(), Qt::RightButton, {}, inFirstRow);
    EXPECT_EQ(informed, std::vector<std::string>{data + "/Report.DOC"});
    // A left press does not call the file information action.
    QTest::mousePress(results->viewport(), Qt::LeftButton, {}, inFirstRow);
    EXPECT_EQ(informed.size(), 1u);
}

TEST_F(CheckFilesPageTest, DiagnosticResultsShowsTheTotalsOfTheRuns)
{
    int run = 0;
    // Each run adds 4 remedial results and its run number of safe ones, and reports ten times its
    // number in files. After two runs that gives 8 remedial, 1 + 2 = 3 safe, and the 20 files of
    // the second run.
    engine.script = [&](const RunSelection&, ScanState& state, RunObserver&) {
        ++run;
        state.RemedialCount += 4;
        state.SafeCount += run;
        RunSummary summary;
        summary.ran = true;
        summary.FilesChecked = run * 10;
        summary.TotalBytes = 1234567;
        summary.BytesScanned = 1234567;
        return summary;
    };
    MakePage(engine);
    RunAndWait();
    Press("Command2");
    RunAndWait();
    Press("Command1");
    Press("Command1");   // only brings the open dialog to the front
    std::vector<FrmSummary*> dialogs;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<FrmSummary*>(top); dialog && dialog->isVisible())
            dialogs.push_back(dialog);
    }
    // Two presses leave only one visible dialog.
    ASSERT_EQ(dialogs.size(), 1u);
    // The counts of date entries add up over both runs; files and bytes are the latest run's.
    EXPECT_EQ(find<QLineEdit>(dialogs[0], "Text3")->text(), "8");
    EXPECT_EQ(find<QLineEdit>(dialogs[0], "Text4")->text(), "3");
    EXPECT_EQ(find<QLineEdit>(dialogs[0], "Text5")->text(), "20");
    // Label10 shows the latest run's bytes with thousands separators and the time taken.
    EXPECT_TRUE(find<QLabel>(dialogs[0], "Label10")->text().startsWith("1,234,567 bytes, time taken 00:00:0"));
    // Reports stay off while the dialog is open; its Command1 turns them back on.
    EXPECT_FALSE(window.reportsEnabled);
    find<QPushButton>(dialogs[0], "Command1")->click();
    EXPECT_TRUE(window.reportsEnabled);
}

TEST_F(CheckFilesPageTest, OwnHexViewerInTheProgramFolderComesFirst)
{
    tqxtest::TempFolder programFolder;
    const std::string own = programFolder.write("octoscope", "#!/bin/sh\n");
    // Set executable so it can be started as a program.
    chmod(own.c_str(), 0755);
    engine.script = [&](const RunSelection&, ScanState&, RunObserver& observer) {
        observer.AddSafeResult(data + "/a.doc", data + "/a.doc");
        RunSummary summary;
        summary.ran = true;
        return summary;
    };
    // A viewer on the PATH is installed too, yet the one in the program folder is started.
    launcher.installed["ghex"] = "/usr/bin/ghex";
    MakePage(engine, programFolder.path());
    RunAndWait();
    auto* results = control<QListWidget>("LstForm2_Results");
    results->setCurrentRow(0);
    emit results->itemDoubleClicked(results->item(0));
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, own);
}

TEST_F(CheckFilesPageTest, ExcludedNameKeepsTheLatestRunsFileCount)
{
    engine.script = [&](const RunSelection& selection, ScanState&, RunObserver&) {
        RunSummary summary;
        // For pagefile.sys the script leaves ran false, so that run adds no totals, and the first
        // run's five files and 500 bytes remain.
        if (selection.typedText != "pagefile.sys") {
            summary.ran = true;
            summary.FilesChecked = 5;
            summary.TotalBytes = 500;
            summary.BytesScanned = 500;
        }
        return summary;
    };
    MakePage(engine);
    RunAndWait();
    Press("Command2");
    control<QLineEdit>("Text7")->setText("pagefile.sys");
    RunAndWait();
    // The run still ends in the results layout.
    EXPECT_TRUE(shown("LstForm1_Results"));
    EXPECT_EQ(page->totals().FilesChecked, 5);
    EXPECT_EQ(page->totals().BytesScanned, 500);
}

TEST_F(CheckFilesPageTest, RunThatFailsAtOnceSaysWhyAndGivesThePageBack)
{
    engine.script = [](const RunSelection&, ScanState&, RunObserver&) -> RunSummary {
        // A store error thrown from the run ends it at once.
        throw StoreError("LOG.dat is locked by another program.");
    };
    MakePage(engine);
    RunAndWait();
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text, "LOG.dat is locked by another program.");
    // The error's own message shows in a critical box; the page still moves to the results layout
    // and gives the main window back.
    EXPECT_EQ(boxes().boxes()[0].icon, MessageBox::Icon::Critical);
    for (const char* name : kResultControls)
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_TRUE(window.pagesEnabled);
    EXPECT_TRUE(window.closeEnabled);
    EXPECT_TRUE(window.reportsEnabled);
    EXPECT_EQ(window.ownerListFills, 1);
}

TEST_F(CheckFilesPageTest, PatternThatCannotBeCompiledStartsNoRun)
{
    MakePage(engine);
    auto* text7 = control<QLineEdit>("Text7");
    // An unclosed bracket cannot be compiled, so the press shows a box and never calls the engine.
    text7->setText("x.[ab");
    QTest::keyClick(text7, Qt::Key_Return);
    Press("Command12");
    EXPECT_TRUE(engine.selections.empty());
    // No run is in progress, and the selection layout stays up.
    EXPECT_FALSE(page->runInProgress());
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_TRUE(boxes().boxes()[0].text.startsWith("The file pattern cannot be used"));
    for (const char* name : kSelectionControls)
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_TRUE(window.pagesEnabled);
}

TEST_F(CheckFilesPageTest, BoxesOfTheRunAreAnsweredWhileTheWorkerWaits)
{
    bool retried = false;
    bool cancelled = true;
    // The script's three calls wait on three boxes in turn: the error box, a retry answered Retry,
    // and one answered Cancel.
    engine.script = [&](const RunSelection&, ScanState&, RunObserver& observer) {
        observer.ShowError("File not found\r\n" + data + "/gone.doc");
        // True for a Retry answer.
        retried = observer.AskRetryMissingMedia("/media/usb/");
        cancelled = !observer.AskRetryMissingMedia("/media/usb/");
        RunSummary summary;
        summary.ran = true;
        summary.endedByError = true;
        return summary;
    };
    MakePage(engine);
    boxes().setNextAnswer(MessageBox::Answer::Ok);
    boxes().setNextAnswer(MessageBox::Answer::Retry);
    boxes().setNextAnswer(MessageBox::Answer::Cancel);
    RunAndWait();
    EXPECT_TRUE(retried);
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(boxes().boxes().size(), 3u);
    // The box shows the engine's text as it is, CRLF included.
    EXPECT_EQ(boxes().boxes()[0].text.toStdString(), "File not found\r\n" + data + "/gone.doc");
    EXPECT_EQ(boxes().boxes()[1].text,
              "Media in drive /media/usb/  is not present! \r\nEnsure that this media is in place for the TQX 2000 "
              "Corrective Procedure.");
    EXPECT_EQ(boxes().boxes()[1].buttons, MessageBox::Buttons::RetryCancel);
    // An error the engine has already shown is not shown again; the page comes back.
    EXPECT_TRUE(shown("LstForm1_Results"));
}

TEST_F(CheckFilesPageTest, StopWaitsForTheWorkerAndGivesThePageBack)
{
    engine.holdAtGate = true;
    MakePage(engine);
    Press("Command12");
    ASSERT_TRUE(page->runInProgress());
    // StopRunAndWait asks the engine to stop, which ends the gate wait, and returns only when the
    // run is over, so no polling is needed here.
    page->StopRunAndWait();
    EXPECT_TRUE(engine.stopRequested());
    EXPECT_FALSE(page->runInProgress());
    // The page still ends in the results layout, with close enabled again.
    EXPECT_TRUE(shown("LstForm1_Results"));
    EXPECT_TRUE(window.closeEnabled);
}

TEST_F(CheckFilesPageTest, StopEndsTheRunAndTheResultsSayHowFarItGotAndWhatWasNotRead)
{
    engine.holdAtGate = true;
    engine.script = [&](const RunSelection&, ScanState&, RunObserver& observer) {
        observer.ShowCounting(true);
        // Counting progress first, then the full counts of 10 files and 5000 bytes, then 1200
        // bytes scanned in 3 files.
        observer.ShowCountingProgress(4, 3000);
        observer.ShowCounts(10, 5000, true);
        observer.ShowCounting(false);
        observer.ShowProgress(1200, 5000);
        observer.ShowFilesScanned(3);
        observer.ShowUnreadable(data + "/locked.doc", "Permission denied", false);
        observer.ShowUnreadable(data + "/Private", "Permission denied", true);
        RunSummary summary;
        summary.ran = true;
        summary.FilesChecked = 3;
        summary.TotalBytes = 5000;
        summary.BytesScanned = 1200;
        summary.unreadableFiles = 1;
        summary.unreadableFolders = 1;
        return summary;
    };
    MakePage(engine);
    Press("Command12");
    ASSERT_TRUE(WaitFor([&] { return text("Label50") == "3"; }));

    // The running layout is alive: nothing of it is disabled, and Stop can be pressed.
    for (const char* name : {"CmdStop", "ProgressBar1", "Text2", "Frame10", "Label46", "Text6", "lblProcent"}) {
        EXPECT_TRUE(shown(name)) << name;
        EXPECT_TRUE(control<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_EQ(control<QPushButton>("CmdStop")->text(), "&Stop");
    Press("CmdStop");
    EXPECT_TRUE(engine.stopRequested());
    // The button turns off at once, and "Stopping..." shows until the run returns.
    EXPECT_FALSE(control<QPushButton>("CmdStop")->isEnabled());
    EXPECT_EQ(text("Label30"), "Stopping...");

    QSignalSpy finished(page.get(), &CheckFilesPage::runFinished);
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    EXPECT_FALSE(shown("CmdStop"));
    EXPECT_TRUE(shown("LblStopped"));
    // The figures come from the script: 3 files scanned of the 10 counted, 1200 bytes of 5000.
    EXPECT_EQ(text("LblStopped"), "Stopped by the user after 3 of 10 files (1,200 of 5,000 bytes).");
    EXPECT_EQ(text("LblUnreadableFiles"), "Files that could not be read: 1");
    EXPECT_EQ(text("LblUnreadableFolders"), "Folders that could not be read: 1");
    SavePicture(*page, "check-files-stopped.png");

    // The list of what was not read, with the reasons.
    Press("CmdUnreadable");
    // The unreadable list is a dialog parented to the page. Its rows follow the order in which
    // they were reported, with path, kind and reason.
    auto* unreadable = page->findChild<QDialog*>("FrmUnreadable");
    ASSERT_NE(unreadable, nullptr);
    auto* rows = find<QTreeWidget>(unreadable, "LstUnreadable");
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(rows->topLevelItem(0)->text(0).toStdString(), data + "/locked.doc");
    EXPECT_EQ(rows->topLevelItem(0)->text(1), "File");
    EXPECT_EQ(rows->topLevelItem(0)->text(2), "Permission denied");
    EXPECT_EQ(rows->topLevelItem(1)->text(1), "Folder");

    // The results dialog says the same.
    Press("Command1");
    FrmSummary* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<FrmSummary*>(top); found && found->isVisible())
            dialog = found;
    }
    ASSERT_NE(dialog, nullptr);
    // The dialog repeats the page's stopped line word for word.
    EXPECT_EQ(find<QLabel>(dialog, "LblStopped")->text(), text("LblStopped"));
    EXPECT_TRUE(find<QLabel>(dialog, "Label10")->text().startsWith("1,200 bytes, time taken "))
        << "the bytes read, not those planned";
    EXPECT_EQ(find<QLabel>(dialog, "LblUnreadableFiles")->text(), "Files that could not be read: 1");
    EXPECT_EQ(find<QLabel>(dialog, "LblUnreadableFolders")->text(), "Folders that could not be read: 1");
    EXPECT_TRUE(find<QPushButton>(dialog, "CmdUnreadable")->isEnabled());
    SavePicture(*dialog, "results-dialog-stopped.png");
    dialog->close();

    // The next run starts with Stop usable again and no word of the last one's stop.
    Press("Command2");
    // The gate is no longer used, and the new script reports nothing unread.
    engine.holdAtGate = false;
    engine.script = [](const RunSelection&, ScanState&, RunObserver&) {
        RunSummary summary;
        summary.ran = true;
        return summary;
    };
    RunAndWait();
    EXPECT_FALSE(shown("LblStopped"));
    EXPECT_EQ(text("LblUnreadableFiles"), "Files that could not be read: 0");
    // With nothing unread, the button that lists it is off.
    EXPECT_FALSE(control<QPushButton>("CmdUnreadable")->isEnabled());
}

TEST_F(CheckFilesPageTest, StopDuringTheCountSaysTheFilesWereNotYetCounted)
{
    engine.holdAtGate = true;
    engine.script = [&](const RunSelection&, ScanState&, RunObserver& observer) {
        observer.ShowCounting(true);
        // The run holds while still counting, so Stop comes during the count.
        observer.ShowCountingProgress(1234, 5678901);
        RunSummary summary;
        summary.ran = true;
        return summary;
    };
    MakePage(engine);
    Press("Command12");
    // The count so far shows in the counts frame while "Searching..." stays up.
    ASSERT_TRUE(WaitFor([&] { return text("Label46") == "1234"; }));
    // While counting, the byte label has no closing full stop, unlike the final counts.
    EXPECT_EQ(text("Label48"), "5,678,901 bytes");
    EXPECT_TRUE(shown("Label30"));
    // Stop can be pressed while counting.
    EXPECT_TRUE(control<QPushButton>("CmdStop")->isEnabled());
    SavePicture(*page, "check-files-counting.png");

    QSignalSpy finished(page.get(), &CheckFilesPage::runFinished);
    Press("CmdStop");
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    // A stop during the count gives its own line, with no file figures.
    EXPECT_EQ(text("LblStopped"), "Stopped by the user while the files were being counted.");
}

TEST_F(CheckFilesPageTest, ANamePickedInTheFileListReachesTheRunWithItsOwnBytes)
{
    const std::string latin1Name = "caf\xe9.doc";   // not valid UTF-8
    temp.write("Data/" + latin1Name, "x");
    MakePage(engine);
    const auto names = fileListTexts();
    auto* fileList = control<QListWidget>("FileList");
    int row = -1;
    for (int index = 0; index < fileList->count(); ++index) {
        // Rows are matched by the raw bytes in their UserRole data.
        if (fileList->item(index)->data(Qt::UserRole).toByteArray().toStdString() == latin1Name)
            row = index;
    }
    ASSERT_GE(row, 0) << "the name is not listed";
    fileList->setCurrentRow(row);
    emit fileList->itemClicked(fileList->item(row));
    RunAndWait();
    ASSERT_EQ(engine.selections.size(), 1u);
    // The run gets the raw bytes of the picked name.
    EXPECT_EQ(engine.selections[0].typedText, latin1Name);

    // Once the text is edited it is the text that counts.
    Press("Command2");
    control<QLineEdit>("Text7")->setText("report.doc");
    RunAndWait();
    // The edited text replaces the picked name's bytes.
    EXPECT_EQ(engine.selections[1].typedText, "report.doc");
}

TEST_F(CheckFilesPageTest, FolderTypedInTheNameBoxMovesTheFolderList)
{
    MakePage(engine);
    auto* text7 = control<QLineEdit>("Text7");
    // "Sub" is taken from the current folder and data as a full path; either one moves the folder
    // list and resets the name box to *.*.
    for (const std::string& typed : {std::string("Sub"), data}) {
        text7->setText(QString::fromStdString(typed));
        QTest::keyClick(text7, Qt::Key_Return);
        EXPECT_EQ(control<FolderListBox>("DirList")->path(), typed == "Sub" ? data + "/Sub" : data) << typed;
        EXPECT_EQ(text("Text7"), "*.*") << typed;
    }
    EXPECT_EQ(fileListTexts().size(), 6u);
    // Moving into folders on the same drive shows no box.
    EXPECT_TRUE(boxes().boxes().empty());
}

TEST_F(CheckFilesPageTest, EnteringAnotherVolumeFromTheFolderListGivesItsDriveWarning)
{
    // A remote volume mounted at Data/Sub, so entering it from the folder list crosses onto
    // another drive.
    volumes.add(data + "/Sub/", DriveKind::Remote, VolumeInformation{});
    MakePage(engine);
    auto* dirList = control<FolderListBox>("DirList");
    auto activate = [&](const std::string& folder) {
        for (int row = 0; row < dirList->count(); ++row) {
            if (dirList->item(row)->data(Qt::UserRole).toByteArray().toStdString() == folder) {
                emit dirList->itemActivated(dirList->item(row));
                return;
            }
        }
        ADD_FAILURE() << "no entry for " << folder;
    };

    // A network mount inside the folder: its box, and the folder list stays.
    activate(data + "/Sub");
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text, RemoteDriveText().c_str());
    // The folder list stays on Data after the warning.
    EXPECT_EQ(dirList->path(), data);
    boxes().clear();

    // Up out of the removable drive onto the root's drive: no box; back in: the removable box.
    const std::string mountPoint = temp.path().substr(0, temp.path().size() - 1);
    const std::string above = mountPoint.substr(0, mountPoint.rfind('/'));
    // Leaving the removable drive for its parent folder puts the drive list on the root, with no
    // box.
    activate(above);
    EXPECT_TRUE(boxes().boxes().empty());
    EXPECT_EQ(control<QComboBox>("Drive1")->currentData().toByteArray().toStdString(), "/");
    activate(mountPoint);
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text, RemovableMediaText().c_str());
    // Entering the mount point again gives the removable box, and both lists follow.
    EXPECT_EQ(dirList->path(), mountPoint);
    EXPECT_EQ(control<QComboBox>("Drive1")->currentData().toByteArray().toStdString(), temp.path());
}

TEST_F(CheckFilesPageTest, DriveListFollowsTheMountTable)
{
    MakePage(engine);
    auto* drive1 = control<QComboBox>("Drive1");
    const int before = drive1->count();
    volumes.add("/media/new-stick/", DriveKind::Removable, Volume("NEW"));
    // The page reads the fake volumes again and adds the new drive.
    page->OnMountsChanged();
    ASSERT_EQ(drive1->count(), before + 1);
    EXPECT_GE(drive1->findData(QByteArray("/media/new-stick/")), 0);
    // The selection stays on the folder list's drive.
    EXPECT_EQ(drive1->currentData().toByteArray().toStdString(), temp.path());
}

TEST_F(CheckFilesPageTest, PageThatGoesDuringARunStopsItsWorkerFirst)
{
    engine.holdAtGate = true;
    MakePage(engine);
    Press("Command12");
    ASSERT_TRUE(page->runInProgress());
    // Destroying the page during the run asks the engine to stop, which ends the gate wait.
    page.reset();
    EXPECT_TRUE(engine.stopRequested());
    // No end-of-run steps on a window that is going.
    EXPECT_EQ(window.ownerListFills, 0);
}

// The route the typed text takes, as the counts frame and the results show it, on the real engine.
class CheckFilesPageRouteTest : public CheckFilesPageTest {
protected:
    tqxtest::TempProgramFolder programFolder;
    FakeFileAttributes attributes;
    std::unique_ptr<ScanRunEngine> realEngine;

    void MakeRealPage()
    {
        // The engine's environment: the program folder, an identity, the fake attributes and a
        // library folder.
        realEngine = std::make_unique<ScanRunEngine>([this] {
            return RunEnvironment{programFolder.path(), Identity{"ANN", "FP", "PC1"}, attributes, "/usr/lib"};
        });
        MakePage(*realEngine, programFolder.path());
    }

    struct Shown {
        std::string toBeScanned, size, scanned;
        std::int64_t filesChecked;
    };
    Shown RunTyped(const char* typed, bool subDirs)
    {
        // After a run the results layout is up, so Command2 goes back to the selection first.
        if (shown("Command2"))
            Press("Command2");
        control<QCheckBox>("ChkDir_SubDir")->setChecked(subDirs);
        control<QLineEdit>("Text7")->setText(typed);
        RunAndWait();
        // Label46, Label48 and Label50 hold the files to be scanned, their size and the files
        // scanned.
        return {text("Label46").toStdString(), text("Label48").toStdString(), text("Label50").toStdString(),
                page->totals().FilesChecked};
    }
};

TEST_F(CheckFilesPageRouteTest, TypedNameOrPatternChoosesTheRoute)
{
    MakeRealPage();
    // One named file: counted and scanned alone; "Files scanned:" stays 0.
    Shown single = RunTyped("report.doc", true);
    EXPECT_EQ(single.toBeScanned, "1");
    EXPECT_EQ(single.size, "6 bytes.");
    EXPECT_EQ(single.scanned, "0");
    EXPECT_EQ(single.filesChecked, 1);
    // The lone file shows 100% once done.
    EXPECT_EQ(text("lblProcent"), "100%");

    // A pattern: a folder run with the file list's pattern ("*.*": every file, readme too).
    Shown pattern = RunTyped("*.doc", false);
    EXPECT_EQ(pattern.toBeScanned, "6");
    EXPECT_EQ(pattern.scanned, "6");
    EXPECT_EQ(pattern.filesChecked, 6);

    // No extension of three characters: folder runs too; with sub-folders the tree is counted.
    for (const char* typed : {"readme", "page.html"}) {
        Shown folder = RunTyped(typed, true);
        EXPECT_EQ(folder.toBeScanned, "7") << typed;   // readme too
        // Seven files with sub-folders: 6 + 2 + 7 + 6 + 5 + 2 bytes in Data and 5 in Sub make 33.
        EXPECT_EQ(folder.size, "33 bytes") << typed;
        EXPECT_EQ(folder.scanned, "7") << typed;
        EXPECT_EQ(folder.filesChecked, 7) << typed;
    }
    EXPECT_TRUE(boxes().boxes().empty());
}

TEST_F(CheckFilesPageRouteTest, MissingSingleFileSaysSoAndEndsTheRun)
{
    MakeRealPage();
    RunTyped("missing.doc", true);
    ASSERT_EQ(boxes().boxes().size(), 1u);
    // A missing named file gives the file-not-found box with its full path, and no file is
    // counted.
    EXPECT_EQ(boxes().boxes()[0].text.toStdString(), "File not found\r\n" + data + "/missing.doc");
    EXPECT_TRUE(shown("LstForm1_Results"));
    EXPECT_TRUE(window.pagesEnabled);
    EXPECT_EQ(page->totals().FilesChecked, 0);
}

} // namespace
