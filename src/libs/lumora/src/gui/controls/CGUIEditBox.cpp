/*
 * Edits one string, Text, with a cursor, a selection, optional wrapping and an optional password
 * mask. Keys and mouse change Text, CursorPos and the marks; breakText then rebuilds the cached
 * lines in BrokenText and their starts in BrokenTextPositions, and calculateScrollPos brings the
 * cursor into view. Drawing, hit testing and scrolling share setTextRect, which writes the place
 * of one line into CurrentTextRect, so it must be called for a line before that rectangle is read.
 * Line lookups index the cache, so an edit has to be followed by breakText.
 */
#include "lumora/gui/controls/CGUIEditBox.h"

#include "gui/controls/TextLineBreaking.h"

#include "lumora/gui/environment/GUIUTF8.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/os/Timer.h"

#include <algorithm>

namespace lumora::gui {

namespace {

// Raw key indices the box acts on.
enum : int {
    KEY_A = 10,
    KEY_C = 12,
    KEY_V = 31,
    KEY_X = 33,
    KEY_UP = 36,
    KEY_RIGHT = 37,
    KEY_DOWN = 38,
    KEY_LEFT = 39,
    KEY_BACKSPACE = 54,
    KEY_ENTER = 55,
    KEY_DELETE = 81,
    KEY_HOME = 82,
    KEY_END = 83,
};

// Bits tested in the modifiers of a key event.
constexpr int kControl = 1;
constexpr int kShift = 4;

} // namespace

CGUIEditBox::CGUIEditBox(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, int id,
                         const core::rect<int>& rectangle)
    : IGUIEditBox(environment, parent, id, rectangle), Border(border)
{
    Text = text != nullptr ? text : L"";
    if (environment != nullptr)
        Operator = environment->getOSOperator();
    TabStop = true;
    setTabOrder(-1);
    // draw computes the same frame each time, but calculateScrollPos below already needs it before
    // anything is drawn. A text distance of 2 gives an inset of 3 on each side.
    FrameRect = AbsoluteRect;
    IGUISkin* skin = environment != nullptr ? environment->getSkin() : nullptr;
    if (Border && skin != nullptr) {
        const int dx = skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
        const int dy = skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
        FrameRect.UpperLeftCorner += core::vector2d<int>(dx, dy);
        FrameRect.LowerRightCorner -= core::vector2d<int>(dx, dy);
    }
    breakText();
    calculateScrollPos();
}

void CGUIEditBox::setText(const wchar_t* text)
{
    IGUIElement::setText(text);
    // Cursor, marks and scroll offset refer to the old text, so they are reset before the new text
    // is laid out.
    CursorPos = 0;
    HScrollPos = 0;
    MarkBegin = MarkEnd = 0;
    breakText();
}

void CGUIEditBox::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
    // Wrapping depends on the width, which may just have changed.
    breakText();
}

void CGUIEditBox::setOverrideFont(const boost::intrusive_ptr<IGUIFont>& font)
{
    OverrideFont = font;
    breakText();
}

void CGUIEditBox::setOverrideColor(video::SColor color)
{
    OverrideColor = color;
    // Giving a colour also switches it on. deserializeAttributes relies on restoring the saved
    // flag after this call.
    OverrideColorEnabled = true;
}

void CGUIEditBox::setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical)
{
    HAlign = horizontal;
    VAlign = vertical;
}

void CGUIEditBox::setWordWrap(bool enable)
{
    WordWrap = enable;
    breakText();
}

void CGUIEditBox::setPasswordBox(bool passwordBox, wchar_t passwordChar)
{
    PasswordBox = passwordBox;
    if (PasswordBox) {
        PasswordChar = passwordChar;
        // A password box is a single unwrapped line, so both modes are switched off. Turning the
        // password mode off again does not bring them back.
        setMultiLine(false);
        setWordWrap(false);
        // The cache must not keep real text. draw rebuilds the mask only when the line count or
        // length differs, so a single cached line such as "abcd" would match a text of 4
        // characters and be shown in clear.
        BrokenText.clear();
        BrokenTextPositions.clear();
    }
}

