/*
 * Turns a report template's text into a ReportTemplate. ParseReportTemplate skips blank lines and
 * '#' lines and splits each other line into words with SplitWords. It passes the words to
 * TemplateParser, which switches on the first word and fills in the result; finish checks the
 * whole once the text ends. Every error is a ReportError whose text TemplateLineError builds from
 * the path and the line concerned. LoadReportTemplate checks the file and its size before parsing.
 */
#include "audit/report/ReportTemplate.h"

#include "audit/report/ReportDataFile.h"
#include "audit/report/ReportError.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quernal {

namespace {

// One line's words: bare words end at a blank; a quoted word keeps its blanks, with \" and \\ standing
// for a quote and a backslash.
std::vector<std::string> SplitWords(const std::string& line, const std::string& path, int lineNumber)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        // Spaces, tabs and carriage returns all count as blanks, so the '\r' that getline leaves
        // from a CRLF line end is skipped.
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        if (at == line.size())
            return words;
        std::string word;
        if (line[at] != '"') {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
                // A quote may only open a word, so ab"c is refused rather than read as two words.
                if (line[at] == '"')
                    throw ReportError(TemplateLineError(path, lineNumber, "a quote inside a word"));
                word += line[at++];
            }
        } else {
            ++at;
            bool closed = false;
            while (at < line.size()) {
                char c = line[at++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash escapes only a quote or another backslash; before any other
                // character it is kept, so "a\b" yields a\b.
                if (c == '\\' && at < line.size() && (line[at] == '"' || line[at] == '\\'))
                    c = line[at++];
                word += c;
            }
            if (!closed)
                throw ReportError(TemplateLineError(path, lineNumber, "a quoted text is not closed"));
            // The closing quote must end the word, so "ab"c is refused.
            if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
                throw ReportError(TemplateLineError(path, lineNumber, "a blank must follow a quoted text"));
        }
        words.push_back(std::move(word));
    }
}

class TemplateParser {
public:
    // The path is stored first so that every fail() can name the file, even before the title is
    // read.
    explicit TemplateParser(const std::string& path) { m_result.path = path; }

    void line(const std::vector<std::string>& words, int number)
    {
        // m_line is set before any check so that fail() reports this line.
        m_line = number;
        // words holds at least one entry: ParseReportTemplate passes only lines that contain a
        // character other than a blank, and SplitWords either turns that character into a word or
        // throws.
        const std::string& keyword = words[0];
        const std::size_t arguments = words.size() - 1;
        if (keyword == "title") {
            expectArguments(arguments, 1, 1, "title TEXT");
            // title and data may each appear only once; once() records that they were seen, and
            // finish() checks the flags.
            once(m_hasTitle, "title");
            m_result.title = words[1];
        } else if (keyword == "data") {
            expectArguments(arguments, 1, 1, "data FILE");
            once(m_hasData, "data");
            if (!AuditDbNamed(words[1]))
                fail("\"" + words[1] + "\" is not one of the data files TQX.dat, LOG.dat, TQXAUDIT.dat, SysInfo.dat");
            m_result.dataFile = words[1];
        } else if (keyword == "orientation") {
            expectArguments(arguments, 1, 1, "orientation portrait|landscape");
            if (words[1] != "portrait" && words[1] != "landscape")
                fail("the orientation is portrait or landscape, not \"" + words[1] + "\"");
            // orientation has no once() check, so a later orientation line replaces an earlier
            // one.
            m_result.landscape = words[1] == "landscape";
        } else if (keyword == "section") {
            expectArguments(arguments, 1, 2, "section table|record [HEADING]");
            if (words[1] != "table" && words[1] != "record")
                fail("a section is a table or a record, not \"" + words[1] + "\"");
            // The previous section is checked before the new one is added; finishSection reports
            // any error at that section's own line.
            finishSection();
            TemplateSection section;
            section.kind = words[1] == "table" ? SectionKind::Table : SectionKind::Record;
            section.heading = arguments == 2 ? words[2] : std::string();
            section.line = number;
            m_result.sections.push_back(std::move(section));
        } else if (keyword == "source") {
            expectArguments(arguments, 1, 1, "source NAME");
            TemplateSection& section = current(keyword);
            // A section takes only one source line.
            if (!section.source.empty())
                fail("the section has a source already");
            section.source = words[1];
            section.sourceLine = number;
        } else if (keyword == "column") {
            expectArguments(arguments, 2, 4, "column FIELD CAPTION [WIDTH [text|number|yesno|path]]");
            // A column without a width gets a share of 1 and the Text format. A format is read
            // only as the fourth argument, so it needs a width before it.
            TemplateColumn column{words[1], words[2], 1, CellFormat::Text, number};
            if (arguments >= 3)
                column.width = width(words[3]);
            if (arguments == 4)
                column.format = format(words[4]);
            current(keyword).columns.push_back(std::move(column));
        } else if (keyword == "order") {
            expectArguments(arguments, 1, 2, "order FIELD [asc|desc]");
            if (arguments == 2 && words[2] != "asc" && words[2] != "desc")
                fail("the order is asc or desc, not \"" + words[2] + "\"");
            // Each order line adds one more key in the order written; the direction is descending
            // only for "desc".
            current(keyword).order.push_back({words[1], arguments == 2 && words[2] == "desc", number});
        } else if (keyword == "group") {
            expectArguments(arguments, 1, 2, "group FIELD [HEADING]");
            TemplateSection& section = current(keyword);
            // The kind is fixed by the section line, so a group line must come after a "section
            // table" line.
            if (section.kind != SectionKind::Table)
                fail("only a table section can be grouped");
            if (section.group)
                fail("the section is grouped already");
            section.group = TemplateGroup{words[1], arguments == 2 ? words[2] : std::string(), number};
        } else if (keyword == "total") {
            expectArguments(arguments, 1, 1, "total CAPTION");
            // A second total line replaces the caption of the first.
            current(keyword).totalCaption = words[1];
        } else {
            fail("unknown keyword \"" + keyword + "\"");
        }
    }

