/*
 * Runs the Check Files page: the user picks a folder, a file name or pattern and whether to
 * include subfolders, and the engine checks those files on a worker thread. One set of widgets
 * serves three layouts (selection, running and results), switched by showing and hiding them. The
 * worker reports to a PageRunObserver; a 100 ms timer takes its gathered changes and applies them
 * on the GUI thread. OnRunDone joins the worker, keeps the run's totals and shows the results.
 * Around a run the page disables and restores the main window's controls through CheckFilesHost.
 */
#include "audit/scan/CheckFilesPage.h"

#include "audit/detect/Pattern.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/scan/BusyPictures.h"
#include "audit/scan/ByteCountText.h"
#include "audit/scan/CheckFilesHost.h"
#include "audit/scan/DriveMessages.h"
#include "audit/scan/FileListLoader.h"
#include "audit/scan/FileWalk.h"
#include "audit/scan/FolderListBox.h"
#include "audit/scan/FolderListing.h"
#include "audit/scan/FrmSummary.h"
#include "audit/scan/HexViewer.h"
#include "audit/scan/MountWatch.h"
#include "audit/scan/PageRunObserver.h"
#include "audit/store/StoreError.h"
#include "audit/sysinfo/FrmInfo.h"
#include "audit/widgets/MessageBox.h"
#include "audit/widgets/Twips.h"
#include "audit/widgets/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace quernal {

