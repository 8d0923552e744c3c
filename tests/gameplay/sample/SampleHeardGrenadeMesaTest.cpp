// On Mesa, the guard hears the player's grenade go off: thrown into room b while the guard walks
// away from him, its bang makes the guard, who never saw him, turn at once to where he stands
// (behind the wall by then), step back from there, forget the sound and walk its patrol again.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Weapons/Grenade.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;

// Behind room a's wall beside the opening: out of the guard's sight wherever it stands or looks.
constexpr float kHiddenX = 850.0f, kHiddenZ = 150.0f;
// In the opening's line, where he throws from along +x into room b.
constexpr float kThrowZ = 500.0f;

float Flat(vec3 const& a, vec3 const& b)
{
    return std::hypot(a.X - b.X, a.Z - b.Z);
}

void PutAt(Character& c, float x, float z)
{
    c.SetPosition(vec3(x, c.GetPosition().Y, z));
    c.UpdateFloor(false);
    c.InitRoom();
}

struct Heard {
    std::string missing;
    bool away = false;            // the guard walked its patrol away from room a, unaware
    bool thrown = false;          // the grenade left his hand, his
    bool wentOff = false;
    bool heardBeforeTheBang = false;
    vec3 bang;
    float bangToGuard = 0.0f;
    bool heard = false;           // the guard took its heard state
    vec3 soundAt, thrower;
    int level = -1;
    float facing = 10.0f;         // off the thrower as it heard, radians
    float from = 0.0f, farthest = 0.0f;  // from the thrower as it heard, and the most since
    bool sawHim = false, forgot = false, patrols = false;
    int healthBefore = -1, healthAfter = -1;
};

Heard ThrowOutOfTheGuardsSight(SampleGame& game)
{
    Heard r;
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    Character* player = m.player;
    Character* guard = m.target;
    if (!player || !guard) {
        r.missing = !player ? "no player" : "no guard";
        return r;
    }
    auto hide = [&] {
        PutAt(*player, kHiddenX, kHiddenZ);
        sampletest::Face(*player, vec3(kHiddenX, player->GetPosition().Y, 0.0f));
    };
    hide();
    r.healthBefore = guard->GetHealth();
    for (int ms = 0; ms < 20000 && !r.away; ms += SampleGame::kFrameMs) {
        game.Frame();
        r.away = sampletest::StateIndex(*guard) == sample::kSoldierWalk && guard->GetDirection().X > 0.7f &&
                 guard->GetPosition().X < 1300.0f && !guard->IsSoundHeard() && guard->GetNumVisibleEnemies() == 0;
    }
    if (!r.away)
        return r;

    // His own throw, along his view into room b; then he steps back behind the wall.
    player->AddGrenades(1, 0);
    PutAt(*player, kHiddenX, kThrowZ);
    sampletest::Face(*player, vec3(2000.0f, player->GetPosition().Y, kThrowZ));
    game.Frame();
    player->StartAction_ThrowGrenade(nullptr, 0);
    auto* grenade = dynamic_cast<Grenade*>(player->GetHeldGrenade());
    if (!grenade) {
        r.missing = "no grenade in his hand";
        return r;
    }
    player->PerformAction_ThrowGrenade(-1);
    player->EndAction_ThrowGrenade();
    r.thrown = grenade->GetThrower() == player && player->GetHeldGrenade() == nullptr;
    hide();
    r.thrower = player->GetPosition();
    for (int i = 0; i < 60 && !grenade->IsUnspawned(); ++i) {
        r.bang = grenade->GetPosition();
        r.heardBeforeTheBang = r.heardBeforeTheBang || guard->IsSoundHeard();
        game.Frame();
    }
    r.wentOff = grenade->IsUnspawned();
    r.bangToGuard = Flat(r.bang, guard->GetPosition());

    // Heard: the guard faces him at once, stands, steps back from him and patrols again.
    for (int ms = 0; ms < 8000 && !r.patrols; ms += SampleGame::kFrameMs) {
        int const state = sampletest::StateIndex(*guard);
        r.sawHim = r.sawHim || guard->GetNumVisibleEnemies() > 0;
        if (state == sample::kSoldierHeard && !r.heard) {
            r.heard = true;
            r.soundAt = guard->GetSoundPos();
            r.level = guard->GetAwarenessLevel();
            r.facing = sampletest::OffAxis(*guard, r.thrower);
            r.from = Flat(guard->GetPosition(), r.thrower);
        }
        if (r.heard)
            r.farthest = std::max(r.farthest, Flat(guard->GetPosition(), r.thrower));
        r.forgot = r.forgot || (r.heard && state != sample::kSoldierHeard && state != sample::kSoldierStepBack &&
                                !guard->IsSoundHeard());
        r.patrols = r.forgot && state == sample::kSoldierWalk;
        game.Frame();
    }
    r.healthAfter = guard->GetHealth();
    return r;
}

TEST(SampleHeardGrenadeMesa, TheGuardTurnsToThePlayersGrenadeStepsBackFromItAndPatrolsAgain)
{
    Heard r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = ThrowOutOfTheGuardsSight(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    ASSERT_TRUE(r.away) << "the guard never walked away from room a unaware";
    ASSERT_TRUE(r.thrown) << "his grenade did not leave his hand";
    ASSERT_TRUE(r.wentOff) << "the grenade never went off";
    EXPECT_FALSE(r.heardBeforeTheBang) << "the guard heard the grenade before it went off";
    EXPECT_GT(r.bang.X, sample::kRoomSize) << "the grenade went off outside room b";
    EXPECT_GT(r.bangToGuard, static_cast<float>(sample::kGrenadeBlastRadius) + 50.0f)
        << "the blast is near enough to hurt the guard: the throw needs another place";
    ASSERT_TRUE(r.heard) << "the guard did not hear the grenade";
    EXPECT_LT(Flat(r.soundAt, r.thrower), 1.0f) << "the sound is not heard where the thrower stands";
    EXPECT_EQ(r.level, 3) << "hearing did not put the guard on its guard";
    EXPECT_LT(r.facing, 0.1f) << "the guard did not turn to the sound";
    EXPECT_GT(r.farthest, r.from + 40.0f) << "the guard did not step back from the sound";
    EXPECT_FALSE(r.sawHim) << "the guard saw the player behind the wall";
    EXPECT_TRUE(r.forgot) << "the guard never forgot the sound";
    EXPECT_TRUE(r.patrols) << "the guard did not go back to its patrol";
    EXPECT_EQ(r.healthAfter, r.healthBefore) << "the blast hurt the guard";
}

} // namespace
