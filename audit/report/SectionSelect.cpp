/*
 * Turns a template section's field names into checked SQL pieces. SourceColumnResolver builds a
 * resolver bound to the source's real column list. ResolveSectionSelect runs every column, group
 * and order field through that resolver, and OrderByClause joins the resolved order terms. A name
 * that matches no column throws ReportError, so only quoted column names of the source reach the
 * SQL text.
 */
#include "audit/report/SectionSelect.h"

#include "audit/report/ReportError.h"
#include "audit/report/ReportTemplate.h"
#include "audit/store/Database.h"

#include <strings.h>

namespace quernal {

bool SameFieldName(std::string_view a, std::string_view b)
{
    // Sizes are compared first, so strncasecmp never reads more bytes than either view holds;
    // "Name" and "NAME" match, "Name" and "Names" do not.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

FieldResolver SourceColumnResolver(const ReportTemplate& report, const TemplateSection& section,
                                   std::vector<std::string> sourceColumns, std::string qualifier)
{
    // Everything is captured by value or moved in, so the resolver stays usable after the report,
    // the section and the caller's column list are gone.
    return [path = report.path, source = section.source, columns = std::move(sourceColumns),
            qualifier = std::move(qualifier)](const std::string& name, int line) {
        // The source's own spelling of the column is what gets quoted, so the field "name" on a
        // column "Name" yields the quoted Name after the qualifier.
        for (const std::string& column : columns) {
            if (SameFieldName(column, name))
                return qualifier + QuotedIdentifier(column);
        }
        throw ReportError(TemplateLineError(path, line, "the source " + source + " has no field \"" + name + "\""));
    };
}

SectionSelect ResolveSectionSelect(const TemplateSection& section, const FieldResolver& field)
{
    SectionSelect select;
    for (const TemplateColumn& column : section.columns) {
        select.columns += (select.columns.empty() ? "" : ", ") + field(column.field, column.line);
        select.names.push_back(column.field);
    }
    if (section.group) {
        select.group = field(section.group->field, section.group->line);
        // The group field goes last in both columns and names, so the two stay in step position by
        // position.
        select.columns += ", " + select.group;
        select.names.push_back(section.group->field);
    }
    for (const TemplateOrder& by : section.order)
        select.order.push_back(field(by.field, by.line) + (by.descending ? " DESC" : ""));
    return select;
}

std::string OrderByClause(const std::vector<std::string>& order)
{
    std::string clause;
    for (const std::string& term : order)
        clause += (clause.empty() ? " ORDER BY " : ", ") + term;
    return clause;
}

} // namespace quernal
