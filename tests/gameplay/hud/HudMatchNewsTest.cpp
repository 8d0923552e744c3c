// What the match tells the HUD besides its score: a new result reaches the first visible of the
// statistics and death screens once; sudden death is announced once as it begins; the next
// match (or the end of the match) takes everything the last one put up; the armory closes.
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kMatchMovie = 11220;

// function scoreboardHasChanged() { this.changed = this.changed + 1; }
swfwriter::Bytes CountingScript()
{
    swfwriter::As2Assembler a;
    a.defineFunction("scoreboardHasChanged", {});
    // This first pair, the object and the member's name, stays on the stack while the next line
    // reads the old value and adds one; the closing set-member then uses all three.
    a.pushString("this").op(0x1C).pushString("changed");
    a.pushString("this").op(0x1C).pushString("changed").op(0x4E).pushNumber(1).op(0x47);
    a.op(0x4F);
    a.endFunction();
    return a.finish();
}

class HudMatchNewsTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        menutest::Screen stats{"menu_stats", {0, 0, 200, 255}};
        stats.script = CountingScript();
        menutest::Screen death{"menu_deathInterface", {200, 0, 0, 255}};
        death.script = CountingScript();
        menutest::Screen armory{"menu_weaponsSelector", {0, 200, 0, 255}};
        env.paths[kMatchMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({stats, death, armory})));
    }
    void TearDown() override
    {
        // The HUD is detached first because it was given a raw pointer to the manager destroyed on
        // the next line.
        hud.SetMenuManager(nullptr);
        menus.reset();
    }
    void Load()
    {
        menus = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(menus.get());
        hud.QuickLoadBeforeWorld(true);
        // Starting from an empty stack matters to the scoreboard test, whose first refresh must
        // find no screen visible.
        menus->PopAllMenu(kMatchMovie);
        menus->Update(42);
        hud.SetMatch(match.sync.get());
        for (MenuBase* screen : {hud.GetStatsScreen(), hud.GetDeathScreen()}) {
            ASSERT_NE(screen, nullptr);
            // The script adds one to this member, so it needs a number to start from, and Changed
            // then counts the calls since Load.
            ClipMember::Set(screen->getCharacter(), "changed", vecta::ASValue(0.0));
        }
    }
    void Show(MenuBase* screen)
    {
        menus->PushMenu(screen, hud.m_inGameMenuMovieId);
        menus->Update(42);
    }
    int Changed(MenuBase* screen)
    {
        double v = 0;
        ClipMember::GetNumber(screen->getCharacter(), "changed", v);
        return static_cast<int>(v);
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> menus;
    // Declared ahead of the HUD so that it is destroyed after it: Load hands the HUD a raw pointer
    // to this match's synchronizer.
    matchtest::HostFixture match{MultiplayerMatchSettings::GAME_MODE_DEATHMATCH};
    Hud hud{hudtest::ReferenceScreen()};
};

} // namespace

TEST_F(HudMatchNewsTest, ANewResultReachesTheFirstVisibleScoreboardOnce)
{
    Load();
    MenuBase* stats = hud.GetStatsScreen();
    MenuBase* death = hud.GetDeathScreen();
    match.sync->GetMatchResult();
    // Nothing visible to tell: the news waits for no one.
    hud.RefreshMultiplayerInGameStats();
    Show(stats);
    ASSERT_TRUE(stats->IsVisible());
    match.sync->CountKill(2, 1, false);
    match.sync->GetMatchResult();
    // The second refresh follows without a new result and must tell nothing. The count of 1 also
    // shows that the result refreshed while no screen was visible is not delivered on top of this
    // one.
    hud.RefreshMultiplayerInGameStats();
    hud.RefreshMultiplayerInGameStats();
    EXPECT_EQ(Changed(stats), 1) << "told once";
    EXPECT_EQ(Changed(death), 0);

    // A kill makes a new result: news once more.
    match.sync->CountKill(1, 2, false);
    match.sync->GetMatchResult();
    hud.RefreshMultiplayerInGameStats();
    hud.RefreshMultiplayerInGameStats();
    EXPECT_EQ(Changed(stats), 2);

    // The death screen hears of the next result once the statistics screen is gone.
    menus->PopMenu(hud.m_inGameMenuMovieId);
    Show(death);
    ASSERT_FALSE(stats->IsVisible());
    ASSERT_TRUE(death->IsVisible());
    match.sync->CountKill(2, 1, false);
    match.sync->GetMatchResult();
    hud.RefreshMultiplayerInGameStats();
    EXPECT_EQ(Changed(death), 1);
    EXPECT_EQ(Changed(stats), 2);
}

