// Room c's fight as the player meets it in the program's window: walked in through the second
// doorway and up to the warden's crate in the corner on the right, he stands by the warden's
// patrol while the room's soldiers fire at him until his health is gone; dead, his view moves
// beside a soldier who shot him and the kill camera zooms in on that soldier under the
// cutscene's bar, and the failure offers its Retry, which stands him at the doorway again; the
// warden's alarm, when it rose first, counted down under the health bar.
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramUse.h"
#include "Level/CheckPointRecord.h"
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
#include <optional>
#include <string>
#include <vector>

namespace vntest::roomfight {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using programrooms::Crate;
using programrooms::HealthBandAlpha;
using programrooms::HudPx;
using programrooms::SavedCheckPoint;
using programuse::Countdown;
using programuse::FailureShown;
using programuse::HintShown;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

// The HUD's controls up: the fire button near its centre and its four corners.
constexpr auto& FireButtonShown = programuse::FireButtonWholeShown;

class RoomFightProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    void PlayTheMission()
    {
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
        ASSERT_TRUE(mWindow.WaitFor(40s, FireButtonShown)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    }

    // Waits `time`, `look` given every picture read meanwhile.
    void Watch(std::chrono::milliseconds time, std::function<void(WindowPicture const&)> const& look)
    {
        for (auto const end = Clock::now() + time; Clock::now() < end;) {
            look(mWindow.Read());
            mWindow.Run(10ms);
        }
    }

    // A finger on a stick, pushed by (dx, dy) window pixels and held; `look` sees the pictures
    // meanwhile.
    void Drag(std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold,
              std::function<void(WindowPicture const&)> const& look)
    {
        int const x = HudPx(stick[0]), y = HudPx(stick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        Watch(100ms, look);
        ASSERT_TRUE(mWindow.MoveTo(x + dx, y + dy));
        Watch(hold, look);
        ASSERT_TRUE(mWindow.Release());
        Watch(150ms, look);
    }

    // Through the second doorway, where the checkpoint he stands at is saved.
    void WalkToTheSecondDoorway()
    {
        ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheSecondDoorway(mWindow));
        CheckPointRecord record;
        if (SavedCheckPoint(mWindow.HomeFolder(), record))
            std::printf("checkpoint at %d %d\n", record.position[0], record.position[2]);
    }

    // Turned until the column `target` finds in a picture stands under the crosshair (turned
    // right while it finds none, -1); false when he was killed first or it never came. A loaded machine's long frames may take a short push in no
    // frame at all: a turn that moved nothing is held twice as long the next time.
    bool TurnTo(std::function<int(WindowPicture const&)> const& target, char const* name,
                std::function<void(WindowPicture const&)> const& look = [](WindowPicture const&) {})
    {
        std::chrono::milliseconds hold = 60ms;
        for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline;) {
            WindowPicture const s = mWindow.Read();
            if (!s.Valid())
                continue;
            look(s);
            if (FailureShown(s))
                return false;  // killed meanwhile
            int const at = target(s);
            int const off = at < 0 ? kWidth : at - kWidth / 2;
            if (std::abs(off) <= 10)
                return true;
            int const reach = HudPx(sample::kHudStickReach);
            int const dx = std::abs(off) > 150 ? reach : std::abs(off) > 50 ? reach / 2 : reach / 4;
            // Out of view, a long turn: the room's soldiers fire at him meanwhile.
            Drag(sample::kHudCameraStick, off < 0 ? -dx : dx, 0, at < 0 ? std::max(hold, std::chrono::milliseconds(250)) : hold,
                 look);
            if (at >= 0 && target(mWindow.Read()) == at)
                hold = std::min(hold * 2, std::chrono::milliseconds(480));
        }
        mWindow.Keep(mWindow.Read(), std::string(name) + "-not-ahead");
        return false;
    }

    ProgramWindow mWindow;
};

// The kill camera's cutscene bar, which may show no Skip: nine tenths of the bar dark.
bool CutsceneBarShown(WindowPicture const& s)
{
    return programuse::CutsceneBarShare(s) > 0.9;
}

