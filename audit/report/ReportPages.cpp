#include "audit/report/ReportPages.h"

#include "audit/report/ReportRows.h"
#include "audit/report/ReportTemplate.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace quernal {

namespace {

// Rows held at once: enough that reading costs little beside painting, few enough that memory
// stays flat whatever the length of the report.
constexpr std::size_t kStretchRows = 1000;

QString Printable(QString text)
{
    // A file name may hold line breaks or other control characters: one line stays one line.
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar(u'?');
    }
    return text;
}

QString CellText(const FieldValue& value, CellFormat format)
{
    if (format == CellFormat::YesNo)
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    return Printable(QString::fromStdString(value.toText()));
}

QFont ReportFont(double points, bool bold)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Any letter spacing turns ligatures off, so that "fi" stays two letters that a search of
    // the PDF finds; this much cannot be seen.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
    return font;
}

// A long title is printed smaller rather than cut, down to a size still larger than the rows'.
QFont TitleFont(const QString& title, const QPaintDevice& device)
{
    double points = 14;
    QFont font = ReportFont(points, true);
    while (points > 10 && QFontMetricsF(font, &device).horizontalAdvance(title) > device.width()) {
        points -= 0.5;
        font = ReportFont(points, true);
    }
    return font;
}

struct ColumnSpan {
    double x = 0;
    double width = 0;
    const TemplateColumn* column = nullptr;
};

// The texts every page repeats, cleaned once.
struct PageTexts {
    const QString& title;
    const QString& computerLine;
    const QString& date;
};

// Lays out the lines of a report onto pages. Laying out (without a painter) records where
// each page starts; painting resumes at one of those starts and paints up to a last page,
// taking exactly the same decisions on the way.
class PageFlow {
public:
    // Laying out: records each page's start into starts.
    PageFlow(const PageTexts& texts, ReportPages::Fonts& fonts, const QPaintDevice& device,
             std::vector<ReportPages::PageStart>& starts)
        : PageFlow(texts, fonts, device)
    {
        m_starts = &starts;
    }

    // Painting pages first to last of pageCount, resuming where first starts.
    PageFlow(const PageTexts& texts, ReportPages::Fonts& fonts, const QPaintDevice& device, QPainter& painter,
             int pageCount, int first, int last, const std::function<void()>& newPage)
        : PageFlow(texts, fonts, device)
    {
        m_painter = &painter;
        m_pageCount = pageCount;
        m_first = first;
        m_last = last;
        m_newPage = &newPage;
        // As the page before first ended: full, so that the step that began first begins it again.
        m_page = first - 1;
        if (first > 1)
            m_y = std::numeric_limits<double>::max();
    }

    double line() const { return m_line; }
    double width() const { return m_width; }
    double pad() const { return m_pad; }
    double room() const { return m_bodyBottom - m_y; }
    const QFontMetricsF& boldMetrics() const { return m_fonts.bold.metrics(); }
    bool painting() const { return m_painter != nullptr; }
    // The last page wanted is painted: what follows is not needed.
    bool finished() const { return m_finished; }

    // Where the flow stands, as a page starting now would resume.
    void at(std::size_t section, std::size_t position, const QString& group = QString())
    {
        m_at.section = section;
        m_at.position = position;
        m_at.group = group;
    }

    void newPage()
    {
        if (m_painter && m_page == m_last) {
            m_finished = true;
            return;
        }
        if (m_painter && m_page >= m_first)
            (*m_newPage)();
        ++m_page;
        m_y = m_headerBottom;
        if (m_starts)
            m_starts->push_back(m_at);
        if (!m_painter)
            return;
        draw(m_fonts.title, QRectF(0, 0, m_width, m_titleHeight), m_texts.title, Qt::AlignLeft);
        const QRectF info(0, m_titleHeight, m_width, m_line);
        draw(m_fonts.row, info, m_texts.computerLine, Qt::AlignLeft);
        draw(m_fonts.row, info, m_texts.date, Qt::AlignRight);
        m_painter->setPen(QPen(Qt::black, m_line * 0.05));
        const double rule = m_titleHeight + m_line * 1.2;
        m_painter->drawLine(QPointF(0, rule), QPointF(m_width, rule));
        draw(m_fonts.row, QRectF(0, m_height - m_line, m_width, m_line),
             QStringLiteral("Page %1 of %2").arg(m_page).arg(m_pageCount), Qt::AlignHCenter);
    }

