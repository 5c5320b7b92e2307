#include "audit/report/ReportRenderer.h"

#include "audit/report/ReportError.h"
#include "audit/report/ReportRows.h"
#include "audit/report/ReportTemplate.h"
#include "audit/report/ShapedTextCache.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace quernal {

namespace {

// Rows held at once: enough that reading costs little beside painting, few enough that memory
// stays flat whatever the length of the report.
constexpr std::size_t kStretchRows = 1000;
constexpr double kMarginMm = 12.0;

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

// Lays out the lines of a report onto pages. Without a painter it only counts the pages, which
// the painting run needs for "Page n of m"; both runs take exactly the same decisions.
class PageFlow {
public:
    PageFlow(const ReportTemplate& report, const ReportPageHeading& heading, QPagedPaintDevice& device,
             QPainter* painter, int pageCount)
        : m_report(report), m_heading(heading), m_device(device), m_painter(painter), m_pageCount(pageCount),
          m_rowText(ReportFont(8.5, false), device), m_boldText(ReportFont(8.5, true), device),
          m_titleText(TitleFont(QString::fromStdString(report.title), device), device), m_width(device.width()),
          m_height(device.height())
    {
        m_line = m_rowText.metrics().height() * 1.35;
        m_pad = m_rowText.metrics().averageCharWidth() * 0.6;
        m_titleHeight = m_titleText.metrics().height() * 1.3;
        m_headerBottom = m_titleHeight + m_line * 1.6;
        m_bodyBottom = m_height - m_line * 1.5;
    }

    double line() const { return m_line; }
    double width() const { return m_width; }
    double pad() const { return m_pad; }
    double room() const { return m_bodyBottom - m_y; }
    int pages() const { return m_page; }
    const QFontMetricsF& boldMetrics() const { return m_boldText.metrics(); }

    void newPage()
    {
        if (m_page > 0 && m_painter)
            m_device.newPage();
        ++m_page;
        m_y = m_headerBottom;
        if (!m_painter)
            return;
        const QString title = Printable(QString::fromStdString(m_report.title));
        draw(m_titleText, QRectF(0, 0, m_width, m_titleHeight), title, Qt::AlignLeft);
        const QRectF info(0, m_titleHeight, m_width, m_line);
        draw(m_rowText, info, QStringLiteral("PC: ") + m_heading.computerName, Qt::AlignLeft);
        draw(m_rowText, info, m_heading.date, Qt::AlignRight);
        m_painter->setPen(QPen(Qt::black, m_line * 0.05));
        const double rule = m_titleHeight + m_line * 1.2;
        m_painter->drawLine(QPointF(0, rule), QPointF(m_width, rule));
        draw(m_rowText, QRectF(0, m_height - m_line, m_width, m_line),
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
        if (m_painter)
            draw(m_boldText, QRectF(0, m_y, m_width, m_line), text, Qt::AlignLeft);
        m_y += m_line;
    }

    void columnHeadings(const std::vector<ColumnSpan>& spans)
    {
        if (m_painter) {
            m_painter->fillRect(QRectF(0, m_y, m_width, m_line), QColor(220, 220, 220));
            for (const ColumnSpan& span : spans) {
                draw(m_boldText, cell(span), QString::fromStdString(span.column->caption),
                     alignment(*span.column));
            }
        }
        m_y += m_line;
    }

    bool painting() const { return m_painter != nullptr; }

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
        if (m_painter) {
            for (std::size_t column = 0; column < spans.size(); ++column) {
                const TemplateColumn& template_ = *spans[column].column;
                draw(m_rowText, cell(spans[column]), CellText(values[column], template_.format),
                     alignment(template_));
            }
        }
        m_y += m_line;
    }

    void pair(double captionWidth, const QString& caption, const QString& value)
    {
        if (m_painter) {
            draw(m_boldText, QRectF(0, m_y, captionWidth, m_line), caption, Qt::AlignLeft);
            draw(m_rowText, QRectF(captionWidth, m_y, m_width - captionWidth, m_line), value,
                 Qt::AlignLeft);
        }
        m_y += m_line;
    }

private:
    QRectF cell(const ColumnSpan& span) const { return QRectF(span.x, m_y, span.width, m_line); }

    static Qt::Alignment alignment(const TemplateColumn& column)
    {
        return column.format == CellFormat::Number ? Qt::AlignRight : Qt::AlignLeft;
    }

    // Text cut to its box, so that no text ever runs into the next column or line.
    void draw(ShapedTextCache& text, const QRectF& box, const QString& line, Qt::Alignment align)
    {
        m_painter->setPen(Qt::black);
        text.draw(*m_painter, box.adjusted(m_pad, 0, -m_pad, 0), line, align);
    }

