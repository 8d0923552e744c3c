// On a turret the camera stick turns the gun, not the player: pitch and yaw by the stick times
// the camera speed, scaled to the frame's length, with the last shot's kick; the gun's limits
// hold; the player's own view stays where it was.
#include "HudTestSupport.h"

#include "gameplay/vehicles/VehicleFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace hudtest;

struct HudTurretCameraTest : TurretWorld {
    Hud hud{ReferenceScreen()};
};

} // namespace

TEST_F(HudTurretCameraTest, TheLookTurnsTheMannedGunWithTheShotsKick)
{
    Character* p = Player();
    Seat(p);
    ASSERT_TRUE(p->IsUsingTurret());
    auto* gun = dynamic_cast<Turret*>(p->GetCurrentWeapon());
    ASSERT_NE(gun, nullptr);
    hud.AttachCharacter(p);
    float const yaw = p->GetRotation().Y;
    float const k = hud.m_cameraSpeedFactor;

    // A 33.3 ms frame: stick up (negative pitch input lifts the gun) and right.
    hud.m_cameraInput = {-0.5f, 1.0f};
    hud.UpdateCameraMovement(33, false);
    EXPECT_NEAR(gun->m_pitch, 0.5f * k * 33 / 33.333332f, 1e-5f);
    EXPECT_NEAR(gun->m_yaw, 1.0f * k * 33 / 33.333332f, 1e-5f);
    EXPECT_FLOAT_EQ(p->GetRotation().Y, yaw) << "the player does not turn";
    EXPECT_EQ(hud.m_cameraPitch, 0.0f);

    // A shot's kick goes into the gun once.
    gun->ResetTurretRotation();
    hud.m_cameraInput = {0, 0};
    p->SetRecoil(0, 0.02f);
    p->SetRecoil(1, 0.01f);
    hud.UpdateCameraMovement(66, false);
    EXPECT_NEAR(gun->m_yaw, 0.02f * 66 / 33.333332f, 1e-5f);
    EXPECT_NEAR(gun->m_pitch, -0.01f * 66 / 33.333332f, 1e-5f);
    EXPECT_EQ(p->GetRecoil(0), 0.0f);
    EXPECT_EQ(p->GetRecoil(1), 0.0f);

    // A long push stops at the gun's limit.
    for (int i = 0; i < 200; ++i) {
        hud.m_cameraInput = {0.0f, 1.0f};
        hud.UpdateCameraMovement(33, false);
    }
    EXPECT_FLOAT_EQ(gun->m_yaw, gun->m_yawLimit);
}
