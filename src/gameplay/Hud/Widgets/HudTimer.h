#pragma once
// The HUD's countdown and the air-strike recovery countdown. In a match the countdown follows
// the device clock from its start (and ignores pausing); outside one it loses the frame times
// while neither the game nor the timer is paused, and the air-strike recovery counts down too.
// -1 means stopped.
#include <cstdint>

class HudTimer {
public:
    static constexpr int kStopped = -1;
    static constexpr int kAirStrikeRecovery = 10000;

    void Start(int durationMs, std::uint32_t now);
    void Stop() { m_value = kStopped; }
    void Pause(bool paused) { m_paused = paused; }
    // Whether the HUD shows the countdown while it has a value; starting one shows it.
    void SetDisplayed(bool on) { m_displayed = on; }
    bool IsDisplayed() const { return m_displayed; }
    void StartAirStrikeRecovery() { m_airStrike = kAirStrikeRecovery; }
    // One frame; true when the air-strike recovery ran out in it.
    bool Update(int dt, std::uint32_t now, bool inMatch, bool gamePaused);

    int GetValue() const { return m_value; }
    int GetAirStrikeRecovery() const { return m_airStrike; }

private:
    int m_value = kStopped;
    bool m_paused = false;
    bool m_displayed = false;
    int m_startDuration = 0;
    std::uint32_t m_startTime = 0;
    int m_airStrike = 0;
};
