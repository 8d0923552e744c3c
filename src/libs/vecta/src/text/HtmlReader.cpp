/*
 * Turns a text field's simple HTML into styled runs and images appended to that field, and offers
 * helpers for hex colours, tag removal and escaping. The parser walks the text once with a stack
 * of styles whose bottom entry comes from the field. Plain text takes the top style, formatting
 * tags push a changed copy of it, and closing tags pop one entry. Each opening tag is first split
 * into attributes; paragraphs and spans can then take a class from the field's style sheet.
 */
#include "vecta/text/HtmlReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "vecta/script/clip/ASStyleSheet.h"
#include "vecta/script/Player.h"
#include "vecta/text/Font.h"

namespace vecta {
namespace {

// atoi without overflow: optional sign, then digits, saturating.
int parseInt(char const* s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    long long v = 0;
    // Parsing stops at the first character that is not a digit, so "12px" gives 12, and text
    // without leading digits gives 0.
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s - '0');
        // Clamping after each digit, not at the end, keeps v * 10 within long long however many
        // digits follow. "-99999999999" ends as -INT_MAX.
        if (v > INT_MAX)
            v = INT_MAX;
        ++s;
    }
    return static_cast<int>(negative ? -v : v);
}

// A size in twips from points a page may give in any number of digits.
int twipsInRange(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

Color opaque(std::uint32_t rgb)
{
    return Color(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
                 255);
}

// Styles on the stack share their Font, so a change has to go into a copy; altering it in place
// would also restyle the enclosing text.
smart_ptr<Font> fontCopy(Player* player, Font const* from)
{
    smart_ptr<Font> font(create<Font>(player));
    font->copyFrom(from);
    return font;
}

// A missing attribute gives an empty string, which callers treat as not set.
String attribute(hash<StringI, String, stringi_hash_functor> const& attributes, char const* name)
{
    String value;
    attributes.get(StringI(name), &value);
    return value;
}

} // namespace

// Digits are taken from the end backwards, four bits each and eight at most, and the first
// character is skipped as the '#'. "#FF8000" gives 0xFF8000; a character that is no hex digit
// still takes up its place, as a zero.
std::uint32_t parseHexColor(char const* value)
{
    int length = static_cast<int>(std::strlen(value));
    if (length < 2)
        return 0;
    std::uint32_t v = 0;
    int shift = 0;
    for (int i = length - 1; i >= 1 && shift < 32; --i, shift += 4) {
        char c = value[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit >= 0)
            v |= static_cast<std::uint32_t>(digit) << shift;
    }
    return v;
}

// The tag's own name is stored under "name" beside the attributes. False means a closing tag or a
// value without its quotes; attributes found up to that point stay in the table, and parse() uses
// them without looking at the result.
bool html_reader::parse_tag(hash<StringI, String, stringi_hash_functor>& attributes, char const* tag, int length)
{
    if (length > 0 && tag[0] == '/')
        return false;
    // The name ends at the first space or, when there is none, at a slash, so "br/" gives "br".
    int nameEnd = length;
    if (char const* space = static_cast<char const*>(std::memchr(tag, ' ', static_cast<std::size_t>(length))))
        nameEnd = static_cast<int>(space - tag);
    else if (char const* slash = static_cast<char const*>(std::memchr(tag, '/', static_cast<std::size_t>(length))))
        nameEnd = static_cast<int>(slash - tag);
    attributes.set(StringI("name"), String(tag, nameEnd));
    int from = 0;
    for (;;) {
        char const* eq = static_cast<char const*>(std::memchr(tag + from, '=', static_cast<std::size_t>(length - from)));
        if (!eq)
            return true;
        int e = static_cast<int>(eq - tag);
        // The attribute name is found backwards from the '='. In "font size='12'" the '=' is at 9,
        // the name covers 5 to 8 and the value 11 to 12.
        int nameStart = e;
        while (nameStart > 0 && tag[nameStart - 1] != ' ')
            --nameStart;
        String name(tag + nameStart, e - nameStart);
        int q = e + 1;
        while (q < length && tag[q] != '"' && tag[q] != '\'')
            ++q;
        if (q >= length)
            return false;
        char quote = tag[q];
        // Only the same kind of quote closes the value, so the other kind may occur inside it. The
        // search then resumes behind the closing quote, which keeps an '=' within a value from
        // starting an attribute.
        char const* close = static_cast<char const*>(std::memchr(tag + q + 1, quote, static_cast<std::size_t>(length - q - 1)));
        if (!close)
            return false;
        int valueEnd = static_cast<int>(close - tag);
        attributes.set(StringI(name), String(tag + q + 1, valueEnd - q - 1));
        from = valueEnd + 1;
    }
}

