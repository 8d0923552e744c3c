// The application's state machine run headless by the game on the null driver: a generated
// machine (resource 10853) takes the game from preloading through the menus, loading, briefing,
// play and debriefing, with an in-game state that records what the states ask of it.
#include "gameplay/data/GameDataFolder.h"

#include "App/BriefingState.h"
#include "App/FlashMenu.h"
#include "App/GameplayState.h"
#include "App/IMenuManager.h"
#include "App/LoadingState.h"
#include "App/iZul.h"
#include "Effects/PostEffects.h"
#include "Menus/FrontEndMenus.h"
#include "Data/GameSettings.h"
#include "Sound/SoundManager.h"
#include "InGame/Gameplay.h"

#include "support/AllocationCounter.h"
#include "vnf/app/Globals.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

std::vector<std::string> gLog;

void NoSleep(unsigned) {}

// The in-game state as the application's states see it: worlds 12 (no chapter) and 20
// (chapter 2, section 0, with briefing 7); a load takes three stages.
class RecordingGameplay : public GameplayState {
public:
    using GameplayState::GameplayState;
    ~RecordingGameplay() override { gLog.push_back("gameplay deleted"); }

    void FocusGain() override
    {
        GameplayState::FocusGain();
        gLog.push_back("play");
    }
    bool GetIndexesForWorld(int world, int& chapter, int& section) const override
    {
        chapter = world == 20 ? 2 : -1;
        section = world == 20 ? 0 : -1;
        return chapter >= 0;
    }
    int GetBriefingId(int chapter) const override { return chapter == 2 ? 7 : -1; }
    void StartLoadWorld() override
    {
        stages = 0;
        gLog.push_back("start load " + std::to_string(m_worldToLoad));
    }
    bool LoadWorld() override
    {
        ++stages;
        return stages >= 3;
    }
    void UnloadWorld() override { gLog.push_back("unload"); }
    void AllowStartNextLevel() override { gLog.push_back("allow start"); }
    void HideLoading() override { gLog.push_back("hide loading"); }
    void StartAmbientMusic() override { gLog.push_back("music"); }

    int stages = 0;
};

GameplayState* MakeGameplay(StateAutomat& machine, Structs::GameState const& record)
{
    return new RecordingGameplay(machine, record);
}

class Menus : public IMenuManager {
public:
    bool LoadSWF(int id, bool, bool, bool) override
    {
        gLog.push_back("load movie " + std::to_string(id));
        return true;
    }
    void ForceTexturesToVRAM() override {}
    void Update(int) override { ++updates; }
    int updates = 0;
};

// Time moves only when now is changed, which makes the step of each frame exact, and the fixed
// language keeps the host's own setting out of the run.
class HeadlessGame : public iZul {
public:
    int32_t ReadDeviceTime() const override { return now; }
    std::string ReadDeviceLanguageCode() const override { return "en_GB"; }
    int32_t now = 1000;
};

// The states of the application's machine, as the data writer makes it.
enum { kPreloading, kMenu, kLoading, kBriefing, kPlay, kDebriefing };
constexpr int kGameplayType = 2;

