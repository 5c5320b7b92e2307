/*
 * Builds and fills the modeless "Results of Tests" dialog. The constructor lays out the controls
 * first and then loads one snapshot of run values and settings into them. Spacing and sizes are
 * given in twips and converted to pixels per axis. The two buttons are placed by hand after the
 * dialog takes the fixed size its contents need. Loading disables the owner's Reports button, and
 * the dialog's finished signal enables it again exactly once. A short-date list is filled from the
 * audit database into a hidden widget.
 */
#include "audit/scan/FrmSummary.h"

#include "audit/platform/ProfileStrings.h"
#include "audit/scan/ByteCountText.h"
#include "audit/scan/DatePicture.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/DataSource.h"
#include "audit/store/StoreError.h"
#include "audit/widgets/Twips.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace quernal {

namespace {

// The object name lets the widget be found by name through Qt's lookup functions.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

// Value boxes are read-only, centred and bold.
QLineEdit* MakeValueBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    return box;
}

QString Text(const std::string& bytes)
{
    // Qt reads the bytes as UTF-8.
    return QString::fromStdString(bytes);
}

} // namespace

FrmSummary::FrmSummary(const SummaryValues& values, const SummarySettings& settings,
                       std::function<void(bool)> reportsEnabled, QWidget* parent)
    : QDialog(parent), m_reportsEnabled(std::move(reportsEnabled))
{
    setObjectName("FrmSummary");
    setWindowTitle("Results of Tests");
    // The dialog deletes itself when closed, so the owner must not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Load writes into the widgets BuildControls creates, so this order is required.
    BuildControls();
    Load(values, settings);
    // However the dialog ends (its button, the window's close, Escape), Reports comes back.
    connect(this, &QDialog::finished, this, [this] {
        if (m_reportsEnabled)
            m_reportsEnabled(true);
        // Clearing the callback after its one call means a second finished signal cannot call it
        // again.
        m_reportsEnabled = nullptr;
    });
}


void FrmSummary::BuildControls()
{
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(TwipsToPixelsX(90, this));
    grid->setVerticalSpacing(TwipsToPixelsY(105, this));
    grid->setContentsMargins(TwipsToPixelsX(180, this), TwipsToPixelsY(150, this), TwipsToPixelsX(180, this),
                             TwipsToPixelsY(150, this));

    QLabel* label1 = MakeLabel(this, "Label1", "The results of the tests you have just made are shown below");
    label1->setAlignment(Qt::AlignCenter);
    QFont heading = label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.25);
    label1->setFont(heading);
    // The heading spans all four columns; row 1 stays empty as a gap.
    grid->addWidget(label1, 0, 0, 1, 4);
    grid->setRowMinimumHeight(1, TwipsToPixelsY(120, this));

    // The two clock lines: a long text, then its value box at the right.
    grid->addWidget(MakeLabel(this, "Label2",
                              "The System clock on this PC will show for 16 bit applications on 01/01/2000 "),
                    2, 0, 1, 3);
    Text1 = MakeValueBox(this, "Text1");
    grid->addWidget(Text1, 2, 3);
    grid->addWidget(MakeLabel(this, "Label3",
                              "The System clock on this PC will show for 32 bit applications on 01/01/2000 "),
                    3, 0, 1, 3);
    Text2 = MakeValueBox(this, "Text2");
    // Only this box holds a fixed text; Load fills Text1 from the short-date picture.
    Text2->setText("01/01/2000");
    grid->addWidget(Text2, 3, 3);

    // The counts: a short text, the value box, and the text that goes on after it.
    Text3 = MakeValueBox(this, "Text3");
    Text4 = MakeValueBox(this, "Text4");
    Text5 = MakeValueBox(this, "Text5");
    grid->addWidget(MakeLabel(this, "Label4", "There are"), 4, 0);
    grid->addWidget(Text3, 4, 1);
    grid->addWidget(MakeLabel(this, "Label5", "date entries which have been checked and require remedial action."),
                    4, 2, 1, 2);
    grid->addWidget(MakeLabel(this, "Label6", "There are"), 5, 0);
    grid->addWidget(Text4, 5, 1);
    grid->addWidget(MakeLabel(this, "Label7", "date entries which have been checked and require no remedial action."),
                    5, 2, 1, 2);
    grid->addWidget(MakeLabel(this, "Label8", "A total of"), 6, 0);
    grid->addWidget(Text5, 6, 1);
    // The "files were checked" text and the byte count sit side by side; the stretch keeps them at
    // the left.
    auto* totals = new QHBoxLayout;
    totals->setSpacing(TwipsToPixelsX(60, this));
    totals->addWidget(MakeLabel(this, "Label9", "files were checked,"));
    Label10 = MakeLabel(this, "Label10", "(0 bytes)");
    totals->addWidget(Label10);
    totals->addStretch(1);
    grid->addLayout(totals, 6, 2, 1, 2);
    for (QLineEdit* box : {Text1, Text2})
        box->setFixedWidth(TwipsToPixelsX(1335, this));
    for (QLineEdit* box : {Text3, Text4, Text5})
        box->setFixedWidth(TwipsToPixelsX(975, this));
    // Column 2 takes any extra width, so the value boxes keep their fixed widths.
    grid->setColumnStretch(2, 1);

    // How far the run got and what it could not read.
    LblStopped = MakeLabel(this, "LblStopped", QString());
    grid->addWidget(LblStopped, 7, 0, 1, 4);
    LblUnreadableFiles = MakeLabel(this, "LblUnreadableFiles", QString());
    grid->addWidget(LblUnreadableFiles, 8, 0, 1, 3);
    LblUnreadableFolders = MakeLabel(this, "LblUnreadableFolders", QString());
    grid->addWidget(LblUnreadableFolders, 9, 0, 1, 3);
    CmdUnreadable = new QPushButton("Show &List", this);
    CmdUnreadable->setObjectName("CmdUnreadable");
    // The button spans rows 8 and 9, beside both the unreadable-file and unreadable-folder lines.
    grid->addWidget(CmdUnreadable, 8, 3, 2, 1, Qt::AlignVCenter);
    connect(CmdUnreadable, &QPushButton::clicked, this, &FrmSummary::ShowUnreadableList);
    grid->setRowMinimumHeight(10, TwipsToPixelsY(120, this));

    // Holds the short-date picture read in Load, which is then used to format Text1.
    TxtDate = new QLineEdit(this);
    TxtDate->setObjectName("TxtDate");
    TxtDate->hide();

    // The buttons sit outside the grid: Close is centred once the dialog has its size.
    Command1 = new QPushButton("&Close", this);
    Command1->setObjectName("Command1");
    Command1->resize(TwipsToPixelsX(1215, this), TwipsToPixelsY(435, this));
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    Command6 = new QPushButton("Full &Report", this);
    Command6->setObjectName("Command6");
    // Full Report takes the Close button's size.
    Command6->resize(Command1->size());
    // Reserves a row for the hand-placed buttons, so the size hint leaves room for them.
    grid->setRowMinimumHeight(11, Command1->height());

    // The list of short-date texts and its two buttons were never shown; they stay hidden.
    auto* command2 = new QPushButton("List", this);
    command2->setObjectName("Command2");
    command2->hide();
    auto* command3 = new QPushButton("Hide", this);
    command3->setObjectName("Command3");
    command3->hide();
    DBList1 = new QListWidget(this);
    DBList1->setObjectName("DBList1");
    DBList1->hide();
}

