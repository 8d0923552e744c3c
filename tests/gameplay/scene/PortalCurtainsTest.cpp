// What the portal walk hangs on the portals it passes: curtains between rooms of different
// curtain levels (a shade over an opening into a darker room, a fill plus a glow over one into
// a brighter room, by the camera's distance, the glow also by whether anything stands between
// the eye and the opening; none between rooms of one level, close to the portal or switched
// off), and with the debug switch on the portals' outlines.
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"

#include "Scene/Manager/PortalCurtains.h"
#include "Scene/Manager/SceneSettings.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Scene/Rooms/ScenePortal.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using lumora::core::triangle3df;
using lumora::core::vector3df;
using Structs::RoomDescriptor;

namespace {

struct Recorded {
    PortalCurtains::Type type;
    std::array<vector3df, 4> corners;
    lumora::video::SColor colour;
};

class Recorder : public PortalCurtains {
public:
    void RegisterCurtain(Type type, vector3df const* corners, lumora::video::SColor const& colour) override
    {
        curtains.push_back({type, {corners[0], corners[1], corners[2], corners[3]}, colour});
    }
    bool CollideRay(vector3df const&, vector3df const&, triangle3df& hit) override
    {
        ++rays;
        if (blocked)
            hit = triangle3df(vector3df(400, -1000, -1000), vector3df(400, 1000, 0), vector3df(400, -1000, 1000));
        return blocked;
    }

    std::vector<Recorded> curtains;
    int rays = 0;
    bool blocked = false;
};

RoomDescriptor Descriptor(int level)
{
    RoomDescriptor d;
    d.words[RoomDescriptor::k_curtainLevel] = level;
    d.words[RoomDescriptor::k_curtain1R] = 200;
    d.words[RoomDescriptor::k_curtain1G] = 100;
    d.words[RoomDescriptor::k_curtain1B] = 50;
    d.words[RoomDescriptor::k_curtain2A] = 240;
    d.words[RoomDescriptor::k_curtain2R] = 10;
    d.words[RoomDescriptor::k_curtain2G] = 20;
    d.words[RoomDescriptor::k_curtain2B] = 30;
    return d;
}

class PortalCurtainsTest : public roomlevel::NullScene {
protected:
    // Rooms "a" (camera side) and "b" joined by a portal at x = 500, of curtain levels near
    // and far; the camera in front of the portal at distance d, looking through it.
    void Level(int nearLevel, int farLevel)
    {
        level = std::make_unique<roomlevel::Builder>(roomlevel::Builder{*manager});
        level->Room("a", 0, 0);
        level->Room("b", 1, 0);
        level->Portal("a", "b", 0, 0, 1, 0);
        manager->CreateRooms(level->root.get());
        manager->CreatePortals(level->root.get());
        a = manager->PickRoomByName("room_a");
        b = manager->PickRoomByName("room_b");
        ASSERT_TRUE(a && b);
        RoomDescriptor const defaults;
        a->InitDescriptor(Descriptor(nearLevel), defaults, nullptr);
        b->InitDescriptor(Descriptor(farLevel), defaults, nullptr);
        for (int p = 0; p < a->GetNumPortals(); ++p)
            if (a->GetPortal(p)->GetRoom() == b)
                portal = a->GetPortal(p);
        ASSERT_NE(portal, nullptr);
        manager->SetPortalCurtains(&recorder);
    }
    void Frames(float distance, int frames)
    {
        vector3df const centre = portal->GetCenter();
        roomlevel::Camera(*manager, centre - vector3df(distance, 0, 0), centre + vector3df(3000, 0, 0));
        for (int f = 0; f < frames; ++f) {
            recorder.curtains.clear();
            manager->CollectVisibleRooms(a);
        }
    }
    std::vector<Recorded> const& Curtains() const { return recorder.curtains; }

    void TearDown() override
    {
        level.reset();
        roomlevel::NullScene::TearDown();
    }

