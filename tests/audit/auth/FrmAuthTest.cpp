/*
 * Exercises the authorisation dialog as a live Qt widget over a Log database in a temporary
 * program folder. The fixture builds the dialog with the main window as its parent and a lambda
 * that reports the computer name "WORKSTATION7". The main window stays disabled while the dialog
 * is open, until it ends with loginAccepted or loginCancelled. When it closes that way the dialog
 * is deleted, which is why tests then set form to null. type() fills the boxes Text1, Text2 and
 * Text3 with user, code and computer, and ok() clicks Command1. What that click does depends on
 * the mode the window title shows: Authorisation, Add New User or Delete User. Message boxes go
 * into the boxes() record, from which tests read their text, title and buttons.
 */
#include "audit/auth/FrmAuth.h"
#include "audit/auth/UserTable.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/TempProgramFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace quernal;

namespace {

class FrmAuthTest : public tqxtest::GuiTest {
protected:
    tqxtest::TempProgramFolder folder;
    // Declared after folder so the database is opened inside the temporary program folder.
    Database log = folder.open(AuditDb::Log);
    Identity identity;
    QWidget mainWindow;
    // This is a non-owning pointer. It is null when no dialog is open or after the dialog has
    // deleted itself, and TearDown relies on that.
    FrmAuth* form = nullptr;

    void open()
    {
        // The lambda supplies the computer name that prefills Text3, so results do not depend on
        // the host.
        form = new FrmAuth(log, identity, [] { return std::string("WORKSTATION7"); }, &mainWindow);
        form->show();
        // Lets the show and any queued start-up work run before the test asserts anything.
        processEvents();
    }

    void TearDown() override
    {
        // Tests whose dialog already closed reset form to null, so a deleted widget is never
        // touched here.
        if (form)
            form->close();
        // Closing takes effect, and deferred deletion happens, only once the event loop runs.
        processEvents();
        GuiTest::TearDown();
    }

    void type(const char* user, const char* code, const char* comp)
    {
        find<QLineEdit>(form, "Text1")->setText(QString::fromUtf8(user));
        find<QLineEdit>(form, "Text2")->setText(QString::fromUtf8(code));
        find<QLineEdit>(form, "Text3")->setText(QString::fromUtf8(comp));
    }
    void ok() { find<QPushButton>(form, "Command1")->click(); }

    QString lastBox() const
    {
        // boxes() is not const, hence the cast. An empty record yields an empty text, so a failing
        // expectation still prints instead of reading past the end.
        const auto& shown = const_cast<FrmAuthTest*>(this)->boxes().boxes();
        return shown.empty() ? QString() : shown.back().text;
    }

