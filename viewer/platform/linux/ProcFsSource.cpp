/*
 * Implements ProcessSource by reading files under a proc root. Processes and threads come from the
 * numeric folders of the root and of each process's task folder, memory maps from the maps file
 * through ParseMaps and MemoryMapFromMaps, and details from stat and status through ParseStat and
 * ParseStatusThreads. Each call reads its files afresh; only the root is kept between calls. A
 * process or thread that ends mid-read has files that fail to open or parse, and it is then
 * skipped or answered with nullopt.
 */
#include "viewer/platform/linux/ProcFsSource.h"

#include "viewer/platform/ProcParsers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tasklens {

namespace {

// Files under /proc report a size of 0, so they are read to their end in pieces. A file
// that cannot be opened (ended process, no right to read) gives nullopt.
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of any program a child starts through exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        // Any other error drops what was read so far, so a partial file is never returned.
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // Zero bytes marks the end; the buffer sets only the size of each piece, not a limit on
        // the file.
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

// Only names made wholly of decimal digits that fit in 32 bits count, so ".", "..", "self" and
// "net" are skipped.
std::optional<std::uint32_t> NumericName(const char* name)
{
    const std::string_view text(name);
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The numeric entries of a folder, ascending; empty when the folder cannot be read.
std::vector<std::uint32_t> NumericEntries(const std::string& folder)
{
    std::vector<std::uint32_t> numbers;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return numbers;
    while (const dirent* entry = ::readdir(dir)) {
        if (auto number = NumericName(entry->d_name))
            numbers.push_back(*number);
    }
    ::closedir(dir);
    // readdir returns entries in no set order, hence the sort for ascending ids.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// comm ends in a newline, which is cut off here.
std::string TrimNewline(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

ProcFsSource::ProcFsSource(std::string procRoot)
    : m_root(std::move(procRoot))
{
    // Ensures m_root ends in "/" so paths join by plain concatenation; an empty root becomes "/".
    if (m_root.empty() || m_root.back() != '/')
        m_root += '/';
}

std::string ProcFsSource::ProcessFolder(std::uint32_t pid) const
{
    // "/proc/" and 42 give "/proc/42/".
    return m_root + std::to_string(pid) + "/";
}

std::string ProcFsSource::ExecutablePath(std::uint32_t pid) const
{
    const std::string link = ProcessFolder(pid) + "exe";
    std::string target(4096, '\0');
    // readlink returns a byte count and adds no terminating null, so the string is cut to that
    // count; failure gives an empty path.
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0)
        return {};
    target.resize(static_cast<std::size_t>(length));
    return target;
}

std::vector<ProcessEntry> ProcFsSource::ListProcesses()
{
    std::vector<ProcessEntry> processes;
    for (const std::uint32_t pid : NumericEntries(m_root)) {
        ProcessEntry entry;
        entry.pid = pid;
        entry.exeFile = ExecutablePath(pid);
        // With no readable executable the comm name stands in; a process without a readable comm
        // either is left out.
        if (entry.exeFile.empty()) {
            const auto comm = ReadWholeFile(ProcessFolder(pid) + "comm");
            if (!comm)
                continue; // ended while the list was read
            entry.exeFile = TrimNewline(*comm);
        }
        processes.push_back(std::move(entry));
    }
    return processes;
}

std::optional<MemoryMap> ProcFsSource::ReadMemoryMap(std::uint32_t pid)
{
    const auto maps = ReadWholeFile(ProcessFolder(pid) + "maps");
    if (!maps)
        return std::nullopt;
    // The executable path lets MemoryMapFromMaps put the executable's module first; an empty path
    // leaves plain address order.
    return MemoryMapFromMaps(ParseMaps(*maps), pid, ExecutablePath(pid));
}

std::vector<ThreadRecord> ProcFsSource::ReadThreads(std::uint32_t pid)
{
    std::vector<ThreadRecord> threads;
    const std::string taskFolder = ProcessFolder(pid) + "task/";
    for (const std::uint32_t tid : NumericEntries(taskFolder)) {
        const auto statText = ReadWholeFile(taskFolder + std::to_string(tid) + "/stat");
        // A stat file that cannot be read and one that fails to parse are handled alike.
        const auto stat = statText ? ParseStat(*statText) : std::nullopt;
        if (!stat)
            continue; // the thread ended while the folder was read
        ThreadRecord thread;
        thread.tid = tid;
        thread.ownerPid = pid;
        thread.basePriority = stat->priority;
        thread.priorityChange = stat->nice;
        threads.push_back(thread);
    }
    return threads;
}

std::optional<ProcessDetails> ProcFsSource::ReadDetails(std::uint32_t pid)
{
    const std::string folder = ProcessFolder(pid);
    const auto statText = ReadWholeFile(folder + "stat");
    const auto stat = statText ? ParseStat(*statText) : std::nullopt;
    if (!stat)
        return std::nullopt;
    ProcessDetails details;
    const auto statusText = ReadWholeFile(folder + "status");
    const auto statusThreads = statusText ? ParseStatusThreads(*statusText) : std::nullopt;
    // The status file's count wins; stat's field 20 serves when status cannot be read or parsed.
    details.threadCount = statusThreads.value_or(stat->threadCount);
    details.flags = stat->flags;
    details.nice = stat->nice;
    // The maps file is read again for the heap start; with no readable map or no heap, defaultHeap
    // stays 0.
    if (const auto memory = ReadMemoryMap(pid); memory && !memory->heaps.empty())
        details.defaultHeap = memory->heaps.front().heapId;
    details.parentPid = stat->ppid;
    details.pid = pid;
    return details;
}

} // namespace tasklens
