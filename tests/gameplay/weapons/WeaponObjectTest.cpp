// The weapon's own state: magazine and its maximum, the timed reload, the trace and impact cycles,
// the shotgun's traces, its class names and the match settings block.
#include "WeaponFixture.h"

#include "Core/MatchErrors.h"
#include "Weapons/Grenade.h"
#include "Weapons/Rocket.h"

#include <cmath>

using WeaponObjectTest = WeaponWorld;

TEST_F(WeaponObjectTest, LaunchersStartEmptyAndGunsFull)
{
    Character* p = Player();
    gd::ObjectRecord rpg = gd::WeaponRecord("rpg", Weapon::CLASS_RPG, 9);
    rpg.ints[61] = 1;
    // Launchers hold nothing until they are loaded, while the rifle starts with its full 30
    // rounds. Tests that fire a launcher must therefore set its ammunition first.
    EXPECT_EQ(Give(p, rpg)->GetAmmo(), 0);
    EXPECT_EQ(Give(p, gd::WeaponRecord("gl", Weapon::CLASS_GRENADE_LAUNCHER, 10))->GetAmmo(), 0);
    EXPECT_EQ(Rifle(p)->GetAmmo(), 30);
}

TEST_F(WeaponObjectTest, ExtendedMagazineDoublesOutsideMatchesAndAttachmentsScale)
{
    Weapon* w = Rifle(Player());
    EXPECT_EQ(w->GetMaxAmmo(), 30);
    w->SetExtendedMagazine(true);
    EXPECT_EQ(w->GetMaxAmmo(), 60);
    WeaponAttachment* magazine = Part();
    magazine->m_magazineFactor = 1.5f;
    ASSERT_TRUE(w->AddAttachment(magazine));
    EXPECT_EQ(w->GetMaxAmmo(), 90);
    context.multiplayerMap = true;
    // The maximum follows the map at the time of the call. Outside matches it is 30 doubled and
    // then times 1.5, which is 90; on a multiplayer map the doubling falls away but the part still
    // counts, which gives 45.
    EXPECT_EQ(w->GetMaxAmmo(), 45);
}

TEST_F(WeaponObjectTest, FifthAttachmentIsRefusedUntilASlotIsFreed)
{
    Weapon* w = Rifle(Player());
    std::vector<WeaponAttachment*> parts;
    for (int i = 0; i < Weapon::kMaxAttachments; ++i) {
        parts.push_back(Part());
        EXPECT_TRUE(w->AddAttachment(parts.back()));
        // Mounting spawns the part and removing it unspawns it again, so the mark tells whether a
        // part is in use.
        EXPECT_FALSE(parts.back()->IsUnspawned());
    }
    WeaponAttachment* fifth = Part();
    EXPECT_FALSE(w->AddAttachment(fifth));
    EXPECT_FALSE(w->AddAttachment(nullptr));
    w->RemoveAttachment(parts[1]);
    EXPECT_TRUE(parts[1]->IsUnspawned());
    EXPECT_TRUE(w->AddAttachment(fifth));
    // The new part takes the freed slot 1. The other parts keep their slots, so an index stays
    // good while its part is mounted.
    EXPECT_EQ(w->GetAttachment(1), fifth);
    w->RemoveAllAttachments();
    for (int i = 0; i < Weapon::kMaxAttachments; ++i)
        EXPECT_EQ(w->GetAttachment(i), nullptr);
}

