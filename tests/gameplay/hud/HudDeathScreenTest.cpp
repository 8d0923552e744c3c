// The match's death screen: when the player dies in a match the in-game movie's death screen
// comes up over the game (read back from Mesa) and goes at the respawn; the statistics screen
// under it shows the scoreboard; a paused game, a pending error, the armory, the lobby and the
// error box keep it away, and after the match it shows only while the statistics wait.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kMatchMovie = 11220;

// The match's state as the gameplay state would answer it.
class MatchHud : public Hud {
public:
    MatchHud() : Hud(hudtest::ReferenceScreen()) {}
    bool paused = false, error = false, finished = false, waiting = false;
    bool IsGamePaused() const override { return paused; }
    bool IsMatchErrorPending() const override { return error; }
    bool IsMatchFinished() const override { return finished; }
    bool IsWaitingToShowEndOfMatchStats() const override { return waiting; }
};

class HudDeathScreenTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        menutest::Screen death{"menu_deathInterface", {200, 0, 0, 255}};
        menutest::Screen stats{"menu_stats", {0, 0, 200, 255}};
        // function showScoreboard() { this.scoreboard = 1; }
        swfwriter::As2Assembler a;
        a.defineFunction("showScoreboard", {});
        a.pushString("this").op(0x1C).pushString("scoreboard").pushNumber(1).op(0x4F);
        a.endFunction();
        stats.script = a.finish();
        env.paths[kMatchMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({stats, death})));
    }
    void Load()
    {
        manager = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(manager.get());
        hud.QuickLoadBeforeWorld(true);
        manager->Update(42);
        player = Player();
        hud.AttachCharacter(player);
    }
    void TearDown() override
    {
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    // A frame of the game with the menus settled.
    void Frame(int ms = 33)
    {
        hud.UpdatePlayerControls(ms, true);
        for (int i = 0; i < 3; ++i)
            manager->Update(42);
    }
    double Scoreboard()
    {
        double v = 0;
        ClipMember::GetNumber(hud.GetStatsScreen()->getCharacter(), "scoreboard", v);
        return v;
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    MatchHud hud;
    Character* player = nullptr;
};

} // namespace

TEST_F(HudDeathScreenTest, TheDeathScreenCoversTheGameUntilTheRespawnOnMesa)
{
    hudtest::MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Load();
    MenuBase* death = hud.GetDeathScreen();
    ASSERT_NE(death, nullptr);
    auto at = [&](int x, int y) { return mesa.At(*manager, x, y); };
    auto near = hudtest::MenuMesa::Near;

    Frame();
    EXPECT_TRUE(near(at(512, 300), {0, 0, 0})) << "a living player sees the game";

    player->m_health = 0.0f;
    Frame();
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), death);
    EXPECT_TRUE(near(at(512, 300), {200, 0, 0})) << "the death screen covers the middle of the screen";
    EXPECT_TRUE(near(at(100, 100), {200, 0, 0}));
    // It stays up, pushed once, while the player lies dead.
    Frame();
    Frame();
    manager->PopMenu(kMatchMovie);
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), nullptr) << "pushed once";
    manager->PushMenu(death, kMatchMovie);

    player->m_health = 100.0f;
    Frame();
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), nullptr);
    for (int i = 0; i < 4; ++i)
        manager->Update(42);
    EXPECT_TRUE(near(at(512, 300), {0, 0, 0})) << "the respawned player sees the game again";
}

TEST_F(HudDeathScreenTest, OverTheStatisticsScreenTheScoreboardShowsAndTheToggleGoesOff)
{
    Load();
    MenuBase* stats = hud.GetStatsScreen();
    ASSERT_NE(stats, nullptr);
    manager->PushMenu(stats, kMatchMovie);
    manager->Update(42);
    ASSERT_TRUE(stats->IsVisible());
    hud.m_showMPStats = true;
    player->m_health = 0.0f;
    Frame();
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), hud.GetDeathScreen());
    EXPECT_EQ(Scoreboard(), 1);
    EXPECT_FALSE(hud.m_showMPStats);
}

TEST_F(HudDeathScreenTest, WhatKeepsTheDeathScreenAway)
{
    using Screen = GameplayHud::MatchScreen;
    struct Case {
        char const* what;
        bool paused, error, finished, waiting;
        Screen screen;
        bool shown;
    };
    Case const cases[] = {
        {"a running match", false, false, false, false, Screen::None, true},
        {"the pause", true, false, false, false, Screen::None, false},
        {"a pending match error", false, true, false, false, Screen::None, false},
        {"the armory", false, false, false, false, Screen::Armory, false},
        {"the match lobby", false, false, false, false, Screen::Lobby, false},
        {"the error box", false, false, false, false, Screen::ErrorBox, false},
        {"the match's end while the statistics wait", false, false, true, true, Screen::None, true},
        {"the match's end once the statistics are due", false, false, true, false, Screen::None, false},
    };
    Load();
    player->m_health = 0.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        manager->PopAllMenu(kMatchMovie);
        manager->Update(42);
        hud.paused = c.paused;
        hud.error = c.error;
        hud.finished = c.finished;
        hud.waiting = c.waiting;
        hud.ShowMatchScreen(c.screen);
        hud.m_showMPStats = true;
        Frame();
        EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie) == hud.GetDeathScreen(), c.shown);
        // The statistics toggle goes off whenever the dead state is updated.
        EXPECT_EQ(hud.m_showMPStats, c.finished && !c.waiting);
    }
    // Outside a match a dead player gets no death screen.
    manager->PopAllMenu(kMatchMovie);
    hud.ShowMatchScreen(Screen::None);
    hud.paused = hud.error = hud.finished = false;
    hud.UpdatePlayerControls(33, false);
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), nullptr);
}
