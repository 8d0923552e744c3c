// The sample data's menu movies in the menus, on Mesa: every screen of the main menu and of the
// in-game movie registers, and a tap on each button (where the movie draws it, in the
// 1,024 x 600 window) sends the command the screen needs: navigation, difficulty, language,
// the mission's load, the level's start, the pause menu's choices and the debriefing's return.
#include "MenuMesaFixture.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuSounds.h"
#include "Natives/GameNativeServices.h"
#include "Natives/NativeTable.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/GameSettings.h"
#include "Data/Language.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Data/StringMgr.h"
#include "vntools/GameData.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleOnline.h"
#include "vntools/SampleOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace menutest;
namespace sample = vntools::sample;

namespace {

// The stage kept in its aspect: 600 / 640 of its size, centred across the width.
constexpr float kScale = 600.0f / 640.0f;
constexpr float kLeft = (1024.0f - 960.0f * kScale) / 2.0f;

// The game's natives over a campaign of one chapter of two sections, as the sample's: the menus
// here run without the level's state that holds the campaign.
class OneChapterNatives : public GameNativeServices {
public:
    GameSettings* GetSettings() override { return settings; }
    int GetChapterCount() override { return 1; }
    int GetSectionCount(int chapter) override { return chapter == 0 ? 2 : 0; }
    GameSettings* settings = nullptr;
};

class SampleMoviesMesa : public MenuMesaFixture {
public:
    void SetUp() override
    {
        MenuMesaFixture::SetUp();
        if (IsSkipped())
            return;
        settings = std::make_unique<GameSettings>(dir.Path() + "/");
        env.settings = settings.get();
        natives.settings = settings.get();
        SetNativeServices(&natives);
    }
    void TearDown() override
    {
        SetNativeServices(nullptr);
        MenuMesaFixture::TearDown();
        settings.reset();
    }

    void Load(int id, std::string const& bytes)
    {
        env.paths[id] = dir.Write("movie" + std::to_string(id) + ".swf", bytes);
        ASSERT_EQ(manager->LoadSWF(id, true, true, true), id);
        // The music panel is the front end's own screen, registered as it loads the main menu,
        // and so are the main menu's natives.
        if (id == sample::kMainMenuMovieId) {
            RegisterNatives(kNativeSetMainMenu);
            auto* music = new MenuSounds;
            manager->RegisterMenu(music, MenuManager::kAllMovies);
            if (!music->IsRegistered())
                delete music;
        }
        manager->Update(33);
    }
    // The screen alone on its movie's stack, shown.
    void ShowAlone(MenuBase* screen)
    {
        manager->PopAllMenu(-1);
        for (int i = 0; i < 4; ++i)
            manager->Update(33);
        manager->PushMenu(screen, -1);
        for (int i = 0; i < 4; ++i) {
            manager->Update(33);
            Frame();
        }
    }
    void Tap(sample::MenuButton const& b)
    {
        float const x = kLeft + static_cast<float>(b.x0 + b.x1) / 2.0f * kScale;
        float const y = (static_cast<float>(b.y0) + 8.0f) * kScale;
        for (bool pressed : {true, false}) {
            env.touches = {{x, y, pressed}};
            manager->Update(0);
        }
        env.touches.clear();
        // A whole frame of the movie's 30, so the screen a tap opens runs its first frame's
        // script however many 33 ms steps came before.
        manager->Update(34);
    }
    // The fill's pixels along the slider's middle row, as a share of the full fill.
    float Filled(sample::MenuSlider const& sl)
    {
        Frame();
        int const y = static_cast<int>(std::lround((sl.y0 + sl.y1) / 2.0f * kScale));
        int n = 0;
        for (int x = static_cast<int>(kLeft + sl.x0 * kScale); x < static_cast<int>(kLeft + sl.x1 * kScale); ++x)
            n += Near(At(x, y), {sample::kMenuSliderFillColour[0], sample::kMenuSliderFillColour[1], sample::kMenuSliderFillColour[2]}, 8)
                     ? 1
                     : 0;
        return static_cast<float>(n) / (static_cast<float>(sl.x1 - sl.x0 - 8) * kScale);
    }
    std::string Top() const
    {
        MenuBase* top = manager->GetMenuStackTop(-1);
        return top ? top->getName().c_str() : "";
    }

