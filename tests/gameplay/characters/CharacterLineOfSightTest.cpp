// Line of sight with the re-test of the last blocking wall, and firing on the move.
#include "CharacterFixture.h"

#include <cmath>

namespace {

// Checks the sight test between two characters and the choice of a soldier to fire while it moves.
// The sight test takes a collision record that is both input and output: a wall hit left in it can
// block the line at once, otherwise a ray is cast and its outcome replaces the record. WallAt50
// builds such a leftover hit. The firing tests give a soldier a rifle and, where it needs enemies,
// an awareness record, then queue draws with context.Script and pass the current time to
// UpdateMoveAutoShoot.
struct LineOfSight : CharacterWorld {
    using vec3 = GameObject::vec3;
    using Result = PhysicalMap::CollisionResult;
    // A wall hit left by an earlier test: a large triangle across z = 50.
    static Result WallAt50()
    {
        Result r;
        r.m_distance = 50.0f;
        r.m_type = Result::k_room;
        // The point x 0, y 0 lies inside this triangle, so a segment along +z from the origin
        // crosses it at (0, 0, 50), in agreement with the distance and position.
        r.m_triangle = {{-1000, -1000, 50}, {1000, -1000, 50}, {0, 1000, 50}};
        r.m_position = {0, 0, 50};
        return r;
    }
    // A player-side soldier 300 units away, that many degrees off the +z facing.
    Character* Candidate(float degrees)
    {
        Character* c = Soldier("enemy");
        c->SetFaction(1);
        float const a = degrees * 3.14159265f / 180.0f;
        // Yaw 0 is +z, so the sine goes to x and the cosine to z: 20 degrees gives about (102.6,
        // 0, 281.9).
        c->m_position = {300.0f * std::sin(a), 0.0f, 300.0f * std::cos(a)};
        return c;
    }
};

TEST_F(LineOfSight, ASegmentStillCrossingTheLastWallIsBlockedWithoutARay)
{
    Character* s = Soldier();
    Character* p = Player();
    Result r = WallAt50();
    // The copy shows that a blocked answer leaves the record untouched, so it can serve the next
    // test again.
    Result const before = r;
    EXPECT_FALSE(s->TestLineOfSight(p, {0, 0, 100}, {0, 0, 0}, r));
    EXPECT_EQ(r.m_distance, before.m_distance);
    EXPECT_EQ(r.m_position, before.m_position);
    // Past the wall, parallel to it, or ending before it: the ray is cast (and meets nothing here).
    for (vec3 offset : {vec3(0, 0, 40), vec3(100, 0, 0)}) {
        // Each pass needs a fresh wall because the ray overwrites the record. The first offset
        // stops at z 40, short of the wall, and the second runs along z 0.
        Result again = WallAt50();
        EXPECT_TRUE(s->TestLineOfSight(p, offset, {0, 0, 0}, again)) << offset.X << " " << offset.Z;
        EXPECT_LE(again.m_distance, 0.0f);
    }
    Result objectHit = WallAt50();
    // The same triangle no longer blocks once the hit is of type k_object; the ray decides instead
    // and finds the way clear.
    objectHit.m_type = Result::k_object;
    objectHit.m_owner = p;
    EXPECT_TRUE(s->TestLineOfSight(p, {0, 0, 100}, {0, 0, 0}, objectHit));  // never re-tested
}

TEST_F(LineOfSight, TheRayLeavesTheFlagsItLiftedAsTheyWere)
{
    Character* s = Soldier();
    Character* p = Player();
    // This bit starts out set, so a sight test that left it cleared would fail the comparison
    // below.
    s->SetCharacterFlag(1u << 26, true);
    std::uint32_t const flags[2] = {s->m_flags, p->m_flags};
    std::uint32_t const characterFlags[2] = {s->CurrentCharacterFlags(), p->CurrentCharacterFlags()};
    Result r;
    EXPECT_TRUE(s->TestLineOfSight(p, {0, 0, 100}, {0, 0, 0}, r));
    EXPECT_EQ(s->m_flags, flags[0]);
    EXPECT_EQ(p->m_flags, flags[1]);
    EXPECT_EQ(s->CurrentCharacterFlags(), characterFlags[0]);
    EXPECT_EQ(p->CurrentCharacterFlags(), characterFlags[1]);
}

TEST_F(LineOfSight, TwoPointsCountTheExposedBodyPoints)
{
    Character* s = Soldier();
    Character* p = Player();
    vec3 const offsets[2] = {{0, 0, 100}, {0, 0, 100}};
    // Both points share one offset, so the two records alone make the difference between the
    // counts 0, 1 and 2.
    Result results[2] = {WallAt50(), WallAt50()};
    EXPECT_EQ(s->TestLineOfSight(p, offsets, 2, {0, 0, 0}, results), 0);
    results[1] = Result{};  // the head shows
    EXPECT_EQ(s->TestLineOfSight(p, offsets, 2, {0, 0, 0}, results), 1);
    results[0] = Result{};
    results[1] = WallAt50();
    // A clear first point settles the answer at 2 although the second record still holds a wall.
    EXPECT_EQ(s->TestLineOfSight(p, offsets, 2, {0, 0, 0}, results), 2);
    EXPECT_EQ(results[1].m_distance, results[0].m_distance);  // the clear record is copied on
    p->m_flags &= ~static_cast<std::uint32_t>(GameObject::FLASHABLE);
    // Both records are clear by now, so the 0 comes from the FLASHABLE flag removed from the
    // target.
    EXPECT_EQ(s->TestLineOfSight(p, offsets, 2, {0, 0, 0}, results), 0);
}

TEST_F(LineOfSight, AMovingSoldierTakesAVisibleEnemyWithin30Degrees)
{
    Character* s = Soldier();
    s->SetCharacterFlag(Character::CF_MOVE_SHOOT, true);
    TestRifle rifle;
    Arm(s, rifle);
    s->SetMoveShootChance(100);
    // Time left in the burst lets the soldier look for a target; a negative value would start a
    // pause instead.
    s->SetBurstTimeLeft(1000);
    Character* off40 = Candidate(40.0f);
    Character* off20 = Candidate(20.0f);
    AwarenessInfo record(&world);
    record.SetOwner(s);
    s->SetAwarenessRecord(&record);
    record.AddActiveEnemy(off40, 1e4f);
    record.AddVisibleCharacter(off40, 2);
    // The enemy at 40 degrees is active and visible, yet lies outside the 30 degree limit, so no
    // target is set.
    EXPECT_FALSE(s->UpdateMoveAutoShoot(100));
    EXPECT_EQ(s->GetShootingTarget(), nullptr);
    record.AddActiveEnemy(off20, 1e4f);
    record.AddVisibleCharacter(off20, 2);
    // The queued draw of 0 passes against a move-shoot chance of 100.
    context.Script({0});
    EXPECT_TRUE(s->UpdateMoveAutoShoot(200));
    EXPECT_EQ(s->GetShootingTarget(), off20);
    EXPECT_EQ(s->GetLastMoveShotTime(), 200);
    // The record is a local of this test, so the soldier must let go of it before it is destroyed.
    s->SetAwarenessRecord(nullptr);
}

TEST_F(LineOfSight, ABurstEndsInAPauseFromItsRangeAndThenANewBurst)
{
    Character* s = Soldier();
    s->SetCharacterFlag(Character::CF_MOVE_SHOOT, true);
    TestRifle rifle;
    Arm(s, rifle);
    s->SetBurstMin(300);
    s->SetBurstMax(500);
    s->SetBurstTimeMin(1000);
    s->SetBurstTimeMax(2000);
    s->SetBurstTimeLeft(-1);
    // The first draw sets the pause, 300 + 150 = 450, and the second the next burst, 1000 + 400 =
    // 1400.
    context.Script({150, 400});
    EXPECT_FALSE(s->UpdateMoveAutoShoot(100));
    EXPECT_EQ(s->GetBurstLength(), 450);
    EXPECT_EQ(s->GetBurstShots(), 1);
    EXPECT_FALSE(s->UpdateMoveAutoShoot(110));  // the pause runs
    EXPECT_EQ(s->GetBurstLength(), 450);
    // The burst length holds the pause here; a negative value marks it as over, and the next call
    // starts a burst and sets the shot count back to 0.
    s->SetBurstLength(-1);
    EXPECT_FALSE(s->UpdateMoveAutoShoot(120));
    EXPECT_EQ(s->GetBurstTimeLeft(), 1400);
    EXPECT_EQ(s->GetBurstShots(), 0);
    // Without the move-shoot flag nothing is decided.
    s->SetCharacterFlag(static_cast<std::uint32_t>(Character::CF_MOVE_SHOOT), false);
    s->SetBurstTimeLeft(-1);
    // With the flag set, a burst time of -1 would draw a new pause over this 7, so the 7 surviving
    // shows that the call did nothing.
    s->SetBurstLength(7);
    EXPECT_FALSE(s->UpdateMoveAutoShoot(130));
    EXPECT_EQ(s->GetBurstLength(), 7);
    // An opportunity waits for the last shot's animation (1 ms for this rifle) to have played.
    s->SetCharacterFlag(Character::CF_MOVE_SHOOT, true);
    s->SetBurstTimeLeft(500);
    s->SetLastMoveShotTime(140);
    EXPECT_FALSE(s->UpdateMoveAutoShoot(140));
    EXPECT_EQ(s->GetLastMoveShotTime(), 140);
    context.Script({99});
    // One millisecond after 140 the animation has played. The call gives no shot but still moves
    // the time to 141, so the wait starts over.
    EXPECT_FALSE(s->UpdateMoveAutoShoot(141));
    EXPECT_EQ(s->GetLastMoveShotTime(), 141);
}

} // namespace