namespace {

// Item data holding a result's path as raw bytes; the hex viewer and the file information use it,
// not the shown text.
constexpr int kRealPathRole = Qt::UserRole;
// Drive list flag set for floppy drives: their volume name is not read, and the flag is passed to
// IsDeviceNotReady.
constexpr int kFloppyRole = Qt::UserRole + 1;
// The page's timer: often enough for five animation pictures a second and a clock that
// never lags a second behind, rare enough to cost nothing.
constexpr int kTimerMilliseconds = 100;
// The count in progress changes the frame a few times a second, slow enough to be read.
constexpr int kCountShownMilliseconds = 250;
// The same width as Label1's frame, so the bar placed in PlaceProgressBar covers that frame
// exactly.
constexpr int kProgressBarWidthTwips = 7455;
// The page's design size in twips; the minimum size is set from it so every twip placement fits.
constexpr int kPageWidthTwips = 8280;
constexpr int kPageHeightTwips = 4950;

// Paths travel as bytes; decodeName turns them into text only for display, and Bytes turns typed
// text back into bytes for the engine.
QString Shown(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string Bytes(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// Seconds since local midnight with a fraction for the milliseconds, the time base the elapsed
// clock is started and ticked with.
double SecondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// The block text, one character per byte; control characters would break the box's lines.
QString BlockText(const std::string& tail)
{
    // Latin-1 maps each byte to the character of the same code, so every byte of the block gives
    // exactly one character.
    QString text = QString::fromLatin1(tail.data(), static_cast<qsizetype>(tail.size()));
    for (QChar& character : text) {
        const char16_t code = character.unicode();
        // Below 0x20 only newline and tab survive, and 0x7F to 0x9F are replaced as well; the
        // bytes 0x00 0x41 0x0D show as ".A.".
        if ((code < 0x20 && code != '\n' && code != '\t') || (code >= 0x7F && code < 0xA0))
            character = QLatin1Char('.');
    }
    return text;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

void Show(std::initializer_list<QWidget*> controls, bool visible)
{
    for (QWidget* control : controls)
        control->setVisible(visible);
}

// Messages arrive as bytes and are shown through the local encoding like every path.
void MessageBoxText(const std::string& text, QWidget* parent)
{
    MessageBox::show(Shown(text), parent);
}

} // namespace

// Builds and places all controls and fills the drive list. It then starts the folder list at the
// home folder, or at the root when that cannot be opened, and watches mounts. The timer is created
// stopped; it runs only while a worker runs.
CheckFilesPage::CheckFilesPage(const HostServices& host, CheckFilesHost& window, RunEngine& engine,
                               std::string programFolder, QWidget* parent)
    : QWidget(parent), m_host(host), m_window(window), m_engine(engine), m_programFolder(std::move(programFolder))
{
    setObjectName("CheckFilesPage");
    // Right clicks on result entries open file information through this function, with the page as
    // parent.
    m_showFileInfo = [this](const std::string& realPath) { ShowFileInfo(realPath, this); };
    BuildControls();
    PlaceControls();
    FillDriveList();
    const std::string start = Bytes(QDir::homePath());
    // setPath returns an errno value, 0 when the folder could be opened.
    if (DirList->setPath(start) != 0)
        DirList->setPath("/");
    SelectDriveOf(DirList->path());
    auto* mounts = new MountWatch(this);
    connect(mounts, &MountWatch::mountsChanged, this, &CheckFilesPage::OnMountsChanged);
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &CheckFilesPage::OnTimer);
}

// With a run still going, the destructor stops the run and waits for the worker. m_closing makes a
// finished signal handled during that wait skip OnRunDone, so no end-of-run steps touch the host
// window.
CheckFilesPage::~CheckFilesPage()
{
    if (m_thread) {
        // The window around the page is going: no end-of-run steps, only the worker's end.
        m_closing = true;
        m_timer->stop();
        // The observer stops answering before the stop is requested, the same order StopRunAndWait
        // keeps.
        m_observer->setAnswering(false);
        m_engine.requestStop();
        JoinWorker();
    }
    // The busy cursor set by StartRunLayout is otherwise restored only in EndOfRun, which a page
    // destroyed mid-run never reaches.
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
}

// Creates the controls of all three layouts at once with their design object names. It then hides
// those of the running and results layouts and connects the handlers.
void CheckFilesPage::BuildControls()
{
    LblForm1_Searching = MakeLabel(this, "LblForm1_Searching", "Files to be checked");
    TxtForm1_Searching = new QLineEdit(this);
    TxtForm1_Searching->setObjectName("TxtForm1_Searching");
    TxtForm1_Searching->setReadOnly(true);

    Label24 = MakeLabel(this, "Label24", "File Name");
    Text7 = new QLineEdit("*.*", this);
    Text7->setObjectName("Text7");
    FileList = new QListWidget(this);
    FileList->setObjectName("FileList");
    // The file list is filled by the loader, and its filled signal is passed on as the page's
    // fileListFilled.
    m_fileListLoader = new FileListLoader(*FileList, this);
    connect(m_fileListLoader, &FileListLoader::filled, this, &CheckFilesPage::fileListFilled);
    Label27 = MakeLabel(this, "Label27", "List Files of Type");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Label25 = MakeLabel(this, "Label25", "Directories");
    DirList = new FolderListBox(this);
    DirList->setObjectName("DirList");
    Label28 = MakeLabel(this, "Label28", "Drives");
    Drive1 = new QComboBox(this);
    Drive1->setObjectName("Drive1");
    ChkDir_SubDir = new QCheckBox("Include Sub Directories", this);
    ChkDir_SubDir->setObjectName("ChkDir_SubDir");
    ChkDir_SubDir->setChecked(true);
    Command12 = new QPushButton("&Check Selected Files", this);
    Command12->setObjectName("Command12");

    Text6 = new QPlainTextEdit(this);
    Text6->setObjectName("Text6");
    Text6->setReadOnly(true);
    Text6->setFocusPolicy(Qt::NoFocus);

    Frame10 = new QGroupBox(this);
    Frame10->setObjectName("Frame10");
    Label45 = MakeLabel(Frame10, "Label45", "Files to be scanned:");
    Label46 = MakeLabel(Frame10, "Label46", QString());
    Label47 = MakeLabel(Frame10, "Label47", "Size:");
    Label48 = MakeLabel(Frame10, "Label48", QString());
    Label49 = MakeLabel(Frame10, "Label49", "Files scanned:");
    Label50 = MakeLabel(Frame10, "Label50", QString());
    // The three count values are right-aligned and bold so the numbers line up under their
    // captions.
    for (QLabel* value : {Label46, Label48, Label50}) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
    }
    Label30 = MakeLabel(this, "Label30", "Searching...");
    CmdStop = new QPushButton("&Stop", this);
    CmdStop->setObjectName("CmdStop");

    Label1 = MakeLabel(this, "Label1", QString());
    Label1->setFrameShape(QFrame::Box);
    Label23 = MakeLabel(this, "Label23", "0%");
    Label23->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    lblProcent1 = MakeLabel(this, "lblProcent1", QString());
    lblProcent1->setFrameShape(QFrame::Box);
    lblProcent = MakeLabel(this, "lblProcent", "0%");
    lblProcent->setAlignment(Qt::AlignCenter);

    // One label per animation picture; OnTimer shows only the one the clock's frame names.
    for (int frame = 1; frame <= ElapsedClock::kFrames; ++frame) {
        QLabel* image = MakeLabel(this, nullptr, QString());
        image->setObjectName(QString("Image%1").arg(frame));
        Images[static_cast<std::size_t>(frame - 1)] = image;
    }
    Label31 = MakeLabel(this, "Label31", "Elapsed time :");
    Text2 = new QLineEdit("00:00:00", this);
    Text2->setObjectName("Text2");
    Text2->setReadOnly(true);
    Text2->setFocusPolicy(Qt::NoFocus);
    Text2->setAlignment(Qt::AlignCenter);

    Label22 = MakeLabel(this, "Label22",
                        "The files listed below contain date formatting and usage which will potentially cause errors "
                        "on and after 01/01/2000. Files may appear more than once.");
    Label8 = MakeLabel(this, "Label8",
                       "The files listed below contain date formatting and usage which will NOT cause errors on or "
                       "after 01/01/2000. If a file appears in both the list above and the list below, then the file "
                       "may be susceptible to a date error and should be corrected.");
    for (QLabel* heading : {Label22, Label8})
        heading->setWordWrap(true);
    LstForm1_Results = new QListWidget(this);
    LstForm1_Results->setObjectName("LstForm1_Results");
    LstForm2_Results = new QListWidget(this);
    LstForm2_Results->setObjectName("LstForm2_Results");
    // Paths that share a long folder differ at their end: cut in the middle, they stay apart.
    for (QListWidget* results : {LstForm1_Results, LstForm2_Results})
        results->setTextElideMode(Qt::ElideMiddle);
    Command2 = new QPushButton("Check more files", this);
    Command2->setObjectName("Command2");
    Command1 = new QPushButton("Diagnostic Results", this);
    Command1->setObjectName("Command1");
    LblStopped = MakeLabel(this, "LblStopped", QString());
    LblUnreadableFiles = MakeLabel(this, "LblUnreadableFiles", QString());
    LblUnreadableFolders = MakeLabel(this, "LblUnreadableFolders", QString());
    CmdUnreadable = new QPushButton("Show &List", this);
    CmdUnreadable->setObjectName("CmdUnreadable");

    // The design's first layout: the selection.
    Show({Text6, Frame10, Label30, CmdStop, Label1, ProgressBar1, Label23, lblProcent, lblProcent1, Label31, Text2,
          Label22, Label8, LstForm1_Results, LstForm2_Results, Command1, Command2, LblStopped, LblUnreadableFiles,
          LblUnreadableFolders, CmdUnreadable},
         false);
    for (QLabel* image : Images)
        image->hide();

    connect(Drive1, &QComboBox::activated, this, [this] { OnDrive1Change(); });
    connect(DirList, &FolderListBox::folderChosen, this, &CheckFilesPage::OnFolderActivated);
    connect(FileList, &QListWidget::itemClicked, this, &CheckFilesPage::OnFileListClick);
    connect(Text7, &QLineEdit::textChanged, this, &CheckFilesPage::OnText7Change);
    connect(Text7, &QLineEdit::returnPressed, this, &CheckFilesPage::OnText7Enter);
    connect(Combo1, &QComboBox::activated, this, &CheckFilesPage::OnCombo1Click);
    connect(Command12, &QPushButton::clicked, this, &CheckFilesPage::OnCheckSelectedFiles);
    connect(Command2, &QPushButton::clicked, this, &CheckFilesPage::OnCheckMoreFiles);
    connect(Command1, &QPushButton::clicked, this, &CheckFilesPage::OnDiagnosticResults);
    connect(CmdStop, &QPushButton::clicked, this, &CheckFilesPage::OnStop);
    // The dialog lists the unreadable entries gathered by the last run.
    connect(CmdUnreadable, &QPushButton::clicked, this,
            [this] { (new UnreadableListDialog(m_coverage.entries, this))->show(); });
    for (QListWidget* results : {LstForm1_Results, LstForm2_Results}) {
        connect(results, &QListWidget::itemDoubleClicked, this, [this, results] { OpenResultInHexViewer(*results); });
        // Right clicks on either list are caught through its viewport; see eventFilter.
        results->viewport()->installEventFilter(this);
    }
}

// Places every control in twips; the three layouts share the same area, and the hidden ones simply
// lie under the shown one.
void CheckFilesPage::PlaceControls()
{
    setMinimumSize(TwipsToPixelsX(kPageWidthTwips, this), TwipsToPixelsY(kPageHeightTwips, this));

    // Selection layout: file name and file list on the left, folders and drives beside them.
    PlaceInTwips(*LblForm1_Searching, 120, 120, 3000, 255);
    PlaceInTwips(*TxtForm1_Searching, 120, 390, 8040, 315);
    PlaceInTwips(*Label24, 120, 840, 2295, 255);
    PlaceInTwips(*Text7, 120, 1095, 2295, 315);
    PlaceInTwips(*FileList, 120, 1470, 2295, 2175);
    PlaceInTwips(*Label27, 120, 3780, 2295, 255);
    PlaceInTwips(*Combo1, 120, 4035, 2295, 315);
    PlaceInTwips(*Label25, 2580, 840, 2760, 255);
    PlaceInTwips(*DirList, 2580, 1095, 2760, 2550);
    PlaceInTwips(*Label28, 2580, 3780, 2760, 255);
    PlaceInTwips(*Drive1, 2580, 4035, 2760, 315);
    PlaceInTwips(*ChkDir_SubDir, 5520, 1095, 2640, 315);
    PlaceInTwips(*Command12, 5520, 1560, 2640, 495);

    // Running layout: the block being read, the counts, the clock and the progress.
    PlaceInTwips(*Text6, 120, 840, 4800, 2805);
    PlaceInTwips(*Frame10, 5160, 780, 3000, 1620);
    PlaceInTwips(*Label45, 120, 270, 1920, 255);
    PlaceInTwips(*Label46, 2040, 270, 840, 255);
    PlaceInTwips(*Label47, 120, 630, 2760, 255);
    PlaceInTwips(*Label48, 120, 885, 2760, 255);
    PlaceInTwips(*Label49, 120, 1245, 1920, 255);
    PlaceInTwips(*Label50, 2040, 1245, 840, 255);
    PlaceInTwips(*Label30, 5160, 2475, 3000, 255);
    PlaceInTwips(*Label31, 5160, 2850, 1560, 255);
    PlaceInTwips(*Text2, 6840, 2805, 1320, 315);
    PlaceInTwips(*CmdStop, 6840, 3240, 1320, 435);
    for (QLabel* image : Images)
        PlaceInTwips(*image, 5160, 3225, 480, 480);
    PlaceInTwips(*Label1, 120, 3840, 7455, 375);
    PlaceInTwips(*Label23, 3690, 3900, 900, 255);
    PlaceInTwips(*lblProcent1, 7620, 3840, 540, 375);
    PlaceInTwips(*lblProcent, 7635, 3900, 510, 255);

    // Results layout: the two lists under their headings, how far the run got and what it
    // could not read, and the buttons (the main window's Command17 goes between them).
    PlaceInTwips(*Label22, 120, 120, 8040, 495);
    PlaceInTwips(*LstForm1_Results, 120, 645, 8040, 1275);
    PlaceInTwips(*Label8, 120, 1980, 8040, 735);
    PlaceInTwips(*LstForm2_Results, 120, 2745, 8040, 1035);
    PlaceInTwips(*LblStopped, 120, 3810, 8040, 255);
    PlaceInTwips(*LblUnreadableFiles, 120, 4080, 3000, 255);
    PlaceInTwips(*LblUnreadableFolders, 3180, 4080, 3000, 255);
    PlaceInTwips(*CmdUnreadable, 6600, 4065, 1560, 330);
    PlaceInTwips(*Command2, 120, 4410, 2040, 435);
    PlaceInTwips(*Command1, 6120, 4410, 2040, 435);

    // The pictures are drawn at the label size just placed, so this must follow the PlaceInTwips
    // calls above.
    const int pictureSize = Images[0]->width();
    for (int frame = 1; frame <= ElapsedClock::kFrames; ++frame)
        Images[static_cast<std::size_t>(frame - 1)]->setPixmap(BusyPicture(frame, pictureSize));
    // The percentage label lies under the bar; lblProcent in its frame shows the number.
    Label23->lower();
    Label1->lower();
    lblProcent->raise();
}

// Rebuilding the drive list clears its selection, so the drive of the folder list's folder is
// selected again, without the drive warnings.
void CheckFilesPage::OnMountsChanged()
{
    FillDriveList();
    SelectDriveOf(DirList->path());
}

// Each entry's data is its root as bytes, which DriveOf and SelectDriveOf compare against; a
// readable volume name is appended in brackets, and floppies are not asked for theirs.
void CheckFilesPage::FillDriveList()
{
    Drive1->clear();
    for (const DriveEntry& drive : m_host.volumes.ListDrives()) {
        QString text = Shown(drive.root);
        if (!drive.floppy) {
            const VolumeInformation volume = m_host.volumes.GetVolumeInformation(drive.root);
            if (volume.readable && !volume.volumeName.empty())
                text += " [" + Shown(volume.volumeName) + "]";
        }
        Drive1->addItem(text, QByteArray::fromStdString(drive.root));
        Drive1->setItemData(Drive1->count() - 1, drive.floppy, kFloppyRole);
    }
}

// ---- Start-up steps ----

void CheckFilesPage::ClearIncludeSubDirs()
{
    m_includeSubDirs = false;
}

// The entries are captions only; OnCombo1Click maps their position to the patterns actually used.
void CheckFilesPage::FillFileTypeList()
{
    Combo1->clear();
    Combo1->addItem("All (*.*)");
    Combo1->addItem("*.md*;*.xl*;*.wk*;*.db*;*.do*");
    Combo1->addItem("*.exe; *.com; *.dll; *.vbx; *.ocx; *.oca");
    Combo1->setCurrentIndex(0);
}

void CheckFilesPage::ListSystemAndReadOnlyFiles()
{
    // From here the file list also shows read-only and system files, and it is loaded again at
    // once.
    m_listReadOnlyAndSystem = true;
    RefreshFileList();
}

void CheckFilesPage::ResetFindingCounters()
{
    m_scanState.RemedialCount = 0;
    m_scanState.SafeCount = 0;
}

// The frame and percentage under the progress bar stay hidden until a run shows them.
void CheckFilesPage::PrepareProgressDisplays()
{
    Label1->hide();
    Label23->hide();
    // Centred on the page's design width: the page may not have its final size yet.
    Label23->move((minimumWidth() - Label23->width()) / 2, Label23->y());
}

void CheckFilesPage::PlaceProgressBar()
{
    // The bar takes Label1's place and height, so it must run after PlaceControls.
    ProgressBar1->setGeometry(Label1->x(), Label1->y(), TwipsToPixelsX(kProgressBarWidthTwips, this),
                              Label1->height());
}

// Fires the handlers the folder list and the name box would fire, so the path box and the file
// list match the controls.
void CheckFilesPage::RunSelectionChangeHandlers()
{
    OnDirListChange();
    OnText7Change();
}

// ---- The selection controls ----

std::string CheckFilesPage::DriveOf(const std::string& folder) const
{
    // Picks the longest drive root that begins the folder, so a mounted volume wins over the one
    // it sits on. With roots "/" and "/media/usb/", the folder /media/usb/docs gives
    // "/media/usb/". The result is empty when no root matches.
    const std::string withSlash = WithTrailingSlash(folder);
    std::string best;
    for (int index = 0; index < Drive1->count(); ++index) {
        const std::string root = Drive1->itemData(index).toByteArray().toStdString();
        if (withSlash.compare(0, root.size(), root) == 0 && root.size() > best.size())
            best = root;
    }
    return best;
}

void CheckFilesPage::SelectDriveOf(const std::string& folder)
{
    const int index = Drive1->findData(QByteArray::fromStdString(DriveOf(folder)));
    // A negative index, for a root no entry holds, leaves the selection as it is.
    if (index >= 0)
        Drive1->setCurrentIndex(index);   // activated() is the user's choice only: no warnings here
}

// Moves the folder list to the folder, falling back to the drive's root when the folder fails for
// a reason other than a device that is not ready. A not-ready device asks Retry or Cancel and
// loops on Retry; any other failure reports access denied. On failure, the drive selection returns
// to the folder list's drive and false tells callers to skip OnDirListChange.
bool CheckFilesPage::SetDirListOnDrive(const std::string& root, const std::string& folder)
{
    const DriveKind kind = m_host.volumes.GetDriveType(root);
    const int driveIndex = Drive1->findData(QByteArray::fromStdString(root));
    const bool floppy = driveIndex >= 0 && Drive1->itemData(driveIndex, kFloppyRole).toBool();
    while (true) {
        int error = DirList->setPath(folder);
        // The root is not tried a second time when the folder already is the root.
        if (error != 0 && WithTrailingSlash(folder) != root && !IsDeviceNotReady(error, kind, floppy))
            error = DirList->setPath(root);
        if (error == 0)
            return true;
        if (IsDeviceNotReady(error, kind, floppy)) {
            if (MessageBox::show(Shown(MissingMediaText(root)), this, MessageBox::Buttons::RetryCancel) ==
                MessageBox::Answer::Retry)
                continue;
        } else {
            MessageBoxText(AccessDeniedInDriveText(root), this);
        }
        SelectDriveOf(DirList->path());
        return false;
    }
}

// Warns before moving to a removable, network or CD drive. Only a network drive is refused with
// false, and the drive list goes back to the current folder's drive. Every other kind returns
// true.
bool CheckFilesPage::WarnForDrive(const std::string& root)
{
    switch (m_host.volumes.GetDriveType(root)) {
    case DriveKind::Removable:
        MessageBoxText(RemovableMediaText(), this);
        return true;
    case DriveKind::Remote:
        MessageBoxText(RemoteDriveText(), this);
        // The selection stays on the folder list's drive.
        SelectDriveOf(DirList->path());
        return false;
    case DriveKind::CdRom:
        MessageBoxText(ReadOnlyMediaText(), this);
        return true;
    default:
        return true;
    }
}

// Connected to activated, so only a choice made by the user in the drive list reaches here.
void CheckFilesPage::OnDrive1Change()
{
    const std::string root = Drive1->currentData().toByteArray().toStdString();
    if (root == DriveOf(DirList->path()))
        return;   // the same drive again: nothing changed
    if (!WarnForDrive(root))
        return;
    // The drive's current folder is where the folder list last was on it.
    const auto remembered = m_driveFolders.find(root);
    // A drive not visited yet starts at its root.
    if (SetDirListOnDrive(root, remembered != m_driveFolders.end() ? remembered->second : root))
        OnDirListChange();
}

void CheckFilesPage::OnFolderActivated(const std::string& folder)
{
    // A folder on another volume (a mount point entered, or one left) is a change of drive.
    const std::string root = DriveOf(folder);
    if (root != DriveOf(DirList->path())) {
        if (WarnForDrive(root) && SetDirListOnDrive(root, folder))
            OnDirListChange();
        return;
    }
    // setPath's errno value is turned into the system's text for the box.
    if (const int error = DirList->setPath(folder); error != 0) {
        MessageBox::show(Shown(folder) + "\r\n" + QString::fromLocal8Bit(std::strerror(error)), this);
        return;
    }
    OnDirListChange();
}

// Remembers the folder as its drive's last folder, keeps the drive list in step, reloads the file
// list and shows the bare path. Callers that want the name appended call OnText7Change after it.
void CheckFilesPage::OnDirListChange()
{
    const std::string& path = DirList->path();
    m_driveFolders[DriveOf(path)] = path;
    SelectDriveOf(path);
    RefreshFileList();
    TxtForm1_Searching->setText(Shown(path));
}

void CheckFilesPage::RefreshFileList()
{
    // Until start-up switches the filter on, read-only files are left out.
    m_fileListLoader->Load(DirList->path(), m_fileListPattern, m_listReadOnlyAndSystem);
}

bool CheckFilesPage::fileListLoading() const
{
    return m_fileListLoader->loading();
}

// Keeps the item's name bytes together with its text. setText then fires OnText7Change, and
// TypedName uses the bytes only while the box still shows that exact text.
void CheckFilesPage::OnFileListClick()
{
    if (QListWidgetItem* item = FileList->currentItem()) {
        m_pickedName = item->data(FileListLoader::kNameRole).toByteArray().toStdString();
        m_pickedText = item->text();
        Text7->setText(m_pickedText);
    }
}

std::string CheckFilesPage::TypedName() const
{
    // A name picked in the file list goes to the run as the folder holds it, whatever its text.
    if (!m_pickedName.empty() && Text7->text() == m_pickedText)
        return m_pickedName;
    // Typed text, or an edited pick, goes to the engine converted through the local encoding.
    return Bytes(Text7->text());
}

void CheckFilesPage::OnText7Change()
{
    const std::string& path = DirList->path();
    // One slash joins folder and name, none when the folder already ends in one: "/" and "a.txt"
    // give "/a.txt".
    const QString separator = path.empty() || path.back() == '/' ? QString() : QStringLiteral("/");
    TxtForm1_Searching->setText(Shown(path) + separator + Text7->text());
}

// Enter either moves to a typed folder or turns the name into the file list's filter; any other
// text is ignored.
void CheckFilesPage::OnText7Enter()
{
    const std::string text = Bytes(Text7->text());
    // A folder's path moves the folder list there, as a folder chosen in it would.
    const std::string folder = !text.empty() && text.front() == '/' ? text : WithTrailingSlash(DirList->path()) + text;
    struct stat status {};
    if (!text.empty() && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        OnFolderActivated(folder);
        // The box goes back to the filter in use, since the folder's name was not a file name.
        Text7->setText(Shown(m_fileListPattern));
        return;
    }
    // Only a name ending in ".*" or in a dot and three characters changes the filter.
    if (!MatchesLike(text, "*[.][*]") && !MatchesLike(text, "*[.]???") && !MatchesLike(text, "[*][.]???"))
        return;
    // The filter becomes a star followed by the name's last four characters: "report.doc" gives
    // "*.doc".
    m_fileListPattern = "*" + text.substr(text.size() - std::min<std::size_t>(4, text.size()));
    RefreshFileList();
}

// Any index outside 0 to 2 is ignored. The chosen pattern is also written into the name box, which
// fires OnText7Change.
void CheckFilesPage::OnCombo1Click(int index)
{
    static const char* const kPatterns[] = {"*.*", "*.md*;*.xl*;*.wk*;*.db*;*.do*",
                                            "*.exe;*.com;*.dll;*.vbx;*.ocx;*.oca"};
    if (index < 0 || index > 2)
        return;
    m_fileListPattern = kPatterns[index];
    RefreshFileList();
    Text7->setText(QString::fromLatin1(kPatterns[index]));
}

void CheckFilesPage::SetPercentCaption(const QString& caption)
{
    Label23->setText(caption);
    lblProcent->setText(caption);   // the copy in its frame follows every change
}

// ---- The run ----

void CheckFilesPage::OnCheckSelectedFiles()
{
    // One run at a time: a click while a worker exists does nothing.
    if (m_thread)
        return;
    // The selection is copied into the worker's lambda, so later changes to the controls cannot
    // reach the running engine.
    RunSelection selection;
    selection.folder = DirList->path();
    selection.typedText = TypedName();
    selection.fileListPattern = m_fileListPattern;
    selection.includeSubDirs = ChkDir_SubDir->isChecked();
    try {
        // The pattern is parsed only to refuse a bad one before the layout changes; the parsed
        // object is dropped.
        const PatternList patterns(selection.fileListPattern);
    } catch (const InvalidPattern& error) {
        MessageBoxText(std::string("The file pattern cannot be used, so no file was checked:\r\n") + error.what(),
                       this);
        return;
    }

    // From here the page is in the running layout, and every value the worker fills or the results
    // show is reset for this run.
    StartRunLayout();
    m_includeSubDirs = selection.includeSubDirs;
    m_summary = RunSummary{};
    m_runError.clear();
    m_meter.Reset(0);
    m_reach = RunReach{};
    m_coverage = RunCoverage{};
    m_countShown.invalidate();
    // The observer gathers what the worker reports and shows its boxes through these two
    // functions. One is a plain message; the other is a missing-media question where Retry gives
    // true.
    m_observer = std::make_unique<PageRunObserver>(
        *this, PageRunObserver::Boxes{
                   [this](const std::string& text) { MessageBoxText(text, this); },
                   [this](const std::string& mountPoint) {
                       return MessageBox::show(Shown(MissingMediaText(mountPoint)), this,
                                               MessageBox::Buttons::RetryCancel) == MessageBox::Answer::Retry;
                   }});
    // A stop requested during an earlier run is cleared before the new worker starts.
    m_engine.ResetStop();
    // The worker writes m_summary and m_runError, which the GUI thread reads only after finished.
    // An exception turns into a run that ran and ended by error, its text kept for a box.
    m_thread = QThread::create([this, selection] {
        try {
            m_summary = m_engine.Run(selection, m_scanState, *m_observer);
        } catch (const std::exception& error) {
            m_summary = RunSummary{};
            m_summary.ran = true;
            m_summary.endedByError = true;
            m_runError = error.what();
        }
    });
    m_thread->setObjectName("ScanWorker");
    // finished is handled on the page's thread, where OnRunDone joins the worker and ends the run.
    connect(m_thread, &QThread::finished, this, &CheckFilesPage::OnRunDone);
    // The timer runs for as long as the worker does; OnRunDone stops it.
    m_timer->start();
    m_thread->start();
}

// Switches to the running layout. The busy cursor is set and the pages are locked. The clock and
// the first animation picture start, and the window's other buttons are disabled or hidden. The
// counts are emptied and the selection controls are hidden.
void CheckFilesPage::StartRunLayout()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // m_cursorSet pairs this override with the single restore in EndOfRun or in the destructor.
    m_cursorSet = true;
    m_window.SetPagesEnabled(false);

