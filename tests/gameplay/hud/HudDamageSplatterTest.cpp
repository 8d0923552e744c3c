#include "Hud/Widgets/HudDamageSplatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(HudDamageSplatter, TheSplatterFacingTheAttacker)
{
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
    EXPECT_EQ(HudDamageSplatter::Fade(255, 33, true), 255 - 56);
    EXPECT_EQ(HudDamageSplatter::Fade(255, 33, false), 254);
    EXPECT_EQ(HudDamageSplatter::Fade(255, 150, true), 0);
    EXPECT_EQ(HudDamageSplatter::Fade(0, 33, false), 0);
    // Frames too short to lose a whole step keep the alpha.
    EXPECT_EQ(HudDamageSplatter::Fade(100, 10, false), 100);
}
