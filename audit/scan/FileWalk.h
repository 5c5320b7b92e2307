#pragma once

#include "audit/detect/Pattern.h"

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quernal {

// A folder the walk could not open with this error because its medium is gone: taken out of
// its drive, or the volume of the run's start folder went away under the run. Any other
// error is the folder's own.
bool MediumGone(int error, const std::string& start, dev_t startDevice);

// Whether an open file or folder lies on a kernel file system whose files are not files
// (proc, sysfs, ...): reading them can block, never end, or change the machine.
bool IsOnPseudoFileSystem(int fd);

// Cuts a fixed-size name field at its first NUL character.
std::string& TrimAtNull(std::string& text);

// Lower-cases the bare name in place; true when it is one of the program's own files or a
// file the audit never reads (swap files, temporary files, a few system libraries).
bool IsExcludedFile(std::string& name);
// The same for a name already in lower case.
bool IsExcludedLowerName(const std::string& lowerName);

// The pieces of a ";"-separated pattern list, as they stand (not trimmed).
std::vector<std::string> SplitPatterns(const std::string& list);

// The file list's patterns, separated by ";" (pieces not trimmed), compiled once in lower
// case. Throws InvalidPattern for a piece the matcher cannot compile, before anything runs.
class PatternList {
public:
    explicit PatternList(const std::string& patterns);
    // The name is lower-cased before matching. "*.*" takes every name, also one without a dot.
    bool Matches(const std::string& name) const;
    bool MatchesLowerName(const std::string& lowerName) const;

private:
    std::vector<Pattern> m_patterns;
    bool m_everyName = false;
};

// Lower-cases name and list in place; true when the name matches one of the list's patterns.
bool MatchesPattern(std::string& name, std::string& patternList);

// A ";"-separated pattern list with nothing in it: such a list takes no file.
bool IsEmptyPatternList(const std::string& list);

// The device and inode of a file, as a stat that follows links gives them.
using FileIdentity = std::pair<dev_t, ino_t>;

// One file of the walk, named exactly as the folder lists it: two names that differ only in
// case are two files.
struct WalkedFile {
    std::string folder;        // ending in "/"
    std::string name;
    std::int64_t length = 0;   // at the time of the listing
    int folderFd = AT_FDCWD;   // the open folder, while the walk is in it
    FileIdentity identity {};  // of the file the name opens, at the time of the listing
    // How many other names of the same folder that the walk takes open the same file (a link
    // to it, a hard link) before and after this one.
    int earlierNames = 0;
    int laterNames = 0;
    std::string path() const { return folder + name; }
};

struct FileCount {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t folders = 0;  // sub-folders found below the start
};

// Walks a folder breadth first: first the folder's own files in listing order, then its
// sub-folders in the order they were listed, then theirs. Only regular files are taken;
// symbolic links to folders are never followed (a link to a file is taken under its own
// name), FIFOs, sockets and devices are never opened, pseudo file systems are never entered,
// and a folder reached twice (through a bind mount) is walked once. Each folder is opened
// through its parent's descriptor, so neither depth nor path length is limited by the
// system's path limit. Folders that cannot be listed and entries that vanished or cannot be
// examined are told to the scan.
class FileWalker {
public:
    using Unreadable = std::function<void(const std::string& path, const std::string& reason, bool folder)>;
    // A folder could not be opened or listed with this error: true to try it again (the medium
    // was put back). Returns false to let the folder be recorded as unreadable; throws to end
    // the walk.
    using RetryFolder = std::function<bool(const std::string& folder, int error)>;

    FileWalker(const PatternList& patterns, bool includeSubDirs, std::function<void()> tick,
               RetryFolder retry = {});

    // Calls perFile for each file of the set in listing order, once its folder's listing is
    // read, and unreadable for each folder that could not be listed, or not to its end (after
    // the entries listed before the failure), and each entry of the set that could not be
    // examined, in its place among the files.
    void ScanFolderTree(const std::string& start, const std::function<void(const WalkedFile&)>& perFile,
                        const Unreadable& unreadable);
    // The files and bytes the walk would scan (over the whole tree when sub-folders are
    // included); progress is told the count so far after each folder.
    FileCount CountFiles(const std::string& start, const std::function<void(const FileCount&)>& progress = {});

private:
    void Walk(const std::string& start, const std::function<void(const WalkedFile&)>& perFile,
              const Unreadable& unreadable, const std::function<void()>& folderDone, std::int64_t* folders);

    const PatternList& m_patterns;
    bool m_includeSubDirs;
    std::function<void()> m_tick;
    RetryFolder m_retry;
};

} // namespace quernal
