// What a level's end and failure ask of the gameplay state's HUD and sounds, one row per
// instruction: the failure pauses the HUD under its screen with the level's reason and plays
// only its own sound, once; the mission's end first ends a cutscene being skipped and gives the
// name tags the world again. The player's arms tell the HUD when a cutscene or a kill camera
// starts and ends, in a match as well.
#include "LevelFolder.h"
#include "support/GameplayStateHost.h"
#include "support/TempDir.h"

#include "Arms/FPArms.h"
#include "Sound/SoundManager.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "Level/CheckPointRecord.h"
#include "vnf/app/App.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

// The base HUD notes the calls it is told of; this one notes the pause, the reset and the frame
// too.
class RecordingHud : public GameplayHud {
public:
    // Notes the call without passing it on to the base, so the HUD under test is not really
    // paused. std::to_string writes a bool as a digit: a pause with the menu but without the
    // sounds gives "Pause 1 0".
    void Pause(bool showMenu, bool pauseSounds) override
    {
        m_scriptCalls.push_back("Pause " + std::to_string(showMenu) + " " + std::to_string(pauseSounds));
    }
    void ResetHud() override { m_scriptCalls.push_back("ResetHud"); }
    // The base frame runs first, so whatever it notes itself stands before this entry. With
    // recordFrames off, as it is at the start, frames leave no entry in the lists that tests
    // compare whole.
    void Update(int dt) override
    {
        GameplayHud::Update(dt);
        if (recordFrames)
            m_scriptCalls.push_back("Update " + std::to_string(dt));
    }
    bool recordFrames = false;
};

struct SoundLog : SoundManager {
    std::vector<std::string> calls;
    int PlayEx(int id, vector3d const*, bool, float, float, int, bool, void*, int, float, float) override
    {
        calls.push_back("Play " + std::to_string(id));
        return 1;
    }
    // The fade is written in tenths and cut to a whole number, which keeps floats out of the
    // compared text: a mask of -1 with a fade of 0.5 gives "StopAllSounds -1 5".
    void StopAllSounds(int mask, bool, float fade) override
    {
        calls.push_back("StopAllSounds " + std::to_string(mask) + " " + std::to_string(static_cast<int>(fade * 10)));
    }
    void StopAllAmbientSounds() override { calls.push_back("StopAllAmbientSounds"); }
};

// The framework's save folder pointed at a folder of the test's own for its life: the mission's
// end saves the next section's checkpoint there, not in the folder the tests were run from.
struct OwnSaveFolder {
    vntest::TempDir folder;
    // Copied before the constructor's body overwrites the global path. The destructor's body puts
    // it back before the members go, so the path does not outlive the temporary folder.
    std::string const old = vnf::m_savePath;
    OwnSaveFolder() { std::snprintf(vnf::m_savePath, sizeof vnf::m_savePath, "%s/", folder.Path().c_str()); }
    ~OwnSaveFolder() { std::snprintf(vnf::m_savePath, sizeof vnf::m_savePath, "%s", old.c_str()); }
    OwnSaveFolder(OwnSaveFolder const&) = delete;
    OwnSaveFolder& operator=(OwnSaveFolder const&) = delete;
};

