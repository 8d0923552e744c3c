// On Mesa, room c's reinforcements: short of the zone in the room's near corner nothing comes;
// stepping in, the point sends the first of its soldiers at once from the level's pool of two
// (the second waits at the point), set on the player. One at a time: the second comes only as
// the first has fallen, its body left lying; with both down and the pool used up the third comes
// only once the player turns his back on the bodies, taking one of them, so the level never holds
// more than the pool's two. The third down, the point is spent and its group gone, and the
// group's machine shows its hint.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Hud/Overlays/MenuHUD.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/SpawnPoint.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleReinforcements.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace reinforcementsmesa {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;

constexpr float kPointX = static_cast<float>(sample::kReinforcementPointPosition[0]);
constexpr float kPointZ = static_cast<float>(sample::kReinforcementPointPosition[1]);
constexpr float kInX = static_cast<float>(sample::kReinforcementZonePosition[0]);
constexpr float kInZ = static_cast<float>(sample::kReinforcementZonePosition[1]);
// A step short of the zone, towards the room's middle.
constexpr float kShortZ = kInZ + static_cast<float>(sample::kReinforcementZoneSize) / 2 + 120;

// One soldier's coming, as the test saw it.
struct Arrival {
    Character* soldier = nullptr;
    int ms = -1;           // after the step (the first) or the fall before it (the others)
    float fromPoint = -1;  // its distance from where the point stands, on arriving (on the floor)
    bool owned = false;    // the point's
    bool onThePlayer = false;  // attacking him: he is its enemy at the attacking awareness
    int total = -1;        // the point's spawned total then
};

struct Seen {
    std::string missing;
    int pooled = -1;  // objects of the reinforcements' kind in the level
    bool noneBefore = false, closedBefore = false;
    Arrival first, second, third;
    int readyWhileFirst = -1;   // waiting at the point while the first fights
    bool secondEarly = false;   // the second came while the first still stood
    bool firstBodyLies = false;  // as the second came
    bool thirdWhileFacing = false;  // the third came while he faced the bodies
    int pooledAtEnd = -1;
    bool otherBodyLies = false;  // the body the third did not take
    bool pointAliveAfterThird = true;
    bool groupAliveBeforeLast = false, groupGone = false;
    int groupState = -1;
    bool hintBefore = true, hintAfter = false;
    int totalAtEnd = -1;
};

bool HintShown(Hud* hud)
{
    MenuHUD const* hints = hud ? hud->GetHintOverlay() : nullptr;
    return hints && hints->GetPanel().GetState() == HudHintPanel::kShown;
}

Seen Play(SampleGame& game)
{
    Seen s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    Character* player = m.player;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    auto* point = objects ? dynamic_cast<SpawnPoint*>(objects->GetGameObjectByName(sample::kReinforcementPointName)) : nullptr;
    auto* group = objects ? dynamic_cast<SpawnGroup*>(objects->GetGameObjectByName(sample::kReinforcementGroupName)) : nullptr;
    std::vector<Character*> pool;
    for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next)
        if (o->m_metatype == sample::kReinforcementMetatype)
            pool.push_back(Character::Cast(o));
    s.pooled = static_cast<int>(pool.size());
    if (!player || !point || !group || pool.empty() || std::count(pool.begin(), pool.end(), nullptr) > 0) {
        s.missing = !player ? "no player" : !point ? "no point" : !group ? "no group" : "no pooled soldier";
        return s;
    }
    vec3 const pointAt(kPointX, 0.0f, kPointZ);
    // He stands where he is put, facing `at`, unhurt by room c's soldiers.
    auto put = [&](float x, float z, vec3 at) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->UpdateFloor(false);
        player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        sampletest::Face(*player, vec3(at.X, player->GetPosition().Y, at.Z));
    };
    auto spawned = [&pool]() {
        std::vector<Character*> out;
        for (Character* c : pool)
            if (!c->IsUnspawned())
                out.push_back(c);
        return out;
    };
    auto standing = [&pool]() -> Character* {
        for (Character* c : pool)
            if (!c->IsUnspawned() && c->IsAlive())
                return c;
        return nullptr;
    };
    // Frames while he stands at (x, z) facing `at`, until `done` holds or `ms` pass; the time it took.
    auto frames = [&](float x, float z, vec3 at, int ms, auto const& done) {
        for (int t = 0; t < ms; t += SampleGame::kFrameMs) {
            put(x, z, at);
            game.Frame();
            if (done())
                return t;
        }
        return -1;
    };
    auto arrived = [&](Arrival& a, int ms) {
        a.ms = ms;
        a.soldier = standing();
        if (!a.soldier)
            return;
        vec3 const at = a.soldier->GetPosition();
        a.fromPoint = vec3(at.X - kPointX, 0.0f, at.Z - kPointZ).getLength();
        a.owned = a.soldier->m_owner == point;
        a.onThePlayer = a.soldier->GetAssignedEnemy() == player && a.soldier->GetAwarenessLevel() == 3;
        a.total = point->GetSpawnedTotal();
    };

    // Into room c through the doorways, a frame at each side of them, then short of the zone.
    for (float x : {900.0f, 1100.0f, 1900.0f, 2100.0f}) {
        put(x, 500.0f, pointAt);
        game.Frame();
    }
    frames(kInX, kShortZ, pointAt, 1500, [] { return false; });
    s.noneBefore = spawned().empty() && point->GetSpawnedTotal() == 0;
    s.closedBefore = !point->IsOpen();
    s.hintBefore = HintShown(m.hud);

    // In: the first comes.
    arrived(s.first, frames(kInX, kInZ, pointAt, 2000, [&] { return standing() != nullptr; }));
    if (!s.first.soldier) {
        s.missing = "the first did not come";
        return s;
    }
    frames(kInX, kInZ, pointAt, 1000, [&] {
        s.secondEarly = s.secondEarly || spawned().size() > 1;
        return false;
    });
    s.readyWhileFirst = point->GetReadyCount();

    // The first down: the second comes once it has fallen.
    s.first.soldier->DamageAllHealth(player);
    arrived(s.second, frames(kInX, kInZ, pointAt, 3000, [&] { return standing() != nullptr; }));
    if (!s.second.soldier) {
        s.missing = "the second did not come";
        return s;
    }
    s.firstBodyLies = !s.first.soldier->IsUnspawned() && !s.first.soldier->IsAlive();

    // The second down: facing the bodies, no third comes; his back turned, it does.
    s.second.soldier->DamageAllHealth(player);
    s.thirdWhileFacing = frames(kInX, kInZ, pointAt, 2500, [&] { return standing() != nullptr; }) >= 0;
    vec3 const away(kInX - 1000.0f, 0.0f, kInZ);
    arrived(s.third, frames(kInX, kInZ, away, 2000, [&] { return standing() != nullptr; }));
    if (!s.third.soldier) {
        s.missing = "the third did not come";
        return s;
    }
    int pooledAtEnd = 0;
    for (GameObject* o = objects->Head(); o; o = o->m_next)
        pooledAtEnd += o->m_metatype == sample::kReinforcementMetatype ? 1 : 0;
    s.pooledAtEnd = pooledAtEnd;
    for (Character* c : pool)
        if (c != s.third.soldier)
            s.otherBodyLies = !c->IsUnspawned() && !c->IsAlive();
    s.pointAliveAfterThird = point->IsAlive();
    s.groupAliveBeforeLast = group->m_alive;

    // The third down: the group is gone, and says so.
    s.third.soldier->DamageAllHealth(player);
    frames(kInX, kInZ, away, 3000, [&] { return HintShown(m.hud); });
    s.groupGone = !group->m_alive;
    s.groupState = sampletest::StateIndex(*group);
    s.hintAfter = HintShown(m.hud);
    frames(kInX, kInZ, pointAt, 1000, [] { return false; });
    s.totalAtEnd = point->GetSpawnedTotal();
    return s;
}

