// Kills of a match between two real worlds on 127.0.0.1: a grenade's blast decided by the host,
// its kills scored by the host's synchronizer and seen by the client, the thrower's friends
// spared; and the deaths a world state brings counted in one kill batch.
#include "LevelMatchRules.h"

#include "Characters/Character.h"
#include "Weapons/Grenade.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using WS = WorldSynchronizer;

constexpr int kBlastDamage = 500;
constexpr int kBlastRadius = 150;

class BlastLoopback : public WorldMatchLoopback {
protected:
    // Team deathmatch: the host's player on team 0, Alice (the client's) on team 1.
    void Start()
    {
        StartMatch();
        hostRules.Attach(*host.sync, host.world);
        clientRules.Attach(*client.sync, client.world);
        // The characters' context of each device is in the match, as the game's is.
        for (RulesSide* side : {&hostRules, &clientRules}) {
            side->context.inMatch = true;
            side->context.networkActive = true;
            side->context.gameMode = settings.GetGameMode();
        }
        hostRules.context.isServer = true;
    }
    // The device's grenade thrown by the slot's player, lying where it goes off.
    Grenade* Armed(LevelMatchWorld& w, int thrower, GameObject::vec3 const& at)
    {
        EXPECT_TRUE(w.ThrowGrenade(kGrenadeMetatype, thrower, {at.X, at.Y, at.Z}, {0, 0, 0}, 1500, false));
        w.grenade->SetPosition(at);
        return w.grenade;
    }
    static WS::MatchState const& Record(WS const& sync, int slot) { return sync.GetMatchStateBlock().players[slot]; }

    RulesSide hostRules, clientRules;
};

struct BlastCase {
    char const* name;
    int victim;       // the slot the grenade lies at
    bool mate;        // the victim joins the thrower's team first
    bool hurt;
    int throwerKills; // the host's player's kills afterwards
    int teamScore;    // team 0's score afterwards
};