    m_clock.Start(SecondsSinceMidnight());

    Label31->show();
    Text2->setText(QString::fromStdString(m_clock.text()));
    Text2->show();
    Show({Combo1, Drive1}, false);
    Show({Images[0], ProgressBar1, Label1, Label23, lblProcent, lblProcent1}, true);

    m_window.HideFullReport();
    m_window.SetCloseEnabled(false);
    m_window.SetReportsEnabled(false);
    m_window.SetCleanDatabaseVisible(false);

    for (QLabel* value : {Label46, Label48, Label50})
        value->clear();
    Frame10->show();
    Label30->setText("Searching...");
    CmdStop->setEnabled(true);
    CmdStop->show();

    LblForm1_Searching->setText("Scanning");
    Show({Command12, ChkDir_SubDir, Label24, Text7, Label25, DirList, FileList, Label27, Label28}, false);
    Text6->clear();
    Text6->show();
}

void CheckFilesPage::OnStop()
{
    if (!m_thread)
        return;
    // The engine is only asked to stop; the running layout stays until finished arrives.
    m_engine.requestStop();
    // The file in progress is finished (or rolled back) first, which can take a moment.
    CmdStop->setEnabled(false);
    Label30->setText("Stopping...");
    Label30->show();
}

// Every 100 ms, applies the worker's gathered changes and refreshes the elapsed time when its text
// changed. When the clock names a frame (0 meaning no change), only that picture is shown.
void CheckFilesPage::OnTimer()
{
    if (m_observer)
        ApplyChanges(m_observer->TakeChanges());
    const ElapsedClock::Tick tick = m_clock.TickClock(SecondsSinceMidnight());
    if (tick.textChanged)
        Text2->setText(QString::fromStdString(m_clock.text()));
    if (tick.frame != 0) {
        for (QLabel* image : Images)
            image->hide();
        Images[static_cast<std::size_t>(tick.frame - 1)]->show();
    }
}

