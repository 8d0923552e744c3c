// The gameplay state's campaign table, its choice of the next world and quit result, and its
// level frame: pause, cutscene skip and drawing.
#include "LevelFolder.h"
#include "support/GameplayStateHost.h"
#include "support/TempDir.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Data/GameSettings.h"
#include "Data/SettingsListener.h"
#include "World/Objects/GameObjectManager.h"
#include "vnf/app/Globals.h"

#include "Effects/PostEffects.h"
#include "Level/ObjectiveEngine.h"
#include "Level/ScreenEffects.h"
#include "Level/WorldMusic.h"
#include "Sound/SoundManager.h"
#include "InGame/Gameplay.h"
#include "Level/MusicEmitters.h"
#include "Natives/GameNativeServices.h"
#include "World/GameplayHud.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/World.h"
#include "vntools/ObjectivesFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

TEST(Gameplay, ReadsTheCampaignAndForcesTheFirstKillChains)
{
    // The folder is written before the Gameplay is made: nothing is called between the constructor
    // and the checks, so the tables must already be there when it runs.
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    // Fatal on purpose: the lines below index chapters 0 and 1, which would read outside the
    // vector if the table had not loaded.
    ASSERT_EQ(gameplay.Chapters().size(), 3u);
    EXPECT_EQ(gameplay.Chapters()[1].name, "Chapter 1");
    EXPECT_EQ(gameplay.Chapters()[0].worldIds, (std::vector<std::int32_t>{folder.DescriptorId(), 11}));
    // Collecting the kills into one vector lets a single comparison check their values, their
    // order and their count.
    std::vector<int> kills;
    for (Gameplay::KillChain const& chain : gameplay.KillChains())
        kills.push_back(chain.kills);
    EXPECT_EQ(kills, (std::vector<int>{3, 5, 7, 10, 13, 20}));
    EXPECT_EQ(gameplay.KillChains()[2].value, 30);
    EXPECT_EQ(gameplay.GetNameOfChapter(0), 0x50001);
    EXPECT_EQ(gameplay.GetSubNameOfChapter(0), 0x50002);
    // Chapter 1 is in the table, yet its name comes back as -1: that is the answer for a missing
    // name as well as for a missing entry.
    EXPECT_EQ(gameplay.GetNameOfChapter(1), -1);
    // Chapter 0 has two worlds, so section 7 is out of its range; the lookup must answer -1 and
    // not index the list.
    EXPECT_EQ(gameplay.GetNameOfSection(0, 7), -1);
}

TEST(Gameplay, MissingTablesLeaveAnEmptyCampaignAndTheFixedKillChains)
{
    gametest::GameDataFolder folder;
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    EXPECT_TRUE(gameplay.Chapters().empty());
    EXPECT_EQ(gameplay.KillChains().size(), 6u);
    // Both start at 5, a value a failed lookup never gives, so the -1 below proves that the lookup
    // writes both outputs even when it returns false.
    int chapter = 5, section = 5;
    EXPECT_FALSE(gameplay.GetIndexesForWorld(42, chapter, section));
    EXPECT_EQ(chapter, -1);
    EXPECT_EQ(section, -1);
}

TEST(Gameplay, BriefingBackgroundIsCroppedToTheTargetsAspect)
{
    // The expected crop keeps the full width and takes texW * targetH / targetW rows, centred. For
    // 512x512 on 1024x600 that is 300 rows, so top is (512 - 300) / 2 = 106 and bottom 406. If the
    // rows needed exceed the picture, as 1200 do for 2048x1024, the whole height is used. Nearest
    // filtering goes with texW equal to targetW.
    struct Case {
        int texW, texH, targetW, targetH;
        int top, bottom;
        bool nearest;
    } const cases[] = {
        {1024, 1024, 1024, 600, 212, 812, true},  // as wide as the target: nearest filtering
        {2048, 1024, 1024, 600, 0, 1024, false},  // taller than the picture: its whole height
        {1024, 500, 1024, 600, 0, 500, true},
        {1024, 599, 1024, 600, 0, 599, true},      // one row short: no row outside the picture
        {512, 512, 1024, 600, 106, 406, false},
        {1000, 601, 1000, 600, 0, 600, true},  // (601 - 600) / 2 rounds toward zero
    };
    for (Case const& c : cases) {
        Gameplay::BriefingCrop const crop = Gameplay::ComputeBriefingCrop(c.texW, c.texH, c.targetW, c.targetH);
        EXPECT_EQ(crop.left, 0);
        EXPECT_EQ(crop.right, c.texW);
        EXPECT_EQ(crop.top, c.top) << c.texW << "x" << c.texH;
        EXPECT_EQ(crop.bottom, c.bottom) << c.texW << "x" << c.texH;
        EXPECT_EQ(crop.nearest, c.nearest);
    }
    // A picture without width must give an empty crop: the right edge follows the texture's width
    // even when that is 0.
    Gameplay::BriefingCrop const none = Gameplay::ComputeBriefingCrop(0, 10, 1024, 600);
    EXPECT_EQ(none.right, 0);
}

