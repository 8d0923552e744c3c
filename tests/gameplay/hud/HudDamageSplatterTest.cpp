/*
 * Checks the arithmetic behind the damage display without a HUD or movie: a direction picks a
 * splatter, its alpha falls with elapsed milliseconds, and a small table of hits hands out slots
 * and ages them. The slot test depends on call order, since its Add and Age calls build on the
 * times left by earlier ones.
 */
#include "Hud/Widgets/HudDamageDirections.h"
#include "Hud/Widgets/HudDamageSplatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(HudDamageSplatter, TheSplatterFacingTheAttacker)
{
    // Up spans the 45 whole degrees from -23 to 21. Angles wrap, so 336 lands with -24 and 810
    // with 90; NaN must still give a valid index.
    struct Case {
        float degrees;
        char const* name;
    } const cases[] = {
        {0, "damage_splatter_Up"},       {-23, "damage_splatter_Up"},      {21, "damage_splatter_Up"},
        {22, "damage_splatter_UpRight"}, {-24, "damage_splatter_UpLeft"},  {90, "damage_splatter_Right"},
        {180, "damage_splatter_Down"},   {270, "damage_splatter_Left"},    {359, "damage_splatter_Up"},
        {337, "damage_splatter_Up"},     {336, "damage_splatter_UpLeft"},  {720 + 90, "damage_splatter_Right"},
        {NAN, "damage_splatter_Up"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(std::string(HudDamageSplatter::kNames[HudDamageSplatter::IndexForDirection(c.degrees)]), c.name)
            << c.degrees;
}

TEST(HudDamageSplatter, FadesFastOrSlowly)
{
    // 255 x 33 / 150 is 56.1, cut to 56; the slow fade over 5000 ms gives 1.68, cut to 1.
    EXPECT_EQ(HudDamageSplatter::Fade(255, 33, true), 255 - 56);
    EXPECT_EQ(HudDamageSplatter::Fade(255, 33, false), 254);
    EXPECT_EQ(HudDamageSplatter::Fade(255, 150, true), 0);
    EXPECT_EQ(HudDamageSplatter::Fade(0, 33, false), 0);
    // Frames too short to lose a whole step keep the alpha.
    EXPECT_EQ(HudDamageSplatter::Fade(100, 10, false), 100);
}

TEST(HudDamageDirections, ANewHitTakesTheSlotWithLeastTimeLeftAndItsArrowFades)
{
    HudDamageDirections d;
    int a = 0, b = 0, c = 0;
    // These addresses only tell sources apart; no GameObject stands behind them, so the table must
    // not read through them.
    auto const* first = reinterpret_cast<GameObject const*>(&a);
    auto const* second = reinterpret_cast<GameObject const*>(&b);
    auto const* third = reinterpret_cast<GameObject const*>(&c);
    // All empty: the lowest slot; then the next empty one.
    EXPECT_EQ(d.Add(first), 0);
    EXPECT_EQ(d.Add(second), 1);
    d.Age(400);
    EXPECT_EQ(d.Get(0).time, 600);
    EXPECT_EQ(d.Get(2).time, -400);
    // Slots 2 and 3 tie at -400: the lower one.
    EXPECT_EQ(d.Add(third), 2);
    EXPECT_EQ(d.Add(third), 3);
    d.Age(300);
    // Now slot 0 and 1 have 300 left, 2 and 3 have 700: slot 0 goes.
    EXPECT_EQ(d.Add(second), 0);
    EXPECT_EQ(d.Get(0).source, second);
    // 300 of 1000 ms left: 76.5, cut to 76.
    EXPECT_EQ(HudDamageDirections::Alpha(d.Get(1).time), 76);
    EXPECT_EQ(HudDamageDirections::Alpha(d.Get(0).time), 255);
    // Long after, the arrows stay faded; clearing keeps the sources.
    for (int i = 0; i < 100; ++i)
        d.Age(1 << 30);
    // The steps add up far beyond int's range, so Age must keep the time from wrapping to a
    // positive value.
    EXPECT_EQ(HudDamageDirections::Alpha(d.Get(3).time), 0);
    EXPECT_EQ(d.Add(first), 0);
    d.RemoveAll();
    for (int i = 0; i < HudDamageDirections::kSlots; ++i)
        EXPECT_EQ(d.Get(i).time, 0);
    EXPECT_EQ(d.Get(0).source, first);
    EXPECT_EQ(d.Get(3).source, third);
}

TEST(HudDamageDirections, TheArrowsFrameIsTheDirectionTurnedAQuarter)
{
    // Whole degrees plus 90, wrapped into 1 to 360: 270 gives 360, not 0, and 271 gives 1.
    struct Case {
        float degrees;
        int frame;
    } const cases[] = {{0, 90}, {90.7f, 180}, {270, 360}, {271, 1}, {359.9f, 89}};
    for (Case const& c : cases)
        EXPECT_EQ(HudDamageDirections::Frame(c.degrees), c.frame) << c.degrees;
}