class ApplicationStates : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder is noted before the data is written, as TearDown goes back to it. An empty
        // mOldCwd means it could not be read, and then nothing is restored.
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            mOldCwd = cwd;
        ASSERT_EQ(gd::kApplicationStateMachine, iZul::kStateMachineResource);
        ASSERT_TRUE(gd::WriteProgramData(mData.Path()));
        gLog.clear();
        // Set before the game exists, since start-up builds the machine with its states, the
        // in-game one among them. The old values are kept for TearDown because both settings are
        // static.
        mOldFactory = GameplayState::SetFactory(InGameFactory());
        mOldSleep = Application::SetSleepFunction(&NoSleep);
        Application::g_enableRender = true;
        Application::g_ResumeRenderSkip = 3;
        // These flags are static and outlive a case. They start false so that finding one true
        // later shows that its state was passed through.
        BriefingState::m_next = false;
        DebriefingState::m_next = false;
        IMenuManager::s_instance = &mMenus;
        vnf::init();
        mGame = new HeadlessGame;
        mGame->GetCreationSettings().contextFlags = 0;  // the null driver
        // Nine updates with the clock left at 1000 carry start-up to its end without a step, so
        // the machine is loaded but not entered. Frame() would move the clock here and could enter
        // it too early.
        for (int i = 0; i < 9; ++i)
            mGame->Update();
    }
    // The recording stand-in unless a case asks for the game's own in-game state.
    virtual GameplayState::Factory InGameFactory() const { return &MakeGameplay; }
    // The game goes first, while the menus and the factory are still in place. Deleting a null
    // pointer does nothing, so a case that deletes the game itself only has to set mGame to null.
    void TearDown() override
    {
        delete mGame;
        mGame = nullptr;
        vnf::DestroyGlobals();
        IMenuManager::s_instance = nullptr;
        GameplayState::SetFactory(mOldFactory);
        Application::SetSleepFunction(mOldSleep);
        if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << mOldCwd;
    }
    // The clock moves before the update, so that this same update sees the step: 16 by default,
    // while 0 gives a frame in which no time has passed.
    void Frame(int advance = 16)
    {
        mGame->now += advance;
        mGame->Update();
    }
    // Finds the index by comparing the current state's address with those of the machine's six
    // states. No machine, no current state or one that is not among them gives -1, which is also
    // what a case waits for when it wants the machine ended.
    int Current() const
    {
        StateAutomat* machine = mGame->GetAutomat();
        GameState* state = mGame->GetCurrentState();
        for (int i = 0; machine && state && i <= kDebriefing; ++i)
            if (machine->GetState(i) == state)
                return i;
        return -1;
    }
    // Frames until the machine arrives in state (having left it first when it starts there),
    // at most limit; the states seen after each frame.
    std::vector<int> RunUntil(int state, int limit = 8)
    {
        std::vector<int> seen;
        // Starting in the wanted state does not count as arriving. From play to play, the frames
        // kPlay, kLoading, kLoading, kPlay stop at the fourth, because the first kPlay came before
        // left was set.
        bool left = Current() != state;
        for (int i = 0; i < limit; ++i) {
            Frame();
            seen.push_back(Current());
            if (seen.back() != state)
                left = true;
            else if (left)
                break;
        }
        return seen;
    }
    // An unchecked cast that holds only while MakeGameplay is the factory. GameInGameState builds
    // another class, and its cases use dynamic_cast instead.
    RecordingGameplay& Gameplay() const { return *static_cast<RecordingGameplay*>(GameplayState::s_instance); }
    FlashMenu& Menu() const { return *static_cast<FlashMenu*>(mGame->GetAutomat()->GetState(kMenu)); }

    gametest::GameDataFolder mData;
    Menus mMenus;
    HeadlessGame* mGame = nullptr;
    GameplayState::Factory mOldFactory = nullptr;
    Application::SleepFunction mOldSleep = nullptr;
    std::string mOldCwd;
};

TEST_F(ApplicationStates, TheGameStartMakesTheServicesAndTheMachineWhichTheFirstStepEnters)
{
    ASSERT_NE(mGame->GetAutomat(), nullptr);
    EXPECT_TRUE(mGame->GetAutomat()->IsLoaded());
    ASSERT_NE(GameSettings::GetInstance(), nullptr);
    EXPECT_NE(SoundManager::s_instance, nullptr);
    // Start-up's last frame had no step: nothing entered yet.
    EXPECT_FALSE(mGame->GetAutomat()->IsEntered());
    EXPECT_EQ(mGame->GetCurrentState(), nullptr);
    Frame(0);
    EXPECT_FALSE(mGame->GetAutomat()->IsEntered());
    Frame();
    // Preloading loads the main movie and finishes in its first update; the menu follows at once.
    EXPECT_EQ(Current(), kMenu);
    EXPECT_EQ(gLog, (std::vector<std::string>{"load movie 11223"}));
    EXPECT_TRUE(mGame->IsDrawMenus());
    EXPECT_EQ(Menu().GetMainMenuMovieId(), 4021);
    EXPECT_EQ(Menu().GetMultiplayerMovieId(), 4022);
}

