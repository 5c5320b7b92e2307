/*
 * Creates a folder path one component at a time with mkdir mode 0755. The root and empty
 * components are skipped. A component that turns out to be a directory counts as success. The
 * first other failure stops the walk and reports mkdir's errno.
 */
#include "audit/platform/FolderCreation.h"

#include <sys/stat.h>

#include <cerrno>

namespace quernal {

void CreateFoldersAtMost0755(const std::filesystem::path& folder, std::error_code& error)
{
    error.clear();
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (part.empty() || made == made.root_path() || ::mkdir(made.c_str(), 0755) == 0)
            continue;
        const int cause = errno;
        std::error_code ignored;
        if (std::filesystem::is_directory(made, ignored))
            continue;   // there already, or made by someone else meanwhile
        error.assign(cause, std::generic_category());
        return;
    }
}

} // namespace quernal
