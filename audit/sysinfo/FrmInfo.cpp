/*
 * Builds and shows a fixed-size grey dialog about one file. PrepareFileInfo reads the texts
 * through ReadFileInformation and either reports that there are none or constructs FrmInfo, which
 * ShowFileInfo runs modally. The constructor places the icon, the centred title, the file name and
 * the OK button in twips converted to pixels, and widens the dialog so the lower-cased short path
 * fits. The eight caption and value rows are not widgets: paintEvent draws them from the stored
 * texts on every repaint.
 */
#include "audit/sysinfo/FrmInfo.h"

#include "audit/sysinfo/VersionResourceIcon.h"
#include "audit/text/AsciiText.h"
#include "audit/widgets/MessageBox.h"
#include "audit/widgets/Twips.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace quernal {

namespace {

// The width is at least 5055 twips and grows only when the short path, drawn from the value
// column, would pass the right edge; the height never changes.
constexpr int kMinimumWidth = 5055;
constexpr int kHeight = 3705;
// The dialog prints in character cells of 120 x 240 twips.
constexpr int kCellWidth = 120;
constexpr int kCellHeight = 240;
// Column numbers count cells: the captions start at 2 × 120 = 240 twips and the values at 18 × 120
// = 2160 twips.
constexpr int kCaptionColumn = 2;
constexpr int kValueColumn = 18;
// The eight rows fill cell rows 5 to 12, so the last one ends at 13 × 240 = 3120 twips, inside the
// 3705-twip height.
constexpr int kFirstRow = 5;
constexpr int kIconBox = 615;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;
constexpr int kLabel2Top = 120;
constexpr int kLabel3Top = 480;

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void CentreHorizontally(QWidget& control, int innerWidth)
{
    control.move((innerWidth - control.width()) / 2, control.y());
}

} // namespace

// m_dosPath can be built from m_texts.fullPath in this list because m_texts is declared first, so
// it already holds the moved texts.
FrmInfo::FrmInfo(FileInformationTexts texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_texts(std::move(texts)),
      m_dosPath(Text(LowerCaseAscii(ShortPathOf(m_texts.fullPath))))
{
    setObjectName("FrmInfo");
    setWindowTitle("File Information");
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    grey.setColor(QPalette::WindowText, Qt::black);
    setPalette(grey);
    setAutoFillBackground(true);
    QFont bold = font();
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    setFont(bold);

    auto* picture = new QLabel(this);
    picture->setObjectName("Picture1");
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setGeometry(TwipsRect(120, 120, kIconBox, kIconBox, this));
    // Only the first icon in the file is used; bytes that do not decode as an ICO image leave the
    // picture empty.
    if (const auto ico = ReadFirstIcon(m_texts.fullPath)) {
        const QImage icon = QImage::fromData(ico->data(), static_cast<int>(ico->size()), "ICO");
        if (!icon.isNull())
            picture->setPixmap(QPixmap::fromImage(icon));
    }

    // Label1 stays hidden: it only measures the short path at the value column so that the width
    // below leaves room for it, while paintEvent draws the path itself.
    auto* label1 = new QLabel(m_dosPath, this);
    label1->setObjectName("Label1");
    label1->adjustSize();
    label1->move(TwipsToPixelsX(kValueColumn * kCellWidth, this), 0);
    label1->hide();
    const int width = std::max(label1->x() + label1->width(), TwipsToPixelsX(kMinimumWidth, this));
    // The size is fixed here, before the OK button is placed, because the button's position is
    // taken from height().
    setFixedSize(width, TwipsToPixelsY(kHeight, this));

    auto* label2 = new QLabel("System information about file", this);
    label2->setObjectName("Label2");
    QFont titleFont = bold;
    titleFont.setPointSizeF(9.75);
    label2->setFont(titleFont);
    label2->adjustSize();
    label2->move(0, TwipsToPixelsY(kLabel2Top, this));
    CentreHorizontally(*label2, width);

    auto* label3 = new QLabel("\"" + Text(m_texts.fileName) + "\"", this);
    label3->setObjectName("Label3");
    QPalette blue = label3->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label3->setPalette(blue);
    label3->adjustSize();
    label3->move(0, TwipsToPixelsY(kLabel3Top, this));
    CentreHorizontally(*label3, width);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Command1");
    ok->setDefault(true);
    ok->resize(TwipsToPixelsX(kButtonWidth, this), TwipsToPixelsY(kButtonHeight, this));
    ok->move(0, height() - ok->height() - TwipsToPixelsY(90, this));
    CentreHorizontally(*ok, width);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void FrmInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred after the base handling, on the dialog's own screen, or on the primary screen when
    // it has none yet.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void FrmInfo::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    const std::pair<const char*, QString> rows[] = {
        {"Location:", Text(m_texts.location)},           {"MS-DOS Path:", m_dosPath},
        {"File Version:", Text(m_texts.fileVersion)},    {"Product Version:", Text(m_texts.productVersion)},
        {"File Flags:", Text(m_texts.flags)},            {"File OS:", Text(m_texts.os)},
        {"File Type:", Text(m_texts.type)},              {"File Sub-type:", Text(m_texts.subtype)},
    };
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int rowHeight = TwipsToPixelsY(kCellHeight, this);
    const int captionX = TwipsToPixelsX(kCaptionColumn * kCellWidth, this);
    const int valueX = TwipsToPixelsX(kValueColumn * kCellWidth, this);
    int row = kFirstRow;
    for (const auto& [caption, value] : rows) {
        const int top = TwipsToPixelsY(row * kCellHeight, this);
        painter.drawText(QRect(captionX, top, valueX - captionX, rowHeight), Qt::AlignLeft | Qt::AlignTop, caption);
        // The value box runs to the dialog's right edge, which the constructor's width calculation
        // keeps wide enough for the short path.
        painter.drawText(QRect(valueX, top, width() - valueX, rowHeight), Qt::AlignLeft | Qt::AlignTop, value);
        ++row;
    }
}

// Returns nullptr after showing the message, so callers must test the pointer before using it.
std::unique_ptr<FrmInfo> PrepareFileInfo(const std::string& realPath, QWidget* parent)
{
    auto texts = ReadFileInformation(realPath);
    if (!texts) {
        MessageBox::show("No File Information available!", parent);
        return nullptr;
    }
    return std::make_unique<FrmInfo>(std::move(*texts), parent);
}

void ShowFileInfo(const std::string& realPath, QWidget* parent)
{
    // exec blocks until OK or close; the dialog is destroyed when the pointer leaves this scope.
    if (auto dialog = PrepareFileInfo(realPath, parent))
        dialog->exec();
}

} // namespace quernal
