// The numbers the draw pass sends to its clips.
#include "Hud/Widgets/HudDisplayRules.h"

#include <gtest/gtest.h>

using namespace HudDisplayRules;

TEST(HudDisplayRules, TargetHealthBarFrame)
{
    // The frame is 100 less the whole percent: 0.255 counts as 25 and gives 75, 0.999 as 99 and
    // gives 1.
    struct Case {
        float ratio;
        int frame;
    } const cases[] = {{1.0f, 0}, {0.6f, 40}, {0.255f, 75}, {0.0f, 100}, {0.999f, 1}};
    for (Case const& c : cases)
        EXPECT_EQ(HealthBarFrame(c.ratio), c.frame) << c.ratio;
}

TEST(HudDisplayRules, TimerTexts)
{
    // Part seconds are dropped, and negative times stop at zero.
    struct Case {
        int ms;
        char const* text;
    } const cases[] = {{0, "0:00"}, {999, "0:00"}, {61000, "1:01"}, {600000, "10:00"}, {-5000, "0:00"}};
    for (Case const& c : cases)
        EXPECT_EQ(TimerText(c.ms), c.text) << c.ms;
    // A nuke countdown past its end stops at 0:00 in red.
    EXPECT_EQ(NukeTimerHtml(-200), "<font color='#FF0000'>0:00</font>");
    EXPECT_EQ(NukeTimerHtml(14999), "<font color='#FF0000'>0:14</font>");
}

TEST(HudDisplayRules, AmmunitionGrenadesAndArmourTexts)
{
    EXPECT_EQ(MagazinePercent(15, 30), 50);
    // 2900 / 30 is 96.67, cut to 96.
    EXPECT_EQ(MagazinePercent(29, 30), 96);
    // A magazine size of zero gives 0 instead of a division.
    EXPECT_EQ(MagazinePercent(5, 0), 0);
    EXPECT_EQ(GrenadeText(3, 0), "3");
    EXPECT_EQ(GrenadeText(3, 2), "3 + 2");
    EXPECT_EQ(ArmourText(75), "75 %");
    // The sign is dropped.
    EXPECT_EQ(ArmourText(-20), "20 %");
    EXPECT_EQ(AirStrikeFrame(10000), 0);
    // A quarter of 10000 is left, so 75 of 100 frames have passed.
    EXPECT_EQ(AirStrikeFrame(2500), 75);
}

TEST(HudDisplayRules, ArrowWarningAndCompassFrames)
{
    // The frame is the angle plus 90, wrapped only above 360: 270 stays 360, 271 becomes 1.
    struct Arrow {
        int degrees, frame;
    } const arrows[] = {{0, 90}, {270, 360}, {271, 1}, {359, 89}};
    for (Arrow const& a : arrows)
        EXPECT_EQ(DamageArrowFrame(a.degrees), a.frame) << a.degrees;

    // Eighths of the circle: 22.5 degrees rounds up, 22.4 does not; negative directions keep
    // the remainder's sign.
    struct Warning {
        float degrees;
        int frame;
    } const warnings[] = {{0, 90}, {22.4f, 90}, {22.5f, 135}, {90, 180}, {270, 0}, {315, 45}, {-90, 0}, {-200, -90}};
    // Here 360 itself wraps to 0. For -200, the nearest eighth is -180, and adding 90 gives -90.
    for (Warning const& w : warnings)
        EXPECT_EQ(GrenadeWarningFrame(w.degrees), w.frame) << w.degrees;

    struct Compass {
        float degrees;
        int frame;
    } const compass[] = {{0, 0}, {90, 90}, {360, 360}, {361, 1}, {-90, 270}};
    // The division turns degrees into radians. A full turn stays 360, and -90 wraps to 270.
    for (Compass const& c : compass)
        EXPECT_EQ(CompassFrame(c.degrees / 57.295776f), c.frame) << c.degrees;
}