    std::unique_ptr<GameSettings> settings;
    OneChapterNatives natives;
};

struct Case {
    char const* screen;
    char const* button;
    std::function<std::string(SampleMoviesMesa&)> effect;
    std::string expected;
    // The label the game plays on the screen to show the button (none: shown with the screen).
    char const* shownBy = nullptr;
};

std::string Last(std::vector<std::string> const& list)
{
    return list.empty() ? "" : list.back();
}

TEST_F(SampleMoviesMesa, EveryButtonOfTheMainMenuSendsItsCommand)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    Load(sample::kMainMenuMovieId, sample::MenuMovie(screens));
    for (sample::MenuScreen const& s : screens)
        EXPECT_NE(manager->GetMenuByName(s.name.c_str(), -2), nullptr) << s.name;
    auto top = [](SampleMoviesMesa& t) { return t.Top(); };
    auto difficulty = [](SampleMoviesMesa& t) { return std::to_string(t.settings->m_difficulty); };
    auto language = [](SampleMoviesMesa& t) {
        return t.env.languagesLoaded.empty() ? std::string() : std::to_string(t.env.languagesLoaded.back());
    };
    Case const cases[] = {
        // The logo turns the 3-D background on, and the start menu asks for it again as it shows.
        {"menu_Logo", "btn_start",
         [](SampleMoviesMesa& t) {
             bool const on = !t.env.enable3D.empty() &&
                             std::all_of(t.env.enable3D.begin(), t.env.enable3D.end(), [](bool b) { return b; });
             return t.Top() + (on ? " 3D" : "");
         },
         "menu_StartMenu 3D"},
        {"menu_StartMenu", "btn_campaign", top, "menu_MissionSelect"},
        {"menu_StartMenu", "btn_options", top, "menu_Options"},
        {"menu_MissionSelect", "btn_mission1", [](SampleMoviesMesa& t) { return Last(t.env.worlds); }, "0,0,0"},
        {"menu_Options", "btn_easy", difficulty, "0"},
        {"menu_Options", "btn_hard", difficulty, "2"},
        {"menu_Options", "btn_normal", difficulty, "1"},
        // Extreme waits for the campaign finished at Hard: the screen's show disables it.
        {"menu_Options", "btn_extreme", difficulty, "1"},
        {"menu_Options", "btn_french", language, std::to_string(LANGUAGE_FR)},
        {"menu_Options", "btn_german", language, std::to_string(LANGUAGE_DE)},
        {"menu_Options", "btn_english", language, std::to_string(LANGUAGE_EN)},
        {"menu_Options", "btn_controls", top, "menu_Controls"},
        {"menu_Options", "btn_music", top, "SOUNDS"},
    };
    for (Case const& c : cases) {
        sample::MenuScreen const& screen = *sample::FindScreen(screens, c.screen);
        ShowAlone(manager->GetMenuByName(c.screen, -2));
        ASSERT_EQ(Top(), c.screen);
        Tap(*sample::FindButton(screen, c.button));
        EXPECT_EQ(c.effect(*this), c.expected) << c.screen << " " << c.button;
    }
    // "Back" leaves the options and the mission list for the screen below.
    for (char const* above : {"menu_Options", "menu_MissionSelect", "menu_Controls", "SOUNDS"}) {
        ShowAlone(manager->GetMenuByName("menu_StartMenu", -2));
        manager->PushMenu(manager->GetMenuByName(above, -2), -1);
        for (int i = 0; i < 4; ++i) {
            manager->Update(33);
            Frame();
        }
        ASSERT_EQ(Top(), above);
        Tap(*sample::FindButton(*sample::FindScreen(screens, above), "btn_back"));
        EXPECT_EQ(Top(), "menu_StartMenu") << above;
    }
}

TEST_F(SampleMoviesMesa, LabelsWithAKeyTakeTheTextOfTheChosenLanguage)
{
    Load(sample::kMainMenuMovieId, sample::MenuMovie(sample::MainMenuScreens()));
    StringMgr strings;
    env.strings = &strings;
    auto text = [this](char const* path) { return std::string(manager->GetRoot(-1)->find(path, vecta::CharacterHandle()).getText().c_str()); };
    for (auto const& [language, code, play, options] :
         {std::tuple{LANGUAGE_FR, "fr", "Jouer", "Options"}, std::tuple{LANGUAGE_DE, "de", "Spielen", "Optionen"},
          std::tuple{LANGUAGE_EN, "en", "Play", "Options"}}) {
        std::string bytes = vntools::gamedata::StringTables(vntools::gamedata::DefaultStringTables(code));
        BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream in(buffer, DataStream::kLittleEndian);
        ASSERT_TRUE(strings.LoadTables(language, in));
        settings->m_language = language;
        manager->ProcessLocalization();
        // The menus put the text in as HTML at the field's own size.
        auto html = [](std::string const& t) { return "<font size='-0'>" + t + "</font>"; };
        EXPECT_EQ(text("menu_StartMenu.content.btn_campaign.label"), html(play)) << code;
        EXPECT_EQ(text("menu_StartMenu.content.btn_options.label"), html(options)) << code;
        EXPECT_EQ(text("menu_Logo.content.title"), html("Vexmoor 3")) << code;
        // Labels without a key keep their own text.
        EXPECT_EQ(text("menu_MissionSelect.content.btn_mission1.label"), "Three Rooms") << code;
    }
    env.strings = nullptr;
}

