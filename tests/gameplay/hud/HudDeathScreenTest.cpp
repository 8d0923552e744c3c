// The match's death screen: when the player dies in a match the in-game movie's death screen
// comes up over the game (read back from Mesa) and goes at the respawn; the statistics screen
// under it shows the scoreboard; a paused game, a pending error, the armory, the lobby and the
// error box keep it away, and after the match it shows only while the statistics wait.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The generated movie is registered under this key in env.paths, and the same id names the menu
// stack in the push, pop and top calls below, so both uses must stay equal.
constexpr int kMatchMovie = 11220;

// The match's state as the gameplay state would answer it.
class MatchHud : public Hud {
public:
    MatchHud() : Hud(hudtest::ReferenceScreen()) {}
    // The overrides below read these flags at each call, so a test changes the match's state by
    // assigning one between two frames.
    bool paused = false, error = false, finished = false, waiting = false;
    bool IsGamePaused() const override { return paused; }
    bool IsMatchErrorPending() const override { return error; }
    bool IsMatchFinished() const override { return finished; }
    bool IsWaitingToShowEndOfMatchStats() const override { return waiting; }
};

// SetUp only writes the movie and registers its path. Each test calls Load itself, after starting
// Mesa on env or installing its sound recorder, because Load builds the manager and brings the
// HUD's menus up.
class HudDeathScreenTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        // The two screens are painted in different colours, so a single pixel tells which one is
        // on top: red for death, blue for statistics, black for neither.
        menutest::Screen death{"menu_deathInterface", {200, 0, 0, 255}};
        menutest::Screen stats{"menu_stats", {0, 0, 200, 255}};
        // function showScoreboard() { this.scoreboard = 1; }
        swfwriter::As2Assembler a;
        a.defineFunction("showScoreboard", {});
        // 0x1C is GetVariable and 0x4F is SetMember, which takes the object, the member's name and
        // the value from the stack, so they must be pushed in that order.
        a.pushString("this").op(0x1C).pushString("scoreboard").pushNumber(1).op(0x4F);
        a.endFunction();
        stats.script = a.finish();
        // function StartKillSignature(t, b, p, r, i) { this.signature = t + "|" + b + "|" + p + "|" + r + "|" + i; }
        swfwriter::As2Assembler k;
        k.defineFunction("StartKillSignature", {"t", "b", "p", "r", "i"});
        k.pushString("this").op(0x1C).pushString("signature").pushString("t").op(0x1C);
        // 0x47 adds the two topmost values. The growing string stays on top of the stack, above
        // the object and the member's name, until SetMember takes all three. The separators let a
        // test check each argument's place.
        for (char const* arg : {"b", "p", "r", "i"})
            k.pushString("|").op(0x47).pushString(arg).op(0x1C).op(0x47);
        k.op(0x4F);
        k.endFunction();
        death.script = k.finish();
        env.paths[kMatchMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({stats, death})));
    }
    void Load()
    {
        // The HUD gets the manager before its quick load, and the manager is updated once before
        // the player is attached.
        manager = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(manager.get());
        hud.QuickLoadBeforeWorld(true);
        manager->Update(42);
        player = Player();
        hud.AttachCharacter(player);
    }
    void TearDown() override
    {
        // The HUD holds a plain pointer to the manager and lives until the fixture is destroyed,
        // so it lets go before the manager is deleted.
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    // A frame of the game with the menus settled.
    void Frame(int ms = 33)
    {
        // The second argument says that a match is running. Three menu updates follow, 126 ms in
        // all, so that a pushed or popped screen has settled before a test looks.
        hud.UpdatePlayerControls(ms, true);
        for (int i = 0; i < 3; ++i)
            manager->Update(42);
    }
    double Scoreboard()
    {
        // Starts at 0, so a read that leaves it untouched cannot pass for the 1 that
        // showScoreboard writes.
        double v = 0;
        ClipMember::GetNumber(hud.GetStatsScreen()->getCharacter(), "scoreboard", v);
        return v;
    }

    vntest::TempDir dir;
    // The manager is built on this object's address, so it is declared first and outlives the
    // manager.
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    MatchHud hud;
    // Null until Load has run.
    Character* player = nullptr;
};

} // namespace

