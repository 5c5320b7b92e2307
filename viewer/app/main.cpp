#include "viewer/core/StartSwitch.h"
#include "viewer/platform/HostVersion.h"
#include "viewer/platform/linux/ProcFsSource.h"
#include "viewer/ui/ExeIcons.h"
#include "viewer/ui/MessageBox.h"
#include "viewer/ui/ViewerStart.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Taken before QApplication, which removes the arguments it understands itself.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Process Information");
    tasklens::UseDesktopIconTheme();

    tasklens::ProcFsSource source("/proc");
    tasklens::QtMessageBox boxes;
    const tasklens::ViewerServices services {source, boxes, &tasklens::ReadHostVersion};
    const auto window = tasklens::StartViewer(tasklens::ArgumentText(arguments),
                                              tasklens::ReadStartSwitch(tasklens::SettingsFilePath()), services);
    if (!window)
        return 1;
    return app.exec();
}
