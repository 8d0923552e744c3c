/*
 * Shows a scrollable column of text rows with optional icons and lets the mouse, the keyboard or
 * typed letters select one of them. OnEvent routes input to selectNew and processKey, which change
 * Selected, bring the row into view through recalculateScrollPos and report the choice to the
 * parent. Selected is a row index, with -1 for none. Row height comes from the skin's default
 * font, so adding, replacing or removing items, or moving the box, runs recalculateItemHeight to
 * refresh the total height and the scroll bar. Drawing and mouse selection both offset rows by the
 * scroll bar's position, which is counted in pixels. Saving covers texts and override colours, but
 * not icons.
 */
#include "lumora/gui/controls/CGUIListBox.h"

#include "lumora/gui/controls/CGUIScrollBar.h"
#include "lumora/gui/environment/GUIMath.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/memory/Memory.h"
#include "lumora/os/Timer.h"

#include <algorithm>
#include <cwctype>

namespace lumora::gui {

namespace {

// processKey compares these with the keyCode of keyboard events, so they have to agree with the
// codes the event source delivers.
constexpr int KEY_ENTER = 55;
constexpr int KEY_RETURN = 73;
constexpr int KEY_UP = 36;
constexpr int KEY_DOWN = 38;
constexpr int KEY_HOME = 82;
constexpr int KEY_END = 83;
constexpr int KEY_PRIOR = 84;
constexpr int KEY_NEXT = 85;

// A second click on the selected row less than this long after the last selection is reported as
// selecting it again.
constexpr std::uint32_t kSelectAgainMs = 500;
// A gap of 499 ms between two typed characters still extends the search text, while 500 ms starts
// a new one.
constexpr std::uint32_t kTypeAheadMs = 499;
// Without a skin (a GUI file loaded with none) the bar keeps the width of the classic skin.
constexpr int kDefaultScrollBarSize = 16;

// Whether text begins with prefix, ignoring case. Case folding goes through towlower, so 'B'
// finds "bat" and nothing matches a character 65 code points away.
bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towlower(static_cast<wint_t>(text[i])) != std::towlower(static_cast<wint_t>(prefix[i])))
            return false;
    return true;
}

// Brings any index into the list: with 3 items, -2 becomes 0 and 7 becomes 2. An empty list gives
// -1, and is handled first because clamp needs a lower bound that is not above the upper one.
int clampSelection(int index, int count)
{
    if (count == 0)
        return -1;
    return std::clamp(index, 0, count - 1);
}

} // namespace

CGUIListBox::CGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle,
                         bool clip, bool drawBack, bool moveOverSelect)
    : IGUIListBox(environment, parent, id, rectangle), DrawBack(drawBack), MoveOverSelect(moveOverSelect)
{
    IGUISkin* skin = getSkin();
    const int s = skin != nullptr ? skin->getSize(EGDS_SCROLLBAR_SIZE) : kDefaultScrollBarSize;
    const int w = RelativeRect.getWidth();
    const int h = RelativeRect.getHeight();
    // The bar takes a strip at the right edge: in a box 200 wide with a bar size of 16 it spans x
    // 184 to 200. It starts hidden, and recalculateItemHeight shows it once the rows no longer
    // fit.
    ScrollBar = new (memory::EMH_DEFAULT) CGUIScrollBar(false, Environment, this, 0, core::rect<int>(w - s, 0, w, h), !clip);
    ScrollBar->setSubElement(true);
    ScrollBar->setTabStop(false);
    ScrollBar->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    ScrollBar->setVisible(false);
    ScrollBar->setPos(0);
    setNotClipped(!clip);
    setTabStop(true);
    setTabOrder(-1);
    // This comes after the bar is set up, because it ends in recalculateItemHeight, which sets the
    // bar's range and visibility.
    updateAbsolutePosition();
}

// The pointer leads into the item's own string, so callers must not keep it across a change to
// that item or to the list. An invalid index gives null.
const wchar_t* CGUIListBox::getListItem(int index) const
{
    return validIndex(index) ? Items[static_cast<std::size_t>(index)].text.c_str() : nullptr;
}

int CGUIListBox::getIcon(int index) const
{
    return validIndex(index) ? Items[static_cast<std::size_t>(index)].icon : -1;
}