void CGUIEditBox::setMax(unsigned int max)
{
    Max = max;
    // A maximum of 0 means no limit.
    if (Max != 0 && Text.size() > Max)
        Text.resize(Max);
    // Cursor and marks must not point past the cut text: with a maximum of 5, a cursor at 8 moves
    // to 5.
    const int length = textLength();
    CursorPos = std::min(CursorPos, length);
    MarkBegin = std::min(MarkBegin, length);
    MarkEnd = std::min(MarkEnd, length);
}

void CGUIEditBox::resetBlink()
{
    // draw shows the cursor in the first half of each blink period counted from this time, so it
    // is visible right after input.
    BlinkStartTime = os::Timer::getTime();
}

void CGUIEditBox::setTextMarkers(int begin, int end)
{
    // The marks are stored as given and may be in either order, as when selecting leftwards;
    // selectionLow and selectionHigh are used where order matters. Callers pass 0 and 0 to drop
    // the selection.
    MarkBegin = begin;
    MarkEnd = end;
}

void CGUIEditBox::removeSelection()
{
    // Erases from low up to but not including high and leaves the cursor at the gap. In "abcdef"
    // with marks 4 and 1 this gives "aef" and cursor 1. The marks and cached lines are still the
    // old ones afterwards, so the caller resets the marks and calls breakText.
    const int low = selectionLow();
    Text.erase(static_cast<std::size_t>(low), static_cast<std::size_t>(selectionHigh() - low));
    CursorPos = low;
}

void CGUIEditBox::breakText()
{
    // Text not laid out in lines leaves the cache alone, because draw keeps the password mask
    // there.
    if (!laidOutInLines())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    BrokenText.clear();
    BrokenTextPositions.clear();
    // The cache is already cleared here, so without a font it stays empty and readers have to cope
    // with no lines. Without a skin the old lines are kept.
    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (!font)
        return;
    // Lets draw notice a change of the active font and lay the text out again.
    LastBreakFont = font;

    SLineBreakRules rules;
    rules.Wrap = WordWrap;
    rules.LineBreaks = MultiLine;
    // The wrap width is 6 less than the box, so 100 for a box 106 wide. The starts collected
    // alongside map each line back to its position in Text.
    breakTextLines(Text, *font, RelativeRect.getWidth() - 6, rules, BrokenText, &BrokenTextPositions);
    CursorPos = std::min(CursorPos, textLength());
}

// Computes where one line is drawn, in the same coordinates as FrameRect with scrolling applied,
// and leaves it in CurrentTextRect. Without a font the previous rectangle stays.
void CGUIEditBox::setTextRect(int line)
{
    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (!font)
        return;
    core::dimension2d<int> d;
    int lineCount = 1;
    if (!laidOutInLines()) {
        d = font->getDimension(Text.c_str());
        // A single line takes the height of the whole box rather than that of its text.
        d.Height = AbsoluteRect.getHeight();
    } else {
        lineCount = static_cast<int>(BrokenText.size());
        if (line >= 0 && line < lineCount)
            d = font->getDimension(BrokenText[line].c_str());
        else
            d = font->getDimension(L"");
    }
    d.Height += font->getKerningHeight();
    const int w = FrameRect.getWidth();
    const int h = FrameRect.getHeight();
    int left = 0;
    int right = d.Width;
    // Horizontal placement inside the frame. A text 50 wide centred in a frame 200 wide runs from
    // 75 to 125; aligned right it runs from 150 to 200.
    if (HAlign == EGUIA_LOWERRIGHT) {
        left = w - d.Width;
        right = w;
    } else if (HAlign == EGUIA_CENTER) {
        left = w / 2 - d.Width / 2;
        right = w / 2 + d.Width / 2;
    }
    int top = line * d.Height;
    if (VAlign == EGUIA_LOWERRIGHT)
        top = h + d.Height * (line - lineCount);
    else if (VAlign == EGUIA_CENTER)
        top = line * d.Height + h / 2 - (lineCount * d.Height) / 2;
    CurrentTextRect.UpperLeftCorner.X = FrameRect.UpperLeftCorner.X + left - HScrollPos;
    CurrentTextRect.UpperLeftCorner.Y = FrameRect.UpperLeftCorner.Y + top - VScrollPos;
    CurrentTextRect.LowerRightCorner.X = FrameRect.UpperLeftCorner.X + right - HScrollPos;
    CurrentTextRect.LowerRightCorner.Y = CurrentTextRect.UpperLeftCorner.Y + d.Height;
}

