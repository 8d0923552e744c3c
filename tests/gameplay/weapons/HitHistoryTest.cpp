// The rate-of-fire statistic: deviations from the shoot animation's rhythm, the two-second
// window, a full ring, and reset.
#include "WeaponFixture.h"

#include "Weapons/HitHistory.h"

using HitHistoryTest = WeaponWorld;

TEST_F(HitHistoryTest, DeviationsWindowAndCapacity)
{
    Weapon* w = Rifle(Player());
    w->m_shootAnimLength = 100;
    HitHistory h;
    EXPECT_FLOAT_EQ(h.GetMeanDeviationFromNormalROF(), 0.0f);
    EXPECT_TRUE(h.AddHit(w, 1000));  // first: no deviation
    EXPECT_TRUE(h.AddHit(w, 1100));  // on rhythm: 0
    EXPECT_TRUE(h.AddHit(w, 1150));  // 50 early: +50
    EXPECT_TRUE(h.AddHit(w, 1400));  // 150 late: -150
    EXPECT_EQ(h.GetHitCount(), 4);
    EXPECT_FLOAT_EQ(h.GetMeanDeviationFromNormalROF(), -25.0f);
    h.update(3001);  // the hits at 1000 drop (older than 2000 ms)
    EXPECT_EQ(h.GetHitCount(), 3);
    h.update(3401);
    EXPECT_EQ(h.GetHitCount(), 0);
    EXPECT_FLOAT_EQ(h.GetMeanDeviationFromNormalROF(), 0.0f);

    h.Reset();
    int added = 0;
    while (h.AddHit(w, 5000) && added < 5000)
        ++added;
    EXPECT_EQ(added, HitHistory::kCapacity - 1);
    EXPECT_EQ(h.GetHitCount(), HitHistory::kCapacity - 1);
    h.update(8000);
    EXPECT_EQ(h.GetHitCount(), 0);
    EXPECT_TRUE(h.AddHit(w, 8000));  // the ring wrapped
    EXPECT_EQ(h.GetHitCount(), 1);
}