int CGUIListBox::addItem(const wchar_t* text, int icon)
{
    SListItem item;
    item.text = text != nullptr ? text : L"";
    item.icon = icon;
    // The item has to be in the list before the height is recalculated, since the total is the row
    // height times the item count.
    Items.push_back(item);
    recalculateItemHeight();
    recalculateItemWidth(icon);
    return getItemCount() - 1;
}

void CGUIListBox::removeItem(int index)
{
    if (!validIndex(index))
        return;
    // Selected is an index, so it has to follow the rows that move up: with row 3 selected,
    // removing row 1 leaves 2 selected. Removing the selected row itself leaves nothing selected.
    if (index == Selected) {
        Selected = -1;
    } else if (Selected >= 0 && index < Selected) {
        --Selected;
        SelectTime = os::Timer::getTime();
    }
    Items.erase(Items.begin() + index);
    recalculateItemHeight();
}

void CGUIListBox::clear()
{
    Items.clear();
    // IconWidth only grows as items are added or set, so emptying the list is where it starts
    // over.
    IconWidth = 0;
    Selected = -1;
    if (ScrollBar)
        ScrollBar->setPos(0);
    recalculateItemHeight();
}

void CGUIListBox::setSelected(int index)
{
    // The cast turns a negative index into a very large number, so one comparison rejects both
    // ends of the range and the selection becomes -1.
    Selected = static_cast<unsigned>(index) < Items.size() ? index : -1;
    SelectTime = os::Timer::getTime();
    recalculateScrollPos();
}

void CGUIListBox::setItemOverrideColor(int index, video::SColor color)
{
    if (!validIndex(index))
        return;
    for (auto& entry : Items[static_cast<std::size_t>(index)].OverrideColors) {
        entry.Use = true;
        entry.Color = color;
    }
}

void CGUIListBox::setItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind, video::SColor color)
{
    if (!validIndex(index) || kind < 0 || kind >= EGUI_LBC_COUNT)
        return;
    auto& entry = Items[static_cast<std::size_t>(index)].OverrideColors[kind];
    entry.Use = true;
    entry.Color = color;
}

void CGUIListBox::clearItemOverrideColor(int index)
{
    if (!validIndex(index))
        return;
    for (auto& entry : Items[static_cast<std::size_t>(index)].OverrideColors)
        entry.Use = false;
}

void CGUIListBox::clearItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind)
{
    if (validIndex(index) && kind >= 0 && kind < EGUI_LBC_COUNT)
        Items[static_cast<std::size_t>(index)].OverrideColors[kind].Use = false;
}

bool CGUIListBox::hasItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind) const
{
    return validIndex(index) && kind >= 0 && kind < EGUI_LBC_COUNT &&
           Items[static_cast<std::size_t>(index)].OverrideColors[kind].Use;
}

// Returns the stored colour even when its Use flag is off, so hasItemOverrideColor has to be asked
// whether it applies. An invalid index or kind gives colour value 0.
video::SColor CGUIListBox::getItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind) const
{
    if (!validIndex(index) || kind < 0 || kind >= EGUI_LBC_COUNT)
        return video::SColor(0u);
    return Items[static_cast<std::size_t>(index)].OverrideColors[kind].Color;
}

video::SColor CGUIListBox::getItemDefaultColor(E_GUI_LISTBOX_COLOR kind) const
{
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return video::SColor(0u);
    switch (kind) {
    case EGUI_LBC_TEXT:
        return skin->getColor(EGDC_BUTTON_TEXT);
    case EGUI_LBC_TEXT_HIGHLIGHT:
        return skin->getColor(EGDC_HIGH_LIGHT_TEXT);
    case EGUI_LBC_ICON:
        return skin->getColor(EGDC_ICON);
    case EGUI_LBC_ICON_HIGHLIGHT:
        return skin->getColor(EGDC_ICON_HIGH_LIGHT);
    default:
        return video::SColor(0u);
    }
}

