#include "Hud/Widgets/HudTimer.h"

#include <algorithm>
#include <cstdint>

void HudTimer::Start(int durationMs, std::uint32_t now)
{
    m_value = durationMs;
    m_paused = false;
    m_displayed = true;
    m_startDuration = durationMs;
    m_startTime = now;
}

bool HudTimer::Update(int dt, std::uint32_t now, bool inMatch, bool gamePaused)
{
    if (inMatch) {
        if (m_value != kStopped) {
            // Elapsed time as a wrapping difference of the 32-bit clock, so a clock that wraps
            // during a match does not stop or restart the countdown.
            std::int64_t const elapsed = static_cast<std::uint32_t>(now - m_startTime);
            m_value = static_cast<int>(std::max<std::int64_t>(m_startDuration - elapsed, 0));
        }
        return false;
    }
    if (gamePaused)
        return false;
    if (m_value != kStopped && !m_paused)
        m_value = std::max(m_value - dt, 0);
    if (m_airStrike == 0)
        return false;
    m_airStrike -= dt;
    if (m_airStrike > 0)
        return false;
    m_airStrike = 0;
    return true;
}
