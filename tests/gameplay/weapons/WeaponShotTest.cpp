// The numbers of a shot: the accuracy cone's recovery and growth, the recoil kick, the AI hit
// chance, the damage and its multipliers, and who runs dry.
#include "WeaponFixture.h"

#include "Sound/SoundManager.h"

#include <cmath>

namespace {

// GetRecoil answers in radians while the expected kicks below are written in degrees, so each
// expectation is multiplied by this factor.
constexpr float kDegree = 3.14159265358979f / 180.0f;

// Cone tables of the stance: settled 10, idle 20, walking 40, running 60, largest 80, growth per
// shot 7, per unit of turn 2, settled step 30, normal step 60.
gd::ObjectRecord ConeWeapon()
{
    // The record is built fresh for each call, so a test can change its weapon without touching
    // the values another test starts from.
    gd::ObjectRecord r = gd::WeaponRecord("m4", 2, 3);
    // The four tables are filled alike, so the cone tests give the same numbers whichever of the
    // four stances the owner is in.
    for (int n = 52; n <= 55; ++n)
        r.intArrays[n] = {10, 20, 40, 60, 80, 7, 2, 30, 60};
    r.ints[80] = 1000;  // settle time
    return r;
}

} // namespace

using WeaponShotTest = WeaponWorld;

// The stance is a table index from 0 to 3. Iron sight moves it to the upper pair and crouching
// picks the lower of each pair: standing 1, crouched 0, crouched with iron sight 2, standing with
// iron sight 3.
TEST_F(WeaponShotTest, StanceFromIronSightAndCrouch)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    EXPECT_EQ(w->GetOwnerCharacterStance(), 1);
    p->SetCrouched(true);
    EXPECT_EQ(w->GetOwnerCharacterStance(), 0);
    p->SetIronSightState(true);
    EXPECT_EQ(w->GetOwnerCharacterStance(), 2);
    p->SetCrouched(false);
    EXPECT_EQ(w->GetOwnerCharacterStance(), 3);
}

// The updates below build on each other: the radius one call leaves decides which target and which
// step the next one uses, so the calls cannot be reordered.
TEST_F(WeaponShotTest, StillOwnerSettlesTheConeStepByStep)
{
    Character* p = Player();
    Weapon* w = Give(p, ConeWeapon());
    w->SetConeRadius(30.0f);
    // Not yet settled: toward idle (20) at 60 x 0.01 per frame of 33.3 ms.
    w->UpdateConeRadius(33);
    // The step of 0.6 is scaled by the elapsed time: 33 ms take off 0.594, so 30 becomes 29.406.
    EXPECT_NEAR(w->GetConeRadius(), 30.0f - 0.6f * 33.0f / 33.333332f, 1e-4f);
    // Settled while above idle: toward 10 at the normal step.
    w->m_stillTime = 1000;
    // Just above idle (20) on purpose: one update at the normal step carries the cone below idle,
    // so the next update has to switch to the settled step.
    w->SetConeRadius(20.5f);
    w->UpdateConeRadius(100);
    // 100 ms are three frames of 33.3 ms, so the normal step takes off 3 x 0.6 = 1.8 and leaves
    // 18.7.
    EXPECT_NEAR(w->GetConeRadius(), 20.5f - 1.8f, 1e-4f);
    // At or below idle: the settled step.
    float const before = w->GetConeRadius();
    w->UpdateConeRadius(100);
    // The settled step is 30 x 0.01 = 0.3 per frame, 0.9 in 100 ms: from 18.7 to 17.8.
    EXPECT_NEAR(w->GetConeRadius(), before - 0.9f, 1e-4f);
    // And it stops exactly at the settled target.
    for (int i = 0; i < 1000; ++i)
        w->UpdateConeRadius(100);
    // Nine updates of 0.9 cover the way from 17.8 to 10. The remaining ones would show an
    // overshoot or a swing around the target.
    EXPECT_FLOAT_EQ(w->GetConeRadius(), 10.0f);
}