// One start position in the campaign and what advancing from it must give. When nextChapter is -1
// the test returns before it looks at nextSection, so that value has no meaning there.
struct ChangeCase {
    // A negative chapter starts the case from world 99, set by its id, instead of from a chapter
    // and section.
    int chapter;
    int section;
    int quitResult;
    int nextChapter;  // -1: the world to load does not change
    int nextSection;
};

class ChangeWorld : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeWorld, AdvancingInCampaignOrder)
{
    ChangeCase const& c = GetParam();
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    if (c.chapter >= 0)
        gameplay.SetWorldToLoadWithChapterSection(c.chapter, c.section, false);
    else
        gameplay.SetWorldToLoad(99, false);
    // Kept for the cases that end the campaign: there the world to load must stay as it was.
    int const before = gameplay.WorldToLoad();
    // World 0 asks for the next one in campaign order; a real id, such as the 12 used in a later
    // test, is taken as it is.
    gameplay.ChangeWorld(0, false);
    EXPECT_EQ(gameplay.GetQuitResult(), c.quitResult);
    if (c.nextChapter < 0) {
        EXPECT_EQ(gameplay.WorldToLoad(), before);
        // At the campaign's end there is no new position to look up, so the checks below do not
        // apply.
        return;
    }
    int chapter = -1, section = -1;
    // The world to load is an id, so it is turned back into chapter and section before it is
    // compared with the case.
    ASSERT_TRUE(gameplay.GetIndexesForWorld(gameplay.WorldToLoad(), chapter, section));
    EXPECT_EQ(chapter, c.nextChapter);
    EXPECT_EQ(section, c.nextSection);
    // The start asked for no checkpoint, so a true value here comes from ChangeWorld itself: going
    // on to the next section sets the flag, moving to another chapter leaves it false.
    EXPECT_EQ(gameplay.m_loadFromCheckpoint, c.quitResult == Gameplay::kNextSection);
}

// The table has three chapters, 0 to 2. Leaving chapter 0 leads to chapter 1, but leaving chapter
// 1 ends the campaign instead of entering chapter 2. Chapter 2 still advances from section 0 to 1
// when it is started directly, and a world set by id 99 has no successor.
INSTANTIATE_TEST_SUITE_P(Campaign, ChangeWorld,
                         ::testing::Values(ChangeCase{0, 0, Gameplay::kNextSection, 0, 1},
                                           ChangeCase{0, 1, Gameplay::kOtherWorld, 1, 0},
                                           // Into the last chapter of the table: the campaign ends.
                                           ChangeCase{1, 1, Gameplay::kCampaignEnd, -1, 0},
                                           ChangeCase{2, 0, Gameplay::kNextSection, 2, 1},
                                           ChangeCase{2, 1, Gameplay::kCampaignEnd, -1, 0},
                                           ChangeCase{-1, 0, Gameplay::kCampaignEnd, -1, 0}));

TEST(Gameplay, ChosenWorldRestartAndQuit)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    // A fresh state holds no quit result; the calls below each replace the previous one, so their
    // order does not need a reset between them.
    EXPECT_FALSE(gameplay.HasQuitResult());
    // An id other than 0 skips the campaign order: it becomes the world to load and the result is
    // kOtherWorld.
    gameplay.ChangeWorld(12, false);
    EXPECT_EQ(gameplay.GetQuitResult(), Gameplay::kOtherWorld);
    EXPECT_EQ(gameplay.WorldToLoad(), 12);
    // Chapter 2, section 1 is world 14. It is chosen with the checkpoint flag set so that the
    // restart has something to clear: a restart keeps the world but begins it from its start.
    gameplay.SetWorldToLoadWithChapterSection(2, 1, true);
    gameplay.RestartWorld();
    EXPECT_EQ(gameplay.GetQuitResult(), Gameplay::kRestart);
    EXPECT_EQ(gameplay.WorldToLoad(), 14);
    EXPECT_FALSE(gameplay.m_loadFromCheckpoint);
    gameplay.QuitToMenu();
    EXPECT_EQ(gameplay.GetQuitResult(), Gameplay::kToMenu);
    // This overload takes the level's name and must find the same id that the folder gives for its
    // descriptor.
    gameplay.SetWorldToLoad("m1_lvl", false);
    EXPECT_EQ(gameplay.WorldToLoad(), folder.DescriptorId());
}

