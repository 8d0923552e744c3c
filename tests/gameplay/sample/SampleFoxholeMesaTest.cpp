// On Mesa, room c's foxhole in play. The grenadier, sent by the spawn's zone, throws at the
// player standing in the foxhole: no hint before the grenade lies by him; then the foxhole's
// hint comes up, stays while he stays in, and goes as he steps out though the grenade still lies
// near him, and the foxhole is as it was. Back in once the grenade has gone off, no hint comes;
// the next grenade brings it back, and sat out in the foxhole it caves the foxhole in.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Weapons/Grenade.h"
#include "AI/PathFinding.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Zones/TriggerZone.h"
#include "World/World.h"

#include "vntools/SampleFoxhole.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Named apart: the sample tests share unity batches.
namespace samplefoxhole {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;

struct Seen {
    std::string missing;
    bool hintBeforeGrenade = false;  // shown on any frame before a grenade lay near him
    int framesToHint = -1;          // from the first frame one lay near him
    bool hintWhileIn = false, nearWhileIn = false;
    bool hintOut = true, nearOut = false;  // a few frames after he stepped out
    bool hintBackIn = true, nearBackIn = true;
    // The foxhole's width as the level starts, after the grenade he stepped away from, and after
    // the next, which he sat out in it; the hint after that one.
    float widthAtStart = 0, widthSpared = 0, widthCaved = 0;
    bool secondHint = false, hintAfterSecond = true;
};

bool FoxholeHintShown(Hud& hud)
{
    MenuHUD const* hints = hud.GetHintOverlay();
    return hints && hints->GetPanel().GetState() == HudHintPanel::kShown;
}

Seen PlayTheFoxhole(SampleGame& game)
{
    Seen s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    Character* player = m.player;
    if (!world || !player || !m.hud) {
        s.missing = "no world, player or HUD";
        return s;
    }
    Hud& hud = *m.hud;
    auto* hole = dynamic_cast<TriggerZone*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kFoxholeZoneName));
    if (!hole) {
        s.missing = "no foxhole";
        return s;
    }
    auto width = [&] { return hole->GetBox(0).MaxEdge.X - hole->GetBox(0).MinEdge.X; };
    s.widthAtStart = width();
    std::srand(3);
    vec3 const point(float(sample::kSpawnPointPosition[0]), 0.0f, float(sample::kSpawnPointPosition[1]));
    // He stands where he is put, facing the spawn point, unhurt by what went before.
    auto stand = [&](float x, float z) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->UpdateFloor(false);
        player->SetHealthPoints(float(sample::kCharacterHealth));
        sampletest::Face(*player, vec3(point.X, player->GetPosition().Y, point.Z));
    };
    // Along the rooms' middle through the doorways, a frame at each side of each.
    for (float x : {900.0f, 1100.0f, 1900.0f, 2100.0f}) {
        stand(x, 500.0f);
        game.Frame();
    }
    // Into the spawn's zone until the grenadier comes.
    Character* grenadier = nullptr;
    for (int ms = 0; ms < 3000 && !grenadier; ms += SampleGame::kFrameMs) {
        stand(float(sample::kSpawnZonePosition[0]), float(sample::kSpawnZonePosition[1]));
        game.Frame();
        auto* c = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSpawnedSoldierName));
        if (c && !c->IsUnspawned())
            grenadier = c;
    }
    if (!grenadier) {
        s.missing = "no grenadier spawned";
        return s;
    }
    float const x = float(sample::kFoxholePosition[0]), z = float(sample::kFoxholePosition[1]);
    // In the foxhole until a grenade lies by him, and a little longer.
    int nearFrames = 0;
    for (int ms = 0; ms < 12000 && nearFrames < 10; ms += SampleGame::kFrameMs) {
        stand(x, z);
        game.Frame();
        bool const hint = FoxholeHintShown(hud);
        if (!hud.HasGrenadeInProximity()) {
            s.hintBeforeGrenade = s.hintBeforeGrenade || (nearFrames == 0 && hint);
            continue;
        }
        ++nearFrames;
        if (hint && s.framesToHint < 0)
            s.framesToHint = nearFrames;
    }
    if (nearFrames == 0) {
        s.missing = "no grenade came near him";
        return s;
    }
    s.hintWhileIn = FoxholeHintShown(hud);
    s.nearWhileIn = hud.HasGrenadeInProximity();
    // Out of the foxhole, the grenade still by him.
    for (int i = 0; i < 3; ++i) {
        stand(x, z - float(sample::kFoxholeSize));
        game.Frame();
    }
    s.hintOut = FoxholeHintShown(hud);
    s.nearOut = hud.HasGrenadeInProximity();
    // Until it has gone off, then back in.
    for (int ms = 0; ms < 6000 && hud.HasGrenadeInProximity(); ms += SampleGame::kFrameMs) {
        stand(x, z - float(sample::kFoxholeSize));
        game.Frame();
    }
    for (int i = 0; i < 10; ++i) {
        stand(x, z);
        game.Frame();
    }
    s.hintBackIn = FoxholeHintShown(hud);
    s.nearBackIn = hud.HasGrenadeInProximity();
    s.widthSpared = width();
    // In it for the grenadier's next grenade, and through its blast.
    for (int ms = 0; ms < 12000 && !hud.HasGrenadeInProximity(); ms += SampleGame::kFrameMs) {
        stand(x, z);
        game.Frame();
    }
    for (int i = 0; i < 3; ++i) {
        stand(x, z);
        game.Frame();
    }
    s.secondHint = hud.HasGrenadeInProximity() && FoxholeHintShown(hud);
    for (int ms = 0; ms < 6000 && hud.HasGrenadeInProximity(); ms += SampleGame::kFrameMs) {
        stand(x, z);
        game.Frame();
    }
    if (hud.HasGrenadeInProximity()) {
        s.missing = "the next grenade stayed";
        return s;
    }
    for (int i = 0; i < 3; ++i) {
        stand(x, z);
        game.Frame();
    }
    s.widthCaved = width();
    s.hintAfterSecond = FoxholeHintShown(hud);
    return s;
}

