// The sample mission played to its end: the guard of the objective shot dead by the player, the
// objective completes, the level's end object shows the mission's statistics, and their command
// ends the campaign in the debriefing.
#include "gameplay/sample/SampleMissionFixture.h"

#include "App/BriefingState.h"
#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "Profiles/PlayerProfileLocal.h"
#include "World/GameplayHud.h"
#include "World/Objects/GameObjectManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using sampletest::SampleMission;

TEST_F(SampleMission, KillingTheGuardCompletesTheObjectiveAndTheMissionEndsInTheDebriefing)
{
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    ::Gameplay* game = mGame->Game();
    World* world = game->GetWorld();
    ASSERT_NE(world, nullptr);
    auto* guard = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    ASSERT_NE(guard, nullptr);
    Objective* objective = game->GetObjectiveEngine()->GetObjective(0);
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(objective->GetState(), Objective::kRunning);
    // The guard is the player's enemy: its death is a kill that pays into his profile.
    EXPECT_TRUE(guard->IsEnemy());
    EXPECT_TRUE(guard->IsEnemyWith(world->GetPlayer()));
    PlayerProfileLocal* profile = GameSettings::GetInstance()->GetPlayerProfileLocal();
    ASSERT_NE(profile, nullptr);
    int const credits = profile->GetTotalCredits();
    // Rifle shots of the player until the guard falls.
    for (int shot = 0; shot < 20 && !guard->IsDead(); ++shot) {
        guard->DamageHealth(world->GetPlayer(), 25.0f, Character::DAMAGE_BULLET);
        mGame->Frame();
    }
    ASSERT_TRUE(guard->IsDead());
    EXPECT_EQ(profile->GetTotalCredits(), credits + 5) << "a body shot's kill";
    for (int i = 0; i < 5 && objective->GetState() == Objective::kRunning; ++i)
        mGame->Frame();
    EXPECT_EQ(objective->GetState(), Objective::kComplete);
    // The level's end object runs the end of the mission once the guard's fall has been seen:
    // not before the delay, soon after it. The chapter has no further mission, so the
    // statistics screen shows, and the level plays on under it.
    int const died = mGame->now;
    for (int i = 0; i < sample::kMissionEndDelayMs / SampleGame::kFrameMs + 10 && game->GetHud()->m_missionEndScreen.empty(); ++i)
        mGame->Frame();
    EXPECT_GE(mGame->now - died, sample::kMissionEndDelayMs - 2 * SampleGame::kFrameMs) << "the end came before the fall was seen";
    GameplayHud const& hud = *game->GetHud();
    EXPECT_EQ(hud.m_missionEndScreen, "menu_DEBRIEFING");
    ASSERT_EQ(hud.m_missionEndLabels.count("stat_kills"), 1u);
    EXPECT_EQ(hud.m_missionEndLabels.at("stat_title"), "Three Rooms");
    EXPECT_EQ(game->m_debriefingId, 0) << "the chapter's debriefing";
    EXPECT_TRUE(mGame->In(SampleGame::kPlay));
    // Its command goes on: the campaign's last mission ends it; the debriefing state passes
    // (it only marks that it was entered) and the menus follow.
    DebriefingState::m_next = false;
    game->LeaveStatsScreen();
    EXPECT_EQ(game->GetQuitResult(), ::Gameplay::kCampaignEnd);
    EXPECT_TRUE(mGame->RunUntil(SampleGame::kMenu, 10));
    EXPECT_TRUE(DebriefingState::m_next) << "the mission's end went through the debriefing";
    // And the menus stay: the campaign's end leaves nothing to load.
    for (int i = 0; i < 5; ++i)
        mGame->Frame();
    EXPECT_TRUE(mGame->In(SampleGame::kMenu));
    EXPECT_EQ(game->m_worldToLoad, -1);
}

// What level scripts and vehicles set on the HUD lasts through the mission and its end; the
// step to the next chapter (here past the campaign's only one) resets it for the new world.
TEST_F(SampleMission, TheStepToANewChapterResetsWhatTheLevelSetOnTheHud)
{
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    ::Gameplay* game = mGame->Game();
    World* world = game->GetWorld();
    auto* hud = dynamic_cast<Hud*>(game->GetHud());
    ASSERT_NE(hud, nullptr);
    HudDisplayModes* modes = hud->GetDisplayModes();
    ASSERT_NE(modes, nullptr);
    auto* guard = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    ASSERT_NE(guard, nullptr);

    hud->SetVehicleDisplaySwitch(0, true);
    hud->SetVehicleDisplaySwitch(1, false);
    hud->ActivateAC130Display();
    hud->m_radarAllowed = false;
    hud->SetLookLimitRange(0, 0.3f);
    hud->SetLookLimitRange(1, 0.5f);
    hud->RecentreLookLimit(1, 1.0f, 100000);  // slow enough to last the mission's end
    hud->ForceShowObjectivesInTurretMode(true);
    for (int shot = 0; shot < 20 && !guard->IsDead(); ++shot) {
        guard->DamageHealth(world->GetPlayer(), 25.0f, Character::DAMAGE_BULLET);
        mGame->Frame();
    }
    for (int i = 0; i < sample::kMissionEndDelayMs / SampleGame::kFrameMs + 20 && hud->m_missionEndScreen.empty(); ++i)
        mGame->Frame();
    ASSERT_EQ(hud->m_missionEndScreen, "menu_DEBRIEFING");
    auto expectSet = [&](bool set, char const* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(modes->m_crouchInVehicle, set);
        EXPECT_EQ(modes->m_grenadesInVehicle, !set);
        EXPECT_EQ(modes->m_radarAllowed, !set);
        EXPECT_EQ(hud->m_radarAllowed, !set);
        EXPECT_EQ(hud->GetLookLimitRange(0), set ? 0.3f : -1.0f);
        EXPECT_EQ(hud->GetLookLimitRange(1), set ? 0.5f : -1.0f);
        EXPECT_EQ(hud->m_lookLimits[1].recentring, set);
        // The markers over turrets: the last word on them.
        std::string last;
        for (std::string const& call : hud->m_scriptCalls)
            if (call.rfind("ForceShowObjectivesInTurretMode ", 0) == 0)
                last = call;
        EXPECT_EQ(last, set ? "ForceShowObjectivesInTurretMode 1" : "ForceShowObjectivesInTurretMode 0");
    };
    expectSet(true, "the mission's end keeps them");
    game->LeaveStatsScreen();
    EXPECT_EQ(game->GetQuitResult(), ::Gameplay::kCampaignEnd);
    expectSet(false, "the next chapter's world starts afresh");
}

} // namespace