void FrmSummary::Load(const SummaryValues& values, const SummarySettings& settings)
{
    // The picture comes from the profile's intl section, key sShortDate.
    TxtDate->setText(Text(ReadProfileString(settings.winIniPath, "intl", "sShortDate")));

    FillShortDateList(settings.programFolder);

    Text3->setText(QString::number(values.RemedialCount));
    Text4->setText(QString::number(values.SafeCount));
    Text5->setText(QString::number(values.FilesChecked));
    // Formats 1 January 2000 with that picture and the date separator.
    Text1->setText(Text(FormatDatePicture(TxtDate->text().toStdString(), 2000, 1, 1, settings.dateSeparator)));
    // Example layout: "<formatted bytes> bytes, time taken <elapsed>."
    Label10->setText(Text(FormatByteCount(values.BytesScanned, settings.thousandsSeparator) + " bytes, time taken " +
                          values.ElapsedText + "."));
    const QString stopped = StoppedRunText(values.reach, settings.thousandsSeparator);
    LblStopped->setText(stopped);
    LblStopped->setVisible(!stopped.isEmpty());
    LblUnreadableFiles->setText(UnreadableFilesText(values.coverage.unreadableFiles));
    LblUnreadableFolders->setText(UnreadableFoldersText(values.coverage.unreadableFolders));
    // The entries are kept so the list can be shown after the values are gone. The button is
    // disabled when there are none.
    m_unreadable = values.coverage.entries;
    CmdUnreadable->setEnabled(!m_unreadable.empty());

    // The dialog takes the size its texts need; the buttons go into the last row.
    setFixedSize(sizeHint());
    // This is the bottom margin of 150 twips plus one button height above the bottom edge, inside
    // the row reserved for the buttons.
    const int buttonTop = height() - TwipsToPixelsY(150, this) - Command1->height();
    Command6->move(width() - TwipsToPixelsX(180, this) - Command6->width(), buttonTop);
    Command6->hide();
    // Close is centred horizontally; Full Report was placed at the right margin and is hidden.
    Command1->move((width() - Command1->width()) / 2, buttonTop);
    CentreOnScreen(*this, QGuiApplication::primaryScreen(), ScreenArea::Whole);
    // Reports stays disabled until the finished handler enables it.
    if (m_reportsEnabled)
        m_reportsEnabled(false);
}

void FrmSummary::ShowUnreadableList()
{
    (new UnreadableListDialog(m_unreadable, this))->show();
}

void FrmSummary::FillShortDateList(const std::string& programFolder)
{
    try {
        // A failure to open, refresh or read raises StoreError, which the catch below absorbs.
        Database tqx = OpenAuditDatabase(programFolder, AuditDb::Tqx);
        DataSource data1(tqx, "SDate");
        data1.refresh();
        // One list entry per row of SDate, taken from its ShortDate field.
        for (data1.moveFirst(); !data1.eof(); data1.moveNext())
            DBList1->addItem(Text(data1.text("ShortDate")));
    } catch (const StoreError&) {
        // The list is never shown; a database that cannot be read leaves it empty and the
        // dialog still shows its results.
    }
}

} // namespace quernal
