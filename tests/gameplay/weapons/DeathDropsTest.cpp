// What a death leaves flying: half the soldiers killed outside a match let their weapon fly off
// on a pooled carrier, away from the killer and up; a match player with the grenade skill drops
// a live grenade on its default fuse.
#include "ProjectileFixture.h"

namespace {

// The skill table of a match: the grenade skill's value is the grenade metatype.
struct MatchSkills : CharacterContext {
    // The skill's level picks the metatype: level 1 gives 217. Any other skill has the value 0.
    int SkillValue(int skill, int level) const override { return skill == Character::kSkillDropGrenade ? 216 + level : 0; }
};

struct DeathDrops : ProjectileWorld {
    // The context is passed in so that a test can set the match flag and script the rolls for this
    // character alone. The victim stands at Z 300 and killers are placed at or near the origin, so
    // away from the killer is +Z.
    Character* Victim(CharacterContext& of)
    {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, &world, &of);
        c->SetHasHeadBone(true);
        c->Load(CharacterRecord("victim", Character::CF_VULNERABLE, 100));
        manager.Add(c, false);
        c->SetPosition({0.0f, 0.0f, 300.0f});
        return c;
    }
};

TEST_F(DeathDrops, HalfTheSoldiersKilledOutsideAMatchTossTheirWeaponAwayFromTheKiller)
{
    struct Case {
        char const* what;
        bool match, main, killer, armed;
        int roll;
        bool tossed;
    };
    // The first two rows put the limit between 49 and 50. The others each change one condition and
    // use roll 0, which would toss the weapon, so the roll cannot be what prevents it.
    for (Case const k : {Case{"roll below half", false, false, true, true, 49, true},
                         Case{"roll of half", false, false, true, true, 50, false},
                         Case{"in a match", true, false, true, true, 0, false},
                         Case{"the player", false, true, true, true, 0, false},
                         Case{"no killer", false, false, false, true, 0, false},
                         Case{"unarmed", false, false, true, false, 0, false}}) {
        SCOPED_TRACE(k.what);
        CharacterContext own;
        own.inMatch = k.match;
        Character* killer = Player();
        killer->SetPosition({0.0f, 0.0f, 0.0f});
        Character* victim = Victim(own);
        own.Script({k.roll});
        if (k.main)
            victim->SetCharacterFlag(Character::CF_MAIN, true);
        Weapon* gun = k.armed ? Rifle(victim) : nullptr;
        // Index 0 is the rifle just given; -1 means no weapon in hand.
        victim->SetCurrentWeaponIndex(k.armed ? 0 : -1);
        if (gun)
            gun->SetPosition({0.0f, 50.0f, 300.0f});
        // The tossing case comes first, while its carrier is the only one in the pool. Later cases
        // leave theirs unspawned.
        TestGrenade* carrier = PooledGrenade(Character::kWeaponCarrierMetatype);
        victim->OnDeath(k.killer ? killer : nullptr, 100.0f, Character::DAMAGE_BULLET, false);
        EXPECT_EQ(!carrier->IsUnspawned(), k.tossed);
        if (!k.tossed)
            continue;
        EXPECT_EQ(gun->m_attachObject, carrier) << "the weapon rides the carrier";
        EXPECT_EQ(carrier->GetThrower(), victim);
        EXPECT_EQ(carrier->m_owner, victim);
        EXPECT_TRUE(victim->m_status & GameObject::HAS_OWNED_OBJECTS);
        EXPECT_FLOAT_EQ(carrier->GetPosition().Y, 50.0f) << "starts where the weapon was";
        EXPECT_NEAR(carrier->m_velocity.X, 0.0f, 1e-3f);
        EXPECT_NEAR(carrier->m_velocity.Y, 300.0f, 1e-3f);
        // The direction from the killer at Z 0 to the victim at Z 300 is +Z, so the 300 of
        // horizontal speed is all in Z, with the same amount upward.
        EXPECT_NEAR(carrier->m_velocity.Z, 300.0f, 1e-3f) << "away from the killer";
        // The toss used the one scripted roll.
        EXPECT_FALSE(own.ScriptedLeft());
    }
}

TEST_F(DeathDrops, NoFreeCarrierKeepsTheWeaponInHand)
{
    Character* killer = Player();
    CharacterContext own;
    Character* victim = Victim(own);
    // Roll 0 passes the chance, so only the missing carrier can keep the weapon in hand.
    own.Script({0});
    Weapon* gun = Rifle(victim);
    victim->SetCurrentWeaponIndex(0);
    TestGrenade* busy = PooledGrenade(Character::kWeaponCarrierMetatype);
    // Respawning the only carrier puts it in use, which leaves the pool without a free one.
    busy->Respawn();
    victim->OnDeath(killer, 100.0f, Character::DAMAGE_BULLET, false);
    EXPECT_EQ(gun->m_attachObject, nullptr);
    EXPECT_EQ(busy->GetThrower(), nullptr);
}

TEST_F(DeathDrops, AMatchPlayerWithTheGrenadeSkillDropsALiveGrenadeOnItsOwnFuse)
{
    MatchSkills match;
    match.inMatch = true;
    Character* victim = Victim(match);
    victim->SetSkillMask(victim->GetSkillMask() | 1u << Character::kSkillDropGrenade);
    // The list gets an entry for each skill before one level is set in it.
    victim->SetSkillLevels(std::vector<std::uint8_t>(Character::kSkills, 0));
    victim->SetSkillLevel(Character::kSkillDropGrenade, 1);
    TestGrenade* other = PooledGrenade(216, 2500);
    // Both metatypes have a free grenade, so the test shows that level 1 picks 217 and not the
    // base 216.
    TestGrenade* dropped = PooledGrenade(217, 2500);
    // No killer is given: unlike the weapon toss, the grenade drop does not depend on one.
    victim->OnDeath(nullptr, 100.0f, Character::DAMAGE_BULLET, false);
    EXPECT_TRUE(other->IsUnspawned()) << "the metatype of the skill's level";
    ASSERT_FALSE(dropped->IsUnspawned());
    EXPECT_EQ(dropped->GetThrower(), victim) << "its kills are the victim's";
    EXPECT_TRUE(victim->m_status & GameObject::HAS_OWNED_OBJECTS);
    EXPECT_TRUE(dropped->m_flags & GameObject::REMOTE_PLAYER) << "driven by the match";
    // The fuse is still the 2500 the grenade was pooled with.
    EXPECT_EQ(dropped->GetExplodeTime(), 2500);
    EXPECT_FLOAT_EQ(dropped->GetPosition().Z, 300.0f);
    // The grenade has no sideways speed, so it is dropped and not thrown.
    EXPECT_FLOAT_EQ(dropped->m_velocity.X, 0.0f);
    EXPECT_FLOAT_EQ(dropped->m_velocity.Z, 0.0f);

    // Without a free grenade nothing falls.
    Character* second = Victim(match);
    second->SetSkillMask(victim->GetSkillMask());
    second->SetSkillLevels(victim->GetSkillLevels());
    // The only 217 grenade is in use since the first death, so the call finds none and returns
    // null.
    EXPECT_EQ(second->DropGrenadeUponDeath(217), nullptr);
}

} // namespace