TEST_F(ApplicationStates, TheMenusAskingForTheirSceneInDataWithoutItStillDraw)
{
    Frame();
    ASSERT_EQ(Current(), kMenu);
    // White to begin with, so that the zero expected below must have been written by
    // GetClearColor.
    lumora::video::SColor colour(0xFFFFFFFF);
    EXPECT_TRUE(Menu().GetClearColor(colour));
    EXPECT_EQ(colour.color, 0u);
    EXPECT_TRUE(Menu().ShouldRender());
    // With 3D on, the menus hold back drawing until the background's load has been tried. The next
    // frame tries it, and a failure counts as an answer too, so drawing starts again instead of
    // waiting for good.
    Menu().GetFrontEnd()->Set3DEnabled(true);
    EXPECT_FALSE(Menu().ShouldRender()) << "not before the scene's load is tried";
    Frame();
    EXPECT_FALSE(Menu().GetBackground().IsLoaded());
    EXPECT_TRUE(Menu().GetBackground().HasFailed());
    EXPECT_TRUE(Menu().ShouldRender()) << "the data has no menu scene: the menus draw without it";
}

TEST_F(ApplicationStates, EnteringTheMachineMakesThePostEffectStackTheApplicationOwns)
{
    EXPECT_EQ(PostEffects::s_instance, nullptr) << "none before the machine is entered";
    Frame();
    ASSERT_TRUE(mGame->GetAutomat()->IsEntered());
    ASSERT_NE(PostEffects::s_instance, nullptr) << "the device profile asks for post effects";
    PostEffects* const stack = PostEffects::s_instance;
    Frame();
    EXPECT_EQ(PostEffects::s_instance, stack) << "made once";
    delete mGame;
    mGame = nullptr;
    EXPECT_EQ(PostEffects::s_instance, nullptr) << "gone with the application";
}

// The same start-up with the program's own in-game state. The class is written ::Gameplay because
// inside the fixture the plain name finds the Gameplay() method.
class GameInGameState : public ApplicationStates {
protected:
    GameplayState::Factory InGameFactory() const override { return &::Gameplay::CreateState; }
};

TEST_F(GameInGameState, TheMachineBuildsTheWorldsGameplayAndRunsToTheMenu)
{
    auto* gameplay = dynamic_cast<::Gameplay*>(GameplayState::s_instance);
    ASSERT_NE(gameplay, nullptr);
    EXPECT_EQ(gameplay->GetType(), kGameplayType);
    Frame();
    EXPECT_EQ(Current(), kMenu);
    EXPECT_EQ(gameplay->GetQuitResult(), ::Gameplay::kNone);
}

