/*
 * A Qt tool window for logging in, adding a user and deleting one, all against a UserTable over
 * the Log database. One set of widgets serves all three modes: SetMode lays them out from a
 * ModeLayout in twips and sets MnuActive, which sends OK to LoginOk or AddOrDeleteOk. The main
 * window stays disabled until Finish. A close before an accepted login emits loginCancelled; an
 * accepted login stores the Identity and emits loginAccepted with whether the history is full. A
 * timer blinks a circle while LogEmpty is set, and leaving the computer box runs the check early.
 */
#include "audit/auth/FrmAuth.h"

#include "audit/auth/AuthMessages.h"
#include "audit/store/AuditCleaning.h"
#include "audit/store/StoreError.h"
#include "audit/widgets/MessageBox.h"
#include "audit/widgets/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quernal {

namespace {

// The window sizes below are outer sizes, as the form's own sizes always were: they include
// the caption, the menu bar and the borders, which take this much of them.
constexpr int kNonClientWidth = 90;
constexpr int kNonClientHeight = 690;

const QColor kBackground(0xFF, 0xFF, 0xC0);   // light yellow
const QColor kPanel(0xF0, 0xE0, 0xA0);
const QColor kLoginLabels(Qt::black);
const QColor kAddLabels(0x00, 0x80, 0x00);
const QColor kDeleteLabels(0xC0, 0x40, 0x00);

// Holds, for each mode, the caption, the outer height and width in twips, the label colour, the OK
// button's caption, width and place, and where Cancel and the circle go. Places are stored top
// then left here but passed to PlaceInTwips left first.
struct ModeLayout {
    const char* caption;
    int height;
    int width;
    QColor labels;
    const char* okCaption;
    int okWidth, okTop, okLeft;
    int cancelTop, cancelLeft;
    int shapeTop, shapeLeft;
};

// The fields follow ModeLayout order. For login, the OK button is 1095 twips wide at left 1320,
// top 1560, beside Cancel at left 2520 on the same row.
const ModeLayout kLoginLayout{"Authorisation", 2685, 3840, kLoginLabels, "OK", 1095, 1560, 1320, 1560, 2520, 1680, 50};
const ModeLayout kAddLayout{"Add New User", 2200, 5820, kAddLabels, "&Add New User", 1695, 165, 3840, 720, 3840, 270, 3600};
const ModeLayout kDeleteLayout{"Delete User", 2268, 5820, kDeleteLabels, "&Delete User", 1695, 165, 3840, 720, 3840, 270, 3600};

constexpr int kButtonHeight = 375;
constexpr int kCancelWidth = 1095;
constexpr int kShapeSize = 195;

// The small filled green circle that blinks while nobody is registered.
class Circle : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The ellipse is inset by one pixel so its one-pixel outline is not cut off at the widget's
    // edge.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(0x00, 0xC0, 0x00));
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }
};

// The lines are joined with CR LF, the line break the message box is given.
QString Joined(const std::vector<std::string>& lines)
{
    QStringList joined;
    for (const std::string& line : lines)
        joined << QString::fromStdString(line);
    return joined.join(QStringLiteral("\r\n"));
}

// Gives the box's text in the form ids are stored in.
std::string Normalised(const QLineEdit* box)
{
    return NormaliseId(box->text().toStdString());
}

} // namespace

