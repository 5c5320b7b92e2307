#pragma once

#include "audit/store/FieldValue.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quernal {

struct ReportTemplate;
struct TemplateSection;

// The rows of one section, in the section's order, read a stretch at a time so that a report
// of a million rows never holds more than one stretch. Each row holds the section's columns in
// the template's order, then its group field.
class ReportRows {
public:
    using Row = std::vector<FieldValue>;

    virtual ~ReportRows() = default;
    virtual const std::vector<std::string>& columnNames() const = 0;
    // The number of rows, without reading them.
    virtual std::size_t count() = 0;
    // Up to count rows from row first on (0-based); fewer at the end.
    virtual std::vector<Row> read(std::size_t first, std::size_t count) = 0;
};

// Where a report's rows come from: the source of a section checked against what the data
// holds, and its rows. A source other than the program folder's databases plugs in here.
class ReportData {
public:
    virtual ~ReportData() = default;
    // Throws ReportError naming the template's line for an unknown source or field.
    virtual std::unique_ptr<ReportRows> open(const ReportTemplate& report, const TemplateSection& section) = 0;
};

} // namespace quernal
