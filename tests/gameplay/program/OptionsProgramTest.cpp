// The Options screen in the program, as a player uses it: the language chosen there changes the
// texts of the menus and marks the chosen language's button, the next start keeps it, and English
// brings the texts back. Each text is told by how wide the sample's label font draws it; each
// screen's buttons stand where its movie lays them out, "Back" in the window's corner. The volumes'
// and the look speed's steps move their sliders' fills, and the next start keeps them; the
// sounds' steps play the options sample at the volume set, until another button. Extreme takes
// the difficulty's frame only once the campaign is finished at Hard.
#include "gameplay/program/ProgramMenus.h"
#include "gameplay/program/ProgramProfile.h"
#include "gameplay/program/ProgramSound.h"
#include "Data/GameSettings.h"
#include "Data/Language.h"
#include "support/ProgramWindow.h"

#include "vntools/GameData.h"
#include "vntools/PixelFont.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vntest::optionsprogram {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using namespace programmenus;

std::vector<sample::MenuScreen> const& MainScreens()
{
    static std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    return screens;
}

std::vector<sample::MenuScreen> const& MultiplayerScreens()
{
    static std::vector<sample::MenuScreen> const screens = sample::MultiplayerMenuScreens();
    return screens;
}

std::vector<Labelled> MainMenuLabels()
{
    sample::MenuScreen const& start = Screen(MainScreens(), "menu_StartMenu");
    return {{&Button(start, "btn_campaign"), "play"}, {&Button(start, "btn_options"), "options"},
            {&Button(start, "btn_multiplayer"), "multiplayer"}};
}

std::vector<Labelled> OptionsLabels()
{
    return LabelsOf(Screen(MainScreens(), "menu_Options"),
                    {"btn_easy", "btn_hard", "btn_english", "btn_french", "btn_german", "lbl_sliderMusic", "btn_music", "btn_controls", "btn_back"});
}

// "Back" as the menus draw it on this window (window pixels).
double BackLeft()
{
    return DrawnAt(sample::BackAtCorner()).first;
}
double BackRight()
{
    return DrawnAt(sample::BackAtCorner()).second;
}
// The point of the stage a tap gives to land on that "Back".
int BackTapX()
{
    return static_cast<int>(std::lround(((BackLeft() + BackRight()) / 2 - WindowPicture::X(0)) / kScale));
}
int BackTapY()
{
    return (sample::kBackButtonY0 + sample::kBackButtonY1) / 2;
}

bool BackShown(WindowPicture const& s)
{
    int const y = WindowPicture::Y(BackTapY());
    return CloseColour(s.At(static_cast<int>(BackLeft()) + 8, y), sample::kMenuButtonColour, 20) &&
           CloseColour(s.At(static_cast<int>(BackRight()) - 8, y), sample::kMenuButtonColour, 20);
}

// The controls screen: its two rows' buttons and "Back", and none of the options' difficulty
// buttons (its look speed's label stands where "Easy" does, in the panel's colour).
bool ControlsShown(WindowPicture const& s)
{
    sample::MenuScreen const& controls = Screen(MainScreens(), "menu_Controls");
    for (char const* name : {"btn_invert", "btn_lefty"}) {
        sample::MenuButton const& b = Button(controls, name);
        int const r[4] = {b.x0, b.y0, b.x1, b.y1};
        if (!s.HasButton(r))
            return false;
    }
    sample::MenuButton const& easy = Button(Screen(MainScreens(), "menu_Options"), "btn_easy");
    int const r[4] = {easy.x0, easy.y0, easy.x1, easy.y1};
    return BackShown(s) && !s.HasButton(r);
}

// The chosen button's frame: the choice's colour just outside each of its four edges.
bool Framed(WindowPicture const& s, sample::MenuButton const& b)
{
    int const rim = sample::kMenuChoiceRim / 2;
    int const midX = (b.x0 + b.x1) / 2, midY = (b.y0 + b.y1) / 2;
    for (auto const& [x, y] : {std::pair{b.x0 - rim, midY}, {b.x1 + rim, midY}, {midX, b.y0 - rim}, {midX, b.y1 + rim}})
        if (!CloseColour(s.At(WindowPicture::X(x), WindowPicture::Y(y)), sample::kMenuChoiceColour, 30))
            return false;
    return true;
}

