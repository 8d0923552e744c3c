/*
 * Builds the strings the menus display from table texts, glyph resources and match numbers,
 * keeping no state between calls. The format functions scan the format by hand and replace only
 * the conversions they know, so a format from outside can't make them read arguments that were
 * never passed. GlyphHtml relies on FormatTexts, which is FormatValues limited to the letter "s".
 */
#include "Menus/MenuText.h"

#include "Menus/MenuManager.h"

#include "Data/Language.h"

#include "vnf/base/Saturate.h"

#include <cstdio>
#include <cstring>

namespace MenuText {

int StringIdOf(double number)
{
    return vnf::SaturateCast<int>(number);
}

std::string LocalisedHtml(char const* text, int language)
{
    bool const smaller = language == LANGUAGE_JP || language == LANGUAGE_CN;
    std::string html = smaller ? "<font size='-2'>" : "<font size='-0'>";
    html += MenuManager::FormatUnicodeText(text).c_str();
    html += "</font>";
    return html;
}

std::string GlyphResourceName(char const* base, int language)
{
    // A language outside 0 to LANGUAGE_COUNT - 1 takes the first code instead of indexing past the
    // table.
    char const* code = language >= 0 && language < LANGUAGE_COUNT ? LANGUAGE_NAMES[language] : LANGUAGE_NAMES[0];
    char name[kGlyphNameSize];
    std::snprintf(name, sizeof name, "%s_%s_glyph", base ? base : "", code);
    return name;
}

std::string LevelGlyphBase(char const* levelName, char const* name)
{
    // With "desert_lvl2" and "title" the result is "desert_title"; a null level name gives
    // "_title".
    std::string base = levelName ? levelName : "";
    std::size_t const cut = base.find("_lvl");
    // A name without "_lvl" is used whole.
    if (cut != std::string::npos)
        base.resize(cut);
    base += "_";
    base += name ? name : "";
    return base;
}

std::string GlyphHtml(std::vector<char> const& bytes, char const* format)
{
    char text[kGlyphTextSize] = {};
    // One byte is kept back: the array starts zeroed, so a copy of at most 2047 bytes still ends
    // in a zero.
    std::size_t const n = bytes.size() < sizeof text - 1 ? bytes.size() : sizeof text - 1;
    if (n)
        std::memcpy(text, bytes.data(), n);
    if (!format)
        return text;
    // Only "%s" and "%%" are read from the format: any other conversion stays literal text.
    std::string out = FormatTexts(format, {text});
    if (out.size() > sizeof text - 1)
        out.resize(sizeof text - 1);
    return out;
}

std::string FormatInt(char const* format, int value)
{
    std::string out;
    bool used = false;
    for (char const* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (!used && p[0] == '%' && (p[1] == 'd' || p[1] == 'i')) {
            out += std::to_string(value);
            // Later conversions stay literal: "%d/%d" with 5 gives "5/%d".
            used = true;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string FormatTexts(char const* format, std::vector<std::string> const& values)
{
    return FormatValues(format, values, "s");
}

std::string FormatValues(char const* format, std::vector<std::string> const& values, char const* conversions)
{
    std::string out;
    std::size_t next = 0;
    for (char const* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] != '\0' && std::strchr(conversions, p[1])) {
            // A "%" that ends the format must not get here: strchr also matches the terminator,
            // and the extra ++p would carry the loop past the end.
            if (next < values.size())
                out += values[next];
            ++next;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool KillRatio(int kills, int deaths, float& ratio)
{
    if (deaths == 0)
        return false;
    // The added half hundredth turns the formatter's cut into rounding: 2 kills and 3 deaths give
    // 0.6717, shown as 0.67 instead of 0.66.
    ratio = static_cast<float>(kills) / static_cast<float>(deaths) + 0.005f;
    return true;
}

std::string ShortenUtf8(std::string const& text, int maxLetters, int keptLetters, char const* suffix)
{
    // Letters start at every byte that is not a continuation byte (10xxxxxx).
    int letters = 0;
    // Becomes the first byte of the letter after the kept ones, so with 8 kept letters the text is
    // cut where the ninth begins.
    std::size_t cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (letters == keptLetters)
            cut = i;
        ++letters;
    }
    if (letters <= maxLetters)
        return text;
    return text.substr(0, cut) + (suffix ? suffix : "");
}

} // namespace MenuText
