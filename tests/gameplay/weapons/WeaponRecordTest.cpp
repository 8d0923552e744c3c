// A weapon record written by the game-data writer reaches the weapon field by field, and records
// a weapon cannot use are refused whole.
#include "WeaponFixture.h"

#include "World/States/GameObjectState.h"

#include <cmath>
#include <functional>
#include <vector>

using WeaponRecordTest = WeaponWorld;

// Expected numbers can mostly be read as field numbers: field 13 holds 13 and so the aim time is
// 13. Where the weapon stores another unit, the check shows the conversion.
TEST_F(WeaponRecordTest, EveryFieldReachesTheWeaponWithItsConversion)
{
    gd::ObjectRecord r = gd::WeaponRecord("Big_M4", Weapon::CLASS_ASSAULT, 3);
    r.ints[84] = 3;  // trace cycle
    Weapon* w = Give(Player(), r);
    // Changed after w was made, so one record gives a weapon with both flags off, checked further
    // down, and one with both on.
    r.ints[48] = r.ints[49] = 1;
    Weapon* lastStand = Give(Player(), r);
    EXPECT_TRUE(lastStand->AllowsLastStand());
    EXPECT_TRUE(lastStand->m_thirdWeapon);

    // Field n of the generated record holds n unless the writer was given a value.
    EXPECT_FLOAT_EQ(w->m_dampIronSightYawScale, 0.01f);
    EXPECT_FLOAT_EQ(w->m_dampYawSpeedMax, 2.0f);
    EXPECT_FLOAT_EQ(w->m_dampYawSpeedMin, 3.0f);
    EXPECT_EQ(w->m_dampTime, 2);
    EXPECT_FLOAT_EQ(w->m_dampTiltSpeedMin, 7.0f);
    EXPECT_EQ(w->m_accuracyRunning, 150);
    EXPECT_EQ(w->m_accuracyWalking, 120);
    EXPECT_EQ(w->m_accuracyCrouched, 80);
    EXPECT_EQ(w->m_farDistance, 9);
    EXPECT_EQ(w->m_nearDistance, 10);
    EXPECT_EQ(w->m_accuracyNear, 11);
    EXPECT_EQ(w->m_accuracyFar, 12);
    EXPECT_EQ(w->m_aimTime, 13);
    EXPECT_EQ(w->GetAmmoType(), 1);
    EXPECT_EQ(w->m_pickupTypeOther, 15);
    EXPECT_EQ(w->m_pickupType, 16);
    EXPECT_FLOAT_EQ(w->m_backDamageScale, 19.5f);
    // Percent fields are divided by 100 on loading: 21 becomes 0.21, as 41 and 77 become 0.41 and
    // 0.77 below.
    EXPECT_FLOAT_EQ(w->GetPenetration(), 0.21f);
    EXPECT_EQ(w->m_damageNear, 25);
    EXPECT_EQ(w->m_damageFar, 26);
    EXPECT_FLOAT_EQ(w->m_deathImpulseScale, 0.27f);
    EXPECT_EQ(w->m_fireMode, 28);
    EXPECT_EQ(w->m_lockRangeIronSight, 33);
    EXPECT_FALSE(w->m_thirdWeapon);
    EXPECT_FALSE(w->AllowsLastStand());
    EXPECT_EQ(w->m_hitZoneDamageScale, (std::vector<float>{2.0f, 1.0f, 0.5f}));
    EXPECT_EQ(w->m_reserved, 37);
    EXPECT_EQ(w->m_impactCycle, 38);
    EXPECT_FLOAT_EQ(w->GetIronsightFOV(), 0.41f);
    EXPECT_FLOAT_EQ(w->m_lodSwitchHip, 0.51f);
    EXPECT_EQ(w->m_damage, 56);
    EXPECT_EQ(w->m_falloffStart, 57);
    EXPECT_EQ(w->m_damageMin, 59);
    // Field 60 is given 1 by the writer, since 60 pellets would have the record refused; the
    // ammunition type in field 14 is given 1 for the same reason.
    EXPECT_EQ(w->GetPellets(), 1);
    EXPECT_EQ(w->m_magazineSize, 30);
    EXPECT_EQ(w->m_recoilPitchMinStand, 68);
    EXPECT_EQ(w->m_attachmentOverride40, 70);
    // Stored blue, green, red.
    EXPECT_FLOAT_EQ(w->m_muzzleLightColor.X, 73.0f / 255.0f);
    // Fields 71 to 73 hold blue, green and red, so blue ends in Z and red in X, each brought from
    // 0..255 to 0..1.
    EXPECT_FLOAT_EQ(w->m_muzzleLightColor.Z, 71.0f / 255.0f);
    EXPECT_FLOAT_EQ(w->GetRecoilRecovery(), 0.77f);
    EXPECT_EQ(w->m_reloadTime, 79);
    EXPECT_EQ(w->m_settleTime, 80);
    EXPECT_EQ(w->GetRocketType(), 81);
    EXPECT_EQ(w->GetTraceCycle(), 3);
    EXPECT_EQ(w->GetWeaponClass(), Weapon::CLASS_ASSAULT);
    EXPECT_EQ(w->GetWeaponId(), 3);
    // The name is lowered on loading, from Big_M4 to big_m4, so code that compares or joins names
    // must expect lower case.
    EXPECT_EQ(w->GetWeaponName(), "big_m4");
}

