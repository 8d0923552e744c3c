// On Mesa, the sample mission in play: the vehicle in room a's near corner is drawn; the player
// who steps into its zone rides it along its way, his view carried with it, its body tilting
// back as it gathers speed and forward as it brakes; stopped at its way's end, it lets him out
// with his walking display back.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Vehicles/Vehicle.h"
#include "World/WorldScene.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace sampleride {

namespace sample = vntools::sample;

// The vehicle's colour on the screen, and how much of it lies outside the rectangle.
struct Drawn {
    int pixels = 0, outside = 0;
};

Drawn VehiclePixels(GameObject::ScreenRect const& r)
{
    Drawn d;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kVehicleColour, 8)) {
                ++d.pixels;
                d.outside += x < int(r.minX) - 1 || x > int(r.maxX) + 1 || y < int(r.minY) - 1 || y > int(r.maxY) + 1;
            }
    return d;
}

// Room a's end wall ahead of a player facing +x: the row of its top edge a little right of the
// view's middle (clear of the crosshair and the HUD), as drawn and as the eye's place and view
// give it (row 0 where the wall reaches above the view).
constexpr int kEdgeColumn = 590;

int DrawnWallTop()
{
    for (int y = 0; y < sampletest::kMesaHeight / 2; ++y)
        if (sampletest::NearColour(sampletest::MesaPixel(kEdgeColumn, y), sample::WallColour(0), 8))
            return y;
    return -1;
}

float ComputedWallTop(lumora::scene::ICameraSceneNode const& eye)
{
    lumora::core::vector3df const at = eye.getAbsolutePosition();
    float const distance = sample::kRoomSize - sample::kWallThickness - at.X;
    float const focal = (sampletest::kMesaHeight / 2.0f) / std::tan(eye.getFOV() / 2.0f);
    return std::max(0.0f, sampletest::kMesaHeight / 2.0f - (sample::kRoomHeight - at.Y) * focal / distance);
}

struct Ride {
    std::string missing;
    Drawn atStart;
    bool hasBody = false;
    bool gotIn = false;
    float riderOffsetIn = 0, riderOffsetMost = 0;  // rider's place off the vehicle's, at the start and its widest change
    float topSpeed = 0, backMost = 0, forwardMost = 0;  // the body's tilt: nose up while gathering speed, down braking
    std::vector<std::array<float, 3>> edges;            // eye x, wall top drawn, computed
    bool out = false, walkingBack = false;
    float vehicleEndX = 0, vehicleEndZ = 0;
};

// The body's nose up (radians) as drawn: its forward axis's rise.
float NoseUp(Vehicle const& v)
{
    LevelSceneObject const* model = v.Get3DObject();
    if (!model || v.m_bodyNode < 0)
        return 0.0f;
    LevelSceneObject::matrix4 const m = model->GetNodeAbsolute(v.m_bodyNode);
    lumora::core::vector3df forward(0.0f, 0.0f, 1.0f);
    m.rotateVect(forward);
    return std::asin(std::clamp(forward.Y / forward.getLength(), -1.0f, 1.0f));
}