// Every part of the changes is optional and only the parts present touch the page; results and
// unreadable entries are appended in the order gathered.
void CheckFilesPage::ApplyChanges(RunDisplayChanges changes)
{
    if (changes.searching)
        TxtForm1_Searching->setText(Shown(*changes.searching));
    if (changes.blockTail)
        Text6->setPlainText(BlockText(*changes.blockTail));
    if (changes.countingStarted)
        m_clock.RestartAnimation();
    // Once Stop has been pressed, Label30 keeps showing "Stopping..." instead of following the
    // counting state.
    if (changes.counting && CmdStop->isEnabled())
        Label30->setVisible(*changes.counting);
    // A running count is shown at most every 250 ms and never over final counts in the same batch;
    // with batches 100 ms apart, about every third one reaches the frame.
    if (changes.countedSoFar && !changes.counts &&
        (!m_countShown.isValid() || m_countShown.hasExpired(kCountShownMilliseconds))) {
        m_countShown.start();
        Label46->setText(QString::number(changes.countedSoFar->files));
        Label48->setText(Shown(FormatByteCount(changes.countedSoFar->bytes, m_host.locale.ThousandsSeparator())) +
                         " bytes");
    }
    // Final counts also reset the scanned count to "0" and are kept in m_reach for the end-of-run
    // text.
    if (changes.counts) {
        Label46->setText(QString::number(changes.counts->files));
        // A count over the tree writes its size without the full stop.
        Label48->setText(Shown(FormatByteCount(changes.counts->bytes, m_host.locale.ThousandsSeparator())) +
                         (changes.counts->treeCount ? " bytes" : " bytes."));
        Label50->setText("0");
        m_reach.filesCounted = changes.counts->files;
    }
    if (changes.filesScanned)
        Label50->setText(QString::number(*changes.filesScanned));
    // The meter turns bytes done into a shown percentage. The captions are rewritten when the
    // percentage changed or when Label23 no longer shows it.
    if (changes.progress) {
        m_meter.setTotalBytes(static_cast<double>(changes.progress->totalBytes));
        const bool changed = m_meter.ShowProgress(static_cast<double>(changes.progress->bytesDone));
        if (changed || Label23->text() != QString("%1%").arg(m_meter.shown()))
            SetPercentCaption(QString("%1%").arg(m_meter.shown()));
        ProgressBar1->setValue(m_meter.shown());
    }
    for (const ResultEntry& entry : changes.remedial)
        AddResult(*LstForm1_Results, entry.displayPath, entry.realPath);
    for (const ResultEntry& entry : changes.safe)
        AddResult(*LstForm2_Results, entry.displayPath, entry.realPath);
    for (UnreadableEntry& entry : changes.unreadable)
        m_coverage.entries.push_back(std::move(entry));
}

