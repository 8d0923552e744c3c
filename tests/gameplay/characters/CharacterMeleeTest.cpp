// Melee, kick and slide: the enemy chosen by angle, reach, strikability and a clear walk; the hit
// at the animation's event; the slide's start.
#include "CharacterFixture.h"

#include "gameplay/ai/pathing/AsciiGrid.h"

#include "AI/AwarenessInfo.h"

#include <cmath>
#include <memory>

namespace {

using vec3 = GameObject::vec3;
// The bit of m_flags an enemy must carry to be chosen; CheckMelee passes over one without it.
constexpr std::uint32_t kStrikable = 0x40000;
// Pi / 180, to turn the degrees of the test tables into radians.
constexpr float kDegree = 0.017453292f;

// A soldier at the centre of an open 9 x 9 tile floor (tiles of 100), facing +z, and enemies it
// sees placed by the test.
struct Melee : CharacterWorld {
    void SetUp() override
    {
        Floor({".........", ".........", ".........", ".........", ".........", ".........", ".........",
               ".........", "........."});
        attacker = Soldier("attacker");
        // Longer than the distances of 100 to 190 used below, so reach decides nothing unless a
        // test changes it.
        attacker->SetUnarmedAttackRange(200);
        attacker->m_damage = 30;
        Stand(attacker, {0, 0, 0});
        record.SetOwner(attacker);
        attacker->SetAwarenessRecord(&record);
    }
    // The record is a member of this fixture and is destroyed before the base class, so the
    // attacker must drop its pointer to it first.
    void TearDown() override { attacker->SetAwarenessRecord(nullptr); }

    // Rows from z = -400 (first) to +400; columns from x = -400.
    void Floor(std::vector<std::string> const& rows)
    {
        std::vector<std::unique_ptr<PathFindingGrid>> grids;
        // Nine tiles of 100 with the first centred on -400 put the centre of the fifth on 0, where
        // the attacker stands. A later call replaces the grids, which lets a test raise a wall
        // midway.
        grids.push_back(MakeAsciiGrid(rows, 100, 0.0f, -400.0f).grid);
        world.SetPathFindingGrids(std::move(grids), 30);
    }
    static void Stand(GameObject* c, vec3 const& p)
    {
        c->m_position = p;
        // The floor hit is filled in by hand along with the position, so the character counts as
        // standing on floor 0 without a ray being cast.
        c->m_floor.m_type = PhysicalMap::CollisionResult::k_floor;
        c->m_floor.m_distance = 1.0f;
        c->m_floor.m_floor = 0;
    }
    // A visible, strikable enemy at that angle (degrees, positive to the right) and distance.
    Character* Enemy(float degrees, float distance)
    {
        Character* e = Player();
        e->m_flags |= kStrikable;
        float const a = degrees * kDegree;
        Stand(e, {distance * std::sin(a), 0, distance * std::cos(a)});
        // The record takes the squared distance: 150 is passed as 22500.
        record.AddActiveEnemy(e, distance * distance);
        record.AddVisibleCharacter(e, 2);
        return e;
    }

