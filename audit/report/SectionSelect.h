#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

struct ReportTemplate;
struct TemplateSection;

// Names of sources and fields compare without regard to case.
bool SameFieldName(std::string_view a, std::string_view b);

// Turns a field of the template, at its line, into SQL naming a column of the source.
using FieldResolver = std::function<std::string(const std::string& field, int line)>;

// Resolves a field to the source's column of that name as the source spells it, quoted and
// after the qualifier ("Source." or nothing); a field the source lacks is a ReportError
// naming the template's line.
FieldResolver SourceColumnResolver(const ReportTemplate& report, const TemplateSection& section,
                                   std::vector<std::string> sourceColumns, std::string qualifier);

// What a section selects, every field resolved: nothing of the template's text reaches SQL
// unchecked.
struct SectionSelect {
    std::string columns;              // the section's columns in order, then its group field
    std::vector<std::string> names;   // the template's names of those values
    std::string group;                // the group field, empty without one: its rows must come together
    std::vector<std::string> order;   // the template's order lines, "DESC" where asked
};

SectionSelect ResolveSectionSelect(const TemplateSection& section, const FieldResolver& field);

// " ORDER BY a, b DESC", or nothing for no terms.
std::string OrderByClause(const std::vector<std::string>& order);

} // namespace quernal