void ExpectArrival(Arrival const& a, int total, char const* which)
{
    SCOPED_TRACE(which);
    EXPECT_LT(a.fromPoint, 1.0f) << "not at the point";
    EXPECT_TRUE(a.owned);
    EXPECT_TRUE(a.onThePlayer) << "not set on the player";
    EXPECT_EQ(a.total, total);
}

TEST(SampleReinforcementsMesa, ThePointSendsItsThreeOneAtATimeFromAPoolOfTwoAndTheGroupGoneIsTold)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = Play(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    EXPECT_EQ(s.pooled, sample::kReinforcementPool) << "the point did not size the pool";
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    // Short of the zone: nothing, the point closed, no hint.
    EXPECT_TRUE(s.noneBefore);
    EXPECT_TRUE(s.closedBefore);
    EXPECT_FALSE(s.hintBefore);
    // In it: the first within a frame or two; the other of the pool waits at the point.
    EXPECT_LE(s.first.ms, 3 * SampleGame::kFrameMs);
    ExpectArrival(s.first, 1, "first");
    EXPECT_EQ(s.readyWhileFirst, 1);
    EXPECT_FALSE(s.secondEarly) << "two stood at once";
    // The second as the first has fallen (its fall is the death clip's), its body left there.
    ExpectArrival(s.second, 2, "second");
    EXPECT_NE(s.second.soldier, s.first.soldier);
    EXPECT_GE(s.second.ms, sample::kDieClipMs - 2 * SampleGame::kFrameMs);
    EXPECT_TRUE(s.firstBodyLies);
    // The third: not while he faced the bodies; his back turned, one of them taken back, the
    // level's two all there are; the point is spent.
    EXPECT_FALSE(s.thirdWhileFacing) << "a body he could see was taken";
    ExpectArrival(s.third, 3, "third");
    EXPECT_LE(s.third.ms, 3 * SampleGame::kFrameMs);
    EXPECT_EQ(s.pooledAtEnd, sample::kReinforcementPool);
    EXPECT_TRUE(s.otherBodyLies);
    EXPECT_FALSE(s.pointAliveAfterThird);
    // The last down: the group goes, its machine shows the hint; nothing more comes.
    EXPECT_TRUE(s.groupAliveBeforeLast) << "the group went with one of its soldiers still standing";
    EXPECT_TRUE(s.groupGone);
    EXPECT_EQ(s.groupState, sample::kReinforcementGroupGone);
    EXPECT_TRUE(s.hintAfter);
    EXPECT_EQ(s.totalAtEnd, sample::kReinforcementTotal);
}

} // namespace
} // namespace reinforcementsmesa
