// Who a kill belongs to: explosions reach the characters around them, and the player's kills of
// people (by gun, grenade or rocket) reach the level's statistics, flashed victims apart; a
// grenade ends the player's streak of kills with one magazine.
#include "ProjectileFixture.h"
#include "../world/FakeMatchRole.h"

namespace {

struct KillAccounting : ProjectileWorld {
    void SetUp() override
    {
        player = Player();
        // A streak of kills with one magazine of weapon 3 running.
        world.m_levelStats.magazineWeaponId = 3;
        world.m_levelStats.killsWithOneMagazine = 2;
    }
    // A grenade of the metatype thrown by `thrower`, exploding where `at` stands.
    void ExplodeAt(Character* at, GameObject* thrower, int metatype = 215)
    {
        TestGrenade* g = Flying(metatype, at->GetPosition(), {}, thrower);
        g->DamageCharactersInRange(500, 100);
    }
    Character* player = nullptr;
};

TEST_F(KillAccounting, APlayersGrenadeKillsTheSoldierBesideItAndCountsForThePlayer)
{
    Character* soldier = Soldier();
    soldier->SetPosition({2000, 0, 0});
    player->SetPosition({0, 0, 0});
    ExplodeAt(soldier, player);
    EXPECT_FALSE(soldier->IsAlive()) << "the explosion reaches the character";
    EXPECT_TRUE(player->IsAlive()) << "out of range";
    EXPECT_EQ(world.m_levelStats.kills, 1);
    EXPECT_EQ(world.m_levelStats.flashKills, 0);
    EXPECT_EQ(world.m_levelStats.magazineWeaponId, -1) << "a grenade ends the magazine streak";
    EXPECT_EQ(world.m_levelStats.killsWithOneMagazine, 0);
    EXPECT_EQ(player->m_kills, 1);
}

TEST_F(KillAccounting, AFlashedVictimCountsAsAFlashKill)
{
    Character* soldier = Soldier();
    soldier->SetPosition({2000, 0, 0});
    soldier->FlashFromArea(nullptr, 3000, true);
    EXPECT_EQ(soldier->GetFlashTime(), 3000);
    ExplodeAt(soldier, player);
    EXPECT_EQ(world.m_levelStats.kills, 1);
    EXPECT_EQ(world.m_levelStats.flashKills, 1);
}

TEST_F(KillAccounting, OnlyThePlayersKillsCount)
{
    Character* thrower = Soldier("thrower");
    thrower->SetPosition({0, 0, 5000});
    Character* victim = Soldier("victim");
    victim->SetPosition({2000, 0, 0});
    ExplodeAt(victim, thrower);
    EXPECT_FALSE(victim->IsAlive());
    EXPECT_EQ(world.m_levelStats.kills, 0);
    EXPECT_EQ(world.m_levelStats.magazineWeaponId, 3) << "the player's streak is the player's";
    EXPECT_EQ(thrower->m_kills, 1);

    // A grenade nobody threw credits nobody.
    Character* other = Soldier("other");
    other->SetPosition({-2000, 0, 0});
    ExplodeAt(other, nullptr);
    EXPECT_FALSE(other->IsAlive());
    EXPECT_EQ(world.m_levelStats.kills, 0);
}

TEST_F(KillAccounting, ThePlayersShotsAndRocketsCountWithTheStreak)
{
    Character* shot = Soldier("shot");
    shot->DamageHealth(player, 500.0f, Character::DAMAGE_BULLET);
    EXPECT_FALSE(shot->IsAlive());
    EXPECT_EQ(world.m_levelStats.kills, 1);
    EXPECT_EQ(world.m_levelStats.killsWithOneMagazine, 3) << "a shot keeps the streak going";

    TestRocket* rocket = PooledRocket(1549);
    rocket->Respawn();
    rocket->Throw(player, {0, 0, 1});
    Character* hit = Soldier("hit");
    hit->DamageHealth(rocket, 500.0f, Character::DAMAGE_BULLET);
    EXPECT_FALSE(hit->IsAlive());
    EXPECT_EQ(world.m_levelStats.kills, 2);
    EXPECT_EQ(world.m_levelStats.magazineWeaponId, -1) << "a rocket ends the streak";
}

TEST_F(KillAccounting, ABlastsKillsInAMatchComeInOneBatch)
{
    worldtest::FakeMatchRole match;
    world.m_matchRole = &match;
    Character* first = Soldier("first");
    first->SetPosition({2000, 0, 0});
    Character* second = Soldier("second");
    second->SetPosition({2050, 0, 0});
    ExplodeAt(first, player);
    EXPECT_FALSE(first->IsAlive());
    EXPECT_FALSE(second->IsAlive());
    EXPECT_EQ(match.batchesBegun, 1);
    EXPECT_EQ(match.batchesEnded, 1);
    EXPECT_EQ(match.killBatches, (std::vector<int>{1, 1})) << "both kills inside the one batch";

    // A shot is no blast.
    Character* shot = Soldier("shot");
    shot->DamageHealth(player, 500.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(match.batchesBegun, 1);
    EXPECT_EQ(match.killBatches.back(), 0);
    world.m_matchRole = nullptr;
}

} // namespace
