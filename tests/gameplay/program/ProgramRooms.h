#pragma once
// The mission's rooms and the player's health as the program's window shows them: which room's
// walls stand at the view's edges, the health overlay's strength, the walk ahead into a room or
// to the gunship, the warden's crate in room c (and the walk on to it until he is dead) and the
// walk through the second doorway until its checkpoint is saved.
#include "Level/CheckPointRecord.h"
#include "gameplay/program/ProgramHudText.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace vntest::programrooms {

namespace sample = vntools::sample;

// HUD units to the window's pixels.
using programhudtext::HudPx;

// The health overlay's strength (0 to 1) from its dark red band along the window's bottom edge
// over the floor: a floor pixel under the band at alpha a is a * band + (1 - a) * floor. The
// median over the bottom row's floor pixels (clear of the sticks and the fire button); -1 when
// the row shows too little floor.
inline double HealthBandAlpha(WindowPicture const& s)
{
    auto const band = sample::kHudDamageColour;
    auto const floor = sample::kFloorColour;
    std::vector<double> alphas;
    int const y = WindowPicture::kHeight - 3;
    for (int x = HudPx(sample::kHudMoveStick[0] + sample::kHudStickReach + 10); x < HudPx(sample::kHudFireButton[0] - 70); x += 3) {
        auto const p = s.At(x, y);
        double const a = (double(floor[1]) - p[1]) / (floor[1] - band[1]);
        double const r = a * band[0] + (1 - a) * floor[0], b = a * band[2] + (1 - a) * floor[2];
        if (a > -0.05 && a < 1.05 && std::abs(r - p[0]) < 10 && std::abs(b - p[2]) < 10)
            alphas.push_back(std::clamp(a, 0.0, 1.0));
    }
    if (alphas.size() < 20)
        return -1;
    std::nth_element(alphas.begin(), alphas.begin() + alphas.size() / 2, alphas.end());
    return alphas[alphas.size() / 2];
}

// Which room's walls a pixel shows by its strongest colour (the first room's red, the second's
// green, the third's blue), also under the health overlay's red tint; -1 for none.
inline int WallRoom(std::array<std::uint8_t, 3> const& p)
{
    for (int room = 0; room < sample::kRoomCount; ++room) {
        int const own = p[static_cast<std::size_t>(room)];
        int const a = p[static_cast<std::size_t>((room + 1) % 3)], b = p[static_cast<std::size_t>((room + 2) % 3)];
        if (own > a + 40 && own > b + 40)
            return room;
    }
    return -1;
}

// A room's walls at the view's edges at eye height: the room the player stands in, or the one
// whose wall fills the view just ahead of him.
inline bool EdgesOfRoom(WindowPicture const& s, int room)
{
    return s.Valid() && WallRoom(s.At(4, WindowPicture::kHeight / 2)) == room &&
           WallRoom(s.At(WindowPicture::kWidth - 5, WindowPicture::kHeight / 2)) == room;
}

// The movement stick pushed up walks the player ahead until the room's walls stand at the
// view's edges (the last picture read in `last`); a push may fall before the controls answer on
// a loaded machine, so he pushes again. False when the limit passed first.
inline bool WalkAheadInto(ProgramWindow& window, int room, WindowPicture& last,
                          std::chrono::seconds limit = std::chrono::seconds(90))
{
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;
    int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
    bool inside = false;
    for (auto const deadline = Clock::now() + limit; Clock::now() < deadline && !inside;) {
        if (!window.Press(x, y))
            return false;
        window.Run(100ms);
        if (!window.MoveTo(x, y - HudPx(sample::kHudStickReach + 20)))
            return false;
        for (auto const end = Clock::now() + 5s; Clock::now() < end && !inside;) {
            last = window.Read();
            inside = EdgesOfRoom(last, room);
            window.Run(50ms);
        }
        if (!window.Release())
            return false;
    }
    return inside;
}

// Whether the view moved between two pictures: over a twentieth of a grid of points in the
// view's middle, clear of the HUD's controls, changed by more than a shade.
inline bool ViewMoved(WindowPicture const& a, WindowPicture const& b)
{
    if (!a.Valid() || !b.Valid())
        return false;
    int changed = 0, points = 0;
    for (int y = WindowPicture::kHeight / 4; y < WindowPicture::kHeight * 3 / 4; y += 8)
        for (int x = WindowPicture::kWidth / 4; x < WindowPicture::kWidth * 3 / 4; x += 8) {
            ++points;
            auto const p = a.At(x, y), q = b.At(x, y);
            changed += std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[2])) > 30 ? 1 : 0;
        }
    return changed * 20 > points;
}

