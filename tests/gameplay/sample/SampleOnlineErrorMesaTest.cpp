// On Mesa, a failed login as a player meets it in the sample's menus: "Log in" with no player
// name typed brings up the online error box over the login, with the message the string tables
// give that error and its code; "OK" closes it and the login is there again.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleProgram.h"
#include "gameplay/sample/SampleTouch.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleOnline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onlineerrortest {
namespace {

namespace sample = vntools::sample;
using sampletest::NearColour;
using sampletest::Pixel;
using sampletest::PixelText;

std::string TopScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
    return top ? top->getName().c_str() : "";
}

// The text of a clip's field, looked up under the clip by name.
std::string TextIn(char const* clip, char const* field)
{
    MenuManager* menus = MenuManager::s_instance;
    vecta::RuzoDA* movie = menus ? menus->GetRoot(MenuManager::kCurrentMovie) : nullptr;
    if (!movie)
        return "(no movie)";
    vecta::CharacterHandle const parent = movie->find(clip, vecta::CharacterHandle());
    vecta::CharacterHandle const text = parent.isValid() ? movie->find(field, parent) : vecta::CharacterHandle();
    return text.isValid() ? text.getText().c_str() : "(none)";
}

// White text pixels along a stage row of the box (its message or code line).
int TextPixels(int stageY)
{
    int n = 0;
    for (int y = stageY; y < stageY + 30; y += 2)
        for (int x = sample::kBoxPanel[0] + 20; x < sample::kBoxPanel[2] - 20; x += 2) {
            sampletest::ScreenPoint const p = sampletest::StageOnScreen(static_cast<float>(x), static_cast<float>(y));
            n += NearColour(sampletest::MesaPixel(p.x, p.y), {255, 255, 255}, 60) ? 1 : 0;
        }
    return n;
}

struct Seen {
    std::string why;
    std::string loginTop, boxTop, afterTop;
    std::string message, code;
    bool boxShown = false, boxShownAfter = true;
    // Left of the box's "OK", where the login's wider "Log in" lies: covered while the box is up.
    Pixel besideOk{}, besideOkAfter{};
    int messagePixels = 0, codePixels = 0;
};

TEST(SampleOnlineErrorMesa, ALoginWithoutANameShowsTheErrorBoxWithItsMessageAndCodeUntilOk)
{
    Seen seen;
    bool const ready = sampletest::RunSampleProgram(false, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        std::vector<sample::MenuScreen> const mp = sample::MultiplayerMenuScreens();
        sample::MenuScreen const& box = *sample::FindScreen(mp, "menu_multiplayererrormessagebox");
        sampletest::Fingers player(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu state";
            return;
        }
        sampletest::TapToTheMultiplayerMenus(player);
        player.Tap(*sample::FindButton(*sample::FindScreen(mp, "menu_multiplayerstart"), "btn_online"));
        player.Frames(4);
        seen.loginTop = TopScreen();
        player.Tap(*sample::FindButton(*sample::FindScreen(mp, "menu_multiplayeronlinelogin"), "btn_login"));
        player.Frames(4);
        seen.boxTop = TopScreen();
        MenuManager* menus = MenuManager::s_instance;
        MenuBase* shown = menus ? menus->GetMenuByName(box.name.c_str(), MenuManager::kAllMovies) : nullptr;
        seen.boxShown = shown && shown->IsVisible();
        seen.message = TextIn("lbl_message", "tf");
        seen.code = TextIn("general_Error_Code", "errorCode_lbl");
        sampletest::ScreenPoint const beside = sampletest::StageOnScreen(static_cast<float>(sample::kBoxOkButton[0] - 30),
                                                                       static_cast<float>(sample::kBoxOkButton[1] + 30));
        seen.besideOk = sampletest::MesaPixel(beside.x, beside.y);
        seen.messagePixels = TextPixels(sample::kBoxMessageY);
        seen.codePixels = TextPixels(sample::kBoxCodeY);
        player.Tap(*sample::FindButton(box, "btn_ok"));
        player.Frames(4);
        seen.afterTop = TopScreen();
        seen.boxShownAfter = shown && shown->IsVisible();
        seen.besideOkAfter = sampletest::MesaPixel(beside.x, beside.y);
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    ASSERT_EQ(seen.loginTop, "menu_multiplayeronlinelogin");
    ASSERT_EQ(seen.boxTop, "menu_multiplayererrormessagebox");
    EXPECT_TRUE(seen.boxShown);
    EXPECT_EQ(seen.message, sample::kEmptyNameText) << "the text the tables give the missing name's error";
    EXPECT_EQ(seen.code, "46");
    EXPECT_GT(seen.messagePixels, 40) << "the message is drawn";
    EXPECT_GT(seen.codePixels, 5) << "the code is drawn";
    EXPECT_TRUE(NearColour(seen.besideOk, sample::kMenuPanelColour)) << PixelText(seen.besideOk);
    // OK: the box goes and the login is back, its "Log in" drawn again.
    EXPECT_EQ(seen.afterTop, "menu_multiplayeronlinelogin");
    EXPECT_FALSE(seen.boxShownAfter);
    EXPECT_TRUE(NearColour(seen.besideOkAfter, sample::kMenuButtonColour)) << PixelText(seen.besideOkAfter);
}

} // namespace
} // namespace onlineerrortest
