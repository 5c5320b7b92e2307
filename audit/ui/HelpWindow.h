#pragma once

#include <QUrl>
#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace quernal {

// The help file shown in a window of its own that leaves the program usable beside it. Only
// the file's own anchors are followed: a link that leads out of it opens nothing. It is a
// top-level window without a parent, so that it stays readable while the main window is
// disabled behind a dialog.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow();

    // Shows the help file (an absolute path) at the anchor that the keyword names. A file that
    // cannot be read is told in a message box; the window then keeps what it showed.
    bool Open(const QString& helpFile, const QString& keyword, QWidget* boxParent = nullptr);

private:
    void FollowLink(const QUrl& link);
    void ShowAnchor(const QString& anchor);

    QTextBrowser* m_text = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QPushButton* m_contents = nullptr;
    QUrl m_file;
};

// Opens the help file at the keyword, in the one help window of the program: a window already
// open is reused and brought to the front. The window closes when parent goes; parent also
// carries the message box of a help file that cannot be read.
void ShowHelp(const QString& helpFile, const QString& keyword, QWidget* parent);

} // namespace quernal
