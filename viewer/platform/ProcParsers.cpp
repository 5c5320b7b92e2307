/*
 * Turns the text of /proc files into the records the viewer shows. ParseMaps splits a maps file
 * into lines and keeps those of the kernel's form, MemoryMapFromMaps folds those lines into one
 * module per file plus heap records, ParseStat reads a stat line and ParseStatusThreads picks the
 * thread count out of a status file. All of them read string views and copy out only the strings
 * they keep, so the text need only outlive the call. Numbers go through one strict parse that
 * refuses empty or partly numeric fields, and a malformed line is dropped or the call gives
 * nullopt; nothing is thrown for bad text.
 */
#include "viewer/platform/ProcParsers.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace tasklens {

namespace {

// Splits off the next blank-separated field; the view is advanced past it.
std::string_view NextField(std::string_view& rest)
{
    // Leading blanks, tabs and newlines are skipped; when only separators remain, the view is
    // emptied, so any later call returns an empty field too.
    const auto begin = rest.find_first_not_of(" \t\n");
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(begin);
    const auto end = rest.find_first_of(" \t\n");
    const std::string_view field = rest.substr(0, end);
    // The separator after the field stays in the view for the next call to skip; with no separator
    // left the field ran to the end. For "  7f00 r-xp" the field is "7f00" and rest becomes "
    // r-xp".
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return field;
}

// Succeeds only when from_chars takes every character, so "" and "12ab" fail instead of giving 0
// or 12; callers must not use value after a false return.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value, int base = 10)
{
    if (text.empty())
        return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A maps line reads start-end perms offset device inode [path], for example "7f3a1000-7f3a5000
// r-xp 00000000 08:01 1234 /usr/lib/libc.so.6", with start, end and offset in hexadecimal and the
// inode in decimal. The line is refused when the range has no dash, the permissions are not four
// characters, the device has no colon, any number fails to parse wholly, or the range runs
// backwards.
std::optional<MapsLine> ParseMapsLine(std::string_view line)
{
    std::string_view rest = line;
    const std::string_view range = NextField(rest);
    const std::string_view perms = NextField(rest);
    const std::string_view offset = NextField(rest);
    const std::string_view device = NextField(rest);
    const std::string_view inode = NextField(rest);
    const auto dash = range.find('-');
    MapsLine parsed;
    // The offset is parsed only to check the line's form; MapsLine has no field for it.
    std::uint64_t ignoredOffset = 0;
    if (dash == std::string_view::npos || perms.size() != 4 || device.find(':') == std::string_view::npos
        || !ParseWhole(range.substr(0, dash), parsed.start, 16) || !ParseWhole(range.substr(dash + 1), parsed.end, 16)
        || !ParseWhole(offset, ignoredOffset, 16) || !ParseWhole(inode, parsed.inode) || parsed.end < parsed.start)
        return std::nullopt;
    parsed.device = std::string(device);
    // The path is the rest of the line after the padding; it may itself contain blanks.
    const auto pathBegin = rest.find_first_not_of(' ');
    // An anonymous mapping has nothing after its inode, so its path stays empty.
    if (pathBegin != std::string_view::npos)
        parsed.path = std::string(rest.substr(pathBegin));
    return parsed;
}

// Everything after the last slash; a path with no slash is returned whole, and "/usr/lib/" gives
// an empty name.
std::string_view BaseName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<MapsLine> ParseMaps(std::string_view text)
{
    std::vector<MapsLine> lines;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // The line excludes its '\n'; a final line without one is still parsed, and a trailing
        // newline ends the loop with no empty extra line.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (auto parsed = ParseMapsLine(line))
            lines.push_back(std::move(*parsed));
    }
    return lines;
}

MemoryMap MemoryMapFromMaps(const std::vector<MapsLine>& lines, std::uint32_t pid, std::string_view exePath)
{
    MemoryMap memory;
    // One module per mapped file, which the device and inode name even when two paths lead to it.
    std::map<std::pair<std::string, std::uint64_t>, std::size_t> moduleOfFile;
    // Parallel to memory.modules, index for index, until the sizes are worked out after the loop;
    // the sort reorders modules only, so it must come after the sizes are set.
    std::vector<std::uint64_t> ends;
    for (const MapsLine& line : lines) {
        // Each [heap] line becomes its own heap record, with its start as id: 0x55a0000-0x55c1000
        // gives a size of 0x21000, that is 135168 bytes.
        if (line.path == "[heap]") {
            HeapRecord heap;
            heap.heapId = line.start;
            heap.pid = pid;
            heap.size = static_cast<double>(line.end - line.start);
            memory.heaps.push_back(heap);
            continue;
        }
        // Anonymous mappings (inode 0) and special ones such as [stack] or [vdso], whose path does
        // not begin with '/', are not modules.
        if (line.inode == 0 || line.path.empty() || line.path.front() != '/')
            continue;
        // try_emplace stores the next module index only for an unseen device and inode; for a file
        // seen before, found points at the index of its module.
        const auto [found, inserted] = moduleOfFile.try_emplace({line.device, line.inode}, memory.modules.size());
        if (inserted) {
            ModuleRecord module;
            module.moduleId = line.inode;
            module.pid = pid;
            module.baseAddress = line.start;
            module.name = std::string(BaseName(line.path));
            module.path = line.path;
            memory.modules.push_back(std::move(module));
            ends.push_back(line.end);
            continue;
        }
        // A further mapping of the same file widens its module: mappings 0x1000-0x3000 and
        // 0x5000-0x6000 keep the base at 0x1000 and raise the end to 0x6000.
        ModuleRecord& module = memory.modules[found->second];
        module.baseAddress = std::min(module.baseAddress, line.start);
        ends[found->second] = std::max(ends[found->second], line.end);
    }
    for (std::size_t i = 0; i < memory.modules.size(); ++i) {
        // The size spans any gaps between a file's mappings, so the example above gives 0x5000.
        memory.modules[i].size = ends[i] - memory.modules[i].baseAddress;
        memory.modules[i].handle = memory.modules[i].baseAddress;
    }
    std::sort(memory.modules.begin(), memory.modules.end(),
              [](const ModuleRecord& a, const ModuleRecord& b) { return a.baseAddress < b.baseAddress; });
    // The executable leads, as the first module of a process always names its program.
    const auto executable = std::find_if(memory.modules.begin(), memory.modules.end(),
                                         [exePath](const ModuleRecord& module) { return module.path == exePath; });
    // Rotating up to executable + 1 brings the executable to the front and moves the modules below
    // it up by one, keeping their address order. With no match, middle and last are both end and
    // the sorted order stays; an empty exePath never matches, as every module path starts with
    // '/'.
    std::rotate(memory.modules.begin(), executable, executable == memory.modules.end() ? executable : executable + 1);
    return memory;
}

std::optional<StatFields> ParseStat(std::string_view text)
{
    // The name sits in parentheses and may itself hold blanks and parentheses, so the
    // fields after it are found from the last closing parenthesis.
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    StatFields stat;
    // Only the first field before '(' is read as the pid; blanks around it are allowed.
    std::string_view pidText = text.substr(0, open);
    if (!ParseWhole(NextField(pidText), stat.pid))
        return std::nullopt;
    // The name is taken without its parentheses: "1234 (my prog) S 1" gives "my prog".
    stat.comm = std::string(text.substr(open + 1, close - open - 1));
    std::string_view rest = text.substr(close + 1);
    // Field 3 is the state; the numbers wanted are fields 4, 9, 18, 19 and 20.
    std::vector<std::string_view> fields;
    // All eighteen fields from 3 to 20 must be present, so a line cut short before field 20 gives
    // nullopt; the state letter is kept only to hold the numbering.
    for (int i = 3; i <= 20; ++i) {
        const std::string_view field = NextField(rest);
        if (field.empty())
            return std::nullopt;
        fields.push_back(field);
    }
    // Maps stat field numbers onto slots: field(4) is fields[1] and field(20) is fields[17].
    const auto field = [&fields](int number) { return fields[number - 3]; };
    // priority and nice are signed, so values such as -20 parse; a ppid too large for 32 bits
    // fails the whole line.
    if (!ParseWhole(field(4), stat.ppid) || !ParseWhole(field(9), stat.flags) || !ParseWhole(field(18), stat.priority)
        || !ParseWhole(field(19), stat.nice) || !ParseWhole(field(20), stat.threadCount))
        return std::nullopt;
    return stat;
}

// Only the first line starting with "Threads:" counts: "Threads:\t12" gives 12, as NextField skips
// the tab, and a value that does not parse gives nullopt without looking further.
std::optional<std::uint64_t> ParseStatusThreads(std::string_view text)
{
    constexpr std::string_view kKey = "Threads:";
    std::size_t at = 0;
    while (at < text.size()) {
        const auto newline = text.find('\n', at);
        std::string_view line = text.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at);
        at = newline == std::string_view::npos ? text.size() : newline + 1;
        if (!line.starts_with(kKey))
            continue;
        line.remove_prefix(kKey.size());
        std::uint64_t threads = 0;
        if (ParseWhole(NextField(line), threads))
            return threads;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tasklens