TEST_F(GameInGameState, ItsWorldsRunWithTheDeviceProfilesOptionsAndTheDriver)
{
    auto* gameplay = dynamic_cast<::Gameplay*>(GameplayState::s_instance);
    ASSERT_NE(gameplay, nullptr);
    DeviceProfile const& profile = mGame->GetDeviceProfile();
    WorldSettings const& settings = gameplay->GetWorldSettings();
    EXPECT_TRUE(settings.nullDriver) << "no batching to compile on the null driver";
    struct Case {
        char const* what;
        bool setting;
        bool option;
    };
    // Each row pairs what the world was given with what the profile says. Equality alone would
    // also hold with both off, which is why some of the looks are then checked to be on.
    for (Case const& c : {Case{"weather boxes", settings.weather, profile.weatherBoxes},
                          Case{"full detail", settings.highDetail, profile.highDetail},
                          Case{"blob shadows", settings.shadows, profile.shadows},
                          Case{"portal curtains", settings.curtains, profile.curtains},
                          Case{"footsteps", settings.stepSounds, profile.footstepSounds},
                          Case{"surface impacts", settings.effects, profile.surfaceMaterials},
                          Case{"post effects", settings.postEffects, profile.postEffects}})
        EXPECT_EQ(c.setting, c.option) << c.what;
    // The profile this platform gets switches the level's looks on.
    EXPECT_TRUE(settings.shadows && settings.curtains && settings.postEffects && settings.effects);
    EXPECT_EQ(settings.lodFactor, profile.campaignCameraValue);
    EXPECT_EQ(settings.lodFactorMP, profile.multiplayerCameraValue);
    EXPECT_EQ(settings.lodFactor, 8.0f);
}

TEST(GameplaySettings, WithoutAnApplicationEverythingOptionalStaysOff)
{
    ASSERT_EQ(Application::s_instance, nullptr);
    WorldSettings const settings = ::Gameplay::ProgramSettings();
    EXPECT_TRUE(settings.nullDriver);
    EXPECT_FALSE(settings.shadows || settings.curtains || settings.postEffects || settings.effects);
    EXPECT_EQ(settings.lodFactor, 1.0f);
}

TEST_F(ApplicationStates, AWorldIsLoadedOneStageAFrameThenPlayedBriefedAndDebriefed)
{
    Frame();
    ASSERT_EQ(Current(), kMenu);
    gLog.clear();
    // A transition found in one update is taken at the next.
    Gameplay().m_worldToLoad = 12;
    EXPECT_EQ(RunUntil(kLoading), (std::vector<int>{kMenu, kLoading}));
    // The first stage ran at focus gain and the second in the same update; loading frames
    // follow until the load is done.
    EXPECT_EQ(Gameplay().stages, 2);
    EXPECT_TRUE(mGame->IsLoading());
    Frame();
    EXPECT_EQ(Gameplay().stages, 3);
    EXPECT_FALSE(mGame->IsLoading()) << "the frame that finishes the load ends the loading frames";
    // A world of no chapter is ready at once and its play begins.
    EXPECT_EQ(RunUntil(kPlay), (std::vector<int>{kPlay}));
    EXPECT_EQ(gLog, (std::vector<std::string>{"start load 12", "music", "hide loading", "play"}));

    // The next section carrying progress: briefed (chapter 2 has briefing 7), without waiting
    // for the HUD.
    gLog.clear();
    // Quit result 2 together with world 20 is the next_section row of the condition table below.
    // Without that result the same world stops in loading and waits, as the next case shows.
    Gameplay().m_quitResult = 2;
    Gameplay().m_worldToLoad = 20;
    // The briefing is finished from its first test on: the machine passes it within the frame.
    EXPECT_EQ(RunUntil(kPlay), (std::vector<int>{kPlay, kLoading, kLoading, kPlay}));
    EXPECT_TRUE(BriefingState::m_next);
    EXPECT_EQ(gLog, (std::vector<std::string>{"start load 20", "music", "hide loading", "play"}));
    EXPECT_EQ(Gameplay().m_quitResult, -1) << "a new stay in play has no quit result";

    // Back to the menus through the debriefing.
    gLog.clear();
    // A quit to the menus with a debriefing pending: 3 is an id of zero or more, and -1 leaves no
    // world to load, so nothing leads to the loading state.
    Gameplay().m_quitResult = 0;
    Gameplay().m_debriefingId = 3;
    Gameplay().m_worldToLoad = -1;
    // kDebriefing is not in the list because it is entered and left within one frame. The flag
    // that SetUp cleared is what shows that the way went through it.
    EXPECT_EQ(RunUntil(kMenu), (std::vector<int>{kPlay, kMenu}));
    EXPECT_TRUE(DebriefingState::m_next);
    EXPECT_TRUE(gLog.empty()) << "nothing unloads on the way through the debriefing";
}

