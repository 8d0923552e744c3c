// On Mesa, the sample mission's spawn at room c's end wall: while the player stands in the room
// short of the zone in its far corner nothing comes; once he steps into the zone the point
// spawns its one soldier from the level's pool where the point stands, turned as the point is,
// drawn in the frame, set on the player at once (its enemy and the attacking awareness), and the
// point is spent: it spawns no second one, even when the player steps out and in again.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/SpawnPoint.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;

constexpr float kPointX = static_cast<float>(sample::kSpawnPointPosition[0]);
constexpr float kPointZ = static_cast<float>(sample::kSpawnPointPosition[1]);
// Where the player waits: in room c, a step short of the zone, facing the point.
constexpr float kShortX = static_cast<float>(sample::kSpawnZonePosition[0]);
constexpr float kShortZ = static_cast<float>(sample::kSpawnZonePosition[1] - sample::kSpawnZoneSize / 2 - 60);
// And where he steps: the zone's middle.
constexpr float kInX = static_cast<float>(sample::kSpawnZonePosition[0]);
constexpr float kInZ = static_cast<float>(sample::kSpawnZonePosition[1]);
constexpr int kWaitMs = 2000;
constexpr int kSpawnMs = 2000;
constexpr int kLookMs = 1000;
constexpr int kFightMs = 6000;

bool IsSoldier(sampletest::Pixel p)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(p[i] - sample::kSoldierColour[i]) > 8)
            return false;
    return true;
}

int SoldierPixelsIn(std::vector<unsigned char> const& frame, GameObject::ScreenRect const& r)
{
    int n = 0;
    for (int y = std::max(static_cast<int>(r.minY) + 1, 0); y < std::min(static_cast<int>(r.maxY), sampletest::kMesaHeight); ++y)
        for (int x = std::max(static_cast<int>(r.minX) + 1, 0); x < std::min(static_cast<int>(r.maxX), sampletest::kMesaWidth);
             ++x) {
            std::size_t const i = (static_cast<std::size_t>(sampletest::kMesaHeight - 1 - y) * sampletest::kMesaWidth +
                                   static_cast<std::size_t>(x)) * 4;
            n += IsSoldier({frame[i], frame[i + 1], frame[i + 2]}) ? 1 : 0;
        }
    return n;
}

struct Spawn {
    std::string missing;
    // Standing short of the zone.
    bool unspawnedBefore = false;
    bool openBefore = true;
    int totalBefore = -1;
    // In it.
    int spawnedMs = -1;
    vec3 at;
    float yawAt = 0;
    bool ownedByPoint = false;
    GameObject* enemy = nullptr;
    int awareness = -1;
    bool pointAlive = true;
    int total = -1;
    GameObject::ScreenRect box;
    int area = 0, pixelsBefore = 0, pixelsAfter = 0;
    int shootsMs = -1;
    // Out and in again.
    int totalAgain = -1;
    bool stillThere = false;
    GameObject* player = nullptr;
};

void Put(Character& player, float x, float z)
{
    player.SetPosition(vec3(x, player.GetPosition().Y, z));
    player.UpdateFloor(false);
    sampletest::Face(player, vec3(kPointX, player.GetPosition().Y, kPointZ));
}

