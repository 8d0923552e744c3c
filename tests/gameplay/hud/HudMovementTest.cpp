#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "vntools/CustomHudFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace hudtest;
using vntools::gamedata::HudLayoutControl;
using V = HUDControl::Vec;

namespace {

// A HUD whose layout holds the movement stick (radius 100, dead zone 10) at (200, 400).
struct HudMovement : CharacterWorld {
    Hud hud{ReferenceScreen()};
    Tracker tracker;
    int now = 0;

    void SetUp() override
    {
        ASSERT_TRUE(hud.LoadLayoutList(vntools::gamedata::HudLayoutListFile({1}, {2})));
        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        root.children.push_back(StickLayout("Thumbstick_move"));
        std::string bytes = vntools::gamedata::HudLayoutFile(root);
        BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
        DataStream stream(buffer, DataStream::kLittleEndian);
        ASSERT_TRUE(engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0)));
        hud.SetEngine(std::move(engine));
    }
    void Frame(int ms = 100)
    {
        now += ms;
        tracker.update(now);
        hud.GetEngine()->Update(ms);
        hud.UpdateMovementControls(ms);
    }
};

} // namespace

TEST_F(HudMovement, ATouchOnTheStickMovesThePlayer)
{
    Character* player = Player();
    hud.AttachCharacter(player);
    Frame();
    EXPECT_FALSE(player->IsMoving());

    tracker.touchBegan({200, 400}, 1);
    Frame();
    // Half a deflection to the right: half speed sideways.
    tracker.touchMoved({255, 400}, 1);
    Frame();
    EXPECT_NEAR(player->m_moveInput.X, 0.5f, 1e-5f);
    EXPECT_NEAR(player->m_moveInput.Z, 0.0f, 1e-5f);
    EXPECT_TRUE(player->IsMoving());
    EXPECT_NEAR(hud.m_previousMoveMagnitude, 0.5f, 1e-5f);

    // Pushed beyond the rim diagonally: never faster than a full stick.
    tracker.touchMoved({320, 280}, 1);
    Frame();
    float const speed = std::sqrt(player->m_moveInput.X * player->m_moveInput.X + player->m_moveInput.Z * player->m_moveInput.Z);
    EXPECT_NEAR(speed, 1.0f, 1e-5f);
    EXPECT_GT(player->m_moveInput.Z, 0.0f);

    hud.m_invertMoveX = true;
    Frame();
    EXPECT_LT(player->m_moveInput.X, 0.0f);

    // The joystick switched off stops the player at once and ignores the stick.
    hud.ActivateJoystick(false);
    EXPECT_FALSE(player->IsMoving());
    Frame();
    EXPECT_EQ(player->m_moveInput.X, 0.0f);
    hud.ActivateJoystick(true);

    tracker.touchEnded({320, 280}, 1);
    Frame();
    EXPECT_EQ(hud.GetMoveJoystickValue(), V(0, 0));
    EXPECT_FALSE(player->IsMoving());
}

namespace {

// The movement stick and, at (760, 400), the camera stick.
struct HudLooking : HudMovement {
    void SetUp() override
    {
        ASSERT_TRUE(hud.LoadLayoutList(vntools::gamedata::HudLayoutListFile({1}, {2})));
        auto engine = std::make_unique<HUDEngine>(hud, &tracker);
        HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        root.children.push_back(StickLayout("Thumbstick_move"));
        HudLayoutControl camera = StickLayout("Thumbstick_camera");
        camera.children[0].x = 760;
        root.children.push_back(camera);
        std::string bytes = vntools::gamedata::HudLayoutFile(root);
        BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
        DataStream stream(buffer, DataStream::kLittleEndian);
        ASSERT_TRUE(engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0)));
        hud.SetEngine(std::move(engine));
    }
    void Look(int ms = 100)
    {
        now += ms;
        tracker.update(now);
        hud.UpdateControls(ms, false);
    }
};

} // namespace

TEST_F(HudLooking, TheCameraStickTurnsThePlayerAndTiltsTheViewWithinItsLimits)
{
    Character* player = Player();
    hud.AttachCharacter(player);
    float const yaw = player->GetRotation().Y;
    tracker.touchBegan({760, 400}, 1);
    Look();
    // Half a deflection to the right: the yaw grows by 0.5 x 0.13 a frame.
    tracker.touchMoved({815, 400}, 1);
    Look();
    EXPECT_NEAR(player->GetRotation().Y, yaw + 0.5f * 0.13f, 1e-5f);
    EXPECT_NEAR(hud.m_lastCameraInput.Y, 0.5f, 1e-5f);
    hud.Update(100);
    EXPECT_NEAR(hud.m_swayOffset.X, -15.0f * 0.5f, 1e-4f) << "the HUD drifts against the look";
    // Down: the stick's y is taken away from the pitch, never past the limit.
    tracker.touchMoved({760, 500}, 1);
    for (int i = 0; i < 40; ++i)
        Look();
    EXPECT_NEAR(hud.m_cameraPitch, -1.3962634f, 1e-5f);
    hud.m_invertY = true;
    for (int i = 0; i < 40; ++i)
        Look();
    EXPECT_NEAR(hud.m_cameraPitch, 1.2217305f, 1e-5f);
    tracker.touchEnded({760, 500}, 1);
    Look();
    Look();
    float const still = player->GetRotation().Y;
    Look();
    EXPECT_EQ(player->GetRotation().Y, still) << "let go, the view stays";
}
