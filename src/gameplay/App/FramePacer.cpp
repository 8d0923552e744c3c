/*
 * Turns a frame rate into a period and, from each frame's end time, works out the wait until the
 * next start is due; it never sleeps itself, so the caller must do the waiting.
 */
#include "App/FramePacer.h"

#include <cerrno>
#include <cstdlib>

void FramePacer::SetRate(int framesPerSecond)
{
    m_rate = framesPerSecond > 0 ? framesPerSecond : 0;
    m_period = m_rate ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / m_rate
                      : Clock::duration::zero();
    m_started = false;
}

bool FramePacer::SetRate(char const* setting)
{
    if (!setting || *setting < '0' || *setting > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    long const rate = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || rate < 1 || rate > 1000)
        return false;
    SetRate(static_cast<int>(rate));
    return true;
}

FramePacer::Clock::duration FramePacer::WaitAfterFrame(Clock::time_point now)
{
    if (!m_rate)
        return Clock::duration::zero();
    // The first frame's start is not known: it counts as starting now.
    if (!m_started) {
        m_started = true;
        m_frameStart = now;
    }
    Clock::time_point const next = m_frameStart + m_period;
    // At 50 frames a second the period is 20 ms: a frame begun at 0 and ended at 5 waits 15, while
    // one ended at 27 waits nothing and the next counts from 27.
    if (next <= now) {
        m_frameStart = now;
        return Clock::duration::zero();
    }
    m_frameStart = next;
    return next - now;
}
