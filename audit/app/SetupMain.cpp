// quernal-setup: makes the program folder ready for the audit.

#include "audit/store/ProgramFolder.h"
#include "audit/store/ProgramFolderSetup.h"
#include "audit/store/StoreError.h"

#include <cstring>
#include <iostream>

namespace {

void PrintUsage(std::ostream& out)
{
    out << "Usage: quernal-setup\n"
           "Creates the program folder of TQX 2000 PC Audit with its four databases and shipped\n"
           "files, and records it for the other programs. The folder is $TQX_HOME when set, else\n"
           "the folder recorded earlier, else $XDG_DATA_HOME/tqx/. Existing databases are never\n"
           "changed; running it again changes nothing.\n";
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(std::cout);
            return 0;
        }
        std::cerr << "quernal-setup: unknown argument " << argv[i] << "\n";
        PrintUsage(std::cerr);
        return 2;
    }

    const std::string folder = quernal::ResolveProgramFolder();
    try {
        quernal::SetupReport report = quernal::SetUpProgramFolder(folder, quernal::ShippedFilesFolder());
        bool recorded = quernal::RecordProgramFolder(folder);
        std::cout << "Program folder: " << folder << "\n";
        for (const std::string& name : report.createdDatabases)
            std::cout << "  created " << name << "\n";
        for (const std::string& name : report.copiedFiles)
            std::cout << "  copied " << name << "\n";
        if (recorded)
            std::cout << "  recorded in " << quernal::InstallIniPath() << "\n";
        if (report.createdDatabases.empty() && report.copiedFiles.empty() && !recorded)
            std::cout << "  already set up; nothing changed\n";
    } catch (const quernal::StoreError& error) {
        std::cerr << "quernal-setup: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
