/*
 * Turns bytes done into the whole percentage a progress display shows. ProgressMeter remembers the
 * last number shown, so callers repaint only when it changes.
 */
#include "audit/scan/ProgressMeter.h"

#include <cmath>

namespace quernal {

std::optional<int> PercentShown(double bytesDone, double totalBytes)
{
    if (totalBytes <= 0)
        return 100;
    // For example, 995 of 1000 bytes is 99.5 %, shown as 99; 25 of 1000 is 2.5 %, rounded to 2.
    const double percent = 100.0 * bytesDone / totalBytes;
    double shown;
    if (percent > 99 && percent < 100)
        shown = 99;
    else if (percent > 0 && percent < 1)
        shown = 1;
    else
        shown = std::nearbyint(percent);   // the default rounding mode: halves to even
    if (shown > 100)
        return std::nullopt;
    return static_cast<int>(shown);
}

void ProgressMeter::Reset(double totalBytes)
{
    m_totalBytes = totalBytes;
    m_shown = 0;
}

bool ProgressMeter::ShowProgress(double bytesDone)
{
    const std::optional<int> shown = PercentShown(bytesDone, m_totalBytes);
    // Growth past the total leaves m_shown as it was.
    if (!shown || *shown == m_shown)
        return false;
    m_shown = *shown;
    return true;
}

} // namespace quernal
