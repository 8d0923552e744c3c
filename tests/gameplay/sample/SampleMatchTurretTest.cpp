// The sample match's mounted guns: the host's player, pulled back by the move stick from where he
// spawned, walks into the nearer gun's zone and mounts it; the HUD tells the ammunition panel
// "turretMode" and the gun is his weapon. The exit button lets him go with "turretMode" false.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMissionFixture.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Weapons/Weapon.h"
#include "World/World.h"
#include "World/Objects/GameObjectManager.h"
#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

// Named apart: the sample tests share unity batches.
namespace samplematchturret {

namespace sample = vntools::sample;

class SampleMatchTurret : public sampletest::SampleMission {
protected:
    void TearDown() override
    {
        mLink.reset();
        SampleMission::TearDown();
    }
    std::unique_ptr<sampletest::LoopbackLink> mLink;
};

// The ammunition panel's "turretMode" as its movie holds it (-1: not set).
int TurretMode(Hud& hud)
{
    auto const* panel = dynamic_cast<HUDControlSWF const*>(hud.GetEngine()->FindControlByName("weapon_selector"));
    auto const* clip = panel ? dynamic_cast<HudClipVecta const*>(panel->GetClip()) : nullptr;
    if (!clip)
        return -2;
    vecta::ASValue const v = clip->GetHandle().getMember("turretMode");
    return v.isUndefined() ? -1 : (v.toBool() ? 1 : 0);
}

TEST_F(SampleMatchTurret, WalkingBackFromTheSpawnMountsTheNearerGunAndItsExitButtonLetsHimGo)
{
    mLink = std::make_unique<sampletest::LoopbackLink>(*mGame);
    std::string why;
    ASSERT_TRUE(sampletest::HostSampleMatchAndSpawn(*mGame, why)) << why;
    Gameplay* gameplay = mGame->Game();
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    Character* player = Character::Cast(gameplay->GetWorld()->GetPlayer());
    GameObjectManager* objects = gameplay->GetWorld()->GetGameObjectManager();
    ASSERT_TRUE(hud && hud->GetEngine() && player && objects);
    // Both guns stand in the level (no mode took them for its own objects).
    for (char const* name : sample::kMatchTurretNames)
        EXPECT_NE(objects->GetGameObjectByName(name), nullptr) << name;
    GameObject::vec3 const start = player->GetPosition();
    int const side = start.X < float(sample::kMatchSpawnX[0][0] + sample::kMatchSpawnX[1][0]) / 2 ? 0 : 1;
    EXPECT_NE(TurretMode(*hud), 1) << "on a gun from the start";

    // The stick pulled back, held until he is on the gun behind him (a match keeps him off the
    // tiles it finds unwalkable: a body that walled itself in went nowhere).
    sampletest::Fingers fingers(*mGame);
    auto const onHud = [](std::array<int, 2> p, int dy) {
        return sampletest::HudOnScreen(static_cast<float>(p[0]), static_cast<float>(p[1] + dy));
    };
    std::uint32_t const finger = fingers.Down(onHud(sample::kHudMoveStick, 0));
    fingers.Frames(1);
    fingers.Move(finger, onHud(sample::kHudMoveStick, sample::kHudStickReach));
    for (int frame = 0; frame < 300 && !player->IsUsingTurret(); ++frame)
        mGame->Frame();
    fingers.Up(finger, onHud(sample::kHudMoveStick, sample::kHudStickReach));
    fingers.Frames(10);
    GameObject::vec3 const at = player->GetPosition();
    ASSERT_TRUE(player->IsUsingTurret()) << "from x " << start.X << " z " << start.Z << " to x " << at.X << " z " << at.Z;
    EXPECT_LT(std::fabs(at.X - float(sample::kMatchTurretX[side])), 20.0f) << "not at the gun behind him";
    auto const* gun = dynamic_cast<Weapon const*>(player->GetCurrentWeapon());
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->m_weaponId, sample::kTurretWeaponId);
    EXPECT_EQ(TurretMode(*hud), 1);

    fingers.Tap(onHud(sample::kHudExitTurretButton, 0));
    for (int i = 0; i < 120 && player->IsUsingTurret(); ++i)
        mGame->Frame();
    EXPECT_FALSE(player->IsUsingTurret()) << "the exit button did not let him go";
    EXPECT_EQ(TurretMode(*hud), 0);
}

} // namespace samplematchturret