class MissionEndHud : public ::testing::Test {
protected:
    // The HUD maker has to be in place before the world loads, or the gameplay state would not
    // make a RecordingHud and the dynamic_cast below would give null.
    void SetUp() override
    {
        Gameplay::SetHudMaker([] { return std::unique_ptr<GameplayHud>(new RecordingHud); });
        ASSERT_TRUE(folder.Written());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        // LoadWorld is called again until it answers true; the bound of 200 keeps a load that does
        // not end from hanging the run.
        for (int call = 0; call < 200 && !gameplay.LoadWorld(); ++call) {
        }
        ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
        gameplay.FocusGain();
        gameplay.Update(33);
        hud = dynamic_cast<RecordingHud*>(gameplay.GetHud());
        ASSERT_NE(hud, nullptr);
        World& world = *gameplay.GetWorld();
        for (GameObject* o = world.GetGameObjectManager()->Head(); o && !object; o = o->m_next)
            if (o->m_type == 0)
                object = o;
        ASSERT_NE(object, nullptr);
        // Set last, so that sounds of the load and of the first frame do not reach the log.
        SoundManager::s_instance = &sounds;
    }
    // googletest runs this even when an ASSERT in SetUp failed. The static pointer must be cleared
    // because sounds dies with the fixture, and the static maker would otherwise serve the tests
    // that follow.
    void TearDown() override
    {
        SoundManager::s_instance = nullptr;
        gameplay.FocusLost();
        Gameplay::SetHudMaker(nullptr);
    }
    // Clears both logs first, so they hold what this one instruction caused. The HUD's calls are
    // returned as a copy; the sounds are read from sounds.calls afterwards.
    std::vector<std::string> Run(int opcode, int arg)
    {
        hud->m_scriptCalls.clear();
        sounds.calls.clear();
        object->ProcessScriptInstruction(opcode, arg);
        return hud->m_scriptCalls;
    }

    // Members are destroyed in reverse order: the save path and the level's folder stay until the
    // gameplay state declared after them is gone.
    OwnSaveFolder saves;
    gametest::LevelFolder folder;
    Gameplay gameplay{gametest::Machine(), gametest::Record()};
    RecordingHud* hud = nullptr;
    GameObject* object = nullptr;
    SoundLog sounds;
};

} // namespace

