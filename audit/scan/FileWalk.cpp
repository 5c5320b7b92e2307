#include "audit/scan/FileWalk.h"

#include "audit/store/ProgramFolder.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <utility>

namespace quernal {

namespace {

// The names the walk never scans: the program and its tools, the store and its lock and
// journal files, report templates and help files, swap and temporary files, and four system
// libraries whose date handling the user cannot change.
const char* const kExcludedNames[] = {
    "quernal.exe", "rtcprobe.exe", "kestrel.exe", "tasklens.exe", "tqx.dat", "tqx.ldb", "tqx.dll", "log.dat",
    "log.ldb", "tqxaudit.dat", "tqxaudit.ldb", "sysinfo.dat", "sysinfo.ldb", "octoscope.exe", "quermend.exe",
    "y2000.dat", "tqxsa16.dat", "tqxsa32.dat", "tqxrem16.dat", "tqxrem32.dat", "tqxnt16.dat", "tqxnt32.dat",
    "tqxsrv16.dat", "tqxsrv32.dat", "tqxneta.dat", "qn1.rpt", "qn2.rpt", "qn3.rpt", "qn4.rpt", "qn5.rpt",
    "appfiles.rpt", "apphex.rpt", "qn_help.hlp", "zezirez.hlp", "vuzazuzu.hlp", "fileinfo.rpt", "license.rpt",
    "licensd.rpt", "pcinfo.rpt", "user.rpt", "userhex.rpt", "pagefile.sys", "win386.swp", "*.tmp", "crtdll.dll",
    "msvcrt.dll", "oleaut32.dll", "wininet.dll",
    // The same programs under their Linux names, and the store's SQLite side files.
    "quernal", "quernal-scan", "quernal-setup", "tasklens", "*.dat-wal", "*.dat-shm", "*.dat-journal",
    "*.dat-mj*",
};

const std::vector<Pattern>& ExclusionPatterns()
{
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> compiled;
        for (const char* name : kExcludedNames)
            compiled.emplace_back(name);
        return compiled;
    }();
    return patterns;
}

// Kernel file systems whose files are not files: reading them can block, never end, or
// change the machine.
bool IsPseudoFileSystem(const std::string& folder)
{
    struct statfs info {};
    if (statfs(folder.c_str(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x9FA0UL:        // proc
    case 0x62656572UL:    // sysfs
    case 0x27E0EBUL:      // cgroup
    case 0x63677270UL:    // cgroup2
    case 0x1CD1UL:        // devpts
    case 0x64626720UL:    // debugfs
    case 0x74726163UL:    // tracefs
    case 0x73636673UL:    // securityfs
    case 0x6165676CUL:    // pstore
    case 0xCAFE4A11UL:    // bpf
    case 0x62656570UL:    // configfs
    case 0x65735543UL:    // fusectl
    case 0x19800202UL:    // mqueue
    case 0x42494E4DUL:    // binfmt_misc
    case 0xF97CFF8CUL:    // selinuxfs
    case 0x6E736673UL:    // nsfs
        return true;
    default:
        return false;
    }
}

struct Entry {
    std::string name;
    bool folder = false;
    bool file = false;
    std::int64_t length = 0;
    std::pair<dev_t, ino_t> id {};
};

// What an entry is, without following a link to a folder. A link to a regular file counts as
// that file; a dangling link, a link to a folder and every special file count as nothing.
Entry Classify(const std::string& folder, const char* name)
{
    Entry entry;
    entry.name = name;
    const std::string path = folder + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return entry;
    if (S_ISLNK(info.st_mode)) {
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return entry;
    }
    if (S_ISDIR(info.st_mode)) {
        entry.folder = true;
        entry.id = {info.st_dev, info.st_ino};
    } else if (S_ISREG(info.st_mode)) {
        entry.file = true;
        entry.length = info.st_size;
    }
    return entry;
}

} // namespace

std::string& TrimAtNull(std::string& text)
{
    std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

bool IsExcludedFile(std::string& name)
{
    name = LowerCaseAscii(std::move(name));
    return IsExcludedLowerName(name);
}

bool IsExcludedLowerName(const std::string& lowerName)
{
    for (const Pattern& excluded : ExclusionPatterns()) {
        if (excluded.Matches(lowerName))
            return true;
    }
    return false;
}

std::vector<std::string> SplitPatterns(const std::string& list)
{
    std::vector<std::string> patterns;
    std::size_t start = 0;
    while (true) {
        std::size_t end = list.find(';', start);
        patterns.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return patterns;
        start = end + 1;
    }
}

PatternList::PatternList(const std::string& patterns)
{
    for (const std::string& piece : SplitPatterns(LowerCaseAscii(patterns)))
        m_patterns.emplace_back(piece);
}

bool PatternList::Matches(const std::string& name) const
{
    return MatchesLowerName(LowerCaseAscii(name));
}

bool PatternList::MatchesLowerName(const std::string& lowerName) const
{
    for (const Pattern& pattern : m_patterns) {
        if (pattern.Matches(lowerName))
            return true;
    }
    return false;
}

bool MatchesPattern(std::string& name, std::string& patternList)
{
    name = LowerCaseAscii(std::move(name));
    patternList = LowerCaseAscii(std::move(patternList));
    return PatternList(patternList).Matches(name);
}

FileWalker::FileWalker(const PatternList& patterns, bool includeSubDirs, std::function<void()> tick)
    : m_patterns(patterns), m_includeSubDirs(includeSubDirs), m_tick(std::move(tick))
{
}

void FileWalker::ScanFolderTree(const std::string& start, const std::function<void(const WalkedFile&)>& perFile,
                                const UnreadableFolder& unreadable)
{
    Walk(start, m_includeSubDirs, perFile, unreadable);
}

FileCount FileWalker::CountFiles(const std::string& start)
{
    FileCount count;
    Walk(
        start, true,
        [&](const WalkedFile& file) {
            ++count.files;
            count.bytes += file.length;
        },
        [](const std::string&, const std::string&) {});
    return count;
}

void FileWalker::Walk(const std::string& start, bool subDirs, const std::function<void(const WalkedFile&)>& perFile,
                      const UnreadableFolder& unreadable)
{
    std::deque<std::string> queue;
    std::set<std::pair<dev_t, ino_t>> visited;
    std::string folder = WithTrailingSlash(start);
    {
        struct stat info {};
        if (stat(folder.c_str(), &info) == 0)
            visited.insert({info.st_dev, info.st_ino});
    }

    bool first = true;
    while (true) {
        if (!first) {
            if (queue.empty())
                break;
            folder = std::move(queue.front());
            queue.pop_front();
        }
        if (!IsPseudoFileSystem(folder)) {
            if (DIR* listing = opendir(folder.c_str())) {
                while (true) {
                    errno = 0;
                    const dirent* raw = readdir(listing);
                    if (!raw) {
                        if (errno != 0)
                            unreadable(folder, std::string("cannot list the folder to its end: ") + std::strerror(errno));
                        break;
                    }
                    const std::string name = raw->d_name;
                    if (name == "." || name == "..")
                        continue;
                    Entry entry = Classify(folder, name.c_str());
                    if (entry.folder) {
                        if (subDirs && visited.insert(entry.id).second)
                            queue.push_back(folder + name + "/");
                    } else if (entry.file) {
                        const std::string lower = LowerCaseAscii(name);
                        if (m_patterns.MatchesLowerName(lower) && !IsExcludedLowerName(lower))
                            perFile(WalkedFile{folder, name, entry.length});
                    }
                    m_tick();
                }
                closedir(listing);
            } else {
                unreadable(folder, std::string("cannot list the folder: ") + std::strerror(errno));
            }
        }
        if (!first)
            m_tick();
        first = false;
        if (!subDirs)
            break;
    }
}

} // namespace quernal