// Picks the item's own colour if its Use flag is set, otherwise the skin's. The kind is used as an
// array index without a check, so it must be below EGUI_LBC_COUNT.
video::SColor CGUIListBox::itemColour(const SListItem& item, E_GUI_LISTBOX_COLOR kind) const
{
    return item.OverrideColors[kind].Use ? item.OverrideColors[kind].Color : getItemDefaultColor(kind);
}

// Replaces text and icon but leaves the item's override colours as they are.
void CGUIListBox::setItem(int index, const wchar_t* text, int icon)
{
    if (!validIndex(index))
        return;
    Items[static_cast<std::size_t>(index)].text = text != nullptr ? text : L"";
    Items[static_cast<std::size_t>(index)].icon = icon;
    recalculateItemHeight();
    recalculateItemWidth(icon);
}

// An index past the end appends; a negative one inserts at the front.
int CGUIListBox::insertItem(int index, const wchar_t* text, int icon)
{
    SListItem item;
    item.text = text != nullptr ? text : L"";
    item.icon = icon;
    const int at = std::clamp(index, 0, getItemCount());
    Items.insert(Items.begin() + at, item);
    recalculateItemHeight();
    recalculateItemWidth(icon);
    return at;
}

// Text, icon and override colours change places together. Selected stays on its row number and
// does not follow the item.
void CGUIListBox::swapItems(int index1, int index2)
{
    if (validIndex(index1) && validIndex(index2))
        std::swap(Items[static_cast<std::size_t>(index1)], Items[static_cast<std::size_t>(index2)]);
}

void CGUIListBox::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
    recalculateItemHeight();
}

void CGUIListBox::recalculateItemHeight()
{
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = skin != nullptr ? skin->getFont(EGDF_DEFAULT) : nullptr;
    // The row height is measured only when the skin hands out a different font object. Without a
    // font it is 0, which selectNew and processKey have to allow for before dividing.
    if (font != Font) {
        Font = font;
        ItemHeight = 0;
        if (Font)
            ItemHeight = Font->getDimension(L"A").Height + 4;
    }
    TotalItemHeight = ItemHeight * getItemCount();
    if (!ScrollBar)
        return;
    // The range is the part of the rows that does not fit. A font 12 high gives rows of 16, so ten
    // rows take 160 pixels; in a box 100 high the bar is shown and its maximum is 60.
    ScrollBar->setMax(TotalItemHeight - AbsoluteRect.getHeight());
    ScrollBar->setVisible(AbsoluteRect.getHeight() < TotalItemHeight);
}

// Widens the icon column to fit the first frame of the given sprite. A missing bank, a negative
// icon, a sprite without frames or a rectangle number out of range leaves the width alone.
void CGUIListBox::recalculateItemWidth(int icon)
{
    if (!IconBank || icon < 0)
        return;
    const std::vector<SGUISprite>& sprites = IconBank->getSprites();
    if (static_cast<std::size_t>(icon) >= sprites.size() || sprites[static_cast<std::size_t>(icon)].Frames.empty())
        return;
    const std::uint32_t rect = sprites[static_cast<std::size_t>(icon)].Frames[0].rectNumber;
    const std::vector<core::rect<int>>& positions = IconBank->getPositions();
    if (rect >= positions.size())
        return;
    IconWidth = std::max(IconWidth, positions[rect].getWidth());
}

void CGUIListBox::recalculateScrollPos()
{
    if (!AutoScroll || !ScrollBar)
        return;
    const int h = AbsoluteRect.getHeight();
    const int p = ScrollBar->getPos();
    // With nothing selected the target is the end of the list.
    const int y = Selected == -1 ? TotalItemHeight : Selected * ItemHeight;
    const int d = y - p;
    // Scrolls just far enough to show the whole row. In a box 100 high with rows of 16, row 9
    // starts at 144; from position 0 that is beyond 84, so the position becomes 60. Going back to
    // row 2 at 32 then gives a negative distance of -28 and moves the position to 32.
    if (d < 0)
        ScrollBar->setPos(p + d);
    else if (d > h - ItemHeight)
        ScrollBar->setPos(p + d - (h - ItemHeight));
}

