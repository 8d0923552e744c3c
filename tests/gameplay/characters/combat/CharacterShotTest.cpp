// One shot: pellets placed by a scripted HUD roll, penetration and power, damage summed per target,
// soldiers' chance and facing, recoil and its recovery, the traces' scatter, and a kill.
#include "gameplay/weapons/WeaponFixture.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "Characters/Combat/CharacterShot.h"
#include "AI/AwarenessInfo.h"

#include <cmath>

namespace {

using Hit = CharacterShot::Hit;

} // namespace

struct ShotTest : WeaponWorld {
    // A weapon in the character's hands: damage 10 (player) / 10 near (others), zones head 2,
    // chest 1, legs 0.5, no falloff.
    Weapon* Hold(Character* c, int pellets = 1, int penetration = 21)
    {
        gd::ObjectRecord r = gd::WeaponRecord("spas", Weapon::CLASS_SHOTGUN, 7);
        r.ints[60] = pellets;
        r.ints[21] = penetration;
        r.ints[56] = 10;
        r.ints[25] = r.ints[26] = 10;
        r.ints[57] = -1;
        r.ints[85] = 1;
        Weapon* w = Give(c, r);
        c->SetCurrentWeaponIndex(static_cast<int>(c->GetWeapons().size()) - 1);
        c->SetUnlockedWeaponTotal(c->UnlockedWeaponCount());
        return w;
    }
    // A soldier's weapon that hits whatever is within 5000 units.
    Weapon* Marksman(Character* s)
    {
        Weapon* w = Hold(s);
        w->m_nearDistance = 5000;
        w->m_farDistance = 6000;
        w->m_accuracyNear = 100;
        return w;
    }
    Character* Target(char const* name, float health = 1000.0f)
    {
        Character* t = Soldier(name, static_cast<int>(health));
        t->SetHealthPoints(health);
        t->SetPosition({0.0f, 0.0f, 300.0f});
        return t;
    }
};

