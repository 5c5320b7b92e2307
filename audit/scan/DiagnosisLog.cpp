/*
 * Turns a time_t into local-time "dd/mm/yyyy hh:nn:ss" text with caller-given separators, and
 * caches the text of the last second asked for, so repeated calls within one second reuse it.
 */
#include "audit/scan/DiagnosisLog.h"

#include <iomanip>
#include <sstream>

namespace quernal {

std::string DiagnosisTimeText(std::time_t when, const std::string& dateSeparator, const std::string& timeSeparator)
{
    std::tm local {};
    localtime_r(&when, &local);
    std::ostringstream text;
    text << std::setfill('0') << std::setw(2) << local.tm_mday << dateSeparator << std::setw(2) << local.tm_mon + 1
         << dateSeparator << std::setw(4) << local.tm_year + 1900 << ' ' << std::setw(2) << local.tm_hour
         << timeSeparator << std::setw(2) << local.tm_min << timeSeparator << std::setw(2) << local.tm_sec;
    return text.str();
}

DiagnosisClock::DiagnosisClock(std::string dateSeparator, std::string timeSeparator)
    : m_dateSeparator(std::move(dateSeparator)), m_timeSeparator(std::move(timeSeparator))
{
}

std::string DiagnosisClock::operator()()
{
    return TextOf(std::time(nullptr));
}

std::string DiagnosisClock::TextOf(std::time_t when)
{
    // m_second starts at 0, so without the empty-text check a first call for time 0 would return
    // empty text.
    if (when != m_second || m_text.empty()) {
        m_second = when;
        m_text = DiagnosisTimeText(when, m_dateSeparator, m_timeSeparator);
    }
    return m_text;
}

} // namespace quernal