// The multiplayer movie's local-network way: "Local Wi-Fi" takes the saved settings into the
// movie, with the sample's short limits, and opens the local screen, whose "Host" saves them
// back and hosts; "Join" searches and
// opens the host list, whose first slot joins the first host found and waits.
TEST_F(SampleMoviesMesa, EveryButtonOfTheMultiplayerMovieSendsItsCommand)
{
    std::vector<sample::MenuScreen> const screens = sample::MultiplayerMenuScreens();
    Load(sample::kMultiplayerMovieId, sample::MenuMovie(screens));
    // The text-entry screen ("keyboard") is the front end's own, made by it rather than the load.
    for (sample::MenuScreen const& s : screens) {
        if (s.name.find("menu_") == 0) {
            EXPECT_NE(manager->GetMenuByName(s.name.c_str(), -2), nullptr) << s.name;
        }
    }
    settings->GetMatchSettings().SetScoreLimit(9);
    env.hosts = {{"host", MultiplayerMatchSettings()}};
    env.devices = 1;
    auto top = [](SampleMoviesMesa& t) { return t.Top(); };
    auto link = [](SampleMoviesMesa& t) {
        std::string calls;
        for (std::string const& c : t.env.linkCalls)
            calls += (calls.empty() ? "" : ",") + c;
        return t.Top() + " " + calls;
    };
    auto hosted = [](SampleMoviesMesa& t) {
        MultiplayerMatchSettings const& m = t.settings->GetMatchSettings();
        return Last(t.env.linkCalls) + " " + std::to_string(m.GetWorldId()) + " " + std::to_string(m.GetScoreLimit()) + " " +
               std::to_string(m.GetTimeLimit());
    };
    auto limits = [](SampleMoviesMesa& t) {
        auto value = [&t](char const* name) { return std::to_string(static_cast<int>(t.manager->GetGlobalVariable(name, -1).toNumber())); };
        return t.Top() + " " + value("_scoreLimit") + " " + value("_timeLimit");
    };
    auto mode = [](SampleMoviesMesa& t) {
        return t.Top() + " " + std::to_string(static_cast<int>(t.manager->GetGlobalVariable("_multiplayerMatchType", -1).toNumber()));
    };
    auto hostedMode = [](SampleMoviesMesa& t) {
        return Last(t.env.linkCalls) + " " + std::to_string(static_cast<int>(t.settings->GetMatchSettings().GetGameMode()));
    };
    auto hostedWorldAndMode = [](SampleMoviesMesa& t) {
        MultiplayerMatchSettings const& m = t.settings->GetMatchSettings();
        return Last(t.env.linkCalls) + " " + std::to_string(m.GetWorldId()) + " mode " + std::to_string(int(m.GetGameMode()));
    };
    Case const cases[] = {
        {"menu_multiplayerstart", "btn_local",
         [](SampleMoviesMesa& t) {
             return t.Top() + " " + std::to_string(static_cast<int>(t.manager->GetGlobalVariable("_scoreLimit", -1).toNumber()));
         },
         "menu_multiplayerlocal " + std::to_string(sample::kMatchScoreLimit)},
        {"menu_multiplayerlocal", "btn_host", hosted,
         "host - 4388 " + std::to_string(sample::kMatchScoreLimit) + " " + std::to_string(sample::kMatchTimeLimit)},
        // "Long match" before Host: the match Host saves and hosts goes to the long limits.
        {"menu_multiplayerlocal", "btn_long", limits,
         "menu_multiplayerlocal " + std::to_string(sample::kLongMatchScoreLimit) + " " + std::to_string(sample::kLongMatchTimeLimit)},
        {"menu_multiplayerlocal", "btn_host", hosted,
         "host - 4388 " + std::to_string(sample::kLongMatchScoreLimit) + " " + std::to_string(sample::kLongMatchTimeLimit)},
        // A mode chosen before Host is the mode it saves and hosts; "Team match" leads back
        // from a saved sabotage match to a team deathmatch.
        {"menu_multiplayerlocal", "btn_sabotage", mode, "menu_multiplayerlocal " + std::to_string(sample::kSabotageMode)},
        {"menu_multiplayerlocal", "btn_host", hostedMode, "host - " + std::to_string(int(MultiplayerMatchSettings::GAME_MODE_SABOTAGE))},
        {"menu_multiplayerlocal", "btn_teammatch", mode, "menu_multiplayerlocal " + std::to_string(sample::kTeamMatchMode)},
        {"menu_multiplayerlocal", "btn_host", hostedMode,
         "host - " + std::to_string(int(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH))},
        // "Flags" before Host: the match Host saves and hosts is capture the flag.
        {"menu_multiplayerlocal", "btn_flags", mode, "menu_multiplayerlocal " + std::to_string(sample::kFlagsGameMode)},
        {"menu_multiplayerlocal", "btn_host", hostedWorldAndMode, "host - 4388 mode " + std::to_string(sample::kFlagsGameMode)},
        {"menu_multiplayerlocal", "btn_join", link, "menu_multiplayerJoin client -"},
        // The host list searches as it shows (a left match leads back to it with no link).
        {"menu_multiplayerJoin", "btn_server01", link, "menu_multiplayerwaiting client -,move 0,connect 0"},
        {"menu_multiplayerJoin", "btn_search", link, "menu_multiplayerJoin client -,prune,discover"},
        {"menu_multiplayerlocal", "btn_back", top, ""},
        {"menu_multiplayerstart", "btn_online", top, "menu_multiplayeronlinelogin"},
        {"menu_multiplayerstart", "btn_store", top, "menu_multiArmory"},
        {"menu_multiArmory", "btn_back", top, ""},
        {"menu_multiplayerlocal", "btn_statistics", top, "menu_detailedStats"},
        {"menu_detailedStats", "btn_history", top, "menu_matchHistory"},
        {"menu_detailedStats", "btn_challenges", top, "menu_multiplayerChallenges"},
        {"menu_detailedStats", "btn_back", top, ""},
        {"menu_matchHistory", "btn_back", top, ""},
        {"menu_scoreboard", "btn_back", top, ""},
        {"menu_multiplayerstart", "btn_signature", top, "menu_multiplayerSign"},
        {"menu_multiplayerSign", "btn_back", top, ""},
        {"menu_multiplayerChallenges", "btn_back", top, ""},
    };
    for (Case const& c : cases) {
        env.linkCalls.clear();
        ShowAlone(manager->GetMenuByName(c.screen, -2));
        ASSERT_EQ(Top(), c.screen);
        if (c.shownBy) {
            // Hidden until the game plays its label: a tap before then sends nothing.
            Tap(*sample::FindButton(*sample::FindScreen(screens, c.screen), c.button));
            EXPECT_TRUE(env.gameCalls.empty()) << c.screen << " " << c.button << " before " << c.shownBy;
            manager->PlayAnim(c.screen, c.shownBy, -1);
            for (int i = 0; i < 4; ++i) {
                manager->Update(33);
                Frame();
            }
        }
        Tap(*sample::FindButton(*sample::FindScreen(screens, c.screen), c.button));
        EXPECT_EQ(c.effect(*this), c.expected) << c.screen << " " << c.button;
    }
}

