// On Mesa, the HUD's task bar that a level script starts: standing in room b's ammunition cache
// brings the bar up under the crosshair, its fill grows with the time spent searching as far as
// the share of the search time gone, and at its end the bar goes and the rounds are the
// player's. Stepping out early takes the bar away and gives nothing.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace taskbar {

namespace sample = vntools::sample;
using Clock = std::chrono::steady_clock;

// The bar's row across its middle: the share of its length drawn in the fill's colour, and the
// pixels of its dark back.
struct Drawn {
    float fill = -1;
    int back = -1;
};

Drawn DrawnBar()
{
    Drawn d;
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(float(sample::kHudTaskBar[0]), float(sample::kHudTaskBar[1]));
    sampletest::ScreenPoint const b =
        sampletest::HudOnScreen(float(sample::kHudTaskBar[0] + sample::kHudTaskBarLength), float(sample::kHudTaskBar[1]));
    int filled = 0, back = 0;
    for (int x = a.x; x < b.x; ++x) {
        sampletest::Pixel const p = sampletest::MesaPixel(x, a.y);
        filled += sampletest::NearColour(p, sample::kHudTaskBarColour, 20) ? 1 : 0;
        back += sampletest::NearColour(p, sample::kHudTaskBarBackColour, 12) ? 1 : 0;
    }
    d.fill = static_cast<float>(filled) / static_cast<float>(std::max(1, b.x - a.x));
    d.back = back;
    return d;
}

// A moment of the search: the fill drawn and the shares of the search time gone that bound it
// (the bar started between two frames, and the frame drawn may show the value of the frame
// before).
struct Moment {
    Drawn drawn;
    float least = 0, most = 0;
    int state = -1;
    float px = 0, pz = 0;
};

struct Seen {
    std::string why;
    Drawn before, afterLeaving, afterEnd;
    std::vector<Moment> moments;
    int roundsAfterLeaving = -1, roundsAfterEnd = -1, maxRounds = -1;
};

void MoveTo(Character& player, float x, float z)
{
    player.SetPosition(Character::vec3(x, player.GetPosition().Y, z));
    player.InitRoom();
}

// Through the doorway into room b, then onto the spot.
void WalkInto(Character& player, float x, float z)
{
    MoveTo(player, 900.0f, 500.0f);
    MoveTo(player, 1100.0f, 500.0f);
    MoveTo(player, x, z);
}

