/*
 * Reads and rewrites INI settings files line by line. ReadLines drops a trailing carriage return
 * from each line. SectionHeader and KeyLine classify trimmed lines, and SameName compares names
 * without regard to case. ReadProfileString returns the first matching key in any section with the
 * given name. WriteProfileString edits only the first such section, writes the whole file to
 * "<path>.new" and renames it over the original.
 */
#include "audit/platform/ProfileStrings.h"

#include "audit/platform/FolderCreation.h"
#include "audit/text/AsciiText.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>

namespace quernal {

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// "[name]" gives name; anything else is not a section header.
bool SectionHeader(const std::string& line, std::string& name)
{
    std::string trimmed = TrimWhitespace(line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return false;
    std::size_t close = trimmed.find(']');
    if (close == std::string::npos)
        return false;
    // Text after the first ']' is ignored, so "[ Install ] ; note" gives Install.
    name = TrimWhitespace(trimmed.substr(1, close - 1));
    return true;
}

bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    std::string trimmed = TrimWhitespace(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return false;
    // The split is at the first '=', so a value may contain '='. "a = b=c" gives key a and value
    // "b=c".
    std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos)
        return false;
    key = TrimWhitespace(trimmed.substr(0, equals));
    value = TrimWhitespace(trimmed.substr(equals + 1));
    return true;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    // A missing or unreadable file gives no lines.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string ReadProfileString(const std::string& iniPath, const std::string& section, const std::string& key,
                              const std::string& fallback)
{
    bool inSection = false;
    for (const std::string& line : ReadLines(iniPath)) {
        std::string name, lineKey, value;
        if (SectionHeader(line, name)) {
            inSection = SameName(name, section);
        } else if (inSection && KeyLine(line, lineKey, value) && SameName(lineKey, key)) {
            // Quotes come off only when the same quote character is at both ends. "'x'" gives x,
            // but "\"x'" is kept as is.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return fallback;
}

bool WriteProfileString(const std::string& iniPath, const std::string& section, const std::string& key,
                        const std::string& value)
{
    std::vector<std::string> lines = ReadLines(iniPath);
    const std::string entry = key + "=" + value;
    bool inSection = false;
    bool written = false;
    std::size_t sectionEnd = std::string::npos;   // where a missing key goes: after the section's last entry
    for (std::size_t i = 0; i < lines.size() && !written; ++i) {
        std::string name, lineKey, lineValue;
        if (SectionHeader(lines[i], name)) {
            // The scan stops at the next header after the matching section, so a later section of
            // the same name is never edited.
            if (inSection)
                break;
            inSection = SameName(name, section);
            if (inSection)
                sectionEnd = i + 1;
        } else if (inSection) {
            if (KeyLine(lines[i], lineKey, lineValue) && SameName(lineKey, key)) {
                lines[i] = lineKey + "=" + value;   // the key keeps the spelling it has in the file
                written = true;
            } else if (!TrimWhitespace(lines[i]).empty()) {
                // Any non-blank line moves the insertion point, including comment lines. A section
                // with "a=1" followed by a blank line gets the new entry after "a=1", before the
                // blank.
                sectionEnd = i + 1;
            }
        }
    }
    if (!written) {
        // With no matching section, the header and the entry are appended at the end of the file.
        if (sectionEnd == std::string::npos) {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
        }
    }

    std::error_code ignored;
    // Errors here are ignored. A missing folder shows up when the temporary file cannot be
    // written.
    CreateFoldersAtMost0755(std::filesystem::path(iniPath).parent_path(), ignored);
    // Written beside and renamed over, so a crash never leaves half a settings file.
    const std::string temporary = iniPath + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << '\n';
        // When the flush fails, false is returned before the rename, so the original file is not
        // replaced.
        if (!out.flush())
            return false;
    }
    // Whoever may change a settings file decides what the program does: never others, whatever the umask.
    std::filesystem::permissions(temporary, std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove, ignored);
    std::filesystem::rename(temporary, iniPath, ignored);
    // rename sets or clears ignored itself, so the result reports whether the rename succeeded.
    return !ignored;
}

} // namespace quernal
