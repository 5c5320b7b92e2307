#pragma once

#include <optional>

namespace quernal {

// The whole percentage a progress display shows for bytesDone of a file set of totalBytes:
// 1 as soon as anything is done, 99 until the very last byte is done, otherwise the nearest
// whole number (halves to the even neighbour). Nothing (std::nullopt) above 100, when the
// files grew after they were counted: the display then keeps what it shows. A set counted
// as 0 bytes is complete whatever was done, so it shows 100 and nothing is divided by 0.
std::optional<int> PercentShown(double bytesDone, double totalBytes);

// The percentage of one run's display, so that the caption and the bar change only when the
// shown number changes.
class ProgressMeter {
public:
    // A new file set; the display starts at 0.
    void Reset(double totalBytes);
    // The 100 % mark moves (a count that came late); the shown number stays until the next call.
    void setTotalBytes(double totalBytes) { m_totalBytes = totalBytes; }

    // True when the shown percentage changed.
    bool ShowProgress(double bytesDone);
    int shown() const { return m_shown; }

private:
    double m_totalBytes = 0;
    int m_shown = 0;
};

} // namespace quernal
