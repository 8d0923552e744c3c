#include "Hud/Aim/HudAutoAim.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

GameObject* Obj(int i)
{
    static char storage[8];
    return reinterpret_cast<GameObject*>(&storage[i]);
}

} // namespace

TEST(HudAutoAim, ATwentySeventhScreenTargetIsNotAdded)
{
    HudAutoAim aim;
    HudLockTarget t;
    for (int i = 0; i < 26; ++i)
        EXPECT_TRUE(aim.AddScreenTarget(t)) << i;
    EXPECT_FALSE(aim.AddScreenTarget(t));
    EXPECT_EQ(aim.GetScreenTargets().size(), 26u);
    aim.ClearScreenTargets();
    EXPECT_TRUE(aim.GetScreenTargets().empty());
}

TEST(HudAutoAim, AimPointsByWhatIsSeenAndTheFlick)
{
    struct Case {
        int j, seen;
        bool human, up, down, ok;
    } const cases[] = {
        {0, 3, true, false, false, true},
        // Only the head is seen: torso and knees are skipped, the head needs no flick.
        {0, 1, true, false, false, false},
        {1, 1, true, false, true, false},
        {3, 1, true, false, false, true},
        {1, 3, true, false, false, false},
        {2, 3, true, false, true, true},
        {3, 3, true, false, false, false},
        {3, 3, true, true, false, true},
        // A non-human with one point seen keeps its centre point.
        {0, 1, false, false, false, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(HudAutoAim::PointQualifies(c.j, c.seen, c.human, c.up, c.down), c.ok) << c.j << " " << c.seen;
}

TEST(HudAutoAim, ANearerBodyCoveringTheAimedPointWins)
{
    HudLockTarget far;
    far.points[0] = {100, 100};
    HudAutoAim::Candidate best{&far, 0, 5.0f, 900.0f};
    HudLockTarget near;
    HudAutoAim::Candidate next{&near, 0, 20.0f, 300.0f};
    // Even the first candidate needs its target in auto-lock range.
    EXPECT_TRUE(HudAutoAim::Replaces({}, next, true, {}));
    EXPECT_FALSE(HudAutoAim::Replaces({}, next, false, {}));
    EXPECT_TRUE(HudAutoAim::Replaces(best, next, false, {80, 80, 120, 120}));
    EXPECT_FALSE(HudAutoAim::Replaces(best, next, true, {200, 200, 220, 220}));
    HudAutoAim::Candidate closer{&near, 0, 2.0f, 1000.0f};
    EXPECT_TRUE(HudAutoAim::Replaces(best, closer, true, {}));
    // Out of auto-lock range, being nearer the reticle is not enough.
    EXPECT_FALSE(HudAutoAim::Replaces(best, closer, false, {}));
}

TEST(HudAutoAim, LockedOnOnlyAfterOneAndAHalfSeconds)
{
    HudAutoAim aim;
    aim.SetLockedOn(Obj(1), true);
    aim.AdvanceLock(1500);
    EXPECT_EQ(aim.GetLockedOnTarget(), nullptr);
    aim.AdvanceLock(1);
    EXPECT_EQ(aim.GetLockedOnTarget(), Obj(1));
    // The same target keeps its time; leaving iron sight keeps a lock held that long.
    aim.SetLockedOn(Obj(1), true);
    EXPECT_EQ(aim.GetLockedOnTarget(), Obj(1));
    aim.SetLockedOn(nullptr, false);
    EXPECT_EQ(aim.GetLockedOnTarget(), Obj(1));
    // A new target starts again; a young lock is dropped outside iron sight.
    aim.SetLockedOn(Obj(2), true);
    EXPECT_EQ(aim.GetLockedOnTarget(), nullptr);
    aim.AdvanceLock(100);
    aim.SetLockedOn(nullptr, false);
    aim.AdvanceLock(5000);
    EXPECT_EQ(aim.GetLockedOnTarget(), nullptr);
    aim.SetLockedOn(Obj(3), true);
    aim.AdvanceLock(INT_MAX);
    aim.AdvanceLock(INT_MAX);
    EXPECT_EQ(aim.GetLockedOnTarget(), Obj(3));
}
