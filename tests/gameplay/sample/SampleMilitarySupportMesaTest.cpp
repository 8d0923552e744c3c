// On Mesa, the match's military support as a player reaches it in a match the program hosts: the
// armory's "Military support" opens the screen, which names the five kill streaks with the
// store's price of each and the player's credits; while the host plays alone no kill streak can
// be bought, so no "Buy" stands by any of them; "Back" returns to the armory.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/GameSettings.h"
#include "InGame/Gameplay.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Profiles/PlayerProfileLocal.h"

#include "vntools/SampleMenus.h"
#include "vntools/SampleStore.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// Named apart: the sample tests share unity batches.
namespace militarysupporttest {

namespace sample = vntools::sample;
using sampletest::ScreenPoint;

// The name of the screen on top across all loaded movies, or an empty string without a manager or
// a screen, so that a missing screen shows up as a failed name comparison.
std::string Top()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kAllMovies) : nullptr;
    return top ? top->getName().c_str() : "";
}

// Searches from the movie's root, not from the screen's own character, so the path has to begin
// with the screen's name: "lbl_price2" is looked up as the screen's name followed by
// ".content.lbl_price2".
std::string FieldText(std::string const& field)
{
    MenuManager* menus = MenuManager::s_instance;
    vecta::RuzoDA* movie = menus ? menus->GetRoot(-1) : nullptr;
    if (!movie)
        return "(no movie)";
    std::string const path = std::string(sample::kMilitarySupportScreen) + ".content." + field;
    return movie->find(path.c_str(), movie->getRootHandle()).getText().c_str();
}

// Reduces a drawn amount to its digits so that separators and words around it don't matter: "1,500
// CR" gives "1500", and text without digits gives an empty string, which equals no number.
std::string Digits(std::string const& text)
{
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

// Pixels in the buttons' colour across the row's Buy.
int BuyPixels(int streak)
{
    std::array<int, 4> const r = sample::MilitarySupportBuyButton(streak);
    int count = 0;
    // The box is x0, y0, x1, y1 in stage units. Four units are left off each side to keep clear of
    // the edges, and every other point is read: a box 40 high gives 16 rows.
    for (int y = r[1] + 4; y < r[3] - 4; y += 2)
        for (int x = r[0] + 4; x < r[2] - 4; x += 2) {
            ScreenPoint const p = sampletest::StageOnScreen(static_cast<float>(x), static_cast<float>(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), sample::kMenuButtonColour, 12);
        }
    return count;
}

// Near-white pixels (text) on the row's price line.
int PricePixels(int streak)
{
    std::array<int, 4> const r = sample::MilitarySupportPrice(streak);
    int count = 0;
    // Counts stage points, not distinct screen pixels: the stage is shrunk to fit the window's
    // height, so neighbouring points can land on the same pixel.
    for (int y = r[1]; y < r[3]; ++y)
        for (int x = r[0]; x < r[2]; ++x) {
            ScreenPoint const p = sampletest::StageOnScreen(static_cast<float>(x), static_cast<float>(y));
            auto const c = sampletest::MesaPixel(p.x, p.y);
            // All three channels must pass, so a bright but coloured pixel such as 255, 255, 120
            // is not taken for text.
            count += c[0] > 200 && c[1] > 200 && c[2] > 200;
        }
    return count;
}

sample::MenuButton const& MatchButton(char const* screen, char const* name)
{
    // Static because the function returns a reference into this list, which must outlive the call.
    // Both names must exist in it.
    static std::vector<sample::MenuScreen> const screens = sample::InGameMatchScreens();
    return *sample::FindButton(*sample::FindScreen(screens, screen), name);
}

// Filled while the game runs and checked after it is destroyed, so it holds copies only.
struct Seen {
    std::string why;
    std::string armory, screen, back;
    std::array<std::string, sample::kKillStreakRows> names, prices;
    std::array<int, sample::kKillStreakRows> buyPixels{}, pricePixels{};
    std::string bank;
    int credits = -1;
};

TEST(SampleMilitarySupportMesa, TheArmoryLeadsToTheKillStreaksWithTheirPricesAndNoBuyWhileTheHostPlaysAlone)
{
    Seen seen;
    // Runs once the host's own player has spawned; the closing argument asks for a match with
    // military support on.
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        game.Game()->ShowArmoryMP();
        fingers.Frames(8);
        seen.armory = Top();
        fingers.Tap(MatchButton("menu_weaponsSelector", "btn_militarySupport"));
        // Pixels come from the last presented frame, so frames must pass after the tap before the
        // new screen can be read.
        fingers.Frames(6);
        seen.screen = Top();
        // No frame runs inside this loop, so all rows' texts and pixels belong to the same moment.
        for (int i = 0; i < sample::kKillStreakRows; ++i) {
            seen.names[static_cast<std::size_t>(i)] = FieldText("lbl_name" + std::to_string(i));
            seen.prices[static_cast<std::size_t>(i)] = FieldText("lbl_price" + std::to_string(i));
            seen.buyPixels[static_cast<std::size_t>(i)] = BuyPixels(i);
            seen.pricePixels[static_cast<std::size_t>(i)] = PricePixels(i);
        }
        seen.bank = FieldText("lbl_bank");
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
        // Without a profile this stays -1, which the bank check can't match, since Digits drops
        // any minus sign.
        seen.credits = profile ? profile->GetTotalCredits() : -1;
        fingers.Tap(MatchButton(sample::kMilitarySupportScreen, "btn_back"));
        fingers.Frames(6);
        seen.back = Top();
    }, true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.armory, "menu_weaponsSelector");
    // Stops here on a wrong screen, as the row checks below would mean nothing.
    ASSERT_EQ(seen.screen, sample::kMilitarySupportScreen);
    for (int i = 0; i < sample::kKillStreakRows; ++i) {
        auto const k = static_cast<std::size_t>(i);
        sample::StoreOffer const& offer = sample::KillStreakOffer(i);
        ASSERT_EQ(offer.category, sample::kKillStreakCategory) << "the catalogue sells no kill streak " << i;
        EXPECT_EQ(seen.names[k], offer.label);
        EXPECT_EQ(Digits(seen.prices[k]), std::to_string(offer.price)) << offer.label << ": " << seen.prices[k];
        EXPECT_GT(seen.pricePixels[k], 20) << offer.label << "'s price is not drawn";
        // Zero would also result from a screen that was not drawn; the price pixels above, from
        // the same frame, rule that out.
        EXPECT_EQ(seen.buyPixels[k], 0) << offer.label << " offers Buy while the host plays alone";
    }
    EXPECT_EQ(Digits(seen.bank), std::to_string(seen.credits)) << seen.bank;
    EXPECT_EQ(seen.back, "menu_weaponsSelector");
}

} // namespace militarysupporttest
