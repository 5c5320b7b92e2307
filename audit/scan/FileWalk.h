#pragma once

#include "audit/detect/ByteSearch.h"
#include "audit/detect/Pattern.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quernal {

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
    // The name is lower-cased before matching.
    bool Matches(const std::string& name) const;
    bool MatchesLowerName(const std::string& lowerName) const;

private:
    std::vector<Pattern> m_patterns;
};

// Lower-cases name and list in place; true when the name matches one of the list's patterns.
bool MatchesPattern(std::string& name, std::string& patternList);

// One file of the walk, named exactly as the folder lists it: two names that differ only in
// case are two files.
struct WalkedFile {
    std::string folder;        // ending in "/"
    std::string name;
    std::int64_t length = 0;   // at the time of the listing
    std::string path() const { return folder + name; }
};

struct FileCount {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

// Walks a folder breadth first: first the folder's own files in listing order, then its
// sub-folders in the order they were listed, then theirs. Only regular files are taken;
// symbolic links to folders are never followed (a link to a file is taken under its own
// name), FIFOs, sockets and devices are never opened, pseudo file systems are never entered,
// and a folder reached twice (through a bind mount) is walked once. Folders that cannot be
// listed are skipped and told to the scan.
class FileWalker {
public:
    using UnreadableFolder = std::function<void(const std::string& folder, const std::string& reason)>;

    FileWalker(const PatternList& patterns, bool includeSubDirs, std::function<void()> tick);

    // Calls perFile for each file of the set, as soon as its entry is read, and unreadable for
    // each folder that could not be listed, or not to its end.
    void ScanFolderTree(const std::string& start, const std::function<void(const WalkedFile&)>& perFile,
                        const UnreadableFolder& unreadable);
    // The files and bytes the walk would scan, over the whole tree.
    FileCount CountFiles(const std::string& start);

private:
    void Walk(const std::string& start, bool subDirs, const std::function<void(const WalkedFile&)>& perFile,
              const UnreadableFolder& unreadable);

    const PatternList& m_patterns;
    bool m_includeSubDirs;
    std::function<void()> m_tick;
};

} // namespace quernal