// A HUD that ends the cutscene skip after a number of updates, as the real one does when the
// cutscene ends.
class SkipEndingHud : public GameplayHud {
public:
    // The base update runs first, then the step is logged and the countdown moves. With endAfter
    // at 3 the third update brings it to 0 and ends the skip; a value of 0 from the start never
    // counts, so the skip is never ended from here. The world is checked because a HUD can exist
    // without one.
    void Update(int dt) override
    {
        GameplayHud::Update(dt);
        steps.push_back(dt);
        if (endAfter > 0 && --endAfter == 0 && m_world)
            m_world->SetSkippingCutscene(false);
    }
    bool IsInGameMenuOnTop() const override { return inGameMenuOnTop; }
    bool HasIntroScreen() const override { return hasIntro; }
    bool IsIntroScreenVisible() const override { return introShown; }
    // The flag set here is what IsIntroScreenVisible reports, so the gameplay state sees the
    // result of its own request.
    void ShowIntroScreen(bool show) override { introShown = show; }
    // Calls are logged and not passed to the base class, so the list shows exactly which switches
    // were asked for and in what order.
    void ShowHudScreens(bool newHud, bool alwaysVisible) override { hudScreens.push_back({newHud, alwaysVisible}); }
    void ResetHud() override { ++resets; }
    void HideCheckPtHint() override { ++checkpointHintsHidden; }
    // Updates left until the skip is ended; 0 means that the HUD leaves it running.
    int endAfter = 0;
    bool inGameMenuOnTop = false;
    // The time step of each update, in milliseconds; its length tells how many times the HUD was
    // updated.
    std::vector<int> steps;
    bool hasIntro = false, introShown = false;
    std::vector<std::pair<bool, bool>> hudScreens;
    int resets = 0;
    int checkpointHintsHidden = 0;
};

class TestGameplay : public Gameplay {
public:
    TestGameplay() : Gameplay(gametest::Machine(), gametest::Record()) {}

protected:
    // The fixture's cast to SkipEndingHud relies on this override. A virtual call from Gameplay's
    // own constructor would not reach it, so the HUD has to be made after construction.
    std::unique_ptr<GameplayHud> CreateHud() override { return std::make_unique<SkipEndingHud>(); }
};

class LoadedLevel : public ::testing::Test {
protected:
    // Brings the level into play in the order the state needs: choose the world, start the load,
    // repeat LoadWorld until it reports the end, then gain focus. A fatal failure here keeps the
    // test body from running without a world.
    void SetUp() override
    {
        ASSERT_TRUE(folder.Written());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        // The load is done in pieces, one per call. The limit of 100 turns a load that never
        // finishes into a failed check instead of an endless loop.
        for (int call = 0; call < 100 && !gameplay.LoadWorld(); ++call) {
        }
        ASSERT_NE(gameplay.GetWorld(), nullptr) << gameplay.LoadError();
        gameplay.FocusGain();
    }
    World& world() { return *gameplay.GetWorld(); }
    // Valid only while the state has a HUD: after QuitToMenu and UnloadWorld the pointer is null
    // and must not be dereferenced here.
    SkipEndingHud& hud() { return static_cast<SkipEndingHud&>(*gameplay.GetHud()); }

    // Declared before the gameplay state, so it is made first and destroyed last, and the level's
    // files outlive their user.
    gametest::LevelFolder folder;
    TestGameplay gameplay;
};

// A campaign world loaded from the list becomes the saved context: its checkpoints then name
// it, so Continue is offered for it and loads it.
TEST(Gameplay, ALoadedCampaignWorldBecomesTheSavedContext)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    vntest::TempDir saves;
    // Not handed to the gameplay state, which has to find the current settings by itself; declared
    // first so that it outlives the state.
    GameSettings settings{saves.Path() + "/"};
    // Nothing is saved yet, so the 0 expected after the load can only have been written by it.
    ASSERT_EQ(settings.m_savedLevel, -1);
    TestGameplay gameplay;
    gameplay.SetWorldToLoad(folder.DescriptorId(), false);
    gameplay.StartLoadWorld();
    for (int call = 0; call < 100 && !gameplay.LoadWorld(); ++call) {
    }
    ASSERT_NE(gameplay.GetWorld(), nullptr) << gameplay.LoadError();
    EXPECT_EQ(settings.m_savedLevel, 0);
    EXPECT_EQ(settings.m_savedCheckpoint, 0);
}

TEST_F(LoadedLevel, ARestartOfTheMissionHidesTheCheckpointHint)
{
    gameplay.QuitToMenu();
    // Quitting to the menu must leave the hint alone, so the single call counted below belongs to
    // the restart.
    EXPECT_EQ(hud().checkpointHintsHidden, 0);
    gameplay.RestartWorld();
    EXPECT_EQ(gameplay.GetQuitResult(), Gameplay::kRestart);
    EXPECT_EQ(hud().checkpointHintsHidden, 1);
}

TEST_F(LoadedLevel, SkippedCutsceneRunsToItsEndWithinOneFrame)
{
    // The flag makes the next Update run several long steps instead of one. With endAfter at 3 the
    // HUD ends the skip in the third step, so three steps of 533 ms are logged.
    world().SetSkippingCutscene(true);
    hud().endAfter = 3;
    int const time = world().GetTime();
    gameplay.Update(16);
    EXPECT_EQ(hud().steps, (std::vector<int>{533, 533, 533}));
    // The world moves on by 3 * 533 = 1599 ms, not by the 16 ms given to Update.
    EXPECT_EQ(world().GetTime(), time + 3 * 533);
    EXPECT_FALSE(world().IsSkippingCutscene());
    EXPECT_EQ(world().GetPrepareCount(), 2);
}

TEST_F(LoadedLevel, SkipThatNothingEndsStopsInsteadOfHanging)
{
    // endAfter stays 0, so nothing clears the flag from outside. Update has to stop after
    // kMaxSkipPasses steps and clear it itself, or the frame would never return.
    world().SetSkippingCutscene(true);
    gameplay.Update(16);
    EXPECT_FALSE(world().IsSkippingCutscene());
    EXPECT_EQ(static_cast<int>(hud().steps.size()), Gameplay::kMaxSkipPasses);
}