    std::unique_ptr<roomlevel::Builder> level;
    Recorder recorder;
    SceneRoom* a = nullptr;
    SceneRoom* b = nullptr;
    ScenePortal* portal = nullptr;
};

struct StrengthCase {
    const char* name;
    int nearLevel, farLevel;
    float distance;
    // The fill or shade curtain expected (none when count is 0).
    int count;
    PortalCurtains::Type type;
    int alpha, red, green, blue;
};

class PortalCurtainStrength : public PortalCurtainsTest, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(PortalCurtainStrength, FollowsTheCameraDistance)
{
    StrengthCase const& c = GetParam();
    recorder.blocked = true; // no glow: only the fill or shade curtain
    Level(c.nearLevel, c.farLevel);
    Frames(c.distance, 1);
    ASSERT_EQ(static_cast<int>(Curtains().size()), c.count);
    if (c.count == 0)
        return;
    Recorded const& r = Curtains().front();
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(static_cast<int>(r.colour.getAlpha()), c.alpha);
    EXPECT_EQ(static_cast<int>(r.colour.getRed()), c.red);
    EXPECT_EQ(static_cast<int>(r.colour.getGreen()), c.green);
    EXPECT_EQ(static_cast<int>(r.colour.getBlue()), c.blue);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(r.corners[i], portal->GetCorners()[i]) << "over the portal quad";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortalCurtainStrength,
    ::testing::Values(
        StrengthCase{"SameLevel", 1, 1, 12500, 0, PortalCurtains::k_blend, 0, 0, 0, 0},
        StrengthCase{"CloserThan500", 0, 1, 400, 0, PortalCurtains::k_blend, 0, 0, 0, 0},
        // (12500 - 500) / 12000 = 1: the far room's first colour in full.
        StrengthCase{"TowardsLightAtFullStrength", 0, 1, 12500, 1, PortalCurtains::k_additive, 255, 200, 100, 50},
        StrengthCase{"TowardsLightBeyondFullStrength", 0, 1, 30000, 1, PortalCurtains::k_additive, 255, 200, 100, 50},
        // t = 0.5: the colour halved, truncated.
        StrengthCase{"TowardsLightHalfway", 0, 1, 6500, 1, PortalCurtains::k_additive, 255, 100, 50, 25},
        // Into shade only the second colour's alpha follows the distance.
        StrengthCase{"TowardsShadeHalfway", 2, 1, 6500, 1, PortalCurtains::k_blend, 120, 10, 20, 30}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(PortalCurtainsTest, TheGlowEasesInWhileTheOpeningIsClearAndOutOnceSomethingBlocksIt)
{
    Level(0, 1);
    // The ray finds the way clear: the glow eases in over the frames, full at 5000 units.
    Frames(5000, 40);
    EXPECT_GT(recorder.rays, 0);
    ASSERT_EQ(Curtains().size(), 2u);
    Recorded const& glow = Curtains()[1];
    EXPECT_EQ(glow.type, PortalCurtains::k_glow);
    float const v = portal->GetVisibility();
    EXPECT_GT(v, 0.9f);
    EXPECT_EQ(static_cast<int>(glow.colour.getRed()), static_cast<int>(v * 200.0f));
    vector3df const centre = portal->GetCenter();
    for (std::size_t i = 0; i < 4; ++i) {
        vector3df const want = centre + (portal->GetCorners()[i] - centre) * 4.5f;
        EXPECT_LT((glow.corners[i] - want).getLength(), 1e-3f) << "scaled 4.5 times about the centre";
    }

    // Something between the eye and the opening: the glow fades out, the fill stays.
    recorder.blocked = true;
    Frames(5000, 60);
    EXPECT_LT(portal->GetVisibility(), 0.01f);
    ASSERT_EQ(Curtains().size(), 1u);
    EXPECT_EQ(Curtains()[0].type, PortalCurtains::k_additive);

}

TEST_F(PortalCurtainsTest, ARoomDarkerThanTheCamerasNeverGlowsAndCastsNoRay)
{
    Level(1, 0);
    Frames(5000, 40);
    EXPECT_EQ(recorder.rays, 0);
    ASSERT_EQ(Curtains().size(), 1u);
    EXPECT_EQ(Curtains()[0].type, PortalCurtains::k_blend);
}

TEST_F(PortalCurtainsTest, SwitchedOffThereAreNone)
{
    DeviceProfile profile;
    profile.curtains = false;
    SceneSettings::Install(&profile);
    Level(0, 1);
    Frames(12500, 10);
    EXPECT_TRUE(Curtains().empty());
    SceneSettings::Install(nullptr);
}

// With the portal debug switch on, every portal the walk passes through is outlined in the
// frame's debug queue: its quad in green, then its box in dark green.
TEST_F(PortalCurtainsTest, TheDebugSwitchOutlinesThePortalsWalked)
{
    DeviceProfile profile;
    SceneSettings::Install(&profile);
    Level(1, 1);
    Frames(3000, 1);
    EXPECT_TRUE(manager->GetDebugItems3D().empty()) << "switched off";
    profile.debugPortals = true;
    Frames(3000, 1);
    auto const& items = manager->GetDebugItems3D();
    ASSERT_EQ(items.size(), 5u);
    auto const& c = portal->GetCorners();
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].type, CustomSceneManager::SDebugListItem::k_line);
        EXPECT_EQ(items[i].lineStart, c[i]);
        EXPECT_EQ(items[i].lineEnd, c[(i + 1) % 4]);
        EXPECT_EQ(items[i].colour.color, 0xFF00FF00u);
    }
    EXPECT_EQ(items[4].type, CustomSceneManager::SDebugListItem::k_box);
    EXPECT_EQ(items[4].colour.color, 0xFF007F00u);
    // Turned away, no portal is walked and none is outlined.
    manager->FlushRenderDebug();
    roomlevel::Camera(*manager, portal->GetCenter() - vector3df(3000, 0, 0), portal->GetCenter() - vector3df(9000, 0, 0));
    manager->CollectVisibleRooms(a);
    EXPECT_TRUE(manager->GetDebugItems3D().empty());
    SceneSettings::Install(nullptr);
}

} // namespace