// A parentless tool window that is deleted on close, so the destructor runs after every close and
// enables the main window again.
FrmAuth::FrmAuth(Database& log, Identity& identity, std::function<std::string()> computerName, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_log(log), m_users(log),
      m_identity(identity), m_computerName(std::move(computerName)), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("FrmAuth"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    m_mnuDelete = file->addAction(QStringLiteral("&Delete"));
    m_mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    m_mnuCancel = file->addAction(QStringLiteral("&Cancel"));
    m_mnuCancel->setObjectName(QStringLiteral("mnuCancel"));
    layout->setMenuBar(menuBar);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    layout->addWidget(client);

    m_picture1 = new QWidget(client);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setAutoFillBackground(true);
    QPalette panel = m_picture1->palette();
    panel.setColor(QPalette::Window, kPanel);
    m_picture1->setPalette(panel);
    PlaceInTwips(*m_picture1, 120, 120, 3480, 1320);

    // Builds one label-and-box row; top is the box's top, and the label sits 30 twips lower. Each
    // box gets this form's event filter, which selects all on focus and runs the computer box's
    // focus-out check.
    auto makeRow = [&](const char* labelName, const char* caption, const char* boxName, int top, QLabel*& label,
                       QLineEdit*& box) {
        label = new QLabel(QString::fromLatin1(caption), m_picture1);
        label->setObjectName(QString::fromLatin1(labelName));
        PlaceInTwips(*label, 90, top + 30, 1320, 285);
        box = new QLineEdit(m_picture1);
        box->setObjectName(QString::fromLatin1(boxName));
        PlaceInTwips(*box, 1440, top, 1920, 315);
        box->installEventFilter(this);
    };
    makeRow("Label1", "User ID :", "Text1", 120, m_label1, m_text1);
    makeRow("Label2", "Auth Code :", "Text2", 510, m_label2, m_text2);
    makeRow("Label3", "Computer ID :", "Text3", 900, m_label3, m_text3);
    m_text2->setEchoMode(QLineEdit::Password);
    m_text2->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    m_command3 = new QPushButton(QStringLiteral("Add User"), client);
    m_command3->setObjectName(QStringLiteral("Command3"));
    PlaceInTwips(*m_command3, 300, 1560, 975, kButtonHeight);
    // Stays disabled until a focus-out of the computer box finds a valid login.
    m_command3->setEnabled(false);
    m_command1 = new QPushButton(client);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command2 = new QPushButton(QStringLiteral("&Cancel"), client);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_shape1 = new Circle(client);
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    m_shape1->hide();
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // The circle toggles on each tick, so it shows for 500 ms and hides for 500 ms.
    m_timer1->setInterval(500);

    connect(m_command1, &QPushButton::clicked, this, &FrmAuth::OkClicked);
    connect(m_command2, &QPushButton::clicked, this, &FrmAuth::CancelClicked);
    connect(m_mnuCancel, &QAction::triggered, this, &FrmAuth::CancelClicked);
    connect(m_command3, &QPushButton::clicked, this, [this] { SetMode(Mode::AddUser); });
    connect(m_mnuDelete, &QAction::triggered, this, [this] { SetMode(Mode::DeleteUser); });
    connect(m_text1, &QLineEdit::returnPressed, this, [this] { m_text2->setFocus(); });
    connect(m_text2, &QLineEdit::returnPressed, this, [this] { m_text3->setFocus(); });
    // Enter moves along the three boxes; in the last one it presses OK.
    connect(m_text3, &QLineEdit::returnPressed, this, [this] {
        OkClicked();
        Text3Focus = false;
    });
    connect(m_timer1, &QTimer::timeout, this, &FrmAuth::Blink);

    // Login is laid out first; Load may then switch to AddUser when nobody is registered yet.
    SetMode(Mode::Login);
    Load();
}

FrmAuth::~FrmAuth()
{
    // The dialog may go without Cancel or a login (the program ends): the main window must
    // not stay disabled behind it.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
}

// Asks the callback each time rather than keeping a value.
QString FrmAuth::NameofPC() const
{
    return QString::fromStdString(m_computerName());
}

// Prefills the computer id and disables the main window. With an empty user table it opens in
// AddUser with LogEmpty set, so the circle blinks. The timer starts either way; Blink keeps the
// circle hidden once LogEmpty is false.
void FrmAuth::Load()
{
    m_text3->setText(NameofPC());
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    Centre();
    if (m_users.isEmpty()) {
        LogEmpty = true;
        SetMode(Mode::AddUser);
    }
    Text3Focus = true;
    m_timer1->start();
}

void FrmAuth::SetMode(Mode mode)
{
    m_mode = mode;
    const ModeLayout& layout = mode == Mode::Login ? kLoginLayout : mode == Mode::AddUser ? kAddLayout : kDeleteLayout;
    setWindowTitle(QString::fromLatin1(layout.caption));
    // The client size is the outer size less the non-client allowance, e.g. for login 3840 - 90 =
    // 3750 by 2685 - 690 = 1995 twips, converted to pixels for this widget.
    const QSize client(TwipsToPixelsX(layout.width - kNonClientWidth, this),
                       TwipsToPixelsY(layout.height - kNonClientHeight, this));
    findChild<QWidget*>(QStringLiteral("client"))->setFixedSize(client);
    for (QLabel* label : {m_label1, m_label2, m_label3}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, layout.labels);
        label->setPalette(palette);
    }
    m_command1->setText(QString::fromLatin1(layout.okCaption));
    PlaceInTwips(*m_command1, layout.okLeft, layout.okTop, layout.okWidth, kButtonHeight);
    PlaceInTwips(*m_command2, layout.cancelLeft, layout.cancelTop, kCancelWidth, kButtonHeight);
    PlaceInTwips(*m_shape1, layout.shapeLeft, layout.shapeTop, kShapeSize, kShapeSize);
    adjustSize();
    // Fixing the window to its size hint keeps it from being resized away from the layout.
    setFixedSize(sizeHint());

    // OkClicked and Text3LostFocus test MnuActive, not m_mode.
    MnuActive = mode != Mode::Login;
    // Registering is offered from the login layout only; the other layouts are too short for it.
    m_command3->setVisible(mode == Mode::Login);
    m_mnuCancel->setText(QStringLiteral("&Cancel"));
    m_text1->clear();
    m_text2->clear();
    // Deleting asks for the computer id to be typed; login and add start with this PC's name.
    if (mode == Mode::Login || mode == Mode::AddUser)
        m_text3->setText(NameofPC());
    else
        m_text3->clear();
    m_text1->setFocus();
    // Centred again because the size may have changed.
    Centre();
}

