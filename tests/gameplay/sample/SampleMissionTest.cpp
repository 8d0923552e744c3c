// The sample mission as the program plays it: the sample data written by its writer into a
// sandbox, the game started on it (its own start-up, state machine and in-game state), the
// mission chosen from the campaign table, loaded through the loading state and played for
// frames. The level's rooms, soldiers, pick-up, checkpoint and objective are there.
#include "gameplay/data/GameDataFolder.h"

#include "App/GameplayState.h"
#include "App/IMenuManager.h"
#include "App/LoadingState.h"
#include "App/iZul.h"
#include "Characters/Character.h"
#include "GameStart.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "World/Gameplay.h"
#include "World/Objects/GameObjectManager.h"

#include "vnf/app/Globals.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

namespace sample = vntools::sample;

void NoSleep(unsigned) {}

// The front-end movies are not part of the sample yet: the menus load nothing.
class NoMovies : public IMenuManager {
public:
    bool LoadSWF(int, bool, bool, bool) override { return true; }
    void ForceTexturesToVRAM() override {}
    void Update(int) override {}
};

class HeadlessGame : public iZul {
public:
    int32_t ReadDeviceTime() const override { return now; }
    std::string ReadDeviceLanguageCode() const override { return "en_GB"; }
    int32_t now = 1000;
};

// The application's states as the data writer makes its machine.
enum { kMenu = 1, kLoading = 2, kPlay = 4 };

class SampleMission : public testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            mOldCwd = cwd;
        std::string error;
        ASSERT_TRUE(sample::WriteSampleData(mData.Path(), &error)) << error;
        GameStart::Install();
        mOldSleep = Application::SetSleepFunction(&NoSleep);
        Application::g_enableRender = true;
        Application::g_ResumeRenderSkip = 3;
        IMenuManager::s_instance = &mMenus;
        vnf::init();
        mGame = new HeadlessGame;
        mGame->GetCreationSettings().contextFlags = 0;  // the null driver
        for (int i = 0; i < 9; ++i)
            mGame->Update();
    }
    void TearDown() override
    {
        delete mGame;
        vnf::DestroyGlobals();
        IMenuManager::s_instance = nullptr;
        Application::SetSleepFunction(mOldSleep);
        if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << mOldCwd;
    }
    void Frame()
    {
        mGame->now += 33;
        mGame->Update();
    }
    bool In(int state) const
    {
        StateAutomat* machine = mGame->GetAutomat();
        return machine && mGame->GetCurrentState() && machine->GetState(state) == mGame->GetCurrentState();
    }
    // Frames until the machine is in state; false when it is not after limit frames.
    bool RunUntil(int state, int limit)
    {
        for (int i = 0; i < limit && !In(state); ++i)
            Frame();
        return In(state);
    }
    ::Gameplay* Game() const { return dynamic_cast<::Gameplay*>(GameplayState::s_instance); }

    gametest::GameDataFolder mData;
    NoMovies mMenus;
    HeadlessGame* mGame = nullptr;
    Application::SleepFunction mOldSleep = nullptr;
    std::string mOldCwd;
};

TEST_F(SampleMission, TheCampaignsMissionLoadsAndPlaysWithItsRoomsSoldiersAndObjective)
{
    ::Gameplay* game = Game();
    ASSERT_NE(game, nullptr) << "the game's own in-game state";
    ASSERT_TRUE(RunUntil(kMenu, 4));
    // The campaign table offers the mission as its first chapter's first section.
    ASSERT_EQ(game->Chapters().size(), 1u);
    sample::SampleData const data = sample::MakeSampleData();
    int const level = data.Id(sample::kDescriptorName);
    ASSERT_EQ(game->Chapters()[0].worldIds, std::vector<std::int32_t>{level});
    game->SetWorldToLoadWithChapterSection(0, 0, false);
    ASSERT_TRUE(RunUntil(kLoading, 4));
    // A chapter's level waits, loaded, for the player to take its start.
    auto& loading = static_cast<LoadingState&>(*mGame->GetAutomat()->GetState(kLoading));
    for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
        Frame();
    ASSERT_TRUE(loading.IsLoaded()) << game->LoadError();
    Frame();
    EXPECT_TRUE(In(kLoading)) << "not started before the player takes it";
    loading.StartLevel();
    ASSERT_TRUE(RunUntil(kPlay, 4)) << game->LoadError();
    EXPECT_FALSE(game->LoadFailed()) << game->LoadError();
    World* world = game->GetWorld();
    ASSERT_NE(world, nullptr);
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_TRUE(In(kPlay)) << "the level plays on";
    world = game->GetWorld();
    ASSERT_NE(world, nullptr);

    // The player stands at the start; both soldiers carry the rifle and walk their patrols.
    ASSERT_NE(world->m_player, nullptr);
    EXPECT_STREQ(world->m_player->GetName(), "player");
    GameObjectManager& objects = *world->GetGameObjectManager();
    for (char const* name : sample::kSoldierNames) {
        SCOPED_TRACE(name);
        auto* soldier = dynamic_cast<Character*>(objects.GetGameObjectByName(name));
        ASSERT_NE(soldier, nullptr);
        EXPECT_GE(soldier->m_targetCount, 2) << "a patrol of waypoints";
        ASSERT_EQ(soldier->m_weapons.size(), 1u);
        ASSERT_NE(soldier->m_weapons[0], nullptr) << "the rifle";
        EXPECT_EQ(soldier->m_weapons[0]->m_metatype, sample::kRifleMetatype);
    }
    EXPECT_NE(objects.GetGameObjectByName(sample::kPickupName), nullptr);
    EXPECT_NE(objects.GetGameObjectByName(sample::kCheckpointName), nullptr);
    // The floor grid covers the three rooms.
    ASSERT_NE(world->GetPathFindingGrid(0), nullptr);

    // The objective: soldier_b killed, running.
    ObjectiveEngine* objectives = game->GetObjectiveEngine();
    ASSERT_NE(objectives, nullptr);
    Objective* objective = objectives->GetObjective(0);
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(objective->GetState(), Objective::kRunning);
    ASSERT_NE(objective->GetTarget(), nullptr);
    EXPECT_STREQ(objective->GetTarget()->GetName(), sample::kObjectiveTarget);
}

} // namespace
