#include "audit/scan/FileWalk.h"

#include "audit/platform/ProgramFolder.h"
#include "audit/text/AsciiText.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <deque>
#include <memory>
#include <dirent.h>
#include <set>
#include <unordered_map>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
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

struct Entry {
    bool folder = false;
    bool file = false;
    int error = 0;             // the entry could not be examined
    std::int64_t length = 0;
    FileIdentity id {};
};

// How many entries of a folder's listing are held at once.
constexpr std::size_t kListedAtOnce = 1 << 16;

// An entry of a folder's listing as the walk examined it.
struct ListedEntry {
    std::string name;
    Entry entry;
    bool taken = false;        // its name is one the walk scans
    bool listedAsFolder = false;
};

struct IdentityHash {
    std::size_t operator()(const FileIdentity& id) const
    {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.second) * 0x9E3779B97F4A7C15u ^
                                          static_cast<std::uint64_t>(id.first));
    }
};

// How many names a part of a folder's listing gives each file the walk takes, counted down as
// the names are handed out: the names of one file are then told which come before and after
// them.
class NamesInFolder {
public:
    explicit NamesInFolder(const std::vector<ListedEntry>& entries)
    {
        for (const ListedEntry& listed : entries)
            if (listed.entry.file && listed.taken)
                ++m_left[listed.entry.id].later;
    }
    // Marks the next name of a file as handed out.
    void HandOut(WalkedFile& file)
    {
        Names& names = m_left[file.identity];
        file.earlierNames = names.earlier++;
        file.laterNames = --names.later;
    }

private:
    struct Names {
        int earlier = 0;
        int later = 0;
    };
    std::unordered_map<FileIdentity, Names, IdentityHash> m_left;
};

