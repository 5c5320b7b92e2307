/*
 * Starts the windowed audit. Version and help requests are answered before any Qt object exists.
 * The Qt application is then set up, and the Linux system values, volumes, locale and program
 * launcher are bundled into the host services the main form uses. The program folder is resolved
 * and filled on a first start before the form loads. A store error while setting up the folder is
 * shown in a message box and ends with 1, as does a form that fails to load; otherwise the exit
 * code is the event loop's.
 */
#include "audit/app/HelpOption.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/platform/WinIni.h"
#include "audit/platform/linux/LinuxLocaleSettings.h"
#include "audit/platform/linux/LinuxProgramLauncher.h"
#include "audit/platform/linux/LinuxSystemValues.h"
#include "audit/platform/linux/LinuxVolumes.h"
#include "audit/store/FirstStart.h"
#include "audit/store/ProgramFolderSetup.h"
#include "audit/store/StoreError.h"
#include "audit/sysinfo/DesktopDateFormat.h"
#include "audit/sysinfo/HostServices.h"
#include "audit/ui/FrmMain.h"
#include "audit/ui/PreviewReportPrinter.h"
#include "audit/ui/TitlePicture.h"
#include "audit/widgets/MessageBox.h"

#include <QApplication>

#include <iostream>

namespace {

void PrintUsage()
{
    std::cout << "Usage: quernal\n"
                 "\n"
                 "Starts TQX 2000 PC Audit in its window. The program folder is $TQX_HOME when set,\n"
                 "else the folder recorded by quernal-setup, else $XDG_DATA_HOME/tqx/; a missing one\n"
                 "is created on the first start as quernal-setup would.\n"
                 "\n"
                 "--help     prints this text.\n"
                 "--version  prints the version.\n";
}

} // namespace

int main(int argc, char* argv[])
{
    // Version is looked for before help, so "--version --help" prints only the version; both
    // return before the QApplication is built, so neither needs one.
    if (quernal::AnswersVersion(argc, argv, "quernal"))
        return 0;
    if (quernal::AsksForHelp(argc, argv)) {
        PrintUsage();
        return 0;
    }
    // The application object must exist before the icon, the message box and the form below are
    // made, as they are Qt objects that need it.
    QApplication application(argc, argv);
    application.setApplicationName("quernal");
    application.setWindowIcon(quernal::ProgramIcon());
    application.setDesktopFileName("quernal");

    // These and state are declared in main so that they last until exec returns, as long as the
    // form that is given them.
    quernal::LinuxSystemValues system;
    quernal::LinuxVolumes volumes;
    quernal::LinuxLocaleSettings locale(quernal::DesktopLongDateFormat());
    quernal::LinuxProgramLauncher launcher;
    const quernal::HostServices host{system, volumes, locale, launcher, quernal::WinIniPath(),
                                     quernal::OwnExecutableFolder()};
    quernal::SystemState state;

    const std::string programFolder = quernal::ResolveProgramFolder();
    try {
        // Done before the printer and the form are built, since both are given this folder's path
        // and expect its files.
        quernal::SetUpProgramFolderOnFirstStart(programFolder, quernal::ShippedFilesFolder());
    } catch (const quernal::StoreError& error) {
        quernal::MessageBox::show(QString::fromStdString(error.what()));
        return 1;
    }
    // Declared before frmMain, so the form it is attached to by setReportPrinter is destroyed
    // first.
    quernal::PreviewReportPrinter printer(programFolder, system);
    quernal::FrmMain frmMain(programFolder, host, state);
    frmMain.setReportPrinter(printer);
    // A false Load ends the program with 1 without entering the event loop.
    if (!frmMain.Load())
        return 1;
    return application.exec();
}