class HostBlast : public BlastLoopback, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(HostBlast, TheHostsGrenadeScoresItsKillsAndSparesTheThrowersFriends)
{
    BlastCase const& c = GetParam();
    Start();
    Character* victim = host.world.GetCharacter(c.victim);
    ASSERT_NE(victim, nullptr);
    if (c.mate)
        host.world.SetCharacterTeam(c.victim, 0);
    // The other player stands far from the blast.
    Character* other = host.world.GetCharacter(1 - c.victim);
    other->SetPosition(victim->GetPosition() + GameObject::vec3(3000.0f, 0.0f, 0.0f));
    float const before = victim->GetHealthPoints();
    ASSERT_GT(before, 0.0f);
    Armed(host.world, 0, victim->GetPosition())->DamageCharactersInRange(kBlastDamage, kBlastRadius);
    EXPECT_EQ(victim->GetHealthPoints() < before, c.hurt);
    EXPECT_EQ(Record(*host.sync, 0).GetKills(), c.throwerKills);
    EXPECT_EQ(Record(*host.sync, c.victim).GetDeaths(), c.hurt ? 1 : 0);
    EXPECT_EQ(host.sync->GetMatchStateBlock().teamScore[0], c.teamScore);
    EXPECT_FALSE(host.sync->IsBatchingKills());
    // The client counts the deaths it sees and comes to the host's scores.
    ASSERT_TRUE(RunUntil([&] {
        return Record(*client.sync, 0).GetKills() == c.throwerKills &&
               Record(*client.sync, c.victim).GetDeaths() == (c.hurt ? 1 : 0);
    })) << "the client's scores: kills " << Record(*client.sync, 0).GetKills() << ", deaths "
        << Record(*client.sync, c.victim).GetDeaths();
    EXPECT_EQ(Record(*client.sync, 0).GetKills(), c.throwerKills);
    EXPECT_EQ(Record(*client.sync, c.victim).GetDeaths(), c.hurt ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostBlast,
                         ::testing::Values(BlastCase{"AnEnemy", 1, false, true, 1, 1},
                                           BlastCase{"ATeamMate", 1, true, false, 0, 0},
                                           BlastCase{"TheThrowerHimself", 0, false, true, 0, 0}),
                         [](auto const& info) { return std::string(info.param.name); });

// One blast kills the thrower's enemy, whose death alone would reach the score limit, and the
// thrower himself, whose death takes that point back: the host counts the blast's deaths as one
// batch and decides the end after it, so the match goes on (a kill that ended it at once left
// the thrower's own death for a match already over); the client comes to the same records.
TEST_F(BlastLoopback, OneBlastsKillsCountAsOneBeforeTheEndIsDecided)
{
    settings.SetScoreLimit(1);
    Start();
    Character* hostPlayer = host.world.GetCharacter(0);
    Character* alice = host.world.GetCharacter(1);
    ASSERT_TRUE(hostPlayer && alice);
    alice->SetPosition(hostPlayer->GetPosition() + GameObject::vec3(40.0f, 0.0f, 0.0f));
    Armed(host.world, 0, hostPlayer->GetPosition() + GameObject::vec3(20.0f, 0.0f, 0.0f))
        ->DamageCharactersInRange(kBlastDamage, kBlastRadius);
    ASSERT_TRUE(hostPlayer->IsDead());
    ASSERT_TRUE(alice->IsDead());
    EXPECT_FALSE(host.sync->IsBatchingKills());
    EXPECT_FALSE(host.sync->IsMatchFinished()) << "the enemy's death ended the match before the thrower's counted";
    EXPECT_EQ(host.sync->GetMatchStateBlock().teamScore[0], 0);
    EXPECT_EQ(Record(*host.sync, 0).GetDeaths(), 1);
    EXPECT_EQ(Record(*host.sync, 1).GetDeaths(), 1);
    ASSERT_TRUE(RunUntil([&] { return Record(*client.sync, 0).GetDeaths() == 1 && Record(*client.sync, 1).GetDeaths() == 1; }))
        << "the client's deaths: " << Record(*client.sync, 0).GetDeaths() << ", " << Record(*client.sync, 1).GetDeaths();
    for (int slot : {0, 1})
        EXPECT_EQ(Record(*client.sync, slot).GetKills(), Record(*host.sync, slot).GetKills()) << "slot " << slot;
    EXPECT_EQ(client.sync->GetMatchStateBlock().teamScore[0], 0);
    EXPECT_FALSE(client.sync->IsMatchFinished());
}

TEST_F(BlastLoopback, AClientsGrenadeHurtsNobodyOnItsOwnDevice)
{
    Start();
    Character* copyOfHost = client.world.GetCharacter(0);
    Character* hostPlayer = host.world.GetCharacter(0);
    float const before = copyOfHost->GetHealthPoints();
    Armed(client.world, 1, copyOfHost->GetPosition())->DamageCharactersInRange(kBlastDamage, kBlastRadius);
    EXPECT_EQ(copyOfHost->GetHealthPoints(), before);
    EXPECT_EQ(hostPlayer->GetHealthPoints(), before);
    EXPECT_EQ(Record(*client.sync, 1).GetKills(), 0);
}

// Notes, at each death of the character it speaks for, whether its device's synchronizer had a
// kill batch open.
class BatchWatch final : public CharacterContext {
public:
    WS* sync = nullptr;
    WorldMatchWorld* world = nullptr;
    std::vector<bool> batching;
    // The state names its attacker by network id, as the game's context reads it.
    GameObject* NetworkGameObject(int id) const override { return world->GetCharacter(id); }
    void LeaveObjectivesMP(Character&, bool died) override
    {
        if (died)
            batching.push_back(sync->IsBatchingKills());
    }
};

TEST_F(BlastLoopback, TheDeathsAWorldStateBringsAreCountedInOneKillBatch)
{
    Start();
    Character* hostPlayer = host.world.GetCharacter(0);
    Character* copyOfHost = client.world.GetCharacter(0);
    BatchWatch watch;
    watch.sync = client.sync.get();
    watch.world = &client.world;
    watch.inMatch = true;
    copyOfHost->SetContext(&watch);
    // Alice's copy kills the host's player on the host; the client sees him die in the world
    // state.
    hostPlayer->DamageHealth(host.world.GetCharacter(1), 1000.0f, Character::DAMAGE_BULLET);
    ASSERT_TRUE(hostPlayer->IsDead());
    EXPECT_EQ(Record(*host.sync, 1).GetKills(), 1) << "the host's own death is scored";
    bool const seen = RunUntil([&] { return copyOfHost->IsDead(); });
    copyOfHost->SetContext(&clientRules.context);
    ASSERT_TRUE(seen);
    ASSERT_EQ(watch.batching.size(), 1u);
    EXPECT_TRUE(watch.batching[0]);
    EXPECT_FALSE(client.sync->IsBatchingKills());
}

} // namespace
