#pragma once

#include "audit/report/ReportRenderer.h"
#include "audit/report/ShapedTextCache.h"

#include <QFont>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace quernal {

class ReportData;
struct ReportTemplate;

// A report laid out onto pages once, from which any page is painted on its own: a preview of
// thousands of pages paints only those shown, and jumping to the last one reads no more rows
// than its own. Where each page starts in the rows is kept from the laying out; painting a
// page resumes there, so a page painted alone is the page painted in a whole run.
//
// Each page gets the header, the column headings of the section under way and "Page n of m";
// rows are one line high with their text cut to the column. The title and the header lines
// are cleaned, measured and shaped once for all pages.
class ReportPages {
public:
    // Lays the report out for the device's page (its paint area and resolution), which must
    // outlive this object. Throws ReportError or StoreError when a source cannot be read.
    ReportPages(const ReportTemplate& report, ReportData& data, const ReportPageHeading& heading,
                const QPaintDevice& device);

    int count() const { return static_cast<int>(m_starts.size()); }

    // Paints pages first to last (1-based, within count()) with a painter whose unit is the
    // device's, its origin at the paint area's top left; newPage is called between two pages.
    // Throws ReportError or StoreError when a source can no longer be read.
    void paint(QPainter& painter, int first, int last, const std::function<void()>& newPage);

    // Where a page starts: the section, the row of a table or the pair of a record about to be
    // placed (kSectionStart before the section's heading), and the group under way.
    struct PageStart {
        std::size_t section = 0;
        std::size_t position = 0;
        QString group;
    };
    static constexpr std::size_t kSectionStart = static_cast<std::size_t>(-1);

    struct Fonts {
        ShapedTextCache row;
        ShapedTextCache bold;
        ShapedTextCache title;
    };

private:
    const ReportTemplate& m_report;
    ReportData& m_data;
    const QPaintDevice& m_device;
    QString m_title;
    QString m_computerLine;
    QString m_date;
    Fonts m_fonts;
    std::vector<PageStart> m_starts;
};

} // namespace quernal
