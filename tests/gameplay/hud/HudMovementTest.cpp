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