// The properties of the field's style-sheet class that text runs know: face, colour, size
// (pixels), italic, bold and underline.
void html_reader::applyClass(Player* player, EditTextCharacter* field, String const& className,
                             EditTextCharacter::TextAttributes& style)
{
    ASStyleSheet::Style const* css = ASStyleSheet::findClassStyle(field, className.c_str());
    if (!css)
        return;
    String const* family = css->get("font-family");
    String const* fontStyle = css->get("font-style");
    String const* weight = css->get("font-weight");
    bool italic = fontStyle && std::strstr(fontStyle->c_str(), "italic");
    bool bold = weight && std::strstr(weight->c_str(), "bold");
    // The font is copied only if the class changes it; otherwise the run goes on sharing the
    // enclosing font.
    if (family || italic || bold) {
        smart_ptr<Font> font = fontCopy(player, style.font.get_ptr());
        if (family) {
            // The sheet keeps raw values: a last property without ';' ends in white space.
            int n = family->length();
            while (n > 0 && std::strchr(" \t\r\n", family->c_str()[n - 1]))
                --n;
            font->setName(String(family->c_str(), n));
        }
        if (italic)
            font->setItalic(true);
        if (bold)
            font->setBold(true);
        style.font = font;
    }
    if (String const* color = css->get("color")) {
        if (color->c_str()[0] == '#')
            style.color = opaque(parseHexColor(color->c_str()));
    }
    if (String const* size = css->get("font-size")) {
        int pixels = parseInt(size->c_str());
        // Zero, negative or non-numeric sizes keep the inherited one. "12px" gives 12 x 20 = 240
        // twips.
        if (pixels > 0)
            style.size = pixels * 20;
    }
    // A decoration without "underline" switches an inherited underline off, while a class that has
    // no such property leaves it as it was.
    if (String const* decoration = css->get("text-decoration"))
        style.underline = std::strstr(decoration->c_str(), "underline") != nullptr;
}