void FrmAuth::Centre()
{
    CentreOnScreen(*this, QGuiApplication::primaryScreen(), ScreenArea::Whole);
}

void FrmAuth::OkClicked()
{
    if (MnuActive)
        AddOrDeleteOk();
    else
        LoginOk();
}

// On a failed check the Refused lines are shown here, after any box that CheckUser showed for its
// own result.
void FrmAuth::LoginOk()
{
    const std::string user = Normalised(m_text1);
    const std::string code = Normalised(m_text2);
    const std::string comp = Normalised(m_text3);
    if (!CheckUser(user, code, comp)) {
        MessageBox::show(Joined(CheckFailureLines(UserTable::CheckResult::Refused)), this);
        return;
    }
    // Finish runs first so that m_finished is already set when close() reaches closeEvent, which
    // then emits no cancel.
    Finish();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool full = false;
    try {
        // A StoreError while counting is taken as not full.
        full = isFullDB(m_log);
    } catch (const StoreError&) {
        full = false;   // the history cannot be counted: no reason to offer cleaning
    }
    QApplication::restoreOverrideCursor();
    // Emitted before close(), so the receiver gets it while the dialog still exists.
    emit loginAccepted(full);
    close();
}

bool FrmAuth::AddOrDeleteOk()
{
    // MissingValue normalises the raw texts itself. The box of the first empty field takes the
    // focus, which is the code box for AuthCode.
    const IdField missing = MissingValue(m_text1->text().toStdString(), m_text2->text().toStdString(),
                                         m_text3->text().toStdString());
    if (missing != IdField::None) {
        MessageBox::show(QString::fromStdString(MissingValueText(missing)), this);
        QLineEdit* box = missing == IdField::UserId ? m_text1 : missing == IdField::CompId ? m_text3 : m_text2;
        box->setFocus();
        return false;
    }
    const std::string user = Normalised(m_text1);
    const std::string code = Normalised(m_text2);
    const std::string comp = Normalised(m_text3);
    if (m_mode == Mode::AddUser) {
        if (!UpdateUser(user, code, comp, UserTable::UpdateMode::Add))
            return false;
        LogEmpty = false;
    } else {
        if (!UpdateUser(user, code, comp, UserTable::UpdateMode::Delete))
            return false;
        // After a delete the table is read again: removing the last user sets LogEmpty, and the
        // circle starts blinking.
        LogEmpty = m_users.isEmpty();
    }
    SetMode(Mode::Login);
    // Called once by hand so the circle matches LogEmpty at once instead of at the next tick.
    Blink();
    return true;
}

