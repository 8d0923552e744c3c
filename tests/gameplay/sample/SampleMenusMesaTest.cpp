// On Mesa, the sample's front end as a player meets it: the program started on the sample data
// shows the main menu movie's first screen with its button where the movie puts it (the 960 x
// 640 stage fitted into the 1024 x 600 window), and taps through the framework's touch events
// go from the logo to the start menu (over the 3-D scene the logo's button turns on, in the
// start menu's look), the mission list (its row from the game's chapter table) and the
// mission's loading; the start menu's version line comes from the game.
#include "gameplay/sample/SampleMenuLook.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleProgram.h"
#include "gameplay/sample/SampleTouch.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::NearColour;
using sampletest::Pixel;
using sampletest::PixelText;
using sampletest::ScreenPoint;

ScreenPoint OnScreen(float stageX, float stageY)
{
    return sampletest::StageOnScreen(stageX, stageY);
}

Pixel MenuPixel(ScreenPoint p)
{
    return sampletest::MesaPixel(p.x, p.y);
}

// What the test saw, kept for the checks after the program is gone.
struct Seen {
    bool ready = false;
    std::string why;
    std::vector<std::string> tops;  // the main movie's top screen after each step
    // Inside the logo's button away from its label, the stage's corner, and the start menu's
    // campaign button.
    Pixel logoButton{}, logoCorner{}, campaignButton{}, startPanel{};
    // White label pixels inside the campaign button and in the stage's top-left corner.
    int campaignLabel = 0, cornerLabel = 0;
    // The 3-D scene the logo's button turned on, around the start menu's panel: its far wall
    // above the horizon (also in the window's margin, outside the stage) and its ground below.
    Pixel sky{}, margin{}, ground{};
    // The scene manager's overlay field-of-view factor under the menu scene.
    float overlayFov = 0.0f;
    // The start menu's version line as the movie holds it, and its white pixels.
    std::string version;
    int versionLabel = 0;
    // The mission list's first row as the game listed it: the name on the mission's button and
    // the sub-name on the line under it, and that line's white pixels.
    std::string missionName, missionSub;
    int missionSubLabel = 0;
    bool reachedLoading = false;
    // The level loaded from the menus' choice; the in-game movie's screen over it; the level
    // playing after its Start button.
    bool loaded = false;
    std::string loadingTop;
    bool playing = false;
};

// Pixels of the label colour (white) within a stage rectangle.
int LabelPixels(int x0, int y0, int x1, int y1)
{
    ScreenPoint const a = OnScreen(static_cast<float>(x0), static_cast<float>(y0));
    ScreenPoint const b = OnScreen(static_cast<float>(x1), static_cast<float>(y1));
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            n += NearColour(MenuPixel({x, y}), {255, 255, 255}, 40) ? 1 : 0;
    return n;
}

std::string TopScreen()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
    return top ? top->getName().c_str() : "";
}

// Fingers on the program's screen, through the framework's event path.
using Player = sampletest::Fingers;