TEST_F(HudMatchNewsTest, TheMatchTellsOfSuddenDeathOnceAsItBeginsAndOfTheNextMatch)
{
    matchtest::HostFixture timed(MultiplayerMatchSettings::GAME_MODE_DEATHMATCH, 0, 1);
    int suddenDeath = 0, nextMatch = 0, confirmed = 0;
    timed.sync->onSuddenDeath = [&] { ++suddenDeath; };
    timed.sync->onNextMatch = [&] { ++nextMatch; };
    timed.sync->onScoreConfirmed = [&] { ++confirmed; };
    // The two calls mirror each other, so neither player 1 nor player 2 is ahead when the time
    // runs out.
    timed.sync->CountKill(1, 0, false);
    timed.sync->CountKill(2, 0, false);
    timed.sync->Update(30000);
    timed.sync->SendWorldState(100);
    EXPECT_EQ(suddenDeath, 0);
    // The updates add up to 70000 here. After the first 30000 the world state had announced
    // nothing, so the announcement belongs to this step.
    timed.sync->Update(40000);
    ASSERT_TRUE(timed.sync->IsSuddenDeath());
    for (int i = 0; i < 5; ++i) {
        timed.sync->Update(100);
        timed.sync->SendWorldState(100);
    }
    EXPECT_EQ(suddenDeath, 1) << "once, not at every world state";
    // Device 0's player (1) confirms his experience; another match's confirmation is old news.
    auto confirm = [&](int matchId) {
        std::vector<std::uint8_t> m;
        // The message is a byte for its kind, then three 32-bit numbers: the match's id, the
        // player and the experience. Only the first differs between the two calls below, so the id
        // alone decides whether the callback runs.
        vnf::ByteWriter(m).u8(WorldSynchronizer::MSG_CONFIRM_SCORE).i32(matchId).i32(1).i32(5);
        timed.Feed(m, 0);
    };
    confirm(timed.sync->GetMatchId() + 1);
    EXPECT_EQ(confirmed, 0);
    confirm(timed.sync->GetMatchId());
    EXPECT_EQ(confirmed, 1);
    timed.sync->StartNextMatch();
    EXPECT_EQ(nextMatch, 1);
}

TEST_F(HudMatchNewsTest, ClearingTheMatchTakesItsMessagesBarsMarkersAndKillChains)
{
    Load();
    // Slot 2 gets both a count and the selection, since the clear has to undo each: the count
    // returns to 0 and the selection to -1.
    hud.GetKillChains().Resize(6);
    hud.GetKillChains().SetCount(2, 3);
    hud.GetKillChains().Select(2);
    for (int i = 0; i < 2; ++i) {
        // The bars are made both visible and running, because hiding one and stopping it are
        // checked separately after the clear.
        hud.GetScoreBar(i).Show(ProgressBar::kBoth);
        hud.GetScoreBar(i).Start(1000, 0, false);
    }
    hud.UpdateSuddenDeathMatchObjective();
    hud.UpdateSuddenDeathMatchObjective();
    // A message may still be queued or already occupy a line, so the two are added up; at least
    // two must exist for the clear to have something to remove.
    ASSERT_GE(hud.GetMessages().Queued(2) + static_cast<std::size_t>(hud.GetMessages().LinesInUse(2)), 2u);
    hud.ClearAllMPIngame();
    EXPECT_EQ(hud.GetMessages().Queued(2), 0u);
    EXPECT_EQ(hud.GetMessages().LinesInUse(2), 0);
    EXPECT_EQ(hud.GetKillChains().GetCount(2), 0);
    EXPECT_EQ(hud.GetKillChains().GetSelected(), -1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(hud.GetScoreBar(i).IsVisible(ProgressBar::kBoth)) << i;
        EXPECT_FALSE(hud.GetScoreBar(i).IsRunning()) << i;
    }
    EXPECT_EQ(hud.m_matchHudClears, 1);
}

TEST_F(HudMatchNewsTest, ClosingTheArmoryTakesItsMenusAndResumes)
{
    Load();
    MenuBase* armory = menus->GetMenuByName("menu_weaponsSelector", kMatchMovie);
    ASSERT_NE(armory, nullptr);
    menus->SetTopMenu(kMatchMovie);
    Show(armory);
    ASSERT_EQ(menus->GetMenuStackTop(kMatchMovie), armory);
    // After the first spawn the HUD is out of the in-game menu (which the resume would close).
    hud.SetInInGameMenu(false);
    // Outside the armory nothing is popped.
    hud.HideArmory();
    EXPECT_EQ(menus->GetMenuStackTop(kMatchMovie), armory);
    // The HUD's current match screen decides whether HideArmory acts, not the menu stack. The same
    // stack that was left alone a moment ago is emptied once this call has made the armory
    // current.
    hud.ShowMatchScreen(GameplayHud::MatchScreen::Armory);
    hud.HideArmory();
    EXPECT_EQ(menus->GetMenuStackTop(kMatchMovie), nullptr);
    EXPECT_EQ(hud.CurrentMatchScreen(), GameplayHud::MatchScreen::None) << "closed: the next death opens it again";
}