// The first room's far corner, where the gunship is flown, lies ahead and to the right of the
// start, about 30 degrees off: the movement stick pushed that way until `flying` holds for a
// picture, its walls leading him into the corner from anywhere on the way (at most two and a
// half minutes: a loaded machine walks him slowly). A push a loaded
// machine did not take, or one he no longer walks by, leaves the view standing: it is pushed
// again, three times, before the other side is tried. `reached` says whether it came.
inline void WalkToTheGunship(ProgramWindow& window, std::function<bool(WindowPicture const&)> const& flying, bool& reached)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    int const reach = HudPx(sample::kHudStickReach + 20);
    int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
    reached = false;
    auto const deadline = Clock::now() + 150s;
    for (int side : {1, -1}) {
        for (int still = 0; still < 3 && !reached && Clock::now() < deadline;) {
            WindowPicture last = window.Read();
            ASSERT_TRUE(window.Press(x, y));
            window.Run(100ms);
            ASSERT_TRUE(window.MoveTo(x + side * reach / 2, y - reach * 7 / 8));
            // Held while the view goes on moving; four seconds of one picture end the push.
            auto standing = Clock::now();
            bool moved = false;
            for (auto const end = Clock::now() + 60s; Clock::now() < end && !reached && Clock::now() - standing < 4s;) {
                WindowPicture now = window.Read();
                reached = now.Valid() && flying(now);
                if (ViewMoved(last, now)) {
                    moved = true;
                    standing = Clock::now();
                    last = std::move(now);
                }
                window.Run(100ms);
            }
            ASSERT_TRUE(window.Release());
            window.Run(200ms);
            still = moved ? 0 : still + 1;
            if (!reached && moved)
                reached = flying(window.Read());
            // Pushed on and stopped by the walls elsewhere than the corner: the other side.
            if (!reached && moved && Clock::now() - standing >= 4s)
                break;
        }
        if (reached)
            break;
    }
}

// The movement stick pulled down walks the player back (from the start, into the mine along the
// first room's end wall) until `reached` holds for a picture; pulled again up to four times, a
// pull a loaded machine did not take. Whether it came.
inline bool WalkBackUntil(ProgramWindow& window, std::function<bool(WindowPicture const&)> const& reached)
{
    using namespace std::chrono_literals;
    int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
    bool came = false;
    for (int attempt = 0; attempt < 4 && !came; ++attempt) {
        if (!window.Press(x, y))
            return false;
        window.Run(100ms);
        if (!window.MoveTo(x, y + HudPx(sample::kHudStickReach + 20)))
            return false;
        for (auto const end = std::chrono::steady_clock::now() + 4s; std::chrono::steady_clock::now() < end && !came;) {
            came = reached(window.Read());
            window.Run(50ms);
        }
        if (!window.Release())
            return false;
    }
    return came;
}

// The row where a wall's top edge meets the dark ceiling in a column of the view (the wall
// going on some rows down, which the HUD's health bar does not); -1 when the column shows none
// in the view's upper half.
inline int CeilingEdgeRow(WindowPicture const& s, int x)
{
    auto const wall = [&s, x](int y) {
        auto const p = s.At(x, y);
        return std::max({p[0], p[1], p[2]}) > 100;
    };
    for (int y = 4; s.Valid() && y < WindowPicture::kHeight / 2; ++y)
        if (wall(y) && !wall(y - 2) && wall(y + 8) && wall(y + 24))
            return y;
    return -1;
}

// The camera stick turns the view until it faces a wall squarely: the wall's top edge level
// across the view (on a straight line through three columns, so that a corner is not taken for
// it; by default columns clear of the HUD). The wall's nearer side stands higher in the view,
// and the view turns towards it. False when no edge is seen or the turns ran out.
inline bool FaceAWallSquarely(ProgramWindow& window, std::array<int, 3> const& at = {230, 600, 950})
{
    using namespace std::chrono_literals;
    int const x = HudPx(sample::kHudCameraStick[0]), y = HudPx(sample::kHudCameraStick[1]);
    std::chrono::milliseconds hold = 60ms;
    for (int step = 0; step < 80; ++step) {
        WindowPicture const s = window.Read();
        int const left = CeilingEdgeRow(s, at[0]), middle = CeilingEdgeRow(s, at[1]), right = CeilingEdgeRow(s, at[2]);
        if (left < 0 || middle < 0 || right < 0)
            return false;
        int const between = left + (right - left) * (at[1] - at[0]) / (at[2] - at[0]);
        if (std::abs(left - right) <= 3 && std::abs(middle - between) <= 2)
            return true;
        if (!window.Press(x, y))
            return false;
        window.Run(100ms);
        if (!window.MoveTo(x + (right < left ? 14 : -14), y))
            return false;
        window.Run(hold);
        if (!window.Release())
            return false;
        window.Run(150ms);
        WindowPicture const after = window.Read();
        if (CeilingEdgeRow(after, at[0]) == left && CeilingEdgeRow(after, at[2]) == right)
            hold = std::min(hold * 2, std::chrono::milliseconds(480));
    }
    return false;
}

