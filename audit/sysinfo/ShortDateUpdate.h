#pragma once

#include "audit/sysinfo/HostServices.h"

#include <string>

class QWidget;

namespace quernal {

// What the short-date update did, for the windows to show.
struct ShortDateUpdateOutcome {
    // The locale step went through (changed, or handed to a regional-settings panel that
    // started): the windows show `format` and uncover the viewer button. False when the
    // user said No, when no panel could be started and when none is installed.
    bool showNewFormat = false;
    std::string format;
    bool yearFirst = false;
};

// The update behind "Update the System settings for short date to include the century":
// win.ini first, then the locale, which Linux does not let one program change, so the user
// is offered the desktop's regional settings. Boxes go through MessageBox. The caller then
// shows the outcome and stores the short date in PCInfo.
ShortDateUpdateOutcome RunShortDateUpdate(const ShortDateState& state, const std::string& iniPattern,
                                          const HostServices& host, SystemState& systemState, QWidget* parent);

// Starts tasklens from the audit's own folder with the start switch as its one argument;
// a box says so when it cannot be started.
void StartProcessViewer(const HostServices& host, QWidget* parent);

} // namespace quernal
