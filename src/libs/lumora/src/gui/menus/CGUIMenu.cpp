/*
 * Lays out and runs a horizontal menu bar on top of the context menu class: items sit side by side
 * and their submenus are placed at the bar's lower edge. recalculateSize gives each item a width
 * and stores its left offset in PosY; getHRect turns that offset back into a screen rectangle,
 * which draw uses for the highlight and the text. OnEvent handles left releases and mouse moves,
 * and moves change the highlight only while the bar has focus.
 */
#include "lumora/gui/menus/CGUIMenu.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"

namespace lumora::gui {

CGUIMenu::CGUIMenu(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
    : CGUIContextMenu(environment, parent, id, rectangle, false, true)
{
    Type = EGUIET_MENU;
    setNotClipped(false);
    // The base constructor cannot reach this class's layout, so the bar is measured here once the
    // base part exists.
    recalculateSize();
}

void CGUIMenu::updateAbsolutePosition()
{
    // The right edge has to be set before the base call, which works from DesiredRect; this keeps
    // the bar as wide as a resized parent.
    if (Parent != nullptr)
        DesiredRect.LowerRightCorner.X = Parent->getAbsolutePosition().getWidth();
    IGUIElement::updateAbsolutePosition();
}

void CGUIMenu::recalculateSize()
{
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = skin != nullptr ? skin->getFont(EGDF_MENU) : nullptr;
    // Without a font no text can be measured, so the items keep their old sizes and only the bar
    // itself is placed.
    if (!font) {
        if (Parent != nullptr && skin != nullptr)
            setRelativePosition(core::rect<int>(0, 0, Parent->getAbsolutePosition().LowerRightCorner.X,
                                                skin->getSize(EGDS_MENU_HEIGHT)));
        return;
    }
    const int h = font->getDimension(L"A").Height + 5;
    int x = 0;
    for (SItem& item : Items) {
        if (item.IsSeparator) {
            item.Dim = core::dimension2d<int>(0, h);
        } else {
            item.Dim = font->getDimension(item.Text.c_str());
            item.Dim.Width += 20;
        }
        // PosY holds a horizontal offset here. With text widths 30 and 40 the items become 50 and
        // 60 wide, get the offsets 0 and 50, and x ends at 110.
        item.PosY = x;
        x += item.Dim.Width;
    }
    setRelativePosition(
        core::rect<int>(0, 0, Parent != nullptr ? Parent->getAbsolutePosition().getWidth() : x, h));
    for (const SItem& item : Items)
        placeSubMenu(item, item.PosY, h);
}

core::rect<int> CGUIMenu::getHRect(const SItem& item, const core::rect<int>& absolute) const
{
    core::rect<int> r = absolute;
    r.UpperLeftCorner.X += item.PosY;
    r.LowerRightCorner.X = r.UpperLeftCorner.X + item.Dim.Width;
    return r;
}

core::rect<int> CGUIMenu::getRect(const SItem& item, const core::rect<int>& absolute) const
{
    return getHRect(item, absolute);
}

void CGUIMenu::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    refreshFont();
    skin->draw3DToolBar(this, AbsoluteRect, &AbsoluteClippingRect);
    for (int i = 0; i < getItemCount(); ++i) {
        const SItem& item = Items[static_cast<std::size_t>(i)];
        if (item.IsSeparator)
            continue;
        const core::rect<int> r = getRect(item, AbsoluteRect);
        if (i == HighLighted && item.Enabled)
            skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_DARK_SHADOW), true, true, r, &AbsoluteClippingRect);
        if (LastFont)
            LastFont->draw(item.Text.c_str(), r, itemTextColour(i), true, true, &AbsoluteClippingRect);
    }
    IGUIElement::draw();
}

bool CGUIMenu::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        if (gui->eventType == GUI_EVENT_FOCUS_LOST && gui->caller == this && !isMyChild(gui->element)) {
            closeAllSubMenus();
            HighLighted = -1;
        } else if (gui->eventType == GUI_EVENT_FOCUSED && gui->caller == this && Parent != nullptr) {
            Parent->bringToFront(this);
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type == vnf::IET_MOUSE_BTN_UP || event.type == vnf::IET_MOUSE_MOVED) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        const core::vector2d<int> p(mouse.position.x, mouse.position.y);
        if (event.type == vnf::IET_MOUSE_BTN_UP && mouse.button == 0) {
            // Handling the click may drop the last outside reference to this menu; the local
            // pointer keeps it alive until the method returns.
            const boost::intrusive_ptr<IGUIElement> keepAlive(this);
            if (!Environment->hasFocus(this))
                Environment->setFocus(this);
            if (Parent != nullptr)
                Parent->bringToFront(this);
            // Read before highlight can change what is open, so that a click on the bar while a
            // submenu is showing ends with all submenus closed.
            bool wasOpen = hasOpenSubMenu();
            if (!AbsoluteClippingRect.isPointInside(p)) {
                const int r = sendClick(p);
                if ((r == 0 || r == 1) && Environment->hasFocus(this))
                    Environment->removeFocus(this);
                wasOpen = false;
            }
            highlight(p, true);
            if (wasOpen)
                closeAllSubMenus();
            return true;
        }
        // A move is consumed even without focus, while releases of buttons other than 0 fall
        // through to the base handler.
        if (event.type == vnf::IET_MOUSE_MOVED) {
            if (Environment->hasFocus(this))
                highlight(p, hasOpenSubMenu());
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

} // namespace lumora::gui
