#pragma once
// The walk straight from where the player stands to a point of the floor he faces from there,
// steered by pictures and ended by the game's time, so that it comes there at any frame rate.
#include "gameplay/program/ProgramFrames.h"
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramRooms.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

namespace vntest::programwalk {

namespace sample = vntools::sample;

// The move stick's full push, `way` 1 toward `to` and -1 back, along the line from `from` to
// it (x and z of the floor), for a player facing ahead (+x): his left is toward z 0.
inline std::array<int, 2> AlongTheLine(std::array<double, 2> from, std::array<double, 2> to, int way)
{
    double const ahead = to[0] - from[0], aside = to[1] - from[1];
    double const length = std::hypot(ahead, aside), full = programhudtext::HudPx(sample::kHudStickReach + 20);
    return {static_cast<int>(std::lround(way * full * aside / length)), static_cast<int>(std::lround(-way * full * ahead / length))};
}

// From `from` along the line through `to` until a picture shows `there`, true once one still
// does after the release. Each push keeps him on the line wherever along it he stands, so a
// push a loaded machine took late or cut short goes on from where it stopped, and one carried
// past (to a wall beyond, or out of what `there` asks) comes back along it. A push is held while
// the view moves; one second of the game's time with one view ends it, whatever the clock says.
inline bool WalkTheLine(ProgramWindow& window, programframes::GameTime& time, std::array<double, 2> from,
                        std::array<double, 2> to, std::function<bool(WindowPicture const&)> const& there,
                        std::chrono::seconds limit = std::chrono::seconds(150))
{
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    int const x = programhudtext::HudPx(sample::kHudMoveStick[0]), y = programhudtext::HudPx(sample::kHudMoveStick[1]);
    int way = 1, still = 0;
    for (auto const deadline = Clock::now() + limit; Clock::now() < deadline && still < 4;) {
        auto const push = AlongTheLine(from, to, way);
        WindowPicture last = window.Read();
        if (!window.Press(x, y))
            return false;
        window.Run(100ms);
        if (!window.MoveTo(x + push[0], y + push[1]))
            return false;
        bool moved = false, came = false;
        double standing = time.Last();
        while (Clock::now() < deadline && !came) {
            WindowPicture now = window.Read();
            came = there(now);
            double const t = time.Last();
            bool const changed = programrooms::ViewMoved(last, now);
            if (changed || t < standing) {
                moved = moved || changed;
                standing = t;
                last = std::move(now);
            } else if (t - standing > 1.0) {
                break;
            }
            window.Run(50ms);
        }
        if (!window.Release())
            return false;
        // Where the walk stopped, after the frames the release took to reach the game.
        window.Run(500ms);
        if (window.WaitFor(3s, there))
            return true;
        std::printf("the walk %s\n", came ? "went on past" : moved ? "stopped short or went past" : "did not start");
        // Walked on past, or stopped by a wall beyond: back along the line. A push the controls
        // did not take is pushed again the same way.
        if (moved || came)
            way = -way;
        still = moved ? 0 : still + 1;
    }
    return false;
}

} // namespace vntest::programwalk
