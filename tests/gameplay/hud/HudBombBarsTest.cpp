// The bomb modes' bars on the HUD, drawn by the message overlay on Mesa: the planted bomb's
// timer, and the planting or defusing bar only on the device of the player who acts (in the
// timed-defuse mode on every defender's), each as wide as its share of the match's bar.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/MatchBombRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using MMS = MultiplayerMatchSettings;

constexpr int kHudMovie = 11219;
constexpr int kMatchMovie = 11220;
// The overlay's bars: 400 movie units at full length, the action bar green on row 300, the
// bomb's timer red on row 400; the 1024 x 600 window stretches the 960 x 640 movie.
constexpr int kBarLength = 400;
constexpr int kActionRow = 310;
constexpr int kTimerRow = 410;
constexpr float kScaleX = 1024.0f / 960.0f;
constexpr float kScaleY = 600.0f / 640.0f;

// f(name, value): the named bar shows value percent of its length, or hides for a negative value.
void BarMethod(swfwriter::As2Assembler& a, char const* method, std::vector<std::string> const& params, char const* bar,
               char const* value)
{
    using A = swfwriter::As2Assembler;
    a.defineFunction(method, params);
    a.pushString("this").op(A::kGetVariable).pushString(bar).op(A::kGetMember).pushString("_visible");
    a.pushString(value).op(A::kGetVariable).pushNumber(0).op(A::kLess2).op(A::kNot).op(A::kSetMember);
    a.pushString("this").op(A::kGetVariable).pushString(bar).op(A::kGetMember).pushString("_xscale");
    a.pushString(value).op(A::kGetVariable).op(A::kSetMember);
    if (params.size() > 1) {
        a.pushString("this").op(A::kGetVariable).pushString("actionText").pushString(params[0].c_str()).op(A::kGetVariable);
        a.op(A::kSetMember);
    }
    a.endFunction();
}

class HudBombBarsTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hudtest::LoadStringIds(strings, {{0x20068, "Planting"}, {0x20069, "Defusing"}, {0x200B0, "Bomb"}}));
        env.paths[kHudMovie] = dir.Write("hud.swf", menutest::Text(menutest::ScreensMovie({})));
        menutest::Screen messages{"MultiMessages", {0, 0, 0, 0}};
        menutest::Screen::Widget action{"actionBar", "fill", {"on"}};
        action.frameColours = {{30, 200, 40, 255}};
        action.x0 = 0, action.y0 = kActionRow - 10, action.x1 = kBarLength, action.y1 = kActionRow + 10;
        menutest::Screen::Widget timer{"bombBar", "fill", {"on"}};
        timer.frameColours = {{220, 30, 30, 255}};
        timer.x0 = 0, timer.y0 = kTimerRow - 10, timer.x1 = kBarLength, timer.y1 = kTimerRow + 10;
        messages.widgets = {action, timer};
        swfwriter::As2Assembler a;
        BarMethod(a, "actionProgressBar", {"t", "p"}, "actionBar", "p");
        BarMethod(a, "bombDefuseTimerHud", {"v"}, "bombBar", "v");
        messages.script = a.finish();
        env.paths[kMatchMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({messages})));
    }
    void TearDown() override
    {
        hud.SetMenuManager(nullptr);
        menus.reset();
    }
    // False without an OpenGL ES 2 context.
    bool Load(matchtest::HostFixture& match, MatchBombRules& rules)
    {
        if (!mesa.Start(env))
            return false;
        menus = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(menus.get());
        hud.QuickLoadBeforeWorld(true);
        hud.LoadBeforeWorld(true);
        hud.LoadAfterWorld(world);
        hud.SetMatch(match.sync.get());
        hud.SetBombRules(&rules);
        menus->Update(42);
        // Shown, as the match's start shows it.
        if (!hud.GetMultiMessage())
            return false;
        hud.GetMultiMessage()->SetVisible(true);
        return true;
    }
    // The match and the HUD for that long, in frames of 100 ms.
    void Run(matchtest::HostFixture& match, MatchBombRules& rules, int ms)
    {
        for (int t = 0; t < ms; t += 100) {
            match.sync->Update(100);
            rules.Update(100);
            hud.Update(100);
        }
    }
    // The drawn length of a bar's row, in movie units (rounded to the window's pixels).
    int Drawn(int row, hudtest::MenuMesa::Rgb colour)
    {
        int const y = static_cast<int>(static_cast<float>(row) * kScaleY);
        mesa.At(*menus, 0, y);
        int length = 0;
        for (int x = 0; x < hudtest::MenuMesa::kW; ++x) {
            std::size_t const i = (static_cast<std::size_t>(hudtest::MenuMesa::kH - 1 - y) * hudtest::MenuMesa::kW + x) * 4;
            if (hudtest::MenuMesa::Near({mesa.pixels[i], mesa.pixels[i + 1], mesa.pixels[i + 2]}, colour))
                ++length;
        }
        return static_cast<int>(static_cast<float>(length) / kScaleX + 0.5f);
    }
    // A bar of p percent: its share of the full length, within two window pixels.
    void ExpectBar(int row, hudtest::MenuMesa::Rgb colour, int percent, char const* what)
    {
        EXPECT_NEAR(Drawn(row, colour), kBarLength * percent / 100, 3) << what;
    }
    std::string ActionText()
    {
        vecta::String buffer;
        return ClipMember::Get(hud.GetMultiMessage()->getCharacter(), "actionText").toString(buffer).c_str();
    }

    static constexpr hudtest::MenuMesa::Rgb kGreen{30, 200, 40};
    static constexpr hudtest::MenuMesa::Rgb kRed{220, 30, 30};
    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> menus;
    StringMgr strings;
    hudtest::MenuMesa mesa;
    Hud hud{hudtest::ReferenceScreen()};
};

