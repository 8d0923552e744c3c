/*
 * Draws a row of tab headers with scroll buttons and shows the page that belongs to the chosen
 * header. Pages live in Tabs, where a page's index equals its Number and a slot may be empty, so
 * loops over Tabs test for null. Mouse releases go through selectTab to setActiveTab, which
 * switches page visibility and tells the parent. selectTab and draw walk the headers from
 * CurrentScrollTabIndex with the same start offset and headerWidth, and must stay in step or
 * clicks land on the wrong tab. Changes to size, header metrics or pages end in
 * recalculateScrollBar.
 */
#include "lumora/gui/controls/CGUITabControl.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/memory/Memory.h"
#include "lumora/video/driver/C2DDriver.h"

#include <algorithm>

namespace lumora::gui {

CGUITab::CGUITab(int number, IGUIEnvironment* environment, IGUIElement* parent, const core::rect<int>& rectangle,
                 int id)
    : IGUITab(environment, parent, id, rectangle), Number(number)
{
    IGUISkin* skin = getSkin();
    // Without a skin the text falls back to opaque black, so a page has a defined colour even when
    // it is built before a skin is set.
    TextColor = skin != nullptr ? skin->getColor(EGDC_BUTTON_TEXT) : video::SColor(255, 0, 0, 0);
}

void CGUITab::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin != nullptr && DrawBackground)
        skin->draw2DRectangle(this, BackColor, AbsoluteRect, &AbsoluteClippingRect);
    IGUIElement::draw();
}

void CGUITab::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addInt("TabNumber", Number);
    out->addBool("DrawBackground", DrawBackground);
    out->addColor("BackColor", BackColor);
    out->addColor("TextColor", TextColor);
}

// Restores the page and then registers it with its parent control. The number has to be read
// before addTab, because addTab uses it to choose the slot. A page that was saved visible also
// becomes the active one, which hides its siblings.
void CGUITab::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    setNumber(in->getInt("TabNumber"));
    setDrawBackground(in->getBool("DrawBackground"));
    setBackgroundColor(in->getColor("BackColor"));
    setTextColor(in->getColor("TextColor"));
    if (Parent != nullptr && Parent->getType() == EGUIET_TAB_CONTROL) {
        // The type id alone does not prove the C++ class, so the cast is checked before the
        // control is used.
        if (auto* control = dynamic_cast<CGUITabControl*>(Parent)) {
            control->addTab(this);
            if (isVisible())
                control->setActiveTab(this);
        }
    }
}

// The scroll buttons start with a placeholder rectangle. The closing setTabVerticalAlignment call
// gives them their real place, so it has to come after TabHeight is set and both buttons exist.
CGUITabControl::CGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, const core::rect<int>& rectangle,
                               bool fillBackground, bool border, int id)
    : IGUITabControl(environment, parent, id, rectangle), Border(border), FillBackground(fillBackground)
{
    IGUISkin* skin = getSkin();
    boost::intrusive_ptr<IGUISpriteBank> bank;
    video::SColor colour(255, 255, 255, 255);
    // Stands when there is no skin; otherwise the skin's button height plus 2 replaces it.
    TabHeight = 32;
    if (skin != nullptr) {
        bank = skin->getSpriteBank();
        colour = skin->getColor(EGDC_WINDOW_SYMBOL);
        TabHeight = skin->getSize(EGDS_BUTTON_HEIGHT) + 2;
    }
    UpButton = Environment->addButton(core::rect<int>(0, 0, 10, 10), this, -1, nullptr, nullptr);
    DownButton = Environment->addButton(core::rect<int>(0, 0, 10, 10), this, -1, nullptr, nullptr);
    for (IGUIButton* button : {UpButton.get(), DownButton.get()}) {
        button->setSpriteBank(bank);
        if (skin != nullptr) {
            // Despite their names the buttons scroll sideways: UpButton goes left and DownButton
            // goes right, which is why they carry the left and right cursor icons.
            const int icon =
                static_cast<int>(skin->getIcon(button == UpButton.get() ? EGDI_CURSOR_LEFT : EGDI_CURSOR_RIGHT));
            button->setSprite(EGBS_BUTTON_UP, icon, colour, false);
            button->setSprite(EGBS_BUTTON_DOWN, icon, colour, false);
        }
        button->setVisible(false);
        button->setSubElement(true);
        button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
        button->setOverrideFont(Environment->getBuiltInFont());
    }
    setTabVerticalAlignment(EGUIA_UPPERLEFT);
}