// The options in French: every label in French, the current language's button marked by its
// own label; a difficulty tapped is framed and applied, and the frame goes to the next one tapped.
TEST_F(SampleMoviesMesa, TheOptionsShowTheChosenLanguagesTextsAndMarkTheChoices)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    Load(sample::kMainMenuMovieId, sample::MenuMovie(screens));
    StringMgr strings;
    env.strings = &strings;
    std::string bytes = vntools::gamedata::StringTables(vntools::gamedata::DefaultStringTables("fr"));
    BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(buffer, DataStream::kLittleEndian);
    ASSERT_TRUE(strings.LoadTables(LANGUAGE_FR, in));
    settings->m_language = LANGUAGE_FR;
    manager->ProcessLocalization();
    auto text = [this](std::string const& path) {
        return std::string(manager->GetRoot(-1)->find(path.c_str(), vecta::CharacterHandle()).getText().c_str());
    };
    auto html = [](std::string const& t) { return "<font size='-0'>" + t + "</font>"; };
    for (auto const& [path, french] :
         {std::pair{"btn_easy.label", "Facile"}, {"btn_normal.label", "Normal"}, {"btn_hard.label", "Difficile"},
          {"btn_english.label", "English"}, {"btn_french.label", "\xe2\x9c\x93 Francais"}, {"btn_german.label", "Deutsch"},
          {"btn_back.label", "Retour"}, {"title", "Options"}})
        EXPECT_EQ(text(std::string("menu_Options.content.") + path), html(french)) << path;
    EXPECT_EQ(text("menu_StartMenu.content.title"), html("Menu principal"));
    EXPECT_EQ(text("menu_Logo.content.btn_start.label"), html("Touchez pour commencer"));
    env.strings = nullptr;

    sample::MenuScreen const& options = *sample::FindScreen(screens, "menu_Options");
    ShowAlone(manager->GetMenuByName("menu_Options", -2));
    // A pixel of the frame, left of the button's middle.
    auto framed = [this](sample::MenuButton const& b) {
        Frame();
        int const x = static_cast<int>(std::lround(kLeft + (b.x0 - sample::kMenuChoiceRim / 2.0f) * kScale));
        int const y = static_cast<int>(std::lround((b.y0 + b.y1) / 2.0f * kScale));
        return Near(At(x, y), {sample::kMenuChoiceColour[0], sample::kMenuChoiceColour[1], sample::kMenuChoiceColour[2]}, 12);
    };
    sample::MenuButton const& easy = *sample::FindButton(options, "btn_easy");
    sample::MenuButton const& hard = *sample::FindButton(options, "btn_hard");
    EXPECT_FALSE(framed(easy));
    EXPECT_FALSE(framed(hard));
    Tap(hard);
    EXPECT_EQ(settings->m_difficulty, 2);
    EXPECT_TRUE(framed(hard)) << "the chosen difficulty framed";
    EXPECT_FALSE(framed(easy));
    Tap(easy);
    EXPECT_EQ(settings->m_difficulty, 0);
    EXPECT_TRUE(framed(easy));
    EXPECT_FALSE(framed(hard)) << "the frame left the earlier choice";
}

