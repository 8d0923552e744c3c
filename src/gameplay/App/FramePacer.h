#pragma once
// Holds the frame loop to at most a given number of frames a second. Nothing paces the loop on
// a display without vertical sync (a virtual X server, Mesa's software renderer), where an
// unlimited loop draws hundreds of frames a second and takes every core it is given; the test
// harness runs the program with a cap so that several copies share a machine with the builds.
#include <chrono>

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // At most `framesPerSecond` frames a second; 0 (or less) leaves the loop unlimited.
    void SetRate(int framesPerSecond);
    int Rate() const { return m_rate; }
    // Called as a frame ends, at `now`: how long to wait before the next frame starts, so that
    // frames start at least a frame's share of a second apart. A late frame is not made up for
    // by hurrying the next ones.
    Clock::duration WaitAfterFrame(Clock::time_point now);
    // Reads a rate from a setting's text (a whole number of frames a second, 1 to 1000); false,
    // leaving the rate as it was, for anything else.
    bool SetRate(char const* setting);

private:
    int m_rate = 0;
    Clock::duration m_period{};
    Clock::time_point m_frameStart{};
    bool m_started = false;
};
