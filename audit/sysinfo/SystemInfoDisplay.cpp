/*
 * Fills a SystemInfoPanel from the host services and records results in SystemState.
 * DisplaySystemInfo runs the PC values, the root drive and the short-date check in that order,
 * while ConnectDrivePanel wires the drive list separately.
 */
#include "audit/sysinfo/SystemInfoDisplay.h"

#include "audit/sysinfo/DriveInformation.h"
#include "audit/sysinfo/SystemInfoPanel.h"

namespace quernal {

namespace {

const QString kRootDrive = QStringLiteral("/");

} // namespace

PcInformation ShowPcInformation(SystemInfoPanel& panel, const HostServices& host, SystemState& state)
{
    const PcInformation info = GatherPcInformation(host.system, host.locale.ThousandsSeparator());
    // SystemDir takes the system folder just read into Label20.
    state.SystemDir = info.Label20;
    panel.ShowPcInformation(info);
    return info;
}

ShortDateSettings RunShortDateCheck(SystemInfoPanel& panel, const HostServices& host, SystemState& state)
{
    const ShortDateSettings settings = ReadShortDateSettings(host.winIniPath, host.locale);
    state.ShortDate = CheckShortDate(settings.iniShortDate, settings.localeShortDate);
    panel.ShowShortDateCheck(state.ShortDate, QString::fromStdString(settings.iniLongDate));
    return settings;
}

void ConnectDrivePanel(SystemInfoPanel& panel, const HostServices& host)
{
    panel.SetDrives(host.volumes.ListDrives());
    Volumes* volumes = &host.volumes;
    // The panel is the connection's context, so the handler goes away with the panel; host.volumes
    // must outlive it, because the handler keeps a pointer to it.
    QObject::connect(&panel, &SystemInfoPanel::drivePicked, &panel, [&panel, volumes](const QString& root) {
        panel.ShowDrive(GetDriveInfo(*volumes, root.toStdString()));
    });
}

void ShowRootDrive(SystemInfoPanel& panel)
{
    // Choosing the drive that is already current would change no index and emit nothing, so the
    // signal is sent directly; otherwise the combo's index change sends it. A root missing from
    // the list selects index -1, which the panel ignores.
    if (panel.CurrentDrive() == kRootDrive)
        emit panel.drivePicked(kRootDrive);
    else
        panel.SelectDrive(kRootDrive);
}

std::string DisplaySystemInfo(SystemInfoPanel& panel, const HostServices& host, SystemState& state)
{
    ShowPcInformation(panel, host, state);
    ShowRootDrive(panel);
    // The short-date check runs last, after the PC values and the root drive are shown.
    return RunShortDateCheck(panel, host, state).iniShortDate;
}

} // namespace quernal