TEST_F(WeaponObjectTest, SilencerFlashHiderAndInfraFromParts)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    // The weapon's own silencer is switched off, so the answers that follow come from the parts.
    w->m_silencer = false;
    EXPECT_FALSE(w->HasSilencer(false));
    WeaponAttachment* silencer = Part();
    // Sound 0 is a real sound and makes the part a silencer, so a check for a nonzero value would
    // miss it.
    silencer->m_silencerSound = 0;
    silencer->m_flashHider = true;
    silencer->m_sightAnimVariant = true;
    w->AddAttachment(silencer);
    EXPECT_TRUE(w->HasSilencer(false));
    EXPECT_TRUE(w->HasFlashHider(false));
    EXPECT_TRUE(w->m_attachmentSightVariant);
    EXPECT_FALSE(w->HasInfra());
    // A remote player's weapon in a match answers by the loadout marks only.
    Character* remote = Soldier("remote");
    Weapon* theirs = Rifle(remote);
    theirs->AddAttachment(Part());
    theirs->GetAttachment(0)->m_silencerSound = 0;
    context.inMatch = true;
    EXPECT_FALSE(theirs->HasSilencer(false));
    theirs->m_loadoutSilencer = true;
    EXPECT_TRUE(theirs->HasSilencer(false));
    EXPECT_TRUE(w->HasSilencer(false));  // the player's own still counts its parts
    context.inMatch = false;
    w->RemoveAttachment(silencer);
    EXPECT_FALSE(w->HasSilencer(false));
    // The weapon keeps marks gathered from its parts, and they must be worked out again when a
    // part leaves.
    EXPECT_FALSE(w->m_attachmentSightVariant);
    EXPECT_FALSE(w->m_attachmentFlashHider);
    WeaponAttachment* scope = Part();
    scope->m_infra = true;
    scope->m_ironSightFov = 0.3f;
    w->AddAttachment(scope);
    EXPECT_TRUE(w->HasInfra());
    EXPECT_FLOAT_EQ(w->GetIronsightFOV(), 0.3f);
}

TEST_F(WeaponObjectTest, TimedReloadEndsWhenTheFramesReachItsTimeAndTakesOnlyWhatIsMissing)
{
    struct Case {
        int reserve, magazine, reserveAfter, magazineAfter;
    };
    // The magazine of 30 lacks 20 rounds. A reserve of 100 gives those and keeps 80, and a reserve
    // of 5 gives what it has, so the magazine ends at 15. An unlimited reserve, -1, fills the
    // magazine without being counted down.
    Case const cases[] = {
        {100, 10, 80, 30},
        {5, 10, 0, 15},
        {-1, 10, -1, 30},  // unlimited stays unlimited
        {0, 10, 0, 10},
    };
    for (Case const& c : cases) {
        Character* p = Player();
        gd::ObjectRecord r = gd::WeaponRecord("spas", Weapon::CLASS_SHOTGUN, 7);
        r.ints[78] = 2;
        // The reload time: three frames of 500 bring the timer to 1500, and the fourth reaches
        // 2000 and moves the rounds.
        r.ints[79] = 2000;
        Weapon* w = Give(p, r);
        CharacterInventory(*p).SetAmmo(1, c.reserve);
        w->SetAmmo(c.magazine);
        w->StartReloadTimer();
        for (int frame = 0; frame < 3; ++frame) {
            w->UpdateReloadTimer(500);
            // This holds for the empty reserve as well, where there is nothing to load: while a
            // timed reload runs, the timer decides and not the rounds.
            EXPECT_FALSE(w->IsReloadComplete());
        }
        w->UpdateReloadTimer(500);
        EXPECT_TRUE(w->IsReloadComplete());
        EXPECT_EQ(w->GetAmmo(), c.magazineAfter) << c.reserve;
        EXPECT_EQ(p->GetReserveAmmo(1), c.reserveAfter) << c.reserve;
        // Nothing more once it has ended.
        w->UpdateReloadTimer(500);
        EXPECT_EQ(w->GetAmmo(), c.magazineAfter);
    }
}

TEST_F(WeaponObjectTest, ReloadCompleteByMagazineAndReserve)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    struct Case {
        int magazine, reserve;
        bool complete;
    };
    // A reload is complete when the magazine is full or the reserve is 0. A reserve of -1 is
    // unlimited, so 10 rounds with -1 are not complete.
    Case const cases[] = {{30, 50, true}, {29, 50, false}, {10, 0, true}, {10, -1, false}, {30, -1, true}};
    for (Case const& c : cases) {
        w->SetAmmo(c.magazine);
        CharacterInventory(*p).SetAmmo(1, c.reserve);
        EXPECT_EQ(w->IsReloadComplete(), c.complete) << c.magazine << " " << c.reserve;
    }
    Weapon* ownerless = Give(nullptr, gd::WeaponRecord("m4", 2, 3));
    ownerless->SetAmmo(0);
    // Without an owner there is no reserve to load from, so even an empty magazine counts as
    // complete.
    EXPECT_TRUE(ownerless->IsReloadComplete());
}

