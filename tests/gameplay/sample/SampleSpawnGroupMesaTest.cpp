// On Mesa, the sample mission's spawn group in room c: the zone in the far corner switches both
// of its points on. The first point's soldier, set on the player at once, sees him and spreads
// its alarm to its group (the group's alarm and combat flags); the lookout the second point spawned, its back to the
// player beyond even its alarmed sight, is alarmed by it alone: it takes the attacking awareness and the
// player as the enemy it knows of while it still sees nobody, turns to him at once, and fights.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/SpawnPoint.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;

struct Alarmed {
    std::string missing;
    bool sameGroup = false;         // both spawned into the one group
    bool lookoutUnawareAtFirst = false;  // it spawned below the attacking awareness
    bool calmAtFirst = false;       // the group not yet alarmed as they spawned
    bool spread = false;            // its alarm spread, the group in combat
    bool alarmedUnseeing = false;   // the lookout became aware of the player while seeing nobody
    GameObject* told = nullptr;     // the enemy it was told of
    float offAtAlarm = 10.0f;       // its facing off the player as it was alarmed, radians
    float sightAtAlarm = 10.0f;     // and its sight's half angle then
    float offTurned = 10.0f;        // and once it answered
    bool fights = false;            // it took aim at the player
    Character* player = nullptr;
};

Character* PooledOf(World& world, int metatype)
{
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o->m_metatype == metatype)
            return Character::Cast(o);
    return nullptr;
}

Alarmed StepIntoTheGroupsZone(SampleGame& game)
{
    Alarmed r;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* first = world ? PooledOf(*world, sample::kSpawnedSoldierMetatype) : nullptr;
    Character* lookout = world ? PooledOf(*world, sample::kLookoutMetatype) : nullptr;
    auto* point = world ? dynamic_cast<SpawnPoint*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kLookoutPointName))
                        : nullptr;
    if (!player || !first || !lookout || !point) {
        r.missing = !player ? "no player" : !first ? "no pooled soldier" : !lookout ? "no pooled lookout" : "no lookout point";
        return r;
    }
    r.player = player;
    vec3 const firstPoint(static_cast<float>(sample::kSpawnPointPosition[0]), 0.0f, static_cast<float>(sample::kSpawnPointPosition[1]));
    auto put = [&](float x, float z) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->UpdateFloor(false);
        sampletest::Face(*player, vec3(firstPoint.X, player->GetPosition().Y, firstPoint.Z));
    };
    // Into room c through the doorways, a frame at each side of them, then into the zone.
    for (float x : {900.0f, 1100.0f, 1900.0f, 2100.0f}) {
        put(x, 500.0f);
        game.Frame();
    }
    float const inX = static_cast<float>(sample::kSpawnZonePosition[0]), inZ = static_cast<float>(sample::kSpawnZonePosition[1]);
    bool spawned = false;
    for (int ms = 0; ms < 2000 && !spawned; ms += SampleGame::kFrameMs) {
        put(inX, inZ);
        game.Frame();
        spawned = !first->IsUnspawned() && !lookout->IsUnspawned();
    }
    if (!spawned) {
        r.missing = "the zone spawned not both";
        return r;
    }
    r.sameGroup = first->GetSpawnGroup() != nullptr && first->GetSpawnGroup() == lookout->GetSpawnGroup();
    r.lookoutUnawareAtFirst = lookout->GetAwarenessLevel() < 3;
    SpawnGroup const* group = first->GetSpawnGroup();
    r.calmAtFirst = group && !group->m_alerted && !group->m_combat;
    for (int ms = 0; ms < 6000 && !r.fights; ms += SampleGame::kFrameMs) {
        put(inX, inZ);
        game.Frame();
        r.spread = r.spread || (group && group->m_alerted && group->m_combat);
        if (!r.told && lookout->GetAwarenessLevel() >= 3) {
            r.alarmedUnseeing = lookout->GetNumVisibleEnemies() == 0;
            r.told = lookout->GetSightedTarget();
            r.offAtAlarm = sampletest::OffAxis(*lookout, player->GetPosition());
            r.sightAtAlarm = lookout->GetVisibilityAngle();
        }
        if (r.told && sampletest::StateIndex(*lookout) == sample::kSoldierAlarmed && r.offTurned > 9.0f)
            r.offTurned = sampletest::OffAxis(*lookout, player->GetPosition());
        int const state = sampletest::StateIndex(*lookout);
        r.fights = (state == sample::kSoldierAim || state == sample::kSoldierFire) && lookout->GetShootingTarget() == player;
    }
    return r;
}

TEST(SampleSpawnGroupMesa, TheFirstSoldierSpreadsItsAlarmAndTheLookoutFacingAwayTurnsOnThePlayer)
{
    Alarmed r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = StepIntoTheGroupsZone(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    EXPECT_TRUE(r.sameGroup) << "the two points' soldiers are not in one group";
    EXPECT_TRUE(r.lookoutUnawareAtFirst) << "the lookout spawned on the attack";
    EXPECT_TRUE(r.calmAtFirst) << "the group was alarmed before its soldiers saw anyone";
    EXPECT_TRUE(r.spread) << "no alarm was spread to the group";
    ASSERT_NE(r.told, nullptr) << "the alarm never reached the lookout";
    EXPECT_EQ(r.told, r.player) << "the lookout was told of another enemy";
    EXPECT_TRUE(r.alarmedUnseeing) << "the lookout saw the player itself: its alarm is not the group's";
    EXPECT_GT(r.offAtAlarm, 1.2f) << "the lookout faced the player before the alarm";
    // Within its alarmed sight it would find him by its own look, turned or not.
    EXPECT_GT(r.offAtAlarm, r.sightAtAlarm + 0.2f) << "the alarmed lookout could see the player without turning";
    EXPECT_LT(r.offTurned, 0.1f) << "the alarmed lookout did not turn to the player";
    EXPECT_TRUE(r.fights) << "the lookout never took aim at the player";
}

} // namespace
