#pragma once

#include <ctime>
#include <string>

namespace quernal {

// "dd/mm/yyyy hh:nn:ss" in local time, with the locale's date and time separators in place
// of "/" and ":".
std::string DiagnosisTimeText(std::time_t when, const std::string& dateSeparator, const std::string& timeSeparator);

// The time texts of a run's findings and diagnoses: worked out again only when the second
// changes.
class DiagnosisClock {
public:
    DiagnosisClock(std::string dateSeparator, std::string timeSeparator);
    // The text of now.
    std::string operator()();
    // The text of the second when.
    std::string TextOf(std::time_t when);

private:
    std::string m_dateSeparator;
    std::string m_timeSeparator;
    std::time_t m_second = 0;
    std::string m_text;
};

} // namespace quernal