void CGUIListBox::selectNew(int y, bool onlyHover)
{
    if (onlyHover)
        return;
    const std::uint32_t now = os::Timer::getTime();
    const int old = Selected;
    // Turns the mouse height into a row: y 141 in a box whose top is 100, scrolled by 20, gives
    // (141 - 100 - 1 + 20) / 16 = 3 with rows of 16. A zero row height keeps the old selection.
    if (ItemHeight != 0)
        Selected = (y - AbsoluteRect.UpperLeftCorner.Y - 1 + ScrollBar->getPos()) / ItemHeight;
    Selected = clampSelection(Selected, getItemCount());
    recalculateScrollPos();
    // SelectTime still holds the previous selection's time here and is updated only after the
    // event, otherwise each click on the same row would count as a repeat. A slower click on the
    // same row is reported as a change.
    if (Parent != nullptr)
        sendEvent(Selected == old && now < SelectTime + kSelectAgainMs ? GUI_EVENT_LISTBOX_SELECTED_AGAIN
                                                                         : GUI_EVENT_LISTBOX_CHANGED);
    SelectTime = now;
}

bool CGUIListBox::OnEvent(const vnf::CoreEvent& event)
{
    // The parent may drop the box while it hears about a choice (a combo box closing its
    // drop-down): the box stays alive until its handler is done.
    const boost::intrusive_ptr<IGUIElement> keepAlive(this);
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        // Losing focus ends a press in progress, since the button may be released elsewhere.
        if (gui->eventType == GUI_EVENT_FOCUS_LOST && gui->caller == this)
            Selecting = false;
        else if (gui->eventType == GUI_EVENT_SCROLL_BAR_CHANGED && gui->caller == ScrollBar.get())
            return true;
        return IGUIElement::OnEvent(event);
    }
    // The range test relies on the mouse event types being numbered without other kinds in
    // between, since everything inside it is cast to MouseEvent.
    if (event.type >= vnf::IET_MOUSE_BTN_DOWN && event.type <= vnf::IET_MOUSE_WHEEL) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        const core::vector2d<int> p(mouse.position.x, mouse.position.y);
        switch (event.type) {
        case vnf::IET_MOUSE_BTN_DOWN:
            if (mouse.button != 0)
                break;
            // Pressing only marks the start; the row is chosen on release, and only if the pointer
            // is still inside the box.
            Selecting = true;
            return true;
        case vnf::IET_MOUSE_BTN_UP:
            if (mouse.button != 0)
                break;
            Selecting = false;
            if (isPointInside(p))
                selectNew(p.Y, false);
            return true;
        case vnf::IET_MOUSE_MOVED:
            if ((Selecting || MoveOverSelect) && isPointInside(p)) {
                selectNew(p.Y, true);
                return true;
            }
            break;
        case vnf::IET_MOUSE_WHEEL:
            // One wheel step moves ten pixels: from position 45, a wheel value of 1 goes to 35,
            // towards the top.
            ScrollBar->setPos(truncateToInt(static_cast<float>(ScrollBar->getPos()) + mouse.wheel * -10.0f));
            return true;
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type == vnf::IET_KEY_PRESSED || event.type == vnf::IET_KEY_RELEASED)
        if (processKey(static_cast<const vnf::KeyboardEvent&>(event)))
            return true;
    return IGUIElement::OnEvent(event);
}

// Returns true when the key was used, which keeps it from the base class. Releasing Enter or
// Return confirms the current row, and other releases are passed on.
bool CGUIListBox::processKey(const vnf::KeyboardEvent& event)
{
    if (event.type == vnf::IET_KEY_RELEASED) {
        if (event.keyCode != KEY_ENTER && event.keyCode != KEY_RETURN)
            return false;
        if (Parent != nullptr)
            sendEvent(GUI_EVENT_LISTBOX_SELECTED_AGAIN);
        return true;
    }
    // A page is the box's height in rows; without a font yet a row counts as one pixel high.
    const int page = AbsoluteRect.getHeight() / std::max(ItemHeight, 1);
    const int old = Selected;
    switch (event.keyCode) {
    case KEY_UP:
        Selected -= 1;
        break;
    case KEY_DOWN:
        Selected += 1;
        break;
    case KEY_HOME:
        Selected = 0;
        break;
    case KEY_END:
        Selected = getItemCount() - 1;
        break;
    case KEY_PRIOR:
        Selected -= page;
        break;
    case KEY_NEXT:
        Selected += page;
        break;
    default:
        if (event.character == 0)
            return false;
        typeAhead(static_cast<wchar_t>(event.character));
        return true;
    }
    // The steps above may leave the range, and this brings them back. From -1, the up key gives -2
    // and lands on row 0, and in an empty list the result is -1 for all of these keys.
    Selected = clampSelection(Selected, getItemCount());
    recalculateScrollPos();
    if (Selected != old && Parent != nullptr && !Selecting && !MoveOverSelect)
        sendEvent(GUI_EVENT_LISTBOX_CHANGED);
    return true;
}

