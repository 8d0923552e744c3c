/*
 * Feeds a HUD timer hand-made frame times and clock values and checks what remains after each
 * update. Outside a match the frame times are subtracted; in a match the time since the start
 * clock counts instead. The air strike recovery is a second countdown, which stands still during a
 * match.
 */
#include "Hud/Widgets/HudTimer.h"

#include <gtest/gtest.h>

TEST(HudTimer, OutsideAMatchFrameTimesCountWhileNothingIsPaused)
{
    HudTimer t;
    EXPECT_FALSE(t.Update(33, 0, false, false));
    EXPECT_EQ(t.GetValue(), HudTimer::kStopped);
    t.Start(100, 5000);
    t.Update(40, 0, false, false);
    EXPECT_EQ(t.GetValue(), 60);
    t.Update(40, 0, false, true);
    EXPECT_EQ(t.GetValue(), 60);
    t.Pause(true);
    t.Update(40, 0, false, false);
    EXPECT_EQ(t.GetValue(), 60);
    t.Pause(false);
    t.Update(100, 0, false, false);
    EXPECT_EQ(t.GetValue(), 0);
    t.Stop();
    EXPECT_EQ(t.GetValue(), HudTimer::kStopped);
}

TEST(HudTimer, InAMatchTheClockRulesAndPausingIsIgnored)
{
    HudTimer t;
    t.Start(60000, 0xFFFFF000u);
    t.Pause(true);
    // The clock wraps during the match.
    t.Update(16, 0x00001000u, true, true);
    // Unsigned subtraction carries over the wrap: 0x1000 - 0xFFFFF000 = 0x2000, so 8192 have
    // passed and 51808 remain.
    EXPECT_EQ(t.GetValue(), 60000 - 0x2000);
    t.Update(16, 0x00001000u + 70000, true, false);
    EXPECT_EQ(t.GetValue(), 0);
}

TEST(HudTimer, AirStrikeRecoveryRunsOutOnceOutsideMatches)
{
    HudTimer t;
    t.StartAirStrikeRecovery();
    EXPECT_FALSE(t.Update(5000, 0, true, false));
    EXPECT_EQ(t.GetAirStrikeRecovery(), 10000);
    EXPECT_FALSE(t.Update(9999, 0, false, false));
    // One is left of the 10000, so 5 overshoots it: the value stops at 0 and only this update
    // returns true.
    EXPECT_TRUE(t.Update(5, 0, false, false));
    EXPECT_EQ(t.GetAirStrikeRecovery(), 0);
    EXPECT_FALSE(t.Update(5, 0, false, false));
}
