/*
 * Parses style sheet text into a sheet in one forward pass. It picks up selectors that begin with
 * a dot, cuts out the block between the braces and stores its name and value pairs as one style.
 * Earlier styles are dropped first, and input that breaks off keeps the blocks completed before
 * it.
 */
#include "vecta/script/clip/CSSReader.h"

#include <cstring>

#include "vecta/script/clip/ASStyleSheet.h"

namespace vecta {

namespace {

bool isTrailingSpace(char c)
{
    return c == '\t' || c == ' ' || c == '\n' || c == '\r';
}

// Where a property name starts looking back from its end.
bool isNameSeparator(char c)
{
    return c == '{' || c == ' ' || c == ',' || c == '\t' || c == '\n' || c == ';';
}

int find(char const* text, int from, int end, char c)
{
    for (int i = from; i < end; ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// The properties of a block: text[begin] is the "{", end is the position of the "}".
void readBlock(char const* text, int begin, int end, ASStyleSheet::Style* table)
{
    int colon = find(text, begin, end, ':');
    while (colon >= 0) {
        // The name is found by walking back from the colon: "{ color : red;}" gives "color" and
        // "red".
        int nameEnd = colon;
        while (nameEnd > begin && isTrailingSpace(text[nameEnd - 1]))
            --nameEnd;
        int nameStart = nameEnd;
        while (nameStart > begin && !isNameSeparator(text[nameStart - 1]))
            --nameStart;
        int valueStart = colon + 1;
        while (valueStart < end && text[valueStart] == ' ')
            ++valueStart;
        // The last property may lack its semicolon; its value then runs up to the closing brace.
        int valueEnd = find(text, valueStart, end, ';');
        if (valueEnd < 0)
            valueEnd = end;
        table->set(String(text + nameStart, nameEnd - nameStart), String(text + valueStart, valueEnd - valueStart));
        // Resuming after the value keeps a colon inside it from starting another property.
        colon = find(text, valueEnd, end, ':');
    }
}

} // namespace

void CSSReader::parse(ASStyleSheet* sheet, char const* text, int length)
{
    if (!sheet)
        return;
    // Cleared before the text is checked, so a null or empty text leaves an empty sheet.
    sheet->clearStyles();
    if (!text || length <= 0)
        return;
    // Texts end at their first zero byte: names with one inside would compare by their start.
    length = static_cast<int>(strnlen(text, static_cast<std::size_t>(length)));
    int i = 0;
    while (i < length) {
        // Anything before a dot is skipped, so "p.note {...}" is stored under "note".
        if (text[i] != '.') {
            ++i;
            continue;
        }
        int open = find(text, i, length, '{');
        if (open < 0)
            return;
        int close = find(text, open + 1, length, '}');
        if (close < 0)
            return;
        int selectorEnd = open;
        while (selectorEnd > i + 1 && isTrailingSpace(text[selectorEnd - 1]))
            --selectorEnd;
        ASStyleSheet::Style style;
        style.selector = String(text + i + 1, selectorEnd - (i + 1));
        readBlock(text, open, close, &style);
        sheet->setStyle(style);
        i = close + 1;
    }
}

} // namespace vecta