int CGUIEditBox::getLineFromPos(int pos) const
{
    if (!laidOutInLines())
        return 0;
    for (std::size_t i = 0; i < BrokenTextPositions.size(); ++i)
        if (BrokenTextPositions[i] > pos)
            return std::max(static_cast<int>(i) - 1, 0);
    return std::max(static_cast<int>(BrokenTextPositions.size()) - 1, 0);
}

int CGUIEditBox::getCursorPos(int x, int y)
{
    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (!font)
        return 0;
    const bool lines = laidOutInLines();
    if (lines && BrokenText.empty())
        return 0;
    const int lineCount = lines ? static_cast<int>(BrokenText.size()) : 1;
    // The height is limited to the span from the first line's top to the last line's bottom, so a
    // point above or below the text picks the nearest line.
    setTextRect(0);
    y = std::max(y, CurrentTextRect.UpperLeftCorner.Y);
    setTextRect(lineCount - 1);
    y = std::min(y, CurrentTextRect.LowerRightCorner.Y);
    const std::wstring mask(PasswordBox ? Text.size() : 0, PasswordChar);
    for (int k = 0; k < lineCount; ++k) {
        // Both edges count as inside, so a point on the border of two lines goes to the upper one.
        setTextRect(k);
        if (y < CurrentTextRect.UpperLeftCorner.Y || y > CurrentTextRect.LowerRightCorner.Y)
            continue;
        // What is drawn is hit-tested: the mask in a password box.
        const std::wstring& line = lines ? BrokenText[k] : (PasswordBox ? mask : Text);
        const int start = lines ? BrokenTextPositions[k] : 0;
        // A point left of the text counts as offset 0. With the text starting at 100, x 110 gives
        // an offset of 13.
        const int offset = std::max(x + 3 - CurrentTextRect.UpperLeftCorner.X, 0);
        int index = font->getCharacterFromPos(line.c_str(), offset);
        // The font answers -1 when no character is hit, which is taken as the end of the line.
        if (index == -1)
            index = static_cast<int>(line.size());
        // Turns the index within the line into a position in the whole text.
        return index + start;
    }
    return 0;
}

// Sets the scroll offsets so that the cursor's line and column lie inside FrameRect. It reads the
// cached lines, so it runs after breakText when the text has changed.
void CGUIEditBox::calculateScrollPos()
{
    if (!AutoScroll)
        return;
    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (!font)
        return;
    const int cursorLine = getLineFromPos(CursorPos);
    setTextRect(cursorLine);
    // Wrapped text fits the width, so only unwrapped text scrolls sideways.
    if (!WordWrap) {
        std::wstring line = Text;
        int index = CursorPos;
        if (MultiLine && cursorLine < static_cast<int>(BrokenText.size())) {
            line = BrokenText[cursorLine];
            // The cursor becomes an index within its own line, since only the text before it on
            // that line is measured.
            index -= BrokenTextPositions[cursorLine];
        }
        index = std::clamp(index, 0, static_cast<int>(line.size()));
        // Adding HScrollPos back undoes the current scroll, so the result does not depend on
        // earlier calls.
        const int left =
            CurrentTextRect.UpperLeftCorner.X + HScrollPos + font->getDimension(line.substr(0, index).c_str()).Width;
        // Keeps room for the underscore that draw uses as the cursor. With a frame from 100 to
        // 200, text starting at 100, 120 pixels before the cursor and 10 for the underscore, right
        // is 230 and the offset becomes 30.
        const int right = left + font->getDimension(L"_ ").Width;
        if (right > FrameRect.LowerRightCorner.X)
            HScrollPos = right - FrameRect.LowerRightCorner.X;
        else if (left < FrameRect.UpperLeftCorner.X)
            HScrollPos = left - FrameRect.UpperLeftCorner.X;
        else
            HScrollPos = 0;
    }
    // The same is done vertically for the whole line: a line ending 20 below the frame scrolls by
    // 20, and a line that fits resets the offset to 0.
    const int top = CurrentTextRect.UpperLeftCorner.Y + VScrollPos;
    const int bottom = CurrentTextRect.LowerRightCorner.Y + VScrollPos;
    if (bottom > FrameRect.LowerRightCorner.Y)
        VScrollPos = bottom - FrameRect.LowerRightCorner.Y;
    else if (top < FrameRect.UpperLeftCorner.Y)
        VScrollPos = top - FrameRect.UpperLeftCorner.Y;
    else
        VScrollPos = 0;
}