    const ReportTemplate& m_report;
    const ReportPageHeading& m_heading;
    QPagedPaintDevice& m_device;
    QPainter* m_painter;
    int m_pageCount;
    ShapedTextCache m_rowText;
    ShapedTextCache m_boldText;
    ShapedTextCache m_titleText;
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
// the columns' widths. When the headings alone are wider than the page, the widths decide.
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
    const bool headingsFit = headings <= flow.width();
    const double shared = headingsFit ? flow.width() - headings : flow.width();
    std::vector<ColumnSpan> spans;
    double x = 0;
    for (std::size_t i = 0; i < section.columns.size(); ++i) {
        const TemplateColumn& column = section.columns[i];
        const double span = (headingsFit ? least[i] : 0) + shared * column.width / shares;
        spans.push_back({x, span, &column});
        x += span;
    }
    return spans;
}

QString TotalText(const TemplateSection& section, std::size_t rows)
{
    return QString::fromStdString(section.totalCaption) + QStringLiteral(": ") + QString::number(rows);
}

void FlowTable(PageFlow& flow, const TemplateSection& section, ReportRows& rows)
{
    const std::vector<ColumnSpan> spans = Spans(section, flow);
    const bool grouped = section.group.has_value();
    const std::size_t groupColumn = section.columns.size();
    const QString heading = Printable(QString::fromStdString(section.heading));
    const double line = flow.line();

    flow.startSection(line * ((heading.isEmpty() ? 2 : 3) + (grouped ? 1 : 0)));
    if (!heading.isEmpty())
        flow.boldLine(heading);
    flow.columnHeadings(spans);

    const QString groupHeading = grouped ? Printable(QString::fromStdString(section.group->heading)) : QString();
    QString group;
    std::size_t count = 0;
    // Without groups, the pages of a table follow from its number of rows alone.
    if (!grouped && !flow.painting()) {
        count = rows.count();
        for (std::size_t row = 0; row < count; ++row) {
            flow.roomForRow(spans, QString());
            flow.skipRow();
        }
    } else {
        for (std::size_t first = 0;;) {
            const std::vector<ReportRows::Row> stretch = rows.read(first, kStretchRows);
            for (const ReportRows::Row& row : stretch) {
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
            }
            if (stretch.size() < kStretchRows)
                break;
            first += stretch.size();
        }
    }

    if (!section.totalCaption.empty()) {
        if (flow.room() < line)
            flow.newPage();
        flow.boldLine(TotalText(section, count));
    }
}

void FlowRecord(PageFlow& flow, const TemplateSection& section, ReportRows& rows)
{
    const QString heading = Printable(QString::fromStdString(section.heading));
    flow.startSection(flow.line() * (heading.isEmpty() ? 1 : 2));
    if (!heading.isEmpty())
        flow.boldLine(heading);

    double captionWidth = 0;
    for (const TemplateColumn& column : section.columns) {
        captionWidth = std::max(captionWidth,
                                flow.boldMetrics().horizontalAdvance(QString::fromStdString(column.caption)));
    }
    captionWidth = std::min(captionWidth + flow.boldMetrics().averageCharWidth() * 3, flow.width() / 2);

    const std::vector<ReportRows::Row> first = rows.read(0, 1);
    for (std::size_t column = 0; column < section.columns.size(); ++column) {
        if (flow.room() < flow.line())
            flow.newPage();
        const TemplateColumn& field = section.columns[column];
        flow.pair(captionWidth, QString::fromStdString(field.caption),
                  first.empty() ? QString() : CellText(first.front()[column], field.format));
    }
    if (!section.totalCaption.empty()) {
        if (flow.room() < flow.line())
            flow.newPage();
        flow.boldLine(TotalText(section, first.size()));
    }
}

void FlowSections(PageFlow& flow, const ReportTemplate& report, ReportData& data)
{
    for (const TemplateSection& section : report.sections) {
        std::unique_ptr<ReportRows> rows = data.open(report, section);
        if (section.kind == SectionKind::Table)
            FlowTable(flow, section, *rows);
        else
            FlowRecord(flow, section, *rows);
    }
}

} // namespace

void SetReportPageLayout(const ReportTemplate& report, QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

int RenderReport(const ReportTemplate& report, ReportData& data, const ReportPageHeading& heading,
                 QPagedPaintDevice& device)
{
    PageFlow counting(report, heading, device, nullptr, 0);
    FlowSections(counting, report, data);

    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError("The report " + report.path + " cannot be printed: the printer or the PDF file cannot be opened.");
    PageFlow painting(report, heading, device, &painter, counting.pages());
    FlowSections(painting, report, data);
    painter.end();
    return painting.pages();
}

void RenderPicture(const QImage& picture, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError("The picture cannot be printed: the printer or the PDF file cannot be opened.");
    const QSizeF page(device.width(), device.height());
    const QSizeF fitted = QSizeF(picture.size()).scaled(page, Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF((page.width() - fitted.width()) / 2, 0), fitted), picture);
    painter.end();
}

} // namespace quernal