TEST(SampleTaskBarMesa, TheCachesSearchFillsTheBarWithItsTimeThenTheBarGoesAndTheRoundsAreThePlayers)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        GameObject* cache = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kCacheZoneName) : nullptr;
        if (!player || !cache || !sampletest::HasMesaFrame()) {
            seen.why = !player ? "no player" : !cache ? "no cache" : "no frame";
            return;
        }
        int const type = player->GetAmmoTypeAt(player->GetCurrentWeaponIndex());
        CharacterInventory(*player).SetAmmo(type, 0);
        seen.maxRounds = CharacterInventory(*player).GetMaxAmmo(type);
        auto const keepAlive = [&] { player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth)); };
        // The game's clock kept with the wall clock, which the bar reads, as on a device.
        Clock::time_point last = Clock::now();
        auto const frame = [&] {
            Clock::time_point const t = Clock::now();
            auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - last).count();
            game.frameMs = static_cast<int>(std::clamp<long long>(ms, 1, 100));
            last = t;
            keepAlive();
            game.Frame();
        };
        auto const frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                frame();
        };
        frames(4);
        seen.before = DrawnBar();

        float const x = float(sample::kCachePosition[0]), z = float(sample::kCachePosition[1]);
        // In and out again before the search is done.
        WalkInto(*player, x, z);
        frames(8);
        MoveTo(*player, x - float(sample::kCacheZoneSize), z - float(sample::kCacheZoneSize));
        frames(8);
        seen.afterLeaving = DrawnBar();
        seen.roundsAfterLeaving = CharacterInventory(*player).GetAmmo(type);

        // Back in, staying: the bar runs from the frame in which the cache took him.
        MoveTo(*player, x, z);
        std::vector<Clock::time_point> frameStarts;
        Clock::time_point startLo{}, startHi{};
        bool started = false;
        auto const searched = [&](Clock::time_point t) {
            return std::chrono::duration<float, std::milli>(t.time_since_epoch()).count();
        };
        Clock::time_point const until = Clock::now() + std::chrono::seconds(60);
        std::vector<float> const wanted = {0.3f, 0.7f};
        while (Clock::now() < until && seen.moments.size() < wanted.size()) {
            Clock::time_point const lo = Clock::now();
            frameStarts.push_back(lo);
            frame();
            Clock::time_point const hi = Clock::now();
            if (!started) {
                started = sampletest::StateIndex(*cache) != sample::kCacheIdle;
                startLo = lo;
                startHi = hi;
                continue;
            }
            float const gone = (searched(hi) - searched(startLo)) / float(sample::kCacheSearchMs);
            if (gone < wanted[seen.moments.size()] || frameStarts.size() < 3)
                continue;
            Moment m;
            m.drawn = DrawnBar();
            Clock::time_point const earlier = frameStarts[frameStarts.size() - 3];
            m.least = (searched(earlier) - searched(startHi)) / float(sample::kCacheSearchMs);
            m.most = gone;
            m.state = sampletest::StateIndex(*cache);
            m.px = player->GetPosition().X;
            m.pz = player->GetPosition().Z;
            seen.moments.push_back(m);
            sampletest::KeepMesaShot("task-bar-" + std::to_string(seen.moments.size()));
        }
        if (seen.moments.size() < wanted.size()) {
            seen.why = started ? "the search never got that far" : "the cache never took the player";
            return;
        }
        // Past the search's end (a loaded machine's frames may run slower than the clock), and the
        // bar's way out.
        while (Clock::now() < until && sampletest::StateIndex(*cache) != sample::kCacheGiven)
            frame();
        frames(10);
        seen.afterEnd = DrawnBar();
        seen.roundsAfterEnd = CharacterInventory(*player).GetAmmo(type);
        sampletest::KeepMesaShot("task-bar-after");
        game.frameMs = sampletest::SampleGame::kFrameMs;
    }, true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;

    EXPECT_LT(seen.before.fill, 0.02f) << "a bar before any search";
    EXPECT_LT(seen.before.back, 4) << "the bar's back before any search";
    EXPECT_LT(seen.afterLeaving.fill, 0.02f) << "the bar stays after the player stepped out";
    EXPECT_LT(seen.afterLeaving.back, 4) << "the bar's back stays after the player stepped out";
    EXPECT_EQ(seen.roundsAfterLeaving, 0) << "rounds for a search broken off";

    ASSERT_EQ(seen.moments.size(), 2u);
    for (std::size_t i = 0; i < seen.moments.size(); ++i) {
        Moment const& m = seen.moments[i];
        SCOPED_TRACE("moment " + std::to_string(i) + " state " + std::to_string(m.state) + " at " + std::to_string(m.px) + ", " +
                     std::to_string(m.pz) + " fill " + std::to_string(m.drawn.fill));
        // The back shows where the fill does not yet.
        EXPECT_GT(m.drawn.back, 10) << "no bar's back during the search";
        EXPECT_GE(m.drawn.fill, std::clamp(m.least, 0.0f, 1.0f) - 0.03f) << "the fill lags the time gone";
        EXPECT_LE(m.drawn.fill, std::clamp(m.most, 0.0f, 1.0f) + 0.03f) << "the fill runs ahead of the time gone";
    }
    EXPECT_GT(seen.moments[1].drawn.fill, seen.moments[0].drawn.fill + 0.2f) << "the fill does not grow";

    EXPECT_LT(seen.afterEnd.fill, 0.02f) << "the bar stays after its end";
    EXPECT_LT(seen.afterEnd.back, 4) << "the bar's back stays after its end";
    EXPECT_EQ(seen.roundsAfterEnd, std::min(sample::kCacheRounds, seen.maxRounds)) << "the search gave no rounds";
}

} // namespace taskbar
