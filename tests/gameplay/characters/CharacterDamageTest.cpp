// Damage: refusals, protections, last stands, flinches, death kinds and credits.
#include "CharacterFixture.h"

#include "Characters/Equipment/CharacterWeaponInfo.h"

namespace {

using Damage = CharacterWorld;

// The extra health is a pool that drains before real health, and one hit can span both. The first
// 20 points take the pool from 30 to 10. The second 20 empties it, and the 10 points left over
// bring health from 100 to 90.
TEST_F(Damage, ExtraHealthAbsorbsThePlayersDamageFirst)
{
    Character* p = Player();
    Character* s = Soldier();
    context.m_extraHP = 30;
    p->DamageHealth(s, 20.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(context.m_extraHP, 10);
    EXPECT_EQ(p->GetHealthPoints(), 100.0f);
    p->DamageHealth(s, 20.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(context.m_extraHP, 0);
    EXPECT_EQ(p->GetHealthPoints(), 90.0f);
}

TEST_F(Damage, RefusedHitsChangeNothing)
{
    Character* p = Player();
    Character* s = Soldier();
    // A hit of zero damage is refused before it marks the victim, so WasHit() stays false.
    // DamageHealth returns 1 when the hit kills and 0 otherwise, so a refused hit and a survived
    // one look alike in the result. That is why health is checked as well.
    EXPECT_EQ(p->DamageHealth(s, 0.0f, Character::DAMAGE_BULLET), 0);
    EXPECT_FALSE(p->WasHit());
    p->SetInCutscene(true);
    EXPECT_EQ(p->DamageHealth(s, 500.0f, Character::DAMAGE_BULLET), 0);
    EXPECT_EQ(p->GetHealthPoints(), 100.0f);
    // Scripted damage reaches the player even in a cutscene, never below 1 there.
    EXPECT_EQ(p->DamageHealth(s, 500.0f, Character::DAMAGE_SCRIPT), 0);
    EXPECT_EQ(p->GetHealthPoints(), 1.0f);
}

// Stands in for the match synchronizer. It logs the arguments of each request before answering, so
// refused hits are recorded too. It refuses until a test sets allow.
struct RefusingMatch : CharacterContext {
    bool RequestHit(Character& victim, GameObject* blamed, GameObject* attacker, float, int hitKind) override
    {
        kinds.push_back(hitKind);
        victims.push_back(&victim);
        blames.push_back(blamed);
        attackers.push_back(attacker);
        return allow;
    }
    bool allow = false;
    std::vector<int> kinds;
    std::vector<Character*> victims;
    std::vector<GameObject*> blames, attackers;
};

TEST(DamageMatch, TheSynchronizerDecidesADirectHit)
{
    RefusingMatch context;
    context.inMatch = true;
    Character a(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    Character b(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    // These characters are built without the fixture, so the victim must be given the vulnerable
    // flag, its health and its maximum by hand before a hit can count.
    b.SetCharacterFlags(Character::CF_VULNERABLE);
    b.SetHealthPoints(100.0f);
    b.SetMaxHealthPoints(100);
    EXPECT_EQ(b.DamageHealth(&a, 30.0f, Character::DAMAGE_HEADSHOT), 0);
    EXPECT_EQ(b.GetHealthPoints(), 100.0f);
    EXPECT_FALSE(b.WasHit());
    context.allow = true;
    b.DamageHealth(&a, 30.0f, Character::DAMAGE_MELEE);
    EXPECT_EQ(b.GetHealthPoints(), 70.0f);
    // Both requests were logged, the refused one included. The kind sent is derived from the
    // damage type: the headshot went out as 1 and the melee hit as 7.
    EXPECT_EQ(context.kinds, (std::vector<int>{1, 7}));
    // The synchronizer is told whom and by whom: the hit travels by their network ids.
    EXPECT_EQ(context.victims, (std::vector<Character*>{&b, &b}));
    EXPECT_EQ(context.blames, (std::vector<GameObject*>{&a, &a}));
    EXPECT_EQ(context.attackers, (std::vector<GameObject*>{&a, &a}));
}

// God mode stops damage in two ways. A hit of 100 leaves 1.5 health untouched, while a player
// already below one, at 0.5, is lifted to exactly 1 by the next hit instead of dying.
TEST_F(Damage, GodModeKeepsThePlayerAtOne)
{
    Character* p = Player();
    // The health is set outside god mode: in it the player's health does not change.
    p->SetHealthPoints(1.5f);
    context.godMode = true;
    EXPECT_EQ(p->DamageHealth(Soldier(), 100.0f, Character::DAMAGE_BULLET), 0);
    EXPECT_EQ(p->GetHealthPoints(), 1.5f);
    context.godMode = false;
    p->SetHealthPoints(0.5f);
    context.godMode = true;
    p->DamageHealth(Soldier("b"), 1.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(p->GetHealthPoints(), 1.0f);
}

TEST_F(Damage, LastStandFromTheFrontOnce)
{
    Character* p = Player();
    p->m_position = {0, 0, 100};  // in front of the soldier (facing +z at yaw 0)
    Character* s = Soldier();
    // A chance of 100 lets the scripted roll of 50 pass, so a hit of 99 on 50 health leaves 1
    // point instead of killing. The rescue also forces the long flinch.
    s->SetLastStandChance(100);
    s->SetHealthPoints(50.0f);
    context.Script({50});
    EXPECT_EQ(s->DamageHealth(p, 99.0f, Character::DAMAGE_BULLET), 0);
    EXPECT_EQ(s->GetHealthPoints(), 1.0f);
    EXPECT_EQ(s->GetFlinchType(), Character::FLINCH_LONG);
    // The rescue spends the chance, so the same hit from the same place kills the second time.
    EXPECT_EQ(s->GetLastStandChance(), 0);
    EXPECT_EQ(s->DamageHealth(p, 99.0f, Character::DAMAGE_BULLET), 1);
    EXPECT_TRUE(s->IsDead());
}

TEST_F(Damage, NoLastStandFromBehind)
{
    Character* p = Player();
    p->m_position = {0, 0, -100};
    Character* s = Soldier();
    s->SetLastStandChance(100);
    s->SetHealthPoints(50.0f);
    // With a chance of 100 even the lowest roll would succeed, so the attacker's position alone
    // makes this hit fatal.
    context.Script({0});
    EXPECT_EQ(s->DamageHealth(p, 99.0f, Character::DAMAGE_BULLET), 1);
}

// A weapon must be both a world object and a weapon info to be carried by a soldier here. It
// reports an empty magazine and permits the last stand.
struct LastStandWeapon : GameObject, CharacterWeaponInfo {
    LastStandWeapon() : GameObject(GameObject::kTypeWeapon, nullptr, nullptr) {}
    int MagazineAmmo() const override { return 0; }
    int AmmoType() const override { return 0; }
    bool AllowsLastStand() const override { return true; }
};

TEST_F(Damage, WeaponLastStandMakesTheSoldierInvulnerable)
{
    Character* p = Player();
    // The shot comes from behind, where the ordinary last stand is refused, so only the weapon's
    // own can save the soldier.
    p->m_position = {0, 0, -100};
    Character* s = Soldier();
    LastStandWeapon rifle, pistol;
    s->SetWeapons({&rifle, &pistol});
    s->SetCharacterFlag(Character::CF_WEAPON_LAST_STAND, true);
    s->SetWeaponLastStandChance(100);
    s->SetWeaponLastStandMin(1000);
    s->SetWeaponLastStandMax(3000);
    s->SetHealthPoints(50.0f);
    // The last scripted value is added to the minimum to give the timer: 1000 + 500 = 1500, inside
    // the 1000 to 3000 range.
    context.Script({0, 0, 500});
    EXPECT_EQ(s->DamageHealth(p, 60.0f, Character::DAMAGE_BULLET), 0);
    EXPECT_EQ(s->GetFlinchType(), Character::FLINCH_LAST_STAND);
    EXPECT_EQ(s->GetWeaponLastStandTimer(), 1500);
    EXPECT_EQ(s->GetHealthPoints(), 1.0f);
    // Entering the state clears both flags. Without the vulnerable flag the following hit of 150
    // is refused, so health stays at 1.
    EXPECT_FALSE(s->HasFlag(Character::CF_VULNERABLE));
    EXPECT_FALSE(s->m_flags & GameObject::FLASHABLE);
    EXPECT_EQ(s->DamageHealth(p, 150.0f, Character::DAMAGE_BULLET), 0);
    EXPECT_EQ(s->GetHealthPoints(), 1.0f);
    // StopFlinch leaves this flinch in place, unlike the ordinary one in
    // FlinchOnlyRisesAndNeedsTheFlag, which it resets to 0.
    s->StopFlinch();
    EXPECT_EQ(s->GetFlinchType(), Character::FLINCH_LAST_STAND);
}

TEST_F(Damage, FlinchByDamage)
{
    Character* p = Player();
    // The first element names the pair type, from which the list's type is deduced; the others may
    // then be plain braces.
    for (auto [damage, flinch] : {std::pair{15.0f, 2}, {25.0f, 3}, {5.0f, 1}}) {
        // Each case needs a fresh soldier because a flinch only rises: on a shared one the last
        // case, 5 damage, would still show the 3 left by the hit of 25.
        Character* s = Soldier();
        s->SetFlinchChance(100);
        context.Script({99});
        s->DamageHealth(p, damage, Character::DAMAGE_BULLET);
        EXPECT_EQ(s->GetFlinchType(), flinch) << damage;
    }
    Character* calm = Soldier();
    calm->SetFlinchChance(0);
    // A roll of 0 fails against a chance of 0, while 99 passes against 100 above, so the roll must
    // be strictly below the chance.
    context.Script({0});
    calm->DamageHealth(p, 25.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(calm->GetFlinchType(), 0);
}

TEST_F(Damage, FlinchOnlyRisesAndNeedsTheFlag)
{
    Character* s = Soldier();
    s->SetFlinchType(3);
    s->SetFlinchType(1);
    EXPECT_EQ(s->GetFlinchType(), 3);
    // Stopping is the way back down: it returns the flinch to 0, which the final check relies on
    // to show that the 2 was refused.
    s->StopFlinch();
    s->m_flags &= ~static_cast<std::uint32_t>(GameObject::FLASHABLE);
    s->SetFlinchType(2);
    EXPECT_EQ(s->GetFlinchType(), 0);
}

// The kind depends on damage, damage type and whether the killer has a head bone, which is what
// marks him as human here. For a human, 11 points give kind 1 and 12 give kind 2, so the border
// lies between them. At 71 points a killer without the bone gives 3 where a human still gives 2. A
// headshot gives 4 even at 5 points.
TEST_F(Damage, DeathKinds)
{
    struct Case {
        float damage;
        Character::DamageType type;
        bool byHuman;
        int kind;
    };
    for (Case k : {Case{71, Character::DAMAGE_BULLET, false, 3}, Case{71, Character::DAMAGE_BULLET, true, 2},
                   Case{12, Character::DAMAGE_BULLET, true, 2}, Case{11, Character::DAMAGE_BULLET, true, 1},
                   Case{5, Character::DAMAGE_HEADSHOT, true, 4}}) {
        Character* killer = Soldier("killer");
        killer->SetHasHeadBone(k.byHuman);
        Character* victim = Soldier("victim");
        // One point of health makes even the weakest case, 5 damage, fatal.
        victim->SetHealthPoints(1.0f);
        context.Script({99, 99, 99});
        EXPECT_EQ(victim->DamageHealth(killer, k.damage, k.type), 1);
        EXPECT_EQ(victim->GetDeathType(), k.kind) << k.damage << " " << k.type;
        EXPECT_GE(victim->GetDeathStamp(), 0);
    }
}

TEST_F(Damage, ThePlayerKilledInAMatchShowsHisKillersSignature)
{
    struct Case {
        bool match;
        bool bySoldier;
        std::size_t shown;
    } const cases[] = {{false, true, 0}, {true, true, 1}, {true, false, 1}};
    for (Case const& k : cases) {
        context.m_killSignatures.clear();
        context.inMatch = k.match;
        Character* killer = Soldier("killer");
        Character* player = Player();
        // OnDeath is called directly, so the outcome does not depend on the damage rules. Passing
        // the player as his own killer models a suicide, which still adds one entry in a match,
        // but a null one.
        player->OnDeath(k.bySoldier ? killer : player, 100.0f, Character::DAMAGE_BULLET, false);
        // This must be an ASSERT: it ends the test before the element below is read from an empty
        // list.
        ASSERT_EQ(context.m_killSignatures.size(), k.shown) << k.match << k.bySoldier;
        if (k.shown) {
            EXPECT_EQ(context.m_killSignatures[0], k.bySoldier ? killer : nullptr) << "a death by his own hand names no one";
        }
    }
    context.inMatch = false;
}

struct WallContext : CharacterContext {
    bool CollideRay(lumora::core::vector3df const& from, lumora::core::vector3df const& to,
                    lumora::core::vector3df& hit) const override
    {
        // A wall across z = 250.
        if (to.Z < 250.0f)
            return false;
        // Finds the crossing point by linear interpolation. A ray from z = 0 to z = 500 gives a
        // factor of 0.5 and a hit at z = 250. The formula expects a ray that starts on the near
        // side of the wall.
        hit = from + (to - from) * ((250.0f - from.Z) / (to.Z - from.Z));
        return true;
    }
};

// The wall decides the death kind here. The killer stands at x = 10, so a push along the line of
// the shot would reach the wall at x = -5; the expected x of 0 shows that the body slides straight
// along z. The half turn leaves it with its back to the killer, as yaw 0 faces +z.
TEST(DamageWall, KilledInFrontOfAWallSlidesToIt)
{
    WallContext context;
    Character killer(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    killer.m_position = {10, 0, -500};
    Character victim(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    victim.SetHasHeadBone(true);
    victim.SetCharacterFlags(Character::CF_VULNERABLE);
    victim.SetHealthPoints(10.0f);
    victim.SetMaxHealthPoints(10);
    EXPECT_EQ(victim.DamageHealth(&killer, 50.0f, Character::DAMAGE_BULLET), 1);
    EXPECT_EQ(victim.GetDeathType(), Character::DEATH_WALL);
    EXPECT_EQ(victim.m_warpToPosition, GameObject::vec3(0, 0, 250));
    EXPECT_FLOAT_EQ(victim.m_warpToRotation.Y, 3.14159265f);
}

TEST_F(Damage, PlayerEarnsCreditsAndGetsAKillCamera)
{
    Character* p = Player();
    Character* s = Soldier();
    s->SetHealthPoints(1.0f);
    context.Script({99});
    s->DamageHealth(p, 10.0f, Character::DAMAGE_HEADSHOT);
    // A headshot kill earns 10 credits and the bullet kill below earns 5, making 15 in total.
    EXPECT_EQ(context.m_credits, 10);
    Character* s2 = Soldier();
    s2->SetHealthPoints(1.0f);
    context.Script({99});
    s2->DamageHealth(p, 10.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(context.m_credits, 15);
    EXPECT_EQ(p->GetKills(), 2);

    p->SetHealthPoints(1.0f);
    s->m_position = {300, 0, 0};
    // The killer is s2, so the camera must pick him and not the other soldier, s. Being dead
    // already does not stop him from dealing the hit.
    p->DamageHealth(s2, 10.0f, Character::DAMAGE_BULLET);
    EXPECT_TRUE(p->IsDead());
    EXPECT_TRUE(p->HasKillCamTarget());
    EXPECT_EQ(p->GetKillCamTarget(), s2);
    EXPECT_EQ(p->GetSlowMotionTimer(), 2500);
    EXPECT_EQ(world.GetSpeedFactorTarget(), 0.5f);
}

// A hit of 75 leaves 25 of 100 health, below the threshold. Starting the help resets its timer to
// 0 and also marks the sprint as exhausted, with a ramp of 1500.
TEST_F(Damage, DifficultyHelpStartsUnderThirtyPercent)
{
    context.difficulty = 1;
    Character* p = Player();
    p->SetDifficultyHelpTimer(10001);
    p->DamageHealth(Soldier(), 75.0f, Character::DAMAGE_BULLET);
    EXPECT_TRUE(p->IsDifficultyHelpActive());
    EXPECT_EQ(p->GetDifficultyHelpTimer(), 0);
    EXPECT_TRUE(p->IsSprintExhausted());
    EXPECT_EQ(p->GetSprintRampTime(), 1500);
}

}  // namespace

namespace {

// Sets up a match seen from the server, with a and b on team 0 and foe on team 1, so each test can
// compare a friendly hit with a hostile one.
struct MatchDamage : CharacterWorld {
    MatchDamage()
    {
        context.inMatch = true;
        context.isServer = true;
        a = Soldier("a");
        b = Soldier("b");
        foe = Soldier("foe");
        a->SetMatchTeam(0);
        b->SetMatchTeam(0);
        foe->SetMatchTeam(1);
    }
    // Builds an object of a given metatype and registers it with the manager. The owner may itself
    // be a Thing, which lets tests build chains such as bomb, plane, player.
    GameObject* Thing(int type, int metatype, GameObject* owner)
    {
        auto* o = new GameObject(type, owner, &world);
        o->m_metatype = metatype;
        manager.Add(o, false);
        return o;
    }
    Character *a, *b, *foe;
};

TEST_F(MatchDamage, TeammatesGrenadeDoesNotHurt)
{
    GameObject* grenade = Thing(GameObject::kTypeGrenade, 215, nullptr);
    // The grenade has no owner, so its side is judged by the instigator alone. Changing only that
    // field turns a refused hit into one of 50 points, and the instigator, not the grenade,
    // becomes the last attacker.
    grenade->m_instigator = a;
    EXPECT_EQ(b->DamageHealth(grenade, 50.0f, Character::DAMAGE_GRENADE_215), 0);
    EXPECT_EQ(b->GetHealthPoints(), 100.0f);
    grenade->m_instigator = foe;
    b->DamageHealth(grenade, 50.0f, Character::DAMAGE_GRENADE_215);
    EXPECT_EQ(b->GetHealthPoints(), 50.0f);
    EXPECT_EQ(b->GetLastHitKindMP(), 2);
    EXPECT_EQ(b->GetLastAttacker(), foe);
}

// The owner is exempt from the team rule: b is spared, yet a drops from 100 to 60 by his own
// claymore. The recorded kind, 14, follows from the metatype although the damage type passed is a
// bullet.
TEST_F(MatchDamage, ClaymoreHurtsItsOwnerButNotTeammates)
{
    GameObject* claymore = Thing(0, 95, a);
    EXPECT_EQ(b->DamageHealth(claymore, 40.0f, Character::DAMAGE_BULLET), 0);
    EXPECT_EQ(b->GetHealthPoints(), 100.0f);
    a->DamageHealth(claymore, 40.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(a->GetHealthPoints(), 60.0f);
    EXPECT_EQ(a->GetLastHitKindMP(), 14);
}

TEST_F(MatchDamage, HeldKillChainsChangeTheKindAndANukeSparesNoOne)
{
    struct Case {
        // An owner metatype of -1 means that the player holds the weapon directly. Otherwise an
        // object of that metatype is put between them: 11 held by 12 gives kind 9, the same as 12
        // alone.
        int metatype;
        int ownerMetatype;
        int kind;
    };
    for (Case k : {Case{48, -1, 10}, Case{12, -1, 9}, Case{11, 12, 9}, Case{72, -1, 12}, Case{224, -1, 11}, Case{87, -1, 15}}) {
        Character* victim = Soldier("victim");
        // The victim must be on the other team, or the hits of a would be refused as friendly and
        // no kind recorded.
        victim->SetMatchTeam(1);
        GameObject* owner = a;
        if (k.ownerMetatype >= 0) {
            owner = Thing(0, k.ownerMetatype, a);
        }
        GameObject* weapon = Thing(0, k.metatype, owner);
        victim->DamageHealth(weapon, 1.0f, Character::DAMAGE_BULLET);
        EXPECT_EQ(victim->GetLastHitKindMP(), k.kind) << k.metatype;
    }
    GameObject* nuke = Thing(0, 1515, a);
    // Here b is a team mate of a, and the hit still lands: 10 points take him to 90.
    b->DamageHealth(nuke, 10.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(b->GetLastHitKindMP(), 13);
    EXPECT_EQ(b->GetHealthPoints(), 90.0f);
}

// A plane called in by a player is no one's holder: its bombs (weapons of metatype 11 it owns)
// answer to its caller, who is credited, and spare his side and himself.
TEST_F(MatchDamage, AnAirstrikesBombsAnswerToTheirCallerAndSpareHisSide)
{
    GameObject* plane = Thing(0, 12, nullptr);
    plane->m_instigator = a;
    GameObject* bomb = Thing(0, 11, plane);
    struct Case {
        Character* victim;
        char const* who;
        float health;
    };
    // The caller is spared here, unlike the owner of a claymore, because he is the plane's
    // instigator and not its owner.
    for (Case k : {Case{foe, "enemy", 60.0f}, Case{b, "team mate", 100.0f}, Case{a, "caller", 100.0f}}) {
        k.victim->DamageHealth(bomb, 40.0f, Character::DAMAGE_BULLET);
        EXPECT_EQ(k.victim->GetHealthPoints(), k.health) << k.who;
    }
    EXPECT_EQ(foe->GetLastHitKindMP(), 9);
    EXPECT_EQ(foe->GetLastAttacker(), a) << "the plane, not its caller, is blamed";
    // The enemy has 60 health left after the first bomb, so 100 points kill him, and the credit
    // still goes to the caller.
    EXPECT_EQ(foe->DamageHealth(bomb, 100.0f, Character::DAMAGE_BULLET), 1);
    EXPECT_EQ(foe->GetLastAttacker(), a);
}

}  // namespace

namespace {

TEST_F(Damage, TheGrenadeThatSlowsTheWorld)
{
    Character* p = Player();
    GameObject* grenade = Pooled(215);
    grenade->m_type = GameObject::kTypeGrenade;
    // Ten points do not kill the player, so the slowdown comes from the grenade hit itself, with
    // the same 2500 and 0.5 as the kill camera. A soldier hit by the same grenade gets no timer.
    p->DamageHealth(grenade, 10.0f, Character::DAMAGE_GRENADE_215);
    EXPECT_EQ(p->GetSlowMotionTimer(), 2500);
    EXPECT_EQ(world.GetSpeedFactorTarget(), 0.5f);
    Character* s = Soldier();
    s->DamageHealth(grenade, 10.0f, Character::DAMAGE_GRENADE_215);
    EXPECT_EQ(s->GetSlowMotionTimer(), 0);
}

}  // namespace
