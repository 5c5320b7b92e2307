#include "audit/store/FirstStart.h"

#include "audit/store/ProgramFolderSetup.h"

#include <sys/stat.h>

#include <cerrno>

namespace quernal {

bool SetUpProgramFolderOnFirstStart(const std::string& programFolder, const std::string& shippedFolder)
{
    std::string entry = programFolder;
    while (entry.size() > 1 && entry.back() == '/')
        entry.pop_back();
    // Anything of that name, a dangling link included, is not a first start; neither is a
    // folder that cannot be looked at, which the start then reports as it finds it.
    struct stat info {};
    if (lstat(entry.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return false;
    SetUpProgramFolder(programFolder, shippedFolder);
    RecordProgramFolder(programFolder);
    return true;
}

} // namespace quernal