TEST_F(LoadedLevel, PauseStopsTheWorldButNotTheHudOrMusic)
{
    gameplay.m_paused = true;
    int const time = world().GetTime();
    int const music = world().GetAmbientMusicUpdates();
    gameplay.Update(33);
    EXPECT_EQ(world().GetTime(), time);
    // The ambient music gets its update although the world's time stands still, so it can react to
    // the pause.
    EXPECT_EQ(world().GetAmbientMusicUpdates(), music + 1);
    EXPECT_EQ(hud().steps.size(), 1u);
    EXPECT_FALSE(gameplay.ShowsScene());
    // In a match the pause does not stop the world.
    world().SetMultiplayer(true);
    // m_paused is still set. The paused frame added nothing, so the time is now exactly one step
    // of 33 ms past the start.
    gameplay.Update(33);
    EXPECT_EQ(world().GetTime(), time + 33);
}

TEST_F(LoadedLevel, TheIntroShowsForItsTimeNotCountedWhilePausedAndHidesTheHud)
{
    // Five frames use up the hidden warm-up frames after the load, so that the HUD is drawn as in
    // normal play.
    for (int frame = 0; frame < 5; ++frame)
        gameplay.Update(16);
    gameplay.DrawHud();
    EXPECT_EQ(hud().hudScreens, (std::vector<std::pair<bool, bool>>{{true, true}}));
    hud().hasIntro = true;
    gameplay.m_introActive = true;
    gameplay.m_introDuration = 100;
    // This frame only brings the intro up; its 16 ms do not count. After it 60 and 39 ms make 99
    // of the 100, the paused 60 ms in between are left out, and the last 1 ms reaches the duration
    // and ends the intro.
    gameplay.Update(16);
    EXPECT_TRUE(gameplay.IsShowingIntroScreen()) << "shown, its time starting now";
    gameplay.DrawHud();
    EXPECT_EQ(gameplay.m_hudDisplayMode, 0);
    EXPECT_EQ(hud().hudScreens.back(), (std::pair<bool, bool>{false, false}));
    gameplay.Update(60);
    gameplay.m_paused = true;
    gameplay.Update(60);
    gameplay.m_paused = false;
    gameplay.Update(39);
    EXPECT_TRUE(gameplay.IsShowingIntroScreen()) << "99 ms counted: the paused frame is not";
    // The reset must not come while the intro still shows, so it is checked just before the end as
    // well as after it.
    EXPECT_EQ(hud().resets, 0);
    gameplay.Update(1);
    EXPECT_FALSE(gameplay.IsShowingIntroScreen());
    EXPECT_FALSE(gameplay.m_introActive);
    EXPECT_EQ(hud().resets, 1) << "the HUD starts afresh after the intro";
    gameplay.DrawHud();
    EXPECT_EQ(gameplay.m_hudDisplayMode, 2);
    EXPECT_EQ(hud().hudScreens.back(), (std::pair<bool, bool>{true, true}));
    // The display mode is already 2, so another draw must not ask for the screens again.
    std::size_t const switches = hud().hudScreens.size();
    gameplay.DrawHud();
    EXPECT_EQ(hud().hudScreens.size(), switches) << "the screens change only with the mode";
}

// Leaving the loading screen shows the HUD's screen; when the intro comes up in the first frame,
// that frame hides the HUD's screens again, though its display mode was already none.
TEST_F(LoadedLevel, TheFirstFrameAfterTheStartHidesTheHudUnderTheIntro)
{
    // No warm-up frames are run here, unlike in the test above: the intro has to come up in the
    // very first update.
    hud().hasIntro = true;
    gameplay.m_introActive = true;
    gameplay.m_introDuration = 100;
    gameplay.Update(16);
    ASSERT_TRUE(gameplay.IsShowingIntroScreen());
    gameplay.DrawHud();
    EXPECT_EQ(gameplay.m_hudDisplayMode, 0);
    // The whole list is compared: the hide request must be made once even though the mode is 0
    // before and after, so a check for a changed mode alone would miss it.
    EXPECT_EQ(hud().hudScreens, (std::vector<std::pair<bool, bool>>{{false, false}}));
    // Exactly the intro's duration: reaching it is enough to end the intro, it need not be
    // exceeded.
    gameplay.Update(100);
    gameplay.DrawHud();
    EXPECT_EQ(hud().hudScreens.back(), (std::pair<bool, bool>{true, true})) << "the HUD after the intro";
}

// What the briefing asks of the sound manager.
struct BriefingSounds : SoundManager {
    std::vector<std::pair<int, bool>> played;  // id, looping
    std::vector<std::pair<int, int>> stopped;  // id, fade
    std::vector<int> loaded;
    // Keeps the id and the loop flag and answers 1 for any sound; nothing is played.
    int PlayEx(int id, vector3d const*, bool loop, float, float, int, bool, void*, int, float, float) override
    {
        played.push_back({id, loop});
        return 1;
    }
    void LoadSound(int id, bool) override { loaded.push_back(id); }
    void Stop(int id, int fade) override { stopped.push_back({id, fade}); }
};