// The options' music and sounds sliders: shown, they take the settings' volumes; their "-" and
// "+" move them a step, kept within the slider, and the settings follow.
TEST_F(SampleMoviesMesa, TheOptionsSlidersShowAndSetTheMusicAndSoundsVolumes)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    Load(sample::kMainMenuMovieId, sample::MenuMovie(screens));
    sample::MenuScreen const& options = *sample::FindScreen(screens, "menu_Options");
    ASSERT_EQ(options.sliders.size(), 2u);
    sample::MenuSlider const& music = options.sliders[0];
    settings->m_musicVolume = 30;
    settings->m_sfxVolume = 100;
    ShowAlone(manager->GetMenuByName("menu_Options", -2));
    EXPECT_NEAR(Filled(music), 0.3, 0.03) << "the settings' music volume shown";
    Tap(*sample::FindButton(options, "btn_more_sliderMusic"));
    EXPECT_NEAR(settings->m_musicVolume, 40, 1);
    EXPECT_NEAR(Filled(music), 0.4, 0.03);
    // Sounds at the top stay there; a step down takes them off it.
    Tap(*sample::FindButton(options, "btn_more_sliderSounds"));
    EXPECT_EQ(settings->m_sfxVolume, 100);
    Tap(*sample::FindButton(options, "btn_less_sliderSounds"));
    EXPECT_NEAR(settings->m_sfxVolume, 90, 1);
}

// The controls: shown, the look speed's slider and the marks of the inverted look and of the
// left-handed layout take the settings; "+" speeds the look up a step, each button turns its
// setting over and its mark with it; the saved game keeps all three for the next start.
TEST_F(SampleMoviesMesa, TheControlsShowAndSetTheLookSpeedTheInvertedLookAndTheLeftHandedLayout)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    Load(sample::kMainMenuMovieId, sample::MenuMovie(screens));
    sample::MenuScreen const& controls = *sample::FindScreen(screens, "menu_Controls");
    ASSERT_EQ(controls.sliders.size(), 1u);
    ASSERT_EQ(controls.toggles.size(), 2u);
    settings->m_cameraSpeed = 30;
    settings->m_invertedYAxis = false;
    settings->m_leftHanded = true;
    ShowAlone(manager->GetMenuByName("menu_Controls", -2));
    // A mark's colour at its middle: on (green) or off (dark).
    auto on = [this](sample::MenuToggle const& t) {
        Frame();
        auto const p = At(static_cast<int>(std::lround(kLeft + (t.x0 + t.x1) / 2.0f * kScale)),
                          static_cast<int>(std::lround((t.y0 + t.y1) / 2.0f * kScale)));
        auto const& c = sample::kMenuToggleOnColour;
        auto const& d = sample::kMenuToggleOffColour;
        return Near(p, {c[0], c[1], c[2]}, 8) ? std::string("on") : Near(p, {d[0], d[1], d[2]}, 8) ? std::string("off") : std::string("?");
    };
    sample::MenuToggle const& invert = controls.toggles[0];
    sample::MenuToggle const& lefty = controls.toggles[1];
    EXPECT_NEAR(Filled(controls.sliders[0]), 0.3, 0.03) << "the settings' look speed shown";
    EXPECT_EQ(on(invert), "off");
    EXPECT_EQ(on(lefty), "on");
    Tap(*sample::FindButton(controls, "btn_more_sensitivity"));
    EXPECT_NEAR(settings->m_cameraSpeed, 40, 1);
    EXPECT_NEAR(Filled(controls.sliders[0]), 0.4, 0.03);
    Tap(*sample::FindButton(controls, "btn_invert"));
    EXPECT_TRUE(settings->m_invertedYAxis);
    EXPECT_EQ(on(invert), "on");
    Tap(*sample::FindButton(controls, "btn_lefty"));
    EXPECT_FALSE(settings->m_leftHanded);
    EXPECT_EQ(on(lefty), "off");
    // The next start reads them back.
    GameSettings restored(dir.Path() + "/");
    ASSERT_TRUE(restored.LoadSettings());
    EXPECT_NEAR(restored.m_cameraSpeed, 40, 1);
    EXPECT_TRUE(restored.m_invertedYAxis);
    EXPECT_FALSE(restored.m_leftHanded);
}

