// On Mesa, the guard fights from cover: seeing the player through the opening between rooms a
// and b while it walks its patrol, it takes the cover zone by the opening, runs into it (not
// along the patrol's way it was on), and from there turns to the player, aims and fires; the
// player sees it drawn there.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/CoverZone.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;
using sampletest::StateIndex;

// Where the player is put: in room a, facing +x as at the start, the guard's patrol in view
// through the opening and the cover ahead; over 500 units from the guard, so that a cover
// nearer the player than the guard stands is still worth taking.
constexpr float kWatchX = 850.0f, kWatchZ = 450.0f;
// Game time for the guard to set out on its patrol, to see the player and run to its cover,
// then to fight from it.
constexpr int kSetOutMs = 3000;
constexpr int kSeeAndRunMs = 10000;
constexpr int kFightMs = 3000;
// The turn to the player once aiming: its first frames are left out of the facing measured.
constexpr int kTurnMs = 300;

struct CoverFight {
    std::string missing;
    bool listed = false;      // the zone is among the world's cover zones
    bool heldBefore = true;   // the guard held a cover zone before it saw the player
    bool onPatrol = false;    // it walked its patrol, a way planned, when the player came
    bool sought = false;      // it sought cover
    bool ran = false;         // it ran for it
    bool heldAsRun = true;    // holding the zone, and going to it, every frame of the run
    vec3 from, at;            // where the run began and where it stopped
    float spotLeftFrom = 0, spotLeftAt = 0;  // the way to its spot then
    int stoppedFor = -1;      // the state that ended the run
    bool inZone = false;      // inside the zone when the run stopped
    // The fight from cover: inside the zone every frame, the player its shoot target, turned
    // to the player (the worst angle off, radians), a fire state and its shot heard.
    bool stayed = true, targeted = true, fired = false;
    float worstOff = 0;
    int fireSounds = 0;
    // The frame read back last: pixels of the guard's screen box and the soldier's among them.
    int inside = 0, soldierInside = 0;
};

bool IsSoldierPixel(sampletest::Pixel p)
{
    return sampletest::NearColour(p, sample::kSoldierColour, 6);
}

float HorizontalDistance(vec3 const& a, vec3 const& b)
{
    return std::hypot(a.X - b.X, a.Z - b.Z);
}

// The angle between the guard's facing and its way to the player, radians.
float OffThePlayer(Character const& guard, Character const& player)
{
    vec3 const d = guard.GetDirection();
    vec3 const g = player.GetPosition() - guard.GetPosition();
    return std::fabs(std::atan2(d.X * g.Z - d.Z * g.X, d.X * g.X + d.Z * g.Z));
}

