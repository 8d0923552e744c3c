// The game's character as the level services see it: its weapons, rounds, reserves, grenades and
// melee switch go through a checkpoint and come back as they were, launchers included; its
// health and how long it has lain dead answer the level's queries.
#include "CharacterFixture.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "Level/LevelCharacter.h"
#include "Level/WorldCheckPoint.h"
#include "support/TempDir.h"

namespace {

// A carried weapon whose rounds the checkpoint writes back.
struct CheckPointRifle : TestRifle {
    // Rounds go into the plain magazine field, which the fixture also sets and reads directly.
    void SetMagazineAmmo(int rounds) override { magazine = rounds; }
    bool IsLauncher() const override { return launcher; }
    bool launcher = false;
};

struct CharacterCheckPoint : CharacterWorld {
    // reserve is indexed by ammo type and grenades by grenade type. Entries left out of an
    // initializer are 0, so {} means no reserves at all.
    struct Kit {
        int rifleRounds, launcherRounds, current;
        std::vector<bool> unlocked;
        int reserve[Character::kAmmoTypes];
        int grenades[2];
        bool melee;
    };
    // Loaded rounds live in the fixture's two weapons and not in the character, so SetWeapons has
    // to hand it those weapons before a checkpoint can see them.
    void Equip(Character& c, Kit const& k)
    {
        rifle.magazine = k.rifleRounds;
        launcher.magazine = k.launcherRounds;
        c.SetCurrentWeaponIndex(k.current);
        CharacterInventory(c).SetUnlockFlags(k.unlocked);
        for (int t = 0; t < Character::kAmmoTypes; ++t)
            CharacterInventory(c).SetAmmo(t, k.reserve[t]);
        c.SetNumGrenades(k.grenades[0], 0);
        c.SetNumGrenades(k.grenades[1], 1);
        c.SetCanUseMelee(k.melee);
    }
    void ExpectKit(Character& c, Kit const& k)
    {
        EXPECT_EQ(rifle.magazine, k.rifleRounds);
        EXPECT_EQ(launcher.magazine, k.launcherRounds) << "the launcher's loaded round stays loaded";
        EXPECT_EQ(c.GetCurrentWeaponIndex(), k.current);
        EXPECT_EQ(CharacterInventory(c).UnlockFlags(), k.unlocked);
        for (int t = 0; t < Character::kAmmoTypes; ++t)
            EXPECT_EQ(c.GetReserveAmmo(t), k.reserve[t]) << "type " << t;
        EXPECT_EQ(c.GetNumGrenades(0), k.grenades[0]);
        EXPECT_EQ(c.GetNumGrenades(1), k.grenades[1]);
        EXPECT_EQ(c.CanUseMelee(), k.melee);
    }

    CheckPointRifle rifle, launcher;
    vntest::TempDir saves;
};

TEST_F(CharacterCheckPoint, ThePlayersKitComesBackAsItWasSaved)
{
    Character* c = Player();
    rifle.ammoType = 1;
    launcher.ammoType = 5;
    launcher.launcher = true;
    c->SetWeapons({&rifle, &launcher});
    WorldCheckPoint checkpoint(world, saves.Path() + "/");
    // The rifle's type 1 has a reserve of 60 and the launcher's type 5 one of 3; the 9 of type 7
    // belong to neither weapon and have to survive too.
    Kit const saved{17, 1, 1, {true, true}, {0, 60, 0, 0, 0, 3, 0, 9}, {2, 1}, false};
    Equip(*c, saved);
    // The cooldown is cleared before each save, so that it cannot hold the save back.
    world.SetCheckPointCooldown(0);
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, false));

    // Each part of the kit is changed before loading, so a part that the load leaves out shows up
    // as a difference.
    Equip(*c, Kit{0, 0, 0, {true, false}, {}, {0, 0}, true});
    ASSERT_TRUE(checkpoint.LoadCheckPointFile(false));
    ExpectKit(*c, saved);
    // A second round trip changes nothing either.
    world.SetCheckPointCooldown(0);
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, false));
    ASSERT_TRUE(checkpoint.LoadCheckPointFile(false));
    ExpectKit(*c, saved);
}

TEST_F(CharacterCheckPoint, AWeaponIndexOutsideTheKitMeansNoWeapon)
{
    Character* c = Player();
    c->SetWeapons({&rifle});
    CheckPointPlayer& side = *c;
    // The kit holds one weapon, so 0 is its one valid index, and 3 is turned into -1 rather than
    // kept.
    side.SetCurrentWeaponIndex(3);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), -1);
    // A write to a weapon that is not there is dropped, and each query about one has its own
    // neutral answer: 0 rounds, no launcher, ammo type -1.
    side.SetLoadedRoundsAt(5, 9);
    EXPECT_EQ(side.GetLoadedRoundsAt(5), 0);
    EXPECT_FALSE(side.IsLauncherAt(-1));
    EXPECT_EQ(side.GetAmmoTypeAt(2), -1);
    // The reserves are types 0 to 7, so 8 is the first one outside.
    side.SetReserveAmmo(8, 4);
    EXPECT_EQ(side.GetReserveAmmo(8), 0);
    side.SetGrenadeCount(-3, 0);
    EXPECT_EQ(side.GetGrenadeCount(0), 0) << "never below none";
}

TEST_F(CharacterCheckPoint, ADeadCharacterAgesAsACorpse)
{
    Character* s = Soldier();
    LevelCharacter const& level = *s;
    EXPECT_EQ(AsLevelCharacter(s), &level);
    EXPECT_EQ(level.GetCurrentHealth(), s->GetHealthPoints());
    EXPECT_EQ(level.GetFullHealth(), static_cast<float>(s->GetMaxHealthPoints()));
    EXPECT_EQ(level.GetDeathTime(), -1);
    EXPECT_EQ(level.GetCorpseOrder(), -1) << "alive";
    world.SetTime(500);
    s->SetHealthPoints(0.0f);
    // The corpse's age is the world's time less this stamp: 500 - 200 = 300, and later 900 - 200 =
    // 700.
    s->SetDeathStamp(200);
    EXPECT_EQ(level.GetDeathTime(), 200);
    EXPECT_EQ(level.GetCorpseOrder(), 300);
    world.SetTime(900);
    EXPECT_EQ(level.GetCorpseOrder(), 700) << "older with time";
}

} // namespace
