// The match HUD's numbers: bar order, conquest zones, sabotage devices, the bomb timer, mode
// names and zone markers.
#include "Hud/Widgets/HudMatchScore.h"

#include <gtest/gtest.h>

#include <string>

using namespace HudMatchScore;

TEST(HudMatchScore, WhichBarComesFirst)
{
    struct Case {
        int mode;
        bool leads;
        int team;
        bool secondFirst;
    } const cases[] = {
        {kDeathMatch, true, 1, false},     {kDeathMatch, false, 0, true},   {kKingOfTheHill, false, 0, true},
        {kTeamDeathMatch, false, 0, false}, {kTeamDeathMatch, true, 1, true}, {kCaptureTheFlag, true, 1, true},
        {kConquest, false, 0, false},       {kSabotage, false, 1, false},    {kVip, false, 1, false},
    };
    // Death match and king of the hill go by the lead: whoever trails sees the second bar first.
    // Team death match and capture the flag go by the side, so team 1 has it first even while
    // leading. Sabotage and VIP keep the order for team 1.
    for (Case const& c : cases)
        EXPECT_EQ(SecondBarFirst(c.mode, c.leads, c.team), c.secondFirst) << c.mode << " " << c.leads << " " << c.team;
}

TEST(HudMatchScore, ConquestZoneStates)
{
    struct Case {
        bool contested;
        int owner, team0, team1, state;
    } const cases[] = {
        {true, 0, 3, 3, 4}, {false, -1, 2, 2, 5}, {false, -1, 0, 1, 6}, {false, -1, 0, 0, 1},
        {false, 0, 0, 4, 2}, {false, 1, 4, 0, 3},
    };
    // A contest outranks the owner, and an owner outranks the head count: team 0's zone stays 2
    // with four of team 1 inside. Only an unowned zone looks at the numbers: level gives 5, uneven
    // 6, empty 1.
    for (Case const& c : cases)
        EXPECT_EQ(ConquestZoneState(c.contested, c.owner, c.team0, c.team1), c.state);
}

TEST(HudMatchScore, SabotageDevicesAndTheBombTimer)
{
    struct Case {
        int index, count, current;
        float health, maxHealth;
        int percent;
    } const cases[] = {
        {0, 4, 2, 50, 100, 0},     {3, 4, 2, 50, 100, 100}, {2, 4, 2, 50, 100, 50}, {2, 4, 2, 0.5f, 100, 1},
        {2, 4, 2, 0, 100, 0},      {4, 4, 2, 50, 100, -1},  {0, 4, -1, 50, 100, -1},
    };
    // Devices before the current one are at 0 and later ones at 100; only the current one uses its
    // health. There 0.5 of 100 gives 1, and 0 is kept for no health at all. An index past the
    // count, or no current device, gives -1.
    for (Case const& c : cases)
        EXPECT_EQ(SabotageDevicePercent(c.index, c.count, c.current, c.health, c.maxHealth), c.percent) << c.index << " " << c.health;
    // The fraction is cut off, not rounded, and -1 stands for no timer to show.
    EXPECT_EQ(BombTimerValue(true, false, 42.9f), 42);
    EXPECT_EQ(BombTimerValue(false, false, 42.9f), -1);
    EXPECT_EQ(BombTimerValue(true, true, 42.9f), -1);
}

TEST(HudMatchScore, ModeNamesAndConquestMarkers)
{
    EXPECT_STREQ(ModeName(kCaptureTheFlag, false), "ctf");
    EXPECT_STREQ(ModeName(kBombDefuseB, false), "bombDefuse");
    EXPECT_STREQ(ModeName(kVip, true), "warmUp");
    EXPECT_EQ(ModeName(9, false), nullptr);

    struct Case {
        int zone;
        bool contested;
        int owner, team, text, type;
    } const cases[] = {
        {0, true, 0, 0, 131229, 11}, {1, true, 1, 0, 131229, 18}, {0, true, -1, 0, 131229, 13},
        {0, false, 0, 0, 131228, 8}, {0, false, 0, 1, 131227, 8},  {2, false, 1, 1, 131228, 21},
        {0, false, 1, 0, 131227, 9}, {0, false, -1, 1, 131227, 10},
    };
    // The team changes only the text. The type is built from owner and contest plus 6 per zone, so
    // zone 1 contested under team 1 is 12 + 6 = 18.
    for (Case const& c : cases) {
        Marker const m = ConquestMarker(c.zone, c.contested, c.owner, c.team);
        EXPECT_EQ(m.textId, c.text) << c.zone << " " << c.owner << " " << c.team;
        EXPECT_EQ(m.type, c.type) << c.zone << " " << c.owner << " " << c.team;
    }
}

TEST(HudMatchScore, TheActionBarShowsOnTheDevicesOfThoseItConcerns)
{
    struct Case {
        int mode;
        bool running, acts;
        int team, value;
    } const cases[] = {
        {kBombDefuse, true, true, 1, 42},   {kBombDefuse, true, false, 0, -1},   {kBombDefuse, false, true, 0, -1},
        {kBombDefuseB, true, false, 0, 42}, {kBombDefuseB, true, true, 1, -1},   {kBombDefuseB, false, false, 0, -1},
        {kSabotage, true, true, 0, -1},     {kCaptureTheFlag, true, true, 0, -1},
    };
    // Modes without a bomb answer -1 even while running and acting, and both bomb modes do so when
    // nothing is running.
    for (Case const& c : cases)
        EXPECT_EQ(ActionBarValue(c.mode, c.running, c.acts, c.team, 42.9f), c.value) << c.mode << " " << c.running << " " << c.acts << " " << c.team;
}
