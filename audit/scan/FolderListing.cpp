/*
 * Supplies the listings behind the Check Files page's folder and file lists, plus the mount point
 * of a path. Names match patterns through a case-insensitive "*" and "?" matcher with the list
 * controls' extra rules for "*.*" and "name.*". Folder listings come from opendir and readdir in
 * listing order. File entries are examined with a stat that follows links; folder entries with one
 * that does not.
 */
#include "audit/scan/FolderListing.h"

#include "audit/platform/ProgramFolder.h"
#include "audit/scan/FileWalk.h"
#include "audit/text/AsciiText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quernal {

namespace {

// Greedy matching that remembers only the latest "*". On a mismatch, that star takes one more name
// character and matching resumes after it. Example: "ab.txt" against "*.txt" first fails at 'a',
// so the star swallows "a", then "ab", until ".txt" lines up.
bool Wildcard(const char* name, const char* pattern)
{
    // Iterative "*" and "?" matching with one backtrack point, enough for list patterns.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '?' || (*pattern && *pattern != '*' && *pattern == *name)) {
            ++name;
            ++pattern;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc" matches "abc*".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

} // namespace

bool FileListMatches(const std::string& name, const std::string& pattern)
{
    // Only ASCII letters are lower-cased.
    const std::string lowerName = LowerCaseAscii(name);
    const std::string lowerPattern = LowerCaseAscii(pattern);
    if (lowerPattern == "*.*" || Wildcard(lowerName.c_str(), lowerPattern.c_str()))
        return true;
    // "name.*" also takes the name without an extension.
    if (lowerPattern.size() >= 2 && lowerPattern.compare(lowerPattern.size() - 2, 2, ".*") == 0 &&
        lowerName.find('.') == std::string::npos)
        return Wildcard(lowerName.c_str(), lowerPattern.substr(0, lowerPattern.size() - 2).c_str());
    return false;
}

std::vector<ListedFile> ListFolderFiles(const std::string& folder, const std::string& patternList)
{
    std::vector<ListedFile> files;
    const std::string base = WithTrailingSlash(folder);
    const std::vector<std::string> patterns = SplitPatterns(patternList);
    DIR* listing = opendir(base.c_str());
    if (!listing)
        return files;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // Following links lists a link to a regular file under its own name with the target's
        // size. Broken links, folders and special files are skipped.
        if (fstatat(dirfd(listing), name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        // The first matching pattern lists the file, so a file is listed once however many
        // patterns it matches.
        for (const std::string& pattern : patterns) {
            if (FileListMatches(name, pattern)) {
                // Read-only means no write bit is set for owner, group or others.
                files.push_back({name, info.st_size, (info.st_mode & 0222) == 0});
                break;
            }
        }
    }
    closedir(listing);
    return files;
}

std::vector<std::string> ListSubFolders(const std::string& folder)
{
    std::vector<std::string> folders;
    const std::string base = WithTrailingSlash(folder);
    DIR* listing = opendir(base.c_str());
    if (!listing)
        return folders;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // Skips every name starting with ".", which also covers "." and "..".
        if (name.empty() || name.front() == '.')
            continue;
        struct stat info {};
        // lstat does not follow links, so a link to a folder is not listed.
        if (lstat((base + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            folders.push_back(name);
    }
    closedir(listing);
    return folders;
}

// Climbs parent by parent while each parent lies on the same device as the path. The last folder
// reached before the device changes, or before a parent cannot be examined, is the mount point.
std::string MountPointOf(const std::string& path)
{
    std::string current = WithTrailingSlash(path);
    struct stat info {};
    if (stat(current.c_str(), &info) != 0)
        return current;
    while (current != "/") {
        // Cuts the last component, keeping its slash. Example: "/mnt/usb/docs/" gives "/mnt/usb/",
        // and "/mnt/" gives "/".
        std::string parent = current.substr(0, current.find_last_of('/', current.size() - 2) + 1);
        struct stat parentInfo {};
        if (stat(parent.c_str(), &parentInfo) != 0 || parentInfo.st_dev != info.st_dev)
            break;
        current = parent;
    }
    return current;
}

} // namespace quernal
