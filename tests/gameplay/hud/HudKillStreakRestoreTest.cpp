// A kill streak the match gave back: the warning shows for five seconds and the kind is ready
// on the kill-chain button again.
#include "HudTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace hudtest;

namespace {

struct HudKillStreakRestore : ::testing::Test {
    void SetUp() override
    {
        rig.movie.clips["alert"] = {200, 40};
        vntools::gamedata::HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
        vntools::gamedata::HudLayoutControl alert = Control(1, "alertMessage", 480, 100, -1, -1);
        alert.clipPath = "alert";
        alert.defaultAnim = 0;
        root.children.push_back(alert);
        ASSERT_TRUE(SetLayout(rig.hud, &rig.tracker, root));
        rig.hud.GetKillChains().Resize(6);
    }
    void TearDown() override { rig.hud.SetEngine(nullptr); }
    int Count(char const* call) const { return rig.Count(call); }
    Rig rig;
};

} // namespace

TEST_F(HudKillStreakRestore, TheWarningShowsFiveSecondsAndTheKindComesBack)
{
    struct Case {
        char const* name;
        int kind;
        bool olderMatch;
        bool stored;      // the kind's last charge had been spent
        int count;        // the kind's count afterwards
        bool storedAfter;
    };
    Case const cases[] = {
        {"refused airstrike", 1, false, false, 1, false},
        {"refused nuke: it had been earned", 5, false, false, 1, false},
        {"an earlier match's turret clears its spent mark", 2, true, true, 1, false},
        {"an earlier match's nuke is never given back", 5, true, false, 0, false},
        {"a kind outside the table", 9, false, false, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Hud& hud = rig.hud;
        HudKillChains& chains = hud.GetKillChains();
        chains.ClearAll();
        chains.Resize(6);
        if (c.kind < 6)
            chains.SetStored(c.kind, c.stored);
        hud.ShowWarningMessage(false, -1, -1);
        hud.ShowKillStreakRestored(336, c.kind, c.olderMatch);
        EXPECT_EQ(hud.m_alertState, 3);
        EXPECT_EQ(hud.m_warningTimer, 5000);
        EXPECT_EQ(hud.m_killStreakText, 336);
        if (c.kind < 6) {
            EXPECT_EQ(chains.GetCount(c.kind), c.count);
            EXPECT_EQ(chains.IsUsed(c.kind), c.storedAfter);
            EXPECT_EQ(chains.GetSelected() == c.kind, c.count > 0);
        }
    }
    // The alert clip played its show animation once per warning and goes after five seconds.
    EXPECT_EQ(Count("alert: setAnim(\"show\")"), 5);
    rig.hud.Update(4999);
    EXPECT_EQ(rig.hud.m_alertState, 3);
    rig.hud.Update(1);
    EXPECT_EQ(rig.hud.m_alertState, 0);
    EXPECT_GE(Count("alert: setAnim(\"hide\")"), 1);
}
