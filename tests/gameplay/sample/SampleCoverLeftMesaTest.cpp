// On Mesa, the guard gives its cover back: fighting the player from its cover by the opening
// between rooms a and b, it loses him once he stands behind the wall beside the opening, walks
// out of the zone, and the zone's spot is free again for a soldier to take.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/CoverZone.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;
using sampletest::StateIndex;

// Where the player is seen from the guard's patrol (room a, the opening ahead), and where the
// wall hides him: room a's corner by the wall to room b, short of the opening (which begins at
// z 300), out of the guard's straight line through it.
constexpr float kCoverSeenX = 850.0f, kCoverSeenZ = 450.0f;
constexpr float kBehindWallX = 900.0f, kBehindWallZ = 100.0f;
// Game time for the guard to set out, to see the player and reach its cover, to fight a
// moment there, and to give the cover up once he is gone.
constexpr int kGuardSetOutMs = 3000;
constexpr int kGuardToCoverMs = 12000;
constexpr int kCoverFightMs = 1000;
constexpr int kCoverGiveUpMs = 10000;

struct CoverLeft {
    std::string missing;
    bool inCover = false;   // aiming from inside the zone, holding its spot
    int usedInCover = -1;   // the zone's taken spots then
    bool freed = false;     // the spot given back after the player hid
    int freedAfterMs = -1;
    bool heldWhenFreed = true;  // the guard still named the zone its cover then
    bool leftZone = false;  // it walked out of the zone after
    int usedAtEnd = -1;
    bool playerAlive = false;
};

CoverLeft HideFromTheGuardInCover(SampleGame& game)
{
    CoverLeft f;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    Character* guard = objects ? Character::Cast(objects->GetGameObjectByName(sample::kObjectiveTarget)) : nullptr;
    auto* zone = objects ? dynamic_cast<CoverZone*>(objects->GetGameObjectByName(sample::kCoverName)) : nullptr;
    if (!player || !guard || !zone) {
        f.missing = !player ? "no player" : !guard ? "no guard" : "no cover zone";
        return f;
    }
    auto put = [&](float x, float z) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->UpdateFloor(false);
    };
    for (int ms = 0; ms < kGuardSetOutMs; ms += SampleGame::kFrameMs)
        game.Frame();
    put(kCoverSeenX, kCoverSeenZ);
    for (int ms = 0; ms < kGuardToCoverMs && !f.inCover; ms += SampleGame::kFrameMs) {
        game.Frame();
        f.inCover = zone->TestInZone(guard) && StateIndex(*guard) == sample::kSoldierAim && guard->GetCoverZone() == zone;
    }
    f.usedInCover = zone->GetUsedSpots();
    if (!f.inCover)
        return f;
    for (int ms = 0; ms < kCoverFightMs; ms += SampleGame::kFrameMs)
        game.Frame();

    put(kBehindWallX, kBehindWallZ);
    for (int ms = 0; ms < kCoverGiveUpMs; ms += SampleGame::kFrameMs) {
        game.Frame();
        if (!f.freed && zone->GetUsedSpots() == 0) {
            f.freed = true;
            f.freedAfterMs = ms;
            f.heldWhenFreed = guard->GetCoverZone() == zone;
        }
        f.leftZone = f.leftZone || (f.freed && !zone->TestInZone(guard));
        if (f.leftZone)
            break;
    }
    f.usedAtEnd = zone->GetUsedSpots();
    f.playerAlive = !player->IsDead();
    return f;
}

TEST(SampleCoverLeftMesa, TheGuardThatLosesThePlayerGivesItsCoverSpotBackAndWalksOutOfTheZone)
{
    CoverLeft f;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { f = HideFromTheGuardInCover(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(f.missing.empty()) << f.missing;
    ASSERT_TRUE(f.inCover) << "the guard never aimed from its cover";
    EXPECT_EQ(f.usedInCover, 1) << "the guard in cover does not hold the zone's spot";
    EXPECT_TRUE(f.playerAlive);
    // Hidden behind the wall, the player is lost: the guard gives the spot back and goes.
    ASSERT_TRUE(f.freed) << "the guard kept its cover spot with nobody to fight";
    EXPECT_FALSE(f.heldWhenFreed) << "the spot was given back while the guard still holds the zone";
    EXPECT_GT(f.freedAfterMs, 0);
    EXPECT_TRUE(f.leftZone) << "the guard stays in the zone it gave up";
    EXPECT_EQ(f.usedAtEnd, 0);
}

} // namespace
