// The sample campaign played to its end: the guard of the mission's objective shot dead by the
// player, the objective completes, and the level's end object goes on to the chapter's second
// section with the player's kit; there the guard's fall slows the world, the section's end
// shows the statistics, and their command ends the campaign in the debriefing.
#include "gameplay/sample/SampleMissionFixture.h"

#include "App/AppMenuEnvironment.h"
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

#include <algorithm>
#include <string>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using sampletest::SampleMission;

// Rifle shots of the player until the named guard falls; false when it does not.
bool ShootDead(SampleGame& game, char const* name)
{
    World* world = game.Game()->GetWorld();
    auto* guard = world ? dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(name)) : nullptr;
    for (int shot = 0; guard && shot < 20 && !guard->IsDead(); ++shot) {
        guard->DamageHealth(world->GetPlayer(), 25.0f, Character::DAMAGE_BULLET);
        game.Frame();
    }
    return guard && guard->IsDead();
}

// After the mission's guard has fallen: its end, which loads the second section at once (no
// statistics, no start to take) and plays it; false with why when a step does not come.
bool OnToTheSecondSection(SampleGame& game, std::string& why)
{
    ::Gameplay* g = game.Game();
    for (int i = 0; i < sample::kMissionEndDelayMs / SampleGame::kFrameMs + 10 && g->GetQuitResult() == ::Gameplay::kNone; ++i)
        game.Frame();
    if (g->GetQuitResult() != ::Gameplay::kNextSection) {
        why = "the mission's end did not go on to the next section (quit result " + std::to_string(g->GetQuitResult()) + ")";
        return false;
    }
    if (!g->GetHud()->m_missionEndScreen.empty()) {
        why = "the mission's end showed " + g->GetHud()->m_missionEndScreen;
        return false;
    }
    if (!game.RunUntil(SampleGame::kLoading, 10) && !game.In(SampleGame::kPlay)) {
        why = "no loading";
        return false;
    }
    if (!game.RunUntil(SampleGame::kPlay, 80)) {
        why = "the second section did not start by itself: " + g->LoadError();
        return false;
    }
    g->m_introActive = false;
    if (g->IsShowingIntroScreen())
        g->GetHud()->ShowIntroScreen(false);
    game.Frame();
    return true;
}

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
    // What the player carries goes with him into the next section.
    Character* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    constexpr int kCarried = 77;
    player->SetReserveAmmo(sample::kRifleAmmoType, kCarried);
    // The level's end object runs the end of the mission once the guard's fall has been seen:
    // not before the delay, soon after it. The chapter's second section follows at once.
    int const died = mGame->now;
    for (int i = 0; i < sample::kMissionEndDelayMs / SampleGame::kFrameMs + 10 && game->GetQuitResult() == ::Gameplay::kNone; ++i)
        mGame->Frame();
    EXPECT_GE(mGame->now - died, sample::kMissionEndDelayMs - 2 * SampleGame::kFrameMs) << "the end came before the fall was seen";
    std::string why2;
    ASSERT_TRUE(OnToTheSecondSection(*mGame, why2)) << why2;
    sample::SampleData const data = sample::MakeSampleData();
    EXPECT_EQ(game->m_worldToLoad, data.Id(sample::kSectionDescriptorName));
    world = game->GetWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget), nullptr) << "the mission's guard";
    auto* second = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSectionGuard));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsEnemyWith(world->GetPlayer()));
    player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->GetPosition().X, sample::kPlayerStart[0], 60.0f);
    EXPECT_NEAR(player->GetPosition().Z, sample::kPlayerStart[2], 60.0f);
    EXPECT_EQ(player->GetReserveAmmo(sample::kRifleAmmoType), kCarried) << "the kit the mission ended with";
    objective = game->GetObjectiveEngine()->GetObjective(0);
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(objective->GetState(), Objective::kRunning);
    EXPECT_EQ(world->GetSpeedFactor(), 1.0f);

    // The second guard's fall slows the world to half its speed while it falls: the end comes
    // after the slow time counted in the world's time, nearly twice as long on the clock, and
    // the freeze's time that follows at the world's own speed.
    ASSERT_TRUE(ShootDead(*mGame, sample::kSectionGuard));
    for (int i = 0; i < 5 && objective->GetState() == Objective::kRunning; ++i)
        mGame->Frame();
    EXPECT_EQ(objective->GetState(), Objective::kComplete);
    int const fell = mGame->now;
    float slowest = 1.0f;
    for (int i = 0; i < 3 * sample::kSectionSlowMs / SampleGame::kFrameMs && game->GetHud()->m_missionEndScreen.empty(); ++i) {
        mGame->Frame();
        slowest = std::min(slowest, game->GetWorld()->GetSpeedFactor());
    }
    EXPECT_NEAR(slowest, sample::kSectionSlowPercent / 100.0f, 0.02f) << "the world did not slow";
    int const slowFor = mGame->now - fell;
    EXPECT_GE(slowFor, 2 * sample::kSectionSlowMs * 9 / 10 + sample::kSectionFreezeMs) << "the slow time ran at the clock's pace";
    EXPECT_LE(slowFor, 2 * sample::kSectionSlowMs + sample::kSectionFreezeMs + 10 * SampleGame::kFrameMs);
    EXPECT_EQ(game->GetWorld()->GetSpeedFactorTarget(), 1.0f) << "the world's speed came back before the end";
    // The chapter has no further section, so the statistics screen shows, and the level plays
    // on under it.
    GameplayHud const& hud = *game->GetHud();
    EXPECT_EQ(hud.m_missionEndScreen, "menu_DEBRIEFING");
    ASSERT_EQ(hud.m_missionEndLabels.count("stat_kills"), 1u);
    EXPECT_EQ(hud.m_missionEndLabels.at("stat_title"), sample::kSectionTitle);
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

