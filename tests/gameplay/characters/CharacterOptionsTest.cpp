// The game's options reach its characters: the difficulty chosen in the settings scales the
// player's health, regeneration and help timer; god mode keeps the player's health; a changed
// option counts from its next use, and a difficulty not chosen yet plays as the normal one.
#include "CharacterFixture.h"

#include "Characters/Context/GameCharacterContext.h"
#include "Data/GameSettings.h"
#include "support/TempDir.h"
#include "vnwebtools/tracking/TrackingLog.h"

namespace {

struct CharacterOptions : CharacterWorld {
    CharacterOptions() { made = &game; }
    // The player with a record's health of 100, loaded and initialised.
    Character* LoadedPlayer()
    {
        Character* p = Player(100);
        p->Initialize();
        return p;
    }

    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    GameCharacterContext game;
};

TEST_F(CharacterOptions, TheChosenDifficultyScalesThePlayersHealthRegenerationAndHelp)
{
    struct Case {
        int chosen;        // the settings' difficulty
        int maxHealth;     // the player's after loading a record of 100
        float regen;       // health per second standing still
        int helpStart;     // the help timer at the start
        float regenDelay;  // the wait after a hit before regenerating
        bool helped;       // a hit leaving 20 of 100 with the help timer at 7000 starts the help
    } const cases[] = {
        {-1, 100, 35.0f, 10000, 2500.0f, false},  // not chosen yet: normal
        {0, 125, 35.0f, 15000, 2500.0f, false},
        {1, 100, 35.0f, 10000, 2500.0f, false},
        {2, 90, 25.0f, 5000, 3500.0f, true},
        {3, 80, 20.0f, 0, 4500.0f, true},
        {9, 100, 35.0f, 10000, 2500.0f, false},   // a damaged save's value: normal
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.chosen);
        settings.SetDifficulty(c.chosen);
        Character* p = LoadedPlayer();
        EXPECT_EQ(p->GetBaseMaxHealthPoints(), c.maxHealth);
        EXPECT_FLOAT_EQ(p->GetHealthRegen(), c.regen);
        EXPECT_EQ(p->GetDifficultyHelpTimer(), c.helpStart);
        p->SetDifficultyHelpTimer(7000);
        p->SetMaxHealthPoints(100);
        p->SetHealthPoints(100.0f);
        p->DamageHealth(Soldier(), 80.0f, Character::DAMAGE_BULLET);
        EXPECT_EQ(p->GetHealthRegenDelay(), c.regenDelay);
        EXPECT_EQ(p->IsDifficultyHelpActive(), c.helped);
        EXPECT_EQ(p->GetDifficultyHelpTimer(), c.helped ? 0 : 7000);
    }
}

TEST_F(CharacterOptions, AChangedDifficultyCountsFromItsNextUse)
{
    settings.SetDifficulty(0);
    Character* p = LoadedPlayer();
    EXPECT_FLOAT_EQ(p->GetHealthRegen(), 35.0f);
    settings.SetDifficulty(3);
    EXPECT_FLOAT_EQ(p->GetHealthRegen(), 20.0f);
    EXPECT_EQ(p->GetBaseMaxHealthPoints(), 125) << "the health set at load stays";
    p->Respawn();
    EXPECT_EQ(p->GetDifficultyHelpTimer(), 0) << "the respawn restarts the help timer by the new one";
}

TEST_F(CharacterOptions, GodModeKeepsThePlayersHealthAgainstEveryLoss)
{
    struct Case {
        bool god;
        bool player;
        float afterHit, afterSet, afterScript;
    } const cases[] = {
        {true, true, 100.0f, 100.0f, 100.0f},
        {false, true, 50.0f, 5.0f, 10.0f},
        {true, false, 50.0f, 5.0f, 10.0f},  // only the player is protected
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "god " << c.god << " player " << c.player);
        settings.m_godMode = c.god;
        Character* who = c.player ? LoadedPlayer() : Soldier();
        Character* foe = c.player ? Soldier() : Player();
        auto full = [&] {
            who->SetMaxHealthPoints(100);
            who->SetHealthPoints(100.0f);
        };
        full();
        who->DamageHealth(foe, 50.0f, Character::DAMAGE_BULLET);
        EXPECT_EQ(who->GetHealthPoints(), c.afterHit);
        full();
        who->SetHealthPoints(5.0f);
        EXPECT_EQ(who->GetHealthPoints(), c.afterSet);
        full();
        who->ProcessScriptInstruction(73, 10);
        EXPECT_EQ(who->GetHealthPoints(), c.afterScript);
    }
}

// The running game's tracking of an online match goes to the tracking log's match summary,
// which is queued only when the match ends.
TEST_F(CharacterOptions, TrackedKillsAndDeathsGoToTheMatchSummary)
{
    EXPECT_FALSE(game.IsOnlineMatch()) << "no game running";
    game.TrackKill(true, 10198); // without a log: nothing, and no crash
    TrackingLog::Config config;
    config.saveFolder = saves.Path() + "/";
    config.postUrl = "http://127.0.0.1:1/";
    TrackingLog::CreateInstance(config);
    TrackingLog* log = TrackingLog::GetInstance();
    TrackingLog::s_summary.Clear();
    int const queued = log->GetCount();
    game.TrackKill(true, 10198);
    game.TrackKill(false, 10198);
    game.TrackCharacterDeath();
    EXPECT_EQ(TrackingLog::s_summary.GetKills(), 2);
    EXPECT_EQ(TrackingLog::s_summary.GetDeaths(), 1);
    EXPECT_EQ(TrackingLog::s_summary.GetKillsPerWeapon().at(10198), 2);
    EXPECT_EQ(log->GetCount(), queued);
    TrackingLog::s_summary.Clear();
    TrackingLog::DestroyInstance();
}

}  // namespace
