// On Mesa, what the match's screens show a player of his side and of his progress: the lobby
// offers "Change team" in a team match only, and its tap moves the player to the other side;
// the results of a won match list what its reward unlocked, for a player whose saved profile
// stood just short of the rank that brings a new weapon.
#include "gameplay/program/ProgramProfile.h"
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "World/GameplayHud.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleLobby.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleResults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace resultstest {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;

std::string ScreenText(char const* screen, std::string const& line)
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* menu = menus ? menus->GetMenuByName(screen, MenuManager::kAllMovies) : nullptr;
    if (!menu)
        return "(no screen)";
    vecta::CharacterHandle const field = menu->getOwner()->find(("content." + line).c_str(), menu->getCharacter());
    return field.isValid() ? field.getText().c_str() : "(no field)";
}

// Pixels of the colour within the stage box (every second pixel).
int PixelsIn(int x0, int y0, int x1, int y1, std::array<std::uint8_t, 3> colour, int tolerance)
{
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            sampletest::ScreenPoint const p = sampletest::StageOnScreen(static_cast<float>(x), static_cast<float>(y));
            n += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), colour, tolerance) ? 1 : 0;
        }
    return n;
}

int ButtonPixels()
{
    int const* const b = sample::kLobbyChangeTeamBox;
    return PixelsIn(b[0] + 4, b[1] + 4, b[2] - 4, b[3] - 4, sample::kMenuButtonColour, 30);
}

// The format's "%s"s replaced by the values in order.
std::string Formatted(std::string format, std::vector<std::string> const& values)
{
    for (std::string const& v : values) {
        std::size_t const at = format.find("%s");
        if (at == std::string::npos)
            break;
        format.replace(at, 2, v);
    }
    return format;
}

TEST(SampleMatchResultsMesa, TheLobbyOffersChangeTeamInATeamMatchOnlyAndItsTapMovesThePlayer)
{
    struct Case {
        int mode;
        bool offered;
    };
    for (Case const c : {Case{MMS::GAME_MODE_TEAM_DEATHMATCH, true}, Case{MMS::GAME_MODE_DEATHMATCH, false}}) {
        struct Seen {
            std::string why;
            int buttonPixels = -1, teamBefore = -9, teamAfter = -9;
        } seen;
        bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
            sampletest::LoopbackLink link(game);
            if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
                seen.why = "no menu";
                return;
            }
            // A timed match: the host's lobby waits for him to start it.
            MMS& saved = GameSettings::GetInstance()->GetMatchSettings();
            saved.SetWorldId(sample::kMatchWorldId);
            saved.SetGameMode(c.mode);
            saved.SetTimeLimit(7);
            if (!game.StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0)) {
                seen.why = "no socket";
                return;
            }
            if (!game.RunUntil(sampletest::SampleGame::kPlay, 300) || !game.Game()->IsInMatchLobbyScreen()) {
                seen.why = "no lobby: " + game.Game()->LoadError();
                return;
            }
            game.Frame();
            game.Frame();
            WorldSynchronizer const* sync = game.Game()->GetWorldSynchronizer();
            int const local = sync->GetLocalPlayerId();
            seen.buttonPixels = ButtonPixels();
            seen.teamBefore = sync->GetMatchStateBlock().players[local].GetTeamSigned();
            sampletest::Fingers fingers(game);
            int const* const b = sample::kLobbyChangeTeamBox;
            fingers.Tap(sampletest::StageOnScreen((b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f));
            fingers.Frames(6);
            seen.teamAfter = sync->GetMatchStateBlock().players[local].GetTeamSigned();
        });
        if (!ready)
            GTEST_SKIP() << "no OpenGL ES 2 context";
        ASSERT_EQ(seen.why, "") << "mode " << c.mode;
        if (c.offered) {
            EXPECT_GT(seen.buttonPixels, 200) << "Change team is drawn in mode " << c.mode;
            ASSERT_TRUE(seen.teamBefore == 0 || seen.teamBefore == 1) << seen.teamBefore;
            EXPECT_EQ(seen.teamAfter, 1 - seen.teamBefore) << "the tap moves the player to the other side";
        } else {
            EXPECT_EQ(seen.buttonPixels, 0) << "no Change team in mode " << c.mode;
            EXPECT_EQ(seen.teamAfter, seen.teamBefore) << "a tap where it would be changes nothing";
        }
    }
}