// What level scripts and vehicles set on the HUD lasts through the chapter's last section and
// its end; the step to the next chapter (here past the campaign's only one) resets it for the
// new world.
TEST_F(SampleMission, TheStepToANewChapterResetsWhatTheLevelSetOnTheHud)
{
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    ASSERT_TRUE(ShootDead(*mGame, sample::kObjectiveTarget));
    ASSERT_TRUE(OnToTheSecondSection(*mGame, why)) << why;
    ::Gameplay* game = mGame->Game();
    World* world = game->GetWorld();
    auto* hud = dynamic_cast<Hud*>(game->GetHud());
    ASSERT_NE(hud, nullptr);
    HudDisplayModes* modes = hud->GetDisplayModes();
    ASSERT_NE(modes, nullptr);
    auto* guard = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSectionGuard));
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
    for (int i = 0; i < 3 * sample::kSectionSlowMs / SampleGame::kFrameMs + 20 && hud->m_missionEndScreen.empty(); ++i)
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

// The second section's start is its checkpoint: the player who dies there and retries plays
// it again from its start, with the kit he came in with, its guard back and the mission's
// objects still gone.
TEST_F(SampleMission, DyingInTheSecondSectionRetriesItFromItsStartWithTheKitItBeganWith)
{
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    constexpr int kCarried = 77;
    Character* player = Character::Cast(mGame->Game()->GetWorld()->GetPlayer());
    ASSERT_NE(player, nullptr);
    player->SetReserveAmmo(sample::kRifleAmmoType, kCarried);
    ASSERT_TRUE(ShootDead(*mGame, sample::kObjectiveTarget));
    ASSERT_TRUE(OnToTheSecondSection(*mGame, why)) << why;
    ::Gameplay* game = mGame->Game();
    int const section = game->m_worldToLoad;
    World* world = game->GetWorld();
    player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->GetReserveAmmo(sample::kRifleAmmoType), kCarried);
    // Rounds spent and a step taken in the section, then his death.
    player->SetReserveAmmo(sample::kRifleAmmoType, 5);
    player->SetPosition({500.0f, player->GetPosition().Y, 300.0f});
    player->InitRoom();
    mGame->Frame();
    player->DamageHealth(nullptr, player->GetHealthPoints() + 1.0f, Character::DAMAGE_BULLET);
    for (int i = 0; i < 4 * sample::kMissionFailDelayMs / SampleGame::kFrameMs && !world->IsMissionFailed(); ++i)
        mGame->Frame();
    ASSERT_TRUE(world->IsMissionFailed());

    AppMenuEnvironment().RestartCheckPoint();
    bool again = false;
    for (int i = 0; i < 300 && !again; ++i) {
        mGame->Frame();
        World* w = game->GetWorld();
        Character* p = w ? Character::Cast(w->GetPlayer()) : nullptr;
        again = mGame->In(SampleGame::kPlay) && w && !w->IsMissionFailed() && p && p->IsAlive();
    }
    ASSERT_TRUE(again) << "the retry did not play the section again";
    EXPECT_EQ(game->m_worldToLoad, section);
    world = game->GetWorld();
    player = Character::Cast(world->GetPlayer());
    EXPECT_NEAR(player->GetPosition().X, sample::kPlayerStart[0], 60.0f);
    EXPECT_NEAR(player->GetPosition().Z, sample::kPlayerStart[2], 60.0f);
    EXPECT_EQ(player->GetReserveAmmo(sample::kRifleAmmoType), kCarried) << "the kit of the section's start";
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSectionGuard));
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(guard->IsAlive());
    EXPECT_EQ(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget), nullptr);
}

// The mine behind the player's start: a step back into it kills him and the mission fails after
// his fall; standing just clear of it, or where he starts, he lives.
TEST_F(SampleMission, ThePlayerWhoStepsBackIntoTheMineDiesAndTheMissionFails)
{
    struct Spot {
        float x;
        bool dies;
    };
    Spot const spots[] = {{sample::kMineDepth / 2.0f, true},
                          {sample::kMineDepth - 20.0f, true},
                          {sample::kMineDepth + 40.0f, false},
                          {static_cast<float>(sample::kPlayerStart[0]), false}};
    for (Spot const& spot : spots) {
        SCOPED_TRACE(spot.x);
        TearDown();
        SetUp();
        World* world = StartFirstMission();
        ASSERT_NE(world, nullptr);
        auto* player = Character::Cast(world->GetPlayer());
        ASSERT_NE(player, nullptr);
        player->SetPosition({spot.x, player->GetPosition().Y, static_cast<float>(sample::kPlayerStart[2])});
        player->InitRoom();
        for (int i = 0; i < 10 && !player->IsDead(); ++i)
            mGame->Frame();
        EXPECT_EQ(player->IsDead(), spot.dies);
        if (!spot.dies)
            continue;
        // Dead, he lies there a while before the failure shows.
        GameplayHud const& hud = *mGame->Game()->GetHud();
        int const died = mGame->now;
        int failedAt = -1;
        for (int i = 0; i < 4 * sample::kMissionFailDelayMs / SampleGame::kFrameMs && failedAt < 0; ++i) {
            mGame->Frame();
            if (world->IsMissionFailed())
                failedAt = mGame->now;
        }
        EXPECT_TRUE(hud.m_missionEndScreen.empty()) << hud.m_missionEndScreen;
        ASSERT_GE(failedAt, 0) << "the mission did not fail";
        EXPECT_GE(failedAt - died, sample::kMissionFailDelayMs - 2 * SampleGame::kFrameMs);
    }
}