    ReportTemplate finish(int lastLine)
    {
        // Errors from the final checks are reported at the last line read.
        m_line = lastLine;
        finishSection();
        if (!m_hasTitle)
            fail("the template has no title");
        if (!m_hasData)
            fail("the template names no data file");
        if (m_result.sections.empty())
            fail("the template has no section");
        return std::move(m_result);
    }

private:
    // [[noreturn]] lets format() end after its fail() call without a return value.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw ReportError(TemplateLineError(m_result.path, m_line, what));
    }

    void expectArguments(std::size_t given, std::size_t least, std::size_t most, const char* form) const
    {
        if (given < least || given > most)
            fail(std::string("expected ") + form);
    }

    void once(bool& seen, const char* keyword) const
    {
        if (seen)
            fail(std::string("a second ") + keyword);
        seen = true;
    }

    // Every keyword other than title, data, orientation and section applies to the last section
    // begun.
    TemplateSection& current(const std::string& keyword)
    {
        if (m_result.sections.empty())
            fail("\"" + keyword + "\" comes before any section");
        return m_result.sections.back();
    }

    int width(const std::string& word) const
    {
        int value = 0;
        // from_chars accepts no leading blank or '+'. The end check refuses "12px", the error
        // check refuses values that overflow an int, and the range check refuses "0" and "100001".
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size() || value < 1 || value > 100000)
            fail("the width \"" + word + "\" is not a whole number from 1 to 100000");
        return value;
    }

    CellFormat format(const std::string& word) const
    {
        if (word == "text")
            return CellFormat::Text;
        if (word == "number")
            return CellFormat::Number;
        if (word == "yesno")
            return CellFormat::YesNo;
        if (word == "path")
            return CellFormat::Path;
        fail("the format is text, number, yesno or path, not \"" + word + "\"");
    }

    // A section is whole once the next one starts or the file ends.
    void finishSection()
    {
        // Before the first section has begun there is nothing to check.
        if (m_result.sections.empty())
            return;
        const TemplateSection& section = m_result.sections.back();
        const int here = m_line;
        // m_line is moved to the section's own line so that the error names where the section
        // began. It is then put back so that later errors are reported at the current line.
        m_line = section.line;
        if (section.source.empty())
            fail("the section has no source");
        if (section.columns.empty())
            fail("the section has no column");
        m_line = here;
    }

    ReportTemplate m_result;
    int m_line = 0;
    bool m_hasTitle = false;
    bool m_hasData = false;
};

} // namespace

std::string TemplateLineError(const std::string& path, int line, const std::string& what)
{
    return "The report template " + path + ", line " + std::to_string(line) + ": " + what + ".";
}

ReportTemplate ParseReportTemplate(const std::string& text, const std::string& path)
{
    TemplateParser parser(path);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // number also counts blank lines and comment lines, so it matches the line numbers of the
    // file; a last line without a newline is still read.
    while (std::getline(lines, line)) {
        ++number;
        // The length is measured in bytes before splitting, including any trailing '\r'.
        if (line.size() > kLongestTemplateLine)
            throw ReportError(TemplateLineError(path, number,
                                                "the line is " + std::to_string(line.size()) +
                                                    " bytes long; a line holds at most " +
                                                    std::to_string(kLongestTemplateLine)));
        const std::size_t first = line.find_first_not_of(" \t\r");
        // A line is a comment only when '#' is its first character after blanks; a '#' later in a
        // line is part of a word.
        if (first == std::string::npos || line[first] == '#')
            continue;
        parser.line(SplitWords(line, path, number), number);
    }
    return parser.finish(number);
}

ReportTemplate LoadReportTemplate(const std::string& path)
{
    std::error_code error;
    std::ifstream file;
    // The error_code overload does not throw, so a missing path or a folder leaves the file
    // unopened and falls to the error below.
    if (std::filesystem::is_regular_file(path, error))
        file.open(path, std::ios::binary);
    if (!file.is_open())
        throw ReportError("The report template " + path + " is missing or cannot be read.");
    // The size is checked before any byte is read, so a template over the limit is refused without
    // loading it.
    if (const auto size = std::filesystem::file_size(path, error); !error && size > kLargestTemplate)
        throw ReportError("The report template " + path + " is " + std::to_string(size) +
                          " bytes long; a template holds at most " + std::to_string(kLargestTemplate) + " bytes.");
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        throw ReportError("The report template " + path + " cannot be read.");
    return ParseReportTemplate(text.str(), path);
}

} // namespace quernal