TEST(Gameplay, TheBriefingsVoicePlaysOnceItsMusicOnceALoadAndPlayStopsThem)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    gd::LevelDescriptor descriptor = folder.Level().descriptor;
    descriptor.briefingSound = 77;
    // The changed descriptor must replace the file before the load starts, since the briefing's
    // sound id is read from it.
    folder.Replace("m1.lvl", gd::LevelDescriptorBytes(descriptor));
    BriefingSounds sounds;
    // The manager lives on this test's stack. The inner block destroys the gameplay state while
    // the pointer is still valid; afterwards it is set back to null so that nothing reaches the
    // dead object.
    SoundManager::s_instance = &sounds;
    {
        TestGameplay gameplay;
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        // A single call leaves the level still loading, as during a briefing, but already gives
        // the state the descriptor's sound.
        gameplay.LoadWorld();
        // The second round repeats both requests; the lists below must still hold one load and one
        // play per sound.
        for (int i = 0; i < 2; ++i) {
            gameplay.StartBriefingSound();
            gameplay.StartBriefingMusic();
        }
        EXPECT_EQ(sounds.loaded, (std::vector<int>{77}));
        // The voice, 77, plays once through, while the music, 5293, loops until it is stopped.
        EXPECT_EQ(sounds.played, (std::vector<std::pair<int, bool>>{{77, false}, {5293, true}}));
        for (int call = 0; call < 100 && !gameplay.LoadWorld(); ++call) {
        }
        ASSERT_NE(gameplay.GetWorld(), nullptr) << gameplay.LoadError();
        // Drops whatever was stopped during the load, so that the list below holds just what
        // entering the level stops.
        sounds.stopped.clear();
        gameplay.FocusGain();
        // The voice is cut at once with a fade of 0, the music gets a fade of 500.
        EXPECT_EQ(sounds.stopped, (std::vector<std::pair<int, int>>{{77, 0}, {5293, 500}}));
        // The next load plays its music again.
        gameplay.StartLoadWorld();
        gameplay.LoadWorld();
        gameplay.StartBriefingMusic();
        EXPECT_EQ(sounds.played.back(), (std::pair<int, bool>{5293, true}));
    }
    SoundManager::s_instance = nullptr;
}