IGUITab* CGUITabControl::getTab(int idx) const
{
    // An index out of range gives null, and so does an empty slot, so callers have to test the
    // result in both cases.
    return idx >= 0 && idx < getTabCount() ? Tabs[static_cast<std::size_t>(idx)].get() : nullptr;
}

// Creates a page that fills the control apart from the header strip and appends it to Tabs. It
// starts hidden, and is shown here only if no tab was active before. Returns null when there is no
// skin.
boost::intrusive_ptr<IGUITab> CGUITabControl::addTab(const wchar_t* caption, int id)
{
    if (getSkin() == nullptr)
        return nullptr;
    const int w = AbsoluteRect.getWidth();
    const int h = AbsoluteRect.getHeight();
    // The page keeps a one pixel margin. For a 200 by 100 control with TabHeight 32 it spans (1,
    // 32) to (199, 99) with headers on top, and (1, 1) to (199, 68) with headers below.
    const core::rect<int> r = VerticalAlignment == EGUIA_UPPERLEFT ? core::rect<int>(1, TabHeight, w - 1, h - 1)
                                                                    : core::rect<int>(1, 1, w - 1, h - TabHeight);
    boost::intrusive_ptr<CGUITab> tab(new (memory::EMH_DEFAULT) CGUITab(getTabCount(), Environment, this, r, id));
    tab->setText(caption);
    // Pins the page's left and top edges to the control's upper left and its right and bottom
    // edges to the lower right, so the page grows and shrinks with the control.
    tab->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    tab->setVisible(false);
    Tabs.push_back(tab);
    if (ActiveTab == -1) {
        ActiveTab = 0;
        tab->setVisible(true);
    }
    recalculateScrollBar();
    return tab;
}

// A number far beyond the pages there could be (from a file) appends instead of making
// millions of empty slots.
void CGUITabControl::addTab(CGUITab* tab)
{
    if (tab == nullptr)
        return;
    for (const auto& slot : Tabs)
        if (slot.get() == tab)
            return;
    // With 3 children and 1 slot the highest number accepted is 4; a page numbered 5, or with a
    // negative number, is renumbered to 1 and appended.
    if (tab->getNumber() == -1 || tab->getNumber() < -1 ||
        tab->getNumber() > static_cast<int>(Children.size()) + getTabCount())
        tab->setNumber(getTabCount());
    const auto number = static_cast<std::size_t>(tab->getNumber());
    // A page numbered 3 arriving when Tabs has one slot grows it to four, with slots 1 and 2
    // empty.
    if (Tabs.size() <= number)
        Tabs.resize(number + 1);
    // When two pages claim the same number the newcomer gets the slot. The earlier page moves to
    // the end and is renumbered to match, so it is kept and the index rule still holds.
    if (Tabs[number]) {
        Tabs.push_back(Tabs[number]);
        Tabs.back()->setNumber(getTabCount() - 1);
    }
    Tabs[number] = tab;
    if (ActiveTab == -1)
        ActiveTab = tab->getNumber();
    // ActiveTab does not change here, so setActiveTab sends no event; the call is made to show
    // this page and hide the others.
    if (tab->getNumber() == ActiveTab)
        setActiveTab(ActiveTab);
}

