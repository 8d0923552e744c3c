// On Mesa, the vehicle that drives itself along room c's near wall: from its start at the way's
// second point it drives out to the first and, once there, back to the second, and out again,
// keeping to the wall's line; nobody rides it.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;

// Near enough a way point to count as there.
constexpr float kAtPoint = 120.0f;

struct Drive {
    std::string missing;
    vec3 start;
    int legs = 0;             // way points reached one after the other
    float farthestOffLine = 0.0f;
    float leastX = 1e9f, mostX = -1e9f, leastZ = 1e9f, mostZ = -1e9f;
    bool ridden = false;
};

Drive WatchThePatrolVehicle(SampleGame& game)
{
    Drive d;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    Character* vehicle =
        world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kPatrolVehicleName)) : nullptr;
    if (!vehicle) {
        d.missing = "no patrolling vehicle";
        return d;
    }
    d.start = vehicle->GetPosition();
    int next = 0;  // the way point it drives to
    for (int ms = 0; ms < 40000 && d.legs < 3; ms += SampleGame::kFrameMs) {
        game.Frame();
        vec3 const at = vehicle->GetPosition();
        d.farthestOffLine = std::max(d.farthestOffLine, std::fabs(at.Z - static_cast<float>(sample::kPatrolVehicleWay[0][1])));
        d.leastX = std::min(d.leastX, at.X);
        d.mostX = std::max(d.mostX, at.X);
        d.leastZ = std::min(d.leastZ, at.Z);
        d.mostZ = std::max(d.mostZ, at.Z);
        auto const& p = sample::kPatrolVehicleWay[next];
        if (std::hypot(at.X - static_cast<float>(p[0]), at.Z - static_cast<float>(p[1])) < kAtPoint) {
            ++d.legs;
            next = 1 - next;
        }
    }
    Character* player = sampletest::FindMissionInPlay(game).player;
    d.ridden = player && player->m_followObject == vehicle;
    return d;
}

TEST(SamplePatrolVehicleMesa, ItDrivesItselfToOneWayPointThenBackToTheOtherAlongTheWall)
{
    Drive d;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { d = WatchThePatrolVehicle(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(d.missing.empty()) << d.missing;
    // It sets out at once: by the first frames watched it has left the second point by a little.
    EXPECT_NEAR(d.start.X, static_cast<float>(sample::kPatrolVehicleWay[1][0]), 40.0f);
    EXPECT_EQ(d.legs, 3) << "it reached its way points " << d.legs << " times (x from " << d.leastX << " to " << d.mostX << ")";
    // Turning back it swings out from the wall's line, but stays off the wall.
    EXPECT_LT(d.farthestOffLine, 100.0f) << "it left the wall's line (z from " << d.leastZ << " to " << d.mostZ << ")";
    EXPECT_GT(d.leastZ, sample::kWallThickness) << "it drove into the near wall";
    EXPECT_GT(d.leastX, static_cast<float>(2 * sample::kRoomSize)) << "it drove out of room c";
    EXPECT_LT(d.mostX, static_cast<float>(3 * sample::kRoomSize)) << "it drove out of room c";
    EXPECT_FALSE(d.ridden);
}

} // namespace