// Finds the next item that begins with the characters typed in quick succession. With "bat", "bee"
// and "cat" and "bat" selected, typing b moves to "bee", and another b returns to "bat".
void CGUIListBox::typeAhead(wchar_t c)
{
    const std::uint32_t now = os::Timer::getTime();
    if (now - LastKeyTime > kTypeAheadMs)
        KeyBuffer.assign(1, c);
    else if (!(KeyBuffer.size() == 1 && KeyBuffer[0] == c))
        KeyBuffer += c;
    LastKeyTime = now;

    // While a longer text still fits the selected item, the selection stays put instead of jumping
    // to the next match.
    if (Selected >= 0 && KeyBuffer.size() > 1 && startsWith(Items[static_cast<std::size_t>(Selected)].text, KeyBuffer))
        return;
    int hit = -1;
    for (int i = Selected + 1; i < getItemCount() && hit < 0; ++i)
        if (startsWith(Items[static_cast<std::size_t>(i)].text, KeyBuffer))
            hit = i;
    // The search wraps round to the top and ends with the selected row itself, so a lone match is
    // found again and causes no change event.
    for (int i = 0; Selected >= 0 && i <= Selected && hit < 0; ++i)
        if (startsWith(Items[static_cast<std::size_t>(i)].text, KeyBuffer))
            hit = i;
    if (hit < 0)
        return;
    if (Parent != nullptr && hit != Selected && !Selecting && !MoveOverSelect) {
        // Selected is set before the event so that a handler asking for the selection gets the new
        // row. setSelected below then records the time and scrolls to it.
        Selected = hit;
        sendEvent(GUI_EVENT_LISTBOX_CHANGED);
    }
    setSelected(hit);
}

void CGUIListBox::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    // Run before the bar's visibility is read below, so that a font changed in the skin takes
    // effect in this same frame.
    recalculateItemHeight();
    const int barSize = skin->getSize(EGDS_SCROLLBAR_SIZE);
    const int right = AbsoluteRect.LowerRightCorner.X - (ScrollBar->isVisible() ? barSize : 0);
    // The client area leaves out the frame and a visible scroll bar, and rows, icons and texts are
    // clipped to it.
    core::rect<int> client(AbsoluteRect.UpperLeftCorner.X + 1, AbsoluteRect.UpperLeftCorner.Y + 1, right,
                           AbsoluteRect.LowerRightCorner.Y - 1);
    clipRectTo(client, AbsoluteClippingRect);
    skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, DrawBack, AbsoluteRect, &client);

    const std::uint32_t now = os::Timer::getTime();
    core::rect<int> row(AbsoluteRect.UpperLeftCorner.X + 1, AbsoluteRect.UpperLeftCorner.Y - ScrollBar->getPos(), right,
                        AbsoluteRect.UpperLeftCorner.Y - ScrollBar->getPos() + ItemHeight);
    // The row rectangle advances in the loop header, so rows skipped by continue still move it on.
    for (int i = 0; i < getItemCount(); ++i, row.UpperLeftCorner.Y += ItemHeight, row.LowerRightCorner.Y += ItemHeight) {
        if (row.LowerRightCorner.Y < AbsoluteRect.UpperLeftCorner.Y ||
            row.UpperLeftCorner.Y > AbsoluteRect.LowerRightCorner.Y)
            continue;
        const SListItem& item = Items[static_cast<std::size_t>(i)];
        const bool selected = i == Selected;
        if (selected)
            skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT), row, &client);
        if (!Font)
            continue;
        core::rect<int> text = row;
        text.UpperLeftCorner.X += 3;
        if (IconBank && item.icon >= 0) {
            const core::vector2d<int> centre(text.UpperLeftCorner.X + IconWidth / 2,
                                             (row.UpperLeftCorner.Y + row.LowerRightCorner.Y) / 2);
            IconBank->draw2DSprite(static_cast<std::uint32_t>(item.icon), centre, &client,
                                   itemColour(item, selected ? EGUI_LBC_ICON_HIGHLIGHT : EGUI_LBC_ICON),
                                   selected ? SelectTime : 0, selected ? now : 0, false, true);
        }
        // Every row leaves room for the widest icon, even one without an icon, so the texts line
        // up. With an icon width of 16 they start 3 + 16 + 3 = 22 pixels from the row's left edge.
        text.UpperLeftCorner.X += IconWidth + 3;
        Font->draw(item.text.c_str(), text, itemColour(item, selected ? EGUI_LBC_TEXT_HIGHLIGHT : EGUI_LBC_TEXT), false,
                   true, &client);
    }
    IGUIElement::draw();
}