TEST_F(HudDeathScreenTest, TheDeathScreenCoversTheGameUntilTheRespawnOnMesa)
{
    hudtest::MenuMesa mesa;
    // Comes before Load, so that the manager is built on an env that already has its renderer. A
    // machine without a context skips the test instead of failing it.
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Load();
    MenuBase* death = hud.GetDeathScreen();
    ASSERT_NE(death, nullptr);
    auto at = [&](int x, int y) { return mesa.At(*manager, x, y); };
    auto near = hudtest::MenuMesa::Near;

    Frame();
    EXPECT_TRUE(near(at(512, 300), {0, 0, 0})) << "a living player sees the game";

    player->SetHealthPoints(0.0f);
    Frame();
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), death);
    EXPECT_TRUE(near(at(512, 300), {200, 0, 0})) << "the death screen covers the middle of the screen";
    // A second point, away from the middle, shows that the screen covers more than its centre.
    EXPECT_TRUE(near(at(100, 100), {200, 0, 0}));
    // It stays up, pushed once, while the player lies dead.
    Frame();
    Frame();
    // Three frames have run with the player dead. A push at each of them would have left copies
    // below the top, so a single pop must empty the stack.
    manager->PopMenu(kMatchMovie);
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), nullptr) << "pushed once";
    // Put back so that the respawn has a screen to take away.
    manager->PushMenu(death, kMatchMovie);

    player->SetHealthPoints(100.0f);
    Frame();
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), nullptr);
    // The stack is already empty here, but the pixels are read only after another 168 ms of menu
    // time.
    for (int i = 0; i < 4; ++i)
        manager->Update(42);
    EXPECT_TRUE(near(at(512, 300), {0, 0, 0})) << "the respawned player sees the game again";
}

TEST_F(HudDeathScreenTest, OverTheStatisticsScreenTheScoreboardShowsAndTheToggleGoesOff)
{
    Load();
    MenuBase* stats = hud.GetStatsScreen();
    ASSERT_NE(stats, nullptr);
    // Pushed by hand and updated once, so the statistics are already visible when the player dies.
    manager->PushMenu(stats, kMatchMovie);
    manager->Update(42);
    ASSERT_TRUE(stats->IsVisible());
    // Set beforehand, so the false at the end proves that the dead frame cleared it.
    hud.m_showMPStats = true;
    player->SetHealthPoints(0.0f);
    Frame();
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), hud.GetDeathScreen());
    // Only the movie's showScoreboard writes this member, so a 1 means that the HUD called it.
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
    // The player stays dead through the whole table, so only the match's state decides each row.
    player->SetHealthPoints(0.0f);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A shown row leaves its screen on the stack. Without this the pause row would still find
        // the death screen of the running match.
        manager->PopAllMenu(kMatchMovie);
        manager->Update(42);
        hud.paused = c.paused;
        hud.error = c.error;
        hud.finished = c.finished;
        hud.waiting = c.waiting;
        // Called for None as well, which takes back the armory, lobby or error box of an earlier
        // row.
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
    // Called directly because Frame passes true for the match argument.
    hud.UpdatePlayerControls(33, false);
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), nullptr);
}

TEST_F(HudDeathScreenTest, TheStatisticsButtonBringsTheStatisticsUpAndTakesThemAwayOnMesa)
{
    hudtest::MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    hudtest::RecordedSounds sounds;
    // The global points at a local object, so it must be cleared before the test returns.
    SoundManager::s_instance = &sounds;
    Load();
    auto at = [&](int x, int y) { return mesa.At(*manager, x, y); };
    auto near = hudtest::MenuMesa::Near;
    auto press = [&] {
        // One press: event 33 is posted, UpdateControls acts on it, and four menu updates let the
        // picture follow.
        hud.SetEvent(33);
        hud.UpdateControls(33, false);
        for (int i = 0; i < 4; ++i)
            manager->Update(42);
    };
    press();
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), hud.GetStatsScreen());
    EXPECT_TRUE(near(at(512, 300), {0, 0, 200})) << "the statistics cover the game";
    EXPECT_EQ(sounds.played, std::vector<int>{657});
    press();
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), nullptr);
    EXPECT_TRUE(near(at(512, 300), {0, 0, 0})) << "and are gone at the second press";

    // Over the armory the button changes nothing.
    hud.ShowMatchScreen(GameplayHud::MatchScreen::Armory);
    press();
    // The stack was empty before this press, so it shows that nothing was pushed.
    EXPECT_EQ(manager->GetMenuStackTop(kMatchMovie), nullptr);
    SoundManager::s_instance = nullptr;
}

