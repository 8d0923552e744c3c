// On Mesa, a challenge's level completed in a match: a player whose saved profile counts one
// kill short of the lifetime kills' first level (100) kills in a team deathmatch; the level's
// reward comes on top of the kill's and the first blood's XP and credits, the challenges count
// the level done, and the HUD's reward line names it ("Challenge completed: Kill 100 enemies").
// A kill that leaves the count short of the level pays no more than the kill.
#include "gameplay/program/ProgramProfile.h"
#include "gameplay/sample/SampleMatchHosting.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "Data/GameSettings.h"
#include "Profiles/ChallengesMP.h"
#include "Profiles/PlayerProfileBase.h"
#include "vntools/SampleCareer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Named apart: the sample tests share unity batches.
namespace challengetiertest {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;

// The kill's and the first blood's XP; the first level of a challenge pays 1000 XP and 1000
// credits; the kill pays 35 credits and the first blood 20.
constexpr int kKillXp = 200, kFirstBloodXp = 150, kFirstLevelXp = 1000;
constexpr int kKillCredits = 35, kFirstBloodCredits = 20, kFirstLevelCredits = 1000;
// The lifetime kills' challenge and its first level's target.
constexpr int kLifetimeKills = 0, kFirstLevelKills = 100;

struct Case {
    char const* name;
    int savedKills;
    bool completes;
};

class SampleChallengeTierMesa : public testing::TestWithParam<Case> {};

TEST_P(SampleChallengeTierMesa, AKillReachingTheLevelPaysItsRewardAndTheLineNamesIt)
{
    Case const c = GetParam();
    std::string condition = sample::kKillEnemiesText;
    condition.replace(condition.find("%s"), 2, std::to_string(kFirstLevelKills));
    std::string const line = std::string(sample::kChallengeCompletedText) + " " + condition;
    struct Seen {
        std::string why;
        int killsBefore = -1, tiersBefore = -1, tiersAfter = -1, xp = -1, credits = -1;
        bool lineShown = false;
        std::string lastLine;
    } seen;
    auto const writeSave = [&](std::string const& dataFolder) {
        std::string const root = dataFolder.substr(0, dataFolder.size() - std::strlen("/app/native/data"));
        vntools::profiles::ProfileValues profile;
        profile.kills = c.savedKills;
        EXPECT_TRUE(vntest::programprofile::WriteSaveWithProfile(root + "/data", profile));
    };
    sampletest::MesaRun const run = sampletest::RunHostedMatchOnMesa(
        {.mode = MMS::GAME_MODE_TEAM_DEATHMATCH, .scoreLimit = 20, .timeLimit = 0},
        [&](sampletest::SampleGame& game, sampletest::HostedMatch& h) {
            PlayerProfileBase const* profile = GameSettings::GetInstance() ? GameSettings::GetInstance()->GetPlayerProfile() : nullptr;
            if (!profile) {
                seen.why = "no profile";
                return;
            }
            seen.killsBefore = profile->GetTotalKills();
            sampletest::SecondDevice& second = *h.devices.front();
            int const local = h.sync->GetLocalPlayerId(), other = 1 - local;
            for (int i = 0; i < 100 && h.match->Health(other) <= 0.0f; ++i)
                second.Frame();
            if (h.match->Health(other) <= 0.0f) {
                seen.why = "the other player is not in play";
                return;
            }
            seen.tiersBefore = ChallengesMP::GetCompletedTiers(kLifetimeKills, profile);
            int const xp = profile->GetXp(), credits = profile->GetTotalCredits();
            h.match->ApplyDamage(other, local, 10000.0f, 0);
            for (int i = 0; i < 300; ++i) {
                second.Frame();
                seen.lastLine = sampletest::MatchMessageLine(*game.Game());
                seen.lineShown = seen.lineShown || seen.lastLine == line;
            }
            seen.tiersAfter = ChallengesMP::GetCompletedTiers(kLifetimeKills, profile);
            seen.xp = profile->GetXp() - xp;
            seen.credits = profile->GetTotalCredits() - credits;
        },
        writeSave);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(seen.why, "");
    ASSERT_EQ(seen.killsBefore, c.savedKills) << "the saved profile was not the player's";
    EXPECT_EQ(seen.tiersBefore, 0);
    EXPECT_EQ(seen.tiersAfter, c.completes ? 1 : 0);
    EXPECT_EQ(seen.xp, kKillXp + kFirstBloodXp + (c.completes ? kFirstLevelXp : 0));
    EXPECT_EQ(seen.credits, kKillCredits + kFirstBloodCredits + (c.completes ? kFirstLevelCredits : 0));
    EXPECT_EQ(seen.lineShown, c.completes) << "\"" << line << "\"; the line reads \"" << seen.lastLine << "\" last";
}

INSTANTIATE_TEST_SUITE_P(Saves, SampleChallengeTierMesa,
                         testing::Values(Case{"OneKillShort", kFirstLevelKills - 1, true}, Case{"TwoKillsShort", kFirstLevelKills - 2, false}),
                         [](testing::TestParamInfo<Case> const& info) { return std::string(info.param.name); });

} // namespace challengetiertest