// Outside login mode, Cancel only returns to login and closes nothing.
void FrmAuth::CancelClicked()
{
    if (m_mode == Mode::Login) {
        close();   // the close handler cancels the login
        return;
    }
    // A user added or deleted a moment ago must still log in.
    SetMode(Mode::Login);
}

void FrmAuth::closeEvent(QCloseEvent* event)
{
    // Only a login opens the Check Files page: a dialog closed any other way (Cancel, the
    // title bar's close button, Alt+F4), in any mode, cancels the login.
    if (!m_finished) {
        Finish();
        emit loginCancelled();
    }
    QWidget::closeEvent(event);
}

void FrmAuth::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape cancels; with a modifier the key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Marks the dialog finished, stops both the focus-out check and the blinking, and gives the main
// window back. LoginOk and closeEvent both call it.
void FrmAuth::Finish()
{
    m_finished = true;
    Text3Focus = false;
    m_timer1->stop();
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
}

// In login mode a valid check enables the Add User button and, through CheckUser, already stores
// the Identity. In the other modes it runs the whole add or delete. Text3Focus is off meanwhile,
// so a message box taking the focus does not start the check again.
void FrmAuth::Text3LostFocus()
{
    Text3Focus = false;   // a box shown from here must not run the check again
    if (MnuActive) {
        AddOrDeleteOk();
    } else {
        const std::string user = Normalised(m_text1);
        const std::string code = Normalised(m_text2);
        const std::string comp = Normalised(m_text3);
        if (CheckUser(user, code, comp))
            m_command3->setEnabled(true);
    }
    Text3Focus = true;
}

void FrmAuth::Blink()
{
    if (LogEmpty)
        m_shape1->setVisible(!m_shape1->isVisible());
    else
        m_shape1->hide();
}

// Returns true only for Accepted, which also writes the user, fingerprint and computer to the
// shared Identity. A StoreError is shown as BadCode. TableEmpty and BadCode each show their own
// box; Refused shows none and is left to the caller.
bool FrmAuth::CheckUser(const std::string& user, const std::string& code, const std::string& comp)
{
    UserTable::Check check;
    try {
        check = m_users.CheckUser(user, code, comp);
    } catch (const StoreError&) {
        check.result = UserTable::CheckResult::BadCode;
    }
    switch (check.result) {
    case UserTable::CheckResult::Accepted:
        m_identity = Identity{user, check.fingerprint, comp};
        return true;
    case UserTable::CheckResult::TableEmpty:
        // The empty-table message gets an OK button, no icon and a caption of its own.
        MessageBox::show(Joined(CheckFailureLines(check.result)), MessageBox::Buttons::Ok, MessageBox::Icon::None,
                         QStringLiteral("TQX 2000 PC Audit"), this);
        return false;
    case UserTable::CheckResult::BadCode:
        MessageBox::show(Joined(CheckFailureLines(check.result)), this);
        return false;
    case UserTable::CheckResult::Refused:
        break;
    }
    return false;
}

// Returns true for Added or Deleted. Any other result, including a StoreError shown as BadCode, is
// shown in a box, and BadCode puts the focus on the code box.
bool FrmAuth::UpdateUser(const std::string& user, const std::string& code, const std::string& comp,
                         UserTable::UpdateMode mode)
{
    UserTable::UpdateResult result;
    try {
        result = m_users.UpdateUser(user, code, comp, mode);
    } catch (const StoreError&) {
        result = UserTable::UpdateResult::BadCode;
    }
    if (result == UserTable::UpdateResult::Added || result == UserTable::UpdateResult::Deleted)
        return true;
    MessageBox::show(Joined(UpdateFailureLines(result)), this);
    if (result == UserTable::UpdateResult::BadCode)
        m_text2->setFocus();
    return false;
}

bool FrmAuth::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Queued with a zero delay so the selection is made after the focus event has been
        // handled.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut && watched == m_text3) {
        // Only a move of the focus inside the dialog counts, not the window losing it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Other reasons, such as the window being deactivated or a popup opening, are left out.
        const bool inside = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason;
        // The isVisible test keeps a focus-out from running the check while the dialog is hidden
        // or closing.
        if (inside && Text3Focus && isVisible())
            Text3LostFocus();
    }
    // The event is not consumed, so the boxes still receive it.
    return QWidget::eventFilter(watched, event);
}

} // namespace quernal