TEST_F(HudDeathScreenTest, TheKillersSignatureOnTheDeathScreenWithItsSound)
{
    StringMgr strings;
    // Text 131887 is the pattern that joins the name and the message, and 131383 is the message
    // text index 2 leads to: "Viper" and "Too slow" become "Viper: Too slow".
    ASSERT_TRUE(hudtest::LoadStringIds(strings, {{131887, "%s: %s"}, {131383, "Too slow"}}));
    hudtest::RecordedSounds sounds;
    SoundManager::s_instance = &sounds;
    Load();
    Character* killer = Soldier("killer");
    killer->SetCharacterName("Viper");
    auto signature = [&] {
        vecta::String buffer;
        return std::string(ClipMember::Get(hud.GetDeathScreen()->getCharacter(), "signature").toString(buffer).c_str());
    };
    // Text 2, background 4, sound 1, picture 7.
    hud.StartKillSignature(2, 4, 1, 7, killer);
    // The fields are text, background, picture, rank and icon. Without a match the rank is 0 and
    // the icon -1. The sound index is not handed to the movie: index 1 is heard as sound 733.
    EXPECT_EQ(signature(), "Viper: Too slow|4|7|0|-1");
    EXPECT_EQ(sounds.played, std::vector<int>{733});

    // Each row breaks one condition and keeps sound 1, which has a sound, so a call that slipped
    // through would be both seen and heard.
    struct Case {
        char const* what;
        int text, background, sound, picture;
        bool killer, paused;
    } const refused[] = {
        {"text past the table", 64, 0, 1, 0, true, false}, {"negative text", -1, 0, 1, 0, true, false},
        {"no background", 0, -1, 1, 0, true, false},       {"no picture", 0, 0, 1, -1, true, false},
        {"no killer", 0, 0, 1, 0, false, false},           {"paused", 0, 0, 1, 0, true, true},
    };
    for (Case const& c : refused) {
        // Emptied for each row, or the text of the accepted call above would still be there.
        ClipMember::Set(hud.GetDeathScreen()->getCharacter(), "signature", "");
        sounds.played.clear();
        hud.paused = c.paused;
        hud.StartKillSignature(c.text, c.background, c.sound, c.picture, c.killer ? killer : nullptr);
        EXPECT_EQ(signature(), "") << c.what;
        EXPECT_TRUE(sounds.played.empty()) << c.what;
    }
    // The last row left the game paused, which would refuse the next calls and make their silence
    // prove nothing.
    hud.paused = false;
    // A sound index past the table, or the first entry without a sound, plays nothing.
    sounds.played.clear();
    hud.StartKillSignature(0, 0, 11, 0, killer);
    hud.StartKillSignature(0, 0, 0, 0, killer);
    EXPECT_TRUE(sounds.played.empty());
    SoundManager::s_instance = nullptr;
}

// The player's kill-sounds mute: the signature still shows, its sound stays silent; unmuted, it
// plays again.
TEST_F(HudDeathScreenTest, TheKillSoundsMuteSilencesTheSignatureButShowsIt)
{
    StringMgr strings;
    ASSERT_TRUE(hudtest::LoadStringIds(strings, {{131887, "%s: %s"}, {131383, "Too slow"}}));
    hudtest::RecordedSounds sounds;
    SoundManager::s_instance = &sounds;
    vntest::TempDir saves;
    // Declared after the directory it is given, so it is destroyed before that directory goes.
    GameSettings settings{saves.Path() + "/"};
    Load();
    Character* killer = Soldier("killer");
    killer->SetCharacterName("Viper");
    // The audible step stands between two muted ones, so the setting must be read at each call and
    // not once at loading.
    struct Step {
        bool muted;
        std::vector<int> played;
    } const kSteps[] = {{true, {}}, {false, {733}}, {true, {}}};
    for (Step const& step : kSteps) {
        SCOPED_TRACE(step.muted ? "muted" : "not muted");
        settings.m_muteKillSignAudio = step.muted;
        sounds.played.clear();
        ClipMember::Set(hud.GetDeathScreen()->getCharacter(), "signature", "");
        hud.StartKillSignature(2, 4, 1, 7, killer);
        vecta::String buffer;
        EXPECT_EQ(std::string(ClipMember::Get(hud.GetDeathScreen()->getCharacter(), "signature").toString(buffer).c_str()),
                  "Viper: Too slow|4|7|0|-1");
        EXPECT_EQ(sounds.played, step.played);
    }
    SoundManager::s_instance = nullptr;
}

// In a match the killer's rank and icon come from his player's record (Alice, player 1, rank 5).
TEST_F(HudDeathScreenTest, AMatchKillersSignatureShowsHisRankAndIcon)
{
    StringMgr strings;
    ASSERT_TRUE(hudtest::LoadStringIds(strings, {{131887, "%s: %s"}, {131383, "Too slow"}}));
    hudtest::RecordedSounds sounds;
    SoundManager::s_instance = &sounds;
    Load();
    Character* killer = Soldier("killer");
    killer->SetCharacterName("alice");
    matchtest::HostFixture match;
    // Ties the killer to player 1, whose record supplies the rank and the icon.
    match.world.characters[killer] = 1;
    hud.SetMatch(match.sync.get());
    hud.StartKillSignature(2, 4, 1, 7, killer);
    vecta::String buffer;
    // The last two fields are now 5 and 5, where a killer outside a match gives 0 and -1.
    EXPECT_EQ(std::string(ClipMember::Get(hud.GetDeathScreen()->getCharacter(), "signature").toString(buffer).c_str()),
              "alice: Too slow|4|7|5|5");
    // The match is local to this test while the HUD lives on in the fixture, so the pointer is
    // taken back first.
    hud.SetMatch(nullptr);
    SoundManager::s_instance = nullptr;
}
