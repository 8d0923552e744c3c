#pragma once
// Breaks a control's text into the lines it is drawn in, at spaces and line ends, wrapping
// words that do not fit the width. The static text and the edit box break by the same walk
// and differ only in the rules below.
#include <string>
#include <vector>

namespace lumora::gui {

class IGUIFont;

struct SLineBreakRules {
    // Words that would pass the width start the next line.
    bool Wrap = true;
    // '\r', '\n' and "\r\n" end a line; otherwise they count as spaces.
    bool LineBreaks = true;
    // '-' ends a word as a space does; one standing before a wrapped word stays on its line.
    bool BreakAtHyphens = false;
    // The text's last character counts in the width of the word it ends.
    bool MeasureLastCharacter = false;
    // A line must stay under the width rather than reach it.
    bool FitStrictly = false;
};

// Appends the lines of text to lines and, when starts is given, the index in text where each
// begins. A "\r\n" in text is folded to "\r" on the way.
void breakTextLines(std::wstring& text, const IGUIFont& font, int width, const SLineBreakRules& rules,
                    std::vector<std::wstring>& lines, std::vector<int>* starts);

} // namespace lumora::gui