TEST_F(ShotTest, PelletsOnOneTargetAreDealtAsOneSummedHit)
{
    Character* p = Player();
    Hold(p, 6);
    Character* t = Target("t");
    CharacterShot::Result const r = CharacterShot(*p).PerformAction_Shoot(Hits({{t, 2}}));
    ASSERT_TRUE(r.fired);
    EXPECT_EQ(r.pellets, 6);
    ASSERT_EQ(r.damageCount, 1);
    EXPECT_FLOAT_EQ(r.damages[0].damage, 30.0f);
    EXPECT_FLOAT_EQ(t->GetHealthPoints(), 970.0f);
    EXPECT_EQ(t->GetLastHitZone(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.codes[static_cast<std::size_t>(i)], CharacterShot::PELLET_HUMAN);
}

TEST_F(ShotTest, PowerDropsOnlyOnEachTargetsFirstHit)
{
    Character* p = Player();
    Hold(p, 2);
    Character* a = Target("a");
    Character* b = Target("b");
    a->SetResistances({0.0f, 0.0f, 50.0f});
    CharacterShot::Result const r = CharacterShot(*p).PerformAction_Shoot(Hits({{a, 2}, {b, 2}}));
    ASSERT_EQ(r.damageCount, 2);
    EXPECT_FLOAT_EQ(r.damages[0].damage, 10.0f);   // 5 + 5
    EXPECT_FLOAT_EQ(r.damages[1].damage, 7.5f);    // 2.5 through a, then 5 with full power
}

TEST_F(ShotTest, PenetrationThresholdAboveOneDamagesNobody)
{
    Character* p = Player();
    Hold(p, 1, 101);
    Character* t = Target("t");
    CharacterShot::Result const r = CharacterShot(*p).PerformAction_Shoot(Hits({{t, 1}}));
    EXPECT_EQ(r.damageCount, 0);
    EXPECT_FLOAT_EQ(t->GetHealthPoints(), 1000.0f);

    Character* s = Soldier("shooter");
    Hold(s, 1, 150);
    Character* victim = Player();
    victim->SetHealthPoints(100.0f);
    s->SetShootTarget(victim);
    context.Script({0});
    EXPECT_EQ(CharacterShot(*s).PerformAction_Shoot().damageCount, 0);
    EXPECT_FLOAT_EQ(victim->GetHealthPoints(), 100.0f);
}

TEST_F(ShotTest, HeadShotsAreMarkedAndDealtAsHeadShots)
{
    Character* p = Player();
    Hold(p);
    Character* t = Target("t");
    CharacterShot::Result const r = CharacterShot(*p).PerformAction_Shoot(Hits({{t, 0}}));
    ASSERT_EQ(r.damageCount, 1);
    EXPECT_TRUE(r.damages[0].headShot);
    EXPECT_FLOAT_EQ(r.damages[0].damage, 20.0f);
    EXPECT_EQ(r.codes[0], CharacterShot::PELLET_HEAD);
    EXPECT_EQ(r.lastHit, t);
}

TEST_F(ShotTest, RollsBeyondTheRecordsAreCut)
{
    Character* p = Player();
    Hold(p);
    std::vector<Character*> targets;
    std::vector<Hit> hits;
    for (int i = 0; i < 8; ++i) {
        targets.push_back(Target(("t" + std::to_string(i)).c_str()));
        hits.push_back({targets.back(), 2});
    }
    // A roll claiming more hits than the record holds is cut to 24.
    CharacterShot::Roll const greedy = [&](int, Hit* out, int capacity, lumora::core::vector2df&) {
        std::copy(hits.begin(), hits.end(), out);
        return capacity + 100;
    };
    CharacterShot::Result const r = CharacterShot(*p).PerformAction_Shoot(greedy);
    EXPECT_EQ(r.damageCount, CharacterShot::kMaxTargets);
    EXPECT_FLOAT_EQ(targets[6]->GetHealthPoints(), 1000.0f);
    EXPECT_FLOAT_EQ(targets[5]->GetHealthPoints(), 995.0f);
}

TEST_F(ShotTest, MissedPelletAfterAHitIsOtherAndANonHumanHitIsOther)
{
    Character* p = Player();
    Hold(p, 2);
    Character* t = Target("t");
    CharacterShot::Roll const first = [&](int pellet, Hit* out, int, lumora::core::vector2df&) {
        if (pellet > 0)
            return 0;
        out[0] = {t, 1};
        return 1;
    };
    CharacterShot::Result r = CharacterShot(*p).PerformAction_Shoot(first);
    EXPECT_EQ(r.codes[0], CharacterShot::PELLET_HUMAN);
    EXPECT_EQ(r.codes[1], CharacterShot::PELLET_OTHER);
    t->SetHasHeadBone(false);  // no longer human
    r = CharacterShot(*p).PerformAction_Shoot(Hits({{t, 1}}));
    EXPECT_EQ(r.codes[0], CharacterShot::PELLET_OTHER);
    // Nothing hit at all.
    r = CharacterShot(*p).PerformAction_Shoot(Hits({}));
    EXPECT_EQ(r.codes[0], CharacterShot::PELLET_NOTHING);
    EXPECT_EQ(r.damageCount, 0);
}

TEST_F(ShotTest, SoldiersHitByChanceOnlyWhenFacingTheirAim)
{
    Character* s = Soldier("shooter");
    Weapon* w = Marksman(s);
    Character* p = Player();
    p->SetHealthPoints(100.0f);
    p->SetPosition({0.0f, 0.0f, 300.0f});
    p->SetRotation({0.0f, 0.0f, 0.0f});
    s->SetShootTarget(p);
    // Facing the target: atan2(300, 0) - pi/2 = 0.
    s->SetRotation({0.0f, 0.0f, 0.0f});
    context.Script({0});
    CharacterShot::Result r = CharacterShot(*s).PerformAction_Shoot();
    ASSERT_EQ(r.damageCount, 1);
    // Turned 10 degrees away: no hit, and the target comes back afterwards.
    s->SetRotation({0.0f, 0.1745f, 0.0f});
    float const before = p->GetHealthPoints();
    context.Script({0});
    r = CharacterShot(*s).PerformAction_Shoot();
    EXPECT_EQ(r.damageCount, 0);
    EXPECT_FLOAT_EQ(p->GetHealthPoints(), before);
    EXPECT_EQ(s->GetShootingTarget(), p);
    // 4 degrees still hits.
    s->SetRotation({0.0f, 0.07f, 0.0f});
    while (context.ScriptedLeft())
        context.Rand();
    context.Script({0});
    EXPECT_EQ(CharacterShot(*s).PerformAction_Shoot().damageCount, 1);
    // A roll of 100 misses even a 100 % chance minus one.
    w->m_accuracyNear = 99;
    context.Script({99});
    EXPECT_EQ(CharacterShot(*s).PerformAction_Shoot().damageCount, 0);
}

// A soldier's chance against its target: it shoots only at what it sees when it keeps track of
// that; far off, a target another soldier already shoots at and a player the game is helping
// are harder to hit; without a weapon the chance runs from the near to the far one by distance.
TEST_F(ShotTest, ASoldiersHitChanceWeighsSightBusyTargetsTheHelpedPlayerAndItsReach)
{
    Character* p = Player();
    Character* other = Soldier("other");
    struct Case {
        char const* what;
        bool armed;
        float distance;
        bool busy;    // another soldier shoots at the player this frame
        bool helped;  // the game helps the player
        int seen;     // points of the player the shooter sees; -1: it keeps no track
        int roll;
        bool hit;
    };
    Case const cases[] = {
        {"near, a busy target: the whole chance", true, 400, true, false, -1, 99, true},
        {"far, a busy target: half, within", true, 600, true, false, -1, 49, true},
        {"far, a busy target: half, beyond", true, 600, true, false, -1, 50, false},
        {"far, the helped player: a fifth, within", true, 600, false, true, -1, 19, true},
        {"far, the helped player: a fifth, beyond", true, 600, false, true, -1, 20, false},
        {"near, the helped player: the whole chance", true, 400, false, true, -1, 99, true},
        {"far, busy and helped: a tenth", true, 600, true, true, -1, 9, true},
        {"far, busy and helped: a tenth, beyond", true, 600, true, true, -1, 10, false},
        {"seen", true, 400, false, false, 2, 0, true},
        {"kept track of but not seen", true, 400, false, false, 0, 0, false},
        {"unarmed, within the near distance", false, 50, false, false, -1, 79, true},
        {"unarmed, within the near distance, beyond the chance", false, 50, false, false, -1, 80, false},
        {"unarmed, halfway: halfway between the chances", false, 350, false, false, -1, 49, true},
        {"unarmed, halfway, beyond", false, 350, false, false, -1, 50, false},
        {"unarmed, beyond the far distance", false, 1000, false, false, -1, 19, true},
        {"unarmed, beyond the far distance and the chance", false, 1000, false, false, -1, 20, false},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Character* s = Soldier(("shooter" + std::to_string(n++)).c_str());
        if (c.armed)
            Marksman(s);
        s->SetAccuracyBusyTarget(50);
        s->SetAccuracyVsPlayerFlag(20);
        s->SetUnarmedHitNear(100);
        s->SetUnarmedHitFar(600);
        s->SetUnarmedHitChanceNear(80);
        s->SetUnarmedHitChanceFar(20);
        p->SetPosition({0.0f, 0.0f, c.distance});
        s->SetShootTarget(p);
        p->SetShotAtBy(c.busy ? other : s);
        p->SetDifficultyHelpActive(c.helped);
        AwarenessInfo record(&world);
        if (c.seen >= 0) {
            record.SetOwner(s);
            s->SetAwarenessRecord(&record);
            record.AddActiveEnemy(p, c.distance * c.distance);
            if (c.seen > 0)
                record.AddVisibleCharacter(p, c.seen);
        }
        while (context.ScriptedLeft())
            context.Rand();
        context.Script({c.roll});
        EXPECT_EQ(CharacterShot(*s).IsTargetHit(), c.hit);
        s->SetAwarenessRecord(nullptr);
    }
    p->SetShotAtBy(nullptr);
    p->SetDifficultyHelpActive(false);

    // With a far chance of 100 an unarmed soldier never misses.
    Character* s = Soldier("sure");
    s->SetUnarmedHitChanceFar(100);
    s->SetShootTarget(p);
    context.Script({99});
    EXPECT_TRUE(CharacterShot(*s).IsTargetHit());
    EXPECT_TRUE(context.ScriptedLeft()) << "nothing rolled";
    context.Rand();

    // An ally of the player settled on its cover is out of a soldier's reach.
    Character* ally = Soldier("ally");
    ally->SetFaction(Character::kGoodFaction);
    ally->SetPosition({0.0f, 0.0f, 300.0f});
    Marksman(s);
    s->SetShootTarget(ally);
    ASSERT_TRUE(s->IsEnemyWith(*ally));
    GameObject cover(GameObject::kTypeCoverZone, nullptr, &world);
    ally->SetCoverObject(&cover);
    for (bool settled : {false, true}) {
        ally->SetWarpedToCover(settled);
        context.Script({0});
        EXPECT_EQ(CharacterShot(*s).IsTargetHit(), !settled) << settled;
        while (context.ScriptedLeft())
            context.Rand();
    }
    ally->SetCoverObject(nullptr);
}

// A soldier that keeps track of what it sees hits a person by half the chance for each of its
// two points it sees.
TEST_F(ShotTest, ASoldiersHitOnAPersonCountsByThePointsOfItSeen)
{
    Character* p = Player();
    p->SetHealthPoints(1000.0f);
    p->SetPosition({0.0f, 0.0f, 300.0f});
    struct Case {
        int seen;
        int roll;
        bool dealt;
    };
    int n = 0;
    for (Case const c : {Case{1, 49, true}, Case{1, 50, false}, Case{2, 99, true}}) {
        SCOPED_TRACE(testing::Message() << c.seen << " seen, roll " << c.roll);
        Character* s = Soldier(("shooter" + std::to_string(n++)).c_str());
        Marksman(s);
        s->SetShootTarget(p);
        AwarenessInfo record(&world);
        record.SetOwner(s);
        s->SetAwarenessRecord(&record);
        record.AddActiveEnemy(p, 90000.0f);
        record.AddVisibleCharacter(p, c.seen);
        ASSERT_EQ(s->GetNumVisiblePoints(p), c.seen);
        while (context.ScriptedLeft())
            context.Rand();
        // The weapon's chance, then the sight's.
        context.Script({0, c.roll});
        CharacterShot::Result const r = CharacterShot(*s).PerformAction_Shoot();
        EXPECT_EQ(r.damageCount, c.dealt ? 1 : 0);
        EXPECT_FALSE(context.ScriptedLeft()) << "both rolled";
        s->SetAwarenessRecord(nullptr);
    }
}

TEST_F(ShotTest, ShotInTheBackOutsideAMatchHurtsTwice)
{
    Character* s = Soldier("shooter");
    Marksman(s);
    Character* p = Player();
    p->SetPosition({0.0f, 0.0f, 300.0f});
    s->SetShootTarget(p);
    p->SetRotation({0.0f, 3.14159f, 0.0f});  // facing the shooter
    context.Script({0});
    CharacterShot::Result r = CharacterShot(*s).PerformAction_Shoot();
    ASSERT_EQ(r.damageCount, 1);
    EXPECT_FLOAT_EQ(r.damages[0].damage, 10.0f);
    p->SetRotation({0.0f, 0.0f, 0.0f});  // back turned
    context.Script({0});
    r = CharacterShot(*s).PerformAction_Shoot();
    ASSERT_EQ(r.damageCount, 1);
    EXPECT_FLOAT_EQ(r.damages[0].damage, 20.0f);
}

TEST_F(ShotTest, RecoilPitchStopsAtTwentyDegreesAndRecovers)
{
    Character* p = Player();
    Weapon* w = Hold(p);
    w->m_recoilYawStand = 0;
    w->m_recoilPitchMinStand = w->m_recoilPitchMaxStand = 1500;
    w->m_recoilRecovery = 100.0f;
    CharacterShot shot(*p);
    shot.PerformAction_Shoot(Hits({}));
    EXPECT_NEAR(p->GetRecoilPitch(), -15.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(p->GetRecoil(1), -15.0f * 0.017453292f, 1e-5f);
    shot.PerformAction_Shoot(Hits({}));
    EXPECT_FLOAT_EQ(p->GetRecoilPitch(), CharacterShot::kRecoilPitchFloor);
    EXPECT_FLOAT_EQ(p->GetRecoil(1), 0.0f);

    // No recovery while shooting.
    p->SetAction(Character::ACTION_SHOOT);
    EXPECT_FLOAT_EQ(shot.GetRecoilAttenuation(100).Y, 0.0f);
    p->SetAction(Character::ACTION_NONE);
    // 100 degrees per second: 10 degrees per 100 ms, then the rest.
    EXPECT_NEAR(shot.GetRecoilAttenuation(100).Y, 10.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(shot.GetRecoilAttenuation(100).Y, 10.0f * 0.017453292f, 1e-4f);
    EXPECT_NEAR(p->GetRecoilPitch(), 0.0f, 1e-4f);
    p->SetRecoilPitch(-0.01f);
    EXPECT_NEAR(shot.GetRecoilAttenuation(100).Y, 0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(p->GetRecoilPitch(), 0.0f);
    EXPECT_FLOAT_EQ(shot.GetRecoilAttenuation(100).Y, 0.0f);
}

TEST_F(ShotTest, PlayerWithoutWeaponDoesNotShoot)
{
    Character* p = Player();
    Character* t = Target("t");
    CharacterShot::Result const r = CharacterShot(*p).PerformAction_Shoot(Hits({{t, 0}}));
    EXPECT_FALSE(r.fired);
    EXPECT_FLOAT_EQ(t->GetHealthPoints(), 1000.0f);
}

TEST_F(ShotTest, TraceScatterIsDrawnFreshThenWandersWithinItsBound)
{
    Character* p = Player();
    CharacterShot shot(*p);
    context.Script({150, 40});
    shot.NextTraceScatter(100, 200);
    EXPECT_FLOAT_EQ(p->GetTraceScatter(0), 50.0f);
    EXPECT_FLOAT_EQ(p->GetTraceScatter(1), -60.0f);
    context.Script({199, 0});
    shot.NextTraceScatter(100, 200);
    EXPECT_FLOAT_EQ(p->GetTraceScatter(0), 50.0f + 99.0f / 5.0f);
    EXPECT_FLOAT_EQ(p->GetTraceScatter(1), -80.0f);
    for (int i = 0; i < 20; ++i) {
        context.Script({199, 0});
        shot.NextTraceScatter(100, 200);
    }
    EXPECT_FLOAT_EQ(p->GetTraceScatter(0), 100.0f);
    EXPECT_FLOAT_EQ(p->GetTraceScatter(1), -100.0f);
}

TEST_F(ShotTest, ThePlayersShotsKillASoldier)
{
    Character* p = Player();
    CharacterInventory(*p).SetAmmo(0, -1);
    Hold(p);
    Character* s = Target("soldier", 100.0f);
    s->SetShootTarget(p);
    CharacterShot shot(*p);
    int shots = 0;
    while (s->IsAlive() && shots < 20) {
        CharacterShot::Result const r = shot.PerformAction_Shoot(Hits({{s, 0}}));
        ++shots;
        EXPECT_EQ(r.kills > 0, s->IsDead());
    }
    EXPECT_TRUE(s->IsDead());
    EXPECT_EQ(shots, 5);  // 20 a head shot
}

TEST_F(ShotTest, TheScriptsShotInstructionFiresOneShotOnlyWithAWeapon)
{
    Character* s = Soldier("shooter");
    Character* p = Player();
    p->SetHealthPoints(100.0f);
    p->SetPosition({0.0f, 0.0f, 300.0f});
    p->SetRotation({0.0f, 3.14159f, 0.0f});  // facing the shooter
    s->SetShootTarget(p);
    // Unarmed, a soldier's script shot does nothing.
    context.Script({0});
    EXPECT_EQ(s->ProcessScriptInstruction(399, 0), 0);
    EXPECT_FLOAT_EQ(p->GetHealthPoints(), 100.0f);
    // Armed, it is one shot of the weapon's damage at the shoot target.
    Marksman(s);
    context.Script({0});
    EXPECT_EQ(s->ProcessScriptInstruction(399, 0), 0);
    EXPECT_FLOAT_EQ(p->GetHealthPoints(), 90.0f);
}

// A shot is heard by the shooter's enemies within their hearing range, unless it is silenced,
// the shooter does not show itself by attacking or is not seen along rays; the dead, the
// shooter's allies and those already hearing something hear nothing new.
TEST_F(ShotTest, AnUnsilencedShotIsHeardByTheEnemiesInHearingRange)
{
    struct Case {
        char const* what;
        bool silenced;
        int reveals;
        bool rayVisible;
        float distance;  // of the listener, whose hearing reaches 1000
        bool dead;
        bool ally;
        bool busy;  // already heard something
        bool heard;
    };
    Case const cases[] = {
        {"an enemy in range", false, 1, true, 600, false, false, false, true},
        {"an enemy beyond its hearing", false, 1, true, 1200, false, false, false, false},
        {"a silenced shot", true, 1, true, 600, false, false, false, false},
        {"a shooter that does not show itself", false, 0, true, 600, false, false, false, false},
        {"a shooter not seen along rays", false, 1, false, 600, false, false, false, false},
        {"a dead enemy", false, 1, true, 600, true, false, false, false},
        {"an ally", false, 1, true, 600, false, true, false, false},
        {"an enemy already hearing something", false, 1, true, 600, false, false, true, false},
    };
    Character* p = Player();
    CharacterInventory(*p).SetAmmo(0, -1);
    Weapon* w = Hold(p);
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Character* listener = Target(("listener" + std::to_string(n++)).c_str());
        listener->SetPosition({0.0f, 0.0f, c.distance});
        listener->SetHearingRangeSq(1000.0f * 1000.0f);
        listener->SetFaction(c.ally ? p->CurrentFaction() : p->CurrentFaction() + 1);
        listener->SetHealthPoints(c.dead ? 0.0f : 100.0f);
        listener->SetSoundHeard(c.busy);
        listener->SetSoundPos({-1.0f, -1.0f, -1.0f});
        w->m_silencer = c.silenced;
        w->SetAmmo(10);
        p->SetRevealsOnAttack(c.reveals);
        if (c.rayVisible)
            p->m_flags |= GameObject::FLASHABLE;
        else
            p->m_flags &= ~static_cast<std::uint32_t>(GameObject::FLASHABLE);
        p->SetPosition({0.0f, 0.0f, -20.0f});
        CharacterShot(*p).PerformAction_Shoot(Hits({}));
        EXPECT_EQ(listener->GetSoundPos() == p->GetPosition(), c.heard);
        EXPECT_EQ(listener->IsSoundHeard(), c.heard || c.busy);
        listener->Unspawn(false);
    }
}

// The player's hit mark: his shot on someone who bleeds shows it while the option is on; a miss
// before any hit of the shot hides an earlier one, a miss after a hit does not. A soldier's
// shot neither shows nor hides it.
TEST_F(ShotTest, ThePlayersHitOnSomeoneWhoBleedsShowsTheHitMark)
{
    Character* p = Player();
    Hold(p, 2);
    Character* bleeder = Target("bleeder");
    bleeder->SetCharacterFlag(Character::CF_BLEEDS, true);
    Character* dry = Target("dry");
    struct Case {
        char const* what;
        Character* pellet0;  // null: a miss
        Character* pellet1;
        bool option, before, after;
    } const cases[] = {
        {"a hit on one who bleeds", bleeder, bleeder, true, false, true},
        {"the option off", bleeder, bleeder, false, false, false},
        {"a hit on one who does not bleed", dry, dry, true, false, false},
        {"a miss hides the last shot's mark", nullptr, nullptr, true, true, false},
        {"a miss, then a hit", nullptr, bleeder, true, true, true},
        {"a hit, then a miss", bleeder, nullptr, true, false, true},
        {"a hit on one who does not bleed keeps the last mark", dry, dry, true, true, true},
    };
    for (Case const& c : cases) {
        context.hitMark = c.option;
        context.m_hitMarkShown = c.before;
        CharacterShot::Roll const roll = [&c](int pellet, CharacterShot::Hit* out, int, lumora::core::vector2df&) {
            Character* t = pellet == 0 ? c.pellet0 : c.pellet1;
            if (!t)
                return 0;
            out[0] = {t, CharacterShot::PART_CHEST};
            return 1;
        };
        CharacterShot(*p).PerformAction_Shoot(roll);
        EXPECT_EQ(context.m_hitMarkShown, c.after) << c.what;
    }

    // A soldier's hit on the player, who bleeds too.
    Character* s = Soldier("shooter");
    Marksman(s);
    p->SetCharacterFlag(Character::CF_BLEEDS, true);
    p->SetPosition({0.0f, 0.0f, 300.0f});
    s->SetShootTarget(p);
    context.m_hitMarkShown = true;
    context.Script({0});
    ASSERT_EQ(CharacterShot(*s).PerformAction_Shoot().damageCount, 1);
    EXPECT_TRUE(context.m_hitMarkShown) << "a soldier's shot";
}

// A soldier's bullet in the player holds the view's drift to rest back (the HUD's damage
// overlay hit), unless the player is in a cutscene.
TEST_F(ShotTest, ASoldiersHitOnThePlayerTellsTheHud)
{
    Character* s = Soldier("shooter");
    Marksman(s);
    Character* p = Player();
    p->SetPosition({0.0f, 0.0f, 300.0f});
    s->SetShootTarget(p);
    context.Script({0});
    ASSERT_EQ(CharacterShot(*s).PerformAction_Shoot().damageCount, 1);
    EXPECT_EQ(context.m_damageOverlays, 1);
    p->SetInCutscene(true);
    context.Script({0});
    CharacterShot(*s).PerformAction_Shoot();
    EXPECT_EQ(context.m_damageOverlays, 1) << "in a cutscene";
}

// The player comes back from death without the damage display; anyone else's respawn leaves it.
TEST_F(ShotTest, ThePlayersRespawnClearsTheHudsDamageDisplay)
{
    Character* p = Player();
    Character* s = Soldier("soldier");
    s->Respawn();
    EXPECT_EQ(context.m_hudDamageClears, 0);
    p->Respawn();
    EXPECT_EQ(context.m_hudDamageClears, 1);
}