// Stance 1, entry 1 must read 100 * 2 + 1 = 201, which is also the radius a new weapon starts
// with. Taking the stored tables as 0, 1, 2, 3 would swap stances 1 and 2, so that 301 came out
// instead.
TEST_F(WeaponRecordTest, ConeTablesAreKeptInStanceOrder)
{
    Weapon* w = Give(Player(), gd::WeaponRecord("m4", 2, 3));
    // The writer's table of stance s holds 100 (s + 1) + entry, stored in order 0, 2, 1, 3.
    for (int s = 0; s < Weapon::kStances; ++s)
        for (int e = 0; e < Weapon::kConeEntries; ++e)
            EXPECT_EQ(w->GetConeTable(s)[static_cast<std::size_t>(e)], 100 * (s + 1) + e) << s << " " << e;
    // The cone starts at the standing hip idle target.
    EXPECT_FLOAT_EQ(w->GetConeRadius(), 201.0f);
}

TEST_F(WeaponRecordTest, LongTablesGiveTheirFirstNineAndFixedValuesAreSixteenSixteen)
{
    gd::ObjectRecord r = gd::WeaponRecord("m4", 2, 3);
    // Field 54 is the table of stance 1. It has eleven entries, two more than a weapon keeps, and
    // the last one kept is entry 8 with the value 8.
    r.intArrays[54] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // In sixteen-sixteen form 1.5 is stored as 1.5 * 65536 = 98304 and must come back as 1.5.
    r.fixedArrays[34] = {1.5};
    Weapon* w = Give(Player(), r);
    EXPECT_EQ(w->GetConeTable(1)[8], 8);
    EXPECT_FLOAT_EQ(w->GetHitZoneDamageScale(0), 1.5f);
    // Zones the record does not list deal plain damage.
    EXPECT_FLOAT_EQ(w->GetHitZoneDamageScale(2), 1.0f);
    // An index below the list is treated like one past its end: the scale is 1 and nothing is read
    // out of range.
    EXPECT_FLOAT_EQ(w->GetHitZoneDamageScale(-1), 1.0f);
}

TEST_F(WeaponRecordTest, TraceCycleBelowOneTracesEveryBullet)
{
    gd::ObjectRecord r = gd::WeaponRecord("m4", 2, 3);
    r.ints[84] = 0;
    Weapon* w = Give(Player(), r);
    // The 0 from the record is raised to 1 on loading, and with a cycle of 1 all three shots below
    // are marked to trace.
    EXPECT_EQ(w->GetTraceCycle(), 1);
    w->ResetTraceCycle();
    for (int i = 0; i < 3; ++i) {
        w->Shoot();
        EXPECT_TRUE(w->ShouldNextBulletTrace());
    }
}

