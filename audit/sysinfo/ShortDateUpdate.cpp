/*
 * Carries out the short-date update and starts the process viewer. RunShortDateUpdate writes the
 * widened pattern to win.ini, re-reads the system folder into SystemState, then tries to set the
 * locale's short date directly. If that fails, it asks the user, starts a regional-settings panel,
 * and reports a failed or missing panel in a box.
 */
#include "audit/sysinfo/ShortDateUpdate.h"

#include "audit/platform/ProfileStrings.h"
#include "audit/sysinfo/RegionalSettings.h"
#include "audit/sysinfo/ViewerStart.h"
#include "audit/widgets/MessageBox.h"

namespace quernal {

namespace {

const QString kUpdateTitle = QStringLiteral("The Short Date modification");

} // namespace

ShortDateUpdateOutcome RunShortDateUpdate(const ShortDateState& state, const std::string& iniPattern,
                                          const HostServices& host, SystemState& systemState, QWidget* parent)
{
    ShortDateUpdateOutcome outcome;
    // win.ini is written first, so it keeps its new pattern even when the locale step returns
    // early.
    if (const auto ini = UpdatedIniShortDate(state, iniPattern))
        WriteProfileString(host.winIniPath, "intl", "sShortDate", *ini);

    // Refreshed whatever happens in the locale step below.
    systemState.SystemDir = host.system.ReadMachineValue(MachineValue::SysDir);

    const auto locale = UpdatedLocaleShortDate(state);
    // With no locale change needed, the outcome stays empty even if win.ini was just written.
    if (!locale)
        return outcome;
    // When the locale takes the format directly, no box appears and the new format is reported at
    // once.
    if (!host.locale.SetShortDateFormat(locale->format)) {
        const auto answer = MessageBox::show(
            MessageBox::Box{kUpdateTitle, MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
                            "The modification from two digit to four digit year of the Short Date in your Regional "
                            "Settings has to be set manually.\r\n\r\nModify now?"},
            parent);
        if (answer != MessageBox::Answer::Yes)
            return outcome;
        const RegionPanelResult panel = StartRegionalSettings(host.launcher);
        // The box reads "<errorNumber> - <error>", both taken from the launch result.
        if (panel.outcome == RegionPanelStart::Failed) {
            MessageBox::show(MessageBox::Box{kUpdateTitle, MessageBox::Icon::Critical, MessageBox::Buttons::Ok,
                                             QString("%1 - %2").arg(panel.launch.errorNumber).arg(
                                                 QString::fromStdString(panel.launch.error))},
                             parent);
            return outcome;
        }
        if (panel.outcome == RegionPanelStart::NoPanel) {
            // Nothing was started that could change the format, so the windows must not show
            // it as done: the update stays offered and PCInfo keeps the format shown now.
            MessageBox::show(MessageBox::Box{kUpdateTitle, MessageBox::Icon::Information, MessageBox::Buttons::Ok,
                                             QString::fromUtf8(kSetLcTimeHelp)},
                             parent);
            return outcome;
        }
    }
    outcome.showNewFormat = true;
    outcome.format = locale->format;
    outcome.yearFirst = locale->yearFirst;
    return outcome;
}

void StartProcessViewer(const HostServices& host, QWidget* parent)
{
    const std::string viewer = ViewerExecutable(host.executableFolder, host.launcher);
    // The start switch is the viewer's only argument; on failure the box shows the launcher's
    // error text.
    const LaunchResult started = host.launcher.StartDetached(viewer, {ViewerStartSwitch()});
    if (!started.started) {
        MessageBox::show(QString("The process viewer cannot be started:\r\n%1\r\n\r\n"
                                 "It is installed next to this program or on the PATH as \"tasklens\".")
                             .arg(QString::fromStdString(started.error)),
                         parent);
    }
}

} // namespace quernal