TEST_F(LoadedLevel, PausedTheSceneShowsOnlyUnderAMatchsInGameMenu)
{
    for (int frame = 0; frame < 5; ++frame)
        gameplay.Update(16);
    gameplay.m_paused = true;
    struct Row {
        bool match, menuOnTop, shown;
    } const rows[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    // All four combinations are tried. While paused, the scene needs both the match and the menu
    // on top; either one alone leaves it hidden.
    for (Row const& row : rows) {
        world().SetMultiplayer(row.match);
        hud().inGameMenuOnTop = row.menuOnTop;
        EXPECT_EQ(gameplay.ShowsScene(), row.shown) << row.match << row.menuOnTop;
    }
}

TEST_F(LoadedLevel, WarmUpFramesHoldTheLoadingScreen)
{
    // A freshly loaded world still has hidden frames to run; until they are used up ShouldRender
    // refuses, and five updates are enough here.
    EXPECT_GT(world().GetHiddenFrames(), 0);
    EXPECT_FALSE(gameplay.ShouldRender());
    for (int frame = 0; frame < 5; ++frame)
        gameplay.Update(16);
    EXPECT_TRUE(gameplay.ShouldRender());
    EXPECT_TRUE(gameplay.ShowsScene());
    EXPECT_TRUE(gameplay.DrawHud());
    EXPECT_EQ(gameplay.m_hudDisplayMode, 2);
    // The in-game menu hides the HUD (in a match all but its always-visible part); the layout
    // editor shows it all.
    hud().SetInInGameMenu(true);
    EXPECT_TRUE(gameplay.DrawHud());
    EXPECT_EQ(gameplay.m_hudDisplayMode, 0);
    // With the menu still open, becoming a match raises the mode from 0 to 1.
    world().SetMultiplayer(true);
    gameplay.Draw2D(0);
    EXPECT_EQ(gameplay.m_hudDisplayMode, 1);
    // The custom mode wins over the open menu and the pause: the scene shows although no in-game
    // menu is reported on top, and the HUD's mode goes to 2. Once it is switched off, the mode
    // falls back to 1.
    hud().m_customMode = true;
    gameplay.m_paused = true;
    EXPECT_TRUE(gameplay.ShowsScene());
    gameplay.Draw2D(0);
    EXPECT_EQ(gameplay.m_hudDisplayMode, 2);
    hud().m_customMode = false;
    gameplay.Draw2D(0);
    EXPECT_EQ(gameplay.m_hudDisplayMode, 1);
    lumora::video::SColor colour;
    EXPECT_FALSE(gameplay.GetClearColor(colour));
}

TEST_F(LoadedLevel, TheLevelsMusicStartsThroughTheStateAndHearsItsPause)
{
    EXPECT_FALSE(gameplay.IsMultiplayerLevel());
    world().GetMusicState().track = 7;
    world().GetMusicState().requestedState = -1;
    gameplay.StartAmbientMusic();
    EXPECT_EQ(world().GetMusicState().state, WorldMusic::kLowAction);
    ASSERT_NE(world().GetMusic(), nullptr);
    gameplay.m_paused = true;
    // Setting m_paused alone does not reach the music; the state passes the pause on during its
    // update, and the same holds for its end.
    gameplay.Update(33);
    EXPECT_TRUE(world().GetMusic()->m_paused);
    gameplay.m_paused = false;
    gameplay.Update(33);
    EXPECT_FALSE(world().GetMusic()->m_paused);
    world().SetMultiplayer(true);
    EXPECT_TRUE(gameplay.IsMultiplayerLevel());
}

// The sound manager asks whether the level is a match's (its sounds are kept as stored): the
// in-game state answers from its level while it is the state, and nobody answers otherwise.
TEST_F(LoadedLevel, TheInGameStateTellsWhetherItsLevelIsAMatchs)
{
    // Ask returns an optional, and an empty one is not equal to false. The checks can therefore
    // tell a listener that says no from nobody answering.
    auto matchLevel = [] { return SettingsListener::Ask<bool>([](SettingsListener const& l) { return l.IsMatchLevel(); }); };
    ASSERT_EQ(GameplayState::s_instance, &gameplay);
    EXPECT_EQ(matchLevel(), false);
    world().SetMultiplayer(true);
    EXPECT_EQ(matchLevel(), true);
    // Taken away for one question and put back below, so that the fixture is torn down with the
    // state it set up.
    GameplayState::s_instance = nullptr;
    EXPECT_EQ(matchLevel(), std::nullopt);
    GameplayState::s_instance = &gameplay;
    world().SetMultiplayer(false);
    EXPECT_EQ(matchLevel(), false);
}

// Voices that remember what they were told; a voice plays from its play to its stop.
class LoggedMusic : public MusicEmitters {
public:
    // The voice is marked as playing and no longer empty, then logged with its id, as in "play 0
    // 7".
    void Play(Voice v, int id, bool) override { playing[v] = true, empty[v] = false, Log("play", v, id); }
    bool IsPlaying(Voice v) override { return playing[v]; }
    bool IsEmpty(Voice v) const override { return empty[v]; }
    void Clear(Voice v) override { empty[v] = true; }
    void Stop(Voice v, float) override { playing[v] = false, Log("stop", v); }
    // Pause and Resume are logged without touching the playing flag, so a paused voice still
    // counts as playing, as the comment above the class says.
    void Pause(Voice v, float) override { Log("pause", v); }
    void Resume(Voice v, float) override { Log("resume", v); }
    void SetInteractiveMusicState(Voice, char const*) override {}
    // Writes "what voice", with the id added only when it is 0 or more; the default of -1 leaves
    // it out, as in "pause 0".
    void Log(char const* what, Voice v, int id = -1)
    {
        log.push_back(std::string(what) + " " + std::to_string(v) + (id >= 0 ? " " + std::to_string(id) : ""));
    }
    bool playing[2] = {};
    bool empty[2] = {true, true};
    std::vector<std::string> log;
};

// The options' music switch starts and pauses the level's ambient music; a resume of all sounds
// (which wakes every voice) pauses it again while a one-shot piece plays, and only then.
TEST_F(LoadedLevel, TheOptionsSwitchAndAResumeOfAllSoundsRuleTheAmbientMusic)
{
    auto owned = std::make_unique<LoggedMusic>();
    // Taken before the move: the world owns the voices from then on, and this reference serves to
    // read their log while the world keeps them.
    LoggedMusic& voices = *owned;
    world().SetMusicEmitters(std::move(owned));
    world().GetMusicState().track = 7;
    GameNativeServices services;
    EXPECT_TRUE(services.SetAmbientMusic(true));
    EXPECT_TRUE(services.SetAmbientMusic(false));
    // Switching off pauses the voice and does not stop it, so the piece can go on later.
    EXPECT_EQ(voices.log, (std::vector<std::string>{"play 0 7", "pause 0"}));
    voices.log.clear();

    ASSERT_NE(SoundManager::s_afterResumeAll, nullptr) << "the level listens while it runs";
    SoundManager::s_afterResumeAll();
    EXPECT_TRUE(voices.log.empty()) << "no one-shot piece: the ambient music comes back";
    // Playing the one-shot piece writes to the log too, hence the clear before the resume, which
    // must then give a single pause of voice 0.
    world().GetMusic()->PlayNoneLoopingMusic(9);
    voices.log.clear();
    SoundManager::s_afterResumeAll();
    EXPECT_EQ(voices.log, (std::vector<std::string>{"pause 0"}));
    // Once the one-shot piece is stopped, the resume must leave the ambient voice running again.
    world().GetMusic()->StopNoneLoopingMusic();
    voices.log.clear();
    SoundManager::s_afterResumeAll();
    EXPECT_TRUE(voices.log.empty());
}

TEST(GameplayMusic, WithoutALevelNothingListensAndTheSwitchFindsNoMusic)
{
    {
        // The callback is set as soon as the state exists, before any level is loaded, and is gone
        // once the block destroys the state. Left behind, it would call into a dead object.
        TestGameplay gameplay;
        EXPECT_NE(SoundManager::s_afterResumeAll, nullptr);
        SoundManager::s_afterResumeAll();  // no world: nothing to keep
        EXPECT_FALSE(GameNativeServices().SetAmbientMusic(true));
    }
    EXPECT_EQ(SoundManager::s_afterResumeAll, nullptr);
}

// The player's weapon strip turns with his weapon slot; another character's slot is not his.
TEST_F(LoadedLevel, ThePlayersWeaponSlotTurnsTheHudsWeaponStrip)
{
    // Both characters share this context and the same type; the main flag set on the player is the
    // one difference, so it alone decides whose slot turns the strip.
    CharacterContext context;
    Character player(GameObject::kTypeCharacter, nullptr, &world(), &context);
    Character soldier(GameObject::kTypeCharacter, nullptr, &world(), &context);
    player.SetCharacterFlag(Character::CF_MAIN, true);
    // Counts the script calls that match the text exactly. The second count stays at 1, which
    // shows that the soldier's switch added none.
    auto turns = [this] {
        auto const& calls = hud().m_scriptCalls;
        return std::count(calls.begin(), calls.end(), "WeaponSwapSelection 0");
    };
    CharacterInventory(player).SwitchWeaponSlot();
    EXPECT_EQ(turns(), 1);
    CharacterInventory(soldier).SwitchWeaponSlot();
    EXPECT_EQ(turns(), 1);
}

TEST_F(LoadedLevel, TheWorldsFrameRunsTheLevelsObjectives)
{
    ObjectiveEngine* objectives = gameplay.GetObjectiveEngine();
    ASSERT_NE(objectives, nullptr) << "made with the level";
    EXPECT_EQ(&objectives->GetWorld(), &world());
    EXPECT_EQ(objectives->GetRoot(), nullptr) << "the level names no objectives";
    gameplay.Update(33);
    EXPECT_EQ(objectives->GetLastObjectiveSwitchTime(), 0) << "no tree, nothing runs";

    gd::ObjectiveNode reach;
    reach.completionType = 1;
    reach.targetName = "nowhere";
    // Kept in a named string because the reader gets only a pointer and a size; the bytes have to
    // stay alive while it reads.
    std::string const bytes = gd::ObjectivesFile(reach);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    ASSERT_TRUE(objectives->LoadObjectives(in, "test objectives"));
    // Loading marks the objective as changed; the next frame must take note of it, store the
    // switch time and clear the mark.
    EXPECT_TRUE(objectives->HasCurrentObjectiveChanged());
    gameplay.Update(33);
    EXPECT_EQ(objectives->GetLastObjectiveSwitchTime(), world().GetFrameTime());
    // Guards the comparison above: if the frame time were still 0, an untouched switch time would
    // match it as well.
    EXPECT_GT(world().GetFrameTime(), 0);
    EXPECT_FALSE(objectives->HasCurrentObjectiveChanged());

    gameplay.QuitToMenu();
    gameplay.UnloadWorld();
    // The getter is asked again because the local pointer no longer refers to a living engine
    // after the unload.
    EXPECT_EQ(gameplay.GetObjectiveEngine(), nullptr) << "gone with the level";
}

TEST_F(LoadedLevel, EachWorldStepAdvancesTheScreenEffects)
{
    gameplay.Update(500);
    EXPECT_EQ(gameplay.GetScreenEffects().Time(), 0) << "no stack, nothing runs";

    // A stack without a scene: only the effect clock is watched here.
    PostEffects stack(nullptr);
    // The state gets the address of a local object, while the state itself belongs to the fixture
    // and lives longer. It is therefore detached at the end of the test.
    gameplay.SetPostEffects(&stack);
    gameplay.GetScreenEffects().m_options = {true, false, false};
    gameplay.Update(500);
    // The time is 500 and not 1000: the update made before the stack was set is not caught up.
    EXPECT_EQ(gameplay.GetScreenEffects().Time(), 500);
    // A skipped cutscene steps the effects with each of its steps; the pause stops them.
    world().SetSkippingCutscene(true);
    // Ends the skip after two steps. With steps of 533 ms the effect clock goes from 500 to 1566,
    // whatever the frame's own 16 ms.
    hud().endAfter = 2;
    gameplay.Update(16);
    EXPECT_EQ(gameplay.GetScreenEffects().Time(), 500 + 2 * Gameplay::kSkipStepMs);
    gameplay.m_paused = true;
    gameplay.Update(33);
    EXPECT_EQ(gameplay.GetScreenEffects().Time(), 500 + 2 * Gameplay::kSkipStepMs);
    gameplay.SetPostEffects(nullptr);
}

TEST_F(LoadedLevel, AnotherWorldKeepsTheHudAndTheMenusDropIt)
{
    gameplay.ChangeWorld(0, false);
    EXPECT_EQ(gameplay.GetQuitResult(), Gameplay::kNextSection);
    // Leaving for the next section unloads the world but keeps the HUD for it; the quit result
    // decides this, as the same unload after QuitToMenu drops it.
    gameplay.FocusLost();
    EXPECT_EQ(gameplay.GetWorld(), nullptr);
    EXPECT_NE(gameplay.GetHud(), nullptr);
    gameplay.QuitToMenu();
    gameplay.UnloadWorld();
    EXPECT_EQ(gameplay.GetHud(), nullptr);
}

// The framework's globals and an application come before the level and go after it.
class StandInApplication : public Application {
public:
    // No state is reported as current, so the test drives the gameplay state itself.
    GameState* GetCurrentState() override { return nullptr; }
};
// Used as the first base class of the fixture below: bases are built before members and destroyed
// after them, so the globals and the application surround the folder and the gameplay state.
struct ApplicationFirst {
    std::unique_ptr<StandInApplication> app;
    ApplicationFirst()
    {
        vnf::init();
        app = std::make_unique<StandInApplication>();
    }
    // The application is released by hand because members are destroyed after the destructor's
    // body, which would be after the globals are gone.
    ~ApplicationFirst()
    {
        app.reset();
        vnf::DestroyGlobals();
    }
};

gd::LevelOptions WithCharacters()
{
    gd::LevelOptions o;
    o.objectsPerFile = 22; // the player and soldiers among the objects
    return o;
}

// A campaign level in play under the application.
class CampaignUnderApplication : private ApplicationFirst, public ::testing::Test {
protected:
    // Needed before the load: the level's character objects are made through this registration.
    // The destructor takes it back by setting a null maker, so other tests start without it.
    CampaignUnderApplication() { Character::RegisterObjectMaker(); }
    ~CampaignUnderApplication() override { GameObjectManager::RegisterObjectMaker(GameObject::kTypeCharacter, nullptr); }
    void SetUp() override
    {
        ASSERT_TRUE(folder.Written());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        // The limit is 400 calls here, not 100, for a level with more objects.
        for (int call = 0; call < 400 && !gameplay.LoadWorld(); ++call) {
        }
        ASSERT_NE(gameplay.GetWorld(), nullptr) << gameplay.LoadError();
        gameplay.FocusGain();
        // These frames get the world past its start, which the pause test checks with
        // IsReallyStarted.
        for (int frame = 0; frame < 5; ++frame)
            gameplay.Update(16);
    }
    StandInApplication& App() { return *app; }
    gametest::LevelFolder folder{WithCharacters()};
    Gameplay gameplay{gametest::Machine(), gametest::Record()};
};

// Sent to the background during a campaign level, the level asks for its pause (its in-game
// menu comes up at the next frame), a dead player's too: only a match lets its dead play on.
TEST_F(CampaignUnderApplication, SentToTheBackgroundTheLevelAsksForItsPauseWithThePlayerAliveOrDead)
{
    World& world = *gameplay.GetWorld();
    ASSERT_TRUE(world.IsReallyStarted());
    Character* player = Character::Cast(world.GetPlayer());
    ASSERT_NE(player, nullptr);
    float const health = player->GetHealthPoints();
    ASSERT_GT(health, 0.0f);
    struct Case {
        char const* what;
        std::function<void()> set;
        bool requested;
    } const cases[] = {
        {"in play", [] {}, true},
        {"the player dead", [&] { player->SetHealthPoints(0.0f); }, true},
        {"the game paused", [&] { gameplay.m_paused = true; }, false},
    };
    // Each case starts without a pending request, and the pause flag and the health are put back
    // after it, so no case depends on the one before.
    for (Case const& c : cases) {
        App().ClearPauseRequest();
        c.set();
        App().Pause();
        // A level that is already paused must not ask again, whereas a dead player makes no
        // difference.
        EXPECT_EQ(App().IsPauseRequested(), c.requested) << c.what;
        App().Resume();
        gameplay.m_paused = false;
        player->SetHealthPoints(health);
    }
    App().ClearPauseRequest();
}

// The HUD's display mode by the player's state: a player lying dead keeps only the always-visible
// screen (1), a paused game neither (0), a player alive both (2).
TEST_F(CampaignUnderApplication, APlayerLyingDeadKeepsOnlyTheAlwaysVisibleScreen)
{
    Character* player = Character::Cast(gameplay.GetWorld()->GetPlayer());
    ASSERT_NE(player, nullptr);
    float const health = player->GetHealthPoints();
    ASSERT_GT(health, 0.0f);
    // The order matters: the modes run 2, 1, 0, 1, 2, so each row differs from the one before and
    // a mode that was not updated would show. The pause wins over death, and a health below 0
    // counts as dead just like 0.
    struct Case {
        char const* what;
        float health;
        bool paused;
        int mode;
    } const cases[] = {
        {"alive", health, false, 2},
        {"dead", 0.0f, false, 1},
        {"dead and paused", 0.0f, true, 0},
        {"dead again", -5.0f, false, 1},
        {"alive again", health, false, 2},
    };
    for (Case const& c : cases) {
        player->SetHealthPoints(c.health);
        gameplay.m_paused = c.paused;
        gameplay.DrawHud();
        EXPECT_EQ(gameplay.m_hudDisplayMode, c.mode) << c.what;
    }
    gameplay.m_paused = false;
}

} // namespace
