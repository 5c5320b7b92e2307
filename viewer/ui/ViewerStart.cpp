#include "viewer/ui/ViewerStart.h"

#include "viewer/core/StartSwitch.h"
#include "viewer/core/WinVersion.h"
#include "viewer/ui/MessageBox.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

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
    // Centred, as the audit places its windows; without a position of its own the window
    // opens wherever the platform puts new windows, on some desktops the top-left corner.
    // The layout first takes the size its controls need, so the centre is that of the final size.
    window->layout()->activate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    QGuiApplication::processEvents();
    window->Refresh();
    return window;
}

} // namespace tasklens
