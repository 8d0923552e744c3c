#pragma once
// The text rules of the menus: localised texts as HTML with the relative font size of the
// language, the names of the glyph-text resources, and glyph texts as field HTML. Glyph texts
// are resources (outside input): they are cut to their working size, never overread.
#include <string>
#include <vector>

namespace MenuText {

constexpr int kGlyphTextSize = 2048;
constexpr int kGlyphNameSize = 128;

// A script number as a packed string id (table << 16 | index), truncated toward zero.
int StringIdOf(double number);
// "<font size='-2'>" for Japanese and Chinese, else "<font size='-0'>", the formatted text,
// "</font>".
std::string LocalisedHtml(char const* text, int language);
// "<base>_<language code>_glyph", at most 127 characters.
std::string GlyphResourceName(char const* base, int language);
// The level's resource name up to its first "_lvl", then "_" and the name.
std::string LevelGlyphBase(char const* levelName, char const* name);
// The glyph text (at most 2047 bytes of it), printed through the format's one "%s" when
// there is a format; the result is cut to 2047 bytes.
std::string GlyphHtml(std::vector<char> const& bytes, char const* format);

// A format from the string tables (outside input) with one integer: the first "%d" or "%i"
// takes the number, "%%" is "%", any other "%" stays as it is; nothing else is read.
std::string FormatInt(char const* format, int value);
// The same for texts: each "%s" in turn takes the next text (none left: empty).
std::string FormatTexts(char const* format, std::vector<std::string> const& values);
// The same where each conversion of the letters given ("scdi": texts, characters and numbers
// already written as text) takes the next value; other "%" stay as they are.
std::string FormatValues(char const* format, std::vector<std::string> const& values, char const* conversions);
// The kills-to-deaths ratio handed to the amount formatter: kills / deaths + 0.005 (the
// formatter cuts to two decimals); false without deaths, where "-" is shown.
bool KillRatio(int kills, int deaths, float& ratio);

// A UTF-8 text of more than maxLetters letters becomes its first keptLetters letters and the
// suffix; letters are never cut inside.
std::string ShortenUtf8(std::string const& text, int maxLetters, int keptLetters, char const* suffix);

} // namespace MenuText