core::dimension2d<int> CGUIEditBox::getTextDimension()
{
    setTextRect(0);
    core::rect<int> box = CurrentTextRect;
    for (int k = 1; k < static_cast<int>(BrokenText.size()); ++k) {
        setTextRect(k);
        box.UpperLeftCorner.X = std::min(box.UpperLeftCorner.X, CurrentTextRect.UpperLeftCorner.X);
        box.UpperLeftCorner.Y = std::min(box.UpperLeftCorner.Y, CurrentTextRect.UpperLeftCorner.Y);
        box.LowerRightCorner.X = std::max(box.LowerRightCorner.X, CurrentTextRect.LowerRightCorner.X);
        box.LowerRightCorner.Y = std::max(box.LowerRightCorner.Y, CurrentTextRect.LowerRightCorner.Y);
    }
    return core::dimension2d<int>(box.getWidth(), box.getHeight());
}

void CGUIEditBox::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    const bool focused = Environment->hasFocus(this);
    // Recomputed on each draw, because the box may have moved or the skin's distances changed.
    FrameRect = AbsoluteRect;
    if (Border) {
        skin->draw3DSunkenPane(this, skin->getColor(EGDC_WINDOW), false, true, FrameRect, &AbsoluteClippingRect);
        const int dx = skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
        const int dy = skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
        FrameRect.UpperLeftCorner += core::vector2d<int>(dx, dy);
        FrameRect.LowerRightCorner -= core::vector2d<int>(dx, dy);
    }
    // Intersects the frame with the visible area, so text neither runs over the border nor leaves
    // the part of the box that may be drawn.
    core::rect<int> localClip = FrameRect;
    localClip.UpperLeftCorner.X = std::max(localClip.UpperLeftCorner.X, AbsoluteClippingRect.UpperLeftCorner.X);
    localClip.UpperLeftCorner.Y = std::max(localClip.UpperLeftCorner.Y, AbsoluteClippingRect.UpperLeftCorner.Y);
    localClip.LowerRightCorner.X = std::min(localClip.LowerRightCorner.X, AbsoluteClippingRect.LowerRightCorner.X);
    localClip.LowerRightCorner.Y = std::min(localClip.LowerRightCorner.Y, AbsoluteClippingRect.LowerRightCorner.Y);

    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (font) {
        if (font != LastBreakFont)
            breakText();
        const bool lines = !PasswordBox && laidOutInLines();
        // The mask depends only on the length of the text, so comparing lengths is enough to tell
        // whether it is current.
        if (PasswordBox && (BrokenText.size() != 1 || BrokenText[0].size() != Text.size())) {
            BrokenText.assign(1, std::wstring(Text.size(), PasswordChar));
            BrokenTextPositions.assign(1, 0);
        }
        const int lineCount = lines ? static_cast<int>(BrokenText.size()) : 1;
        const int low = selectionLow();
        const int high = selectionHigh();
        const int selFirstLine = lines ? getLineFromPos(low) : 0;
        const int selLastLine = lines ? getLineFromPos(high) : 0;

        if (!Text.empty()) {
            // A disabled box borrows the override colour to appear grey. Both values are put back
            // after the loop, so the caller's own setting is not lost.
            const bool savedEnabled = OverrideColorEnabled;
            const video::SColor savedColor = OverrideColor;
            if (!isEnabled() && !OverrideColorEnabled) {
                OverrideColorEnabled = true;
                OverrideColor = skin->getColor(EGDC_GRAY_TEXT);
            }
            const video::SColor textColor = OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_BUTTON_TEXT);
            const video::SColor highlightText =
                OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_HIGH_LIGHT_TEXT);
            for (int k = 0; k < lineCount; ++k) {
                setTextRect(k);
                const std::wstring& line = lines ? BrokenText[k] : (PasswordBox ? BrokenText[0] : Text);
                const int start = lines ? BrokenTextPositions[k] : 0;
                font->draw(line.c_str(), CurrentTextRect, textColor, false, true, &localClip);
                // The line has already been drawn in its normal colour; the selected part is
                // covered by a highlight bar and drawn once more on top.
                if (focused && hasSelection() && k >= selFirstLine && k <= selLastLine) {
                    const int lineLength = static_cast<int>(line.size());
                    const int from = std::clamp(k == selFirstLine ? low - start : 0, 0, lineLength);
                    const int to = std::clamp(k == selLastLine ? high - start : lineLength, 0, lineLength);
                    const int left = CurrentTextRect.UpperLeftCorner.X;
                    core::rect<int> r = CurrentTextRect;
                    r.UpperLeftCorner.X = left + font->getDimension(line.substr(0, from).c_str()).Width;
                    r.LowerRightCorner.X = left + font->getDimension(line.substr(0, to).c_str()).Width;
                    skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT), r, &localClip);
                    const std::wstring selected = line.substr(from, to - from);
                    font->draw(selected.c_str(), r, highlightText, false, true, &localClip);
                }
            }
            OverrideColorEnabled = savedEnabled;
            OverrideColor = savedColor;
        }

        // Lies outside the test for empty text, so an empty box shows its cursor too. It is
        // visible for the first 350 of every 700 ticks since the last blink reset.
        if (focused && (os::Timer::getTime() - BlinkStartTime) % 700 < 350) {
            const int cursorLine = lines ? getLineFromPos(CursorPos) : 0;
            const std::wstring& line =
                lines ? BrokenText[cursorLine] : (PasswordBox ? BrokenText[0] : Text);
            const int start = lines ? BrokenTextPositions[cursorLine] : 0;
            const int index = std::clamp(CursorPos - start, 0, static_cast<int>(line.size()));
            const int offset = font->getDimension(line.substr(0, index).c_str()).Width;
            // The loop above left the rectangle on its last line, or did not run at all, so it is
            // set again for the cursor's line.
            setTextRect(cursorLine);
            core::rect<int> r = CurrentTextRect;
            r.UpperLeftCorner.X += offset;
            const video::SColor color = OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_BUTTON_TEXT);
            font->draw(L"_", r, color, false, true, &localClip);
        }
    }
    IGUIElement::draw();
}

