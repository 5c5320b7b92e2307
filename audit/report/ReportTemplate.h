#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quernal {

// How a column shows its values.
enum class CellFormat { Text, Number, YesNo, Path };

// Each part of a template remembers its line, so that what the data file refuses later (an
// unknown source, a field the source lacks) is still reported at the line that asked for it.
struct TemplateColumn {
    std::string field;
    std::string caption;
    int width = 1;   // a share of the page width, against the other columns' shares
    CellFormat format = CellFormat::Text;
    int line = 0;
};

struct TemplateOrder {
    std::string field;
    bool descending = false;
    int line = 0;
};

struct TemplateGroup {
    std::string field;
    std::string heading;   // printed before the group's value
    int line = 0;
};

// A table prints every row of its source under repeated column headings; a record prints the
// first row as caption and value pairs, one pair a line.
enum class SectionKind { Table, Record };

struct TemplateSection {
    SectionKind kind = SectionKind::Table;
    std::string heading;
    std::string source;   // a catalogue name, or a table or view of the data file
    int sourceLine = 0;
    std::vector<TemplateColumn> columns;
    std::vector<TemplateOrder> order;
    std::optional<TemplateGroup> group;
    std::string totalCaption;   // the count line after the rows; none when empty
    int line = 0;
};

struct ReportTemplate {
    std::string path;   // the file, for the texts of later errors
    std::string title;
    std::string dataFile;
    bool landscape = false;
    std::vector<TemplateSection> sections;
};

// A template is a page of text; far larger ones are mistakes or attacks, and a title of
// megabytes would be measured and cut on every page it heads.
constexpr std::size_t kLargestTemplate = 1024 * 1024;
constexpr std::size_t kLongestTemplateLine = 4096;

// Reads a template's text. Throws ReportError naming the path and the line for an unknown
// keyword, a malformed line, a line longer than kLongestTemplateLine, a missing title, data file or section, or a section without columns.
ReportTemplate ParseReportTemplate(const std::string& text, const std::string& path);

// The same from the file; a missing or unreadable file, or one larger than kLargestTemplate,
// is a ReportError naming it.
ReportTemplate LoadReportTemplate(const std::string& path);

// "<path>, line <n>: <what>", the form of every error about a template's content.
std::string TemplateLineError(const std::string& path, int line, const std::string& what);

} // namespace quernal