// The soldiers' colour in the view's middle (a square half the window high), in pixels of
// every third row and column; kMiddleSamples in all.
constexpr int kMiddleHalf = kHeight / 4, kMiddleSamples = (2 * kMiddleHalf / 3) * (2 * kMiddleHalf / 3);
int SoldierInTheMiddle(WindowPicture const& s)
{
    int n = 0;
    for (int y = kHeight / 2 - kMiddleHalf; s.Valid() && y < kHeight / 2 + kMiddleHalf; y += 3)
        for (int x = kWidth / 2 - kMiddleHalf; x < kWidth / 2 + kMiddleHalf; x += 3)
            n += CloseColour(s.At(x, y), sample::kSoldierColour, 10) ? 1 : 0;
    return n;
}

// A picture's mean colour in blocks of 32 by 30 pixels.
constexpr int kBlock = 32, kBlockRows = 30;
constexpr int kBlocks = (kWidth / kBlock) * (kHeight / kBlockRows);
using Blocks = std::array<std::array<int, 3>, kBlocks>;
Blocks BlocksOf(WindowPicture const& s)
{
    Blocks b{};
    for (int by = 0; s.Valid() && by < kHeight / kBlockRows; ++by)
        for (int bx = 0; bx < kWidth / kBlock; ++bx) {
            auto& mean = b[static_cast<std::size_t>(by * (kWidth / kBlock) + bx)];
            for (int y = by * kBlockRows; y < (by + 1) * kBlockRows; y += 3)
                for (int x = bx * kBlock; x < (bx + 1) * kBlock; x += 4)
                    for (std::size_t c = 0; c < 3; ++c)
                        mean[c] += s.At(x, y)[c];
            for (auto& c : mean)
                c /= (kBlockRows / 3) * (kBlock / 4);
        }
    return b;
}

// The share of the view's blocks above the cutscene's bar whose mean colour moved by more
// than 24 from one picture to another.
double ChangedShare(Blocks const& a, Blocks const& b)
{
    int const rows = WindowPicture::Y(sample::kCutsceneBar[1]) / kBlockRows, columns = kWidth / kBlock;
    int n = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows * columns); ++i)
        n += std::abs(a[i][0] - b[i][0]) + std::abs(a[i][1] - b[i][1]) + std::abs(a[i][2] - b[i][2]) > 24 ? 1 : 0;
    return double(n) / double(rows * columns);
}

// The pictures from the player's death to the failure: the HUD's controls go, the view moves
// beside a soldier who shot him, the cutscene's bar shows and the kill camera zooms in on him.
struct DeathFilm {
    struct Frame {
        Clock::time_point at;
        bool controls = false, bar = false, failure = false;
        int soldier = 0;
        Blocks blocks{};
        WindowPicture picture;
    };
    std::vector<Frame> frames;  // the last living ones, then every one after

    // Only what tells the death's steps apart is read at once: the kill camera's window is short,
    // and a loaded machine reads few pictures in it. The rest is measured once the failure shows.
    void Look(WindowPicture const& s)
    {
        if (!frames.empty() && frames.back().failure)
            return;
        Frame f{Clock::now(), FireButtonShown(s), CutsceneBarShown(s), FailureShown(s), 0, {}, s};
        if (f.controls && !f.bar) {
            // Alive: a blast's flash that hid the controls for a moment is forgotten, and only
            // the last few living pictures are kept.
            auto const dying = std::find_if(frames.begin(), frames.end(), [](Frame const& g) { return !g.controls || g.bar; });
            frames.erase(dying, frames.end());
            if (frames.size() >= 6)
                frames.erase(frames.begin());
        }
        frames.push_back(std::move(f));
        if (frames.back().failure)
            for (Frame& g : frames) {
                g.soldier = SoldierInTheMiddle(g.picture);
                g.blocks = BlocksOf(g.picture);
            }
    }

    void Print() const
    {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            Frame const& f = frames[i];
            double const share = i ? ChangedShare(frames[i - 1].blocks, f.blocks) : 0;
            std::printf("death film %2zu: +%4d ms controls %d bar %d failure %d soldier %4d changed %.2f\n", i,
                        int(std::chrono::duration_cast<std::chrono::milliseconds>(f.at - frames.front().at).count()), f.controls,
                        f.bar, f.failure, f.soldier, share);
        }
    }
};

// What the player saw of the fight, picture by picture.
struct Fight {
    double band = 0;                 // the health band's strongest
    int soldierPictures = 0;         // pictures with a soldier in view
    std::vector<int> countdown;      // each reading of the countdown, in seconds
    bool died = false;               // the HUD's controls gone for good

    std::optional<Clock::time_point> controlsGoneSince;
    DeathFilm film;

