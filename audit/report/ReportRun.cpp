/*
 * Loads one report's template and opens its data for printing, checking or laying out. The
 * constructor loads the template first and then opens the data file, which is either the one given
 * or, when that is empty, the one the template names. m_data is built from that database, so the
 * members must keep the order of their declaration.
 */
#include "audit/report/ReportRun.h"

#include "audit/report/ReportDataFile.h"

#include <QDate>
#include <QLocale>

namespace quernal {

std::string ReportTemplatePath(const std::string& programFolder, const std::string& templateName)
{
    // A bare name is joined straight onto programFolder with no separator added, so "/opt/q/" with
    // "qn1.rpt" gives "/opt/q/qn1.rpt".
    return templateName.find('/') == std::string::npos ? programFolder + templateName : templateName;
}

ReportRun::ReportRun(const std::string& programFolder, const std::string& templateName, const std::string& dataFile)
    : m_template(LoadReportTemplate(ReportTemplatePath(programFolder, templateName))),
      m_db(OpenReportDataFile(programFolder, dataFile.empty() ? m_template.dataFile : dataFile)), m_data(m_db)
{
}

void ReportRun::check()
{
    // The opened rows are dropped at once; only an exception thrown by open matters here.
    for (const TemplateSection& section : m_template.sections)
        m_data.open(m_template, section);
}

int ReportRun::print(QPagedPaintDevice& device, const ReportPageHeading& heading)
{
    return RenderReport(m_template, m_data, heading, device);
}

ReportPages ReportRun::layOut(const QPaintDevice& device, const ReportPageHeading& heading)
{
    return ReportPages(m_template, m_data, heading, device);
}

ReportPageHeading HeadingForThisPc(const std::string& computerName)
{
    return {QString::fromStdString(computerName), QLocale().toString(QDate::currentDate(), QLocale::LongFormat)};
}

} // namespace quernal
