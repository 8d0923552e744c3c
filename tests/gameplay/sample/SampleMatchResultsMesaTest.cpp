// On Mesa, what the match's screens show a player of his side and of his progress: the lobby
// offers "Change team" in a team match only, and its tap moves the player to the other side;
// the results of a won match list what its reward unlocked, for a player whose saved profile
// stood just short of a rank that brings a new weapon or a new perk.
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
            // A timed match: the host's lobby waits for him to start it.
            if (!sampletest::HostToTheLobby(game, seen.why, c.mode, 7))
                return;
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

// The first rank past 1 whose items differ from the rank below's in the way asked.
int FirstRankBringing(bool (*brings)(RanksMP::Rank const& below, RanksMP::Rank const& at))
{
    for (int rank = 2; rank <= RanksMP::kRankCount; ++rank) {
        // Copies: the cached record moves on the next call.
        RanksMP::Rank const below = *RanksMP::GetUnlockedItemsForRank(rank - 1);
        RanksMP::Rank const at = *RanksMP::GetUnlockedItemsForRank(rank);
        if (brings(below, at))
            return rank;
    }
    return 0;
}

// What the rank brings, as the results list it: grenades, weapons, attachments, then perks.
std::vector<std::string> RowsOfRank(int rank)
{
    RanksMP::Rank const before = *RanksMP::GetUnlockedItemsForRank(rank - 1);
    RanksMP::Rank const after = *RanksMP::GetUnlockedItemsForRank(rank);
    std::vector<std::string> rows;
    for (int g = 0; g < sample::kGrenadeTypes; ++g)
        if ((after.grenades ^ before.grenades) >> g & 1u)
            rows.push_back(Formatted(sample::kUnlockedGrenadeText,
                                     {std::to_string(after.grenadeCounts[g] - before.grenadeCounts[g]), sample::kGrenadeNames[g]}));
    for (int w = 0; w < sample::kWeaponNameCount; ++w)
        if ((after.weapons ^ before.weapons) >> w & 1u)
            rows.push_back(Formatted(sample::kUnlockedWeaponText, {sample::kWeaponNames[w]}));
    for (int a = 0; a < sample::kAttachmentCount; ++a)
        if ((after.attachments ^ before.attachments) >> a & 1u)
            rows.push_back(Formatted(sample::kUnlockedAttachmentText, {sample::kAttachmentNames[a]}));
    for (int k = 0; k < sample::kPerkCount; ++k)
        if ((after.skills ^ before.skills) >> k & 1u)
            rows.push_back(Formatted(sample::kUnlockedPerkText, {sample::kPerkNames[k]}));
    return rows;
}

// A player whose saved profile stands one point short of a rank wins a match: the results list
// what the rank brings, a line each, drawn; no line shows during play, none past the last row.
TEST(SampleMatchResultsMesa, AWonMatchsResultsListWhatTheRankItsRewardReachedBrings)
{
    struct Case {
        char const* what;
        int rank;
    };
    Case const cases[] = {
        {"a weapon", FirstRankBringing([](RanksMP::Rank const& b, RanksMP::Rank const& a) { return a.weapons != b.weapons; })},
        {"a perk", FirstRankBringing([](RanksMP::Rank const& b, RanksMP::Rank const& a) { return a.skills != b.skills; })},
    };
    for (Case const& c : cases) {
        ASSERT_GT(c.rank, 1) << c.what;
        int const startXp = RanksMP::xpForRank[c.rank - 1] - 1;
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
                PlayerProfileBase const* profile =
                    GameSettings::GetInstance() ? GameSettings::GetInstance()->GetPlayerProfile() : nullptr;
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
        ASSERT_EQ(seen.why, "") << c.what;
        EXPECT_EQ(seen.xpBefore, startXp) << "the saved profile was not the player's";
        ASSERT_TRUE(seen.results) << "the results never showed: " << c.what;
        ASSERT_EQ(RanksMP::GetRankForXp(seen.xpAfter), c.rank) << "the reward did not reach the rank (" << seen.xpAfter << " XP)";
        std::vector<std::string> const expected = RowsOfRank(c.rank);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(seen.lines.size(), std::size_t(sample::kResultsUnlockLines));
        for (std::size_t i = 0; i < seen.lines.size(); ++i) {
            std::string const want = i < expected.size() ? expected[i] : "";
            EXPECT_EQ(seen.lines[i], want) << c.what << ", line " << i;
            if (want.empty())
                EXPECT_EQ(seen.linePixels[i], 0) << c.what << ", line " << i << " is drawn without a row";
            else
                EXPECT_GT(seen.linePixels[i], 20) << c.what << ", line " << i << " is not drawn";
            EXPECT_EQ(seen.linesInPlay[i], "") << c.what << ", line " << i << " during play";
        }
    }
}

} // namespace resultstest
