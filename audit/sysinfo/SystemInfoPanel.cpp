/*
 * Lays out the System Information panel: frames of selectable value labels, a drive combo with
 * seven drive rows, and one shared spot for the viewer and short-date update buttons. Callers fill
 * it through the Show and Set methods. Choosing a drive emits drivePicked with the root text, and
 * the two buttons are relayed as updateClicked and viewerClicked. ShowPcInformation finds its
 * labels by object name, so those names must stay as the constructor gives them.
 */
#include "audit/sysinfo/SystemInfoPanel.h"

#include "audit/widgets/Twips.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quernal {

namespace {

const QColor kWarning(192, 0, 0);   // colour value 192
const QColor kNormal(0, 0, 192);    // colour value &HC00000

const char* const kFrame6Caption = "Currently open file information:";

// Changes only WindowText, on a copy of the widget's palette that is then set back.
void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QGroupBox* Frame(const char* name, const char* caption, QWidget* parent)
{
    auto* frame = new QGroupBox(QString::fromUtf8(caption), parent);
    frame->setObjectName(name);
    return frame;
}

} // namespace

// Each value label is named, selectable with the mouse and drawn in kNormal; adding it to a
// frame's layout moves it into that frame.
QLabel* SystemInfoPanel::valueLabel(const char* name)
{
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetTextColour(label, kNormal);
    return label;
}

SystemInfoPanel::SystemInfoPanel(const ButtonNames& names, QWidget* parent)
    : QWidget(parent)
{
    auto* frame1 = Frame("Frame1", "User Information:", this);
    auto* user = new QVBoxLayout(frame1);
    QLabel* label9 = valueLabel("Label9");
    // Label9 shows "Unknown" until ShowPcInformation replaces it.
    label9->setText("Unknown");
    user->addWidget(label9);
    user->addWidget(valueLabel("Label10"));
    user->addWidget(valueLabel("Label11"));
    user->addStretch();

    auto* frame2 = Frame("Frame2", "Windows:", this);
    auto* windows = new QVBoxLayout(frame2);
    windows->addWidget(valueLabel("Label12"));
    auto* version = new QHBoxLayout;
    version->addWidget(valueLabel("Label13"));
    // The sub-version label takes the spare width, so the version label stays at its natural size
    // beside it.
    version->addWidget(valueLabel("Label14"), 1);
    windows->addLayout(version);
    windows->addWidget(valueLabel("Label15"));
    windows->addStretch();

    auto* frame3 = Frame("Frame3", "Hardware:", this);
    auto* hardware = new QVBoxLayout(frame3);
    auto* vendor = new QHBoxLayout;
    vendor->addWidget(valueLabel("Label16"), 1);
    vendor->addWidget(valueLabel("Label43"));
    hardware->addLayout(vendor);
    hardware->addWidget(valueLabel("Label17"));
    hardware->addWidget(valueLabel("Label18"));
    hardware->addStretch();

    auto* frame4 = Frame("Frame4", "Settings:", this);
    auto* settings = new QFormLayout(frame4);
    settings->addRow("Windows:", valueLabel("Label19"));
    settings->addRow("System:", valueLabel("Label20"));
    m_label21 = valueLabel("Label21");
    settings->addRow("Short date:", m_label21);
    m_label26 = valueLabel("Label26");
    settings->addRow("Long date:", m_label26);

    auto* frame5 = Frame("Frame5", "Drive Information:", this);
    auto* drive = new QGridLayout(frame5);
    m_drive2 = new QComboBox(frame5);
    m_drive2->setObjectName("Drive2");
    // The combo is sized for 18 characters, whatever its entries are.
    m_drive2->setMinimumContentsLength(18);
    m_drive2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drive->addWidget(m_drive2, 0, 0, 1, 2);
    m_label44 = new QLabel(frame5);
    m_label44->setObjectName("Label44");
    m_label44->setAlignment(Qt::AlignCenter);
    m_label44->setWordWrap(true);
    // Label44 spans both columns under the combo and shows the Label44 text passed to ShowDrive.
    m_label44->setForegroundRole(QPalette::PlaceholderText);
    drive->addWidget(m_label44, 1, 0, 1, 2);
    static constexpr const char* kCaptions[] = {"Volume Name",      "Serial Number",          "File System",
                                                "Drive Type",       "File System Flag",       "MaximumComponentLength",
                                                "First free drive"};
    // The seven captions and value labels fill grid rows 2 to 8, below the combo (row 0) and
    // Label44 (row 1); value i is kept in m_label42[i].
    for (int i = 0; i < 7; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(kCaptions[i]), frame5);
        caption->setObjectName(QString("Label41_%1").arg(i));
        drive->addWidget(caption, i + 2, 0);
        m_label42[static_cast<std::size_t>(i)] = valueLabel(QString("Label42_%1").arg(i).toLatin1().constData());
        drive->addWidget(m_label42[static_cast<std::size_t>(i)], i + 2, 1);
    }
    drive->setColumnStretch(1, 1);

    m_frame6 = Frame("Frame6", kFrame6Caption, this);
    SetTextColour(m_frame6, kNormal);
    auto* frame6 = new QVBoxLayout(m_frame6);
    // The two buttons share one place and one size: whichever is visible hides the other.
    auto* place = new QWidget(m_frame6);
    auto* stack = new QStackedLayout(place);
    // StackAll keeps both buttons in the area at once, so visibility alone decides which one
    // shows; m_update starts hidden and is raised whenever it is shown.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_viewer = new QPushButton("Display list of current files open and the resources they are using", place);
    m_viewer->setObjectName(names.viewer);
    m_update = new QPushButton("Update the System settings for short date to include the century", place);
    m_update->setObjectName(names.update);
    for (QPushButton* button : {m_viewer, m_update}) {
        // The captions are long; let them wrap inside the fixed button.
        auto* caption = new QLabel(button->text(), button);
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignCenter);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        (new QVBoxLayout(button))->addWidget(caption);
        button->setAccessibleName(button->text());
        // The text is cleared so that only the wrapping child label shows, while the accessible
        // name keeps the caption for the measuring below.
        button->setText(QString());
        stack->addWidget(button);
    }
    m_update->hide();
    // 3135 x 615 twips, grown where this desktop's font needs more room for the captions.
    const QFontMetrics metrics(font());
    // Half the update caption's width plus four average characters aims at a caption that wraps
    // onto about two lines; 3135 twips is the floor.
    const int width = std::max(TwipsToPixelsX(3135, this),
                               metrics.horizontalAdvance(m_update->accessibleName()) / 2 + 4 * metrics.averageCharWidth());
    int height = TwipsToPixelsY(615, this);
    for (QPushButton* button : {m_viewer, m_update}) {
        const auto* caption = button->findChild<QLabel*>();
        // The height is the larger of 615 twips and each caption's height when wrapped to the
        // width minus 16 pixels, plus 16.
        height = std::max(height, caption->heightForWidth(width - 16) + 16);
    }
    place->setFixedSize(width, height);
    frame6->addWidget(place, 0, Qt::AlignCenter);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(frame1, 0, 0);
    grid->addWidget(frame2, 1, 0);
    grid->addWidget(frame3, 2, 0);
    grid->addWidget(frame4, 3, 0);
    // Frames 1 to 4 stack in the left column; Frame5 spans rows 0 to 2 on the right, and Frame6
    // sits below it, level with Frame4.
    grid->addWidget(frame5, 0, 1, 3, 1);
    grid->addWidget(m_frame6, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    connect(m_drive2, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A negative index, from clearing the combo or selecting a missing root, emits nothing.
        if (index >= 0)
            emit drivePicked(m_drive2->itemText(index));
    });
    connect(m_update, &QPushButton::clicked, this, &SystemInfoPanel::updateClicked);
    connect(m_viewer, &QPushButton::clicked, this, &SystemInfoPanel::viewerClicked);
}