TEST_F(WeaponShotTest, WalkingAtHalfSpeedAimsHalfwayBetweenIdleAndWalking)
{
    Character* p = Player();
    Weapon* w = Give(p, ConeWeapon());
    // The length of the move direction blends the idle and walking radii: 20 + 0.5 x (40 - 20) =
    // 30.
    p->SetMoveDir({0.5f, 0.0f, 0.0f});
    w->SetConeRadius(20.0f);
    // Far more updates than the way needs, so the check reads the target itself and not a point on
    // the way there.
    for (int i = 0; i < 1000; ++i)
        w->UpdateConeRadius(100);
    EXPECT_FLOAT_EQ(w->GetConeRadius(), 30.0f);
    // A running player (stick beyond half) aims for the running target.
    p->SetMoveDir({0.0f, 0.0f, 0.0f});
    // The move direction was just set to zero, so the stick alone has to select the running radius
    // of 60.
    context.moveStick = 1.0f;
    for (int i = 0; i < 1000; ++i)
        w->UpdateConeRadius(100);
    EXPECT_FLOAT_EQ(w->GetConeRadius(), 60.0f);
}

TEST_F(WeaponShotTest, ShotsAndTurnsNeverTakeTheConeAboveItsLargest)
{
    Character* p = Player();
    CharacterInventory(*p).SetAmmo(1, -1);
    Weapon* w = Give(p, ConeWeapon());
    w->SetConeRadius(10.0f);
    w->Shoot();
    // One shot adds the growth per shot: 10 + 7 = 17.
    EXPECT_FLOAT_EQ(w->GetConeRadius(), 17.0f);
    w->Turn({3.0f, 4.0f});
    // The turn counts by its length, not by axis: (3, 4) is 5 long, times 2 per unit adds 10, so
    // 17 becomes 27.
    EXPECT_FLOAT_EQ(w->GetConeRadius(), 27.0f);
    for (int i = 0; i < 100; ++i) {
        // The magazine is refilled before each shot, so the gun cannot run dry and stop the growth
        // the loop is checking. From 27, the eighth shot would reach 83 and is the first to meet
        // the limit of 80.
        w->SetAmmo(10);
        w->Shoot();
        EXPECT_LE(w->GetConeRadius(), 80.0f);
    }
    w->Turn({100.0f, 0.0f});
    // A turn of 100 units would add 200. The limit holds for turns as well as for shots.
    EXPECT_FLOAT_EQ(w->GetConeRadius(), 80.0f);
}

// The recoil fields are hundredths of a degree. The sideways kick is the roll less the range, so
// range 100 with roll 150 gives 50, or 0.5 degrees, and roll 0 gives -1 degree. The pitch is drawn
// between its two bounds and returned negated.
TEST_F(WeaponShotTest, RecoilKick)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    w->m_ironSightRecoil = 1.0f;
    struct Case {
        int yawRange, pitchMin, pitchMax, roll;
        float yawDegrees, pitchDegrees;
    };
    Case const cases[] = {
        {100, 50, 50, 150, 0.5f, -0.5f},   // equal bounds: a constant kick, no roll for the pitch
        {100, 50, 51, 0, -1.0f, -0.5f},    // one hundredth of range: still exactly 0.5 degrees
        {0, 50, 51, 7, 0.0f, -0.5f},       // no horizontal range: no sideways kick
        {100, 60, 40, 199, 0.99f, -0.6f},  // maximum below minimum: the minimum
    };
    for (Case const& c : cases) {
        w->m_recoilYawStand = c.yawRange;
        w->m_recoilPitchMinStand = c.pitchMin;
        w->m_recoilPitchMaxStand = c.pitchMax;
        // Both rolls carry the same number, so the expected kick does not depend on which axis
        // draws first.
        context.Script({c.roll, c.roll});
        lumora::core::vector2df const kick = w->GetRecoil(false);
        EXPECT_NEAR(kick.X, c.yawDegrees * kDegree, 1e-6f) << c.yawRange << " " << c.pitchMax;
        EXPECT_NEAR(kick.Y, c.pitchDegrees * kDegree, 1e-6f) << c.yawRange << " " << c.pitchMax;
        // A case with equal pitch bounds draws fewer rolls than were scripted. The leftovers are
        // used up here, or the next case would start with them.
        while (context.ScriptedLeft())
            context.Rand();
    }
}