CoverFight WatchTheGuardTakeCover(SampleGame& game)
{
    CoverFight f;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    Character* guard = objects ? Character::Cast(objects->GetGameObjectByName(sample::kObjectiveTarget)) : nullptr;
    auto* zone = objects ? dynamic_cast<CoverZone*>(objects->GetGameObjectByName(sample::kCoverName)) : nullptr;
    if (!player || !guard || !zone || !sampletest::HasMesaFrame()) {
        f.missing = !player ? "no player" : !guard ? "no guard" : !zone ? "no cover zone" : "no frame";
        return f;
    }
    f.listed = std::find(world->GetCoverZones().begin(), world->GetCoverZones().end(), zone) != world->GetCoverZones().end();
    // Out on its patrol first: its way then leads elsewhere than to the cover.
    for (int ms = 0; ms < kSetOutMs && !f.onPatrol; ms += SampleGame::kFrameMs) {
        game.Frame();
        f.onPatrol = StateIndex(*guard) == sample::kSoldierWalk && guard->HasSteerPoint();
    }
    f.heldBefore = guard->GetCoverZone() != nullptr;

    player->SetPosition(vec3(kWatchX, player->GetPosition().Y, kWatchZ));
    player->UpdateFloor(false);
    int ms = 0;
    for (; ms < kSeeAndRunMs; ms += SampleGame::kFrameMs) {
        game.Frame();
        int const state = StateIndex(*guard);
        f.sought = f.sought || state == sample::kSoldierSeekCover;
        if (state == sample::kSoldierRunToCover) {
            if (!f.ran) {
                f.from = guard->GetPosition();
                f.spotLeftFrom = HorizontalDistance(f.from, zone->GetBestCoverPosition(guard));
            }
            f.ran = true;
            f.heldAsRun = f.heldAsRun && guard->GetCoverZone() == zone && guard->m_target == zone;
        } else if (f.ran) {
            f.stoppedFor = state;
            break;
        }
    }
    f.at = guard->GetPosition();
    f.spotLeftAt = HorizontalDistance(f.at, zone->GetBestCoverPosition(guard));
    f.inZone = zone->TestInZone(guard);
    if (!f.ran || !f.inZone)
        return f;

    int const soundsBefore = guard->GetFireSounds().Count();
    for (int fight = 0; fight < kFightMs; fight += SampleGame::kFrameMs) {
        game.Frame();
        int const state = StateIndex(*guard);
        f.stayed = f.stayed && zone->TestInZone(guard);
        f.targeted = f.targeted && guard->GetShootingTarget() == player;
        f.fired = f.fired || state == sample::kSoldierFire;
        if (fight >= kTurnMs)
            f.worstOff = std::max(f.worstOff, OffThePlayer(*guard, *player));
    }
    f.fireSounds = guard->GetFireSounds().Count() - soundsBefore;

    GameObject::ScreenRect const rect = guard->CalculateScreenBoundingBox();
    if (!rect.valid)
        return f;
    int const x0 = std::max(0, static_cast<int>(rect.minX) + 1), x1 = std::min(sampletest::kMesaWidth, static_cast<int>(rect.maxX));
    int const y0 = std::max(0, static_cast<int>(rect.minY) + 1), y1 = std::min(sampletest::kMesaHeight, static_cast<int>(rect.maxY));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            ++f.inside;
            f.soldierInside += IsSoldierPixel(sampletest::MesaPixel(x, y)) ? 1 : 0;
        }
    return f;
}

TEST(SampleCoverMesa, TheGuardThatSeesThePlayerRunsIntoItsCoverAndAimsFromThere)
{
    CoverFight f;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { f = WatchTheGuardTakeCover(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(f.missing.empty()) << f.missing;
    EXPECT_TRUE(f.listed) << "the level's cover zones do not include the guard's";
    EXPECT_FALSE(f.heldBefore) << "the guard held cover before it saw anybody";
    EXPECT_TRUE(f.onPatrol) << "the guard did not set out on its patrol";

    // Seen, the player sets the guard seeking cover, and it runs for the zone it took.
    EXPECT_TRUE(f.sought) << "the guard never sought cover";
    ASSERT_TRUE(f.ran) << "the guard did not run for cover; it stopped at " << f.at.X << " " << f.at.Z;
    EXPECT_TRUE(f.heldAsRun) << "it ran without holding the zone as its goal";
    EXPECT_GT(HorizontalDistance(f.from, f.at), 50.0f) << "it did not move";
    EXPECT_LT(f.spotLeftAt, f.spotLeftFrom - 50.0f) << "it did not go towards its spot";
    // It stops inside the zone, for aiming: not for the run's time running out.
    EXPECT_TRUE(f.inZone) << "it stopped at " << f.at.X << " " << f.at.Z << ", outside the zone";
    EXPECT_EQ(f.stoppedFor, sample::kSoldierAim);
    ASSERT_TRUE(f.inZone);

    // From there it fights: it stays in the zone, the player its target, turned to him, and
    // fires.
    EXPECT_TRUE(f.stayed) << "it left its cover";
    EXPECT_TRUE(f.targeted) << "it does not aim at the player";
    EXPECT_LT(f.worstOff, 0.2f) << "it is not turned to the player";
    EXPECT_TRUE(f.fired);
    EXPECT_GT(f.fireSounds, 0) << "no shot from the cover";

    // And the player sees it there: a good part of its screen box is soldier (about half: the
    // box is the body's, turned).
    ASSERT_GT(f.inside, 0) << "the guard is off the screen";
    EXPECT_GT(f.soldierInside * 3, f.inside) << f.soldierInside << " of " << f.inside;
}

} // namespace