Spawn StepIntoTheZone(SampleGame& game)
{
    Spawn s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    Character* player = sampletest::FindMissionInPlay(game).player;
    auto* point = world ? dynamic_cast<SpawnPoint*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSpawnPointName))
                        : nullptr;
    // The level's pooled soldier of the point's kind.
    Character* soldier = nullptr;
    for (GameObject* o = world ? world->GetGameObjectManager()->Head() : nullptr; o && !soldier; o = o->m_next)
        if (o->m_metatype == sample::kSpawnedSoldierMetatype)
            soldier = Character::Cast(o);
    if (!player || !point || !soldier || !sampletest::HasMesaFrame()) {
        s.missing = !player ? "no player" : !point ? "no spawn point" : !soldier ? "no pooled soldier" : "no frame";
        return s;
    }
    s.player = player;
    // Into room c through the doorways, a frame at each side of them, so that the camera's
    // room follows him.
    for (float x : {900.0f, 1100.0f, 1900.0f, 2100.0f}) {
        Put(*player, x, 500.0f);
        game.Frame();
    }
    Put(*player, kShortX, kShortZ);
    for (int ms = 0; ms < kWaitMs; ms += SampleGame::kFrameMs) {
        game.Frame();
        Put(*player, kShortX, kShortZ);
    }
    s.unspawnedBefore = soldier->IsUnspawned();
    s.openBefore = point->IsOpen();
    s.totalBefore = point->GetSpawnedTotal();
    std::vector<unsigned char> const before = sampletest::MesaFrame();

    Put(*player, kInX, kInZ);
    for (int ms = 0; ms < kSpawnMs && s.spawnedMs < 0; ms += SampleGame::kFrameMs) {
        game.Frame();
        if (!soldier->IsUnspawned()) {
            s.spawnedMs = ms;
            s.at = soldier->GetPosition();
            s.yawAt = soldier->GetRotation().Y;
            s.ownedByPoint = soldier->m_owner == point;
            s.enemy = soldier->GetAssignedEnemy();
            s.awareness = soldier->GetAwarenessLevel();
            s.pointAlive = point->IsAlive();
            s.total = point->GetSpawnedTotal();
        }
    }
    if (s.spawnedMs < 0)
        return s;
    // Drawn: its screen box, seen from where the player stands, holds the soldier's colour that
    // the same box did not before.
    sampletest::Face(*player, soldier->GetPosition());
    for (int ms = 0; ms < kLookMs; ms += SampleGame::kFrameMs) {
        game.Frame();
        sampletest::Face(*player, soldier->GetPosition());
    }
    s.box = soldier->CalculateScreenBoundingBox();
    if (s.box.valid) {
        s.area = static_cast<int>((s.box.maxX - s.box.minX) * (s.box.maxY - s.box.minY));
        s.pixelsBefore = SoldierPixelsIn(before, s.box);
        s.pixelsAfter = SoldierPixelsIn(sampletest::MesaFrame(), s.box);
    }
    // It fights him: it takes him as what it shoots at.
    for (int ms = 0; ms < kFightMs && s.shootsMs < 0; ms += SampleGame::kFrameMs) {
        game.Frame();
        if (soldier->GetShootingTarget() == player)
            s.shootsMs = ms;
    }
    // Out of the zone and in again: the point is spent.
    for (float z : {kShortZ, kInZ}) {
        Put(*player, kInX, z);
        for (int ms = 0; ms < 500; ms += SampleGame::kFrameMs)
            game.Frame();
    }
    s.totalAgain = point->GetSpawnedTotal();
    s.stillThere = !soldier->IsUnspawned();
    return s;
}

TEST(SampleSpawnMesa, ThePlayerEnteringTheZoneHasTheSoldierSpawnedAtThePointDrawnAndAttackingHim)
{
    Spawn s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = StepIntoTheZone(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    // Short of the zone, nothing comes: the soldier waits in the pool, the point closed.
    EXPECT_TRUE(s.unspawnedBefore);
    EXPECT_FALSE(s.openBefore);
    EXPECT_EQ(s.totalBefore, 0);
    // In it, the soldier stands at the point within a frame or two, turned as the point is,
    // owned by it and set on the player; one in all spends the point.
    ASSERT_GE(s.spawnedMs, 0) << "nothing spawned within " << kSpawnMs << " ms";
    EXPECT_LE(s.spawnedMs, 3 * SampleGame::kFrameMs);
    EXPECT_NEAR(s.at.X, kPointX, 1.0f);
    EXPECT_NEAR(s.at.Z, kPointZ, 1.0f);
    EXPECT_NEAR(s.at.Y, 0.0f, 1.0f) << "not on the floor";
    EXPECT_NEAR(std::remainder(s.yawAt, 2.0f * 3.14159265f), sample::kSpawnPointHeading * 3.14159265f / 180.0f, 0.01f);
    EXPECT_TRUE(s.ownedByPoint);
    EXPECT_EQ(s.enemy, s.player);
    EXPECT_EQ(s.awareness, 3);
    EXPECT_FALSE(s.pointAlive);
    EXPECT_EQ(s.total, 1);
    // Drawn: its screen box is mostly its colour, where the same box was none of it before.
    ASSERT_TRUE(s.box.valid);
    EXPECT_GT(s.area, 1000);
    EXPECT_EQ(s.pixelsBefore, 0);
    EXPECT_GT(s.pixelsAfter * 2, s.area) << s.pixelsAfter << " of " << s.area;
    // It shoots at him.
    EXPECT_GE(s.shootsMs, 0) << "not aiming at the player within " << kFightMs << " ms";
    // Out and in again: no second soldier, the first still there.
    EXPECT_EQ(s.totalAgain, 1);
    EXPECT_TRUE(s.stillThere);
}

} // namespace
