#pragma once
// The HUD's white lines read back as text: each glyph of the sample's pixel font is a run of lit
// columns, told from the other glyphs it might be by its font pixels' centres.
#include "support/ProgramWindow.h"
#include "vntools/PixelFont.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vntest::programhudtext {

namespace sample = vntools::sample;

// A HUD position (HUD units) in the window's pixels: the HUD is scaled by the window's height.
inline int HudPx(int units)
{
    return units * WindowPicture::kHeight / sample::kMenuStageHeight;
}

// White text, not the dark panels nor the amber bar under it.
inline bool Ink(WindowPicture const& s, int x, int y)
{
    auto const p = s.At(x, y);
    return p[0] > 170 && p[1] > 170 && p[2] > 170;
}

// The characters of `alphabet` read in a box of window pixels, left to right; '?' for a glyph
// that none matches well, a space for a gap wider than two glyph gaps. The font is drawn smoothed
// at a size that is no whole number of pixels: a column or row of a glyph may fall short of full
// white, so a glyph ends at two blank columns, and each font pixel is told by the share of its
// window pixels that are lit.
inline std::string ReadText(WindowPicture const& s, int x0, int y0, int x1, int y1, std::u32string const& alphabet)
{
    static vntools::fonts::PixelFont const font = vntools::fonts::SamplePixelFont();
    struct Shape {
        char32_t code;
        int c0, c1, r0, r1;
        std::vector<std::pair<int, int>> pixels;
    };
    std::vector<Shape> shapes;
    for (vntools::fonts::PixelGlyph const& g : font.glyphs) {
        if (alphabet.find(g.code) == std::u32string::npos)
            continue;
        Shape shape{g.code, 99, -99, 99, -99, vntools::fonts::GlyphPixels(g)};
        for (auto const& [c, r] : shape.pixels) {
            shape.c0 = std::min(shape.c0, c);
            shape.c1 = std::max(shape.c1, c);
            shape.r0 = std::min(shape.r0, r);
            shape.r1 = std::max(shape.r1, r);
        }
        if (!shape.pixels.empty())
            shapes.push_back(shape);
    }
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(WindowPicture::kWidth, x1), y1 = std::min(WindowPicture::kHeight, y1);
    auto const columnLit = [&](int x) {
        for (int y = y0; y < y1; ++y)
            if (Ink(s, x, y))
                return true;
        return false;
    };
    // The share of lit pixels in a box (at least one pixel each way).
    auto const lit = [&](double ax, double bx, double ay, double by) {
        int const xa = static_cast<int>(ax), xb = std::max(xa + 1, static_cast<int>(bx));
        int const ya = static_cast<int>(ay), yb = std::max(ya + 1, static_cast<int>(by));
        int n = 0, on = 0;
        for (int y = ya; y < yb; ++y)
            for (int x = xa; x < xb; ++x, ++n)
                on += Ink(s, x, y) ? 1 : 0;
        return n ? double(on) / n : 0.0;
    };
    std::string text;
    int lastEnd = -1, gap = 0;
    for (int x = x0; x < x1;) {
        if (!columnLit(x)) {
            ++x;
            continue;
        }
        int end = x;
        while (end < x1 && (columnLit(end) || (end + 1 < x1 && columnLit(end + 1))))
            ++end;
        int top = y1, bottom = -1;
        for (int cx = x; cx < end; ++cx)
            for (int y = y0; y < y1; ++y)
                if (Ink(s, cx, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The first gap between glyphs sets the measure of a space.
        if (lastEnd >= 0) {
            int const between = x - lastEnd;
            if (gap == 0)
                gap = between;
            if (between > 2 * gap + 1)
                text += ' ';
        }
        char best = '?';
        double bestError = 0.25;  // the mean miss a glyph may have
        for (Shape const& g : shapes) {
            int const columns = g.c1 - g.c0 + 1, rows = g.r1 - g.r0 + 1;
            double const cw = double(end - x) / columns, ch = double(bottom + 1 - top) / rows;
            double error = 0;
            for (int c = g.c0; c <= g.c1; ++c)
                for (int r = g.r0; r <= g.r1; ++r) {
                    bool const has = std::find(g.pixels.begin(), g.pixels.end(), std::pair{c, r}) != g.pixels.end();
                    double const ax = x + (c - g.c0) * cw, ay = top + (g.r1 - r) * ch;
                    // The cell's middle, clear of its smoothed edges.
                    double const share = lit(ax + cw / 4, ax + cw * 3 / 4 + 0.5, ay + ch / 4, ay + ch * 3 / 4 + 0.5);
                    error += has ? 1.0 - std::min(1.0, share * 2) : std::min(1.0, share * 2);
                }
            error /= columns * rows;
            if (error < bestError) {
                bestError = error;
                best = static_cast<char>(g.code);
            }
        }
        text += best;
        lastEnd = end;
        x = end;
    }
    return text;
}

// The ammunition panel's line ("magazine / reserve"), as drawn.
inline std::string AmmoLine(WindowPicture const& s)
{
    int const top = sample::kHudAmmoPanel[1] - sample::kHudAmmoHalfHeight;
    return ReadText(s, HudPx(sample::kHudAmmoPanel[0] - sample::kHudAmmoHalfWidth), HudPx(top),
                    HudPx(sample::kHudAmmoPanel[0] + sample::kHudAmmoHalfWidth), HudPx(top + 28), U"0123456789/-");
}

// The rounds in the magazine and in reserve the line shows; -1 each when it shows none.
inline std::pair<int, int> AmmoShown(WindowPicture const& s)
{
    std::string const line = AmmoLine(s);
    std::string digits;
    for (char c : line)
        if (c != ' ')
            digits += c;
    std::size_t const slash = digits.find('/');
    auto const number = [](std::string const& d) {
        return !d.empty() && d.size() < 6 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })
                   ? std::stoi(d)
                   : -1;
    };
    if (slash == std::string::npos)
        return {-1, -1};
    return {number(digits.substr(0, slash)), number(digits.substr(slash + 1))};
}

} // namespace vntest::programhudtext
