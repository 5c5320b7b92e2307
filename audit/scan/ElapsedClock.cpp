/*
 * Keeps a run's elapsed-time text and animation frame from readings of a seconds-since-midnight
 * timer; Start sets the start reading, then each TickClock call derives both from it.
 */
#include "audit/scan/ElapsedClock.h"

#include <cmath>
#include <cstdio>

namespace quernal {

namespace {

long long RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5
    // gives 2, 3.5 gives 4.
    return static_cast<long long>(std::nearbyint(value));
}

} // namespace

void ElapsedClock::Start(double now)
{
    m_animFrame = 1;
    m_lastFrameTime = 0;
    m_hourOffset = 0;
    m_lastElapsed = 0;
    m_runStart = now;
    m_text = "00:00:00";
    m_shownSeconds = 0;
}

ElapsedClock::Tick ElapsedClock::TickClock(double now)
{
    Tick tick;
    const double sinceFrame = std::fabs(now - m_lastFrameTime);

    long long secs;
    if (now < m_runStart) {
        // Midnight has passed since the run began: the timer started again from 0.
        secs = RoundHalfEven(now) + m_lastElapsed;
    } else {
        secs = RoundHalfEven(now - m_runStart);
        m_lastElapsed = secs;
    }
    const int s = static_cast<int>(secs % 60);
    const int m = static_cast<int>((secs / 60) % 60);
    long long h = (secs / 3600) % 24;

    if (h == 0 && m == 0 && s == 0 && s != m_shownSeconds)
        m_hourOffset += 24;   // a full day has just been completed
    h += m_hourOffset;

    if (s != m_shownSeconds) {
        m_text = FormatElapsed(h, m, s);
        m_shownSeconds = s;
        tick.textChanged = true;
    }

    // Under 0.2 s since the last frame, frame stays 0; fabs lets a backward jump at midnight still
    // advance it.
    if (sinceFrame < kFrameInterval)
        return tick;
    if (m_animFrame > kFrames)
        m_animFrame = 1;
    tick.frame = m_animFrame;
    ++m_animFrame;
    m_lastFrameTime = now;
    return tick;
}

std::string ElapsedClock::FormatElapsed(long long hours, int minutes, int seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02d:%02d", hours, minutes, seconds);
    return text;
}

} // namespace quernal