// The checkpoint file the program saved in its home ("" while there is none).
inline std::string CheckPointFile(std::string const& home)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(home, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == CheckPointRecord::kFileName)
            return it->path().string();
    return {};
}

// The checkpoint the program last saved; false while there is none it reads.
inline bool SavedCheckPoint(std::string const& home, CheckPointRecord& record)
{
    std::string const path = CheckPointFile(home);
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    return CheckPointRecord::Read(bytes, record, why);
}

// The saved checkpoint written again to stand him at (x, z) facing the heading (radians x 100),
// so that a Retry starts him there. Whole or not at all: written beside it, then renamed over
// it. False while no checkpoint past the level's start is saved.
inline bool StandHimAtTheCheckPoint(std::string const& home, std::int32_t x, std::int32_t z, std::int32_t heading)
{
    CheckPointRecord record;
    std::string const path = CheckPointFile(home);
    if (path.empty() || !SavedCheckPoint(home, record) || record.IsLevelStart())
        return false;
    record.position[0] = x;
    record.position[2] = z;
    record.rotation[1] = heading;
    std::string const temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        std::string const bytes = record.Write();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// The warden's yellow crate in the view: its first and last columns with its colour between
// the HUD's top and bottom rows; {-1, -1} when it is not in view.
struct CrateSpan {
    int left = -1, right = -1;
    int Middle() const { return left < 0 ? -1 : (left + right) / 2; }
    int Width() const { return left < 0 ? 0 : right - left; }
};
inline CrateSpan Crate(WindowPicture const& s)
{
    CrateSpan span;
    for (int x = 0; s.Valid() && x < WindowPicture::kWidth; x += 2) {
        int n = 0;
        for (int y = 60; y < WindowPicture::kHeight - 60 && n < 3; y += 3)
            n += CloseColour(s.At(x, y), sample::kSabotageDeviceColour, 25) ? 1 : 0;
        if (n < 3)
            continue;
        span.left = span.left < 0 ? x : span.left;
        span.right = x;
    }
    return span;
}

// Turned until the warden's crate stands under the crosshair, each turn one nudge of the camera
// stick sized by how far off it is (a turn that moved nothing held twice as long the next time:
// a loaded machine's long frames take a short push in none). `stop` sees each picture first and
// ends the turn when it answers true; so does the limit.
inline void TurnToTheCrate(ProgramWindow& window, std::function<bool(WindowPicture const&)> const& stop,
                           std::chrono::seconds limit = std::chrono::seconds(60))
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    int const cx = HudPx(sample::kHudCameraStick[0]), cy = HudPx(sample::kHudCameraStick[1]);
    int const reach = HudPx(sample::kHudStickReach);
    std::chrono::milliseconds hold = 60ms;
    for (auto const deadline = Clock::now() + limit; Clock::now() < deadline;) {
        WindowPicture const s = window.Read();
        if (stop(s))
            return;
        int const at = Crate(s).Middle();
        int const off = at < 0 ? WindowPicture::kWidth : at - WindowPicture::kWidth / 2;
        if (std::abs(off) <= 10)
            return;
        int const dx = std::abs(off) > 150 ? reach : std::abs(off) > 50 ? reach / 2 : reach / 4;
        ASSERT_TRUE(window.Nudge(cx, cy, off < 0 ? -dx : dx, 0, at < 0 ? std::max(hold, 250ms) : hold));
        window.Run(150ms);
        if (at >= 0 && Crate(window.Read()).Middle() == at)
            hold = std::min(hold * 2, 480ms);
    }
}