void PlayThroughTheMenus(sampletest::SampleGame& game, Seen& seen)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    sample::MenuScreen const& logo = *sample::FindScreen(screens, "menu_Logo");
    sample::MenuScreen const& start = *sample::FindScreen(screens, "menu_StartMenu");
    sample::MenuScreen const& missions = *sample::FindScreen(screens, "menu_MissionSelect");
    Player player(game);
    if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
        seen.why = "no menu state";
        return;
    }
    // The logo's "show" plays out.
    player.Frames(6);
    seen.tops.push_back(TopScreen());
    sample::MenuButton const& startButton = *sample::FindButton(logo, "btn_start");
    seen.logoButton = MenuPixel(OnScreen(static_cast<float>(startButton.x0) + 10.0f, static_cast<float>(startButton.y0) + 6.0f));
    seen.logoCorner = MenuPixel(OnScreen(20.0f, 20.0f));

    player.Tap(startButton);
    seen.tops.push_back(TopScreen());
    sample::MenuButton const& campaign = *sample::FindButton(start, "btn_campaign");
    seen.campaignButton = MenuPixel(OnScreen(static_cast<float>(campaign.x0) + 10.0f, static_cast<float>(campaign.y0) + 6.0f));
    seen.startPanel = MenuPixel(OnScreen(static_cast<float>(start.x0) + 10.0f, static_cast<float>(start.y1) - 10.0f));
    seen.campaignLabel = LabelPixels(campaign.x0, campaign.y0, campaign.x1, campaign.y1);
    seen.cornerLabel = LabelPixels(0, 0, 240, 80);
    if (MenuManager* menus = MenuManager::s_instance)
        if (MenuBase* top = menus->GetMenuStackTop(MenuManager::kCurrentMovie))
            if (vecta::CharacterHandle const line = top->getOwner()->find(sample::kVersionLine, top->getCharacter());
                line.isValid())
                seen.version = line.getText().c_str();
    seen.versionLabel = LabelPixels(sample::kVersionX0, sample::kVersionY0, sample::kVersionX0 + sample::kVersionWidth,
                                    sample::kVersionY0 + 30);
    seen.sky = MenuPixel(OnScreen(100.0f, 100.0f));
    seen.margin = MenuPixel({10, 100});
    seen.ground = MenuPixel(OnScreen(100.0f, 600.0f));
    if (CustomSceneManager* scene = CustomSceneManager::Get())
        seen.overlayFov = scene->GetOverlayFovScale();

    player.Tap(campaign);
    seen.tops.push_back(TopScreen());
    if (MenuManager* menus = MenuManager::s_instance)
        if (MenuBase* top = menus->GetMenuStackTop(MenuManager::kCurrentMovie)) {
            auto text = [top](char const* path) {
                vecta::CharacterHandle const field = top->getOwner()->find(path, top->getCharacter());
                return field.isValid() ? std::string(field.getText().c_str()) : std::string("(none)");
            };
            seen.missionName = text("btn_mission1.label");
            seen.missionSub = text(sample::kMissionSubLine);
        }
    seen.missionSubLabel = LabelPixels(sample::kMissionSubX0, sample::kMissionSubY0, sample::kMissionSubX0 + sample::kMissionSubWidth,
                                       sample::kMissionSubY0 + 30);
    player.Tap(*sample::FindButton(missions, "btn_mission1"));
    seen.reachedLoading = game.RunUntil(sampletest::SampleGame::kLoading, 10);
    if (!seen.reachedLoading) {
        seen.why = "the mission's button did not start its loading";
        return;
    }
    auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(sampletest::SampleGame::kLoading));
    for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
        game.Frame();
    seen.loaded = loading.IsLoaded();
    if (!seen.loaded)
        return;
    player.Frames(6);
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kAllMovies) : nullptr;
    seen.loadingTop = top ? top->getName().c_str() : "";
    std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
    player.Tap(*sample::FindButton(*sample::FindScreen(inGame, "menu_LOADING"), "btn_start"));
    seen.playing = game.RunUntil(sampletest::SampleGame::kPlay, 30);
}

TEST(SampleMenusMesa, TheMainMenuShowsItsButtonsAndTapsLeadThroughTheMissionsLoadingToPlay)
{
    Seen seen;
    seen.ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame,
                                              [&seen](sampletest::SampleGame& game) { PlayThroughTheMenus(game, seen); });
    if (!seen.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.tops.size(), 3u) << seen.why;
    EXPECT_EQ(seen.tops[0], "menu_Logo");
    EXPECT_TRUE(NearColour(seen.logoButton, sample::kMenuButtonColour)) << PixelText(seen.logoButton);
    EXPECT_TRUE(NearColour(seen.logoCorner, sample::kMenuBackgroundColour)) << PixelText(seen.logoCorner);
    EXPECT_EQ(seen.tops[1], "menu_StartMenu");
    EXPECT_TRUE(NearColour(seen.campaignButton, sample::kMenuButtonColour)) << PixelText(seen.campaignButton);
    EXPECT_TRUE(NearColour(seen.startPanel, sample::kMenuPanelColour)) << PixelText(seen.startPanel);
    // "Play" in the sample's font inside its button, nothing astray at the stage's origin.
    EXPECT_GT(seen.campaignLabel, 100);
    EXPECT_EQ(seen.cornerLabel, 0);
    // The version line is the game's answer to the movie's call: the menu table's text with
    // its version marker resolved and its bracketed release marker gone, drawn.
    EXPECT_EQ(seen.version, "Version 1.0.0 ");
    EXPECT_GT(seen.versionLabel, 50);
    // The scene in the look the start menu asks for.
    EXPECT_TRUE(NearColour(seen.sky, sampletest::MenuLookOf(sample::kMenuSkyColour))) << PixelText(seen.sky);
    EXPECT_TRUE(NearColour(seen.margin, sampletest::MenuLookOf(sample::kMenuSkyColour))) << PixelText(seen.margin);
    EXPECT_TRUE(NearColour(seen.ground, sampletest::MenuLookOf(sample::kMenuGroundColour))) << PixelText(seen.ground);
    EXPECT_FLOAT_EQ(seen.overlayFov, 1.05f);
    EXPECT_EQ(seen.tops[2], "menu_MissionSelect");
    // The list is the game's: the campaign's one chapter, named from its level's descriptor.
    EXPECT_EQ(seen.missionName, "Three Rooms");
    EXPECT_EQ(seen.missionSub, "Clear the outpost") << "the chapter's sub-name from the game's list";
    EXPECT_GT(seen.missionSubLabel, 50);
    EXPECT_TRUE(seen.reachedLoading) << seen.why;
    EXPECT_TRUE(seen.loaded);
    EXPECT_EQ(seen.loadingTop, "menu_LOADING") << "the in-game movie's loading screen over the loaded level";
    EXPECT_TRUE(seen.playing) << "its Start button starts the level";
}

} // namespace
