/*
 * Builds the fixed-size About dialog from word-wrapped labels placed in twips, and paints a large
 * faint figure behind them. It watches key presses on the dialog and on every child for a key
 * sequence that enlarges the dialog and reveals a hidden credits label. mtHome carries the
 * sequence's state from one key event to the next. Any key release clears it, and so does showing
 * the credits. The dialog deletes itself when closed.
 */
#include "audit/ui/FrmAbout.h"

#include "audit/widgets/Twips.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quernal {

namespace {

constexpr int kWidth = 7200;
constexpr int kHeight = 4260;
constexpr int kEnlargedHeight = 4800;

// Every notice spans the dialog's width less 240 twips on each side, centred and wrapped; the
// caller gives only its top and height in twips.
QLabel* Notice(QWidget* parent, const char* name, const QString& text, int top, int height)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    PlaceInTwips(*label, 240, top, kWidth - 480, height);
    return label;
}

} // namespace

FrmAbout::FrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("FrmAbout");
    setWindowTitle("About TQX 2000 PC Audit");
    // With WA_DeleteOnClose the dialog frees itself on close, so each request can create a fresh
    // one without keeping a pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsToPixelsX(kWidth, this), TwipsToPixelsY(kHeight, this));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    // Without auto-fill, the white Window colour set above would not be painted behind the labels.
    setAutoFillBackground(true);

    QLabel* title = Notice(this, "Label1", "TQX 2000 PC Audit", 120, 600);
    QFont titleFont = title->font();
    titleFont.setPointSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // This red palette is reused for the credits label further down.
    QPalette red = title->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    title->setPalette(red);

    Notice(this, "Label2", "Version 2.2", 780, 300);
    Notice(this, "Label3",
           QString::fromUtf8("Copyright \u00a9 1998-1999 Norvane. All rights reserved.\n"
                             "TQX 2000 is a trademark of Norvane."),
           1140, 540);
    Notice(this, "Label4", "Support: support@norvane.example\nWeb: www.norvane.example", 1680, 540);
    Notice(this, "Label6", "Made in Ireland. Patent pending.", 2280, 300);
    m_label5 = Notice(this, "Label5",
                      "This copy may be passed on to others only complete, unchanged and free of charge.", 2640, 540);

    m_credits = new QLabel("Credits: the TQX 2000 team at Norvane.", this);
    m_credits->setObjectName("x");
    m_credits->setPalette(red);
    m_credits->hide();

    m_ok = new QPushButton("&OK", this);
    m_ok->setObjectName("cmdOK");
    m_ok->setDefault(true);
    // Centred horizontally: (7200 - 1215) / 2 = 2992 twips from the left edge.
    PlaceInTwips(*m_ok, (kWidth - 1215) / 2, 3360, 1215, 390);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::close);

    // The form sees every key before its controls do.
    installEventFilter(this);
    // Only children that exist at this point get the filter, so every widget must be created above
    // this loop.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void FrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog not yet tied to a screen falls back to the primary screen.
    CentreOnScreen(*this, screen() ? screen() : QGuiApplication::primaryScreen(), ScreenArea::Whole);
}

bool FrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        constexpr Qt::KeyboardModifiers kAll = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        // Home sets the flag. A later press with Shift, Ctrl and Alt all held shows the credits.
        // Because any key release clears the flag, Home and each modifier must stay held down
        // until the last key goes in.
        if (key->key() == Qt::Key_Home)
            mtHome = true;
        else if (mtHome && (key->modifiers() & kAll) == kAll)
            showCredits();
    } else if (event->type() == QEvent::KeyRelease) {
        mtHome = false;
    }
    // The event is always passed on, so the keys still reach the controls, and Enter still presses
    // the default OK.
    return QDialog::eventFilter(watched, event);
}

void FrmAbout::showCredits()
{
    // The height is fixed, so it is set again rather than resized: 4260 grows to 4800 twips. OK
    // moves to 3840, Label5 to 3240 and the credits to 3000, into the room that opens up.
    setFixedSize(width(), TwipsToPixelsY(kEnlargedHeight, this));
    m_ok->move(m_ok->x(), TwipsToPixelsY(3840, this));
    m_label5->move(m_label5->x(), TwipsToPixelsY(3240, this));
    m_credits->adjustSize();
    m_credits->move(TwipsToPixelsX(960, this), TwipsToPixelsY(3000, this));
    m_credits->show();
    mtHome = false;
}

void FrmAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The background picture: the year the audit is about, faint behind the notices.
    QPainter painter(this);
    // The pixel size follows half the dialog's current height, so the figure grows when
    // showCredits enlarges the dialog. The base class paints first and child labels paint after,
    // so the notices sit on top of it.
    QFont font = this->font();
    font.setPixelSize(height() / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(232, 238, 250));
    painter.drawText(rect(), Qt::AlignCenter, "2000");
}

} // namespace quernal