    void addUser(const char* user, const char* code, const char* comp)
    {
        UserTable users(log);
        // Registers through UserTable directly with already-normalised values, bypassing the
        // dialog.
        ASSERT_EQ(users.UpdateUser(user, code, comp, UserTable::UpdateMode::Add), UserTable::UpdateResult::Added);
    }
};

TEST_F(FrmAuthTest, FirstStartWithAnEmptyTableRegistersAUserThenLogsIn)
{
    open();
    // With no registrations the dialog opens in add mode, turns the menu on, and starts the timer
    // that blinks Shape1.
    EXPECT_EQ(form->windowTitle(), "Add New User");
    EXPECT_TRUE(form->MnuActive);
    EXPECT_TRUE(form->LogEmpty);
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(find<QLineEdit>(form, "Text3")->text(), "WORKSTATION7");
    EXPECT_EQ(find<QPushButton>(form, "Command1")->text(), "&Add New User");
    EXPECT_TRUE(find<QTimer>(form, "Timer1")->isActive());
    auto* shape = find<QWidget>(form, "Shape1");
    const bool before = shape->isVisible();
    QTest::qWait(600);   // the indicator changes every half second while nobody is registered
    EXPECT_NE(shape->isVisible(), before);

    // Lower-case, blank-padded input is normalised. A successful registration shows no message
    // box, switches back to login mode and stops the indicator.
    type(" ann ", "secret1", "workstation7");
    ok();
    EXPECT_TRUE(boxes().boxes().empty()) << lastBox().toStdString();
    EXPECT_EQ(form->windowTitle(), "Authorisation");
    EXPECT_FALSE(form->LogEmpty);
    EXPECT_FALSE(shape->isVisible());
    EXPECT_TRUE(find<QLineEdit>(form, "Text1")->text().isEmpty()) << "a new user must still log in";

    QSignalSpy accepted(form, &FrmAuth::loginAccepted);
    QSignalSpy cancelled(form, &FrmAuth::loginCancelled);
    // Padding placed differently from the registration still matches once each box is trimmed.
    type("  ann", " secret1 ", "workstation7 ");
    ok();
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(cancelled.count(), 0) << "the dialog closes after a login without cancelling it";
    // The boolean argument of loginAccepted says whether the history is full.
    EXPECT_FALSE(accepted.at(0).at(0).toBool()) << "an empty history is not full";
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(identity.CurrentUserID, "ANN");
    EXPECT_EQ(identity.CurrentCompID, "WORKSTATION7");
    // The identity keeps a 10-character fingerprint of the stored hash.
    EXPECT_EQ(identity.CurrentAuthCode.size(), 10u) << "log rows carry the fingerprint, never the code";
    EXPECT_EQ(identity.CurrentAuthCode.find("SECRET1"), std::string::npos);
    form = nullptr;   // closed and deleted itself
}

TEST_F(FrmAuthTest, RefusalsAndTheirMessages)
{
    addUser("ANN", "SECRET1", "PC1");
    open();
    EXPECT_EQ(form->windowTitle(), "Authorisation");
    EXPECT_FALSE(form->LogEmpty);

    // The right user and code on another computer is refused. The dialog stays open and no
    // identity is set.
    type("ann", "secret1", "pc2");
    ok();
    EXPECT_EQ(lastBox(), "Incorrect authorisation code!\r\n\r\nTry again or add a new user.");
    EXPECT_EQ(boxes().boxes().back().title, "TQX 2000");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(identity.CurrentUserID.empty());

    boxes().clear();
    // An apostrophe makes the code invalid, so the first box shown is the bad-code message rather
    // than a refusal.
    type("ann", "secret'1", "pc1");
    ok();
    ASSERT_GE(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes().front().text,
              "Please check authorisation code.\r\n\r\nAuthorisation code use alphanumeric characters only.");
}

TEST_F(FrmAuthTest, AddModeChecksEmptyBoxesAndExistingUsers)
{
    addUser("ANN", "SECRET1", "PC1");
    open();
    // Enabling the button by hand makes the click take effect whatever state login mode left it
    // in.
    find<QPushButton>(form, "Command3")->setEnabled(true);
    find<QPushButton>(form, "Command3")->click();
    EXPECT_EQ(form->windowTitle(), "Add New User");

    // Missing values are reported in the order user, code, computer, and a box holding only blanks
    // counts as empty.
    type("  ", "x", "pc1");
    ok();
    EXPECT_EQ(lastBox(), "Incorrect User ID!");
    type("bob", "", "pc1");
    ok();
    EXPECT_EQ(lastBox(), "Incorrect Authorisation Code!");
    type("bob", "x", " ");
    ok();
    EXPECT_EQ(lastBox(), "Incorrect Computer ID!");
    type("ann", "secret1", "pc1");
    ok();
    EXPECT_EQ(lastBox(), "User already exists!");
    EXPECT_EQ(form->windowTitle(), "Add New User") << "a failed registration keeps the mode";
    // The space inside the code is not alphanumeric.
    type("ann", "bad code", "pc1");
    ok();
    EXPECT_EQ(lastBox(), "Please check authorisation code.\r\n\r\nAuthorisation code can use alphanumeric characters only.");
}

TEST_F(FrmAuthTest, DeletingTheLastUserStartsTheIndicatorAndAsksForANewUserAtLogin)
{
    addUser("ANN", "SHARED", "PC1");
    addUser("BOB", "SHARED", "PC2");
    open();
    form->findChild<QAction*>("mnuDelete")->trigger();
    EXPECT_EQ(form->windowTitle(), "Delete User");
    // Unlike login mode, delete mode does not prefill the computer name.
    EXPECT_TRUE(find<QLineEdit>(form, "Text3")->text().isEmpty());

    // Deleting one of two users returns to login mode and leaves the table non-empty.
    type("bob", "shared", "pc2");
    ok();
    EXPECT_EQ(form->windowTitle(), "Authorisation");
    EXPECT_FALSE(form->LogEmpty);
    EXPECT_FALSE(UserTable(log).isEmpty());

    form->findChild<QAction*>("mnuDelete")->trigger();
    type("ann", "shared", "pc1");
    ok();
    // Removing the last registration sets LogEmpty again.
    EXPECT_TRUE(form->LogEmpty);
    EXPECT_TRUE(UserTable(log).isEmpty());

    boxes().clear();
    // A login against the empty table shows two boxes: first "Add new user" with an Ok button,
    // then the usual refusal.
    type("ann", "shared", "pc1");
    ok();
    ASSERT_EQ(boxes().boxes().size(), 2u);
    EXPECT_EQ(boxes().boxes()[0].text, "Add new user");
    EXPECT_EQ(boxes().boxes()[0].buttons, MessageBox::Buttons::Ok);
    EXPECT_EQ(boxes().boxes()[1].text, "Incorrect authorisation code!\r\n\r\nTry again or add a new user.");
}

TEST_F(FrmAuthTest, CancelInLoginModeGivesTheMainWindowBackAndCancelElsewhereReturnsToLogin)
{
    addUser("ANN", "SECRET1", "PC1");
    open();
    form->findChild<QAction*>("mnuDelete")->trigger();
    // Cancel outside login mode returns to the login layout, turns the menu off and refills the
    // computer name. It does not release the main window.
    find<QPushButton>(form, "Command2")->click();
    EXPECT_EQ(form->windowTitle(), "Authorisation");
    EXPECT_FALSE(form->MnuActive);
    EXPECT_EQ(find<QLineEdit>(form, "Text3")->text(), "WORKSTATION7");
    EXPECT_FALSE(mainWindow.isEnabled());

    QSignalSpy cancelled(form, &FrmAuth::loginCancelled);
    // Cancel in login mode ends the dialog: it emits loginCancelled, enables the main window and
    // leaves no identity.
    find<QPushButton>(form, "Command2")->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(identity.CurrentUserID.empty());
    form = nullptr;
}

TEST_F(FrmAuthTest, ClosingTheDialogAnyOtherWayThanALoginCancelsIt)
{
    addUser("ANN", "SECRET1", "PC1");
    struct Case {
        const char* way;
        bool addMode;
        std::function<void(FrmAuth*)> close;
        bool closes;   // false: the dialog goes back to its login layout, as Cancel does there
    };
    const Case cases[] = {
        {"window system close (title bar button, Alt+F4)", false, [](FrmAuth* f) { f->windowHandle()->close(); }, true},
        {"window system close in add-user mode", true, [](FrmAuth* f) { f->windowHandle()->close(); }, true},
        {"close()", false, [](FrmAuth* f) { f->close(); }, true},
        {"Escape", false, [](FrmAuth* f) { QTest::keyClick(find<QLineEdit>(f, "Text1"), Qt::Key_Escape); }, true},
        {"Escape in add-user mode", true, [](FrmAuth* f) { QTest::keyClick(find<QLineEdit>(f, "Text1"), Qt::Key_Escape); }, false},
        {"menu Cancel", false, [](FrmAuth* f) { f->findChild<QAction*>("mnuCancel")->trigger(); }, true},
    };
    // Each case opens a fresh dialog, and every case ends with it closed, so form is reset at the
    // end of the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        open();
        // A QPointer becomes null when the dialog is deleted, which tells a deleted dialog apart
        // from one that is merely still shown.
        QPointer<FrmAuth> dialog = form;
        // In add mode Escape acts like Cancel does there and returns to the login layout instead
        // of closing.
        if (c.addMode) {
            find<QPushButton>(form, "Command3")->setEnabled(true);
            find<QPushButton>(form, "Command3")->click();
        }
        // What a valid login typed but not confirmed leaves in the boxes.
        type("ann", "secret1", "pc1");
        QSignalSpy cancelled(form, &FrmAuth::loginCancelled);
        QSignalSpy accepted(form, &FrmAuth::loginAccepted);
        c.close(form);
        // Signals and deferred deletion triggered by the close are only delivered once events are
        // processed.
        processEvents();
        EXPECT_EQ(accepted.count(), 0);
        EXPECT_TRUE(identity.CurrentUserID.empty());
        if (!c.closes) {
            ASSERT_FALSE(dialog.isNull());
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->windowTitle(), "Authorisation");
            EXPECT_EQ(cancelled.count(), 0);
            EXPECT_FALSE(mainWindow.isEnabled());
            // Closing from the login layout then cancels exactly once.
            form->close();
            processEvents();
            EXPECT_EQ(cancelled.count(), 1);
        } else {
            EXPECT_EQ(cancelled.count(), 1);
            EXPECT_TRUE(dialog.isNull()) << "the dialog is gone";
        }
        // Whichever way the dialog ended, the main window is usable again.
        EXPECT_TRUE(mainWindow.isEnabled());
        form = nullptr;
    }
}

TEST_F(FrmAuthTest, EnterMovesThroughTheBoxesAndLogsInFromTheLast)
{
    addUser("ANN", "SECRET1", "PC1");
    open();
    QSignalSpy accepted(form, &FrmAuth::loginAccepted);
    auto* text1 = find<QLineEdit>(form, "Text1");
    // Focus checks need an active window, since hasFocus is only true for widgets in the active
    // window.
    form->activateWindow();
    text1->setFocus();
    type("ann", "secret1", "pc1");
    // Return moves focus from Text1 to Text2 to Text3, and in the last box it acts like OK.
    QTest::keyClick(text1, Qt::Key_Return);
    EXPECT_TRUE(find<QLineEdit>(form, "Text2")->hasFocus());
    QTest::keyClick(find<QLineEdit>(form, "Text2"), Qt::Key_Return);
    EXPECT_TRUE(find<QLineEdit>(form, "Text3")->hasFocus());
    QTest::keyClick(find<QLineEdit>(form, "Text3"), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    form = nullptr;
}

} // namespace