TEST(SampleMatchResultsMesa, AWonMatchsResultsListTheWeaponItsRewardUnlocked)
{
    // The first rank past 1 that brings a weapon; the saved profile stands one point short of it.
    int rank = 2;
    while (rank <= RanksMP::kRankCount &&
           RanksMP::GetUnlockedItemsForRank(rank)->weapons == RanksMP::GetUnlockedItemsForRank(rank - 1)->weapons)
        ++rank;
    ASSERT_LE(rank, RanksMP::kRankCount);
    int const startXp = RanksMP::xpForRank[rank - 1] - 1;
    auto const writeSave = [&](std::string const& dataFolder) {
        std::string const root = dataFolder.substr(0, dataFolder.size() - std::strlen("/app/native/data"));
        EXPECT_TRUE(vntest::programprofile::WriteSaveWithXp(root + "/data", startXp));
    };
    struct Seen {
        std::string why;
        int xpBefore = -1, xpAfter = -1;
        bool results = false;
        std::vector<std::string> lines, linesInPlay;
        std::vector<int> linePixels;
    } seen;
    bool const ready = sampletest::RunSampleProgram(
        true, &sampletest::CaptureMesaFrame,
        [&](sampletest::SampleGame& game) {
            sampletest::LoopbackLink link(game);
            PlayerProfileBase const* profile = GameSettings::GetInstance() ? GameSettings::GetInstance()->GetPlayerProfile() : nullptr;
            if (!profile) {
                seen.why = "no profile";
                return;
            }
            seen.xpBefore = profile->GetXp();
            if (!sampletest::HostSampleMatchAndSpawn(game, seen.why, {}, 0, MMS::GAME_MODE_KOTH))
                return;
            for (int i = 0; i < sample::kResultsUnlockLines; ++i)
                seen.linesInPlay.push_back(ScreenText("menu_stats", sample::kResultsUnlockLine + std::to_string(i)));
            // The host holds the hill to the score limit: the match is his.
            WorldSynchronizer* sync = game.Game()->GetWorldSynchronizer();
            sync->IncKotHScore(sync->GetLocalPlayerId(), 3);
            GameplayHud const* hud = game.Game()->GetHud();
            for (int i = 0; i < 400 && !seen.results; ++i) {
                game.Frame();
                seen.results = hud && hud->CurrentMatchScreen() == GameplayHud::MatchScreen::Stats;
            }
            for (int i = 0; i < 4; ++i)
                game.Frame();
            seen.xpAfter = profile->GetXp();
            for (int i = 0; i < sample::kResultsUnlockLines; ++i) {
                seen.lines.push_back(ScreenText("menu_stats", sample::kResultsUnlockLine + std::to_string(i)));
                int const y0 = sample::kResultsUnlockY0 + i * sample::kResultsUnlockStep;
                seen.linePixels.push_back(PixelsIn(sample::kResultsUnlockX0, y0, sample::kResultsUnlockX0 + sample::kResultsUnlockWidth,
                                                   y0 + sample::kMenuLabelHeight + 8, {255, 255, 255}, 40));
            }
        },
        writeSave);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.xpBefore, startXp) << "the saved profile was not the player's";
    ASSERT_TRUE(seen.results) << "the results never showed";
    ASSERT_EQ(RanksMP::GetRankForXp(seen.xpAfter), rank) << "the reward did not reach the rank (" << seen.xpAfter << " XP)";
    // What the rank brought, in the screen's order: weapons, then perks (grenades and
    // attachments come with other ranks).
    RanksMP::Rank const before = *RanksMP::GetUnlockedItemsForRank(rank - 1);
    RanksMP::Rank const after = *RanksMP::GetUnlockedItemsForRank(rank);
    ASSERT_EQ(after.grenades, before.grenades);
    ASSERT_EQ(after.attachments, before.attachments);
    std::vector<std::string> expected;
    for (int w = 0; w < sample::kWeaponNameCount; ++w)
        if ((after.weapons ^ before.weapons) >> w & 1u)
            expected.push_back(Formatted(sample::kUnlockedWeaponText, {sample::kWeaponNames[w]}));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(seen.lines.size(), std::size_t(sample::kResultsUnlockLines));
    for (std::size_t i = 0; i < seen.lines.size(); ++i) {
        std::string const want = i < expected.size() ? expected[i] : "";
        EXPECT_EQ(seen.lines[i], want) << "line " << i;
        if (want.empty())
            EXPECT_EQ(seen.linePixels[i], 0) << "line " << i << " is drawn without a row";
        else
            EXPECT_GT(seen.linePixels[i], 20) << "line " << i << " is not drawn";
        EXPECT_EQ(seen.linesInPlay[i], "") << "line " << i << " during play";
    }
}

} // namespace resultstest
