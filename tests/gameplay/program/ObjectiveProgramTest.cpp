// The mission's second room as the player meets it in the program's window: the objective's lime
// marker stands over the guard to be taken out while he stands, and goes once he is down; the
// ammunition cache in the room's far half fills the HUD's task bar under its caption while the
// player stands in it, and at its end the HUD counts the cache's rounds into his reserve.
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace vntest::objective {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;
int const kStart[4] = {330, 440, 630, 520};
// The failure screen's Retry.
int const kRetry[4] = {330, 280, 630, 350};

using programuse::Hud;
using programuse::TargetHealthBar;
// The HUD up, judged at the fire button's centre.
constexpr auto& FireButtonShown = programuse::FireButtonCentreShown;

// Pixels of a colour, and their middle.
struct Patch {
    int pixels = 0, x = -1, y = -1;
};

Patch Find(WindowPicture const& s, std::array<std::uint8_t, 3> colour, int tolerance, int x0, int y0, int x1, int y1)
{
    Patch p;
    long sx = 0, sy = 0;
    for (int y = std::max(y0, 0); s.Valid() && y < std::min(y1, kHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x)
            if (CloseColour(s.At(x, y), colour, tolerance)) {
                ++p.pixels;
                sx += x;
                sy += y;
            }
    if (p.pixels > 0) {
        p.x = static_cast<int>(sx / p.pixels);
        p.y = static_cast<int>(sy / p.pixels);
    }
    return p;
}

// The objective's marker: its lime square anywhere in the window.
Patch Marker(WindowPicture const& s)
{
    return Find(s, sample::kHudObjectiveMarkerColour, 12, 0, 0, kWidth, kHeight);
}

int MarkerSide()
{
    return Hud(sample::kHudObjectiveMarkerSize);
}

// The nearest soldier: the middle column of its colour about the column with most of it, its
// top row and how many of its pixels (every other row) stand there; x -1 when none is in view.
// The top is the first of the rows running down into his body, each with a few of his pixels:
// where two walls' colours blend along an edge a line of pixels may pass for his (a sloping edge
// under the damage overlay's red did, far above his head), and his body is found first as a
// column of his colour about his middle.
struct Soldier {
    int x = -1, top = -1, pixels = 0;
};

Soldier NearestSoldier(WindowPicture const& s)
{
    Soldier at;
    int const column = programsoldier::SoldierColumn(s);
    if (column < 0)
        return at;
    long sx = 0;
    std::array<bool, kHeight / 2> some{};
    for (int y = 0; y < kHeight; y += 2) {
        int row = 0;
        for (int x = std::max(0, column - 40); x < std::min(kWidth, column + 56); ++x)
            if (CloseColour(s.At(x, y), sample::kSoldierColour, 10)) {
                ++row;
                sx += x;
            }
        at.pixels += row;
        some[static_cast<std::size_t>(y / 2)] = row >= 6;
    }
    at.x = static_cast<int>(sx / at.pixels);
    // His middle: twelve rows running with his colour there.
    int body = -1;
    for (int y = 0, run = 0; y < kHeight && body < 0; y += 2) {
        int middle = 0;
        for (int x = std::max(0, at.x - 5); x <= std::min(kWidth - 1, at.x + 5); ++x)
            middle += CloseColour(s.At(x, y), sample::kSoldierColour, 10) ? 1 : 0;
        run = middle >= 4 ? run + 1 : 0;
        if (run == 6)
            body = y - 10;
    }
    if (body < 0) {
        at.top = kHeight;
        for (int y = 0; y < kHeight; y += 2)
            if (some[static_cast<std::size_t>(y / 2)]) {
                at.top = y;
                break;
            }
        return at;
    }
    at.top = body;
    while (at.top >= 2 && some[static_cast<std::size_t>((at.top - 2) / 2)])
        at.top -= 2;
    return at;
}

// The task bar under the crosshair: how far its fill reaches from its left end (-1 while no bar
// is up, its dark back not seen either).
int TaskBarFill(WindowPicture const& s)
{
    int const y = Hud(sample::kHudTaskBar[1]);
    int const x0 = Hud(sample::kHudTaskBar[0]), x1 = Hud(sample::kHudTaskBar[0] + sample::kHudTaskBarLength);
    int fill = 0, back = 0;
    for (int x = x0; s.Valid() && x < x1; ++x) {
        auto const p = s.At(x, y);
        fill += CloseColour(p, sample::kHudTaskBarColour, 16) ? 1 : 0;
        back += CloseColour(p, sample::kHudTaskBarBackColour, 12) ? 1 : 0;
    }
    return fill + back > (x1 - x0) / 2 ? fill : -1;
}

// How wide the caption over the bar stands: from its first white column to its last (0: none).
int TaskCaptionWidth(WindowPicture const& s)
{
    int const y1 = Hud(sample::kHudTaskBar[1] - sample::kHudTaskBarHalfHeight);
    int const y0 = y1 - Hud(sample::kHudTaskCaptionHeight);
    int x0 = kWidth, x1 = -1;
    for (int y = y0; s.Valid() && y < y1; ++y)
        for (int x = Hud(sample::kHudTaskBar[0]) - 60; x < Hud(sample::kHudTaskBar[0] + sample::kHudTaskBarLength) + 60; ++x)
            if (programhudtext::Ink(s, x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    return x1 >= x0 ? x1 - x0 : 0;
}

// How wide a room's walls stand through the doorway ahead about the view's middle row (by their
// own colour: the objective's marker held at the window's edge is green too): the nearer the
// doorway, the wider.
int DoorwayWidth(WindowPicture const& s, int room)
{
    int widest = 0;
    for (int y = kHeight / 2 - 20; s.Valid() && y <= kHeight / 2 + 20; y += 10) {
        int x0 = kWidth, x1 = -1;
        for (int x = 0; x < kWidth; ++x)
            if (CloseColour(s.At(x, y), sample::WallColour(room), 30)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
        widest = std::max(widest, x1 - x0);
    }
    return widest;
}

class ObjectiveProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // The mission played once its intro has gone, the player walked ahead into the second room.
    void WalkIntoTheSecondRoom(int* doorwayAtStart = nullptr, std::pair<int, int>* ammoAtStart = nullptr)
    {
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {})) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << mWindow.ConsoleTail();
        mWindow.TapIn(kStart);
        ASSERT_TRUE(mWindow.WaitFor(60s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
        mWindow.Run(500ms);
        if (doorwayAtStart)
            *doorwayAtStart = DoorwayWidth(mWindow.Read(), 1);
        // Read in the first room, before the guard's fire may cut the way short.
        if (ammoAtStart)
            *ammoAtStart = SteadyAmmo(20s);
        WindowPicture last;
        bool const inRoomB = programrooms::WalkAheadInto(mWindow, 1, last);
        if (!inRoomB)
            mWindow.Keep(last);
        ASSERT_TRUE(inRoomB) << "the walk did not reach the second room\n" << mWindow.ConsoleTail();
    }

    // A finger on a point of the HUD pushed by (dx, dy) window pixels and held.
    // Held for its time however long a loaded machine takes to start xdotool: a turn held as long
    // as the lift took to start swung the view past the guard and back, his fire meanwhile
    // wearing the player down.
    void Drag(std::array<int, 2> const& at, int dx, int dy, std::chrono::milliseconds hold)
    {
        ASSERT_TRUE(mWindow.Nudge(Hud(at[0]), Hud(at[1]), dx, dy, hold, 100ms));
        mWindow.Run(100ms);
    }

    // The rounds the HUD reads, the same on two pictures running, both with the HUD up (the
    // player standing); {-1, -1} when none were within the limit or, `untilKilled`, before the
    // HUD went.
    std::pair<int, int> SteadyAmmo(std::chrono::seconds limit, bool untilKilled = false)
    {
        std::pair<int, int> last{-1, -1}, seen{-1, -1};
        mWindow.WaitFor(limit, [&](WindowPicture const& s) {
            if (!FireButtonShown(s)) {
                last = {-1, -1};
                return untilKilled;
            }
            std::pair<int, int> const now = programhudtext::AmmoShown(s);
            bool const steady = now == last && now.first >= 0 && now.second >= 0;
            last = now;
            if (steady)
                seen = now;
            return steady;
        });
        return seen;
    }

    // The movement stick held pushed by (dx, dy) window pixels until a picture shows `there`, at
    // most for `limit`, or the HUD goes (he is killed); whether one did.
    bool WalkUntil(int dx, int dy, std::chrono::seconds limit, std::function<bool(WindowPicture const&)> const& there)
    {
        int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
        if (!mWindow.Press(x, y))
            return false;
        mWindow.Run(100ms);
        bool came = false;
        bool const moved = mWindow.MoveTo(x + dx, y + dy) && mWindow.WaitFor(limit, [&](WindowPicture const& s) {
            came = FireButtonShown(s) && there(s);
            return came || !FireButtonShown(s);
        });
        return mWindow.Release() && moved && came;
    }

    // What a visit to the cache showed: the task bar's first and fullest fill, its caption's
    // width, whether it went and was full first, the rounds the HUD then read (and whether it
    // was, the player standing); killed before, the failure screen showed instead.
    struct Visit {
        int first = -1, fullest = -1, captionWidth = 0;
        bool gone = false, filled = false, killed = false, read = false;
        std::pair<int, int> given{-1, -1};
    };
    static bool Killed(WindowPicture const& s) { return s.Valid() && s.HasButton(kRetry); }
    // With the HUD gone, whether the failure screen comes: it follows the death's own view,
    // which a loaded machine stretches over many seconds.
    bool Died()
    {
        if (FireButtonShown(mWindow.Read()))
            return false;
        mWindow.WaitFor(60s, [](WindowPicture const& s) { return Killed(s) || FireButtonShown(s); });
        return Killed(mWindow.Read());
    }

    // From the second room's doorway, on into the cache (its doorway as wide at the start as
    // `doorway`).
    void VisitTheCache(int doorway, Visit& v)
    {
        v = Visit{};
        // The guard fights him meanwhile: the way is walked at full speed.
        int const full = Hud(sample::kHudStickReach + 20), half = Hud(sample::kHudStickReach) / 2;
        // Slowed for the last stretch, so that he stops within the cache's 120 units.
        int const nearWidth = doorway * 800 / 650, deepWidth = doorway * 800 / 505;
        WalkUntil(0, -full, 40s, [nearWidth](WindowPicture const& s) { return DoorwayWidth(s, 2) >= nearWidth; });
        bool const deep = WalkUntil(0, -half / 2, 40s, [deepWidth](WindowPicture const& s) { return DoorwayWidth(s, 2) >= deepWidth; });
        if ((v.killed = Died()))
            return;
        ASSERT_TRUE(deep) << "the walk on did not near the far doorway (" << DoorwayWidth(mWindow.Read(), 2) << " px against "
                          << deepWidth << ")";
        // A loaded machine's slow pictures and late lift carry him on past the cache's depth: he
        // stands, and walks back (or on) in short walks until the doorway stands as wide as from
        // within the cache's depth, clear of its edges.
        int const margin = 15;
        int const zoneFarWidth = doorway * 800 / (500 + sample::kCacheZoneSize / 2 - margin);
        int const zoneNearWidth = doorway * 800 / (500 - sample::kCacheZoneSize / 2 + margin);
        int const backWidth = doorway * 800 / 500;
        int settled = 0;
        for (int tries = 0; tries < 6; ++tries) {
            mWindow.Run(300ms);
            settled = DoorwayWidth(mWindow.Read(), 2);
            if (settled >= zoneFarWidth && settled <= zoneNearWidth)
                break;
            if (settled > zoneNearWidth)
                WalkUntil(0, half / 2, 10s, [backWidth](WindowPicture const& s) { return DoorwayWidth(s, 2) <= backWidth; });
            else
                WalkUntil(0, -half / 2, 10s, [deepWidth](WindowPicture const& s) { return DoorwayWidth(s, 2) >= deepWidth; });
            if ((v.killed = Died()))
                return;
        }
        mWindow.Show("cache-deep");
        if ((v.killed = Died()))
            return;
        ASSERT_TRUE(settled >= zoneFarWidth && settled <= zoneNearWidth)
            << "he did not come to stand at the cache's depth (the far doorway " << settled << " px wide, within " << zoneFarWidth << " to "
            << zoneNearWidth << " asked)";
        // Then aside to the right, his view still along the room, into the cache; he stops as the bar
        // comes up. A walk that carried him past it (the bar gone once he stands) is answered by a
        // short one back.
        auto const barUp = [](WindowPicture const& s) { return TaskBarFill(s) >= 0; };
        int const length = Hud(sample::kHudTaskBarLength);
        bool inside = WalkUntil(half, 0, 30s, barUp);
        if ((v.killed = Died()))
            return;
        // A loaded machine's long frames may carry him on out of it before the search's end, which
        // stops the bar: he steps back in, and the search starts over.
        for (int visit = 0; visit < 3 && inside && !v.filled; ++visit) {
            if (visit > 0)
                inside = WalkUntil(visit % 2 == 1 ? -half / 2 : half / 2, 0, 3s, barUp);
            if ((v.killed = Died()))
                return;
            mWindow.Run(300ms);
            for (int attempt = 0; attempt < 3 && inside && !barUp(mWindow.Read()); ++attempt) {
                inside = WalkUntil(-half / 2, 0, 3s, barUp);
                mWindow.Run(300ms);
            }
            if ((v.killed = Died()))
                return;
            WindowPicture const started = mWindow.Read();
            mWindow.Show("cache-started");
            if (!inside || !barUp(started))
                break;
            v.captionWidth = std::max(v.captionWidth, TaskCaptionWidth(started));
            // It fills while he stands there, its caption over it, and then goes.
            v.first = v.fullest = TaskBarFill(started);
            v.gone = false;
            bool standing = true;
            for (auto const end = Clock::now() + 30s; Clock::now() < end && !v.gone && standing;) {
                mWindow.Run(150ms);
                WindowPicture const s = mWindow.Read();
                int const fill = TaskBarFill(s);
                // Killed meanwhile, the HUD goes with the bar: that is no end of the search.
                standing = FireButtonShown(s);
                v.gone = standing && fill < 0;
                if (fill > v.fullest) {
                    v.fullest = fill;
                    if (fill > length / 2)
                        mWindow.Keep(s, "cache-half");
                }
            }
            v.filled = v.fullest > length * 3 / 4;
            if (!standing)
                break;
        }
        // The rounds the HUD reads once the bar has gone, on pictures of him standing: killed
        // before they were read, he tries again.
        if (v.gone)
            v.given = SteadyAmmo(20s, true);
        mWindow.Show("cache-given");
        v.read = v.given.first >= 0 && v.given.second >= 0;
        v.killed = !v.read && Died();
    }

    // Killed: Retry, as a player would, and from the start into the second room again, the
    // doorway and the rounds read anew. The guard, roused before, may come to meet him on the way
    // (or at the start) and kill him there: he retries again, twice at most.
    void RetryIntoTheSecondRoom(int& doorway, std::pair<int, int>& ammo)
    {
        bool inRoomB = false;
        for (int attempt = 0; attempt < 3 && !inRoomB; ++attempt) {
            if (attempt > 0) {
                if (!Killed(mWindow.Read()) && !Died())
                    break;
                std::printf("killed on the way into the second room: Retry\n");
            }
            mWindow.Show("retry-failure");
            ASSERT_TRUE(mWindow.TapInUntil(kRetry, Killed, [](WindowPicture const& s) { return s.Valid() && !Killed(s); }))
                << "Retry did not take the failure away";
            mWindow.Show("retry-tapped");
            // The HUD of the level as he left it may show a moment before the reload: he stands at
            // the start once the HUD shows, the intro gone and the doorway ahead, and still does a
            // second later.
            auto const startShown = [](WindowPicture const& s) { return s.HasButton(kStart); };
            auto const atStart = [](WindowPicture const& s) {
                return FireButtonShown(s) && !programuse::IntroPanelShown(s) && DoorwayWidth(s, 1) > kWidth / 8;
            };
            bool standing = false;
            for (auto const end = Clock::now() + 180s; Clock::now() < end && !standing && !Killed(mWindow.Read());) {
                ASSERT_TRUE(mWindow.WaitFor(120s, [&](WindowPicture const& s) { return atStart(s) || startShown(s) || Killed(s); }))
                    << "neither the HUD at the start nor the loading screen's Start after Retry";
                if (startShown(mWindow.Read()))
                    ASSERT_TRUE(mWindow.TapInUntil(kStart, startShown, atStart)) << "the HUD did not show after Retry";
                mWindow.Run(1000ms);
                standing = atStart(mWindow.Read());
            }
            mWindow.Show("retry-hud");
            if (!standing)
                continue;
            doorway = DoorwayWidth(mWindow.Read(), 1);
            ammo = SteadyAmmo(20s);
            WindowPicture last;
            inRoomB = programrooms::WalkAheadInto(mWindow, 1, last);
            if (!inRoomB)
                mWindow.Keep(last, "retry-walk");
        }
        ASSERT_TRUE(inRoomB) << "after Retry the walk did not reach the second room";
    }

    ProgramWindow mWindow;
};

// In the second room the view turns to the guard and shoots him down. While he stands in the
// view the marker stands over him, at his head (judged while the view stands still); once his
// health bar has emptied, no picture shows it.
TEST_F(ObjectiveProgram, TheMarkerStandsOverTheGuardUntilHeIsDown)
{
    ASSERT_NO_FATAL_FAILURE(WalkIntoTheSecondRoom());
    int const reach = Hud(sample::kHudStickReach);
    int const side = MarkerSide();
    // A soldier covering less than this is the sentry beyond the far doorway.
    constexpr int kGuardNear = 600;
    int marked = 0, unmarked = 0, judged = 0, misplaced = 0;
    bool seen = false, dead = false;
    WindowPicture markedPicture, misplacedPicture;
    std::chrono::milliseconds turnHold = 60ms, lastTurn = 0ms;
    int lastOff = 0, lastPush = 0, lives = 1;
    for (auto const deadline = Clock::now() + 300s; Clock::now() < deadline && !dead;) {
        WindowPicture const s = mWindow.Read();
        if (!FireButtonShown(s)) {
            // Killed by the guard's fire, which a loaded machine gives the time: Retry, and into
            // the second room again, three times at most.
            if (lives < 4 && Died()) {
                ++lives;
                std::printf("killed by the guard: Retry\n");
                int doorway = 0;
                std::pair<int, int> ammo;
                ASSERT_NO_FATAL_FAILURE(RetryIntoTheSecondRoom(doorway, ammo));
                lastOff = lastPush = 0;
                continue;
            }
            mWindow.Run(100ms);
            continue;
        }
        Soldier const at = NearestSoldier(s);
        int const health = TargetHealthBar(s);
        seen = seen || health > 20;
        if (seen && health == 0) {
            // Judged on one later picture: the mission's end takes the HUD away soon after.
            mWindow.Run(100ms);
            WindowPicture const later = mWindow.Read();
            dead = FireButtonShown(later) && TargetHealthBar(later) == 0;
            continue;
        }
        if (at.pixels > kGuardNear && health > 0) {
            Patch const m = Marker(s);
            if (m.pixels > side * side / 2) {
                ++marked;
                markedPicture = s;
                // Where it stands is judged on a later picture with the guard where he was (the
                // view and he standing still): a picture read as the view turns may show the
                // marker placed for the frame before. Not after a turn held longer than the
                // least: a loaded machine's frames may still be catching up with it, two
                // pictures showing the one frame.
                mWindow.Run(120ms);
                WindowPicture const again = mWindow.Read();
                Soldier const still = NearestSoldier(again);
                Patch const placed = Marker(again);
                if (lastTurn <= 60ms && std::abs(still.x - at.x) <= 3 && placed.pixels > side * side / 2) {
                    ++judged;
                    if (std::abs(placed.x - still.x) > 40 || placed.y < still.top - 2 * side || placed.y > still.top + 4 * side) {
                        ++misplaced;
                        misplacedPicture = again;
                    }
                }
            } else {
                ++unmarked;
            }
        }
        // A magazine spent: the panel's tap reloads, which takes its time.
        if (std::pair<int, int> const ammo = programhudtext::AmmoShown(s); ammo.first == 0) {
            ASSERT_NO_FATAL_FAILURE(Drag(sample::kHudAmmoPanel, 0, 0, 200ms));
            mWindow.Run(2000ms);
            continue;
        }
        // Turned the short way (to the left along the near wall with none in view), then fired.
        int const off = at.pixels > kGuardNear ? at.x - kWidth / 2 : -kWidth;
        if (std::abs(off) > 8) {
            int const px = (std::abs(off) > 100 ? reach / 2 : reach / 4) * (off < 0 ? -1 : 1);
            // A turn no frame saw left him where he stood: held longer until one does. One that
            // brought him nearer to the middle is held, at the same push, for the rest of the way
            // by the rate it turned at (less a third, so as not to swing past): a loaded
            // machine's few frames turn the view a little a push, and a picture a push there kept
            // him under the guard's fire for half a minute.
            bool const guard = at.pixels > kGuardNear;
            int const came = guard && lastOff != 0 && (lastOff < 0) == (off < 0) ? std::abs(lastOff) - std::abs(off) : 0;
            if (guard && off == lastOff)
                turnHold = std::min(turnHold * 2, std::chrono::milliseconds(480));
            else if (px == lastPush && came > 4)
                turnHold = std::clamp(turnHold * std::abs(off) * 2 / (3 * came), std::chrono::milliseconds(60), std::chrono::milliseconds(480));
            else
                turnHold = 60ms;
            lastOff = guard ? off : 0;
            lastPush = px;
            ASSERT_NO_FATAL_FAILURE(Drag(sample::kHudCameraStick, px, 0, turnHold));
            lastTurn = turnHold;
            continue;
        }
        lastOff = lastPush = 0;
        lastTurn = 0ms;
        ASSERT_NO_FATAL_FAILURE(Drag(sample::kHudFireButton, 0, 0, 150ms));
    }
    if (markedPicture.Valid())
        mWindow.Keep(markedPicture, "objective-marked");
    if (misplacedPicture.Valid())
        mWindow.Keep(misplacedPicture, "objective-marker-misplaced");
    ASSERT_TRUE(seen) << "the guard's health bar never showed\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(dead) << "the guard was not brought down\n" << mWindow.ConsoleTail();
    EXPECT_GT(marked, 0) << "no marker over the guard in " << unmarked << " pictures of him";
    EXPECT_LE(unmarked, marked / 4 + 2) << "the guard stood unmarked in " << unmarked << " of " << marked + unmarked << " pictures";
    EXPECT_GT(judged, 0) << "the guard never stood still in the view";
    // One picture in a few may still pair the guard of one frame with the marker of another.
    EXPECT_LE(misplaced * 5, judged) << "the marker stood away from the guard's head in " << misplaced << " of " << judged
                                     << " pictures";
    // Down, until the mission's end takes the HUD away: no marker.
    int after = 0, markedAfter = 0;
    for (auto const end = Clock::now() + 2s; Clock::now() < end;) {
        WindowPicture const s = mWindow.Read();
        if (FireButtonShown(s)) {
            ++after;
            if (Marker(s).pixels > side) {
                ++markedAfter;
                mWindow.Keep(s, "objective-marker-after");
            }
        }
        mWindow.Run(100ms);
    }
    EXPECT_GT(after, 0) << "no picture of the HUD after the guard fell";
    EXPECT_EQ(markedAfter, 0) << "the marker stayed in " << markedAfter << " of " << after << " pictures after the guard fell";
    EXPECT_EQ(mWindow.Stop(), 0);
}

// Walked on through the second room to about the cache's depth and aside into it, the player
// stands in it: the task bar comes up under its caption and fills; at its end it goes and the
// HUD's reserve holds the cache's rounds more, the magazine as it was.
TEST_F(ObjectiveProgram, StandingInTheCacheFillsTheTaskBarAndGivesItsRounds)
{
    // From the start the second room's doorway stands 800 units ahead: the third room's, as wide
    // in the view, stands at the cache's depth 500 units from it once it is 8/5 as wide.
    int doorway = 0;
    std::pair<int, int> before{-1, -1};
    ASSERT_NO_FATAL_FAILURE(WalkIntoTheSecondRoom(&doorway, &before));
    ASSERT_GT(doorway, kWidth / 8) << "the doorway is not ahead at the start";
    ASSERT_GE(before.first, 0) << "the HUD's rounds are not read: \"" << programhudtext::AmmoLine(mWindow.Read()) << "\"";
    // The guard fights him on the way and in the cache: a loaded machine, whose test reads a
    // picture in a second or more, gives him the time. Killed before the rounds given were read,
    // he retries from the start (no checkpoint lies on the way), five times at most, and all is
    // judged on that visit.
    constexpr int kLives = 6;
    Visit v;
    int life = 0;
    for (;; ++life) {
        ASSERT_NO_FATAL_FAILURE(VisitTheCache(doorway, v));
        if (!v.killed || life + 1 == kLives)
            break;
        std::printf("killed on the way to the cache: Retry\n");
        ASSERT_NO_FATAL_FAILURE(RetryIntoTheSecondRoom(doorway, before));
    }
    ASSERT_FALSE(v.killed) << "the guard killed him on each of " << kLives << " visits";
    int const length = Hud(sample::kHudTaskBarLength);
    int const first = v.first, fullest = v.fullest, captionWidth = v.captionWidth;
    bool const gone = v.gone, filled = v.filled;
    ASSERT_GE(first, 0) << "no task bar in the cache" << (FireButtonShown(mWindow.Read()) ? "" : " (the guard killed him)") << "\n"
                        << mWindow.ConsoleTail();
    // "Searching the cache" in the HUD's text stands most of the bar's length wide.
    EXPECT_GT(captionWidth, length * 2 / 3) << "no caption over the bar";
    EXPECT_TRUE(gone) << "the task bar stayed up";
    EXPECT_GT(fullest, first) << "the task bar did not fill: " << first << " then " << fullest << " px";
    EXPECT_TRUE(filled) << "the task bar went before it was full: " << fullest << " of " << length << " px";
    std::pair<int, int> const given = v.given;
    ASSERT_TRUE(v.read) << "the guard killed him before the HUD's rounds were read";
    EXPECT_EQ(given.first, before.first) << "the magazine changed";
    EXPECT_EQ(given.second, before.second + sample::kCacheRounds) << "the reserve did not take the cache's rounds";
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::objective
