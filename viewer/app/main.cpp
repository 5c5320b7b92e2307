/*
 * Starts the viewer program. The whole command line is answered with text when it is only
 * --version or only --help. Otherwise a Qt application is built, the /proc source, the Qt message
 * box and the host reader are bundled into ViewerServices, and StartViewer decides from the joined
 * arguments and the configured switch whether a window opens. The event loop runs only when a
 * window was returned.
 */
#include "viewer/core/StartSwitch.h"
#include "viewer/platform/HostVersion.h"
#include "viewer/platform/linux/ProcFsSource.h"
#include "viewer/ui/ExeIcons.h"
#include "viewer/ui/MessageBox.h"
#include "viewer/ui/ViewerStart.h"

#include <QApplication>

#include <iostream>

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Taken before QApplication, which removes the arguments it understands itself.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Answered only as the whole command line, so a start switch can never be taken for them.
    if (arguments == std::vector<std::string>{"--version"}) {
        std::cout << "tasklens " << QUERNAL_VERSION << "\n";
        return 0;
    }
    if (arguments == std::vector<std::string>{"--help"}) {
        std::cout << "Usage: tasklens SWITCH\n"
                     "\n"
                     "The process viewer of TQX 2000 PC Audit, started by quernal: it opens its window\n"
                     "only when SWITCH is the start switch of [Viewer] in $XDG_CONFIG_HOME/tqx/tqx.ini.\n"
                     "\n"
                     "--help     prints this text.\n"
                     "--version  prints the version.\n";
        return 0;
    }
    // Built only after the text answers, so --version and --help work without a display.
    QApplication app(argc, argv);
    QApplication::setApplicationName("Process Information");
    tasklens::UseDesktopIconTheme();

    tasklens::ProcFsSource source("/proc");
    tasklens::QtMessageBox boxes;
    // The host reader is passed as a function, so the host version is read only when the viewer
    // asks for it.
    const tasklens::ViewerServices services {source, boxes, &tasklens::ReadHostVersion};
    // The switch comes from [Viewer] in the settings file, or the default when the file has none.
    const auto window = tasklens::StartViewer(tasklens::ArgumentText(arguments),
                                              tasklens::ReadStartSwitch(tasklens::SettingsFilePath()), services);
    if (!window)
        return 1;
    return app.exec();
}