TEST_F(WeaponObjectTest, TraceAndImpactCycles)
{
    gd::ObjectRecord r = gd::WeaponRecord("m4", 2, 3);
    // Slot 84 is the trace cycle and slot 38 the impact cycle. The first bullet counts in both, so
    // a cycle of 3 gives 1, 4, 7 and a cycle of 2 gives the odd bullets.
    r.ints[84] = 3;
    r.ints[38] = 2;
    Weapon* w = Give(Player(), r);
    w->ResetTraceCycle();
    std::vector<int> traced, impacts;
    for (int bullet = 1; bullet <= 8; ++bullet) {
        // The shot comes before the two questions, so the answers after the first call belong to
        // bullet 1.
        w->Shoot();
        if (w->ShouldNextBulletTrace())
            traced.push_back(bullet);
        if (w->ShouldNextBulletImpact())
            impacts.push_back(bullet);
    }
    EXPECT_EQ(traced, (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(impacts, (std::vector<int>{1, 3, 5, 7}));
    // A cycle of 0 means no impacts and must not be used as a divisor.
    r.ints[38] = 0;
    Weapon* never = Give(Player(), r);
    never->Shoot();
    EXPECT_FALSE(never->ShouldNextBulletImpact());
}

TEST_F(WeaponObjectTest, ShotgunDrawsSixTracesAroundThePointAhead)
{
    Weapon* w = Give(Player(), gd::WeaponRecord("spas", Weapon::CLASS_SHOTGUN, 7));
    // Twelve numbers, two for each of the six traces. The first is 0, the low end, and puts the
    // first trace the full 25 units off.
    context.Script({0, 199, 100, 50, 7, 150, 3, 198, 0, 0, 199, 199});
    Weapon::vec3 const start(10.0f, 5.0f, -3.0f);
    std::vector<Weapon::vec3> const ends = w->BulletTraceEnds(start, {0.0f, 0.0f, 2.0f});
    ASSERT_EQ(ends.size(), 6u);
    // The direction is 2 long, yet the point lies 300 ahead, so the shotgun uses only its heading.
    // The other gun below keeps the length: -3 plus 2 is -1.
    Weapon::vec3 const ahead = start + Weapon::vec3(0.0f, 0.0f, 300.0f);
    for (Weapon::vec3 const& e : ends) {
        EXPECT_FLOAT_EQ(e.Z, ahead.Z);
        EXPECT_LE(std::fabs(e.X - ahead.X), 25.0f);
        EXPECT_LE(std::fabs(e.Y - ahead.Y), 25.0f);
    }
    EXPECT_FLOAT_EQ(std::fabs(ends[0].X - ahead.X), 25.0f);
    // Any other gun: one trace to start + direction.
    std::vector<Weapon::vec3> const one = Rifle(Player())->BulletTraceEnds(start, {0.0f, 0.0f, 2.0f});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].Z, -1.0f);
}

TEST_F(WeaponObjectTest, ClassNames)
{
    struct Case {
        int weaponClass, ammoType;
        char const* name;
    };
    // The ammunition type matters for class 2, where type 6 gives the name that class 4 has. The
    // weapon's own name is the same in each row, so it cannot cause the differences.
    Case const cases[] = {{1, 1, "pistols"}, {2, 1, "assaultrifles"}, {2, 6, "assault_smg"}, {3, 1, "shotguns"},
                          {4, 1, "assault_smg"}, {5, 1, "machineguns"}, {6, 1, "launchers"}, {7, 1, "snipers"},
                          {8, 1, "minigun"}, {9, 1, "launchers"}, {12, 1, "minigun"}};
    for (Case const& c : cases) {
        gd::ObjectRecord r = gd::WeaponRecord("MiniGun", c.weaponClass, 1);
        r.ints[14] = c.ammoType;
        EXPECT_EQ(Give(nullptr, r)->GetWeaponClassName(), c.name) << c.weaponClass;
    }
}