void html_reader::parse(EditTextCharacter* field)
{
    String const& text = field->getText();
    if (text.isEmpty())
        return;
    Player* player = field->getPlayer();
    mStack.clear();
    EditTextCharacter::TextAttributes base;
    base.font = field->font;
    base.size = static_cast<int>(field->fontHeight);
    base.color = field->textColor;
    base.underline = false;
    mStack.push_back(base);
    int paragraphs = 0;
    char const* s = text.c_str();
    int length = text.length();
    int i = 0;
    while (i < length) {
        if (s[i] != '<') {
            char const* next = static_cast<char const*>(std::memchr(s + i, '<', static_cast<std::size_t>(length - i)));
            int end = next ? static_cast<int>(next - s) : length;
            field->appendText(String(s + i, end - i), mStack.back(), true);
            i = end;
            continue;
        }
        char const* close = static_cast<char const*>(std::memchr(s + i, '>', static_cast<std::size_t>(length - i)));
        // A '<' that is never closed ends the parsing, and the rest of the text is not appended.
        if (!close || i + 1 >= length)
            break;
        int tagEnd = static_cast<int>(close - s);
        if (s[i + 1] == '/') {
            // The tag's name is not compared: a closing tag ends the innermost style. The field's
            // own style is never popped, so surplus closing tags are harmless and back() stays
            // valid.
            if (mStack.size() > 1)
                mStack.resize(mStack.size() - 1);
            i = tagEnd + 1;
            continue;
        }
        hash<StringI, String, stringi_hash_functor> attributes;
        parse_tag(attributes, s + i + 1, tagEnd - i - 1);
        String name = attribute(attributes, "name");
        EditTextCharacter::TextAttributes style = mStack.back();
        if (name == "p" || name == "span") {
            applyClass(player, field, attribute(attributes, "class"), style);
            mStack.push_back(style);
            if (name == "p") {
                // The line break goes before the second and later paragraphs, so the text neither
                // starts nor ends with an added one.
                if (paragraphs > 0)
                    field->appendText("\n", mStack.back(), true);
                ++paragraphs;
            }
        } else if (name == "font") {
            int topSize = style.size;
            String face = attribute(attributes, "face");
            if (!face.isEmpty()) {
                smart_ptr<Font> font = fontCopy(player, style.font.get_ptr());
                font->setName(face);
                style.font = font;
            }
            String color = attribute(attributes, "color");
            // Without '#' the value is read as a decimal number: "255" is 0x0000FF, pure blue.
            if (!color.isEmpty())
                style.color = opaque(color.c_str()[0] == '#' ? parseHexColor(color.c_str())
                                                             : static_cast<std::uint32_t>(parseInt(color.c_str())));
            String size = attribute(attributes, "size");
            char const* v = size.c_str();
            // Percentages and signed sizes are relative to the enclosing size. From 240 twips,
            // "150%" gives 360, "+2" gives 280 and "-2" gives 200, while a plain "14" gives 280
            // whatever the enclosing size. An empty or zero size changes nothing.
            if (std::strchr(v, '%')) {
                String rest(v, size.length() - 1);
                style.size = static_cast<int>(static_cast<long long>(topSize) * parseInt(rest.c_str()) / 100);
            } else if (v[0] == '+') {
                // The 20LL makes the sum long long, so a huge number is clamped afterwards instead
                // of overflowing int.
                style.size = twipsInRange(topSize + parseInt(v + 1) * 20LL);
            } else if (v[0] == '-') {
                style.size = twipsInRange(topSize - parseInt(v + 1) * 20LL);
            } else if (parseInt(v) > 0) {
                style.size = twipsInRange(parseInt(v) * 20LL);
            }
            mStack.push_back(style);
        } else if (name == "b" || name == "i") {
            smart_ptr<Font> font = fontCopy(player, style.font.get_ptr());
            if (name == "b")
                font->setBold(true);
            else
                font->setItalic(true);
            style.font = font;
            mStack.push_back(style);
        } else if (name == "u") {
            style.underline = true;
            mStack.push_back(style);
        } else if (name == "img") {
            // A missing width or height is passed on as 0.
            field->appendImage(attribute(attributes, "src"), parseInt(attribute(attributes, "width").c_str()),
                               parseInt(attribute(attributes, "height").c_str()));
        }
        i = tagEnd + 1;
    }
    mStack.clear();
}

// Keeps only the text directly before the first closing tag, back to the preceding '>'. For a bold
// word inside a paragraph, that word alone remains. Text without a closing tag, or without a '>'
// before it, is unchanged.
void removeHTML(String& text)
{
    char const* s = text.c_str();
    char const* closing = std::strstr(s, "</");
    if (!closing)
        return;
    char const* open = closing;
    while (open > s && open[-1] != '>')
        --open;
    if (open == s)
        return;
    text = String(open, static_cast<int>(closing - open));
}

// Each source character is examined once, so the '&' of an inserted entity is not escaped again.
// Quotes pass through unchanged.
String escapeHTML(String const& text)
{
    array<char> out;
    for (char const* p = text.c_str(); *p; ++p) {
        char const* entity = *p == '&' ? "&amp;" : *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : nullptr;
        if (entity) {
            for (char const* e = entity; *e; ++e)
                out.push_back(*e);
        } else {
            out.push_back(*p);
        }
    }
    return String(out.data(), out.size());
}

} // namespace vecta