// What an entry is, without following a link to a folder. A link to a regular file counts as
// that file; a dangling link, a link to a folder and every special file count as nothing.
Entry Classify(int folderFd, const char* name)
{
    Entry entry;
    struct stat info {};
    if (fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.error = errno;
        return entry;
    }
    if (S_ISLNK(info.st_mode)) {
        if (fstatat(folderFd, name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            return entry;
    }
    entry.id = {info.st_dev, info.st_ino};
    if (S_ISDIR(info.st_mode)) {
        entry.folder = true;
    } else if (S_ISREG(info.st_mode)) {
        entry.file = true;
        entry.length = info.st_size;
    }
    return entry;
}

// Reads the next entries of a listing (kListedAtOnce at most) into entries, ticking for each;
// false once the listing is at its end, with error set when it ended on one.
bool ListPart(DIR* listing, int folderFd, const PatternList& patterns, const std::function<void()>& tick,
              std::vector<ListedEntry>& entries, int& error)
{
    entries.clear();
    while (entries.size() < kListedAtOnce) {
        errno = 0;
        const dirent* raw = readdir(listing);
        if (!raw) {
            error = errno;
            return false;
        }
        const char* name = raw->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string lower = LowerCaseAscii(name);
        entries.push_back({name, Classify(folderFd, name),
                           patterns.MatchesLowerName(lower) && !IsExcludedLowerName(lower), raw->d_type == DT_DIR});
        tick();
    }
    return true;
}

std::string Reason(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Opens the folders of a walk one name at a time from the start folder's descriptor, never
// following a link. Breadth first, the next folder is mostly a sibling of the last one, so the
// descriptors of the last folder's ancestors are kept and only the names that differ are
// opened; past a depth of kHeld the shallower ones are let go and opened again when needed.
class FolderOpener {
public:
    // Takes the start folder's descriptor.
    explicit FolderOpener(int startFd) : m_start(startFd) {}
    ~FolderOpener()
    {
        ::close(m_start);
        for (const Step& step : m_chain)
            if (step.fd >= 0)
                ::close(step.fd);
    }
    FolderOpener(const FolderOpener&) = delete;
    FolderOpener& operator=(const FolderOpener&) = delete;

    // The folder at these names below the start; -1 with errno set when it cannot be opened.
    // The descriptor stays the opener's.
    int Open(const std::vector<std::string>& names)
    {
        std::size_t same = 0;
        while (same < names.size() && same < m_chain.size() && m_chain[same].name == names[same])
            ++same;
        Truncate(same);
        std::size_t from = same;
        while (from > 0 && m_chain[from - 1].fd < 0)
            --from;
        Truncate(from);
        for (std::size_t i = from; i < names.size(); ++i) {
            const int parent = i == 0 ? m_start : m_chain[i - 1].fd;
            const int fd = ::openat(parent, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return -1;
            m_chain.push_back({names[i], fd});
            if (m_chain.size() > kHeld && m_chain[m_chain.size() - kHeld - 1].fd >= 0) {
                ::close(m_chain[m_chain.size() - kHeld - 1].fd);
                m_chain[m_chain.size() - kHeld - 1].fd = -1;
            }
        }
        return names.empty() ? m_start : m_chain.back().fd;
    }

private:
    static constexpr std::size_t kHeld = 64;
    struct Step {
        std::string name;
        int fd;
    };
    void Truncate(std::size_t size)
    {
        while (m_chain.size() > size) {
            if (m_chain.back().fd >= 0)
                ::close(m_chain.back().fd);
            m_chain.pop_back();
        }
    }
    int m_start;
    std::vector<Step> m_chain;
};

// The names of the folders from the start to this one ("a/b/" below the start gives a, b).
std::vector<std::string> NamesBelow(const std::string& folder, std::size_t startLength)
{
    std::vector<std::string> names;
    std::size_t from = startLength;
    while (from < folder.size()) {
        const std::size_t slash = folder.find('/', from);
        names.push_back(folder.substr(from, slash - from));
        from = slash + 1;
    }
    return names;
}

} // namespace

bool IsOnPseudoFileSystem(int fd)
{
    struct statfs info {};
    if (fstatfs(fd, &info) != 0)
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

// A stick pulled out gives I/O errors rather than ENOMEDIUM; its mount point then no longer holds
// the volume the run began on.
bool MediumGone(int error, const std::string& start, dev_t startDevice)
{
    if (error == ENOMEDIUM)
        return true;
    if (error != EIO && error != ENODEV && error != ENXIO)
        return false;
    struct stat info {};
    return ::stat(start.c_str(), &info) != 0 || info.st_dev != startDevice;
}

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
    for (const std::string& piece : SplitPatterns(LowerCaseAscii(patterns))) {
        // "*.*" is every file, as the file search of the platform the patterns come from
        // treats it; the matcher alone would leave out names without a dot.
        if (piece == "*.*")
            m_everyName = true;
        else
            m_patterns.emplace_back(piece);
    }
}

bool PatternList::Matches(const std::string& name) const
{
    return MatchesLowerName(LowerCaseAscii(name));
}

bool PatternList::MatchesLowerName(const std::string& lowerName) const
{
    if (m_everyName)
        return true;
    for (const Pattern& pattern : m_patterns) {
        if (pattern.Matches(lowerName))
            return true;
    }
    return false;
}

bool IsEmptyPatternList(const std::string& list)
{
    for (const std::string& piece : SplitPatterns(list))
        if (!piece.empty())
            return false;
    return true;
}

bool MatchesPattern(std::string& name, std::string& patternList)
{
    name = LowerCaseAscii(std::move(name));
    patternList = LowerCaseAscii(std::move(patternList));
    return PatternList(patternList).Matches(name);
}

FileWalker::FileWalker(const PatternList& patterns, bool includeSubDirs, std::function<void()> tick,
                       RetryFolder retry)
    : m_patterns(patterns), m_includeSubDirs(includeSubDirs), m_tick(std::move(tick)), m_retry(std::move(retry))
{
}

void FileWalker::ScanFolderTree(const std::string& start, const std::function<void(const WalkedFile&)>& perFile,
                                const Unreadable& unreadable)
{
    Walk(start, perFile, unreadable, {}, nullptr);
}

FileCount FileWalker::CountFiles(const std::string& start, const std::function<void(const FileCount&)>& progress)
{
    FileCount count;
    Walk(
        start,
        [&](const WalkedFile& file) {
            ++count.files;
            count.bytes += file.length;
        },
        [](const std::string&, const std::string&, bool) {},
        [&] {
            if (progress)
                progress(count);
        },
        &count.folders);
    return count;
}

void FileWalker::Walk(const std::string& start, const std::function<void(const WalkedFile&)>& perFile,
                      const Unreadable& unreadable, const std::function<void()>& folderDone, std::int64_t* folders)
{
    const std::string base = WithTrailingSlash(start);
    // Opens the folder at path with open(), true once it is open; false when it was recorded
    // as unreadable. A missing medium may be put back and the folder tried again.
    auto openOrRecord = [&](const std::string& path, const std::function<int()>& open, int& fd) {
        while (true) {
            fd = open();
            if (fd >= 0)
                return true;
            const int error = errno;
            if (!(m_retry && m_retry(path, error))) {
                unreadable(path, Reason("cannot list the folder", error), true);
                return false;
            }
        }
    };
    int startFd = -1;
    if (!openOrRecord(
            base, [&] { return ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }, startFd))
        return;
    FolderOpener opener(startFd);
    std::set<FileIdentity> visited;
    {
        struct stat info {};
        if (fstat(startFd, &info) == 0)
            visited.insert({info.st_dev, info.st_ino});
    }

    std::deque<std::string> queue;
    std::string folder = base;
    bool first = true;
    while (true) {
        if (!first) {
            if (queue.empty())
                break;
            folder = std::move(queue.front());
            queue.pop_front();
        }
        int fd = startFd;
        const bool open =
            first || openOrRecord(folder, [&] { return opener.Open(NamesBelow(folder, base.size())); }, fd);
        if (open && !IsOnPseudoFileSystem(fd)) {
            // The listing reads through a descriptor of its own, so the opener keeps its.
            std::unique_ptr<DIR, int (*)(DIR*)> listing(nullptr, closedir);
            if (const int own = ::dup(fd); own >= 0) {
                listing.reset(fdopendir(own));
                if (!listing)
                    ::close(own);
            }
            if (!listing) {
                unreadable(folder, Reason("cannot list the folder", errno), true);
            } else {
                // The listing is read before its entries are handed out, so that each file can
                // tell whether other names of the folder open it too; a huge folder is read and
                // handed out a part at a time, which only leaves names of one file in different
                // parts unaware of each other.
                std::vector<ListedEntry> entries;
                int listingError = 0;
                for (bool more = true; more;) {
                    more = ListPart(listing.get(), fd, m_patterns, m_tick, entries, listingError);
                    NamesInFolder names(entries);
                    for (ListedEntry& entry : entries) {
                        if (entry.entry.folder) {
                            if (m_includeSubDirs && visited.insert(entry.entry.id).second) {
                                queue.push_back(folder + entry.name + "/");
                                if (folders)
                                    ++*folders;
                            }
                        } else if (entry.entry.file) {
                            if (entry.taken) {
                                WalkedFile file{folder, std::move(entry.name), entry.entry.length, fd, entry.entry.id};
                                names.HandOut(file);
                                perFile(file);
                            }
                        } else if (entry.entry.error != 0) {
                            const bool wasFolder = entry.listedAsFolder;
                            if (wasFolder ? m_includeSubDirs : entry.taken)
                                unreadable(folder + entry.name + (wasFolder ? "/" : ""),
                                           Reason(wasFolder ? "cannot list the folder" : "cannot open the file",
                                                  entry.entry.error),
                                           wasFolder);
                        }
                    }
                }
                if (listingError != 0)
                    unreadable(folder, Reason("cannot list the folder to its end", listingError), true);
            }
        }
        if (folderDone)
            folderDone();
        if (!first)
            m_tick();
        first = false;
        if (!m_includeSubDirs)
            break;
    }
}

} // namespace quernal
