// On Mesa, the match lobby as its host sees it: the mode and the limits the menus saved,
// and the seconds left of the lobby's wait, counted down to none; the lobby's Start then starts
// the match.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "vntools/SampleLobby.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;

std::string LobbyText(char const* line)
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* lobby = menus ? menus->GetMenuByName("menu_matchLobby", MenuManager::kAllMovies) : nullptr;
    if (!lobby)
        return "(no lobby)";
    vecta::CharacterHandle const field = lobby->getOwner()->find((std::string("content.") + line).c_str(), lobby->getCharacter());
    return field.isValid() ? field.getText().c_str() : "(no field)";
}

// Pixels near white (a label's glyphs) along a lobby line.
int LinePixels(int y0)
{
    int n = 0;
    for (int y = y0; y < y0 + sample::kMenuLabelHeight + 8; y += 2)
        for (int x = sample::kLobbyLinesX0; x < sample::kLobbyLinesX0 + sample::kLobbyLinesWidth; x += 2) {
            sampletest::ScreenPoint const p = sampletest::StageOnScreen(static_cast<float>(x), static_cast<float>(y));
            n += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), {255, 255, 255}, 40) ? 1 : 0;
        }
    return n;
}

TEST(SampleMatchLobbyMesa, TheLobbyShowsTheMatchsModeAndLimitsAndCountsItsWaitDownThenStartStartsIt)
{
    struct Seen {
        std::string why;
        std::string details, limits;
        std::vector<std::string> countDowns;
        std::string countDownAfter = "(unread)";
        int detailsPixels = 0, limitsPixels = 0, countDownPixels = 0, countDownPixelsAfter = -1;
        bool lobbyBeforeStart = false, lobbyAfterStart = true;
    } seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::LoopbackLink link(game);
        if (!sampletest::HostToTheLobby(game, seen.why, MMS::GAME_MODE_TEAM_DEATHMATCH, 7, 25))
            return;
        seen.details = LobbyText(sample::kLobbyDetailsLine);
        seen.limits = LobbyText(sample::kLobbyLimitsLine);
        seen.detailsPixels = LinePixels(sample::kLobbyDetailsY0);
        seen.limitsPixels = LinePixels(sample::kLobbyLimitsY0);
        seen.countDownPixels = LinePixels(sample::kLobbyCountDownY0);
        // The wait of ten seconds, read about each second, and a second past it.
        for (int s = 0; s < 12; ++s) {
            seen.countDowns.push_back(LobbyText(sample::kLobbyCountDownLine));
            for (int i = 0; i < 1000 / sampletest::SampleGame::kFrameMs; ++i)
                game.Frame();
        }
        game.Frame();
        seen.countDownAfter = LobbyText(sample::kLobbyCountDownLine);
        seen.countDownPixelsAfter = LinePixels(sample::kLobbyCountDownY0);
        // Alone, the host's lobby stays until he starts the match himself.
        seen.lobbyBeforeStart = game.Game()->IsInMatchLobbyScreen();
        sampletest::Fingers fingers(game);
        std::vector<sample::MenuScreen> const screens = sample::InGameMatchScreens();
        fingers.Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_matchLobby"), "btn_start"));
        fingers.Frames(12);
        seen.lobbyAfterStart = game.Game()->IsInMatchLobbyScreen();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.details, sample::kTeamDeathmatchName);
    EXPECT_EQ(seen.limits, std::string(sample::kLobbyGoalCaption) + "25" + sample::kLobbyTimeCaption + "7");
    EXPECT_GT(seen.detailsPixels, 20) << "the mode is drawn";
    EXPECT_GT(seen.limitsPixels, 20) << "the limits are drawn";
    EXPECT_GT(seen.countDownPixels, 5) << "the wait is drawn";
    // Whole seconds from ten down, each read one less than the one before (or the same, a
    // frame's time short of the second); none once the wait is over.
    ASSERT_EQ(seen.countDowns.size(), 12u);
    std::string const caption = sample::kLobbyCountDownCaption;
    int last = 11;
    for (std::size_t i = 0; i < 9; ++i) {
        std::string const& t = seen.countDowns[i];
        ASSERT_EQ(t.rfind(caption, 0), 0u) << i << ": " << t;
        int const n = std::stoi(t.substr(caption.size()));
        EXPECT_TRUE(n == last - 1 || (i > 0 && n == last)) << i << ": " << t << " after " << last;
        EXPECT_LE(n, 10);
        last = n;
    }
    EXPECT_LE(last, 3) << "the wait counts down";
    EXPECT_EQ(seen.countDowns.back(), "");
    EXPECT_EQ(seen.countDownAfter, "");
    EXPECT_EQ(seen.countDownPixelsAfter, 0) << "no wait is drawn once it is over";
    EXPECT_TRUE(seen.lobbyBeforeStart);
    EXPECT_FALSE(seen.lobbyAfterStart) << "Start starts the match";
}

} // namespace
