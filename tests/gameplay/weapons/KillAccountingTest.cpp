// Who a kill belongs to: explosions reach the characters around them, and the player's kills of
// people (by gun, grenade or rocket) reach the level's statistics, flashed victims apart; a
// grenade ends the player's streak of kills with one magazine.
#include "ProjectileFixture.h"
#include "../world/FakeMatchRole.h"

#include "vnwebtools/tracking/ItemsTrackingIds.h"

namespace {

struct KillAccounting : ProjectileWorld {
    void SetUp() override
    {
        player = Player();
        // A streak of kills with one magazine of weapon 3 running.
        world.GetLevelStats().magazineWeaponId = 3;
        // Starting at 2 keeps the outcomes apart: a shot that extends the streak gives 3, a reset
        // gives 0, and an untouched streak stays 2.
        world.GetLevelStats().killsWithOneMagazine = 2;
    }
    // A grenade of the metatype thrown by `thrower`, exploding where `at` stands.
    void ExplodeAt(Character* at, GameObject* thrower, int metatype = 215)
    {
        // The velocity is zero and the blast is called by hand on the next line, so neither flight
        // nor fuse plays a part: the centre is exactly where `at` stands.
        TestGrenade* g = Flying(metatype, at->GetPosition(), {}, thrower);
        g->DamageCharactersInRange(500, 100);
    }
    Character* player = nullptr;
};

TEST_F(KillAccounting, APlayersGrenadeKillsTheSoldierBesideItAndCountsForThePlayer)
{
    Character* soldier = Soldier();
    soldier->SetPosition({2000, 0, 0});
    // The blast is centred on the soldier, 2000 away, which leaves the player outside it; he has
    // to survive for the checks below.
    player->SetPosition({0, 0, 0});
    ExplodeAt(soldier, player);
    EXPECT_FALSE(soldier->IsAlive()) << "the explosion reaches the character";
    EXPECT_TRUE(player->IsAlive()) << "out of range";
    EXPECT_EQ(world.GetLevelStats().kills, 1);
    EXPECT_EQ(world.GetLevelStats().flashKills, 0);
    EXPECT_EQ(world.GetLevelStats().magazineWeaponId, -1) << "a grenade ends the magazine streak";
    EXPECT_EQ(world.GetLevelStats().killsWithOneMagazine, 0);
    EXPECT_EQ(player->GetKills(), 1);
}

TEST_F(KillAccounting, AFlashedVictimCountsAsAFlashKill)
{
    Character* soldier = Soldier();
    soldier->SetPosition({2000, 0, 0});
    // The flash must come before the blast, because the victim's state at the moment of death
    // decides whether it is a flash kill. No update runs in between, so the full 3000 is still
    // left.
    soldier->FlashFromArea(nullptr, 3000, true);
    EXPECT_EQ(soldier->GetFlashTime(), 3000);
    ExplodeAt(soldier, player);
    // A flash kill is counted in both totals: it raises `kills` as any other does, and
    // `flashKills` on top.
    EXPECT_EQ(world.GetLevelStats().kills, 1);
    EXPECT_EQ(world.GetLevelStats().flashKills, 1);
}

TEST_F(KillAccounting, OnlyThePlayersKillsCount)
{
    Character* thrower = Soldier("thrower");
    // About 5385 from the victim, so the thrower stays clear of his own blast.
    thrower->SetPosition({0, 0, 5000});
    Character* victim = Soldier("victim");
    victim->SetPosition({2000, 0, 0});
    ExplodeAt(victim, thrower);
    EXPECT_FALSE(victim->IsAlive());
    EXPECT_EQ(world.GetLevelStats().kills, 0);
    EXPECT_EQ(world.GetLevelStats().magazineWeaponId, 3) << "the player's streak is the player's";
    // The character's own counter rises for whoever made the kill; the level's statistics take the
    // player's kills alone.
    EXPECT_EQ(thrower->GetKills(), 1);

    // A grenade nobody threw credits nobody.
    Character* other = Soldier("other");
    other->SetPosition({-2000, 0, 0});
    ExplodeAt(other, nullptr);
    EXPECT_FALSE(other->IsAlive());
    EXPECT_EQ(world.GetLevelStats().kills, 0);
}

TEST_F(KillAccounting, ThePlayersShotsAndRocketsCountWithTheStreak)
{
    Character* shot = Soldier("shot");
    shot->DamageHealth(player, 500.0f, Character::DAMAGE_BULLET);
    EXPECT_FALSE(shot->IsAlive());
    EXPECT_EQ(world.GetLevelStats().kills, 1);
    // The 2 kills from SetUp plus this one.
    EXPECT_EQ(world.GetLevelStats().killsWithOneMagazine, 3) << "a shot keeps the streak going";

    TestRocket* rocket = PooledRocket(1549);
    rocket->Respawn();
    // Throw records the player as the one behind the rocket, which is how a kill made by the
    // rocket object finds its way to him.
    rocket->Throw(player, {0, 0, 1});
    Character* hit = Soldier("hit");
    // The damage kind is the same as for the shot above; what differs is the attacker, a rocket
    // instead of the player himself. So it is the attacking object, not the kind, that ends the
    // streak here.
    hit->DamageHealth(rocket, 500.0f, Character::DAMAGE_BULLET);
    EXPECT_FALSE(hit->IsAlive());
    EXPECT_EQ(world.GetLevelStats().kills, 2);
    EXPECT_EQ(world.GetLevelStats().magazineWeaponId, -1) << "a rocket ends the streak";
}

TEST_F(KillAccounting, ABlastsKillsInAMatchComeInOneBatch)
{
    worldtest::FakeMatchRole match;
    world.SetMatchRole(&match);
    Character* first = Soldier("first");
    first->SetPosition({2000, 0, 0});
    Character* second = Soldier("second");
    // 50 from the first soldier, so a single blast takes both.
    second->SetPosition({2050, 0, 0});
    ExplodeAt(first, player);
    EXPECT_FALSE(first->IsAlive());
    EXPECT_FALSE(second->IsAlive());
    EXPECT_EQ(match.batchesBegun, 1);
    EXPECT_EQ(match.batchesEnded, 1);
    // One entry per kill, telling the batch open at that moment; a kill outside a batch reads 0,
    // as the shot below shows.
    EXPECT_EQ(match.killBatches, (std::vector<int>{1, 1})) << "both kills inside the one batch";

    // A shot is no blast.
    Character* shot = Soldier("shot");
    shot->DamageHealth(player, 500.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(match.batchesBegun, 1);
    EXPECT_EQ(match.killBatches.back(), 0);
    // The world holds a plain pointer to the local `match` and outlives it, so it must be cleared
    // before the test returns.
    world.SetMatchRole(nullptr);
}

// In an online match the player's kills of other devices' players are tracked with the id of
// their cause, and his own deaths; nothing else is.
TEST_F(KillAccounting, AnOnlineMatchTracksThePlayersKillsOfPlayersAndHisDeaths)
{
    // Bullet and headshot kills are tracked under the id of the weapon in hand, so the player
    // needs a selected rifle before the cases run.
    Weapon* rifle = Rifle(player);
    player->SetCurrentWeaponIndex(0);
    ASSERT_GE(rifle->GetWeaponId(), 0);
    int const rifleId = ItemsTrackingIds::Get(ItemsTrackingIds::WEAPONS, rifle->GetWeaponId());
    context.inMatch = true;
    context.onlineMatch = true;
    struct Case {
        Character::DamageType type;
        int id; // 0: not tracked
    } const cases[] = {
        {Character::DAMAGE_BULLET, rifleId},
        {Character::DAMAGE_HEADSHOT, rifleId},
        {Character::DAMAGE_MELEE, 22873},
        {Character::DAMAGE_SCRIPT, 0},
        {Character::DAMAGE_GRENADE_215, 10217},
        {Character::DAMAGE_GRENADE_221, 10222},
        {Character::DAMAGE_GRENADE_222, 10223},
        {Character::DAMAGE_GRENADE_211, 10220},
        {Character::DAMAGE_GRENADE_217, 10221},
        {Character::DAMAGE_NETWORK_8, 0},
        {Character::DAMAGE_AIRSTRIKE, 10263},
        {Character::DAMAGE_NUKE, 10267},
        {Character::DAMAGE_CLAYMORE, 10234},
        {Character::DAMAGE_CHARGE, 10235},
    };
    for (Case const& c : cases) {
        // Cleared for each case, so the comparison sees this kill alone and an untracked kind must
        // leave the list empty.
        context.m_trackedKills.clear();
        Character* remote = Soldier("remote");
        // This flag makes the soldier count as another device's player; without it the kill is not
        // tracked, as with the "bot" below.
        remote->m_flags |= GameObject::REMOTE_PLAYER;
        remote->OnDeath(player, 500.0f, c.type, false);
        // The pair is the headshot flag and the cause's id: a headshot expects {true, rifleId}, a
        // bullet {false, rifleId}, and an id of 0 expects no entry at all.
        std::vector<std::pair<bool, int>> const expected =
            c.id ? std::vector<std::pair<bool, int>>{{c.type == Character::DAMAGE_HEADSHOT, c.id}}
                 : std::vector<std::pair<bool, int>>{};
        EXPECT_EQ(context.m_trackedKills, expected) << "damage kind " << c.type;
    }

    // A grenade's kill is its thrower's (whom a match's grenade names as its instigator).
    context.m_trackedKills.clear();
    Character* remote = Soldier("remote");
    remote->m_flags |= GameObject::REMOTE_PLAYER;
    remote->SetPosition({2000, 0, 0});
    TestGrenade* g = Flying(221, remote->GetPosition(), {}, player);
    g->m_instigator = player;
    // Here the damage kind comes from the grenade itself: metatype 221 must end up as id 10222,
    // the same as the DAMAGE_GRENADE_221 row.
    g->DamageCharactersInRange(500, 100);
    EXPECT_FALSE(remote->IsAlive());
    EXPECT_TRUE(player->IsAlive());
    EXPECT_EQ(context.m_trackedKills, (std::vector<std::pair<bool, int>>{{false, 10222}}));

    // Not tracked: a soldier of the level, another's kill, and anything outside an online match.
    context.m_trackedKills.clear();
    Soldier("bot")->OnDeath(player, 500.0f, Character::DAMAGE_BULLET, false);
    Character* other = Soldier("other");
    Character* victim = Soldier("victim");
    victim->m_flags |= GameObject::REMOTE_PLAYER;
    victim->OnDeath(other, 500.0f, Character::DAMAGE_BULLET, false);
    EXPECT_TRUE(context.m_trackedKills.empty());
    // This counter is not cleared anywhere in the test, so 0 covers every kill so far.
    EXPECT_EQ(context.m_trackedDeaths, 0);

    player->OnDeath(other, 500.0f, Character::DAMAGE_BULLET, false);
    EXPECT_EQ(context.m_trackedDeaths, 1) << "the player's death";

    // `inMatch` stays true, so this one flag separates an online match from a local one.
    context.onlineMatch = false;
    Character* local = Soldier("local");
    local->m_flags |= GameObject::REMOTE_PLAYER;
    local->OnDeath(player, 500.0f, Character::DAMAGE_BULLET, false);
    player->OnDeath(other, 500.0f, Character::DAMAGE_BULLET, false);
    EXPECT_TRUE(context.m_trackedKills.empty()) << "a match over the local network";
    // The same call raised the count from 0 to 1 above; now it must stay at 1.
    EXPECT_EQ(context.m_trackedDeaths, 1);
}

} // namespace
