#pragma once

#include "audit/auth/UserTable.h"
#include "audit/detect/Identity.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QAction;
class QPushButton;
class QTimer;

namespace quernal {

class Database;

// The authorisation dialog: a user id, an authorisation code and a computer id checked
// against the user table before files can be checked, and the registration and removal of
// users. While it is open the main window is disabled.
class FrmAuth : public QWidget {
    Q_OBJECT

public:
    FrmAuth(Database& log, Identity& identity, std::function<std::string()> computerName, QWidget* mainWindow);
    ~FrmAuth() override;

    // The computer name of this PC, as the computer-id box shows it.
    QString NameofPC() const;

    // Public state of the dialog, named as the main window and the tests know it.
    bool MnuActive = false;
    bool LogEmpty = false;
    bool Text3Focus = false;

signals:
    // A login went through; historyFull tells whether the diagnosis history asks for cleaning.
    void loginAccepted(bool historyFull);
    // The login was cancelled: the main window goes back to its first page.
    void loginCancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Mode { Login, AddUser, DeleteUser };

    void Load();
    void SetMode(Mode mode);
    void Centre();
    void OkClicked();
    void LoginOk();
    bool AddOrDeleteOk();
    void CancelClicked();
    void Text3LostFocus();
    void Blink();
    bool CheckUser(const std::string& user, const std::string& code, const std::string& comp);
    bool UpdateUser(const std::string& user, const std::string& code, const std::string& comp, UserTable::UpdateMode mode);
    void Finish();

    Database& m_log;
    UserTable m_users;
    Identity& m_identity;
    std::function<std::string()> m_computerName;
    QPointer<QWidget> m_mainWindow;
    Mode m_mode = Mode::Login;
    bool m_finished = false;   // a login went through or was cancelled

    QWidget* m_picture1;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QLineEdit* m_text3;
    QPushButton* m_command1;
    QPushButton* m_command2;
    QPushButton* m_command3;
    QWidget* m_shape1;
    QTimer* m_timer1;
    QAction* m_mnuDelete;
    QAction* m_mnuCancel;
};

} // namespace quernal
