#pragma once

#include <string>

namespace quernal {

// The elapsed-time clock and busy animation of a scan run, fed with readings of a timer that
// counts seconds since midnight. The clock keeps counting up across midnight from the time
// reached before it, and adds 24 hours each time a full day has gone by.
class ElapsedClock {
public:
    static constexpr int kFrames = 8;
    // The animation advances at most this often.
    static constexpr double kFrameInterval = 0.2;

    // What a tick changed: the text (at most once a second) and the picture to show now.
    struct Tick {
        bool textChanged = false;
        int frame = 0;   // 1 to kFrames, or 0 when the animation stays as it is
    };

    // A new run starting at this reading: "00:00:00", first picture next.
    void Start(double now);
    Tick TickClock(double now);
    // The count of a file set starts the animation from its first picture again.
    void RestartAnimation() { m_animFrame = 1; }

    const std::string& text() const { return m_text; }

    // h, m and s as two digits each (more for hours beyond 99), separated by ":".
    static std::string FormatElapsed(long long hours, int minutes, int seconds);

private:
    double m_runStart = 0;
    double m_lastFrameTime = 0;
    long long m_hourOffset = 0;
    long long m_lastElapsed = 0;
    int m_animFrame = 1;
    std::string m_text = "00:00:00";
    int m_shownSeconds = 0;   // the seconds m_text shows
};

} // namespace quernal
