#include "viewer/ui/ViewerStart.h"

#include "viewer/core/StartSwitch.h"
#include "viewer/core/WinVersion.h"
#include "viewer/ui/MessageBox.h"

#include <QCoreApplication>

namespace tasklens {

std::unique_ptr<FrmLens> StartViewer(const std::string& argumentText, const std::string& startSwitch, const ViewerServices& services)
{
    if (!IsStartAccepted(argumentText, startSwitch)) {
        services.boxes.Show(nullptr, "Process Information", "Process Information can be run within TQX 2000 Audit only.",
                            MessageBox::Icon::Critical);
        return nullptr;
    }
    auto window = std::make_unique<FrmLens>(services.source, services.boxes, services.hostVersion);
    if (IsNtCode(GetWinVersion(services.hostVersion())))
        window->ApplyNtLayout();
    window->show();
    QCoreApplication::processEvents();
    window->Refresh();
    return window;
}

} // namespace tasklens