TEST_F(ApplicationStates, AChapterLevelWaitsForThePlayerAfterItsLoad)
{
    Frame();
    gLog.clear();
    Gameplay().m_worldToLoad = 20;
    // The first frame finds the transition, the second runs stages 1 and 2, and the third ends the
    // load. The last two give the machine time to leave if it could, so that staying in loading
    // means something.
    for (int i = 0; i < 5; ++i)
        Frame();
    // Loaded but not ready: the HUD offers the level's start and the machine stays.
    EXPECT_EQ(Current(), kLoading);
    EXPECT_FALSE(mGame->IsLoading());
    EXPECT_EQ(gLog, (std::vector<std::string>{"start load 20", "allow start"}));
    EXPECT_GT(mMenus.updates, 0) << "a loaded level's menus are updated";
}

TEST_F(ApplicationStates, TheMachineEndedByATransitionIsEnteredAgainAtItsFirstState)
{
    Frame();
    ASSERT_EQ(Current(), kMenu);
    Menu().SetPopped(true);
    EXPECT_EQ(RunUntil(-1), (std::vector<int>{kMenu, -1}));
    EXPECT_FALSE(mGame->GetAutomat()->IsEntered());
    // Cleared before the machine is entered again, since a menu still popped would meet the
    // condition that has just ended the machine.
    Menu().SetPopped(false);
    Frame();
    EXPECT_EQ(Current(), kMenu);
    // The first entry is from the frame that opened the case, the second from the new entry: the
    // machine starts again at preloading, which loads the movie anew and goes on to the menu in
    // that one frame.
    EXPECT_EQ(gLog, (std::vector<std::string>{"load movie 11223", "load movie 11223"}));
}

// One row sets four values of the in-game state and lists the answers wanted. expected[i] belongs
// to condition 346 + i, so expected[5] is the answer to 351.
struct ConditionCase {
    // Becomes part of the test's name, where gtest takes only letters, digits and underscores.
    char const* name;
    int quitResult;
    int debriefingId;
    int worldToLoad;
    bool reload;
    int expected[8];  // conditions 346 to 353
};

class ApplicationConditions : public ApplicationStates, public testing::WithParamInterface<ConditionCase> {};

TEST_P(ApplicationConditions, AnswerFromTheInGameState)
{
    ConditionCase const& c = GetParam();
    Frame();
    Gameplay().m_quitResult = c.quitResult;
    Gameplay().m_debriefingId = c.debriefingId;
    Gameplay().m_worldToLoad = c.worldToLoad;
    Gameplay().m_reloadCheckpointRequested = c.reload;
    StateAutomat::State const& state = *mGame->GetCurrentState();
    for (int id = 346; id <= 353; ++id)
        EXPECT_EQ(mGame->SA_CheckCondition(state, id), c.expected[id - 346]) << c.name << " condition " << id;
    EXPECT_EQ(mGame->SA_CheckCondition(state, 354), 0);
    EXPECT_EQ(mGame->SA_CheckCondition(state, 345), 0);
}

// In these rows condition 351 is 1 where a world is set, 12 or 20. Condition 353 needs a
// debriefing id of zero or more and quit result 0, 2 or 4: restart has id 5 but quit result 3 and
// gets 0, while campaign_end gets 1 with id 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationConditions,
    testing::Values(ConditionCase{"none", -1, 5, -1, false, {0, 0, 0, 0, 0, 0, 0, 0}},
                    ConditionCase{"to_menu", 0, 5, -1, false, {1, 0, 0, 0, 0, 0, 0, 1}},
                    ConditionCase{"other_world", 1, -1, 12, false, {0, 1, 0, 0, 0, 1, 0, 0}},
                    ConditionCase{"next_section", 2, 5, 20, false, {0, 1, 0, 0, 0, 1, 1, 1}},
                    ConditionCase{"restart", 3, 5, 20, true, {0, 0, 1, 0, 0, 1, 0, 0}},
                    ConditionCase{"campaign_end", 4, 0, -1, false, {1, 0, 0, 0, 0, 0, 0, 1}}),
    [](testing::TestParamInfo<ConditionCase> const& info) { return std::string(info.param.name); });