    // A section starts on the page under way when its first lines fit there.
    void startSection(double firstLines)
    {
        if (m_page == 0 || room() < firstLines)
            newPage();
        else if (m_y > m_headerBottom)
            m_y += m_line;
    }

    void boldLine(const QString& text)
    {
        if (painted())
            draw(m_fonts.bold, QRectF(0, m_y, m_width, m_line), text, Qt::AlignLeft);
        m_y += m_line;
    }

    void columnHeadings(const std::vector<ColumnSpan>& spans)
    {
        if (painted()) {
            m_painter->fillRect(QRectF(0, m_y, m_width, m_line), QColor(220, 220, 220));
            for (const ColumnSpan& span : spans) {
                draw(m_fonts.bold, cell(span), QString::fromStdString(span.column->caption),
                     alignment(*span.column));
            }
        }
        m_y += m_line;
    }

    // Makes room for one more row: a new page repeats the column headings and the group under way.
    void roomForRow(const std::vector<ColumnSpan>& spans, const QString& continuedGroup)
    {
        if (room() >= m_line)
            return;
        newPage();
        columnHeadings(spans);
        if (!continuedGroup.isEmpty())
            boldLine(continuedGroup);
    }
    void skipRow() { m_y += m_line; }

    void row(const std::vector<ColumnSpan>& spans, const ReportRows::Row& values)
    {
        if (painted()) {
            for (std::size_t column = 0; column < spans.size(); ++column) {
                const TemplateColumn& template_ = *spans[column].column;
                draw(m_fonts.row, cell(spans[column]), CellText(values[column], template_.format),
                     alignment(template_), template_.format == CellFormat::Path ? Qt::ElideMiddle : Qt::ElideRight);
            }
        }
        m_y += m_line;
    }

    void pair(double captionWidth, const QString& caption, const QString& value)
    {
        if (painted()) {
            draw(m_fonts.bold, QRectF(0, m_y, captionWidth, m_line), caption, Qt::AlignLeft);
            draw(m_fonts.row, QRectF(captionWidth, m_y, m_width - captionWidth, m_line), value, Qt::AlignLeft);
        }
        m_y += m_line;
    }

private:
    PageFlow(const PageTexts& texts, ReportPages::Fonts& fonts, const QPaintDevice& device)
        : m_texts(texts), m_fonts(fonts), m_width(device.width()), m_height(device.height())
    {
        m_line = m_fonts.row.metrics().height() * 1.35;
        m_pad = m_fonts.row.metrics().averageCharWidth() * 0.6;
        m_titleHeight = m_fonts.title.metrics().height() * 1.3;
        m_headerBottom = m_titleHeight + m_line * 1.6;
        m_bodyBottom = m_height - m_line * 1.5;
    }

    bool painted() const { return m_painter && !m_finished; }

    QRectF cell(const ColumnSpan& span) const { return QRectF(span.x, m_y, span.width, m_line); }

    static Qt::Alignment alignment(const TemplateColumn& column)
    {
        return column.format == CellFormat::Number ? Qt::AlignRight : Qt::AlignLeft;
    }

    // Text cut to its box, so that no text ever runs into the next column or line.
    void draw(ShapedTextCache& text, const QRectF& box, const QString& line, Qt::Alignment align,
              Qt::TextElideMode cut = Qt::ElideRight)
    {
        m_painter->setPen(Qt::black);
        text.draw(*m_painter, box.adjusted(m_pad, 0, -m_pad, 0), line, align, cut);
    }