void SystemInfoPanel::ShowPcInformation(const PcInformation& info)
{
    const std::pair<const char*, const std::string*> labels[] = {
        {"Label9", &info.Label9},   {"Label10", &info.Label10}, {"Label11", &info.Label11}, {"Label12", &info.Label12},
        {"Label13", &info.Label13}, {"Label14", &info.Label14}, {"Label15", &info.Label15}, {"Label16", &info.Label16},
        {"Label17", &info.Label17}, {"Label18", &info.Label18}, {"Label19", &info.Label19}, {"Label20", &info.Label20},
        {"Label43", &info.Label43},
    };
    // Each name here must match a label created by the constructor.
    for (const auto& [name, value] : labels)
        findChild<QLabel*>(name)->setText(QString::fromStdString(*value));
}

void SystemInfoPanel::setWarningColours(const QColor& colour)
{
    SetTextColour(m_label21, colour);
    SetTextColour(m_frame6, colour);
}

void SystemInfoPanel::ShowShortDateCheck(const ShortDateState& state, const QString& longDate)
{
    m_label21->setText(QString::fromStdString(state.LocaleShortDate));
    m_label26->setText(longDate);
    // When an update is needed, the frame takes the warning title and colour, and the update
    // button covers the viewer button.
    if (state.needsUpdate()) {
        m_frame6->setTitle("Modify system short date settings:");
        setWarningColours(kWarning);
        m_update->show();
        m_update->raise();
    } else {
        m_update->hide();
    }
}

void SystemInfoPanel::ShowUpdatedShortDate(const QString& format, bool yearFirst)
{
    m_label21->setText(format);
    m_frame6->setTitle(yearFirst ? kFrame6Caption : "Currently open file information");
    // Returns to kNormal colours and hides the update button, uncovering the viewer button.
    setWarningColours(kNormal);
    m_update->hide();
}

void SystemInfoPanel::SetDrives(const std::vector<DriveEntry>& drives)
{
    // Signals are blocked while the list is rebuilt, so clearing and refilling emit no
    // drivePicked; index -1 leaves no drive chosen until one is selected.
    const QSignalBlocker quiet(m_drive2);
    m_drive2->clear();
    for (const auto& drive : drives)
        m_drive2->addItem(QString::fromStdString(drive.root));
    m_drive2->setCurrentIndex(-1);
}

QString SystemInfoPanel::CurrentDrive() const
{
    return m_drive2->currentText();
}

void SystemInfoPanel::SelectDrive(const QString& root)
{
    // findText gives -1 for a root not in the list, which clears the selection.
    m_drive2->setCurrentIndex(m_drive2->findText(root));
}

void SystemInfoPanel::ShowDrive(const DrivePanelValues& panel)
{
    // Only as many labels are written as Label42 has entries; the last one, First free drive, is
    // made bold on every call.
    for (std::size_t i = 0; i < panel.Label42.size(); ++i)
        m_label42[i]->setText(QString::fromStdString(panel.Label42[i]));
    QFont bold = m_label42[6]->font();
    bold.setBold(true);
    m_label42[6]->setFont(bold);
    m_label44->setText(QString::fromStdString(panel.Label44));
}

QString SystemInfoPanel::ShortDateText() const
{
    return m_label21->text();
}

QString SystemInfoPanel::LongDateText() const
{
    return m_label26->text();
}

} // namespace quernal
