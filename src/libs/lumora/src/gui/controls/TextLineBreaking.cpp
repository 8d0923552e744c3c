/*
 * Walks the text once, gathering a word and the whitespace before it, and decides at each
 * delimiter whether both still fit on the current line. A word that does not fit closes the line
 * and opens the next one. What is still pending at the end becomes the last line, so empty text
 * still gives one empty line.
 */
#include "gui/controls/TextLineBreaking.h"

#include "lumora/gui/skin/IGUIFont.h"

namespace lumora::gui {

void breakTextLines(std::wstring& text, const IGUIFont& font, int width, const SLineBreakRules& rules,
                    std::vector<std::wstring>& lines, std::vector<int>* starts)
{
    std::wstring line, word, whitespace;
    int length = 0;
    int lineStart = 0;
    const auto endLine = [&](const std::wstring& done) {
        lines.push_back(done);
        if (starts != nullptr)
            starts->push_back(lineStart);
    };
    std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t c = text[i];
        bool lineBreak = false;
        if (c == L'\r' && i + 1 < n && text[i + 1] == L'\n') {
            text.erase(i + 1, 1);
            --n;
        }
        if (c == L'\r' || c == L'\n') {
            lineBreak = rules.LineBreaks;
            c = L' ';
        }
        const bool last = i == n - 1;
        const bool measureLast = rules.MeasureLastCharacter && last;
        // The last character comes here even when it is a letter: it joins whitespace below and is
        // appended after the loop.
        if (c == L' ' || (rules.BreakAtHyphens && c == L'-') || c == 0 || last) {
            if (!word.empty() || measureLast) {
                const int whitespaceWidth = font.getDimension(whitespace.c_str()).Width;
                int wordWidth = font.getDimension(word.c_str()).Width;
                if (measureLast) {
                    const wchar_t alone[2] = {c, 0};
                    wordWidth += font.getDimension(alone).Width;
                }
                const int needed = length + whitespaceWidth + wordWidth;
                // With glyphs 10 wide and width 50, "aa bb cc" needs 20, then 20 + 10 + 20 = 50,
                // which fits unless FitStrictly is set.
                if (!rules.Wrap || (rules.FitStrictly ? needed < width : needed <= width)) {
                    line += whitespace;
                    line += word;
                    length += whitespaceWidth + wordWidth;
                } else {
                    if (rules.BreakAtHyphens && whitespace == L"-")
                        line += whitespace;
                    endLine(line);
                    // i is the delimiter just after the word, so stepping back by the word's
                    // length gives its first index.
                    lineStart = static_cast<int>(i - word.size());
                    line = word;
                    length = wordWidth;
                }
                word.clear();
                whitespace.clear();
            }
            whitespace += c;
            if (lineBreak) {
                line += whitespace;
                line += word;
                endLine(line);
                lineStart = static_cast<int>(i + 1);
                line.clear();
                word.clear();
                whitespace.clear();
                length = 0;
            }
        } else {
            word += c;
        }
    }
    line += whitespace;
    line += word;
    endLine(line);
}

} // namespace lumora::gui