// The attachment has two separate factors. Its m_ironSightRecoil counts while aiming through the
// sight and its m_recoil while not, and the two are not multiplied together.
TEST_F(WeaponShotTest, IronSightRecoilUsesTheAttachmentsFactors)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    w->m_recoilYawStand = 0;
    // Equal bounds make the base kick exactly 1 degree without a roll, so the results below show
    // the factors directly.
    w->m_recoilPitchMinStand = w->m_recoilPitchMaxStand = 100;
    w->m_ironSightRecoil = 0.5f;
    p->SetIronSightState(true);
    EXPECT_NEAR(w->GetRecoil(false).Y, -0.5f * kDegree, 1e-6f);
    WeaponAttachment* grip = Part();
    grip->m_recoil = 0.5f;
    grip->m_ironSightRecoil = 0.8f;
    w->AddAttachment(grip);
    // The weapon's own factor times the grip's: 0.5 x 0.8 = 0.4. The grip's m_recoil of 0.5 takes
    // no part.
    EXPECT_FLOAT_EQ(w->GetIronSightRecoilAtt(), 0.4f);
    EXPECT_NEAR(w->GetRecoil(false).Y, -0.4f * kDegree, 1e-6f);
    p->SetIronSightState(false);
    // Out of the sight, only the grip's m_recoil is left: 1 degree x 0.5.
    EXPECT_NEAR(w->GetRecoil(false).Y, -0.5f * kDegree, 1e-6f);
}

// A soldier's damage runs in a straight line from the near value to the far one and stays flat
// outside the two distances.
TEST_F(WeaponShotTest, AiDamageByDistance)
{
    Character* s = Soldier();
    Weapon* w = Give(s, gd::WeaponRecord("ak", 2, 5));
    w->m_nearDistance = 1000;
    w->m_farDistance = 3000;
    w->m_damageNear = 40;
    w->m_damageFar = 10;
    // Without a target there is no distance to measure, and the near damage applies.
    EXPECT_EQ(w->GetDamage(), 40);  // no target
    Character* target = Soldier("target");
    s->SetShootTarget(target);
    struct Case {
        float distance;
        int damage;
    };
    // At 2000 the target is halfway, so 40 - 0.5 x 30 = 25. At 2999 the line gives 10.015, which
    // becomes the whole number 10. Both end distances already give their own flat value.
    for (Case const c : {Case{500, 40}, Case{1000, 40}, Case{2000, 25}, Case{2999, 10}, Case{3000, 10}, Case{9000, 10}}) {
        target->SetPosition({c.distance, 0.0f, 0.0f});
        EXPECT_EQ(w->GetDamage(), c.damage) << c.distance;
    }
}

TEST_F(WeaponShotTest, PlayerDamageWithAttachmentsIronSightAndFalloff)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    w->m_damage = 50;
    w->m_damageMin = 20;
    w->m_ironSightBonusDamage = 5;
    EXPECT_EQ(w->GetDamage(), 50);
    p->SetIronSightState(true);
    // The iron sight bonus is added as points, not as a percentage: 50 + 5.
    EXPECT_EQ(w->GetDamage(), 55);
    p->SetIronSightState(false);
    WeaponAttachment* a = Part();
    WeaponAttachment* b = Part();
    a->m_damagePercent = 120;
    b->m_damagePercent = 110;
    w->AddAttachment(a);
    w->AddAttachment(b);
    // The attachments' bonuses are summed before they are applied: 20% and 10% make 30%, so 50
    // becomes 65. Multiplying them one after the other would give 66.
    EXPECT_EQ(w->GetMCDamage(), 65);
    EXPECT_EQ(w->GetMCDamageMin(), 26);
    w->RemoveAllAttachments();

    w->m_falloffStart = 1000;
    w->m_falloffEnd = 3000;
    Character* victim = Soldier();
    struct Case {
        float distance, multiplier;
    };
    // The multiplier falls from 1 to the ratio of minimum to full damage, 20 / 50 = 0.4, and stays
    // there past the end. At 2000, halfway, it is 1 - 0.5 x 0.6 = 0.7.
    for (Case const c : {Case{500, 1.0f}, Case{1000, 1.0f}, Case{2000, 0.7f}, Case{3000, 0.4f}, Case{8000, 0.4f}}) {
        victim->SetPosition({0.0f, 0.0f, c.distance});
        EXPECT_NEAR(w->GetDamageMultiplierFromDistance(*victim), c.multiplier, 1e-5f) << c.distance;
    }
    // Records without damage or with an empty falloff range keep the full damage.
    victim->SetPosition({0.0f, 0.0f, 2000.0f});
    // Start and end now coincide, which leaves no length to interpolate over.
    w->m_falloffEnd = 1000;
    EXPECT_FLOAT_EQ(w->GetDamageMultiplierFromDistance(*victim), 1.0f);
    w->m_falloffEnd = 3000;
    // With no damage there is no ratio of minimum to full damage to fall towards.
    w->m_damage = 0;
    EXPECT_FLOAT_EQ(w->GetDamageMultiplierFromDistance(*victim), 1.0f);
    w->m_falloffStart = -1;
    EXPECT_FLOAT_EQ(w->GetDamageMultiplierFromDistance(*victim), 1.0f);
}

