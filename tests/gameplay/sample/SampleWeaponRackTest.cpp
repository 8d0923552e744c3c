// The sample's weapon rack in room b: the player who walks up to it sees its button on the HUD
// and, tapping it, exchanges the weapon in his hands for the carbine on it, his weapon and its
// magazine's rounds taking the button's place; the carbine comes loaded from the rack's rounds,
// the rest in his reserve; the next visit's tap exchanges them back, each weapon with the rounds
// it was left with.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponRack.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>


namespace weaponrack {
namespace {

namespace sample = vntools::sample;
using sampletest::SampleMission;
using vec3 = lumora::core::vector3df;

constexpr int kFramesPerSecond = 30;

void StandAt(Character& player, float x, float z)
{
    player.SetPosition(vec3(x, player.GetPosition().Y, z));
    player.UpdateFloor(false);
}

class SampleWeaponRack : public SampleMission {
protected:
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            mGame->Frame();
    }
    // Up to the rack, and its button's event (6, as a tap on it raises: the null driver has no
    // screen to tap; the Mesa test taps it); false when no button came up.
    bool Visit(Character& player, bool tap = true)
    {
        float const x = static_cast<float>(sample::kWeaponRackPosition[0]), z = static_cast<float>(sample::kWeaponRackPosition[1]);
        StandAt(player, x - 300.0f, z + 200.0f);
        Frames(5);
        StandAt(player, x, z);
        Frames(kFramesPerSecond / 2);
        auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
        HUDControl* button = hud ? hud->GetWeaponRackButton(0) : nullptr;
        if (!button || !button->IsVisible() || !button->IsActive() || hud->GetRackButton(0).weapon < 0)
            return false;
        if (tap) {
            hud->SetEvent(6);
            Frames(kFramesPerSecond / 2);
        }
        return true;
    }
};

TEST_F(SampleWeaponRack, ItExchangesTheWeaponInHisHandsForTheCarbineAndBackEachWithItsRounds)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    auto* rack = dynamic_cast<WeaponRack*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kWeaponRackName));
    ASSERT_NE(rack, nullptr);
    Weapon* rifle = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    ASSERT_EQ(rifle->GetWeaponId(), sample::kRifleWeaponId);
    ASSERT_NE(rifle->m_iconFrame, sample::kCarbineIconFrame) << "the rack could not tell the two apart";
    ASSERT_EQ(rack->GetWeaponIdFromButton(0), sample::kCarbineWeaponId);
    // Into room b, then some rounds out of his magazine so that what he leaves is his own.
    for (float at : {900.0f, 1100.0f}) {
        StandAt(*player, at, 500.0f);
        mGame->Frame();
    }
    constexpr int kLeft = 17;
    rifle->SetAmmo(kLeft);
    int const rifleReserve = player->GetReserveAmmo(sample::kRifleAmmoType);

    // Away from it nothing happens.
    StandAt(*player, static_cast<float>(sample::kWeaponRackPosition[0]) - 300.0f, static_cast<float>(sample::kWeaponRackPosition[1]) + 200.0f);
    Frames(kFramesPerSecond);
    EXPECT_EQ(player->GetCurrentWeapon(), rifle) << "exchanged from afar";

    // At it, without a tap, nothing is exchanged.
    ASSERT_TRUE(Visit(*player, false)) << "no button at the rack";
    Frames(kFramesPerSecond);
    EXPECT_EQ(player->GetCurrentWeapon(), rifle) << "exchanged without a tap";

    ASSERT_TRUE(Visit(*player));
    Weapon* carbine = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
    ASSERT_NE(carbine, nullptr);
    ASSERT_EQ(carbine->GetWeaponId(), sample::kCarbineWeaponId) << "no exchange at the rack";
    EXPECT_EQ(carbine->GetAmmo(), sample::kCarbineMagazine) << "the carbine comes loaded from the rack's rounds";
    EXPECT_EQ(player->GetReserveAmmo(sample::kCarbineAmmoType), sample::kWeaponRackRounds - sample::kCarbineMagazine);
    EXPECT_EQ(rifle->GetAmmo(), 0) << "the rifle's rounds went with it";
    EXPECT_EQ(player->GetReserveAmmo(sample::kRifleAmmoType), rifleReserve) << "his reserve is his own";
    EXPECT_EQ(rack->GetWeaponIdFromButton(0), sample::kRifleWeaponId) << "the button does not show what he left";
    EXPECT_EQ(rack->GetWeaponFrameFromButton(0), rifle->m_iconFrame);
    EXPECT_EQ(rack->GetButtonAmmo(0), kLeft);
    // The HUD's button shows it too: the rack refreshed its buttons with the exchange.
    auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->GetWeaponRackButton(0), nullptr);
    EXPECT_EQ(hud->GetWeaponRackButton(0)->GetAnimFrame(), rifle->m_iconFrame) << "the HUD's button still shows the carbine";
    ASSERT_NE(hud->GetWeaponRackButton(1), nullptr);
    EXPECT_EQ(hud->GetWeaponRackButton(1)->GetAnimFrame(), sample::kLauncherIconFrame) << "the second button";
    // Still standing there, without another tap: no second exchange.
    Frames(kFramesPerSecond);
    EXPECT_EQ(player->GetCurrentWeapon(), carbine);

    // Some carbine rounds fired, then back: the rifle with its rounds, the carbine on the button
    // with what was left in its magazine.
    constexpr int kCarbineLeft = 8;
    carbine->SetAmmo(kCarbineLeft);
    ASSERT_TRUE(Visit(*player));
    ASSERT_EQ(player->GetCurrentWeapon(), rifle) << "no exchange back";
    EXPECT_EQ(rifle->GetAmmo(), kLeft);
    EXPECT_EQ(carbine->GetAmmo(), 0);
    EXPECT_EQ(rack->GetWeaponIdFromButton(0), sample::kCarbineWeaponId);
    EXPECT_EQ(rack->GetWeaponFrameFromButton(0), sample::kCarbineIconFrame);
    EXPECT_EQ(rack->GetButtonAmmo(0), kCarbineLeft);
    EXPECT_EQ(player->GetReserveAmmo(sample::kCarbineAmmoType), sample::kWeaponRackRounds - sample::kCarbineMagazine)
        << "the reserve stays his";
}

} // namespace
} // namespace weaponrack