// The kind indexes both tables, so their order must follow the enumeration, and a new kind needs
// an entry in each. A kind out of range gets the labels of the first one.
void CGUIListBox::getSerializationLabels(E_GUI_LISTBOX_COLOR kind, const char*& useLabel, const char*& colourLabel)
{
    static const char* const useLabels[] = {"UseColText", "UseColTextHl", "UseColIcon", "UseColIconHl"};
    static const char* const colourLabels[] = {"ColText", "ColTextHl", "ColIcon", "ColIconHl"};
    const int k = kind >= 0 && kind < EGUI_LBC_COUNT ? kind : 0;
    useLabel = useLabels[k];
    colourLabel = colourLabels[k];
}

void CGUIListBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addBool("DrawBack", DrawBack);
    out->addBool("MoveOverSelect", MoveOverSelect);
    out->addBool("AutoScroll", AutoScroll);
    out->addInt("ItemCount", getItemCount());
    for (int i = 0; i < getItemCount(); ++i) {
        const SListItem& item = Items[static_cast<std::size_t>(i)];
        out->addString(indexedAttributeName("text", i).c_str(), item.text.c_str());
        for (int k = 0; k < EGUI_LBC_COUNT; ++k) {
            const char* use = nullptr;
            const char* colour = nullptr;
            getSerializationLabels(static_cast<E_GUI_LISTBOX_COLOR>(k), use, colour);
            out->addBool(indexedAttributeName(use, i).c_str(), item.OverrideColors[k].Use);
            // The colour is written only when it is in use, and loading asks for it under the same
            // condition.
            if (item.OverrideColors[k].Use)
                out->addColor(indexedAttributeName(colour, i).c_str(), item.OverrideColors[k].Color);
        }
    }
}

// A count read from a file is bounded by the attributes there are: each item brings at least
// its text, so a huge count cannot make the load run through billions of missing items.
void CGUIListBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Loading replaces the old items, since addItem below would otherwise append to them.
    clear();
    DrawBack = in->getBool("DrawBack");
    MoveOverSelect = in->getBool("MoveOverSelect");
    AutoScroll = in->getBool("AutoScroll");
    IGUIElement::deserializeAttributes(in, options);
    // A negative count leaves the list empty, because the loop then never runs.
    const int count = std::min(in->getInt("ItemCount"), in->getAttributeCount());
    for (int i = 0; i < count; ++i) {
        addItem(in->getStringW(indexedAttributeName("text", i).c_str()).c_str(), -1);
        // This reference is valid only until the next addItem, which may move the items in memory.
        SListItem& item = Items.back();
        for (int k = 0; k < EGUI_LBC_COUNT; ++k) {
            const char* use = nullptr;
            const char* colour = nullptr;
            getSerializationLabels(static_cast<E_GUI_LISTBOX_COLOR>(k), use, colour);
            item.OverrideColors[k].Use = in->getBool(indexedAttributeName(use, i).c_str());
            if (item.OverrideColors[k].Use)
                item.OverrideColors[k].Color = in->getColor(indexedAttributeName(colour, i).c_str());
        }
    }
}

} // namespace lumora::gui