    const PageTexts& m_texts;
    ReportPages::Fonts& m_fonts;
    std::vector<ReportPages::PageStart>* m_starts = nullptr;
    QPainter* m_painter = nullptr;
    const std::function<void()>* m_newPage = nullptr;
    int m_pageCount = 0;
    int m_first = 0;
    int m_last = 0;
    bool m_finished = false;
    ReportPages::PageStart m_at;
    double m_width;
    double m_height;
    double m_line = 0;
    double m_pad = 0;
    double m_titleHeight = 0;
    double m_headerBottom = 0;
    double m_bodyBottom = 0;
    double m_y = 0;
    int m_page = 0;
};

// Each column first gets the width of its heading; what is left of the page is shared out by
// the columns' widths. When the headings alone are wider than the page (a wide report turned
// to portrait), the headings get most of the page, each cut alike, and the widths the rest.
std::vector<ColumnSpan> Spans(const TemplateSection& section, const PageFlow& flow)
{
    double shares = 0;
    double headings = 0;
    std::vector<double> least;
    for (const TemplateColumn& column : section.columns) {
        shares += column.width;
        least.push_back(flow.boldMetrics().horizontalAdvance(QString::fromStdString(column.caption)) + 2 * flow.pad());
        headings += least.back();
    }
    const double scale = headings <= flow.width() ? 1.0 : 0.7 * flow.width() / headings;
    const double shared = flow.width() - headings * scale;
    std::vector<ColumnSpan> spans;
    double x = 0;
    for (std::size_t i = 0; i < section.columns.size(); ++i) {
        const TemplateColumn& column = section.columns[i];
        const double span = least[i] * scale + shared * column.width / shares;
        spans.push_back({x, span, &column});
        x += span;
    }
    return spans;
}

QString TotalText(const TemplateSection& section, std::size_t rows)
{
    return QString::fromStdString(section.totalCaption) + QStringLiteral(": ") + QString::number(rows);
}

// One section of the report from where a page starts in it (its first row, or its start).
struct SectionStart {
    std::size_t index = 0;
    std::size_t position = ReportPages::kSectionStart;
    QString group;
};

void FlowTable(PageFlow& flow, const TemplateSection& section, ReportRows& rows, const SectionStart& start)
{
    const std::vector<ColumnSpan> spans = Spans(section, flow);
    const bool grouped = section.group.has_value();
    const std::size_t groupColumn = section.columns.size();
    const double line = flow.line();

    std::size_t count = 0;
    QString group;
    if (start.position == ReportPages::kSectionStart) {
        const QString heading = Printable(QString::fromStdString(section.heading));
        flow.at(start.index, ReportPages::kSectionStart);
        flow.startSection(line * ((heading.isEmpty() ? 2 : 3) + (grouped ? 1 : 0)));
        if (!heading.isEmpty())
            flow.boldLine(heading);
        flow.columnHeadings(spans);
    } else {
        count = start.position;
        group = start.group;
    }

    const QString groupHeading = grouped ? Printable(QString::fromStdString(section.group->heading)) : QString();
    // Without groups, the pages of a table follow from its number of rows alone.
    if (!grouped && !flow.painting()) {
        const std::size_t total = rows.count();
        for (; count < total; ++count) {
            flow.at(start.index, count);
            flow.roomForRow(spans, QString());
            flow.skipRow();
        }
    } else {
        for (std::size_t first = count; !flow.finished();) {
            const std::vector<ReportRows::Row> stretch = rows.read(first, kStretchRows);
            for (const ReportRows::Row& row : stretch) {
                flow.at(start.index, count, group);
                if (grouped) {
                    // The grouping field compares without case in the data, so the groups do here.
                    const QString value = Printable(QString::fromStdString(row[groupColumn].toText()));
                    if (count == 0 || value.compare(group, Qt::CaseInsensitive) != 0) {
                        group = value;
                        if (flow.room() < line * 2) {
                            flow.newPage();
                            flow.columnHeadings(spans);
                        }
                        flow.boldLine(groupHeading + group);
                    }
                }
                flow.roomForRow(spans, grouped ? groupHeading + group + QStringLiteral(" (continued)") : QString());
                flow.row(spans, row);
                ++count;
                if (flow.finished())
                    return;
            }
            if (stretch.size() < kStretchRows)
                break;
            first += stretch.size();
        }
    }

    if (!section.totalCaption.empty()) {
        flow.at(start.index, count, group);
        if (flow.room() < line)
            flow.newPage();
        flow.boldLine(TotalText(section, count));
    }
}