// The difficulty buttons that carry the frame, by name ("" for none).
std::string FramedDifficulties(WindowPicture const& s)
{
    std::string framed;
    for (char const* name : {"btn_easy", "btn_normal", "btn_hard", "btn_extreme"})
        if (Framed(s, Button(Screen(MainScreens(), "menu_Options"), name)))
            framed += (framed.empty() ? "" : " ") + std::string(name);
    return framed;
}

// A button's label struck through (the disabled look): the bar's colour along more than half of
// a row across its middle (the label's glyphs cover some of it).
bool StruckThrough(WindowPicture const& s, sample::MenuButton const& b)
{
    int const middle = (b.y0 + b.y1) / 2;
    int const x0 = WindowPicture::X(b.x0 + sample::kMenuStrikeInset + 2), x1 = WindowPicture::X(b.x1 - sample::kMenuStrikeInset - 2);
    int most = 0;
    for (int y = WindowPicture::Y(middle - sample::kMenuStrikeHeight / 2) + 1; y < WindowPicture::Y(middle + sample::kMenuStrikeHeight / 2); ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += CloseColour(s.At(x, y), sample::kMenuStrikeColour, 20) ? 1 : 0;
        most = std::max(most, n);
    }
    return most * 2 > x1 - x0;
}

bool OptionsShown(WindowPicture const& s)
{
    sample::MenuScreen const& options = Screen(MainScreens(), "menu_Options");
    for (char const* name : {"btn_english", "btn_french", "btn_german", "btn_easy"}) {
        sample::MenuButton const& b = Button(options, name);
        int const r[4] = {b.x0, b.y0, b.x1, b.y1};
        if (!s.HasButton(r))
            return false;
    }
    return BackShown(s) && !s.HasButton(kPlayButton);
}

// A slider's value as its fill shows it: how far the fill's colour reaches along the track's
// middle row, over the fill's full width (-1: no fill drawn, or no track around it).
double SliderShows(WindowPicture const& s, sample::MenuSlider const& slider)
{
    int const y = WindowPicture::Y((slider.y0 + slider.y1) / 2);
    int const start = WindowPicture::X(slider.x0 + 4);
    auto const fill = [&](int x) { return CloseColour(s.At(x, y), sample::kMenuSliderFillColour, 30); };
    if (!CloseColour(s.At(WindowPicture::X(slider.x0 + 2), y), sample::kMenuSliderTrackColour, 20) ||
        !CloseColour(s.At(WindowPicture::X(slider.x1 - 3), y), sample::kMenuSliderTrackColour, 20))
        return -1;
    if (!fill(start + 1))
        return CloseColour(s.At(start + 1, y), sample::kMenuSliderTrackColour, 20) ? 0 : -1;
    int end = start + 1;
    while (end < WindowPicture::kWidth && fill(end + 1))
        ++end;
    return (end + 1 - start) / ((slider.x1 - slider.x0 - 8) * kScale);
}

sample::MenuSlider const& SliderOf(sample::MenuScreen const& screen, char const* name)
{
    for (sample::MenuSlider const& s : screen.sliders)
        if (s.name == name)
            return s;
    std::abort();
}

// One step of a slider apart on the window: the fill's end a fraction of a step from it.
bool AtValue(double shown, double value)
{
    return shown >= 0 && std::abs(shown - value) < sample::kMenuSliderStep / 4;
}

class OptionsProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
        StartAtTheMainMenu();
    }
    void TearDown() override { mWindow.Stop(); }

    void StartAtTheMainMenu()
    {
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, mEnvironment)) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    }

    // The main menu with its texts in the language (the frame read again a moment later, so a
    // screen drawn in the middle of its change is not taken for it).
    void ExpectMainMenuIn(std::string const& language)
    {
        auto const shown = [&](WindowPicture const& s) { return MainMenuShown(s) && Misread(s, MainMenuLabels(), language).empty(); };
        bool const ok = mWindow.WaitFor(60s, shown);
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        if (!ok || !shown(s))
            mWindow.Keep(s, "options-main-menu-" + language);
        ASSERT_TRUE(ok) << "the main menu's texts are not in \"" << language << "\":" << Misread(s, MainMenuLabels(), language)
                        << "\n" << mWindow.ConsoleTail();
        EXPECT_EQ(Misread(s, MainMenuLabels(), language), "") << "a later frame";
        EXPECT_EQ(Misaligned(s, Screen(MainScreens(), "menu_StartMenu")), "") << language;
    }

    // From the main menu to Options, its texts in the language.
    void OpenOptionsIn(std::string const& language)
    {
        auto const shown = [&](WindowPicture const& s) { return OptionsShown(s) && Misread(s, OptionsLabels(), language).empty(); };
        bool const ok = mWindow.TapInUntil(kOptionsButton, MainMenuShown, shown, 120s, 45s);
        WindowPicture const s = mWindow.Read();
        ASSERT_TRUE(ok) << "Options did not show its texts in \"" << language << "\":" << Misread(s, OptionsLabels(), language)
                        << "\n" << mWindow.ConsoleTail();
        EXPECT_EQ(Misaligned(s, Screen(MainScreens(), "menu_Options")), "") << language;
    }

    // On Options in `from`, a tap on a language's button: its texts, with that button marked.
    void Choose(char const* buttonName, std::string const& from, std::string const& to)
    {
        sample::MenuButton const& b = Button(Screen(MainScreens(), "menu_Options"), buttonName);
        auto const in = [](std::string const& language) {
            return [language](WindowPicture const& s) { return OptionsShown(s) && Misread(s, OptionsLabels(), language).empty(); };
        };
        bool const ok = mWindow.TapUntil((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, in(from), in(to), 120s, 45s);
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        if (ok)
            mWindow.Show(("options-" + to).c_str());
        ASSERT_TRUE(ok) << buttonName << " did not put the options' texts in \"" << to << "\":" << Misread(s, OptionsLabels(), to)
                        << "\n" << mWindow.ConsoleTail();
        EXPECT_EQ(Misread(s, OptionsLabels(), to), "") << "a later frame";
    }

    void BackToTheMainMenu()
    {
        ASSERT_TRUE(mWindow.TapUntil(BackTapX(), BackTapY(), OptionsShown, MainMenuShown, 120s, 45s))
            << "Back did not lead from Options to the main menu\n" << mWindow.ConsoleTail();
    }

    // On a screen that `shown` tells, a tap on a slider's step button: its fill moves from
    // `from` to `to` (the tap again only while the fill still stands at `from`).
    void StepSlider(sample::MenuScreen const& screen, char const* buttonName, char const* sliderName, double from, double to,
                    std::function<bool(WindowPicture const&)> const& shown)
    {
        sample::MenuButton const& b = Button(screen, buttonName);
        sample::MenuSlider const& slider = SliderOf(screen, sliderName);
        auto const at = [&](double v) { return [&, v](WindowPicture const& s) { return shown(s) && AtValue(SliderShows(s, slider), v); }; };
        bool const ok = mWindow.TapUntil((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, at(from), at(to), 60s, 20s);
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        if (!ok || !at(to)(s))
            mWindow.Keep(s, std::string("options-") + buttonName);
        ASSERT_TRUE(ok) << buttonName << " did not move " << sliderName << " from " << from << " to " << to << ": it shows "
                        << SliderShows(s, slider) << "\n" << mWindow.ConsoleTail();
        EXPECT_TRUE(AtValue(SliderShows(s, slider), to)) << buttonName << ", a later frame: " << SliderShows(s, slider);
    }

    // The slider shows the value, on a later frame too.
    void ExpectSlider(sample::MenuScreen const& screen, char const* sliderName, double value,
                      std::function<bool(WindowPicture const&)> const& shown, char const* when)
    {
        sample::MenuSlider const& slider = SliderOf(screen, sliderName);
        auto const at = [&](WindowPicture const& s) { return shown(s) && AtValue(SliderShows(s, slider), value); };
        bool const ok = mWindow.WaitFor(30s, at);
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        ASSERT_TRUE(ok) << sliderName << " " << when << ": it shows " << SliderShows(s, slider) << ", not " << value << "\n"
                        << mWindow.ConsoleTail();
        EXPECT_TRUE(AtValue(SliderShows(s, slider), value)) << sliderName << " " << when << ", a later frame";
    }

    void OpenControls()
    {
        sample::MenuButton const& open = Button(Screen(MainScreens(), "menu_Options"), "btn_controls");
        ASSERT_TRUE(mWindow.TapUntil((open.x0 + open.x1) / 2, (open.y0 + open.y1) / 2, OptionsShown, ControlsShown, 120s, 45s))
            << "Controls did not show its screen\n" << mWindow.ConsoleTail();
    }

    void Restart()
    {
        EXPECT_EQ(mWindow.Stop(), 0);
        ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    }

    ProgramWindow mWindow;
    // The device's language is English: the menus start in it.
    std::map<std::string, std::string> mEnvironment = {
        {"LANG", "en_GB.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}};
};

// French, then German, chosen on Options: the main menu's and the options' texts are in it and
// its own button carries the mark; the next start keeps it; English brings every text back.
TEST_F(OptionsProgram, TheLanguageChosenChangesTheMenusTextsMarksItsButtonAndIsKept)
{
    if (HasFatalFailure())
        return;
    // The texts told apart: each language's "Play" and marked button drawn at its own width.
    for (auto const& [a, b] : {std::pair{"en", "fr"}, std::pair{"fr", "de"}, std::pair{"de", "en"}}) {
        EXPECT_GT(std::abs(LabelWidth(MenuText(a, "play")) - LabelWidth(MenuText(b, "play"))), 2 * kWidthTolerance) << a << " " << b;
        for (char const* key : {"lang_en", "lang_fr", "lang_de"})
            if (MenuText(a, key) != MenuText(b, key))
                EXPECT_GT(std::abs(LabelWidth(MenuText(a, key)) - LabelWidth(MenuText(b, key))), 2 * kWidthTolerance) << key;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMainMenuIn("en"));
    mWindow.Show("options-main-menu-en");
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    ASSERT_NO_FATAL_FAILURE(Choose("btn_french", "en", "fr"));
    ASSERT_NO_FATAL_FAILURE(BackToTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(ExpectMainMenuIn("fr"));
    mWindow.Show("options-main-menu-fr");

    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("fr"));
    ASSERT_NO_FATAL_FAILURE(Choose("btn_german", "fr", "de"));
    ASSERT_NO_FATAL_FAILURE(BackToTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(ExpectMainMenuIn("de"));

    // The next start, on an English device, comes up in the chosen language.
    EXPECT_EQ(mWindow.Stop(), 0);
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(ExpectMainMenuIn("de"));

    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("de"));
    ASSERT_NO_FATAL_FAILURE(Choose("btn_english", "de", "en"));
    ASSERT_NO_FATAL_FAILURE(BackToTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(ExpectMainMenuIn("en"));
}

// The multiplayer screen's buttons, "Back" among them, where its movie lays them out; its
// "Back" leads to the main menu, whose buttons stand in their places again.
TEST_F(OptionsProgram, TheMultiplayerScreensButtonsStandWhereItsMovieLaysThemOut)
{
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(mWindow.TapInUntil(kMultiplayerButton, MainMenuShown, [](WindowPicture const& s) { return MultiplayerShown(s) && BackShown(s); }))
        << "Multiplayer did not show its screen\n" << mWindow.ConsoleTail();
    mWindow.Run(300ms);
    WindowPicture const s = mWindow.Read();
    std::string const wrong = Misaligned(s, Screen(MultiplayerScreens(), "menu_multiplayerstart"));
    if (!wrong.empty())
        mWindow.Keep(s, "options-multiplayer-misaligned");
    EXPECT_EQ(wrong, "");
    ASSERT_TRUE(mWindow.TapUntil(BackTapX(), BackTapY(), MultiplayerShown, MainMenuShown, 120s, 45s))
        << "Back did not lead from the multiplayer screen to the main menu\n" << mWindow.ConsoleTail();
    ASSERT_NO_FATAL_FAILURE(ExpectMainMenuIn("en"));
}

// Options' "Controls": the controls screen's buttons, "Back" among them, where its movie lays
// them out and each label in its text; its "Back" leads back to Options.
TEST_F(OptionsProgram, TheControlsScreensButtonsStandWhereItsMovieLaysThemOut)
{
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    sample::MenuScreen const& controls = Screen(MainScreens(), "menu_Controls");
    sample::MenuButton const& open = Button(Screen(MainScreens(), "menu_Options"), "btn_controls");
    ASSERT_TRUE(mWindow.TapUntil((open.x0 + open.x1) / 2, (open.y0 + open.y1) / 2, OptionsShown, ControlsShown, 120s, 45s))
        << "Controls did not show its screen\n" << mWindow.ConsoleTail();
    // A later frame, so that a screen still fading in is not taken for it.
    mWindow.Run(300ms);
    WindowPicture const s = mWindow.Read();
    std::string const wrong = Misaligned(s, controls);
    std::string const misread = Misread(s, LabelsOf(controls, {"lbl_sensitivity", "btn_invert", "btn_lefty", "btn_back"}), "en");
    if (!wrong.empty() || !misread.empty())
        mWindow.Keep(s, "options-controls-misaligned");
    mWindow.Show("options-controls");
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(misread, "");
    ASSERT_TRUE(mWindow.TapUntil(BackTapX(), BackTapY(), ControlsShown, OptionsShown, 120s, 45s))
        << "Back did not lead from the controls to Options\n" << mWindow.ConsoleTail();
}

// A difficulty tapped on Options carries the choice's frame, and only it; the frame moves with
// the next tap, and Options opened again from the main menu still shows it.
TEST_F(OptionsProgram, TheChosenDifficultyIsMarkedAndTheMarkMovesWithTheChoice)
{
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    sample::MenuScreen const& options = Screen(MainScreens(), "menu_Options");
    for (char const* name : {"btn_hard", "btn_easy"}) {
        sample::MenuButton const& b = Button(options, name);
        auto const marked = [name](WindowPicture const& s) { return OptionsShown(s) && FramedDifficulties(s) == name; };
        bool const ok = mWindow.TapUntil((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, OptionsShown, marked, 60s, 20s);
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        if (!ok || !marked(s))
            mWindow.Keep(s, std::string("options-difficulty-") + name);
        ASSERT_TRUE(ok) << name << " is not the one difficulty framed: \"" << FramedDifficulties(s) << "\"\n" << mWindow.ConsoleTail();
        EXPECT_EQ(FramedDifficulties(s), name) << "a later frame";
        EXPECT_EQ(Misaligned(s, options), "") << name;
    }
    mWindow.Show("options-difficulty-easy");
    ASSERT_NO_FATAL_FAILURE(BackToTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    mWindow.Run(300ms);
    EXPECT_EQ(FramedDifficulties(mWindow.Read()), "btn_easy") << "Options opened again";
}

// Extreme, the fourth difficulty, is struck through and refuses the choice's frame, which stays
// on Hard, until the player has finished the campaign at Hard (his saved game says so); then it
// is drawn plain and takes the frame from Hard.
TEST_F(OptionsProgram, ExtremeTakesTheChoiceOnlyOnceTheCampaignIsFinishedAtHard)
{
    if (HasFatalFailure())
        return;
    sample::MenuScreen const& options = Screen(MainScreens(), "menu_Options");
    sample::MenuButton const& hard = Button(options, "btn_hard");
    sample::MenuButton const& extreme = Button(options, "btn_extreme");
    auto const tapUntil = [this](sample::MenuButton const& b, std::function<bool(WindowPicture const&)> const& after) {
        return mWindow.TapUntil((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, OptionsShown, after, 60s, 20s);
    };
    auto const framed = [](char const* name) {
        return [name](WindowPicture const& s) { return OptionsShown(s) && FramedDifficulties(s) == name; };
    };
    for (bool const finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished at Hard" : "not finished");
        if (finished) {
            mWindow.Stop();
            // The saved game of an English player who has finished the campaign at Hard.
            vntools::gamedata::SaveGameValues save;
            save.language = LANGUAGE_EN;
            save.hardUnlocked = true;
            ASSERT_TRUE(programprofile::WriteSaveWithXp(mWindow.HomeFolder(), 0, save));
            ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
        }
        ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
        bool const drawn = mWindow.WaitFor(20s, [&](WindowPicture const& s) { return OptionsShown(s) && StruckThrough(s, extreme) != finished; });
        WindowPicture s = mWindow.Read();
        if (!drawn)
            mWindow.Keep(s, finished ? "options-extreme-still-struck" : "options-extreme-not-struck");
        ASSERT_TRUE(drawn) << "Extreme is " << (StruckThrough(s, extreme) ? "struck through" : "drawn plain") << "\n"
                           << mWindow.ConsoleTail();
        ASSERT_TRUE(tapUntil(hard, framed("btn_hard"))) << "Hard did not take the frame: \"" << FramedDifficulties(mWindow.Read())
                                                        << "\"\n" << mWindow.ConsoleTail();
        if (finished) {
            ASSERT_TRUE(tapUntil(extreme, framed("btn_extreme")))
                << "Extreme did not take the frame: \"" << FramedDifficulties(mWindow.Read()) << "\"\n" << mWindow.ConsoleTail();
            mWindow.Show("options-extreme-chosen");
        } else {
            // Tapped, and again after a while: the frame stays on Hard.
            for (int tap = 0; tap < 2; ++tap) {
                ASSERT_TRUE(mWindow.Tap((extreme.x0 + extreme.x1) / 2, (extreme.y0 + extreme.y1) / 2));
                mWindow.Run(1500ms);
                s = mWindow.Read();
                EXPECT_EQ(FramedDifficulties(s), "btn_hard") << "a tap on the struck Extreme moved the frame";
                EXPECT_TRUE(StruckThrough(s, extreme));
            }
            mWindow.Show("options-extreme-refused");
        }
        mWindow.Run(300ms);
        s = mWindow.Read();
        EXPECT_EQ(FramedDifficulties(s), finished ? "btn_extreme" : "btn_hard") << "a later frame";
        EXPECT_EQ(Misaligned(s, options), "");
    }
}

// "-" and "+" beside Music and Sounds: each step moves its own slider's fill by a step and
// leaves the other's; both settings are kept by the next start, which shows them on Options.
TEST_F(OptionsProgram, TheVolumesStepsMoveTheirSlidersAndTheNextStartKeepsThem)
{
    if (HasFatalFailure())
        return;
    sample::MenuScreen const& options = Screen(MainScreens(), "menu_Options");
    GameSettings const defaults;
    double const music = defaults.m_musicVolume / 100.0, sounds = defaults.m_sfxVolume / 100.0;
    // The settings' own values, not the movie's, are what the sliders show when Options opens.
    ASSERT_GE(std::min(music, sounds), 2 * sample::kMenuSliderStep);
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    ASSERT_NO_FATAL_FAILURE(ExpectSlider(options, "sliderMusic", music, OptionsShown, "as Options opens"));
    ASSERT_NO_FATAL_FAILURE(ExpectSlider(options, "sliderSounds", sounds, OptionsShown, "as Options opens"));
    double const step = sample::kMenuSliderStep;
    struct Step {
        char const* button;
        char const* slider;
        char const* other;
        double from, to, otherAt;
    };
    for (Step const& st : {Step{"btn_less_sliderMusic", "sliderMusic", "sliderSounds", music, music - step, sounds},
                           Step{"btn_less_sliderMusic", "sliderMusic", "sliderSounds", music - step, music - 2 * step, sounds},
                           Step{"btn_more_sliderMusic", "sliderMusic", "sliderSounds", music - 2 * step, music - step, sounds},
                           Step{"btn_less_sliderSounds", "sliderSounds", "sliderMusic", sounds, sounds - step, music - step},
                           Step{"btn_less_sliderSounds", "sliderSounds", "sliderMusic", sounds - step, sounds - 2 * step, music - step},
                           Step{"btn_more_sliderSounds", "sliderSounds", "sliderMusic", sounds - 2 * step, sounds - step, music - step}}) {
        ASSERT_NO_FATAL_FAILURE(StepSlider(options, st.button, st.slider, st.from, st.to, OptionsShown));
        EXPECT_TRUE(AtValue(SliderShows(mWindow.Read(), SliderOf(options, st.other)), st.otherAt)) << st.button << " moved " << st.other;
    }
    mWindow.Show("options-volumes");
    ASSERT_NO_FATAL_FAILURE(BackToTheMainMenu());

    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    ASSERT_NO_FATAL_FAILURE(ExpectSlider(options, "sliderMusic", music - step, OptionsShown, "after a restart"));
    ASSERT_NO_FATAL_FAILURE(ExpectSlider(options, "sliderSounds", sounds - step, OptionsShown, "after a restart"));
}

// The controls screen's look speed: "+" moves its slider's fill a step up, and the next start
// shows it there.
TEST_F(OptionsProgram, TheLookSpeedsPlusMovesItsSliderAndTheNextStartKeepsIt)
{
    if (HasFatalFailure())
        return;
    sample::MenuScreen const& controls = Screen(MainScreens(), "menu_Controls");
    double const speed = GameSettings().m_cameraSpeed / 100.0;
    ASSERT_LE(speed, 1 - sample::kMenuSliderStep);
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    ASSERT_NO_FATAL_FAILURE(OpenControls());
    ASSERT_NO_FATAL_FAILURE(ExpectSlider(controls, sample::kControlsSpeedSlider, speed, ControlsShown, "as Controls opens"));
    ASSERT_NO_FATAL_FAILURE(StepSlider(controls, "btn_more_sensitivity", sample::kControlsSpeedSlider, speed,
                                       speed + sample::kMenuSliderStep, ControlsShown));
    mWindow.Show("options-look-speed");
    ASSERT_TRUE(mWindow.TapUntil(BackTapX(), BackTapY(), ControlsShown, OptionsShown, 120s, 45s))
        << "Back did not lead from the controls to Options\n" << mWindow.ConsoleTail();
    ASSERT_NO_FATAL_FAILURE(BackToTheMainMenu());

    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    ASSERT_NO_FATAL_FAILURE(OpenControls());
    ASSERT_NO_FATAL_FAILURE(ExpectSlider(controls, sample::kControlsSpeedSlider, speed + sample::kMenuSliderStep, ControlsShown,
                                         "after a restart"));
}

// The options screens with the program's sound output streamed to a file.
class OptionsSoundProgram : public OptionsProgram {
protected:
    OptionsSoundProgram() { mEnvironment["VN_SOUND_CAPTURE"] = mCapture; }

    struct Heard {
        double share = -1;  // of the windows with the sample's tone
        double power = 0;   // the tone's mean power over them all
    };

    // What was heard over `span` once `settle` has passed (the output's lag, a volume's fade).
    Heard Listen(std::chrono::milliseconds settle, std::chrono::milliseconds span)
    {
        mWindow.Run(settle);
        std::size_t const from = programsound::Captured(mCapture).size() / 2;
        mWindow.Run(span);
        std::vector<std::int16_t> const s = programsound::Captured(mCapture);
        constexpr std::size_t kWindow = 2048;
        Heard h;
        int windows = 0, heard = 0;
        for (std::size_t at = from; at + kWindow <= s.size() / 2; at += kWindow, ++windows) {
            heard += sampletest::ToneHeard(s, at, kWindow, mTone, {0.8, 0.9, 1.12, 1.25}) ? 1 : 0;
            h.power += sampletest::TonePower(s, at, kWindow, mTone);
        }
        if (windows) {
            h.share = double(heard) / windows;
            h.power /= windows;
        }
        return h;
    }

    std::string const mCapture = mWindow.Root() + "/sound.raw";
    double const mTone = programsound::FileTone("data/sounds/options_sample.wav");
};

// Each step of the sounds' volume loops the options sample at the volume just set (two steps
// down, as much quieter as the gain's square); a step of the music's volume silences it, the
// next step of the sounds' plays it again and Back silences it on the way to the main menu.
TEST_F(OptionsSoundProgram, TheSoundsStepsLoopTheOptionsSampleAtTheirVolumeUntilAnotherButton)
{
    if (HasFatalFailure())
        return;
    ASSERT_NEAR(mTone, sample::kOptionsSampleTone, 5.0);
    sample::MenuScreen const& options = Screen(MainScreens(), "menu_Options");
    std::string const less = std::string("btn_less_") + sample::kOptionsSoundsSlider;
    std::string const more = std::string("btn_more_") + sample::kOptionsSoundsSlider;
    double const sounds = GameSettings().m_sfxVolume / 100.0, music = GameSettings().m_musicVolume / 100.0;
    double const step = sample::kMenuSliderStep;
    ASSERT_GE(sounds, 3 * step);
    ASSERT_NO_FATAL_FAILURE(OpenOptionsIn("en"));
    Heard const opened = Listen(400ms, 1500ms);
    std::printf("as Options opens: %.2f of the windows\n", opened.share);
    ASSERT_GE(opened.share, 0) << "no sound output was captured";
    EXPECT_LT(opened.share, 0.1) << "the sample plays before a step";

    ASSERT_NO_FATAL_FAILURE(StepSlider(options, less.c_str(), sample::kOptionsSoundsSlider, sounds, sounds - step, OptionsShown));
    // The group's gain fades to the new volume over a second and a half.
    Heard const loud = Listen(2000ms, 1500ms);
    std::printf("a step down: %.2f of the windows, power %.0f\n", loud.share, loud.power);
    EXPECT_GT(loud.share, 0.9) << "the sounds' step did not play the sample";

    ASSERT_NO_FATAL_FAILURE(
        StepSlider(options, less.c_str(), sample::kOptionsSoundsSlider, sounds - step, sounds - 2 * step, OptionsShown));
    ASSERT_NO_FATAL_FAILURE(
        StepSlider(options, less.c_str(), sample::kOptionsSoundsSlider, sounds - 2 * step, sounds - 3 * step, OptionsShown));
    Heard const quiet = Listen(2000ms, 1500ms);
    std::printf("three steps down: %.2f of the windows, power %.0f\n", quiet.share, quiet.power);
    EXPECT_GT(quiet.share, 0.9) << "the sample stopped after the next steps";
    double const expected = std::pow((sounds - 3 * step) / (sounds - step), 2.0);
    ASSERT_GT(loud.power, 0);
    EXPECT_NEAR(quiet.power / loud.power, expected, expected * 0.2) << "the sample does not follow the volume set";

    std::string const musicLess = std::string("btn_less_sliderMusic");
    ASSERT_NO_FATAL_FAILURE(StepSlider(options, musicLess.c_str(), "sliderMusic", music, music - step, OptionsShown));
    Heard const other = Listen(600ms, 1500ms);
    std::printf("after the music's step: %.2f of the windows\n", other.share);
    EXPECT_LT(other.share, 0.1) << "the music's step left the sample playing";

    ASSERT_NO_FATAL_FAILURE(
        StepSlider(options, more.c_str(), sample::kOptionsSoundsSlider, sounds - 3 * step, sounds - 2 * step, OptionsShown));
    Heard const again = Listen(2000ms, 1500ms);
    std::printf("a step up: %.2f of the windows\n", again.share);
    EXPECT_GT(again.share, 0.9) << "the sounds' step did not play the sample again";

    ASSERT_NO_FATAL_FAILURE(BackToTheMainMenu());
    Heard const back = Listen(600ms, 1500ms);
    std::printf("back in the main menu: %.2f of the windows\n", back.share);
    EXPECT_LT(back.share, 0.1) << "the sample plays on past Options";
}

} // namespace
} // namespace vntest::optionsprogram
