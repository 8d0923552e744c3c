// Hits objects deal: a grenade's or rocket's hit goes to its thrower as well, and a match's
// statistics count the hits between objects this device owns (a victim of the always-counted
// kind even when shared), never outside a match.
#include "../FakeMatchRole.h"

#include "World/Objects/GameObject.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using worldtest::FakeMatchRole;

// An object that remembers the hits it was credited with, and may have a thrower.
struct Counted : GameObject {
    Counted(int type, World* world) : GameObject(type, nullptr, world) {}
    GameObject* GetThrower() const override { return thrower; }
    // Keeps its own record, then hands on to the base, which does the real counting. The base call
    // on a projectile is what reaches the thrower's override, so a thrower's list fills without
    // the test ever calling IncHits on it.
    void IncHits(GameObject* victim, float amount) override
    {
        credited.push_back(victim);
        GameObject::IncHits(victim, amount);
    }
    GameObject* thrower = nullptr;
    std::vector<GameObject*> credited;
};

struct HitCount : ::testing::Test {
    WorldScene scene;
    World world{scene};
    FakeMatchRole match;
};

TEST_F(HitCount, TheMatchCountsHitsBetweenObjectsOfThisDevice)
{
    // Flags are given separately for each side because the exemption of the always-counted kind
    // covers the victim only: in the last row the attacker is shared as well, and nothing may be
    // counted.
    struct Case {
        char const* what;
        bool inMatch;
        std::uint32_t attackerFlags, victimFlags;
        int victimMetatype;
        bool counted;
    } const cases[] = {
        {"local objects", true, 0, 0, 0, true},
        {"outside a match", false, 0, 0, 0, false},
        {"shared attacker", true, GameObject::NETWORK_OBJECT, 0, 0, false},
        {"shared victim", true, 0, GameObject::NETWORK_OBJECT, 0, false},
        {"shared victim of the always-counted kind", true, 0, GameObject::NETWORK_OBJECT, GameObject::kAlwaysCountedVictim, true},
        {"both shared, victim always counted", true, GameObject::NETWORK_OBJECT, GameObject::NETWORK_OBJECT,
         GameObject::kAlwaysCountedVictim, false},
    };
    for (Case const& c : cases) {
        // A null role is how the world is put outside a match. The fake is then unattached, and
        // its list has to stay empty.
        world.SetMatchRole(c.inMatch ? &match : nullptr);
        // One fake serves all rows, so hits left from an earlier row would spoil the size check
        // below.
        match.hits.clear();
        Counted attacker(GameObject::kTypeCharacter, &world);
        Counted victim(GameObject::kTypeCharacter, &world);
        attacker.m_initialFlags = c.attackerFlags;
        victim.m_initialFlags = c.victimFlags;
        victim.m_metatype = c.victimMetatype;
        attacker.IncHits(&victim, 12.5f);
        // Has to be an ASSERT: the lines below read hits[0], which must not be touched when the
        // list is empty.
        ASSERT_EQ(match.hits.size(), c.counted ? 1u : 0u) << c.what;
        if (c.counted) {
            EXPECT_EQ(match.hits[0].attacker, &attacker) << c.what;
            EXPECT_EQ(match.hits[0].victim, &victim) << c.what;
            EXPECT_FLOAT_EQ(match.hits[0].amount, 12.5f) << c.what;
        }
    }
}

TEST_F(HitCount, AGrenadesOrRocketsHitIsCreditedToItsThrowerToo)
{
    world.SetMatchRole(&match);
    struct Case {
        int type;
        bool withThrower;
        std::uint32_t projectileFlags;
        // A row may hold one entry only: {true} for the shared grenade means that its thrower is
        // counted and the grenade itself is not. The row of type 0 has a thrower too, but is
        // neither grenade nor rocket, so nothing is passed on.
        std::vector<bool> countedFor; // thrower first, then the projectile
    } const cases[] = {
        {GameObject::kTypeGrenade, true, 0, {true, true}},
        {GameObject::kTypeRocket, true, 0, {true, true}},
        {GameObject::kTypeGrenade, true, GameObject::NETWORK_OBJECT, {true}},
        {GameObject::kTypeGrenade, false, 0, {false, true}},
        {0, true, 0, {false, true}},
    };
    for (Case const& c : cases) {
        match.hits.clear();
        Counted thrower(GameObject::kTypeCharacter, &world);
        Counted projectile(c.type, &world);
        Counted victim(GameObject::kTypeCharacter, &world);
        projectile.m_initialFlags = c.projectileFlags;
        if (c.withThrower)
            projectile.thrower = &thrower;
        projectile.IncHits(&victim, 30.0f);
        // Checks the crediting itself through the thrower's own list, apart from what the match
        // counted.
        EXPECT_EQ(thrower.credited.size(), c.countedFor[0] ? 1u : 0u) << c.type;
        // Compared as whole lists, so order matters as well: for a local grenade with a thrower
        // the match must hold the thrower's hit first, then the grenade's, and nothing else.
        std::vector<GameObject*> counted;
        for (FakeMatchRole::Hit const& h : match.hits)
            counted.push_back(h.attacker);
        std::vector<GameObject*> expected;
        if (c.countedFor[0])
            expected.push_back(&thrower);
        // The size is tested first because a row such as {true} has no second entry to read.
        if (c.countedFor.size() > 1 && c.countedFor[1])
            expected.push_back(&projectile);
        EXPECT_EQ(counted, expected) << c.type << " thrower " << c.withThrower;
    }
}

} // namespace