void FlowRecord(PageFlow& flow, const TemplateSection& section, ReportRows& rows, const SectionStart& start)
{
    std::size_t column = 0;
    if (start.position == ReportPages::kSectionStart) {
        const QString heading = Printable(QString::fromStdString(section.heading));
        flow.at(start.index, ReportPages::kSectionStart);
        flow.startSection(flow.line() * (heading.isEmpty() ? 1 : 2));
        if (!heading.isEmpty())
            flow.boldLine(heading);
    } else {
        column = start.position;
    }

    double captionWidth = 0;
    for (const TemplateColumn& field : section.columns) {
        captionWidth = std::max(captionWidth,
                                flow.boldMetrics().horizontalAdvance(QString::fromStdString(field.caption)));
    }
    captionWidth = std::min(captionWidth + flow.boldMetrics().averageCharWidth() * 3, flow.width() / 2);

    const std::vector<ReportRows::Row> first = rows.read(0, 1);
    for (; column < section.columns.size() && !flow.finished(); ++column) {
        flow.at(start.index, column);
        if (flow.room() < flow.line())
            flow.newPage();
        const TemplateColumn& field = section.columns[column];
        flow.pair(captionWidth, QString::fromStdString(field.caption),
                  first.empty() ? QString() : CellText(first.front()[column], field.format));
    }
    if (!section.totalCaption.empty()) {
        flow.at(start.index, column);
        if (flow.room() < flow.line())
            flow.newPage();
        flow.boldLine(TotalText(section, first.size()));
    }
}

// The report's sections from the start of one page on, until the flow has what it needs.
void FlowSections(PageFlow& flow, const ReportTemplate& report, ReportData& data, const ReportPages::PageStart& from)
{
    for (std::size_t index = from.section; index < report.sections.size() && !flow.finished(); ++index) {
        const TemplateSection& section = report.sections[index];
        const SectionStart start = index == from.section ? SectionStart{index, from.position, from.group}
                                                         : SectionStart{index, ReportPages::kSectionStart, {}};
        std::unique_ptr<ReportRows> rows = data.open(report, section);
        if (section.kind == SectionKind::Table)
            FlowTable(flow, section, *rows, start);
        else
            FlowRecord(flow, section, *rows, start);
    }
}

} // namespace

ReportPages::ReportPages(const ReportTemplate& report, ReportData& data, const ReportPageHeading& heading,
                         const QPaintDevice& device)
    : m_report(report), m_data(data), m_device(device), m_title(Printable(QString::fromStdString(report.title))),
      m_computerLine(QStringLiteral("PC: ") + heading.computerName), m_date(heading.date),
      m_fonts{ShapedTextCache(ReportFont(8.5, false), device), ShapedTextCache(ReportFont(8.5, true), device),
              ShapedTextCache(TitleFont(m_title, device), device)}
{
    const PageTexts texts{m_title, m_computerLine, m_date};
    PageFlow laying(texts, m_fonts, m_device, m_starts);
    FlowSections(laying, m_report, m_data, PageStart{0, kSectionStart, {}});
}

void ReportPages::paint(QPainter& painter, int first, int last, const std::function<void()>& newPage)
{
    first = std::max(first, 1);
    last = std::min(last, count());
    if (first > last)
        return;
    const PageTexts texts{m_title, m_computerLine, m_date};
    PageFlow painting(texts, m_fonts, m_device, painter, count(), first, last, newPage);
    FlowSections(painting, m_report, m_data, m_starts[static_cast<std::size_t>(first - 1)]);
}

} // namespace quernal