struct BombMatch {
    matchtest::HostFixture f;
    MatchBombRules rules{*f.sync};
    explicit BombMatch(int mode, int timeLimit = 0) : f(mode, 0, timeLimit)
    {
        f.world.SetModeObjects(MatchObjectKind::PlantZone, 2);
        f.world.pickable.state = {MatchFlagRecord::FREE, 255, 255, {}};
    }
};

} // namespace

// The host's player 0 defends (team 0); player 1 attacks.
TEST_F(HudBombBarsTest, TheDefenderSeesTheBombsTimerAndOnlyHisOwnDefuse)
{
    BombMatch m(MMS::GAME_MODE_BOMB);
    if (!Load(m.f, m.rules))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    // Another player plants: the defender's HUD follows the bar but shows none.
    ASSERT_TRUE(m.rules.PickBomb(1));
    ASSERT_TRUE(m.rules.StartPlantBomb(1, 0));
    Run(m.f, m.rules, 5000);
    EXPECT_FLOAT_EQ(hud.GetScoreBar(1).GetPercent(), 50.0f);
    EXPECT_EQ(Drawn(kActionRow, kGreen), 0) << "not the planter's device";
    EXPECT_EQ(Drawn(kTimerRow, kRed), 0) << "nothing planted yet";
    EXPECT_EQ(ActionText(), "");

    // Planted: the bomb's timer runs for two minutes; 12 s of them are a tenth.
    Run(m.f, m.rules, 5000);
    ASSERT_TRUE(m.rules.GetBombTimer().running);
    Run(m.f, m.rules, 12000);
    ExpectBar(kTimerRow, kRed, 10, "the timer after 12 of 120 s");
    EXPECT_STREQ(hud.GetScoreBar(0).GetText(), "Bomb");

    // The defender defuses: his own bar, 7.5 of 15 s.
    ASSERT_TRUE(m.rules.StartDefuseBomb(0));
    Run(m.f, m.rules, 7500);
    ExpectBar(kActionRow, kGreen, 50, "half the defuse");
    EXPECT_EQ(ActionText(), "Defusing");
    ExpectBar(kTimerRow, kRed, 16, "the timer went on");
    // He lets go: the bar goes (and the next defuse starts from 0).
    ASSERT_TRUE(m.rules.CancelDefuseBomb(0));
    Run(m.f, m.rules, 100);
    EXPECT_EQ(Drawn(kActionRow, kGreen), 0);
    EXPECT_FALSE(hud.GetScoreBar(1).IsRunning());
    // A mate defusing is not the defender's bar either.
    ASSERT_TRUE(m.rules.StartDefuseBomb(2));
    Run(m.f, m.rules, 3000);
    EXPECT_EQ(Drawn(kActionRow, kGreen), 0) << "a mate's defuse";
    EXPECT_FLOAT_EQ(hud.GetScoreBar(1).GetPercent(), 20.0f);
}

TEST_F(HudBombBarsTest, ThePlanterSeesHisPlant)
{
    BombMatch m(MMS::GAME_MODE_BOMB);
    if (!Load(m.f, m.rules))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(m.rules.PickBomb(0));
    ASSERT_TRUE(m.rules.StartPlantBomb(0, 1));
    Run(m.f, m.rules, 2500);
    ExpectBar(kActionRow, kGreen, 25, "a quarter of the plant");
    EXPECT_EQ(ActionText(), "Planting");
    ASSERT_TRUE(m.rules.CancelPlantBomb(0));
    Run(m.f, m.rules, 100);
    EXPECT_EQ(Drawn(kActionRow, kGreen), 0);
    EXPECT_EQ(ActionText(), "");
}

// The timed-defuse mode: a tenth of a 10-minute match defuses; every defender sees it, and a
// defuse broken off keeps its value.
TEST_F(HudBombBarsTest, EveryDefenderSeesTheTimedDefuseWhichPausesWhenLeft)
{
    BombMatch m(MMS::GAME_MODE_TIMED_DEFUSE, 10);
    if (!Load(m.f, m.rules))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(m.rules.StartDefuseBomb(2));
    Run(m.f, m.rules, 6000);
    ExpectBar(kActionRow, kGreen, 10, "a mate's defuse, 6 of 60 s");
    EXPECT_EQ(ActionText(), "Defusing");
    ASSERT_TRUE(m.rules.CancelDefuseBomb(2));
    Run(m.f, m.rules, 100);
    EXPECT_EQ(Drawn(kActionRow, kGreen), 0);
    EXPECT_FALSE(hud.GetScoreBar(1).IsRunning());
    EXPECT_EQ(hud.GetScoreBar(1).GetValue(), 6000u) << "paused, not stopped";
}