TEST(SampleFoxholeMesa, AGrenadeByThePlayerInTheFoxholeBringsUpItsHintUntilHeIsOut)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = PlayTheFoxhole(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(s.missing, "");
    EXPECT_FALSE(s.hintBeforeGrenade) << "the hint was up before a grenade lay near him";
    EXPECT_GE(s.framesToHint, 1);
    EXPECT_LE(s.framesToHint, 2) << "the hint came late, or never";
    EXPECT_TRUE(s.nearWhileIn);
    EXPECT_TRUE(s.hintWhileIn) << "the hint went while he stayed in";
    EXPECT_TRUE(s.nearOut) << "the grenade was gone before he stepped out";
    EXPECT_FALSE(s.hintOut) << "the hint stayed after he stepped out";
    EXPECT_FALSE(s.nearBackIn);
    EXPECT_FALSE(s.hintBackIn) << "the hint came back with no grenade near";
    // Only the grenade he sat out caved it in.
    EXPECT_NEAR(s.widthAtStart, float(sample::kFoxholeSize), 1.0f);
    EXPECT_EQ(s.widthSpared, s.widthAtStart) << "caved in by a grenade he had stepped away from";
    EXPECT_TRUE(s.secondHint);
    EXPECT_NEAR(s.widthCaved, s.widthAtStart * float(sample::kFoxholeCavedPercent) / 100.0f, 1.0f);
    EXPECT_FALSE(s.hintAfterSecond);
}

// The foxhole's tiles of the floor's grid, and a strip of them beside it, as the level plays;
// then with the foxhole no longer obstructing, and obstructing again.
struct Tiles {
    std::string missing;
    bool holeAtStart = false, besideAtStart = true, holeOff = true, holeOn = false;
};

Tiles WatchTheFoxholesTiles(SampleGame& game)
{
    Tiles t;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    auto* hole = world ? dynamic_cast<TriggerZone*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kFoxholeZoneName)) : nullptr;
    PathFinding* paths = world ? world->GetPathFinding() : nullptr;
    if (!hole || !paths || hole->m_floor.m_floor < 0) {
        t.missing = !hole ? "no foxhole" : !paths ? "no path finding" : "the foxhole is on no floor";
        return t;
    }
    int const grid = hole->m_floor.m_floor;
    float const x = float(sample::kFoxholePosition[0]), z = float(sample::kFoxholePosition[1]);
    float const half = float(sample::kFoxholeSize) / 2.0f - 10.0f;
    auto holeTiles = [&] { return paths->IsZoneObstructed(x - half, z - half, x + half, z + half, grid); };
    game.Frame();
    t.holeAtStart = holeTiles();
    // A strip toward the end wall, where nobody stands as the level starts.
    float const beside = x + float(sample::kFoxholeSize) + 200.0f;
    t.besideAtStart = paths->IsZoneObstructed(beside - half, z - half, beside + half, z + half, grid);
    hole->SetObstruct(false);
    game.Frame();
    t.holeOff = holeTiles();
    hole->SetObstruct(true);
    game.Frame();
    t.holeOn = holeTiles();
    return t;
}

TEST(SampleFoxholeMesa, TheSoldiersPathsGoRoundTheFoxhole)
{
    Tiles t;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { t = WatchTheFoxholesTiles(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(t.missing, "");
    EXPECT_TRUE(t.holeAtStart) << "the foxhole's tiles are open to the soldiers' paths";
    EXPECT_FALSE(t.besideAtStart) << "the tiles beside it were taken too";
    EXPECT_FALSE(t.holeOff) << "its tiles stayed taken once it no longer obstructed";
    EXPECT_TRUE(t.holeOn);
}

} // namespace samplefoxhole