bool CGUIEditBox::OnEvent(const vnf::CoreEvent& event)
{
    if (isEnabled()) {
        if (const CGUIEvent* gui = CGUIEvent::from(event)) {
            if (gui->eventType == GUI_EVENT_FOCUS_LOST && gui->caller == this) {
                // Losing focus ends a mouse selection in progress and drops the marks. The event
                // still goes on to the base class.
                MouseMarking = false;
                setTextMarkers(0, 0);
            }
        } else if (event.type >= vnf::IET_MOUSE_BTN_DOWN && event.type <= vnf::IET_MOUSE_MOVED) {
            if (processMouse(static_cast<const vnf::MouseEvent&>(event)))
                return true;
        } else if (event.type == vnf::IET_KEY_PRESSED || event.type == vnf::IET_KEY_RELEASED) {
            if (processKey(static_cast<const vnf::KeyboardEvent&>(event)))
                return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

bool CGUIEditBox::processKey(const vnf::KeyboardEvent& event)
{
    // Only presses are handled; releases go to the base class.
    if (event.type != vnf::IET_KEY_PRESSED)
        return false;
    const bool shift = (event.modifiers & kShift) != 0;
    const int length = textLength();
    // Kept before the cursor moves, as the fixed end of a selection made with shift.
    const int old = CursorPos;

    if ((event.modifiers & kControl) != 0) {
        bool changed = false;
        switch (event.keyCode) {
        case KEY_A:
            setTextMarkers(0, length);
            break;
        case KEY_C:
        case KEY_X:
            // A password is neither copied nor cut.
            if (!PasswordBox && Operator && hasSelection()) {
                const std::string copied =
                    narrowUTF8(Text.c_str() + selectionLow(), static_cast<std::size_t>(selectionHigh() - selectionLow()));
                Operator->copyToClipboard(copied.c_str());
                if (event.keyCode == KEY_X && isEnabled()) {
                    removeSelection();
                    setTextMarkers(0, 0);
                    changed = true;
                }
            }
            break;
        case KEY_V:
            if (isEnabled() && Operator) {
                if (const char* clip = Operator->getTextFromClipboard()) {
                    const std::wstring pasted = widenUTF8(clip);
                    // The paste is built in a copy so that it is taken whole or not at all. With a
                    // maximum of 10 and 8 characters present, pasting 4 is refused, but pasting 4
                    // over a selection of 3 gives 9 and is accepted.
                    std::wstring result = Text;
                    int at = CursorPos;
                    if (hasSelection()) {
                        at = selectionLow();
                        result.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(selectionHigh() - at));
                    }
                    result.insert(static_cast<std::size_t>(std::min(at, static_cast<int>(result.size()))), pasted);
                    if (Max == 0 || result.size() <= Max) {
                        Text.swap(result);
                        CursorPos = at + static_cast<int>(pasted.size());
                    }
                }
                setTextMarkers(0, 0);
                changed = true;
            }
            break;
        // With control held, home and end go to the ends of the whole text; without it they stay
        // within the line.
        case KEY_HOME:
            CursorPos = 0;
            if (shift)
                setTextMarkers(0, old);
            else
                setTextMarkers(0, 0);
            break;
        case KEY_END:
            CursorPos = length;
            if (shift)
                setTextMarkers(old, length);
            else
                setTextMarkers(0, 0);
            break;
        default:
            // Other control combinations are left unhandled and insert no character.
            return false;
        }
        if (changed)
            breakText();
        calculateScrollPos();
        return true;
    }

    const bool hadSelection = hasSelection();
    switch (event.keyCode) {
    case KEY_UP:
    case KEY_DOWN: {
        // With only one line there is nowhere to move, so the key is left to others.
        if (!MultiLine && (!WordWrap || BrokenText.size() < 2))
            return false;
        const int line = getLineFromPos(CursorPos);
        const int target = event.keyCode == KEY_UP ? line - 1 : line + 1;
        if (target >= 0 && target < static_cast<int>(BrokenText.size())) {
            // Keeps the column where the target line is long enough. Otherwise the cursor goes
            // before that line's last character: column 9 onto a line starting at 20 with 6
            // characters gives 25. The clamp catches an empty first line, which would give -1.
            const int column = CursorPos - BrokenTextPositions[line];
            const int targetLength = static_cast<int>(BrokenText[target].size());
            CursorPos = column > targetLength ? BrokenTextPositions[target] + targetLength - 1
                                              : BrokenTextPositions[target] + column;
            CursorPos = std::clamp(CursorPos, 0, length);
            if (shift) {
                const int anchor = hadSelection ? (event.keyCode == KEY_UP ? selectionHigh() : selectionLow()) : old;
                setTextMarkers(anchor, CursorPos);
            } else {
                setTextMarkers(0, 0);
            }
        }
        break;
    }
    case KEY_RIGHT:
        if (shift) {
            if (CursorPos >= length)
                break;
            // MarkBegin is set only when a selection starts, so it stays fixed while MarkEnd
            // follows the cursor. From position 1, two steps right give marks 1 and 2, then 1 and
            // 3.
            if (!hadSelection)
                MarkBegin = CursorPos;
            MarkEnd = CursorPos + 1;
        } else {
            setTextMarkers(0, 0);
        }
        if (CursorPos < length)
            ++CursorPos;
        resetBlink();
        break;
    case KEY_LEFT:
        if (shift) {
            if (CursorPos <= 0)
                break;
            if (!hadSelection)
                MarkBegin = CursorPos;
            MarkEnd = CursorPos - 1;
        } else {
            setTextMarkers(0, 0);
        }
        if (CursorPos > 0)
            --CursorPos;
        resetBlink();
        break;
    case KEY_HOME:
    case KEY_END: {
        int target = event.keyCode == KEY_HOME ? 0 : length;
        if (laidOutInLines() && !BrokenText.empty()) {
            const int line = getLineFromPos(CursorPos);
            target = BrokenTextPositions[line];
            if (event.keyCode == KEY_END) {
                target += static_cast<int>(BrokenText[line].size());
                // End stops before the line break, because the position after it belongs to the
                // next line. For "ab" plus a line break at the start of the text, the target goes
                // from 3 to 2.
                if (target > 0 && target <= length && (Text[target - 1] == L'\r' || Text[target - 1] == L'\n'))
                    --target;
            }
            target = std::clamp(target, 0, length);
        }
        if (shift) {
            if (!hadSelection)
                MarkBegin = CursorPos;
            MarkEnd = target;
        } else {
            setTextMarkers(0, 0);
        }
        CursorPos = target;
        resetBlink();
        break;
    }
    case KEY_BACKSPACE:
    case KEY_DELETE:
        if (isEnabled() && !Text.empty()) {
            // A selection is deleted as a whole by either key. Otherwise backspace takes the
            // character before the cursor and delete the one after it, and at the ends of the text
            // nothing is erased.
            if (hadSelection) {
                removeSelection();
            } else if (event.keyCode == KEY_BACKSPACE) {
                if (CursorPos > 0) {
                    Text.erase(static_cast<std::size_t>(CursorPos - 1), 1);
                    --CursorPos;
                }
            } else if (CursorPos < length) {
                Text.erase(static_cast<std::size_t>(CursorPos), 1);
            }
            CursorPos = std::min(CursorPos, textLength());
            resetBlink();
            setTextMarkers(0, 0);
            breakText();
        }
        break;
    case KEY_ENTER:
        if (MultiLine) {
            inputChar(L'\n');
        } else {
            // In a single-line box enter changes no text; it only tells the parent.
            sendToParent(GUI_EVENT_EDITBOX_ENTER);
        }
        break;
    default:
        if ((event.keyCode >= 40 && event.keyCode <= 53) || event.keyCode == 92 || event.keyCode == 93)
            return false;
        // A key without a character arrives as 0, which inputChar does not insert, yet the key
        // still counts as handled.
        inputChar(static_cast<wchar_t>(event.character));
        break;
    }
    calculateScrollPos();
    return true;
}

bool CGUIEditBox::processMouse(const vnf::MouseEvent& event)
{
    const int x = event.position.x;
    const int y = event.position.y;
    switch (event.type) {
    case vnf::IET_MOUSE_BTN_DOWN:
        if (event.button != 0)
            return false;
        if (Environment->hasFocus(this)) {
            if (!AbsoluteClippingRect.isPointInside(core::vector2d<int>(x, y)))
                return false;
            CursorPos = getCursorPos(x, y);
            // The first press fixes the start of the selection; if marking is already under way,
            // only its end moves.
            if (!MouseMarking) {
                MarkBegin = CursorPos;
                MouseMarking = true;
            }
            MarkEnd = CursorPos;
        } else {
            // The first press on a box without focus places the cursor and starts an empty
            // selection there, which dragging then extends.
            resetBlink();
            MouseMarking = true;
            CursorPos = getCursorPos(x, y);
            setTextMarkers(CursorPos, CursorPos);
        }
        break;
    case vnf::IET_MOUSE_MOVED:
        // Movement matters only between press and release; otherwise it is left to other elements.
        if (!MouseMarking)
            return false;
        CursorPos = getCursorPos(x, y);
        MarkEnd = CursorPos;
        break;
    case vnf::IET_MOUSE_BTN_UP:
        if (event.button != 0 || !Environment->hasFocus(this))
            return false;
        CursorPos = getCursorPos(x, y);
        if (MouseMarking) {
            MarkEnd = CursorPos;
            MouseMarking = false;
        }
        break;
    default:
        return false;
    }
    calculateScrollPos();
    return true;
}

void CGUIEditBox::inputChar(wchar_t c)
{
    if (!isEnabled())
        return;
    // A character of 0 or a full box adds nothing.
    if (c != 0 && (Max == 0 || Text.size() < Max)) {
        if (hasSelection()) {
            // Removing the selection puts the cursor at its start, so the new character takes its
            // place.
            removeSelection();
            Text.insert(static_cast<std::size_t>(CursorPos), 1, c);
            ++CursorPos;
        } else {
            Text.insert(static_cast<std::size_t>(std::min(CursorPos, textLength())), 1, c);
            ++CursorPos;
        }
        resetBlink();
        setTextMarkers(0, 0);
    }
    breakText();
}

void CGUIEditBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    out->addBool("OverrideColorEnabled", OverrideColorEnabled);
    out->addColor("OverrideColor", OverrideColor);
    out->addInt("MaxChars", static_cast<int>(Max));
    out->addBool("WordWrap", WordWrap);
    out->addBool("MultiLine", MultiLine);
    out->addBool("AutoScroll", AutoScroll);
    out->addBool("PasswordBox", PasswordBox);
    // The second element ends the string, since addString is given text rather than a single
    // character.
    const wchar_t mask[2] = {PasswordChar, 0};
    out->addString("PasswordChar", mask);
    out->addEnum("HTextAlign", HAlign, GUIAlignmentNames);
    out->addEnum("VTextAlign", VAlign, GUIAlignmentNames);
    // Comes before the caption is blanked below, so that nothing the base class writes can replace
    // the blank.
    IGUIElement::serializeAttributes(out, options);
    // A saved GUI must not carry a password in clear.
    if (PasswordBox)
        out->setAttribute("Caption", L"");
}

void CGUIEditBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    setOverrideColor(in->getColor("OverrideColor"));
    // Has to follow setOverrideColor, which switches the flag on regardless of what was saved.
    enableOverrideColor(in->getBool("OverrideColorEnabled"));
    const int max = in->getInt("MaxChars");
    // Zero or a negative number in the data means no limit; a negative one cast directly would
    // become a huge maximum.
    setMax(max > 0 ? static_cast<unsigned>(max) : 0u);
    setWordWrap(in->getBool("WordWrap"));
    setMultiLine(in->getBool("MultiLine"));
    setAutoScroll(in->getBool("AutoScroll"));
    const std::wstring mask = in->getStringW("PasswordChar");
    // Follows the wrap and multi-line settings because a password box switches both off; in the
    // other order the saved flags could switch them on again. Without a saved mask character an
    // asterisk is used.
    setPasswordBox(in->getBool("PasswordBox"), mask.empty() ? L'*' : mask[0]);
    setTextAlignment(readAlignmentAttribute(in, "HTextAlign"), readAlignmentAttribute(in, "VTextAlign"));
    // The text may now be cut to the maximum: keep the cursor and the lines with it.
    breakText();
}

} // namespace lumora::gui