Ride RideTheVehicle(sampletest::SampleGame& game)
{
    Ride r;
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    auto* vehicle = dynamic_cast<Vehicle*>(sampletest::NamedCharacter(game, sample::kVehicleName));
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    HUDControl* stick = m.hud && m.hud->GetEngine() ? m.hud->GetEngine()->FindControlByName("Thumbstick_move") : nullptr;
    if (!m.player || !vehicle || !scene || !stick) {
        r.missing = !m.player ? "no player" : !vehicle ? "no vehicle" : !scene ? "no scene" : "no move stick";
        return r;
    }
    game.Frame();
    r.atStart = VehiclePixels(vehicle->CalculateScreenBoundingBox());
    r.hasBody = vehicle->m_hasBodyNode;
    sampletest::KeepMesaShot("ride_start");
    // Into the zone, beside the vehicle, facing +x as at the start.
    m.player->SetPosition({860.0f, m.player->GetPosition().Y, 130.0f});
    m.player->UpdateFloor(false);
    auto const offset = [&] {
        return std::hypot(m.player->GetPosition().X - vehicle->GetPosition().X, m.player->GetPosition().Z - vehicle->GetPosition().Z);
    };
    auto const edge = [&] {
        if (auto const eye = scene->getActiveCamera())
            r.edges.push_back({eye->getAbsolutePosition().X, float(DrawnWallTop()), ComputedWallTop(*eye)});
    };
    for (int ms = 0; ms < 10000 && !r.out; ms += sampletest::SampleGame::kFrameMs) {
        game.Frame();
        bool const riding = m.player->m_followObject == vehicle;
        if (riding && !r.gotIn) {
            r.gotIn = true;
            r.riderOffsetIn = offset();
            edge();
            sampletest::KeepMesaShot("ride_in");
        }
        if (riding) {
            r.riderOffsetMost = std::max(r.riderOffsetMost, std::fabs(offset() - r.riderOffsetIn));
            r.topSpeed = std::max(r.topSpeed, vehicle->m_speed);
            r.backMost = std::max(r.backMost, NoseUp(*vehicle));
            r.forwardMost = std::max(r.forwardMost, -NoseUp(*vehicle));
            // Halfway along.
            if (r.edges.size() == 1 && vehicle->GetPosition().X < float(sample::kVehiclePosition[0] + sample::kVehicleWayEnd[0]) / 2) {
                edge();
                sampletest::KeepMesaShot("ride_on_the_way");
            }
        }
        r.out = r.gotIn && !riding;
    }
    game.Frame();
    game.Frame();
    edge();
    sampletest::KeepMesaShot("ride_out");
    r.walkingBack = stick->IsActive();
    r.vehicleEndX = vehicle->GetPosition().X;
    r.vehicleEndZ = vehicle->GetPosition().Z;
    return r;
}

TEST(SampleRideMesa, TheDrawnVehicleCarriesThePlayerAlongItsWayTiltingAndLetsHimOutAtItsEnd)
{
    Ride r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { r = RideTheVehicle(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    // Seen from the start, ahead on the left: drawn, and where it stands.
    EXPECT_GT(r.atStart.pixels, 500) << "the vehicle is not drawn";
    EXPECT_EQ(r.atStart.outside, 0) << "its colour outside its screen box";
    EXPECT_TRUE(r.hasBody) << "no tilting body";
    ASSERT_TRUE(r.gotIn) << "the zone did not put him in";
    EXPECT_TRUE(r.out) << "he was not let out";
    // It drives to its way's end at full speed, and carries him along where he got in.
    EXPECT_GT(r.topSpeed, 0.8f);
    EXPECT_NEAR(r.vehicleEndX, float(sample::kVehicleWayEnd[0]), 40.0f);
    EXPECT_NEAR(r.vehicleEndZ, float(sample::kVehicleWayEnd[1]), 5.0f);
    EXPECT_LT(r.riderOffsetMost, 2.0f) << "he did not keep his place in it";
    // Nose up as it gathers speed, down as it brakes, by a few degrees.
    float const most = float(sample::kVehiclePitchDegrees) * 3.14159265f / 180.0f;
    EXPECT_GT(r.backMost, most / 2) << "no tilt back";
    EXPECT_LT(r.backMost, most * 1.01f);
    EXPECT_GT(r.forwardMost, most / 2) << "no tilt forward";
    EXPECT_LT(r.forwardMost, most * 1.01f);
    // His view went with it: the end wall's top edge, as drawn, where the eye's place puts it,
    // lower on the screen the farther he is carried from it.
    ASSERT_EQ(r.edges.size(), 3u);
    for (auto const& e : r.edges)
        EXPECT_NEAR(e[1], e[2], 3.0f) << "at x " << e[0];
    EXPECT_GT(r.edges[0][0] - r.edges[2][0], 100.0f) << "the view was not carried along";
    EXPECT_GT(r.edges[2][2] - r.edges[0][2], 20.0f);
    EXPECT_TRUE(r.walkingBack) << "the walking display did not come back";
}

} // namespace sampleride