    Character* attacker = nullptr;
    AwarenessInfo record{&world};
};

// One row of the angle test: the two arguments of CheckMelee, the enemy's angle, and whether it
// should be chosen.
struct AngleCase {
    bool inMatch;
    float degrees;
    bool inFront, behind;
    bool chosen;
};

TEST_F(Melee, TheAngleLimitIsAnEighthTurnInSinglePlayerAndAQuarterInAMatch)
{
    // The rows put the limit between 20 and 30 degrees in single player and between 80 and 100 in
    // a match. Behind means past that same limit, so 30 degrees counts as behind outside a match
    // while 80 does not within one. With neither argument set the angle is not tested, and even
    // 170 is chosen.
    AngleCase const cases[] = {
        {false, 30, true, false, false}, {false, 20, true, false, true},  {true, 30, true, false, true},
        {true, 100, true, false, false}, {false, 30, false, true, true},  {false, 10, false, true, false},
        {false, 170, false, false, true}, {true, 80, false, true, false},
    };
    for (AngleCase const& c : cases) {
        SCOPED_TRACE(testing::Message() << "match " << c.inMatch << " angle " << c.degrees << " front " << c.inFront
                                        << " behind " << c.behind);
        // Without the reset the enemy of the row before would still be listed and could be chosen
        // in place of the new one.
        record.ResetAll();
        record.SetOwner(attacker);
        context.inMatch = c.inMatch;
        Character* e = Enemy(c.degrees, 150);
        EXPECT_EQ(attacker->CheckMelee(c.inFront, c.behind), c.chosen ? e : nullptr);
        // A check that finds nobody sets the melee target to null and does not keep the earlier
        // one.
        EXPECT_EQ(attacker->GetMeleeTarget(), c.chosen ? e : nullptr);
    }
}

TEST_F(Melee, TheLaterOfTwoQualifyingEnemiesIsChosenEvenWhenFarther)
{
    Character* nearEnemy = Enemy(0, 100);
    Character* farEnemy = Enemy(5, 190);
    // The outcome depends on the order of the visible list, so the test first makes sure the
    // nearer enemy comes first.
    ASSERT_EQ(attacker->GetVisibleEnemy(0), nearEnemy);
    // Both enemies are within the reach of 200 and the angle limit; the later one replaces the
    // earlier without their distances being compared.
    EXPECT_EQ(attacker->CheckMelee(true, false), farEnemy);
    EXPECT_EQ(attacker->GetLastMeleeTarget(), farEnemy);
}

TEST_F(Melee, AnEnemyOutOfReachOrNotStrikableIsNotChosen)
{
    Character* e = Enemy(0, 150);
    attacker->SetUnarmedAttackRange(150);  // the distance must be below the range
    EXPECT_EQ(attacker->CheckMelee(true, false), nullptr);
    attacker->SetUnarmedAttackRange(151);
    EXPECT_EQ(attacker->CheckMelee(true, false), e);
    // From here each condition is broken by itself, and the flag is put back before melee is
    // forbidden, so each null has a single cause.
    e->m_flags &= ~kStrikable;
    EXPECT_EQ(attacker->CheckMelee(true, false), nullptr);
    e->m_flags |= kStrikable;
    attacker->SetCanUseMelee(false);
    EXPECT_EQ(attacker->CheckMelee(true, false), nullptr);
}

TEST_F(Melee, AnEnemyBehindAWallIsNotChosenAndTheLastChoiceStays)
{
    Character* e = Enemy(0, 190);
    ASSERT_EQ(attacker->CheckMelee(true, false), e);
    // The wall is the sixth row, at z = -400 + 5 * 100 = 100, between the attacker at 0 and the
    // enemy at 190.
    Floor({".........", ".........", ".........", ".........", ".........", "#########", ".........",
           ".........", "........."});
    EXPECT_EQ(attacker->CheckMelee(true, false), nullptr);
    EXPECT_EQ(attacker->GetMeleeTarget(), nullptr);
    EXPECT_EQ(attacker->GetLastMeleeTarget(), e);
}

TEST_F(Melee, AMeleeHitNeedsTheTargetInFrontWhileAKickLandsAnyway)
{
    Character* e = Enemy(0, 150);
    ASSERT_EQ(attacker->CheckMelee(true, false), e);
    float const health = e->GetHealthPoints();
    attacker->m_rotation.Y = 3.1415927f;  // it turned away between the choice and the hit
    // Cleared first so that the cooldown read below must come from this strike; it starts even
    // when the blow misses.
    attacker->SetMeleeCooldown(0);
    attacker->PerformAction_Melee();
    EXPECT_EQ(attacker->GetMeleeCooldown(), Character::kMeleeCooldownMs);
    EXPECT_EQ(e->GetHealthPoints(), health);
    // The attacker still faces away, so the lost health shows that a kick does not ask for the
    // target to be in front.
    attacker->PerformAction_Kick();
    EXPECT_LT(e->GetHealthPoints(), health);
}

TEST_F(Melee, ThePlayerStruckShakesLeavesIronSightAndSeesTheOverlay)
{
    Character* e = Enemy(0, 150);
    ASSERT_EQ(attacker->CheckMelee(true, false), e);
    e->SetIronSightState(true);
    attacker->PerformAction_Melee();
    ASSERT_EQ(context.m_armShakes.size(), 1u);
    EXPECT_EQ(context.m_armShakes[0], 1);
    EXPECT_EQ(context.m_damageOverlays, 1);
    EXPECT_FALSE(e->IsInIronSight());
}

struct KillCase {
    bool kick;
    bool inMatch;
    int awareness;
    int stealthKills;
};

TEST_F(Melee, ThePlayersMeleeKillCountsAndAnUnawareVictimCountsAsStealth)
{
    // Awareness 0 and 2 count as stealth and 3 does not. A match or a kick rules it out even at
    // awareness 0.
    KillCase const cases[] = {
        {false, false, 0, 1}, {false, false, 2, 1}, {false, false, 3, 0}, {false, true, 0, 0}, {true, false, 0, 0},
    };
    for (KillCase const& c : cases) {
        SCOPED_TRACE(testing::Message() << "kick " << c.kick << " match " << c.inMatch << " awareness " << c.awareness);
        context.inMatch = c.inMatch;
        context.m_stealthMeleeKills = 0;
        // The world and context are shared by the rows, so the counters start afresh in each.
        world.GetLevelStats() = LevelStats{};
        // Starting from 1 makes the difference visible: a melee kill sets this count back to 0, a
        // kick leaves it at 1.
        world.GetLevelStats().IncKillsWithOneMagazine();
        Character* player = Player();
        player->m_damage = 50;
        // Health of 40 against damage of 50 makes a single blow fatal.
        Character* victim = Soldier("victim", 40);
        victim->SetAwarenessLevel(c.awareness);
        Stand(player, {0, 0, 0});
        Stand(victim, {0, 0, 100});
        // The target is set directly, so neither the awareness record nor CheckMelee takes part.
        player->SetMeleeTarget(victim);
        if (c.kick)
            player->PerformAction_Kick();
        else
            player->PerformAction_Melee();
        EXPECT_TRUE(victim->IsDead());
        EXPECT_EQ(world.GetLevelStats().meleeKills, 1);
        EXPECT_EQ(world.GetLevelStats().killsWithOneMagazine, c.kick ? 1 : 0);
        EXPECT_EQ(context.m_stealthMeleeKills, c.stealthKills);
    }
}

TEST_F(Melee, TheSlideStartsCrouchedAndThePlayersFirstUnlocksItsTrophy)
{
    Character* player = Player();
    player->SetSlideRequested(true);
    // These timers start above zero so that the zeros below prove that the slide cleared them.
    player->SetSprintElapsed(900);
    player->SetSprintDecay(300);
    player->SetSlideTime(50);
    player->PerformAction_Slide();
    EXPECT_TRUE(player->IsSliding());
    EXPECT_TRUE(player->IsCrouched());
    EXPECT_FALSE(player->IsSlideRequested());
    EXPECT_EQ(player->GetSlideTime(), 0);
    EXPECT_EQ(player->GetSprintElapsed(), 0);
    EXPECT_EQ(player->GetSprintDecay(), 0);
    EXPECT_EQ(context.m_trophies, std::vector<int>{13});
    // Neither a soldier's slide nor the player's own slide in a match adds to the trophies, so the
    // list still holds the one entry.
    attacker->PerformAction_Slide();
    context.inMatch = true;
    player->PerformAction_Slide();
    EXPECT_EQ(context.m_trophies, std::vector<int>{13});
}

TEST_F(Melee, ScriptInstructionsStrikeKickAndSlide)
{
    Character* e = Enemy(0, 150);
    // The instructions act on the target already set, so the test supplies one instead of running
    // CheckMelee.
    attacker->SetMeleeTarget(e);
    float const health = e->GetHealthPoints();
    // Instruction 400 strikes, 401 kicks and 410 slides. Health is read between the first two so
    // that each must do damage of its own.
    attacker->ProcessScriptInstruction(400, 0);
    float const afterMelee = e->GetHealthPoints();
    EXPECT_LT(afterMelee, health);
    attacker->ProcessScriptInstruction(401, 0);
    EXPECT_LT(e->GetHealthPoints(), afterMelee);
    attacker->ProcessScriptInstruction(410, 0);
    EXPECT_TRUE(attacker->IsSliding());
}

} // namespace