    void Look(WindowPicture const& s)
    {
        if (!s.Valid())
            return;
        film.Look(s);
        bool const controls = FireButtonShown(s);
        // What he saw alive; the death's pictures come as fast as they may meanwhile.
        if (controls) {
            band = std::max(band, HealthBandAlpha(s));
            soldierPictures += programsoldier::SoldierColumn(s) >= 0 ? 1 : 0;
            if (std::string const t = Countdown(s); t.size() == 4 && t[1] == ':')
                countdown.push_back((t[0] - '0') * 60 + std::atoi(t.c_str() + 2));
        }
        // Gone for a second and more: a blast's white flash covers them for a moment.
        if (controls)
            controlsGoneSince.reset();
        else if (!controlsGoneSince)
            controlsGoneSince = Clock::now();
        died = died || FailureShown(s) || (controlsGoneSince && Clock::now() - *controlsGoneSince > 1200ms);
    }
};

class RoomFight : public RoomFightProgram {
protected:
    // Walks on ahead until a picture shows him `near` where he goes, looking at every picture;
    // then stands and looks for `watch`, until he died or `enough` holds.
    void WalkOn(std::function<bool(WindowPicture const&)> const& near, Fight& fight, std::chrono::seconds watch,
                std::function<bool(Fight const&)> const& enough)
    {
        int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x, y - HudPx(sample::kHudStickReach + 20)));
        bool pushing = true;
        for (auto const end = Clock::now() + 30s + watch; Clock::now() < end;) {
            WindowPicture const s = mWindow.Read();
            fight.Look(s);
            if (fight.died || enough(fight))
                break;
            if (pushing && near(s)) {
                ASSERT_TRUE(mWindow.Release());
                pushing = false;
            }
            mWindow.Run(20ms);
        }
        if (pushing)
            ASSERT_TRUE(mWindow.Release());
    }

    // From his death to the failure: the last picture with the HUD's controls, then the view
    // somewhere else (most of it changed from every picture he saw alive just before) under the
    // cutscene's bar; the kill camera turns and zooms in on the soldier: under the bar his colour
    // fills a third of the view's middle more on one picture than on another; then the failure.
    // `judged` is false when too few pictures came under the bar to tell (the zoom unseen on
    // them, and `last` not set): he is to die again.
    void SeeTheDeath(DeathFilm const& film, bool last, bool& judged)
    {
        judged = true;
        film.Print();
        auto const& f = film.frames;
        auto const lastLiving = std::find_if(f.rbegin(), f.rend(), [](DeathFilm::Frame const& g) { return g.controls && !g.bar; });
        ASSERT_NE(lastLiving, f.rend()) << "no picture of him alive";
        auto const living = lastLiving.base() - 1;
        auto const barred = std::find_if(living, f.end(), [](DeathFilm::Frame const& g) { return g.bar && !g.failure; });
        bool const failed = !f.empty() && f.back().failure;
        auto const keep = [&] {
            for (auto it = f.begin(); it != f.end(); ++it)
                mWindow.Keep(it->picture, "death-film-" + std::to_string(it - f.begin()));
        };
        // A loaded machine may read so few pictures between his death and the failure that none
        // falls under the kill camera's bar: then he dies again (the last death judged anyway).
        auto const dying = std::count_if(living + 1, f.end(), [](DeathFilm::Frame const& g) { return !g.failure; });
        if (failed && barred == f.end() && dying < kBarPicturesToJudge && !last) {
            std::printf("death: %d pictures between his death and the failure, none under the bar; he fights again\n",
                        int(dying));
            judged = false;
            return;
        }
        if (barred == f.end() || !failed)
            keep();
        ASSERT_TRUE(failed) << "the failure did not show";
        ASSERT_NE(barred, f.end()) << "no cutscene bar between his death and the failure";
        // Somewhere else: far from the last picture he saw alive, and from each before it (he
        // may have been turning).
        double const warp = ChangedShare(living->blocks, barred->blocks);
        double nearest = warp;
        for (auto it = f.begin(); it != living; ++it)
            nearest = std::min(nearest, ChangedShare(it->blocks, barred->blocks));
        // Only the pictures under the bar: after it the view at its own width may show him too.
        // Those from the first that shows him in the middle on are the ones taken once the dead
        // player's turn to him was done.
        int most = 0, least = kMiddleSamples, bars = 0, turned = 0;
        for (auto it = barred; it != f.end() && !it->failure; ++it)
            if (it->bar) {
                most = std::max(most, it->soldier);
                least = std::min(least, it->soldier);
                ++bars;
                turned += turned || it->soldier >= kSoldierAhead ? 1 : 0;
            }
        std::printf("death: the view moved %.2f (%.2f from the nearest he saw alive); the soldier filled %d then %d to %d "
                    "of %d of the middle, %d pictures under the bar, %d of them once he was ahead\n",
                    warp, nearest, barred->soldier, least, most, kMiddleSamples, bars, turned);
        bool const moved = warp >= 0.45 && nearest >= 0.4;
        bool const zoomed = most - least >= kMiddleSamples / 3;
        // Four pictures span the camera's turn, zoom and return; fewer may all fall in one.
        if (!zoomed && bars < kBarPicturesToJudge && !last) {
            std::printf("death: too few pictures under the bar to see the kill camera; he fights again\n");
            judged = false;
            EXPECT_TRUE(moved) << "the view did not move at his death";
            return;
        }
        // The dead player turns to his killer by a few degrees a frame while the camera's zoom
        // runs on world time: a loaded machine's long frames (each at most a tenth of a second
        // of the world) may end the camera before the turn, when the killer stood far to his
        // side. Then no picture under the bar was taken after the turn, or only its last.
        if (!zoomed && turned < 2 && !last) {
            std::printf("death: the camera ended before his turn to the soldier; he fights again\n");
            judged = false;
            EXPECT_TRUE(moved) << "the view did not move at his death";
            return;
        }
        if (!moved || !zoomed)
            keep();
        EXPECT_TRUE(moved) << "the view did not move at his death";
        EXPECT_TRUE(zoomed) << "the kill camera did not zoom in on the soldier (" << bars << " pictures under the bar)";
    }

    static constexpr int kBarPicturesToJudge = 4;
    // The soldier ahead: a hundredth of the view's middle his colour.
    static constexpr int kSoldierAhead = kMiddleSamples / 100;

    // Every picture looked at until the failure shows (at most 30 s).
    void WatchUntilTheFailure(Fight& fight)
    {
        for (auto const end = Clock::now() + 30s; Clock::now() < end;) {
            WindowPicture const s = mWindow.Read();
            fight.Look(s);
            if (FailureShown(s))
                break;
            mWindow.Run(10ms);
        }
    }

    // Dead, the failure shows; its Retry takes it away and he plays on from the second
    // doorway's checkpoint, unhurt, room c's walls at the view's edges.
    void RetryAtTheDoorway(Fight& fight)
    {
        WatchUntilTheFailure(fight);
        ASSERT_TRUE(mWindow.WaitFor(30s, FailureShown)) << "the failure did not show\n" << mWindow.ConsoleTail();
        mWindow.Show("fight-failed");
        ASSERT_NO_FATAL_FAILURE(programuse::TapRetry(mWindow));
        ASSERT_TRUE(mWindow.WaitFor(90s, FireButtonShown)) << "no play after the retry\n" << mWindow.ConsoleTail();
        // Healed on his first picture (he died under a band of nearly full strength): the room's
        // soldiers see him there at once, and may have hit him already.
        WindowPicture const first = mWindow.Read();
        mWindow.Show("fight-retried");
        EXPECT_LT(HealthBandAlpha(first), 0.2) << "he came back hurt";
        // Neither the crate's hint he had by it nor the alarm's countdown under it outlives the
        // retry (read as the countdown's "m:ss": a flash of the room's fire may light the place).
        EXPECT_FALSE(HintShown(first)) << "the crate's hint outlived the retry";
        std::string const after = Countdown(first);
        EXPECT_FALSE(after.size() == 4 && after[1] == ':') << "the alarm's countdown outlived the retry: \"" << after << "\"";
        // Nor comes back while he stands at the doorway, far from the crate.
        WindowPicture again;
        int hinted = 0;
        for (auto const until = Clock::now() + 8s; Clock::now() < until && !programrooms::EdgesOfRoom(again, 2);) {
            mWindow.Run(500ms);
            again = mWindow.Read();
            if (HintShown(again) && hinted++ == 0)
                mWindow.Keep(again, "fight-hinted");
        }
        EXPECT_EQ(hinted, 0) << "a hint showed at the doorway after the retry";
        if (!programrooms::EdgesOfRoom(again, 2))
            mWindow.Keep(again, "fight-again");
        ASSERT_TRUE(programrooms::EdgesOfRoom(again, 2)) << "the retry did not stand him by the second doorway";
    }
};

