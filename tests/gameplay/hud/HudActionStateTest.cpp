/*
 * Checks three pieces of HUD state with no engine, layout or screen behind them: the grenades
 * within reach, the quick gesture prompts and the kill chains held. Each is driven through its own
 * calls and read back at once, so the order of calls within a test matters. Grenades are known by
 * address alone, gestures add up angle changes between calls, and kill chains tie a selection to
 * the counts left.
 */
#include "Hud/Widgets/HudGrenadeSlots.h"
#include "Hud/Widgets/HudKillChains.h"
#include "Hud/Widgets/HudQte.h"

#include <gtest/gtest.h>

namespace {

// Distinct addresses standing for grenades; never dereferenced.
GameObject const* G(int i)
{
    // The same index always gives the same address, which is what the slots compare. Indexes must
    // stay below 8.
    static char storage[8];
    return reinterpret_cast<GameObject const*>(&storage[i]);
}

} // namespace

TEST(HudGrenadeSlots, ASixthGrenadeIsIgnoredAndThrowBackUsesCountMinusOne)
{
    HudGrenadeSlots slots;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(slots.Add(G(i))) << i;
    EXPECT_FALSE(slots.Add(G(5)));
    // Already held, and a repeat is not counted.
    EXPECT_FALSE(slots.Add(G(2)));
    EXPECT_EQ(slots.GetCount(), 5);
    EXPECT_EQ(slots.ThrowBackCandidate(), G(4));

    // A hole in slot 1: the next grenade fills it; count - 1 still names slot 4.
    slots.Remove(G(1));
    EXPECT_EQ(slots.GetCount(), 4);
    // Four are left, so index 3 is named although slot 4 is still filled.
    EXPECT_EQ(slots.ThrowBackCandidate(), G(3));
    EXPECT_TRUE(slots.Add(G(6)));
    EXPECT_EQ(slots.GetSlot(1), G(6));
    slots.Remove(G(6));
    // Removing one that is no longer there must not lower the count again.
    slots.Remove(G(6));
    EXPECT_EQ(slots.GetCount(), 4);

    // The predicate says which to keep, so only slot 0 survives.
    slots.Prune([](GameObject const* g) { return g == G(0); });
    EXPECT_EQ(slots.GetCount(), 1);
    EXPECT_EQ(slots.ThrowBackCandidate(), G(0));
    slots.Prune([](GameObject const*) { return false; });
    EXPECT_EQ(slots.GetCount(), 0);
    EXPECT_EQ(slots.ThrowBackCandidate(), nullptr);
}

// Without the gyroscope types 1 to 8 are valid and set bit type - 1, so 8 gives 0x80; higher ones
// fall back to state 0. Gyroscopic types have no drag mask.
TEST(HudQte, TypesAndGyroscopicSuccess)
{
    struct Case {
        int type;
        bool gyro;
        int state;
        int mask;
    } const cases[] = {
        {0, false, 0, 0},    {1, false, 1, 1},     {8, false, 8, 0x80}, {9, false, 0, 0},
        {10, false, 0, 0},   {11, true, 11, 0},    {9, true, 9, 0},
    };
    for (Case const& c : cases) {
        HudQte q;
        q.Reset(c.type, c.gyro, 0, 0);
        EXPECT_EQ(q.GetState(), c.state) << c.type;
        EXPECT_EQ(q.DragMask(), c.mask) << c.type;
    }
    float const deg = 1.0f / HudQte::kRadToDeg;
    HudQte shake;
    shake.Reset(HudQte::kShake, true, 0, 0);
    // 20 degrees, 5 more, then 5.5 more: success only past 30.
    EXPECT_FALSE(shake.UpdateGyro(10 * deg, 10 * deg));
    EXPECT_FALSE(shake.UpdateGyro(5 * deg, 10 * deg));
    EXPECT_TRUE(shake.UpdateGyro(0, 10.5f * deg));
    HudQte down;
    down.Reset(HudQte::kTiltDown, true, 0.1f, 0);
    // Tilts count from the angle given to Reset: 3 degrees down is too little, 3.6 enough.
    EXPECT_FALSE(down.UpdateGyro(0.1f - 3.0f * deg, 0));
    EXPECT_TRUE(down.UpdateGyro(0.1f - 3.6f * deg, 0));
    HudQte up;
    up.Reset(HudQte::kTiltUp, true, 0, 0);
    EXPECT_FALSE(up.UpdateGyro(-4 * deg, 0));
    // -4 then +8: 4 degrees up in all.
    EXPECT_TRUE(up.UpdateGyro(4 * deg, 0));
}

TEST(HudKillChains, CyclingFindsTheOnlyKindFromAnyStart)
{
    // Starts from no selection (-1) and from each kind, including 2 itself, where the search has
    // to come round to its start.
    for (int start = -1; start < 4; ++start)
        for (bool forward : {true, false}) {
            HudKillChains k(4);
            k.SetCount(2, 1);
            k.Select(start);
            k.Cycle(forward);
            EXPECT_EQ(k.GetSelected(), 2) << start << forward;
        }
    HudKillChains none(3);
    // With nothing held the search must still end.
    none.Cycle(true);
    EXPECT_EQ(none.GetSelected(), -1);
}

TEST(HudKillChains, UsingSpendsAndFallsBackToTheHighestKindHeld)
{
    HudKillChains k(6);
    k.SetCount(1, 1);
    k.SetCount(3, 2);
    k.Select(3);
    // Starts as true, so the false below proves that Use writes it.
    bool emptied = true;
    EXPECT_EQ(k.Use(emptied), 3);
    EXPECT_FALSE(emptied);
    EXPECT_FALSE(k.IsUsed(3));
    EXPECT_EQ(k.GetSelected(), 3);
    // Spends the last of kind 3, so the selection drops to kind 1, the highest still held.
    EXPECT_EQ(k.Use(emptied), 3);
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(k.IsUsed(3));
    EXPECT_EQ(k.GetSelected(), 1);
    EXPECT_EQ(k.Use(emptied), 1);
    EXPECT_EQ(k.GetSelected(), -1);
    EXPECT_EQ(k.Use(emptied), -1);
    // A selected kind with nothing left is not spent into a negative count.
    k.Select(4);
    EXPECT_EQ(k.Use(emptied), -1);
    EXPECT_EQ(k.GetCount(4), 0);
}
