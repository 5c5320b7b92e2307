#include "audit/ui/HelpWindow.h"

#include "audit/ui/HelpDocument.h"
#include "audit/widgets/MessageBox.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace quernal {

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The window of this program's help; null until help is first asked for and after it closes.
QPointer<HelpWindow>& OpenHelpWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

} // namespace

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window)
{
    setObjectName("HelpWindow");
    setWindowTitle("TQX 2000 PC Audit Help");
    setAttribute(Qt::WA_DeleteOnClose);

    m_back = Button("CmdBack", "< &Back", this);
    m_forward = Button("CmdForward", "&Forward >", this);
    m_contents = Button("CmdContents", "&Contents", this);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_text = new QTextBrowser(this);
    m_text->setObjectName("HelpText");
    // Links are followed here, so that nothing outside the help file is ever opened by a click.
    m_text->setOpenLinks(false);
    m_text->setOpenExternalLinks(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addWidget(m_contents);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_text);

    connect(m_back, &QPushButton::clicked, m_text, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_text, &QTextBrowser::forward);
    connect(m_contents, &QPushButton::clicked, this, [this] { ShowAnchor(kHelpContentsAnchor); });
    connect(m_text, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_text, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    connect(m_text, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);

    // Wide enough for the tables without a sideways scroll bar, yet short lines to read; most
    // of the screen's height, so that a section shows at once.
    const QFontMetrics metrics(m_text->font());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    resize(std::min(metrics.averageCharWidth() * 130, screen.width() * 9 / 10),
           std::min(metrics.height() * 50, screen.height() * 4 / 5));
}

bool HelpWindow::Open(const QString& helpFile, const QString& keyword, QWidget* boxParent)
{
    QFile file(helpFile);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::show("The help file " + helpFile + " cannot be read (" + file.errorString() +
                             ").\r\nRun quernal-setup to install it.",
                         isVisible() ? this : boxParent);
        return false;
    }
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    const QString anchor = AnchorForKeyword(HelpAnchors(document), keyword);

    m_file = QUrl::fromLocalFile(helpFile);
    ShowAnchor(anchor);
    return true;
}

void HelpWindow::ShowAnchor(const QString& anchor)
{
    if (m_file.isEmpty())
        return;
    QUrl target = m_file;
    target.setFragment(anchor);
    m_text->setSource(target, QTextDocument::HtmlResource);
}

void HelpWindow::FollowLink(const QUrl& link)
{
    // A link within the help file names an anchor of it (the browser hands it on resolved
    // against the file); anything else would leave the file.
    const bool anchorOnly = link.isRelative() && link.path().isEmpty();
    const bool withinFile = anchorOnly || link.adjusted(QUrl::RemoveFragment) == m_file;
    if (withinFile && link.hasFragment())
        ShowAnchor(link.fragment());
}

void ShowHelp(const QString& helpFile, const QString& keyword, QWidget* parent)
{
    QPointer<HelpWindow>& window = OpenHelpWindow();
    const bool created = !window;
    if (created) {
        window = new HelpWindow;
        if (parent) {
            HelpWindow* opened = window.data();
            QObject::connect(parent, &QObject::destroyed, opened, [opened] { delete opened; });
        }
    }
    if (!window->Open(helpFile, keyword, parent)) {
        if (created)
            delete window.data();
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace quernal
