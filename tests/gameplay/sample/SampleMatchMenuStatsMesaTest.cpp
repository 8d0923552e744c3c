// On Mesa, the match menu a player opens from the HUD's pause button in a match: beside its
// buttons its statistics panel shows the rank of the profile's XP (badge, title and number), the
// XP of the running match, the profile's XP and the XP the next rank asks, and the match's kills
// and deaths, each drawn; the panel is filled again each time the menu shows.
#include "gameplay/sample/SampleMatchHosting.h"
#include "gameplay/sample/SampleMenuScreen.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/GameSettings.h"
#include "Menus/MenuManager.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleProfilePanel.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

// Named apart: the sample tests share unity batches.
namespace matchmenustatstest {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;

constexpr int kFrameMs = 100;
// A kill's XP and the match's first blood's.
constexpr int kKillXp = 200, kFirstBloodXp = 150;

std::string TopScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
    return top ? top->getName().c_str() : "";
}

struct Look {
    std::string screen;
    bool panelShown = false;
    std::map<std::string, std::string> values;
    std::map<std::string, int> pixels;
};

struct Seen {
    std::string why;
    int profileXp = -1;
    Look first, again;
};

// The menu opened by the HUD's pause button, and its panel's lines as the game wrote them.
Look OpenTheMatchMenu(sampletest::SampleGame& game)
{
    sampletest::Fingers fingers(game);
    fingers.Tap(sampletest::HudOnScreen(static_cast<float>(sample::kHudPauseButton[0]), static_cast<float>(sample::kHudPauseButton[1])));
    fingers.Frames(4);
    Look look;
    look.screen = TopScreen();
    MenuBase* menu = sampletest::MenuScreen("menu_IGM");
    sampletest::KeepMesaShot("match_menu_stats");
    vecta::CharacterHandle const panel =
        menu ? menu->getOwner()->find(sample::kProfilePanel, menu->getCharacter()) : vecta::CharacterHandle();
    look.panelShown = panel.isValid() && panel.isVisible();
    for (int i = 0; i < sample::kProfilePanelRows; ++i) {
        char const* field = sample::kMatchStatsFields[i];
        look.values[field] = sampletest::ScreenText(menu, field);
        std::array<int, 4> const r = sample::ProfilePanelValue(i);
        look.pixels[field] = sampletest::StageLabelPixels(r[0], r[1], r[2], r[3]);
    }
    look.values["lvl"] = sampletest::ScreenText(menu, sample::kMatchStatsBadgeNumber);
    look.pixels["lvl"] = sampletest::StageLabelPixels(sample::kProfileBadge[0], sample::kProfileBadge[1], sample::kProfileBadge[2],
                                                      sample::kProfileBadge[3]);
    return look;
}

std::map<std::string, std::string> Expected(int profileXp, int matchXp, int kills, int deaths)
{
    int const rank = RanksMP::GetRankForXp(profileXp);
    return {{"rankName", sample::RankTitle(rank, "en")},
            {"rankNumber", "Rank " + std::to_string(rank)},
            {"lblcurrentXpNumber", std::to_string(matchXp)},
            {"lbltotalXpNumber", std::to_string(profileXp)},
            {"lblnextRankNumber", std::to_string(RanksMP::xpForRank[rank])},
            {"lblKillsNumber", std::to_string(kills)},
            {"lblDeathsNumber", std::to_string(deaths)},
            {"lvl", std::to_string(rank)}};
}

// The host kills the other player twice (a kill's XP each, and the first blood's): the panel shows
// that XP of the match, the profile's, its rank and the next rank's XP, two kills and no death.
// Resumed, one kill more, and the menu opened again shows the new figures.
TEST(SampleMatchMenuStatsMesa, TheMatchMenusPanelShowsTheRankTheXpAndTheMatchsKillsAndDeaths)
{
    Seen seen;
    sampletest::MatchHosting const hosting{.mode = MMS::GAME_MODE_DEATHMATCH, .scoreLimit = 20, .timeLimit = 0, .players = 2};
    sampletest::MesaRun const run = sampletest::RunHostedMatchOnMesa(hosting, [&](sampletest::SampleGame& game, sampletest::HostedMatch& h) {
        sampletest::SecondDevice& second = *h.devices.front();
        game.frameMs = kFrameMs;
        auto const playUntil = [&](int frames, auto const& done) {
            for (int i = 0; i < frames && !done(); ++i)
                second.Frame();
            return done();
        };
        int const local = h.sync->GetLocalPlayerId();
        int const victim = 1 - local;
        auto const kill = [&]() -> std::string {
            if (h.match->Health(victim) <= 0.0f)
                second.RequestRespawn();
            if (!playUntil(100, [&] { return h.match->Health(victim) > 0.0f && h.match->Health(local) > 0.0f; }))
                return "the players are not in play";
            h.match->ApplyDamage(victim, local, 10000.0f, 0);
            if (h.match->Health(victim) > 0.0f)
                return "the kill did not kill";
            playUntil(20, [] { return false; });
            return "";
        };
        for (int k = 0; k < 2 && seen.why.empty(); ++k)
            seen.why = kill();
        if (!seen.why.empty())
            return;
        PlayerProfileBase const* profile = GameSettings::GetInstance()->GetPlayerProfile();
        seen.profileXp = profile->GetXp();
        seen.first = OpenTheMatchMenu(game);
        if (seen.first.screen != "menu_IGM") {
            seen.why = "the pause button did not open the match menu: " + seen.first.screen;
            return;
        }
        sample::MenuScreen const menuScreen = sample::MatchMenuScreen();
        sampletest::Fingers(game).Tap(*sample::FindButton(menuScreen, "btn_resume"));
        playUntil(10, [] { return false; });
        if (TopScreen() == "menu_IGM") {
            seen.why = "Resume left the match menu up";
            return;
        }
        seen.why = kill();
        if (!seen.why.empty())
            return;
        seen.again = OpenTheMatchMenu(game);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(seen.why, "");
    EXPECT_TRUE(seen.first.panelShown);
    std::map<std::string, std::string> const first = Expected(seen.profileXp, 2 * kKillXp + kFirstBloodXp, 2, 0);
    for (auto const& [field, text] : first)
        EXPECT_EQ(seen.first.values[field], text) << field;
    // Counted every other pixel each way: the badge's "1" is a single stroke.
    for (auto const& [field, count] : seen.first.pixels)
        EXPECT_GT(count, field == "lvl" ? 2 : 10) << field << " (" << seen.first.values[field] << ") is not drawn";
    EXPECT_EQ(seen.again.screen, "menu_IGM");
    std::map<std::string, std::string> const again =
        Expected(seen.profileXp + kKillXp, 3 * kKillXp + kFirstBloodXp, 3, 0);
    for (auto const& [field, text] : again)
        EXPECT_EQ(seen.again.values[field], text) << field << ", the menu opened again";
}

} // namespace matchmenustatstest
