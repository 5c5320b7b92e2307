#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quernal {

// What the folder and file lists of the Check Files page show of a folder. They follow the
// list controls' own rules, which differ from the walk's matcher: names compare without
// regard to case, only "*" and "?" are wildcards, "*.*" takes every name (also one without a
// dot) and "name.*" also takes "name". Hidden files (names starting with ".") are listed like
// any other, as the pre-count and the walk take them; the folder list leaves hidden folders
// out.
bool FileListMatches(const std::string& name, const std::string& pattern);

struct ListedFile {
    std::string name;          // as the folder holds it
    std::int64_t length = 0;
    bool readOnly = false;     // nobody may write it
};

// The regular files of the folder that match one of the ";"-separated patterns, in listing
// order, with their names' bytes as the folder holds them. An unreadable folder lists nothing.
std::vector<ListedFile> ListFolderFiles(const std::string& folder, const std::string& patternList);

// The folder's sub-folders (not links to folders), in listing order.
std::vector<std::string> ListSubFolders(const std::string& folder);

// The mount point of the volume that holds the path, ending in "/" (the path's own folder
// when it cannot be examined).
std::string MountPointOf(const std::string& path);

} // namespace quernal
