#pragma once

#include "viewer/ui/FrmLens.h"

#include <memory>
#include <string>

namespace tasklens {

class MessageBox;
class ProcessSource;

struct ViewerServices {
    ProcessSource& source;
    MessageBox& boxes;
    FrmLens::HostVersionSource hostVersion;
};

// The viewer's start: with the start switch as its whole argument text the window is
// shown and filled; otherwise the refusal box is shown and nullptr returned, no window.
std::unique_ptr<FrmLens> StartViewer(const std::string& argumentText, const std::string& startSwitch, const ViewerServices& services);

} // namespace tasklens