// The victim turns by half a circle between the two readings. Sorting them with min and max leaves
// open which yaw faces the shooter, yet still demands that exactly one of them gets the scale.
TEST_F(WeaponShotTest, BackDamageOnlyFromBehind)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    w->m_backDamageScale = 1.5f;
    Character* victim = Soldier();
    victim->SetPosition({0.0f, 0.0f, 500.0f});
    victim->SetRotation({0.0f, 0.0f, 0.0f});
    float const facing = w->GetDamageMultiplierFromOrientation(*victim);
    victim->SetRotation({0.0f, 180.0f, 0.0f});
    float const turned = w->GetDamageMultiplierFromOrientation(*victim);
    // One of the two faces the shooter, the other turns its back.
    EXPECT_FLOAT_EQ(std::min(facing, turned), 1.0f);
    EXPECT_FLOAT_EQ(std::max(facing, turned), 1.5f);
}

// At 1500, halfway between near and far, the base is (80 + 40) / 2 = 60. Each case then applies
// its factors to that base.
TEST_F(WeaponShotTest, AiAccuracyByDistanceMovementAndDifficulty)
{
    Character* s = Soldier();
    Weapon* w = Give(s, gd::WeaponRecord("ak", 2, 5));
    w->m_nearDistance = 1000;
    w->m_farDistance = 2000;
    w->m_accuracyNear = 80;
    w->m_accuracyFar = 40;
    // Unlike the damage, which falls back to its near value, the accuracy without a target is
    // zero.
    EXPECT_FLOAT_EQ(w->GetAccuracy(), 0.0f);  // no target
    Character* target = Soldier("target");
    s->SetShootTarget(target);
    target->SetPosition({1500.0f, 0.0f, 0.0f});
    struct Case {
        int difficulty;
        bool crouched, multiplayer;
        float accuracy;
    };
    // Difficulty 1 is neutral, 0 gives 60 x 0.95 = 57 and 3 gives 60 x 1.1 = 66. On a multiplayer
    // map difficulty 3 changes nothing. A crouched shooter gets 60 x 0.8 = 48.
    Case const cases[] = {
        {1, false, false, 60.0f}, {0, false, false, 57.0f}, {3, false, false, 66.0f},
        {3, false, true, 60.0f},  {1, true, false, 48.0f},
    };
    for (Case const& c : cases) {
        context.difficulty = c.difficulty;
        context.multiplayerMap = c.multiplayer;
        s->SetCrouched(c.crouched);
        EXPECT_NEAR(w->GetAccuracy(), c.accuracy, 1e-4f) << c.difficulty << c.crouched << c.multiplayer;
    }
}

TEST_F(WeaponShotTest, WhoRunsDry)
{
    Character* soldier = Soldier();
    Weapon* moving = Rifle(soldier);
    soldier->SetMoveDir({1.0f, 0.0f, 0.0f});
    moving->SetAmmo(1);
    moving->Shoot();
    // A soldier on the move shoots without spending the round.
    EXPECT_EQ(moving->GetAmmo(), 1);

    Character* still = Soldier("still");
    Weapon* stillGun = Rifle(still);
    stillGun->SetAmmo(1);
    stillGun->Shoot();
    EXPECT_EQ(stillGun->GetAmmo(), 0);
    // Standing still he does spend it, but an empty magazine marks only the player's weapon as run
    // dry.
    EXPECT_FALSE(stillGun->m_ranDry);

    Character* p = Player();
    Weapon* mine = Rifle(p);
    mine->SetAmmo(2);
    mine->Shoot();
    EXPECT_FALSE(mine->m_ranDry);
    mine->Shoot();
    EXPECT_EQ(mine->GetAmmo(), 0);
    // The mark comes with the shot that empties the magazine, not with a later attempt to shoot.
    EXPECT_TRUE(mine->m_ranDry);
}