// Walked through the second doorway and up to the warden's crate in the corner on the right,
// the player stands by the warden's patrol. Room c's soldiers are in view, and their fire weakens
// him (the health band strengthens) until he dies. His view then moves at once, the cutscene's
// bar shows and the kill camera turns and zooms in on a soldier, before the failure offers its
// Retry, which stands him at the doorway healed, with no countdown. When the warden saw him
// before he died, its alarm's countdown showed under the health bar from 45 seconds and ran down.
TEST_F(RoomFight, RoomCsSoldiersKillThePlayerByTheWardensCrateAndRetryStandsHimAtTheDoorway)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    {
        WindowPicture const start = mWindow.Read();
        EXPECT_EQ(Countdown(start), "") << "a countdown at the start";
        EXPECT_NEAR(HealthBandAlpha(start), 0.0, 0.05) << "the player starts hurt";
    }
    ASSERT_NO_FATAL_FAILURE(WalkToTheSecondDoorway());
    auto const byTheCrate = [](WindowPicture const& s) { return Crate(s).Width() > kWidth / 5; };
    auto const never = [](Fight const&) { return false; };
    // A loaded machine's long frames slow the world: their fire takes longer to kill him.
    constexpr auto kFightWatch = 120s;
    Fight fight;
    // Hurt on his way through the second room, he may fall to their fire while he turns.
    if (TurnTo([](WindowPicture const& s) { return Crate(s).Middle(); }, "crate", [&fight](WindowPicture const& s) { fight.Look(s); }))
        ASSERT_NO_FATAL_FAILURE(WalkOn(byTheCrate, fight, kFightWatch, never));
    else
        ASSERT_TRUE(fight.died) << "the warden's crate did not come under the crosshair\n" << mWindow.ConsoleTail();
    mWindow.Show("fight-dying");
    std::string readings;
    for (int c : fight.countdown)
        readings += " " + std::to_string(c);
    std::printf("countdown:%s; band %.2f; soldiers on %d pictures\n", readings.c_str(), fight.band, fight.soldierPictures);
    // The warden sees him only from its patrol's near end: he may die before it comes his way.
    // When it raised the alarm first, the countdown started from the alarm's time and ran down.
    if (!fight.countdown.empty()) {
        EXPECT_GE(fight.countdown.front(), sample::kAlarmSeconds - 5) << "the countdown did not start from the alarm's time";
        EXPECT_LE(fight.countdown.front(), sample::kAlarmSeconds);
        EXPECT_LE(fight.countdown.back(), fight.countdown.front()) << "the countdown went up";
    }
    ASSERT_TRUE(fight.died) << "he lived through room c's fire\n" << mWindow.ConsoleTail();
    EXPECT_GE(fight.soldierPictures, 3) << "no soldier in view in room c";
    EXPECT_GT(fight.band, 0.3) << "the soldiers' fire hardly hurt him before he died";
    // A loaded machine may read too few pictures under the kill camera's bar to see it zoom, or
    // draw too few frames in it for his turn to the soldier: then he goes for the crate again
    // from the doorway and dies again, a few times at most (the last one judged in any case).
    constexpr int kDeaths = 4;
    for (int death = 1;; ++death) {
        ASSERT_NO_FATAL_FAILURE(WatchUntilTheFailure(fight));
        bool judged = true;
        ASSERT_NO_FATAL_FAILURE(SeeTheDeath(fight.film, death == kDeaths, judged));
        ASSERT_NO_FATAL_FAILURE(RetryAtTheDoorway(fight));
        if (judged)
            break;
        fight = Fight{};
        if (TurnTo([](WindowPicture const& s) { return Crate(s).Middle(); }, "crate", [&fight](WindowPicture const& s) { fight.Look(s); }))
            ASSERT_NO_FATAL_FAILURE(WalkOn(byTheCrate, fight, kFightWatch, never));
        std::printf("fight %d: band %.2f; soldiers on %d pictures\n", death + 1, fight.band, fight.soldierPictures);
        ASSERT_TRUE(fight.died) << "he lived through room c's fire after the retry\n" << mWindow.ConsoleTail();
    }
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::roomfight
