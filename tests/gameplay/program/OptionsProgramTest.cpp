// The Options screen in the program, as a player uses it: the language chosen there changes the
// texts of the menus and marks the chosen language's button, the next start keeps it, and English
// brings the texts back. Each text is told by how wide the sample's label font draws it; each
// screen's buttons stand where its movie lays them out, "Back" in the window's corner.
#include "support/ProgramWindow.h"

#include "vntools/GameData.h"
#include "vntools/PixelFont.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace vntest::optionsprogram {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

// Window pixels a stage pixel covers.
constexpr double kScale = double(WindowPicture::kHeight) / sample::kMenuStageHeight;
// A label's drawn width may differ from the computed one by an edge pixel of the font at each end.
constexpr double kWidthTolerance = 4;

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

sample::MenuScreen const& Screen(std::vector<sample::MenuScreen> const& screens, char const* name)
{
    sample::MenuScreen const* s = sample::FindScreen(screens, name);
    if (!s)
        std::abort();
    return *s;
}

sample::MenuButton const& Button(sample::MenuScreen const& screen, char const* name)
{
    sample::MenuButton const* b = sample::FindButton(screen, name);
    if (!b)
        std::abort();
    return *b;
}

// The menu table's text of a key in a language ("en", "fr", "de").
std::string MenuText(std::string const& language, std::string const& key)
{
    std::vector<vntools::gamedata::Table> const tables = vntools::gamedata::DefaultStringTables(language);
    for (vntools::gamedata::Text const& t : tables.at(0).texts)
        if (t.name == key)
            return t.text;
    ADD_FAILURE() << "no menu text " << key;
    return {};
}

std::u32string Decode(std::string const& utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char const c = static_cast<unsigned char>(utf8[i]);
        int const n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        char32_t code = n == 1 ? c : c & (0x3f >> (n - 1));
        for (int k = 1; k < n && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        out.push_back(code);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// How wide the sample's label font draws a text on a button's label (stage pixels, from its
// first lit column to its last). The label's font is drawn at the whole number of window pixels
// its height comes to, a font pixel that size over the em's pixels; each glyph advances its
// width and a column, rounded to whole pixels as hinted text is.
double LabelWidth(std::string const& text)
{
    static vntools::fonts::PixelFont const font = vntools::fonts::SamplePixelFont();
    double const pixel = std::floor(sample::kMenuLabelHeight * kScale) / font.emPixels;
    double pen = 0, first = 1e9, last = -1e9;
    for (char32_t const c : Decode(text)) {
        auto const g = std::find_if(font.glyphs.begin(), font.glyphs.end(), [c](auto const& g) { return g.code == c; });
        if (g == font.glyphs.end()) {
            ADD_FAILURE() << "the sample font has no glyph " << static_cast<unsigned>(c) << " of \"" << text << "\"";
            continue;
        }
        // A glyph's own width, when it gives one, else its longest row.
        int width = g->width;
        if (width < 0)
            for (std::string const& row : g->rows)
                width = std::max(width, static_cast<int>(row.size()));
        for (auto const& [column, row] : vntools::fonts::GlyphPixels(*g)) {
            first = std::min(first, pen + column * pixel);
            last = std::max(last, pen + (column + 1) * pixel);
        }
        pen += std::round((width + 1) * pixel);
    }
    return first > last ? 0 : (last - first) / kScale;
}

// Where the menus draw a button on this window (window pixels: left, right): "Back", on a
// window wider than the stage, as far from the window's left edge as its movie lays it out
// from the stage's; the others where the stage puts them.
std::pair<double, double> DrawnAt(sample::MenuButton const& b)
{
    if (b.name == "btn_back")
        return {b.x0 * kScale, b.x1 * kScale};
    return {WindowPicture::X(b.x0), WindowPicture::X(b.x1)};
}

// The width of the white text inside a button (stage pixels; 0: none), clear of a choice's frame.
double Drawn(WindowPicture const& s, sample::MenuButton const& b)
{
    auto const [left, right] = DrawnAt(b);
    int first = -1, last = -1;
    for (int x = static_cast<int>(left) + 3; x < static_cast<int>(right) - 3; ++x)
        for (int y = WindowPicture::Y(b.y0 + 2); y < WindowPicture::Y(b.y1 - 2); ++y)
            if (CloseColour(s.At(x, y), {255, 255, 255}, 60)) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return first < 0 ? 0 : (last - first + 1) / kScale;
}

// A button and the key of the text it carries.
struct Labelled {
    sample::MenuButton const* button;
    std::string key;
};

std::vector<Labelled> MainMenuLabels()
{
    sample::MenuScreen const& start = Screen(MainScreens(), "menu_StartMenu");
    return {{&Button(start, "btn_campaign"), "play"}, {&Button(start, "btn_options"), "options"},
            {&Button(start, "btn_multiplayer"), "multiplayer"}};
}

std::vector<Labelled> OptionsLabels()
{
    sample::MenuScreen const& options = Screen(MainScreens(), "menu_Options");
    std::vector<Labelled> out;
    for (char const* name : {"btn_easy", "btn_hard", "btn_english", "btn_french", "btn_german", "lbl_sliderMusic", "btn_music", "btn_controls", "btn_back"})
        out.push_back({&Button(options, name), Button(options, name).textId});
    return out;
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

// Every label of the list drawn as wide as the language's text of it; else what differs.
std::string Misread(WindowPicture const& s, std::vector<Labelled> const& labels, std::string const& language)
{
    std::string wrong;
    for (Labelled const& l : labels) {
        std::string const text = MenuText(language, l.key);
        double const wide = LabelWidth(text);
        double const drawn = Drawn(s, *l.button);
        if (std::abs(drawn - wide) > kWidthTolerance)
            wrong += " " + l.button->name + " " + std::to_string(std::lround(drawn)) + " wide, \"" + text + "\" " + std::to_string(std::lround(wide)) + ";";
    }
    return wrong;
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

// The faults of a screen's buttons against where its movie lays them out: the left and right
// ends of each one's colour along a row above its label (window pixels), "Back" in the
// window's corner; empty when every one stands in its place.
std::string Misaligned(WindowPicture const& s, sample::MenuScreen const& screen)
{
    std::string wrong;
    auto const button = [&s](int x, int y) {
        return x >= 0 && x < WindowPicture::kWidth && CloseColour(s.At(x, y), sample::kMenuButtonColour, 20);
    };
    for (sample::MenuButton const& b : screen.buttons) {
        if (b.command.empty() && b.method.empty())
            continue;  // a label on the panel
        auto const [left, right] = DrawnAt(b);
        int const y = WindowPicture::Y(b.y0 + 3);
        int l = static_cast<int>(std::lround(left)) + 6, r = static_cast<int>(std::lround(right)) - 7;
        if (!button(l, y) || !button(r, y)) {
            wrong += " " + b.name + " not drawn at " + std::to_string(l) + ".." + std::to_string(r) + ";";
            continue;
        }
        while (button(l - 1, y))
            --l;
        while (button(r + 1, y))
            ++r;
        if (std::abs(l - left) > 2 || std::abs(r + 1 - right) > 2)
            wrong += " " + b.name + " at " + std::to_string(l) + ".." + std::to_string(r + 1) + ", laid out at " +
                     std::to_string(std::lround(left)) + ".." + std::to_string(std::lround(right)) + ";";
    }
    return wrong;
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
        // The device's language is English: the menus start in it.
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {{"LANG", "en_GB.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}))
            << mWindow.WhyNot();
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

    ProgramWindow mWindow;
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

} // namespace
} // namespace vntest::optionsprogram
