// On Mesa, room c's alarm as the soldier spawned at the end wall goes for it: the spawn's first
// point hands him the alarm (the lookout gets none). Seeing the player he spreads his group's
// alarm, then runs for the alarm faster than a walk, stands at it facing the way it faces, takes
// it as his own and rings it: the alarm is up (its user him, not the warden, who never saw the
// player), the HUD's countdown runs, and he lets it go and fights. Killed on his way to it, the
// alarm stays quiet, nobody its user, and no countdown runs.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/SpawnPoint.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace alarmrun {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;
using sampletest::StateIndex;

constexpr int kSpawnMs = 2000;
constexpr int kWatchMs = 8000;
// After he fell, or after the ring, this long more is watched.
constexpr int kAfterMs = 3000;

constexpr int Alarm(int state) { return sample::kGrenadierAlarmStates + state; }

Character* PooledOf(World& world, int metatype)
{
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o->m_metatype == metatype)
            return Character::Cast(o);
    return nullptr;
}

float Horizontal(vec3 const& a, vec3 const& b)
{
    return std::hypot(a.X - b.X, a.Z - b.Z);
}

// The angle between two yaws, radians, within a half turn.
float YawOff(float a, float b)
{
    return std::fabs(std::remainder(a - b, 2.0f * 3.14159265f));
}

struct Sighting {
    std::string missing;
    bool handedTheAlarm = false, lookoutHasNone = false;
    bool spreadFirst = false;  // the group's combat flag was up before he set out
    int setOutMs = -1, arrivedMs = -1, rangMs = -1, upMs = -1;
    float setOutDistance = -1, arrivedDistance = -1;
    float faceOff = 10.0f;  // his yaw off the alarm's as he rang it
    bool hisAtRing = false, hisAfter = false;  // the alarm's user him
    bool fightsAfter = false, letGo = false;
    int timerAfter = -1;
    // Killed on the way.
    bool killedRunning = false;
    int alarmStateAfter = -1;
    GameObject* userAfter = nullptr;
    int timerAfterDeath = 0;
};

Sighting SeenBySpawnedSoldier(SampleGame& game, bool killOnTheWay)
{
    Sighting r;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    Character* first = world ? PooledOf(*world, sample::kSpawnedSoldierMetatype) : nullptr;
    Character* lookout = world ? PooledOf(*world, sample::kLookoutMetatype) : nullptr;
    GameObject* alarm = objects ? objects->GetGameObjectByName(sample::kAlarmName) : nullptr;
    Character* player = m.player;
    if (!player || !m.hud || !first || !lookout || !alarm) {
        r.missing = !player ? "no player" : !m.hud ? "no HUD" : !first ? "no pooled soldier" : !lookout ? "no pooled lookout" : "no alarm";
        return r;
    }
    vec3 const point(static_cast<float>(sample::kSpawnPointPosition[0]), 0.0f, static_cast<float>(sample::kSpawnPointPosition[1]));
    auto put = [&](float x, float z) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->UpdateFloor(false);
        sampletest::Face(*player, vec3(point.X, player->GetPosition().Y, point.Z));
        player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
    };
    for (float x : {900.0f, 1100.0f, 1900.0f, 2100.0f}) {
        put(x, 500.0f);
        game.Frame();
    }
    float const inX = static_cast<float>(sample::kSpawnZonePosition[0]), inZ = static_cast<float>(sample::kSpawnZonePosition[1]);
    bool spawned = false;
    for (int ms = 0; ms < kSpawnMs && !spawned; ms += SampleGame::kFrameMs) {
        put(inX, inZ);
        game.Frame();
        spawned = !first->IsUnspawned() && !lookout->IsUnspawned();
    }
    if (!spawned) {
        r.missing = "the zone spawned not both";
        return r;
    }
    r.handedTheAlarm = first->GetAlarm() == alarm;
    r.lookoutHasNone = lookout->GetAlarm() == nullptr;
    int endMs = kWatchMs;
    for (int ms = 0; ms < endMs; ms += SampleGame::kFrameMs) {
        put(inX, inZ);
        game.Frame();
        int const state = StateIndex(*first);
        float const distance = Horizontal(first->GetPosition(), alarm->GetPosition());
        if (r.setOutMs < 0 && state == Alarm(sample::kSoldierRunToAlarm)) {
            r.setOutMs = ms;
            r.setOutDistance = distance;
            SpawnGroup const* group = first->GetSpawnGroup();
            r.spreadFirst = group && group->m_combat;
        }
        if (killOnTheWay) {
            if (!r.killedRunning && r.setOutMs >= 0 && ms - r.setOutMs >= 200 && state == Alarm(sample::kSoldierRunToAlarm)) {
                first->DamageAllHealth(player);
                r.killedRunning = true;
                endMs = ms + kAfterMs;
            }
            continue;
        }
        // Steps taken at once show as the state after them.
        bool const atIt = state == Alarm(sample::kSoldierAtAlarm) || state == Alarm(sample::kSoldierFaceAlarm);
        if (r.arrivedMs < 0 && atIt) {
            r.arrivedMs = ms;
            r.arrivedDistance = distance;
        }
        if (state == Alarm(sample::kSoldierFaceAlarm)) {
            r.faceOff = YawOff(first->GetRotation().Y, alarm->GetRotation().Y);
            r.hisAtRing = alarm->m_user == first;
        }
        if (r.rangMs < 0 && r.arrivedMs >= 0 && !atIt)
            r.rangMs = ms;
        if (r.upMs < 0 && StateIndex(*alarm) == sample::kAlarmUp) {
            r.upMs = ms;
            endMs = ms + kAfterMs;
        }
        if (r.upMs >= 0) {
            r.letGo = first->GetAlarm() == nullptr;
            r.fightsAfter = r.fightsAfter || first->GetShootingTarget() == player;
            r.timerAfter = m.hud->GetTimerValue();
        }
    }
    r.alarmStateAfter = StateIndex(*alarm);
    r.userAfter = alarm->m_user;
    r.hisAfter = alarm->m_user == first;
    r.timerAfterDeath = m.hud->GetTimerValue();
    return r;
}

