// The shot rules' range question answered by the player's weapon: the whole body and the knees
// within its maximum range, the head also within its head-shot range for the hip or the sight.
#include "gameplay/weapons/WeaponFixture.h"
#include "Hud/Aim/HudCharacterJudge.h"
#include "Hud/Aim/HudTargetView.h"

#include <gtest/gtest.h>

namespace {

struct HudCharacterJudgeTest : WeaponWorld {};

} // namespace

TEST_F(HudCharacterJudgeTest, TheHeadIsInRangeOnlyWithinTheHeadShotRangeOfHowTheWeaponIsHeld)
{
    Character* player = Player();
    gd::ObjectRecord r = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
    r.ints[66] = 1000; // range
    r.ints[32] = 300;  // head shots from the hip
    r.ints[33] = 600;  // head shots in iron sight
    r.ints[35] = 0;
    Give(player, r);
    player->SetCurrentWeaponIndex(0);
    Character* soldier = Soldier("enemy", 100);
    HudTargetView view;
    HudCharacterJudge judge(view);
    judge.SetAttacker(player);

    struct Case {
        float distance;
        bool ironSight;
        int part;
        bool inRange;
    } const cases[] = {
        {500, false, 0, true},   {1000, false, 0, true},  {1001, false, 0, false},
        {500, false, 1, true},   {500, false, 2, true},   {1001, true, 2, false},
        {300, false, 3, true},   {301, false, 3, false},  {500, false, 3, false},
        {500, true, 3, true},    {600, true, 3, true},    {601, true, 3, false},
        {200, true, 3, true},    {1200, true, 3, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " away, iron sight " << c.ironSight << ", part " << c.part);
        soldier->SetPosition({0.0f, 0.0f, c.distance});
        player->SetIronSightState(c.ironSight);
        EXPECT_EQ(judge.IsInShootRange(soldier, c.part), c.inRange);
    }
    // Without a weapon nothing is in range.
    player->SetCurrentWeaponIndex(-1);
    soldier->SetPosition({0.0f, 0.0f, 10.0f});
    EXPECT_FALSE(judge.IsInShootRange(soldier, 0));
}

// The shot rules report a shot past the chest or legs boxes as a near miss: the character is
// alarmed by it (as by a near miss of its head), and stays so after the shot.
TEST_F(HudCharacterJudgeTest, ANearMissAlarmsTheCharacterItPassed)
{
    Character* player = Player();
    Character* soldier = Soldier("enemy", 100);
    Character* other = Soldier("other", 100);
    HudTargetView view;
    HudCharacterJudge judge(view);
    judge.SetAttacker(player);
    ASSERT_FALSE(soldier->IsAlarmed());
    judge.SetNearMiss(soldier);
    EXPECT_TRUE(judge.HasNearMiss(soldier));
    EXPECT_TRUE(soldier->IsAlarmed());
    EXPECT_FALSE(other->IsAlarmed()) << "only the character passed";
    judge.ClearNearMisses();
    EXPECT_FALSE(judge.HasNearMiss(soldier));
    EXPECT_TRUE(soldier->IsAlarmed()) << "the alarm outlasts the shot";
}