// Any object answers what kind of weapon or projectile it is without being cast.
TEST_F(WeaponObjectTest, KindsAnswerThroughTheObject)
{
    Grenade grenade(GameObject::kTypeGrenade, nullptr, &world, &context);
    Rocket rocket(GameObject::kTypeRocket, nullptr, &world, &context);
    GameObject plain(GameObject::kTypeObject, nullptr, &world);
    struct Case {
        char const* what;
        GameObject const* object;
        bool rpg, launcher, rocket, grenade;
    };
    // A weapon and its projectile are told apart: the rpg does not answer as a rocket, nor the
    // rocket as an rpg.
    Case const cases[] = {
        {"plain", &plain, false, false, false, false},
        {"rifle", Rifle(nullptr), false, false, false, false},
        {"rpg", Give(nullptr, gd::WeaponRecord("rpg", Weapon::CLASS_RPG, 9)), true, false, false, false},
        {"grenade launcher", Give(nullptr, gd::WeaponRecord("gl", Weapon::CLASS_GRENADE_LAUNCHER, 10)), false, true, false,
         false},
        {"rocket", &rocket, false, false, true, false},
        {"grenade", &grenade, false, false, false, true},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.object->IsRPG(), k.rpg);
        EXPECT_EQ(k.object->IsGrenadeLauncher(), k.launcher);
        EXPECT_EQ(k.object->IsRocket(), k.rocket);
        EXPECT_EQ(k.object->IsGrenade(), k.grenade);
        EXPECT_FALSE(k.object->IsWeaponTurret());
    }
}

TEST_F(WeaponObjectTest, OwnerlessWeaponIsNotUpdated)
{
    Weapon* w = Give(nullptr, gd::WeaponRecord("m4", 2, 3));
    w->Shoot();
    ASSERT_EQ(w->GetMuzzleFlashTime(), 33);
    w->Update(10);
    // An update with an owner would have left 23, so the unchanged 33 shows the timer did not run.
    EXPECT_EQ(w->GetMuzzleFlashTime(), 33);
}

TEST_F(WeaponObjectTest, MuzzleFlashLastsThirtyThreeMsAndStillTimeStopsAtTheSettleTime)
{
    Character* p = Player();
    Weapon* w = Rifle(p);  // settle time 80
    w->Shoot();
    w->Update(20);
    EXPECT_EQ(w->GetMuzzleFlashTime(), 13);
    w->Update(20);
    // 13 less 20 would be negative, so the time is held at 0.
    EXPECT_EQ(w->GetMuzzleFlashTime(), 0);
    for (int i = 0; i < 10; ++i)
        w->Update(20);
    // The twelve updates add up to 240 ms, and the still time stops at 80.
    EXPECT_EQ(w->m_stillTime, 80);
}

TEST_F(WeaponObjectTest, MuzzleQuarterAlwaysTurnsAndScaleStaysInRangeForAnyRandomNumber)
{
    Weapon* w = Rifle(Player());
    w->m_muzzleSpin = 1.0f;
    // Three numbers for each shot. The largest int is among them, so adding to a random number
    // before reducing it would overflow.
    context.Script({0, 0, 0, 2, 2147483647, 2147483647, 5, 32767, 32767});
    for (int i = 0; i < 3; ++i) {
        int const before = w->GetMuzzleQuarter();
        w->Shoot();
        EXPECT_NE(w->GetMuzzleQuarter(), before);
        EXPECT_GE(w->GetMuzzleScale(), 0.95f);
        EXPECT_LE(w->GetMuzzleScale(), 1.2f + 1e-6f);
    }
}