// The in-game movie's buttons in French: the pause menu's and the failure screen's.
TEST_F(SampleMoviesMesa, TheInGameScreensTakeTheChosenLanguagesTexts)
{
    Load(sample::kInGameMovieId, sample::MenuMovie(sample::InGameScreens()));
    StringMgr strings;
    env.strings = &strings;
    std::string bytes = vntools::gamedata::StringTables(vntools::gamedata::DefaultStringTables("fr"));
    BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(buffer, DataStream::kLittleEndian);
    ASSERT_TRUE(strings.LoadTables(LANGUAGE_FR, in));
    settings->m_language = LANGUAGE_FR;
    manager->ProcessLocalization();
    auto text = [this](std::string const& path) {
        return std::string(manager->GetRoot(-1)->find(path.c_str(), vecta::CharacterHandle()).getText().c_str());
    };
    auto html = [](std::string const& t) { return "<font size='-0'>" + t + "</font>"; };
    for (auto const& [path, french] :
         {std::pair{"menu_IGM.content.title", "Pause"}, {"menu_IGM.content.btn_resume.label", "Reprendre"},
          {"menu_IGM.content.btn_restart.label", "Recommencer"}, {"menu_IGM.content.btn_quit.label", "Quitter"},
          {"menu_fail.content.btn_retry.label", "R\xc3\xa9" "essayer"}, {"menu_LOADING.content.btn_start.label", "Commencer"}})
        EXPECT_EQ(text(path), html(french)) << path;
    env.strings = nullptr;
}

// "Back" stands where its movie lays it out, in the bottom left corner of the screen, on every
// screen that has one: on the 1,024 x 600 screen, wider than the stage, the menus move it out to
// the screen's edge by the width the screen gains on that side, which puts it as far from the
// screen's left edge as it is from the stage's.
TEST_F(SampleMoviesMesa, BackStandsInTheScreensBottomLeftCornerOnEveryScreen)
{
    for (auto const& [id, screens] : {std::pair{sample::kMainMenuMovieId, sample::MainMenuScreens()},
                                      std::pair{sample::kMultiplayerMovieId, sample::MultiplayerMenuScreens()}}) {
        Load(id, sample::MenuMovie(screens));
        int withBack = 0;
        for (sample::MenuScreen const& s : screens) {
            sample::MenuButton const* back = sample::FindButton(s, "btn_back");
            if (!back)
                continue;
            ++withBack;
            ShowAlone(manager->GetMenuByName(s.name.c_str(), -2));
            ASSERT_EQ(Top(), s.name);
            // Its row above the label: the first and last pixels of the button's colour.
            int const row = static_cast<int>(std::lround((back->y0 + 6) * kScale));
            int first = -1, last = -1;
            for (int x = 0; x < kW; ++x)
                if (Near(At(x, row), {sample::kMenuButtonColour[0], sample::kMenuButtonColour[1], sample::kMenuButtonColour[2]}, 8)) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            EXPECT_NEAR(first, sample::kBackButtonX0 * kScale, 2.0) << s.name;
            EXPECT_NEAR(last - first + 1, (sample::kBackButtonX1 - sample::kBackButtonX0) * kScale, 3.0) << s.name;
            // Every "Back" alike.
            EXPECT_EQ(std::tie(back->x0, back->y0, back->x1, back->y1),
                      std::tie(sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1))
                << s.name;
        }
        EXPECT_GT(withBack, 1) << id;
        manager->PopAllMenu(-1);
    }
}