struct Case {
    char const* name;
    bool killOnTheWay;
};

class SampleAlarmRunMesa : public ::testing::TestWithParam<Case> {};

TEST_P(SampleAlarmRunMesa, TheSpawnedSoldierRunsForTheAlarmAndRingsItUnlessKilledOnTheWay)
{
    Case const c = GetParam();
    Sighting r;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = SeenBySpawnedSoldier(game, c.killOnTheWay); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    EXPECT_TRUE(r.handedTheAlarm) << "the spawn point did not hand its soldier the alarm";
    EXPECT_TRUE(r.lookoutHasNone) << "the lookout's point handed it an alarm";
    ASSERT_GE(r.setOutMs, 0) << "he never set out for the alarm";
    EXPECT_TRUE(r.spreadFirst) << "he set out before spreading his group's alarm";
    if (c.killOnTheWay) {
        ASSERT_TRUE(r.killedRunning);
        EXPECT_EQ(r.alarmStateAfter, sample::kAlarmQuiet) << "a dead soldier's alarm rang";
        EXPECT_EQ(r.userAfter, nullptr) << "the alarm was taken by someone";
        EXPECT_LT(r.timerAfterDeath, 0) << "a countdown runs with no alarm rung";
        return;
    }
    ASSERT_GE(r.arrivedMs, 0) << "he never reached the alarm";
    EXPECT_LT(r.arrivedDistance, 100.0f) << "he stopped short of the alarm";
    // He runs: faster than the walk carries a soldier, the turn as he sets out included.
    float const speed = (r.setOutDistance - r.arrivedDistance) * 1000.0f / static_cast<float>(r.arrivedMs - r.setOutMs);
    EXPECT_GT(speed, 1.2f * sample::kWalkSpeed) << "he walked to the alarm";
    ASSERT_GE(r.rangMs, 0) << "he never rang it";
    EXPECT_GE(r.rangMs - r.arrivedMs, sample::kSoldierRingMs) << "he rang it without standing at it";
    EXPECT_LT(r.faceOff, 0.05f) << "he did not face the way the alarm faces";
    ASSERT_GE(r.upMs, 0) << "the alarm did not go up";
    EXPECT_TRUE(r.hisAtRing) << "he did not take the alarm as his own before ringing it";
    EXPECT_TRUE(r.hisAfter) << "the alarm's user is not the soldier who rang it";
    EXPECT_GT(r.timerAfter, (sample::kAlarmSeconds - 5) * 1000) << "the alarm's countdown does not run";
    EXPECT_LE(r.timerAfter, sample::kAlarmSeconds * 1000);
    EXPECT_TRUE(r.letGo) << "he still holds the alarm";
    EXPECT_TRUE(r.fightsAfter) << "he did not fight after ringing";
}

INSTANTIATE_TEST_SUITE_P(Alarm, SampleAlarmRunMesa,
                         ::testing::Values(Case{"rung", false}, Case{"killedOnTheWay", true}),
                         [](::testing::TestParamInfo<Case> const& i) { return std::string(i.param.name); });

} // namespace
} // namespace alarmrun