// Waits in 20 ms steps while handling all but user input, so boxes the worker waits on can still
// be answered. The thread object is then deleted, and a null m_thread marks the page as having no
// run.
void CheckFilesPage::JoinWorker()
{
    if (!m_thread)
        return;
    // A box the worker waits for is answered by the event loop, so wait with it running.
    while (m_thread && !m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    delete m_thread;
    m_thread = nullptr;
}

// Runs on the page's thread after the worker finished. It joins the worker, stops the timer and
// applies the last changes before dropping the observer. It then copies the run's summary into
// what the page shows.
void CheckFilesPage::OnRunDone()
{
    if (!m_thread || m_closing)
        return;   // already ended by StopRunAndWait, or the page is going
    JoinWorker();
    m_timer->stop();
    ApplyChanges(m_observer->TakeChanges());
    m_observer.reset();
    m_reach.stopped = m_summary.stopped;
    m_reach.filesDone = m_summary.FilesChecked;
    m_reach.bytesDone = m_summary.BytesScanned;
    m_reach.totalBytes = m_summary.TotalBytes;
    m_coverage.unreadableFiles = m_summary.unreadableFiles;
    m_coverage.unreadableFolders = m_summary.unreadableFolders;
    // The totals for the Diagnostic Results dialog change only for a run that ran; m_reach and
    // m_coverage, shown on the page, change after every run.
    if (m_summary.ran) {
        m_totals.FilesChecked = m_summary.FilesChecked;
        m_totals.BytesScanned = m_summary.BytesScanned;
        m_totals.reach = m_reach;
        m_totals.coverage = m_coverage;
    }
    // A run that ended on an error still gives the page back, after saying why.
    if (!m_runError.empty())
        MessageBoxText(m_runError, this);
    EndOfRun();
}

// Ends a run from outside the page and returns only after the end-of-run steps. OnRunDone, called
// with m_thread still set, does the joining and finishing. A finished signal that arrives later
// finds m_thread null and returns.
void CheckFilesPage::StopRunAndWait()
{
    if (!m_thread)
        return;
    m_observer->setAnswering(false);
    m_engine.requestStop();
    while (m_thread && !m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    OnRunDone();
}

// Turns the page to its results layout and gives the window its controls back. A store error while
// refilling the company list is shown, and the remaining steps still run.
void CheckFilesPage::EndOfRun()
{
    try {
        m_window.FillOwnerList();
    } catch (const StoreError& error) {
        MessageBoxText(error.what(), this);
    }
    m_window.MarkChartsStale();
    // The elapsed time is kept as the clock box shows it, for the Diagnostic Results dialog.
    m_totals.ElapsedText = Bytes(Text2->text());
    Show({Label1, Label23, ProgressBar1, lblProcent, lblProcent1}, false);
    m_window.SetPagesEnabled(true);
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    m_includeSubDirs = false;
    for (QLabel* image : Images)
        image->hide();
    Show({Text2, Label31, Text6, LblForm1_Searching, TxtForm1_Searching, Label30, CmdStop}, false);
    Show({Label22, Label8, Command2, Command1, LstForm1_Results, LstForm2_Results}, true);
    ShowRunEnd();
    m_window.SetCloseEnabled(true);
    m_window.SetReportsEnabled(true);
    m_window.EnableSummaryPage();
    Frame10->hide();
    // Tells the owner the run is over and the page shows its results.
    emit runFinished();
}

// The stopped line appears only when StoppedRunText gives text; Show List is enabled only when
// unreadable entries were gathered.
void CheckFilesPage::ShowRunEnd()
{
    const QString stopped = StoppedRunText(m_reach, m_host.locale.ThousandsSeparator());
    LblStopped->setText(stopped);
    LblStopped->setVisible(!stopped.isEmpty());
    LblUnreadableFiles->setText(UnreadableFilesText(m_coverage.unreadableFiles));
    LblUnreadableFolders->setText(UnreadableFoldersText(m_coverage.unreadableFolders));
    Show({LblUnreadableFiles, LblUnreadableFolders, CmdUnreadable}, true);
    CmdUnreadable->setEnabled(!m_coverage.entries.empty());
}

// Returns to the selection layout with an empty path box, 0% and an empty bar; the two handlers
// then refill the path box and the file list.
void CheckFilesPage::OnCheckMoreFiles()
{
    Show({Label22, Label8, Command2, Command1, LstForm1_Results, LstForm2_Results, LblStopped, LblUnreadableFiles,
          LblUnreadableFolders, CmdUnreadable},
         false);
    Show({LblForm1_Searching, TxtForm1_Searching}, true);
    LblForm1_Searching->setText("Files to be checked");
    Show({Command12, ChkDir_SubDir, Label24, Text7, Label25, DirList, FileList, Label27, Label28, Combo1, Drive1},
         true);
    TxtForm1_Searching->clear();
    SetPercentCaption("0%");
    // The bar starts the next run empty, like its percentage.
    ProgressBar1->setValue(0);
    OnDirListChange();
    OnText7Change();
    // Clean Database reappears only when the window finds something to clean; the wait cursor
    // covers just that check.
    bool full = false;
    {
        const WaitCursor hourglass;
        full = m_window.isFullDB();
    }
    if (full)
        m_window.SetCleanDatabaseVisible(true);
}

void CheckFilesPage::OnDiagnosticResults()
{
    // Only one dialog at a time: while m_summaryDialog is set, the dialog is brought forward
    // instead of being opened again.
    if (m_summaryDialog) {
        m_summaryDialog->raise();
        m_summaryDialog->activateWindow();
        return;
    }
    // The dialog gets the counts and the totals of the last run that ran, plus a function through
    // which it turns the window's Reports button off and on.
    const SummaryValues values{m_scanState.RemedialCount, m_scanState.SafeCount, m_totals.FilesChecked,
                               m_totals.BytesScanned, m_totals.ElapsedText, m_totals.reach, m_totals.coverage};
    const SummarySettings settings{m_host.winIniPath, m_programFolder, m_host.locale.DateSeparator(),
                                   m_host.locale.ThousandsSeparator()};
    m_summaryDialog = new FrmSummary(
        values, settings, [this](bool enabled) { m_window.SetReportsEnabled(enabled); }, window());
    m_summaryDialog->show();
}

// ---- The result lists ----

void CheckFilesPage::AddResult(QListWidget& list, const std::string& displayPath, const std::string& realPath)
{
    // The shown text may be cut in the middle, so the tooltip carries it whole, and the item keeps
    // the real path's bytes.
    auto* item = new QListWidgetItem(Shown(displayPath), &list);
    item->setToolTip(item->text());
    item->setData(kRealPathRole, QByteArray::fromStdString(realPath));
}

void CheckFilesPage::OpenResultInHexViewer(QListWidget& list)
{
    const QListWidgetItem* item = list.currentItem();
    if (!item)
        return;
    const std::string realPath = item->data(kRealPathRole).toByteArray().toStdString();
    // A non-empty answer is the problem's text, shown in a box.
    const std::string problem = OpenInHexViewer(realPath, m_programFolder, m_host.launcher);
    if (!problem.empty())
        MessageBoxText(problem, this);
}

// Opens file information for every selected entry, in list order.
void CheckFilesPage::ShowInformationOfSelected(QListWidget& list)
{
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* item = list.item(row);
        if (item->isSelected())
            m_showFileInfo(item->data(kRealPathRole).toByteArray().toStdString());
    }
}

// A right press on either results list's viewport makes the entry under the pointer current, shows
// information for the selected entries and is consumed. Every other event goes on as usual.
bool CheckFilesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            for (QListWidget* results : {LstForm1_Results, LstForm2_Results}) {
                if (watched != results->viewport())
                    continue;
                // The entry under the pointer is the one the user means.
                if (QListWidgetItem* item = results->itemAt(press->position().toPoint()))
                    results->setCurrentItem(item);
                ShowInformationOfSelected(*results);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quernal
