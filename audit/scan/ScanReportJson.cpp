/*
 * Builds the one-line JSON texts of a scan report. FileReportJson and UnreadableJson turn one
 * file's report into an object, StoredTotals::Add sums the reports a run stored, and SummaryJson
 * writes those sums as the closing line. Every text goes through AppendJsonString, which appends
 * to the line being built rather than returning pieces, so each object grows in one string.
 */
#include "audit/scan/ScanReportJson.h"

#include "audit/scan/ElapsedClock.h"
#include "audit/text/Utf8.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace quernal {

namespace {

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

bool NeedsNoEscape(unsigned char c)
{
    // Printable ASCII only: DEL (0x7F) and all bytes from 0x80 up fall through to the escaping
    // branches below.
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// Appends the text as a JSON string; a report of thousands of findings is built in one piece.
void AppendJsonString(std::string& out, const std::string& bytes)
{
    out += '"';
    for (std::size_t i = 0; i < bytes.size();) {
        // Paths, offsets and link texts are mostly plain: their runs go in whole.
        std::size_t plain = i;
        // For the text a/b"c, the run a/b is appended in one call, then the quote alone takes the
        // escaping path on the next turn.
        while (plain < bytes.size() && NeedsNoEscape(static_cast<unsigned char>(bytes[plain])))
            ++plain;
        if (plain != i) {
            out.append(bytes, i, plain - i);
            i = plain;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        char escape[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (std::size_t length = Utf8SequenceLength(bytes, i)) {
            out.append(bytes, i, length);
            i += length;
            continue;
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
        ++i;
    }
    out += '"';
}

void AppendNumber(std::string& out, std::int64_t value)
{
    // Twenty characters hold any int64, sign included, so to_chars always fits and its end pointer
    // marks the digits written.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

} // namespace

std::string JsonString(const std::string& bytes)
{
    std::string out;
    AppendJsonString(out, bytes);
    return out;
}

std::string FileReportJson(const FileReport& report)
{
    std::string line;
    // A finding takes some 60 characters: the line is made without moving it as it grows.
    line.reserve(report.path.size() + 64 * report.findings.size() + 256);
    line += "{\"path\": ";
    AppendJsonString(line, report.path);
    line += ", \"size\": ";
    AppendNumber(line, report.size);
    line += ", \"findings\": [";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        // Only findings after the first are preceded by a comma, so an empty list gives [].
        line += i == 0 ? "{\"offset\": " : ", {\"offset\": ";
        AppendJsonString(line, report.findings[i].offset);
        line += ", \"position\": ";
        AppendNumber(line, report.findings[i].site.byteOffset);
        line += ", \"link\": ";
        AppendJsonString(line, report.findings[i].linkDate);
        line += '}';
    }
    line += "], \"remedial\": " + std::to_string(report.remedial) + ", \"safe\": " + std::to_string(report.safe) +
            ", \"candidates\": " + std::to_string(report.candidates) +
            ", \"listed_remedial\": " + Bool(report.listedRemedial) +
            ", \"listed_safe\": " + Bool(report.listedSafe) + ", \"flagged\": " + Bool(report.flagged) +
            ", \"positive\": " + Bool(report.positive);
    line += '}';
    return line;
}

std::string UnreadableJson(const FileReport& report)
{
    std::string line = "{\"unreadable\": ";
    AppendJsonString(line, report.path);
    line += ", \"reason\": ";
    AppendJsonString(line, report.error);
    return line + '}';
}

void StoredTotals::Add(const FileReport& report)
{
    if (!report.examined) {
        // An entry that was never examined counts only as unreadable, as a folder or a file by its
        // flag, and adds nothing to files or bytes.
        ++(report.folder ? unreadableFolders : unreadableFiles);
        return;
    }
    ++files;
    bytes += report.size;
    remedial += report.remedial;
    safe += report.safe;
}

std::string SummaryJson(const StoredTotals& stored, const std::string& elapsed, std::uint64_t seed,
                        const std::string& error, bool stopped)
{
    std::string line = "{\"summary\": {\"files\": " + std::to_string(stored.files) +
                       ", \"bytes\": " + std::to_string(stored.bytes) + ", \"remedial\": " +
                       std::to_string(stored.remedial) + ", \"safe\": " + std::to_string(stored.safe) +
                       ", \"elapsed\": " + JsonString(elapsed) + ", \"seed\": " + std::to_string(seed) +
                       ", \"unreadable_files\": " + std::to_string(stored.unreadableFiles) +
                       ", \"unreadable_folders\": " + std::to_string(stored.unreadableFolders) +
                       ", \"stopped\": " + Bool(stopped);
    // The error key appears only for a run that ended on an error; otherwise the line carries only
    // the stored totals and the stop flag.
    if (!error.empty())
        line += ", \"error\": " + JsonString(error);
    return line + "}}";
}

std::string ElapsedText(std::int64_t seconds)
{
    // Hours are not wrapped: 90061 seconds gives 25 hours, 1 minute and 1 second.
    return ElapsedClock::FormatElapsed(seconds / 3600, static_cast<int>(seconds / 60 % 60),
                                       static_cast<int>(seconds % 60));
}

} // namespace quernal