// The player's last round sounds the level's hit at once (the empty magazine's sound), through
// the one shot-hit sound; a soldier's last round, or a round before the last, sounds nothing.
TEST_F(WeaponShotTest, ThePlayersLastRoundPlaysTheHitSound)
{
    // The recorded sounds are not cleared during this test, so each count below is a running
    // total.
    auto hitSounds = [this] {
        return std::count_if(context.m_sounds.begin(), context.m_sounds.end(), [](CharacterContext::SoundRequest const& r) {
            return r.kind == CharacterContext::SoundRequest::Play && r.id == Character::RicochetSound(-1);
        });
    };
    Character* still = Soldier("still");
    Weapon* stillGun = Rifle(still);
    still->SetCurrentWeaponIndex(0);
    stillGun->SetAmmo(1);
    stillGun->Shoot();
    EXPECT_EQ(hitSounds(), 0);

    Character* p = Player();
    Weapon* mine = Rifle(p);
    p->SetCurrentWeaponIndex(0);
    mine->SetAmmo(2);
    mine->Shoot();
    EXPECT_EQ(hitSounds(), 0);
    mine->Shoot();
    EXPECT_EQ(hitSounds(), 1);
    EXPECT_FALSE(world.GetShotState().hit) << "sounded, no longer due";
    // While the last one plays, the next is dropped.
    context.shotHitPlaying = true;
    mine->SetAmmo(1);
    mine->Shoot();
    EXPECT_EQ(hitSounds(), 1);
}