TEST_F(ApplicationStates, LeavingTheLoadingStateUnloadsOnlyAfterAQuitToTheMenusOrTheCampaignsEnd)
{
    Frame();
    Gameplay().m_worldToLoad = 20;
    RunUntil(kLoading);
    ASSERT_EQ(Current(), kLoading);
    auto& loading = *static_cast<LoadingState*>(mGame->GetCurrentState());
    // FocusLost() is called directly while the state stays current, so one load serves all five
    // rounds and only the quit result differs between them.
    for (int quit : {1, 2, 3, 0, 4}) {
        gLog.clear();
        Gameplay().m_quitResult = quit;
        loading.FocusLost();
        bool const unloads = quit == 0 || quit == 4;
        EXPECT_EQ(gLog, unloads ? (std::vector<std::string>{"hide loading", "unload"})
                                : (std::vector<std::string>{"hide loading"}))
            << quit;
    }
}

TEST_F(ApplicationStates, UpdatingTheMachineInPlayAllocatesNothing)
{
    Frame();
    Gameplay().m_worldToLoad = 12;
    RunUntil(kPlay);
    ASSERT_EQ(Current(), kPlay);
    StateAutomat& machine = *mGame->GetAutomat();
    // Made after the load, so that only the updates below are counted. The machine is updated
    // directly, because what the rest of a game frame allocates is no part of the claim.
    vntest::AllocationCounter counter;
    // Every update tests the play state's four conditions against the in-game state.
    for (int i = 0; i < 100; ++i)
        machine.Update(16);
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_EQ(Current(), kPlay);
}

// Counts what the application asks of the sound manager.
class CountingSound : public SoundManager {
public:
    void Update(int dt) override { steps.push_back(dt); }
    void DeactivateContext() override { ++deactivated; }
    void ActivateContext() override { ++activated; }
    std::vector<int> steps;
    int deactivated = 0;
    int activated = 0;
};

TEST_F(ApplicationStates, TheWindowsPauseSilencesTheSoundAndItsResumeBringsItBack)
{
    Frame();
    SoundManager* const own = SoundManager::s_instance;
    CountingSound sound;
    // The game reaches its sound manager through this static pointer, so swapping it redirects the
    // calls. The game's own manager has to be back before sound goes out of scope, because
    // TearDown deletes the game after that.
    SoundManager::s_instance = &sound;
    Frame(20);
    EXPECT_EQ(sound.steps, (std::vector<int>{20})) << "one sound update a frame, with its step";
    handleTabletEvent(2);  // invisible
    EXPECT_EQ(sound.deactivated, 1);
    EXPECT_TRUE(mGame->IsPaused());
    handleTabletEvent(0);  // full screen: takes effect within the next frame's dispatch
    EXPECT_EQ(sound.activated, 0);
    Frame();
    EXPECT_FALSE(mGame->IsPaused());
    EXPECT_GE(sound.activated, 1);
    SoundManager::s_instance = own;
}

TEST_F(ApplicationStates, TheGameGoesWithItsMachineFirst)
{
    Frame();
    gLog.clear();
    delete mGame;
    mGame = nullptr;
    // The exact list also says that the game's end asks for no unload before the in-game state is
    // deleted.
    EXPECT_EQ(gLog, (std::vector<std::string>{"gameplay deleted"}));
    EXPECT_EQ(GameplayState::s_instance, nullptr);
    EXPECT_EQ(GameSettings::GetInstance(), nullptr);
    EXPECT_EQ(SoundManager::s_instance, nullptr);
}

} // namespace
