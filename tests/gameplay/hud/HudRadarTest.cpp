/*
 * Checks the radar's static geometry and then its blip slots. The geometry tests feed headings in
 * radians and squared distances to static functions, while the slot test builds up one radar step
 * by step, so its later expectations depend on the earlier adds.
 */
#include "Hud/Widgets/HudRadar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Hands out distinct addresses as identities. No GameObject lives there, so the pointers may be
// compared but not dereferenced, and i must stay within 0 to 15.
GameObject const* Obj(int i)
{
    static char storage[16];
    return reinterpret_cast<GameObject const*>(&storage[i]);
}

} // namespace

TEST(HudRadar, DirectionsFromWhereTheCameraFaces)
{
    HudRadar::vec3 const player{0, 0, 0};
    float const ahead = HudRadar::PointHeading(player, {0, 0, 100});
    EXPECT_NEAR(HudRadar::RelativeDegrees(ahead, ahead), 0.0f, 1e-3f);
    EXPECT_NEAR(HudRadar::RelativeDegrees(ahead, HudRadar::PointHeading(player, {0, 0, -100})), 180.0f, 1e-3f);
    float const side = HudRadar::RelativeDegrees(ahead, HudRadar::PointHeading(player, {100, 0, 0}));
    // Either side passes: 270 degrees folds to 360 - 270 = 90.
    EXPECT_NEAR(std::fmin(side, 360.0f - side), 90.0f, 1e-3f);
    // The identity orientation faces -x on the ground plane.
    EXPECT_NEAR(HudRadar::CameraHeading(0, 0, 0, 1), 3.1415927f, 1e-6f);
    EXPECT_NEAR(HudRadar::Elevation({0, 0, 0}, {100, 100, 0}), 0.7853982f, 1e-6f);
    // -0.5 - 0.5 is -1 radian, about -57.3 degrees, which wraps to about 302.7.
    EXPECT_NEAR(HudRadar::Rotation(-0.5f, 0.5f), 360.0f - 57.295776f, 1e-3f);
}

TEST(HudRadar, TheRimIs2500UnitsAway)
{
    float x = 0, y = 0;
    ASSERT_TRUE(HudRadar::Position(2500.0f * 2500.0f, 0, false, -1, x, y));
    EXPECT_NEAR(x, 0.5f, 1e-6f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);
    EXPECT_FALSE(HudRadar::Position(2501.0f * 2501.0f, 0, false, -1, x, y));
    // With the flag true, a target beyond the rim is held on it instead of refused.
    ASSERT_TRUE(HudRadar::Position(9000.0f * 9000.0f, 90, true, -1, x, y));
    EXPECT_NEAR(x, 1.0f, 1e-6f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
    // Half the range is half the 0.5 radius, so y = 0.5 + 0.25.
    ASSERT_TRUE(HudRadar::Position(1250.0f * 1250.0f, 180, false, -1, x, y));
    EXPECT_NEAR(y, 0.75f, 1e-6f);
    // A smaller range of its own.
    EXPECT_FALSE(HudRadar::Position(1250.0f * 1250.0f, 180, false, 100, x, y));
}

TEST(HudRadar, ASeventhAllyIsNotShownAndTheVipPulses)
{
    HudRadar radar;
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(radar.Add(Obj(i), HudRadar::kAlly, 0.5f, 0.5f, 0)) << i;
    EXPECT_FALSE(radar.Add(Obj(6), HudRadar::kAlly, 0.5f, 0.5f, 0));
    // Refreshing a tracked ally moves its blip.
    EXPECT_TRUE(radar.Add(Obj(2), HudRadar::kAlly, 0.1f, 0.2f, 30));
    EXPECT_EQ(radar.Get(2).x, 0.1f);
    // Allies fill slots 0 to 5, so the refused object still fits as an enemy in slot 6.
    EXPECT_TRUE(radar.Add(Obj(6), HudRadar::kEnemy, 0.5f, 0.5f, 0));
    EXPECT_EQ(radar.Get(6).object, Obj(6));

    EXPECT_TRUE(radar.Add(Obj(7), HudRadar::kEnemyVip, 0.5f, 0.5f, 0));
    EXPECT_EQ(radar.Get(25).vipTimer, 10000);
    // Setting the timer by hand fixes the pulse's phase; the next Add derives life from it.
    radar.Get(25).vipTimer = 1250;
    radar.Add(Obj(7), HudRadar::kEnemyVip, 0.5f, 0.5f, 0);
    EXPECT_EQ(radar.Get(25).life, 50.0f);
    radar.Get(25).vipTimer = 1000;
    radar.Add(Obj(7), HudRadar::kEnemyVip, 0.5f, 0.5f, 0);
    EXPECT_EQ(radar.Get(25).life, 100.0f);
    // Another VIP takes the slot over.
    EXPECT_TRUE(radar.Add(Obj(8), HudRadar::kEnemyVip, 0.5f, 0.5f, 0));
    EXPECT_EQ(radar.Get(25).object, Obj(8));
    radar.Clear();
    EXPECT_FALSE(radar.Get(0).active);
}
