#pragma once
// The sample data written by its writer into a sandbox and the game started on it (its own
// start-up, state machine and in-game state, on the null driver), run to the menus.
#include "gameplay/data/GameDataFolder.h"
#include "gameplay/sample/SampleGame.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "GameStart.h"
#include "vnf/app/Globals.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>

namespace sampletest {

inline void NoSleep(unsigned) {}

// The player put `distance` units ahead of the guard, inside the guard's room (room b), on the
// guard's floor.
inline void PlacePlayerBefore(Character const& guard, Character& player, float distance)
{
    namespace sample = vntools::sample;
    Character::vec3 const ahead = guard.GetDirection();
    Character::vec3 spot = guard.GetPosition() + Character::vec3(ahead.X, 0.0f, ahead.Z) * distance;
    spot.X = std::clamp(spot.X, sample::kRoomSize + 100.0f, 2.0f * sample::kRoomSize - 100.0f);
    spot.Z = std::clamp(spot.Z, 100.0f, sample::kRoomSize - 100.0f);
    spot.Y = guard.GetPosition().Y;
    player.SetPosition(spot);
    // As a walk and the next drawn frame would: he is in the guard's room, and his eye (the
    // camera the drawing places) where he stands, not where he spawned.
    player.InitRoom();
    player.m_world->GetScene().Draw();
}

class SampleMission : public testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            mOldCwd = cwd;
        // Characters without a context of their own tell the process's one what the HUD and
        // the tracking were given: an earlier test's notices must not show in this one's.
        ClearContextNotices(CharacterContext::Default());
        std::string error;
        ASSERT_TRUE(vntools::sample::WriteSampleData(mData.Path(), &error, vntools::sample::kRifleMagazine, mMatchFlags)) << error;
        GameStart::Install();
        mOldSleep = Application::SetSleepFunction(&NoSleep);
        Application::g_enableRender = true;
        Application::g_ResumeRenderSkip = 3;
        IMenuManager::s_instance = &mMenus;
        vnf::init();
        mGame = new SampleGame;
        mGame->GetCreationSettings().contextFlags = 0;  // the null driver
        for (int i = 0; i < 9; ++i)
            mGame->Update();
    }
    void TearDown() override
    {
        delete mGame;
        ClearContextNotices(CharacterContext::Default());
        vnf::DestroyGlobals();
        IMenuManager::s_instance = nullptr;
        Application::SetSleepFunction(mOldSleep);
        if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << mOldCwd;
    }
    static void ClearContextNotices(CharacterContext& context)
    {
        context.m_shownAmmos.clear();
        context.m_killSignatures.clear();
        context.m_trackedKills.clear();
        context.m_trackedDeaths = 0;
    }
    // The first mission started and played a few frames: its world, or null with a failure.
    World* StartFirstMission()
    {
        std::string why;
        if (!mGame->PlayFirstMission(why)) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        for (int i = 0; i < 3; ++i)
            mGame->Frame();
        return mGame->Game()->GetWorld();
    }
    gametest::GameDataFolder mData;
    // The data's match level has the flags (set before SetUp).
    bool mMatchFlags = true;
    NoMovies mMenus;
    SampleGame* mGame = nullptr;
    Application::SleepFunction mOldSleep = nullptr;
    std::string mOldCwd;
};

} // namespace sampletest