TEST_F(WeaponRecordTest, UnusableRecordsAreRefusedWhole)
{
    struct Case {
        char const* what;
        // Changes one field of a record that would otherwise load, so a refusal can be put down to
        // that field.
        void (*spoil)(gd::ObjectRecord&);
    };
    // The cases lie close outside what a weapon accepts: 8 cone entries where nine are needed,
    // four movement accuracies where three are, 0 and 17 pellets, and ammunition types 8 and -1.
    Case const cases[] = {
        {"short cone table", [](gd::ObjectRecord& r) { r.intArrays[53] = {1, 2, 3, 4, 5, 6, 7, 8}; }},
        {"empty cone table", [](gd::ObjectRecord& r) { r.intArrays[55] = {}; }},
        {"four movement accuracies", [](gd::ObjectRecord& r) { r.intArrays[8] = {1, 2, 3, 4}; }},
        {"no pellets", [](gd::ObjectRecord& r) { r.ints[60] = 0; }},
        {"17 pellets", [](gd::ObjectRecord& r) { r.ints[60] = 17; }},
        {"ammunition type 8", [](gd::ObjectRecord& r) { r.ints[14] = 8; }},
        {"ammunition type -1", [](gd::ObjectRecord& r) { r.ints[14] = -1; }},
        {"negative magazine", [](gd::ObjectRecord& r) { r.ints[61] = -5; }},
    };
    for (Case const& c : cases) {
        gd::ObjectRecord r = gd::WeaponRecord("bad", 2, 3);
        c.spoil(r);
        // A new weapon for each case, so the values checked after the refusal are those it was
        // built with.
        Weapon w(GameObject::kTypeWeapon, nullptr, nullptr, &context);
        std::unique_ptr<Structs::Weapon> record = ReadWeaponRecord(r);
        // Reading must succeed even for a spoiled record: it is LoadData that judges the values,
        // not the reader.
        ASSERT_TRUE(record) << c.what;
        EXPECT_FALSE(w.LoadData(*record)) << c.what;
        EXPECT_EQ(w.GetPellets(), 1) << c.what;
        EXPECT_EQ(w.GetAmmoType(), 0) << c.what;
        EXPECT_EQ(w.m_magazineSize, 0) << c.what;
        // The record carries id 3, so 0 shows that sound fields were not copied before the bad one
        // was met.
        EXPECT_EQ(w.GetWeaponId(), 0) << c.what;
    }
}

TEST_F(WeaponRecordTest, ReloadingARecordReplacesTheNumbers)
{
    Weapon* w = Give(Player(), gd::WeaponRecord("m4", 2, 3));
    gd::ObjectRecord r = gd::WeaponRecord("m16", 2, 4);
    r.ints[61] = 20;
    // The weapon already holds record 3 with a magazine of 30. Loading the second record replaces
    // the id and also fills the magazine to the new size, so 20 rounds are ready.
    EXPECT_TRUE(w->LoadData(*ReadWeaponRecord(r)));
    EXPECT_EQ(w->GetWeaponId(), 4);
    EXPECT_EQ(w->GetAmmo(), 20);
}

// A level object's conditions read the first two ints of the record of the weapon its character
// target holds, and the rounds in its magazine.
TEST_F(WeaponRecordTest, ConditionsReadTheTargetsHeldWeaponRecordAndMagazine)
{
    gd::ObjectRecord r = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
    r.ints[1] = 250;
    r.ints[2] = -7;
    Character* p = Player();
    Weapon* rifle = Give(p, r);
    // Keeps fields 1 and 2 as the writer made them, holding 1 and 2. Both weapons have id 3, so
    // these fields are what tells them apart.
    Weapon* other = Give(p, gd::WeaponRecord("G36", Weapon::CLASS_ASSAULT, 3));
    auto* lever = new GameObject(GameObject::kTypeObject, nullptr, &world);
    manager.Add(lever, false);
    auto* crate = new GameObject(GameObject::kTypeObject, nullptr, &world);
    manager.Add(crate, false);
    // A level object's machine holds states of its own kind, which its conditions read.
    Structs::GameObjectState record;
    GameObjectState state(record);

    struct Case {
        char const* what;
        // Brings about the situation before the three conditions are asked; it captures the test's
        // objects, which is why it is a std::function and not a plain pointer.
        std::function<void()> arrange;
        int kind, value, ammo;  // conditions 314, 316, 331
    };
    // The order matters, because a case keeps what the earlier ones arranged: the empty magazine
    // relies on the player being the target and the rifle being in hand. There -3 rounds must read
    // as 0.
    std::vector<Case> const cases = {
        {"no target", [&] { lever->m_target = nullptr; }, -1, -1, 0},
        {"a target that is no character", [&] { lever->m_target = crate; }, -1, -1, 0},
        {"a character without a weapon", [&] { lever->m_target = p; p->SetCurrentWeaponIndex(-1); }, -1, -1, 0},
        {"the rifle with 12 rounds", [&] { p->SetCurrentWeaponIndex(0); rifle->SetAmmo(12); }, 250, -7, 12},
        {"an empty magazine", [&] { rifle->SetAmmo(-3); }, 250, -7, 0},
        {"the other weapon", [&] { p->SetCurrentWeaponIndex(1); other->SetAmmo(5); }, 1, 2, 5},
    };
    for (Case const& c : cases) {
        c.arrange();
        EXPECT_EQ(lever->SA_CheckCondition(state, 314), c.kind) << c.what;
        EXPECT_EQ(lever->SA_CheckCondition(state, 316), c.value) << c.what;
        // Without a weapon this condition answers 0 rounds, while the two that read the record
        // answer -1.
        EXPECT_EQ(lever->SA_CheckCondition(state, 331), c.ammo) << c.what;
    }
}
