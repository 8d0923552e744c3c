// On Mesa, the played sample's supply point (an unmarked zone): the player stepping into it is
// handed a fresh rifle by the level, once. Whatever he held, the rifle is in his hands with a
// full magazine, his launcher still his, and his body takes it and stands again (the action does
// not hang on).
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Weapons/Weapon.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;

struct Handed {
    std::string missing;
    int rifleIndex = -1, launcherIndex = -1, maxAmmo = -1;
    int heldBefore = -1;
    bool receivedOutside = true;
    int heldOutside = -1, ammoOutside = -1;
    bool receivedInside = false, stillReceiving = true;
    int heldInside = -1, ammoInside = -1, unlockedInside = -1;
    bool rifleUnlocked = false, launcherUnlocked = false;
    bool receivedAgain = true;
    int ammoAgain = -1;
};

// The player, with the rifle's magazine down to three rounds and the launcher in hand or not,
// stood beside the supply point, in it, out and in again.
Handed HandedAtTheSupplyPoint(SampleGame& game, bool launcherInHand)
{
    Handed h;
    Character* player = sampletest::FindMissionInPlay(game).player;
    if (!player) {
        h.missing = "no player";
        return h;
    }
    CharacterInventory inventory(*player);
    for (int i = 0; i < inventory.WeaponCount(); ++i)
        if (Weapon const* w = inventory.WeaponAt(i); w && w->GetWeaponId() == sample::kRifleWeaponId)
            h.rifleIndex = i;
    Weapon* rifle = h.rifleIndex >= 0 ? inventory.WeaponAt(h.rifleIndex) : nullptr;
    h.launcherIndex = h.rifleIndex == 0 ? 1 : 0;
    if (!rifle || !inventory.IsIdWeaponUnlocked(h.launcherIndex)) {
        h.missing = !rifle ? "no rifle" : "no launcher";
        return h;
    }
    h.maxAmmo = rifle->GetMaxAmmo();
    // n frames; true when the player was receiving a weapon in any of them.
    auto frames = [&](int n) {
        bool receiving = false;
        for (int i = 0; i < n; ++i) {
            game.Frame();
            receiving = receiving || player->CurrentAction() == Character::ACTION_RECEIVE_WEAPON;
        }
        return receiving;
    };
    auto standAt = [&](float x, float z) {
        player->SetPosition({x, player->GetPosition().Y, z});
        player->UpdateFloor(false);
    };
    frames(30);
    rifle->SetAmmo(3);
    if (launcherInHand)
        inventory.PerformAction_SwitchWeapon(h.launcherIndex);
    h.heldBefore = player->GetCurrentWeaponIndex();

    float const x = static_cast<float>(sample::kSupplyPosition[0]);
    float const z = static_cast<float>(sample::kSupplyPosition[1]);
    float const outside = static_cast<float>(sample::kSupplyZoneSize);
    standAt(x - outside, z);
    h.receivedOutside = frames(10);
    h.heldOutside = player->GetCurrentWeaponIndex();
    h.ammoOutside = rifle->GetAmmo();

    standAt(x, z);
    h.receivedInside = frames(10);
    h.stillReceiving = player->CurrentAction() == Character::ACTION_RECEIVE_WEAPON;
    h.heldInside = player->GetCurrentWeaponIndex();
    h.ammoInside = rifle->GetAmmo();
    h.unlockedInside = inventory.UnlockedCount();
    h.rifleUnlocked = inventory.IsIdWeaponUnlocked(h.rifleIndex);
    h.launcherUnlocked = inventory.IsIdWeaponUnlocked(h.launcherIndex);

    rifle->SetAmmo(3);
    standAt(x - outside, z);
    frames(10);
    standAt(x, z);
    h.receivedAgain = frames(10);
    h.ammoAgain = rifle->GetAmmo();
    return h;
}

TEST(SampleSupplyMesa, TheSupplyPointHandsThePlayerAFullRifleOnceWhateverHeHeld)
{
    for (bool const launcherInHand : {false, true}) {
        SCOPED_TRACE(launcherInHand ? "launcher in hand" : "rifle in hand");
        Handed h;
        sampletest::MesaRun const run =
            sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { h = HandedAtTheSupplyPoint(game, launcherInHand); });
        if (!run.ready)
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_TRUE(run.played) << run.why;
        ASSERT_TRUE(h.missing.empty()) << h.missing;
        ASSERT_GT(h.maxAmmo, 3);
        ASSERT_EQ(h.heldBefore, launcherInHand ? h.launcherIndex : h.rifleIndex);

        // Beside the point, outside it: nothing is handed.
        EXPECT_FALSE(h.receivedOutside);
        EXPECT_EQ(h.heldOutside, h.heldBefore);
        EXPECT_EQ(h.ammoOutside, 3);

        // Inside: the rifle in his hands, full; the launcher stays his.
        EXPECT_TRUE(h.receivedInside) << "the player never took the weapon";
        EXPECT_FALSE(h.stillReceiving) << "the hand-over never ended";
        EXPECT_EQ(h.heldInside, h.rifleIndex);
        EXPECT_EQ(h.ammoInside, h.maxAmmo);
        EXPECT_TRUE(h.rifleUnlocked);
        EXPECT_TRUE(h.launcherUnlocked);
        EXPECT_EQ(h.unlockedInside, sample::kPlayerUnlockedWeapons);

        // Out and back in with rounds spent: the point gave once.
        EXPECT_FALSE(h.receivedAgain);
        EXPECT_EQ(h.ammoAgain, 3);
    }
}

} // namespace