// Takes the child out of Tabs before the base class drops it. Erasing shifts the later pages down
// by one, so the remaining ones are renumbered: after removing page 1 of 0, 1, 2, the old page 2
// becomes number 1.
void CGUITabControl::removeChild(IGUIElement* child)
{
    bool removed = false;
    for (auto it = Tabs.begin(); it != Tabs.end();) {
        if (it->get() == child) {
            it = Tabs.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        for (int i = 0; i < getTabCount(); ++i)
            if (Tabs[static_cast<std::size_t>(i)])
                Tabs[static_cast<std::size_t>(i)]->setNumber(i);
    IGUIElement::removeChild(child);
    recalculateScrollBar();
}

// Makes one page visible and hides the rest. The parent hears of it only when the index really
// changes, and by then ActiveTab and the visibility are already updated, so a handler sees the new
// state.
bool CGUITabControl::setActiveTab(int idx)
{
    // The cast turns a negative index into a huge unsigned value, so one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned>(idx) >= Tabs.size())
        return false;
    const bool changed = idx != ActiveTab;
    ActiveTab = idx;
    for (int i = 0; i < getTabCount(); ++i)
        if (Tabs[static_cast<std::size_t>(i)])
            Tabs[static_cast<std::size_t>(i)]->setVisible(i == ActiveTab);
    if (changed)
        sendToParent(GUI_EVENT_TAB_CHANGED);
    return true;
}

bool CGUITabControl::setActiveTab(IGUIElement* tab)
{
    for (int i = 0; i < getTabCount(); ++i)
        if (Tabs[static_cast<std::size_t>(i)].get() == tab)
            return setActiveTab(i);
    return false;
}

void CGUITabControl::setTabHeight(int height)
{
    TabHeight = std::max(height, 0);
    // This reserve for the scroll buttons holds until the next setTabVerticalAlignment, which
    // derives it from the button size instead.
    TabMaxWidth = 2 * TabHeight;
    recalculateScrollBar();
}

void CGUITabControl::setTabExtraWidth(int extraWidth)
{
    TabExtraWidth = std::max(extraWidth, 0);
    recalculateScrollBar();
}

// Places the scroll buttons at the right end of the header strip, centred in its height.
// EGUIA_UPPERLEFT means headers on top; other values are treated as headers at the bottom. Both
// buttons must exist, as they are used without a null test.
void CGUITabControl::setTabVerticalAlignment(E_GUI_ALIGNMENT alignment)
{
    VerticalAlignment = alignment;
    IGUISkin* skin = getSkin();
    // The buttons are square and no higher than the strip. A size of 18 gives TabMaxWidth 45,
    // which holds two buttons, the pixel between them and some margin.
    const int s = skin != nullptr ? std::min(skin->getSize(EGDS_WINDOW_BUTTON_WIDTH), TabHeight) : 16;
    TabMaxWidth = static_cast<int>(static_cast<float>(s) * 2.5f);
    int y = 0;
    if (VerticalAlignment == EGUIA_UPPERLEFT) {
        // With TabHeight 32 and size 18 this is 16 - 9 = 7, leaving 7 pixels above and below the
        // button.
        y = TabHeight / 2 - s / 2;
        UpButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
        DownButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    } else {
        y = (RelativeRect.getHeight() - TabHeight / 2) - s / 2;
        UpButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
        DownButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
    }
    // A control 300 wide with TabMaxWidth 45 gives x = 254, so 18 pixel buttons cover 254 to 272
    // and 273 to 291.
    const int x = (RelativeRect.getWidth() - 1) - TabMaxWidth;
    UpButton->setRelativePosition(core::rect<int>(x, y, x + s, y + s));
    DownButton->setRelativePosition(core::rect<int>(x + s + 1, y, x + 2 * s + 1, y + s));
    recalculateScrollBar();
}

void CGUITabControl::updateAbsolutePosition()
{
    // The base class has to update AbsoluteRect first, since the overflow test measures the
    // headers against it.
    IGUIElement::updateAbsolutePosition();
    recalculateScrollBar();
}

// The single source of header widths for drawing, hit testing and the overflow test. Without a
// font only the extra width counts.
int CGUITabControl::headerWidth(const CGUITab& tab) const
{
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = skin != nullptr ? skin->getFont(EGDF_DEFAULT) : nullptr;
    return (font ? font->getDimension(tab.getText()).Width : 0) + TabExtraWidth;
}

// Tells whether the headers from startIndex on run past the right edge, optionally keeping
// TabMaxWidth free for the buttons. With edges 0 and 200, TabMaxWidth 45 and three headers of 60,
// the headers end at 62, 122 and 182: they fit the limit of 200 but not the reduced limit of 155.
bool CGUITabControl::needScrollControl(int startIndex, bool withScrollControl)
{
    if (startIndex >= getTabCount())
        startIndex -= 1;
    startIndex = std::max(startIndex, 0);
    IGUISkin* skin = getSkin();
    if (skin == nullptr || !skin->getFont(EGDF_DEFAULT) || Tabs.empty())
        return false;
    int x = AbsoluteRect.UpperLeftCorner.X + 2;
    const int limit = AbsoluteRect.LowerRightCorner.X - (withScrollControl ? TabMaxWidth : 0);
    for (int i = startIndex; i < getTabCount(); ++i) {
        if (!Tabs[static_cast<std::size_t>(i)])
            continue;
        x += headerWidth(*Tabs[static_cast<std::size_t>(i)]);
        if (x > limit)
            return true;
    }
    return false;
}

void CGUITabControl::recalculateScrollBar()
{
    if (!UpButton || !DownButton)
        return;
    // The second condition keeps the buttons while some headers are scrolled off to the left, even
    // if the control has since become wide enough. Without it the user could not scroll back.
    ScrollControl = needScrollControl(0, false) || CurrentScrollTabIndex > 0;
    UpButton->setVisible(ScrollControl);
    DownButton->setVisible(ScrollControl);
    bringToFront(UpButton.get());
    bringToFront(DownButton.get());
}

void CGUITabControl::scrollLeft()
{
    if (CurrentScrollTabIndex > 0)
        --CurrentScrollTabIndex;
    recalculateScrollBar();
}

void CGUITabControl::scrollRight()
{
    // Stops as soon as the headers still shown fit to the left of the buttons, and never goes past
    // the last tab.
    if (CurrentScrollTabIndex < getTabCount() - 1 && needScrollControl(CurrentScrollTabIndex, true))
        ++CurrentScrollTabIndex;
    recalculateScrollBar();
}

// Finds the header under a point and activates its tab. The vertical band is tested first: with
// headers on top, a control at Y 100 and TabHeight 32, it runs from 102 to 134. Returns false when
// no header is hit, so the caller can pass the event on.
bool CGUITabControl::selectTab(const core::vector2d<int>& p)
{
    IGUISkin* skin = getSkin();
    if (skin == nullptr || !skin->getFont(EGDF_DEFAULT))
        return false;
    core::rect<int> band = AbsoluteRect;
    if (VerticalAlignment == EGUIA_UPPERLEFT) {
        band.UpperLeftCorner.Y += 2;
        band.LowerRightCorner.Y = band.UpperLeftCorner.Y + TabHeight;
    } else {
        band.UpperLeftCorner.Y = band.LowerRightCorner.Y - TabHeight;
    }
    if (!band.isPointInside(p))
        return false;
    int x = AbsoluteRect.UpperLeftCorner.X + 2;
    for (int i = CurrentScrollTabIndex; i < getTabCount(); ++i) {
        if (!Tabs[static_cast<std::size_t>(i)])
            continue;
        if (ScrollControl && x > AbsoluteRect.LowerRightCorner.X)
            return false;
        const int right = x + headerWidth(*Tabs[static_cast<std::size_t>(i)]);
        if (core::rect<int>(x, band.UpperLeftCorner.Y, right, band.LowerRightCorner.Y).isPointInside(p)) {
            setActiveTab(i);
            return true;
        }
        x = right;
    }
    return false;
}

bool CGUITabControl::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    // Clicks on the two scroll buttons are handled and swallowed here, so the parent does not see
    // them; other GUI events go to the base class.
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        if (gui->eventType == GUI_EVENT_BUTTON_CLICKED) {
            if (gui->caller == UpButton.get()) {
                scrollLeft();
                return true;
            }
            if (gui->caller == DownButton.get()) {
                scrollRight();
                return true;
            }
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type == vnf::IET_MOUSE_BTN_DOWN || event.type == vnf::IET_MOUSE_BTN_UP) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        if (mouse.button == 0) {
            // The press is swallowed without effect; the tab changes on release, at the point
            // where the button is let go.
            if (event.type == vnf::IET_MOUSE_BTN_DOWN)
                return true;
            if (selectTab(core::vector2d<int>(mouse.position.x, mouse.position.y)))
                return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUITabControl::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    video::IVideoDriver* driver = Environment->getVideoDriver();
    // With no pages there is no body to show, so the whole area is filled with the highlight
    // colour first.
    if (Tabs.empty() && driver != nullptr)
        video::C2DDriver::draw2DRectangle(driver, skin->getColor(EGDC_3D_HIGH_LIGHT), AbsoluteRect,
                                          &AbsoluteClippingRect);
    const boost::intrusive_ptr<IGUIFont> font = skin->getFont(EGDF_DEFAULT);
    if (!font)
        return;
    const bool onTop = VerticalAlignment == EGUIA_UPPERLEFT;
    core::rect<int> frame = AbsoluteRect;
    if (onTop) {
        frame.UpperLeftCorner.Y += 2;
        frame.LowerRightCorner.Y = frame.UpperLeftCorner.Y + TabHeight;
    } else {
        frame.UpperLeftCorner.Y = frame.LowerRightCorner.Y - 1 - TabHeight;
        frame.LowerRightCorner.Y -= 2;
    }
    const core::rect<int>* clip = &AbsoluteClippingRect;
    int x = AbsoluteRect.UpperLeftCorner.X + 2;
    int activeLeft = 0;
    int activeRight = 0;
    const CGUITab* active = nullptr;
    for (int i = CurrentScrollTabIndex; i < getTabCount(); ++i) {
        const CGUITab* tab = Tabs[static_cast<std::size_t>(i)].get();
        if (tab == nullptr)
            continue;
        if (ScrollControl && x > AbsoluteRect.LowerRightCorner.X)
            break;
        frame.UpperLeftCorner.X = x;
        frame.LowerRightCorner.X = x + headerWidth(*tab);
        x = frame.LowerRightCorner.X;
        // The active header is only remembered here and drawn after the loop, because it is wider
        // than its slot and has to cover the edges of its neighbours.
        if (i == ActiveTab) {
            activeLeft = frame.UpperLeftCorner.X;
            activeRight = frame.LowerRightCorner.X;
            active = tab;
            continue;
        }
        skin->draw3DTabButton(this, false, frame, clip, VerticalAlignment);
        font->draw(tab->getText(), frame, tab->getTextColor(), true, true, clip);
    }
    const E_GUI_DEFAULT_COLOR lineColour = onTop ? EGDC_3D_HIGH_LIGHT : EGDC_3D_DARK_SHADOW;
    // After the loop the frame's X values belong to the last header visited, so only its Y values,
    // equal for the whole strip, are used from here on.
    const int lineY = onTop ? frame.LowerRightCorner.Y - 1 : frame.UpperLeftCorner.Y - 1;
    const int left = AbsoluteRect.UpperLeftCorner.X;
    const int right = AbsoluteRect.LowerRightCorner.X;
    // Reached when no page is active or the active header is out of the drawn range; the line then
    // runs unbroken across the control.
    if (active == nullptr) {
        skin->draw2DRectangle(this, skin->getColor(lineColour), core::rect<int>(left, lineY, right, lineY + 1), clip);
    } else {
        // The active header grows by 2 pixels to each side and 2 away from the page, so it stands
        // out from the strip.
        core::rect<int> r(activeLeft - 2, frame.UpperLeftCorner.Y, activeRight + 2, frame.LowerRightCorner.Y);
        if (onTop)
            r.UpperLeftCorner.Y -= 2;
        else
            r.LowerRightCorner.Y += 2;
        skin->draw3DTabButton(this, true, r, clip, VerticalAlignment);
        font->draw(active->getText(), r, active->getTextColor(), true, true, clip);
        // The line is drawn in two parts with a gap under the active header, which makes that
        // header look joined to its page.
        skin->draw2DRectangle(this, skin->getColor(lineColour),
                              core::rect<int>(left, lineY, activeLeft - 1, lineY + 1), clip);
        skin->draw2DRectangle(this, skin->getColor(lineColour), core::rect<int>(activeRight, lineY, right, lineY + 1),
                              clip);
    }
    skin->draw3DTabBody(this, Border, FillBackground, AbsoluteRect, clip, TabHeight, VerticalAlignment);
    IGUIElement::draw();
}

void CGUITabControl::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addInt("ActiveTab", ActiveTab);
    out->addBool("Border", Border);
    out->addBool("FillBackground", FillBackground);
    out->addInt("TabHeight", TabHeight);
    out->addEnum("TabVerticalAlignment", VerticalAlignment, GUIAlignmentNames);
}

void CGUITabControl::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Border = in->getBool("Border");
    FillBackground = in->getBool("FillBackground");
    // If setActiveTab below refuses the saved index, -1 stays and the next page added becomes
    // active.
    ActiveTab = -1;
    setTabHeight(in->getInt("TabHeight"));
    IGUIElement::deserializeAttributes(in, options);
    setActiveTab(in->getInt("ActiveTab"));
    // Comes after setTabHeight because the button positions are computed from TabHeight.
    setTabVerticalAlignment(readAlignmentAttribute(in, "TabVerticalAlignment"));
}

} // namespace lumora::gui