TEST_F(SampleMoviesMesa, EveryButtonOfTheInGameMovieSendsItsCommand)
{
    std::vector<sample::MenuScreen> const screens = sample::InGameScreens();
    Load(sample::kInGameMovieId, sample::MenuMovie(screens));
    for (sample::MenuScreen const& s : screens)
        EXPECT_NE(manager->GetMenuByName(s.name.c_str(), -2), nullptr) << s.name;
    auto game = [](SampleMoviesMesa& t) { return Last(t.env.gameCalls); };
    Case const cases[] = {
        {"menu_LOADING", "btn_start", game, "start", "ShowNextButton"}, {"menu_Briefing", "btn_start", game, "start"},
        {"menu_IGM", "btn_resume", game, "resume"},        {"menu_IGM", "btn_restart", game, "restart"},
        {"menu_IGM", "btn_quit", game, "quit"},            {"menu_DEBRIEFING", "btn_continue", game, "next level"},
        {"menu_Ending", "btn_continue", game, "quit"},
    };
    for (Case const& c : cases) {
        env.gameCalls.clear();
        ShowAlone(manager->GetMenuByName(c.screen, -2));
        ASSERT_EQ(Top(), c.screen);
        if (c.shownBy) {
            // Hidden until the game plays its label: a tap before then sends nothing.
            Tap(*sample::FindButton(*sample::FindScreen(screens, c.screen), c.button));
            EXPECT_TRUE(env.gameCalls.empty()) << c.screen << " " << c.button << " before " << c.shownBy;
            manager->PlayAnim(c.screen, c.shownBy, -1);
            for (int i = 0; i < 4; ++i) {
                manager->Update(33);
                Frame();
            }
        }
        Tap(*sample::FindButton(*sample::FindScreen(screens, c.screen), c.button));
        EXPECT_EQ(c.effect(*this), c.expected) << c.screen << " " << c.button;
    }
}

// The match's error box as the HUD fills it: its message in "lbl_message.lbl", its code in the
// movie's "general_Error_Code"; the box drawn over the stage, and its OK leaves the match.
TEST_F(SampleMoviesMesa, TheMatchsErrorBoxShowsTheMessageAndCodeTheHudWritesAndOkLeavesTheMatch)
{
    std::vector<sample::MenuScreen> const screens = sample::InGameMatchScreens();
    Load(sample::kInGameMatchMovieId, sample::MenuMovie(screens));
    sample::MenuScreen const* box = sample::FindScreen(screens, "menu_messageBox");
    ASSERT_NE(box, nullptr);
    manager->SetText("lbl_message.lbl", sample::kLostLobbyText, vecta::CharacterHandle(), false, -1);
    vecta::CharacterHandle const code = manager->GetRoot(-1)->find("general_Error_Code", vecta::CharacterHandle());
    ASSERT_TRUE(code.isValid());
    manager->SetText("errorCode_lbl", "16464", code, false, -1);
    ShowAlone(manager->GetMenuByName("menu_messageBox", -2));
    ASSERT_EQ(Top(), "menu_messageBox");
    auto text = [this](char const* path) {
        return std::string(manager->GetRoot(-1)->find(path, vecta::CharacterHandle()).getText().c_str());
    };
    EXPECT_EQ(text("menu_messageBox.content.lbl_message.lbl"), sample::kLostLobbyText);
    EXPECT_EQ(text("menu_messageBox.content.general_Error_Code.errorCode_lbl"), "16464");
    // The box's panel and its OK drawn over the stage.
    auto stage = [this](int x, int y) {
        return At(static_cast<int>(kLeft + static_cast<float>(x) * kScale), static_cast<int>(static_cast<float>(y) * kScale));
    };
    auto rgb = [](std::array<std::uint8_t, 3> c) { return Rgb{c[0], c[1], c[2]}; };
    Frame();
    EXPECT_TRUE(Near(stage(sample::kBoxPanel[0] + 10, sample::kBoxPanel[1] + 100), rgb(sample::kMenuPanelColour), 8));
    EXPECT_TRUE(Near(stage(sample::kBoxOkButton[0] + 10, sample::kBoxOkButton[1] + 6), rgb(sample::kMenuButtonColour), 8));
    EXPECT_FALSE(Near(stage(sample::kBoxPanel[0] - 20, sample::kBoxPanel[1] + 100), rgb(sample::kMenuPanelColour), 8));
    env.gameCalls.clear();
    Tap(*sample::FindButton(*box, "btn_ok"));
    EXPECT_EQ(Last(env.gameCalls), "quit");
}