TEST_F(WeaponObjectTest, SettingsRoundTrip)
{
    Weapon* sender = Rifle(Player());
    sender->m_ironSightRecoil = 0.5f;
    sender->m_recoilRecovery = 43.25f;
    sender->m_recoilYawStand = -12;
    sender->m_falloffStart = 1000;
    sender->m_falloffEnd = 3000;
    sender->m_damageFar = 17;
    sender->m_autoAim = true;
    SettingsBlock block;
    block.Write(*sender, 500, 1500);
    // The first byte is the weapon's id, and the 77 after it are the settings. Decode in the
    // fixture skips the id.
    EXPECT_EQ(block.bytes[0], 3);
    EXPECT_EQ(block.size, 1 + 77);

    Weapon* receiver = Give(Player(), gd::WeaponRecord("m4", 2, 3));
    // These values differ from the sender's on purpose, so a field the decoding passed over would
    // show.
    receiver->m_magazineSize = 5;
    receiver->m_falloffStart = -1;
    receiver->SetAmmo(2);
    EXPECT_EQ(block.Decode(*receiver, 500, 1500), 0);
    EXPECT_EQ(receiver->m_magazineSize, 30);
    // The new settings also fill the magazine, from 2 rounds to the 30 of the received size.
    EXPECT_EQ(receiver->GetAmmo(), 30);
    EXPECT_FLOAT_EQ(receiver->m_ironSightRecoil, 0.5f);
    EXPECT_FLOAT_EQ(receiver->m_recoilRecovery, 43.25f);
    EXPECT_EQ(receiver->m_recoilYawStand, -12);
    EXPECT_EQ(receiver->m_falloffStart, 1000);
    EXPECT_EQ(receiver->m_falloffEnd, 3000);
    EXPECT_EQ(receiver->m_damageFar, 17);
    EXPECT_TRUE(receiver->m_autoAim);
    EXPECT_EQ(receiver->m_accuracyRunning, 150);
}

TEST_F(WeaponObjectTest, SettingsWithOtherAnimationLengthsRaiseTheMismatchError)
{
    Weapon* sender = Rifle(Player());
    sender->m_damageNear = 44;
    SettingsBlock block;
    block.Write(*sender, 500, 1500);

    Weapon* shootDiffers = Give(Player(), gd::WeaponRecord("m4", 2, 3));
    EXPECT_EQ(block.Decode(*shootDiffers, 501, 1500), MatchError::WEAPON_SETTINGS_MISMATCH);
    // The error does not undo the settings: with another shoot length the damage of 44 is taken
    // all the same.
    EXPECT_EQ(shootDiffers->m_damageNear, 44);

    // A different reload length stops before the AI damages.
    Weapon* reloadDiffers = Give(Player(), gd::WeaponRecord("m4", 2, 3));
    EXPECT_EQ(block.Decode(*reloadDiffers, 500, 1499), MatchError::WEAPON_SETTINGS_MISMATCH);
    EXPECT_EQ(reloadDiffers->m_damageNear, 25);
}

TEST_F(WeaponObjectTest, HostileOrShortSettingsChangeNothing)
{
    Weapon* sender = Rifle(Player());
    struct Case {
        char const* what;
        int pellets, ammoType, length;
    };
    // Pellets are block byte 1 + 42 (after the id), ammunition type byte 2.
    Case const cases[] = {
        {"200 pellets", 200, 1, -1}, {"no pellets", 0, 1, -1}, {"ammunition type 9", 1, 9, -1},
        {"cut in the middle", 1, 1, 40}, {"cut before the last field", 1, 1, 73}, {"empty", 1, 1, 0},
    };
    for (Case const& c : cases) {
        sender->m_pellets = c.pellets;
        sender->m_ammoType = c.ammoType;
        // Marks the block: a receiver that took anything before finding the fault would show 99 in
        // place of its 30, so the values have to be read and checked before the first is stored.
        sender->m_magazineSize = 99;
        SettingsBlock block;
        block.Write(*sender, 500, 1500);
        Weapon* receiver = Give(Player(), gd::WeaponRecord("m4", 2, 3));
        // A refused block gives -1, which is not the mismatch error, and a length of 73 leaves out
        // the last four of the 77 bytes.
        EXPECT_EQ(block.Decode(*receiver, 500, 1500, c.length), -1) << c.what;
        EXPECT_EQ(receiver->m_magazineSize, 30) << c.what;
        EXPECT_EQ(receiver->GetPellets(), 1) << c.what;
        EXPECT_EQ(receiver->GetAmmoType(), 1) << c.what;
    }
}
