// On Mesa, the airstrike called in a match the program hosts: the plane is seen flying across
// the player's view, its pixels moving along its way from frame to frame, over its waypoint.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "InGame/Gameplay.h"
#include "vntools/SampleMission.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;

// The plane's pixels in a frame: how many, and their mean column and row.
struct AirstrikePlaneSeen {
    int pixels = 0;
    double x = 0.0, y = 0.0;
    double along = 0.0;  // how far the plane was along its way past the waypoint then
};

AirstrikePlaneSeen AirstrikePlanePixels()
{
    AirstrikePlaneSeen s;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kAirstrikePlaneColour, 12)) {
                ++s.pixels;
                s.x += x;
                s.y += y;
            }
    if (s.pixels > 0) {
        s.x /= s.pixels;
        s.y /= s.pixels;
    }
    return s;
}

struct AirstrikeFlight {
    std::string why;
    int before = -1;  // plane pixels before the call
    std::vector<AirstrikePlaneSeen> frames;
};

// The player stands kAirstrikeWatchSide units beside the plane's way through its waypoint, facing it; the
// frames are read while the plane is within kAirstrikeWatchRange of the waypoint.
constexpr double kAirstrikeWatchSide = 450.0, kAirstrikeWatchRange = 700.0;

TEST(SampleAirstrikeMesa, ThePlaneIsSeenFlyingAcrossTheViewOverItsWaypoint)
{
    AirstrikeFlight f;
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game()->GetWorld();
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        GameObject* plane = world ? world->GetAvailableObject(sample::kAirstrikePlaneMetatype) : nullptr;
        if (!player || !plane) {
            f.why = !player ? "no player" : "no airstrike plane pooled";
            return;
        }
        for (int i = 0; i < 200 && !player->IsStandingOnFloor(); ++i)
            game.Frame();
        f.before = AirstrikePlanePixels().pixels;
        if (player->PerformAction_CallAirstrike() != Character::KILLCHAIN_DONE || plane->IsUnspawned() || !plane->GetTarget()) {
            f.why = "the airstrike was not called in";
            return;
        }
        GameObject::vec3 const w = plane->GetTarget()->GetPosition();
        double const theta = plane->GetRotation().Y;
        double const dirX = -std::sin(theta), dirZ = std::cos(theta);
        // Beside the way, on the side of the rooms' middle, facing the waypoint.
        double sideX = dirZ, sideZ = -dirX;
        if ((w.Z + sideZ * kAirstrikeWatchSide) < 0.0 || (w.Z + sideZ * kAirstrikeWatchSide) > sample::kRoomSize) {
            sideX = -sideX;
            sideZ = -sideZ;
        }
        player->SetPosition(GameObject::vec3(float(w.X + sideX * kAirstrikeWatchSide), player->GetPosition().Y, float(w.Z + sideZ * kAirstrikeWatchSide)));
        // Facing (-sin yaw, cos yaw) toward the waypoint: along -side.
        GameObject::vec3 r = player->GetRotation();
        r.Y = float(std::atan2(sideX, -sideZ));
        player->SetRotation(r);
        auto const along = [&] {
            GameObject::vec3 const p = plane->GetPosition();
            return (p.X - w.X) * dirX + (p.Z - w.Z) * dirZ;
        };
        for (int i = 0; i < 400 && !plane->IsUnspawned() && along() < kAirstrikeWatchRange; ++i) {
            game.Frame();
            if (std::fabs(along()) < kAirstrikeWatchRange) {
                AirstrikePlaneSeen s = AirstrikePlanePixels();
                s.along = along();
                f.frames.push_back(s);
            }
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(f.why, "");
    EXPECT_EQ(f.before, 0) << "the plane's colour is drawn before the call";
    std::string trace;
    for (AirstrikePlaneSeen const& s : f.frames)
        trace += " [" + std::to_string(int(s.along)) + ": " + std::to_string(s.pixels) + " at " + std::to_string(int(s.x)) + "," +
                 std::to_string(int(s.y)) + "]";
    // Seen in at least two frames, its pixels moving the same way across the view each frame.
    std::vector<AirstrikePlaneSeen> seen;
    for (AirstrikePlaneSeen const& s : f.frames)
        if (s.pixels > 200)
            seen.push_back(s);
    ASSERT_GE(seen.size(), 2u) << "the plane is not seen flying over its waypoint:" << trace;
    double const way = seen.back().x - seen.front().x;
    EXPECT_GT(std::fabs(way), 100.0) << "the plane's pixels do not move across the view:" << trace;
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT((seen[i].x - seen[i - 1].x) * way, 0.0) << "frame " << i << " goes back:" << trace;
}

} // namespace
