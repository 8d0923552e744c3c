#pragma once
// The sample's menu screens as the program draws them: each label told by how wide the sample's
// pixel font draws its text, each button where its movie lays it out ("Back" in the window's
// corner).
#include "support/ProgramWindow.h"

#include "vntools/GameData.h"
#include "vntools/PixelFont.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vntest::programmenus {

namespace sample = vntools::sample;

// Window pixels a stage pixel covers.
inline constexpr double kScale = double(WindowPicture::kHeight) / sample::kMenuStageHeight;
// A label's drawn width may differ from the computed one by an edge pixel of the font at each end.
inline constexpr double kWidthTolerance = 4;

// Buttons of the way to a local match as the window shows them: the local match on the
// multiplayer screen, Host on the next, the lobby's Start.
inline constexpr int kLocalMatch[4] = {330, 220, 630, 290};
inline constexpr int kHost[4] = {330, 220, 630, 290};
inline constexpr int kLobbyStart[4] = {330, 300, 630, 370};

// A screen of the list and a button of a screen by name (the sample has them all).
inline sample::MenuScreen const& Screen(std::vector<sample::MenuScreen> const& screens, char const* name)
{
    sample::MenuScreen const* s = sample::FindScreen(screens, name);
    if (!s)
        std::abort();
    return *s;
}

inline sample::MenuButton const& Button(sample::MenuScreen const& screen, char const* name)
{
    sample::MenuButton const* b = sample::FindButton(screen, name);
    if (!b)
        std::abort();
    return *b;
}

// The menu table's text of a key in a language ("en", "fr", "de").
inline std::string MenuText(std::string const& language, std::string const& key)
{
    std::vector<vntools::gamedata::Table> const tables = vntools::gamedata::DefaultStringTables(language);
    for (vntools::gamedata::Text const& t : tables.at(0).texts)
        if (t.name == key)
            return t.text;
    ADD_FAILURE() << "no menu text " << key;
    return {};
}

inline std::u32string Decode(std::string const& utf8)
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
inline double LabelWidth(std::string const& text)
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
// from the stage's; the others where the stage puts them. The in-game movie's "Back" stays at
// its stage place (backAtCorner false): the movie loaded last, the HUD's, anchors none.
inline std::pair<double, double> DrawnAt(sample::MenuButton const& b, bool backAtCorner = true)
{
    if (backAtCorner && b.name == "btn_back")
        return {b.x0 * kScale, b.x1 * kScale};
    return {WindowPicture::X(b.x0), WindowPicture::X(b.x1)};
}

// The width of the white text inside a button (stage pixels; 0: none), clear of a choice's frame.
inline double Drawn(WindowPicture const& s, sample::MenuButton const& b, bool backAtCorner = true)
{
    auto const [left, right] = DrawnAt(b, backAtCorner);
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

// A button and the key of the text it carries (none: the label keeps its movie's text).
struct Labelled {
    sample::MenuButton const* button;
    std::string key;
};

// Every label of the list drawn as wide as the language's text of it; else what differs.
inline std::string Misread(WindowPicture const& s, std::vector<Labelled> const& labels, std::string const& language,
                           bool backAtCorner = true)
{
    std::string wrong;
    for (Labelled const& l : labels) {
        std::string const text = l.key.empty() ? l.button->label : MenuText(language, l.key);
        double const wide = LabelWidth(text);
        double const drawn = Drawn(s, *l.button, backAtCorner);
        if (std::abs(drawn - wide) > kWidthTolerance)
            wrong += " " + l.button->name + " " + std::to_string(std::lround(drawn)) + " wide, \"" + text + "\" " + std::to_string(std::lround(wide)) + ";";
    }
    return wrong;
}

// The named buttons of a screen, each with its own key.
inline std::vector<Labelled> LabelsOf(sample::MenuScreen const& screen, std::vector<char const*> const& names)
{
    std::vector<Labelled> out;
    for (char const* name : names)
        out.push_back({&Button(screen, name), Button(screen, name).textId});
    return out;
}

// The faults of a screen's buttons against where its movie lays them out: the left and right
// ends of each one's colour along a row above its label (window pixels), "Back" in the
// window's corner; empty when every one stands in its place.
inline std::string Misaligned(WindowPicture const& s, sample::MenuScreen const& screen, bool backAtCorner = true)
{
    std::string wrong;
    auto const button = [&s](int x, int y) {
        return x >= 0 && x < WindowPicture::kWidth && CloseColour(s.At(x, y), sample::kMenuButtonColour, 20);
    };
    for (sample::MenuButton const& b : screen.buttons) {
        if (b.command.empty() && b.method.empty())
            continue;  // a label on the panel
        auto const [left, right] = DrawnAt(b, backAtCorner);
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

} // namespace vntest::programmenus