// The options' Advanced screen: "Advanced" opens it; shown, every mark takes its setting; each
// button turns its setting over and its mark with it, the others' marks staying; the saved game
// keeps every switch for the next start but the kill sounds' mute, which each run starts without.
// The aim assist's, objective marker's, grenade aim's and blood's buttons show their setting on a
// strip of their own, as the screen shows and after each turn.
TEST_F(SampleMoviesMesa, TheAdvancedScreenMarksEverySwitchTurnsItOverAndTheNextStartKeepsIt)
{
    std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    Load(sample::kMainMenuMovieId, sample::MenuMovie(screens));
    struct Row {
        char const* button;
        bool GameSettings::*option;
        bool kept;
    } const kRows[] = {
        {"btn_aim_assist", &GameSettings::m_autoAim, true},
        {"btn_objective_marker", &GameSettings::m_objectiveArrow, true},
        {"btn_hit_mark", &GameSettings::m_hitMark, true},
        {"btn_grenade_aim", &GameSettings::m_autoAimGrenade, true},
        {"btn_blood", &GameSettings::m_dismemberment, true},
        {"btn_mute_kill_sounds", &GameSettings::m_muteKillSignAudio, false},
        {"btn_radar", &GameSettings::m_radar, true},
        {"btn_hints", &GameSettings::m_hints, true},
        {"btn_camera_recenter", &GameSettings::m_camRecenter, true},
    };
    std::vector<sample::AdvancedSwitch> const& switches = sample::AdvancedSwitches();
    ASSERT_EQ(switches.size(), std::size(kRows));
    // Alternate settings, so a mark showing another's setting or a fixed frame is told.
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        settings.get()->*kRows[i].option = i % 2 == 0;
    ShowAlone(manager->GetMenuByName("menu_Options", -2));
    Tap(*sample::FindButton(*sample::FindScreen(screens, "menu_Options"), "btn_advanced"));
    for (int i = 0; i < 4; ++i) {
        manager->Update(33);
        Frame();
    }
    ASSERT_EQ(Top(), sample::kAdvancedScreen);
    auto mark = [this, &screens](char const* name) {
        sample::MenuToggle const& t = sample::AdvancedMark(screens, name);
        auto const p = At(static_cast<int>(std::lround(kLeft + (t.x0 + t.x1) / 2.0f * kScale)),
                          static_cast<int>(std::lround((t.y0 + t.y1) / 2.0f * kScale)));
        auto const& c = sample::kMenuToggleOnColour;
        auto const& d = sample::kMenuToggleOffColour;
        return Near(p, {c[0], c[1], c[2]}, 8) ? std::string("on") : Near(p, {d[0], d[1], d[2]}, 8) ? std::string("off") : std::string("?");
    };
    auto marks = [&] {
        Frame();
        std::string all;
        for (sample::AdvancedSwitch const& w : switches)
            all += std::string(all.empty() ? "" : " ") + mark(w.mark);
        return all;
    };
    auto expected = [&] {
        std::string all;
        for (Row const& r : kRows)
            all += std::string(all.empty() ? "" : " ") + (settings.get()->*r.option ? "on" : "off");
        return all;
    };
    // The strips along the bottom of the buttons that have one ("-" for the others).
    auto strips = [&] {
        Frame();
        std::string all;
        for (sample::AdvancedSwitch const& w : switches) {
            std::string strip = "-";
            if (w.stateCommand) {
                sample::MenuButton const& b = sample::AdvancedButton(screens, w.button);
                float const y = static_cast<float>(b.y1 - sample::kMenuStateBottom) - sample::kMenuStateHeight / 2.0f;
                auto const p = At(static_cast<int>(std::lround(kLeft + (b.x0 + b.x1) / 2.0f * kScale)), static_cast<int>(std::lround(y * kScale)));
                auto const& c = sample::kMenuToggleOnColour;
                auto const& d = sample::kMenuToggleOffColour;
                strip = Near(p, {c[0], c[1], c[2]}, 8) ? "on" : Near(p, {d[0], d[1], d[2]}, 8) ? "off" : "?";
            }
            all += (all.empty() ? "" : " ") + strip;
        }
        return all;
    };
    auto expectedStrips = [&] {
        std::string all;
        for (std::size_t i = 0; i < std::size(kRows); ++i)
            all += std::string(all.empty() ? "" : " ") +
                   (!switches[i].stateCommand ? "-" : settings.get()->*kRows[i].option ? "on" : "off");
        return all;
    };
    EXPECT_EQ(marks(), expected()) << "as the screen shows";
    EXPECT_EQ(strips(), expectedStrips()) << "as the screen shows";
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(kRows[i].button);
        ASSERT_STREQ(switches[i].button, kRows[i].button);
        bool const before = settings.get()->*kRows[i].option;
        Tap(sample::AdvancedButton(screens, kRows[i].button));
        EXPECT_NE(settings.get()->*kRows[i].option, before);
        EXPECT_EQ(marks(), expected());
        EXPECT_EQ(strips(), expectedStrips());
    }
    GameSettings restored(dir.Path() + "/");
    ASSERT_TRUE(restored.LoadSettings());
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.button);
        EXPECT_EQ(restored.*r.option, r.kept ? settings.get()->*r.option : false);
    }
}

} // namespace