// The movement stick held pushed by (dx, dy) window pixels, pushed again each few seconds (a
// push may fall before the controls answer on a loaded machine), until `dead` holds for a
// picture or `limit` passed: `died` says whether it held.
inline void PushUntilDead(ProgramWindow& window, int dx, int dy, std::chrono::seconds limit,
                          std::function<bool(WindowPicture const&)> const& dead, bool& died)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
    died = dead(window.Read());
    for (auto const deadline = Clock::now() + limit; Clock::now() < deadline && !died;) {
        ASSERT_TRUE(window.Press(x, y));
        window.Run(100ms);
        ASSERT_TRUE(window.MoveTo(x + dx, y + dy));
        for (auto const end = Clock::now() + 5s; Clock::now() < end && !died;) {
            died = dead(window.Read());
            window.Run(50ms);
        }
        ASSERT_TRUE(window.Release());
    }
}

// From the second doorway: turned until the warden's crate in room c's corner on the right
// stands under the crosshair, then on up to it, into the fire of room c's soldiers, until `dead`
// holds for a picture (it sees each one read). Their fire may leave him alive there (the warden
// sees him only from its patrol's near end, and a loaded machine's long frames slow the world):
// he then steps left along the far wall, through the warden's patrol and on to the room's end
// wall by the spawn's corner, where the warden raises its alarm on him at the latest, whose
// countdown run out fails the mission if no fire killed him first. A failure when neither did.
inline void WalkToTheCrateUntilDead(ProgramWindow& window, std::function<bool(WindowPicture const&)> const& dead)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    bool died = false;
    ASSERT_NO_FATAL_FAILURE(TurnToTheCrate(window, [&](WindowPicture const& s) { return died = dead(s); }));
    int const reach = HudPx(sample::kHudStickReach + 20);
    if (!died) {
        // Up to the crate, then stood in room c's fire, as the fights were always met: pushed on
        // into the crate's corner he may stand out of the soldiers' sight.
        int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
        ASSERT_TRUE(window.Press(x, y));
        window.Run(100ms);
        ASSERT_TRUE(window.MoveTo(x, y - reach));
        bool pushing = true;
        for (auto const end = Clock::now() + 120s; Clock::now() < end && !died;) {
            WindowPicture const s = window.Read();
            died = dead(s);
            if (pushing && Crate(s).Width() > WindowPicture::kWidth / 5) {
                ASSERT_TRUE(window.Release());
                pushing = false;
            }
            window.Run(10ms);
        }
        if (pushing)
            ASSERT_TRUE(window.Release());
    }
    if (!died) {
        window.Show("alive-at-the-crate");
        auto const from = Clock::now();
        ASSERT_NO_FATAL_FAILURE(PushUntilDead(window, -reach, -reach / 4, 240s, dead, died));
        std::printf("alive by the crate, on along the far wall past the warden: %s after %d s\n", died ? "dead" : "alive",
                    static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - from).count()));
    }
    if (!died)
        window.Show("not-dead-by-the-crate");
    ASSERT_TRUE(died) << "neither room c's soldiers nor the warden's alarm ended him\n" << window.ConsoleTail();
}

// Ahead along the doorways' line until the checkpoint in the second doorway is saved
// (`savedRecord`, when given, then holds it); a push may fall before the controls answer on a loaded machine, so
// he pushes again. With `alive`, the picture after each push must hold it: he must not die on
// the way (the picture is kept if he does).
inline void WalkToTheSecondDoorway(ProgramWindow& window, CheckPointRecord* savedRecord = nullptr,
                                   std::function<bool(WindowPicture const&)> const& alive = {})
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
    CheckPointRecord own;
    CheckPointRecord& record = savedRecord ? *savedRecord : own;
    bool saved = false;
    for (auto const deadline = Clock::now() + 120s; Clock::now() < deadline && !saved;) {
        ASSERT_TRUE(window.Press(x, y));
        window.Run(100ms);
        ASSERT_TRUE(window.MoveTo(x, y - HudPx(sample::kHudStickReach + 20)));
        for (auto const end = Clock::now() + 5s; Clock::now() < end && !saved;) {
            saved = SavedCheckPoint(window.HomeFolder(), record) && !record.IsLevelStart();
            window.Run(50ms);
        }
        ASSERT_TRUE(window.Release());
        if (alive) {
            WindowPicture const now = window.Read();
            if (!alive(now))
                window.Keep(now);
            ASSERT_TRUE(alive(now)) << "he died on the way\n" << window.ConsoleTail();
        }
    }
    ASSERT_TRUE(saved) << "the walk did not reach the second doorway\n" << window.ConsoleTail();
}

} // namespace vntest::programrooms
