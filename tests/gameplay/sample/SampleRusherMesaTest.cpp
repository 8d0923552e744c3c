// On Mesa, the rusher of the second section's room b, through its own machine and the real
// awareness manager: the player put before it, it rushes him at a run, faster than its walk,
// until he is within its rush range or its rush has lasted its time, whichever comes first; then
// it stops and fires at him from where it stands. The player gone, it stands down.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

#include "vntools/SampleRusher.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace rusher_mesa {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;
using sampletest::StateIndex;

constexpr int kFrame = SampleGame::kFrameMs;

struct Rush {
    std::string why;
    bool rushed = false;      // it took its run
    int runMs = 0;            // how long it ran
    float startDistance = 0, endDistance = 0;
    float speed = 0;          // its speed on the run, units a second
    float movedAfter = -1;    // how far it went once it had stopped
    int shots = 0;            // fired at him from there
    bool stoodDown = false;
};

Rush RushThePlayer(SampleGame& game, float distance)
{
    Rush r;
    if (!sampletest::PlayOnToTheSecondSection(game, r.why))
        return r;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* rusher = sampletest::NamedCharacter(game, sample::kRusherName);
    auto* rifle = rusher ? dynamic_cast<Weapon*>(rusher->GetCurrentWeapon()) : nullptr;
    if (!player || !rusher || !rifle) {
        r.why = !player ? "no player" : !rusher ? "no rusher" : "the rusher holds no rifle";
        return r;
    }
    player->SetCharacterFlags(player->CurrentCharacterFlags() & ~Character::CF_VULNERABLE);
    auto const place = [player](vec3 const& at) { sampletest::PlaceOnFloor(*player, at); };
    vec3 const ahead = rusher->GetPosition() + rusher->GetDirection() * distance;
    place(ahead);
    auto const apart = [&] {
        vec3 d = player->GetPosition() - rusher->GetPosition();
        d.Y = 0;
        return d.getLength();
    };
    for (int ms = 0; ms < 3000 && StateIndex(*rusher) != sample::kRusherRun; ms += kFrame)
        game.Frame();
    r.rushed = StateIndex(*rusher) == sample::kRusherRun;
    if (!r.rushed)
        return r;
    r.startDistance = apart();
    while (StateIndex(*rusher) == sample::kRusherRun && r.runMs < 3 * sample::kRusherDurationMs) {
        game.Frame();
        r.runMs += kFrame;
    }
    r.endDistance = apart();
    r.speed = (r.startDistance - r.endDistance) * 1000.0f / static_cast<float>(r.runMs);
    // A few frames for the run's blend to settle, then it stands where it stopped.
    for (int i = 0; i < 10; ++i)
        game.Frame();
    vec3 const stopped = rusher->GetPosition();
    int const rounds = rifle->GetAmmo();
    for (int ms = 0; ms < 2000; ms += kFrame)
        game.Frame();
    r.movedAfter = rusher->GetPosition().getDistanceFrom(stopped);
    r.shots = rounds - rifle->GetAmmo();

    place(vec3(200.0f, 0.0f, 500.0f));
    for (int ms = 0; ms < 3000 && !r.stoodDown; ms += kFrame) {
        game.Frame();
        r.stoodDown = StateIndex(*rusher) == sample::kRusherPost && rusher->GetShootingTarget() == nullptr;
    }
    return r;
}

TEST(SampleRusherMesa, TheRusherRunsAtThePlayerUntilHeIsInRangeOrItsRushIsOverThenFiresFromThere)
{
    // Near, it reaches its range before its rush is over; far, its rush runs out on the way.
    float const run = sample::kWalkSpeed * static_cast<float>(sample::kRusherRunPercent) / 100.0f;
    float const reach = run * static_cast<float>(sample::kRusherDurationMs) / 1000.0f;
    struct Case {
        float distance;
        bool reachesRange;
    } const cases[] = {{sample::kRusherRange + 0.5f * reach, true}, {sample::kRusherRange + reach + 100.0f, false}};
    ASSERT_LT(cases[1].distance, static_cast<float>(sample::kRusherSight)) << "the far case stands in its sight";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.reachesRange ? "near" : "far");
        Rush r;
        sampletest::MesaRun const mesa = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = RushThePlayer(game, c.distance); });
        if (!mesa.ready)
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_TRUE(mesa.played) << mesa.why;
        ASSERT_TRUE(r.why.empty()) << r.why;
        ASSERT_TRUE(r.rushed) << "it never rushed";
        // Running: well over its walking pace.
        EXPECT_GT(r.speed, 1.3f * sample::kWalkSpeed) << r.speed;
        if (c.reachesRange) {
            EXPECT_LE(r.endDistance, static_cast<float>(sample::kRusherRange));
            EXPECT_GT(r.endDistance, static_cast<float>(sample::kRusherRange) - 3.0f * run * kFrame / 1000.0f);
            EXPECT_LT(r.runMs, sample::kRusherDurationMs);
        } else {
            EXPECT_GT(r.endDistance, static_cast<float>(sample::kRusherRange));
            EXPECT_GE(r.runMs, sample::kRusherDurationMs - 2 * kFrame);
            EXPECT_LE(r.runMs, sample::kRusherDurationMs + 3 * kFrame);
        }
        EXPECT_LT(r.movedAfter, 5.0f);
        EXPECT_GT(r.shots, 0);
        EXPECT_TRUE(r.stoodDown);
    }
}

} // namespace rusher_mesa