// Letting the trigger go sounds the level's hit of the surface last met, except while an
// automatic weapon's fire button is still held: the burst sounds once, when it ends.
TEST_F(WeaponShotTest, ReleasingTheTriggerSoundsTheHitUnlessAnAutomaticStillFires)
{
    Character* p = Player();
    Weapon* mine = Rifle(p);
    p->SetCurrentWeaponIndex(0);
    mine->SetAmmo(5);
    struct Case {
        int fireMode;
        bool held;
        int material;
        int sound; // 0: none
    };
    // Modes 1 and 2 stay silent while the button is held, whereas mode 0 sounds at release either
    // way. The ids do not follow the material numbers in order: 3 gives 6774, 2 gives 6776, and
    // -1, no material, gives 6772.
    for (Case const c : {Case{1, true, 3, 0}, Case{1, false, 3, 6774}, Case{0, true, 2, 6776}, Case{0, false, -1, 6772},
                         Case{2, true, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.fireMode << " " << c.held << " " << c.material);
        context.m_sounds.clear();
        mine->m_fireMode = c.fireMode;
        context.fireHeld = c.held;
        world.GetShotState().hit = true;
        world.GetShotState().hitMaterial = c.material;
        p->ReleaseTrigger();
        // Collecting the ids, not just counting them, makes a wrong sound fail as well as a second
        // one.
        std::vector<int> played;
        for (CharacterContext::SoundRequest const& r : context.m_sounds)
            if (r.kind == CharacterContext::SoundRequest::Play)
                played.push_back(r.id);
        EXPECT_EQ(played, c.sound ? std::vector<int>{c.sound} : std::vector<int>{});
        EXPECT_EQ(world.GetShotState().hit, c.sound == 0) << "still due while the burst goes on";
    }
    // The last round's hit sounds though the button is held.
    context.m_sounds.clear();
    // In this mode a release with the button held stays silent, so the sound expected here has to
    // come from Shoot itself.
    mine->m_fireMode = 1;
    context.fireHeld = true;
    world.GetShotState().hit = true;
    mine->SetAmmo(1);
    mine->Shoot();
    // Any id of the hit range is accepted, so the check does not depend on the surface the shot
    // leaves in the shot state.
    EXPECT_EQ(std::count_if(context.m_sounds.begin(), context.m_sounds.end(),
                            [](CharacterContext::SoundRequest const& r) {
                                return r.kind == CharacterContext::SoundRequest::Play && r.id >= 6772 && r.id <= 6776;
                            }),
              1);
    context.fireHeld = false;
}

// The casings of the player's shots fall once the trigger is let go: at his feet, the shotgun's
// their own, not while an automatic still fires, not for launchers, once per due mark.
TEST_F(WeaponShotTest, ReleasingTheTriggerDropsTheCasingsOfTheShotsAtTheFeet)
{
    // Installs itself as the global sound manager for as long as it lives and clears the pointer
    // at the end, so later tests do not reach a destroyed object.
    struct Casings : SoundManager {
        Casings() { s_instance = this; }
        ~Casings() override { s_instance = nullptr; }
        int PlayEx(int id, vector3d const* at, bool, float, float, int, bool, void*, int, float, float) override
        {
            // A missing position is recorded as (-1, -1, -1), which cannot be mistaken for the
            // place expected below.
            heard.push_back({id, at ? *at : vector3d(-1, -1, -1)});
            return 1;
        }
        std::vector<std::pair<int, vector3d>> heard;
    } sounds;
    Character* p = Player();
    p->SetPosition({100, 50, -20});
    struct Case {
        char const* what;
        int weaponClass;
        int fireMode;
        bool held;
        bool due;
        int sound;  // 0: none
    };
    Case const cases[] = {
        {"a rifle's burst over", Weapon::CLASS_ASSAULT, 1, false, true, CharacterShot::kCasingsSound},
        {"a rifle still firing", Weapon::CLASS_ASSAULT, 1, true, true, 0},
        {"a single shot, the button still down", Weapon::CLASS_ASSAULT, 0, true, true, CharacterShot::kCasingsSound},
        {"a shotgun", Weapon::CLASS_SHOTGUN, 0, false, true, CharacterShot::kShotgunCasingsSound},
        {"no shot since the last casings", Weapon::CLASS_ASSAULT, 0, false, false, 0},
        {"a grenade launcher", Weapon::CLASS_GRENADE_LAUNCHER, 0, false, true, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        sounds.heard.clear();
        Weapon* w = Give(p, gd::WeaponRecord("gun", c.weaponClass, 3));
        // Each case adds another weapon to the same player, so the newest one is the last in the
        // list and has to be made current before the release.
        p->SetCurrentWeaponIndex(static_cast<int>(p->GetWeapons().size()) - 1);
        ASSERT_EQ(p->GetCurrentWeapon(), w);
        w->m_fireMode = c.fireMode;
        context.fireHeld = c.held;
        // No hit is due, so the release has just the casings to deal with.
        world.GetShotState().hit = false;
        world.GetShotState().shellCasingsDue = c.due;
        p->ReleaseTrigger();
        if (c.sound == 0) {
            EXPECT_TRUE(sounds.heard.empty());
            // A release that drops nothing leaves the mark as it was, so casings held back by a
            // burst can still fall later.
            EXPECT_EQ(world.GetShotState().shellCasingsDue, c.due) << "still due";
            continue;
        }
        ASSERT_EQ(sounds.heard.size(), 1u);
        EXPECT_EQ(sounds.heard[0].first, c.sound);
        EXPECT_EQ(sounds.heard[0].second, lumora::core::vector3df(100, 49, -20)) << "just under the player";
        EXPECT_FALSE(world.GetShotState().shellCasingsDue);
        // The first release used up the mark, so a second one without a shot in between adds no
        // sound.
        p->ReleaseTrigger();
        EXPECT_EQ(sounds.heard.size(), 1u) << "once for the shots";
    }
    context.fireHeld = false;
}

// Limits of int in the fields, where sums, differences and products taken in int would overflow.
// The results only have to stay finite or in range.
TEST_F(WeaponShotTest, ExtremeRecordValuesStayInRange)
{
    Character* p = Player();
    Weapon* w = Rifle(p);
    w->m_recoilYawStand = 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied. The span from here to the maximum does not fit one either.
    w->m_recoilPitchMinStand = -2147483647 - 1;
    w->m_recoilPitchMaxStand = 2147483647;
    context.Script({2147483647, 2147483647});
    lumora::core::vector2df const kick = w->GetRecoil(false);
    EXPECT_TRUE(std::isfinite(kick.X));
    EXPECT_TRUE(std::isfinite(kick.Y));
    w->m_damage = 2147483647;
    WeaponAttachment* a = Part();
    a->m_damagePercent = 2147483647;
    w->AddAttachment(a);
    // The product is far beyond int and has to stop at the largest value instead of wrapping to a
    // negative one.
    EXPECT_EQ(w->GetMCDamage(), 2147483647);
    w->m_magazineSize = 2147483647;
    w->SetExtendedMagazine(true);
    // Extending a magazine that is already at the limit must not turn its size negative.
    EXPECT_GT(w->GetMaxAmmo(), 0);
    w->m_nearDistance = -2147483647 - 1;
    w->m_farDistance = 2147483647;
    w->m_damageNear = -2147483647 - 1;
    w->m_damageFar = 2147483647;
    Character* s = Soldier();
    Weapon* theirs = Give(s, gd::WeaponRecord("ak", 2, 5));
    // The distance between near and far exceeds int here, and the accuracy is interpolated across
    // it.
    theirs->m_nearDistance = -2147483647 - 1;
    theirs->m_farDistance = 2147483647;
    s->SetShootTarget(p);
    EXPECT_TRUE(std::isfinite(theirs->GetAccuracy()));
}