TEST_F(MissionEndHud, TheFailurePausesUnderItsScreenWithTheLevelsReasonOnce)
{
    World& world = *gameplay.GetWorld();
    // The instruction's argument is an index into this list: 1 gives 701, and 2 gives -1, a reason
    // kept as none.
    world.SetFailTexts({700, 701, -1});
    struct Row {
        int arg;
        bool failedBefore;
        std::vector<std::string> hud, sounds;
    };
    // The rows share one world and depend on their order. The second row's 0 would choose 700 if
    // the instruction were not ignored in a failed mission; the third row still finds the 701 of
    // the first.
    Row const rows[] = {
        {1, false, {"Pause 1 0", "ReleaseAllControls 0", "ResetHud", "PushFailMenu 701"},
         {"StopAllSounds -1 5", "StopAllAmbientSounds", "Play 5322"}},
        {0, true, {}, {}},
        // A negative argument keeps the reason chosen before; a reason the level keeps as none
        // shows an empty field.
        {-1, false, {"Pause 1 0", "ReleaseAllControls 0", "ResetHud", "PushFailMenu 701"},
         {"StopAllSounds -1 5", "StopAllAmbientSounds", "Play 5322"}},
        {2, false, {"Pause 1 0", "ReleaseAllControls 0", "ResetHud", "PushFailMenu -1"},
         {"StopAllSounds -1 5", "StopAllAmbientSounds", "Play 5322"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.arg);
        world.SetMissionFailed(row.failedBefore);
        EXPECT_EQ(Run(290, row.arg), row.hud);
        EXPECT_EQ(sounds.calls, row.sounds);
        EXPECT_TRUE(world.IsMissionFailed());
    }
}

TEST_F(MissionEndHud, TheMissionsEndEndsASkippedCutsceneFirstAndGivesTheNameTagsTheWorld)
{
    World& world = *gameplay.GetWorld();
    hud->recordFrames = true;
    for (int opcode : {121, 122})
        for (bool skipping : {true, false}) {
            SCOPED_TRACE(std::to_string(opcode) + (skipping ? " skipping" : ""));
            world.SetSkippingCutscene(skipping);
            std::vector<std::string> const calls = Run(opcode, 0);
            ASSERT_FALSE(calls.empty());
            if (skipping) {
                // Stops before the indexing below can run past the end. Three is the least: the
                // cutscene's end, the frame of 100 and the name tags' call at the back.
                ASSERT_GE(calls.size(), 3u);
                EXPECT_EQ(calls[0], "OnEndCutscene 0");
                EXPECT_EQ(calls[1], "Update 100");
            } else {
                EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnEndCutscene 0"), 0);
            }
            EXPECT_EQ(calls.back(), "ReInitDisplayNames 0");
        }
    EXPECT_TRUE(std::filesystem::exists(saves.folder / CheckPointRecord::kFileName))
        << "the next section's checkpoint is not in the save folder";
}

TEST_F(MissionEndHud, TheArmsTellTheHudOfCutscenesAndKillCameras)
{
    World& world = *gameplay.GetWorld();
    FPArms arms(GameObject::kTypeFPArms, nullptr, &world);
    struct Step {
        char const* what;
        void (*run)(FPArms&, GameObject&);
        std::vector<std::string> calls;
    };
    // The steps share one pair of arms, so each begins in the state the one before left.
    // StartCutscene's first flag comes out as the HUD's 1 or 0; EndCutscene's argument does not
    // show, as both values give "OnEndCutscene 0". A kill camera is told as a cutscene without a
    // skip button.
    Step const steps[] = {
        {"a cutscene with its skip button", [](FPArms& a, GameObject&) { a.StartCutscene(true, false, false); }, {"OnStartCutscene 1"}},
        {"its end", [](FPArms& a, GameObject&) { a.EndCutscene(false); }, {"OnEndCutscene 0"}},
        {"an end without a start", [](FPArms& a, GameObject&) { a.EndCutscene(true); }, {}},
        {"a cutscene without", [](FPArms& a, GameObject&) { a.StartCutscene(false, false, true); }, {"OnStartCutscene 0"}},
        {"its end", [](FPArms& a, GameObject&) { a.EndCutscene(true); }, {"OnEndCutscene 0"}},
        {"a kill camera", [](FPArms& a, GameObject& target) { a.StartKillCam(&target); }, {"OnStartCutscene 0"}},
        {"a cutscene over it ends it first", [](FPArms& a, GameObject&) { a.StartCutscene(true, false, false); },
         {"OnEndCutscene 0", "OnStartCutscene 1"}},
        {"its end", [](FPArms& a, GameObject&) { a.EndCutscene(false); }, {"OnEndCutscene 0"}},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        hud->m_scriptCalls.clear();
        step.run(arms, *object);
        EXPECT_EQ(hud->m_scriptCalls, step.calls);
    }
}

TEST_F(MissionEndHud, AMatchsKillCameraGivesTheHudBackWhenItStops)
{
    World& world = *gameplay.GetWorld();
    world.SetMultiplayer(true);
    FPArms arms(GameObject::kTypeFPArms, nullptr, &world);
    struct Step {
        char const* what;
        void (*run)(FPArms&, GameObject&);
        std::vector<std::string> calls;
        bool running;
    };
    // 2000 is longer than the kill camera lasts, so the update ends it and the HUD hears of it
    // once: the stop after that adds no call. The last two rows stop a fresh one without letting
    // time pass.
    Step const steps[] = {
        {"a scripted kill camera", [](FPArms& a, GameObject& target) { a.StartKillCam(&target); }, {"OnStartCutscene 0"}, true},
        {"its time runs out", [](FPArms& a, GameObject&) { a.Update(2000); }, {"OnEndCutscene 0"}, false},
        {"a second stop", [](FPArms& a, GameObject&) { a.StopKillCam(); }, {}, false},
        {"one stopped at once", [](FPArms& a, GameObject& target) { a.StartKillCam(&target); }, {"OnStartCutscene 0"}, true},
        {"its stop", [](FPArms& a, GameObject&) { a.StopKillCam(); }, {"OnEndCutscene 0"}, false},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.what);
        hud->m_scriptCalls.clear();
        step.run(arms, *object);
        EXPECT_EQ(hud->m_scriptCalls, step.calls);
        EXPECT_EQ(arms.IsKillCamRunning(), step.running);
    }
    world.SetMultiplayer(false);
}
