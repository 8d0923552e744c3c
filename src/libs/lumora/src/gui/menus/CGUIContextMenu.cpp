/*
 * Runs a pop-up menu whose items may open further menus of the same kind. recalculateSize() lays
 * the items out in rows, and hit tests and drawing both use those rows. Mouse moves reach
 * highlight(), which marks an item and opens its sub-menu; releasing the button reaches
 * sendClick(), which reports the item marked by then. The focused menu handles the mouse for the
 * whole chain of open sub-menus, passing each point down to the open one before looking at its own
 * rows.
 */
#include "lumora/gui/menus/CGUIContextMenu.h"

#include "lumora/gui/environment/GUIMath.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/memory/Memory.h"
#include "lumora/os/Timer.h"

#include <algorithm>

namespace lumora::gui {

CGUIContextMenu::CGUIContextMenu(IGUIEnvironment* environment, IGUIElement* parent, int id,
                                 const core::rect<int>& rectangle, bool getFocus, bool allowFocus)
    : IGUIContextMenu(environment, parent, id, rectangle), Pos(rectangle.UpperLeftCorner), AllowFocus(allowFocus)
{
    recalculateSize();
    if (getFocus)
        Environment->setFocus(this);
    // Sub-menus are placed at their parent's right edge, almost wholly outside its rectangle, so
    // clipping to the parent would cut them away.
    setNotClipped(true);
}

bool CGUIContextMenu::isMenu(const IGUIElement* element)
{
    return element != nullptr && (element->getType() == EGUIET_CONTEXT_MENU || element->getType() == EGUIET_MENU);
}

int CGUIContextMenu::addItem(const wchar_t* text, int commandId, bool enabled, bool hasSubMenu, bool checked)
{
    SItem item;
    // Null makes a separator, while an empty string makes an ordinary item without a caption.
    item.IsSeparator = text == nullptr;
    item.Text = text != nullptr ? text : L"";
    item.Enabled = enabled;
    item.Checked = checked;
    item.CommandId = commandId;
    if (hasSubMenu) {
        // The new menu adds itself to this one's children, and the item holds a second reference.
        // The size given is only a start: with a font, the constructor shrinks an empty menu to a
        // height of 10.
        item.SubMenu = new (memory::EMH_DEFAULT)
            CGUIContextMenu(Environment, this, commandId, core::rect<int>(0, 0, 100, 100), false, false);
        // Hidden until highlight() opens it.
        item.SubMenu->setVisible(false);
    }
    Items.push_back(item);
    recalculateSize();
    return getItemCount() - 1;
}

void CGUIContextMenu::addSeparator()
{
    addItem(nullptr, -1, true, false, false);
}

const wchar_t* CGUIContextMenu::getItemText(int idx) const
{
    return validIndex(idx) ? Items[static_cast<std::size_t>(idx)].Text.c_str() : nullptr;
}

void CGUIContextMenu::setItemText(int idx, const wchar_t* text)
{
    if (!validIndex(idx))
        return;
    Items[static_cast<std::size_t>(idx)].Text = text != nullptr ? text : L"";
    recalculateSize();
}

bool CGUIContextMenu::isItemEnabled(int idx) const
{
    return validIndex(idx) && Items[static_cast<std::size_t>(idx)].Enabled;
}

void CGUIContextMenu::setItemEnabled(int idx, bool enabled)
{
    if (validIndex(idx))
        Items[static_cast<std::size_t>(idx)].Enabled = enabled;
}

void CGUIContextMenu::setItemChecked(int idx, bool checked)
{
    if (validIndex(idx))
        Items[static_cast<std::size_t>(idx)].Checked = checked;
}

bool CGUIContextMenu::isItemChecked(int idx) const
{
    return validIndex(idx) && Items[static_cast<std::size_t>(idx)].Checked;
}

void CGUIContextMenu::removeItem(int idx)
{
    if (!validIndex(idx))
        return;
    Items.erase(Items.begin() + idx);
    recalculateSize();
}

void CGUIContextMenu::removeAllItems()
{
    Items.clear();
    recalculateSize();
}

int CGUIContextMenu::getItemCommandId(int idx) const
{
    // -1 is also the id that addSeparator() stores, so it does not prove that the index was wrong.
    return validIndex(idx) ? Items[static_cast<std::size_t>(idx)].CommandId : -1;
}

void CGUIContextMenu::setItemCommandId(int idx, int id)
{
    if (validIndex(idx))
        Items[static_cast<std::size_t>(idx)].CommandId = id;
}

IGUIContextMenu* CGUIContextMenu::getSubMenu(int idx) const
{
    return validIndex(idx) ? Items[static_cast<std::size_t>(idx)].SubMenu.get() : nullptr;
}

void CGUIContextMenu::setSubMenu(int idx, IGUIContextMenu* menu)
{
    if (!validIndex(idx))
        return;
    // Only menus of this kind can open as sub-menus; anything else clears the slot.
    auto* sub = dynamic_cast<CGUIContextMenu*>(menu);
    // The item only takes a reference; the menu's place in the element tree is not changed here.
    Items[static_cast<std::size_t>(idx)].SubMenu = sub;
    if (sub != nullptr) {
        sub->setVisible(false);
        // Mouse input goes through the focused menu at the top of the chain, so a sub-menu gives
        // up the right to focus and hands over any focus it has.
        sub->AllowFocus = false;
        if (Environment->getFocus() == sub)
            Environment->setFocus(this);
    }
    recalculateSize();
}

void CGUIContextMenu::setEventParent(IGUIElement* parent)
{
    // Passed on to the sub-menus, because a choice may be made in any of them.
    EventParent = parent;
    for (const SItem& item : Items)
        if (item.SubMenu)
            item.SubMenu->setEventParent(parent);
}

bool CGUIContextMenu::hasOpenSubMenu() const
{
    return std::any_of(Items.begin(), Items.end(),
                       [](const SItem& item) { return item.SubMenu && item.SubMenu->isVisible(); });
}

void CGUIContextMenu::closeAllSubMenus()
{
    for (const SItem& item : Items)
        if (item.SubMenu)
            item.SubMenu->setVisible(false);
}

void CGUIContextMenu::setVisible(bool visible)
{
    HighLighted = -1;
    ChangeTime = os::Timer::getTime();
    // This reaches down the whole chain, since closing a sub-menu calls its own setVisible(). A
    // menu shown again starts with nothing marked and nothing open.
    closeAllSubMenus();
    IGUIElement::setVisible(visible);
}

void CGUIContextMenu::recalculateSize()
{
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = skin != nullptr ? skin->getFont(EGDF_MENU) : nullptr;
    // Without a font the text cannot be measured, so the old layout stays; refreshFont() catches
    // up when a font appears.
    if (!font)
        return;
    int w = 100;
    // Rows start 3 pixels down. With texts 12 high, a text, a separator and another text lie at 3,
    // 15 and 25; h ends at 37 and the menu is 42 high.
    int h = 3;
    for (SItem& item : Items) {
        if (item.IsSeparator) {
            item.Dim = core::dimension2d<int>(100, 10);
        } else {
            item.Dim = font->getDimension(item.Text.c_str());
            // Of the 40 extra pixels, 20 lie left of the text for the check mark, as getRect() has
            // it, and the rest leaves room for the arrow on the right.
            item.Dim.Width += 40;
            w = std::max(w, item.Dim.Width);
        }
        item.PosY = h;
        h += item.Dim.Height;
    }
    const core::vector2d<int> corner = RelativeRect.UpperLeftCorner;
    // The upper left corner stays put. The lower bound of 10 applies to a menu without items,
    // where h + 5 is only 8.
    setRelativePosition(core::rect<int>(corner.X, corner.Y, corner.X + w, corner.Y + std::max(h + 5, 10)));
    // This needs a second pass, as the width is final only after the last item. Sub-menus overlap
    // this menu by 5 pixels.
    for (const SItem& item : Items)
        placeSubMenu(item, w - 5, item.PosY);
}

void CGUIContextMenu::placeSubMenu(const SItem& item, int x, int y)
{
    if (!item.SubMenu)
        return;
    // Only the size is taken from the absolute rectangle; x and y are relative to this menu.
    const core::rect<int>& a = item.SubMenu->getAbsolutePosition();
    item.SubMenu->setRelativePosition(core::rect<int>(x, y, x + a.getWidth(), y + a.getHeight()));
}

// The row of an item over the full width of the menu, as used for hit tests. PosY counts from the
// top of the menu.
core::rect<int> CGUIContextMenu::getHRect(const SItem& item, const core::rect<int>& absolute) const
{
    core::rect<int> r = absolute;
    r.UpperLeftCorner.Y += item.PosY;
    r.LowerRightCorner.Y = r.UpperLeftCorner.Y + item.Dim.Height;
    return r;
}

core::rect<int> CGUIContextMenu::getRect(const SItem& item, const core::rect<int>& absolute) const
{
    core::rect<int> r = getHRect(item, absolute);
    r.UpperLeftCorner.X += 20;
    return r;
}

// Marks the item under the point and returns whether this menu or an open sub-menu has one there.
// Separators and disabled items can be marked too; sendClick() sorts them out.
bool CGUIContextMenu::highlight(const core::vector2d<int>& p, bool canOpenSubMenu)
{
    int open = -1;
    for (int i = 0; i < getItemCount() && open < 0; ++i)
        if (Items[static_cast<std::size_t>(i)].SubMenu && Items[static_cast<std::size_t>(i)].SubMenu->isVisible())
            open = i;
    // The open sub-menu is asked first because it lies over this one. If it takes the point, the
    // item leading to it stays marked, so the whole path is visible.
    if (open >= 0 && Items[static_cast<std::size_t>(open)].SubMenu->highlight(p, canOpenSubMenu)) {
        HighLighted = open;
        ChangeTime = os::Timer::getTime();
        return true;
    }
    int hit = -1;
    for (int i = 0; i < getItemCount() && hit < 0; ++i)
        if (getHRect(Items[static_cast<std::size_t>(i)], AbsoluteRect).isPointInside(p))
            hit = i;
    if (hit < 0) {
        // Off the rows, the item of the open sub-menu stays marked; with none open this is -1.
        HighLighted = open;
        return false;
    }
    HighLighted = hit;
    ChangeTime = os::Timer::getTime();
    for (int i = 0; i < getItemCount(); ++i) {
        const SItem& item = Items[static_cast<std::size_t>(i)];
        if (!item.SubMenu)
            continue;
        // Other sub-menus close, so highlighting leaves at most one open. Showing the hit one
        // again also clears its mark and closes what was open below it.
        if (i != hit)
            item.SubMenu->setVisible(false);
        else if (canOpenSubMenu)
            item.SubMenu->setVisible(true);
    }
    return true;
}

// Returns 0 if the click hit nothing here, 1 if an item was chosen, and 2 if it hit an item that
// cannot be chosen. OnEvent() gives up focus on 0 and 1, so a click on a separator or a disabled
// item leaves the menu as it is.
int CGUIContextMenu::sendClick(const core::vector2d<int>& p)
{
    for (const SItem& item : Items) {
        if (item.SubMenu && item.SubMenu->isVisible()) {
            const int r = item.SubMenu->sendClick(p);
            if (r != 0)
                return r;
            // The open sub-menu did not want the click, so this menu tries its own items.
            break;
        }
    }
    // The item is the one marked by the last highlight(); the point is not matched against the
    // rows again.
    if (!isPointInside(p) || !validIndex(HighLighted))
        return 0;
    const SItem& chosen = Items[static_cast<std::size_t>(HighLighted)];
    if (!chosen.Enabled || chosen.IsSeparator || chosen.SubMenu)
        return 2;
    CGUIEvent selected(this, nullptr, GUI_EVENT_MENU_ITEM_SELECTED);
    // A menu already taken out of the tree has no parent and reports to EventParent instead. The
    // receiver may remove the menu, so only a constant is returned afterwards.
    if (Parent != nullptr)
        Parent->OnEvent(selected);
    else if (EventParent != nullptr)
        EventParent->OnEvent(selected);
    return 1;
}

bool CGUIContextMenu::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        // Focus passing to this menu or one of its descendants does not close it. A null element
        // counts as outside.
        if (gui->eventType == GUI_EVENT_FOCUS_LOST && gui->caller == this && !isMyChild(gui->element) &&
            AllowFocus) {
            // The menu goes; whoever opened it still hears about choices made in it.
            setEventParent(Parent);
            // This clears Parent, which is why the event parent is set before it. It may also drop
            // the last reference, so no member is used afterwards.
            remove();
            return false;
        }
        if (gui->eventType == GUI_EVENT_FOCUSED && gui->caller == this && !AllowFocus)
            return true;
        return IGUIElement::OnEvent(event);
    }
    if (event.type == vnf::IET_MOUSE_BTN_UP || event.type == vnf::IET_MOUSE_BTN_DOWN ||
        event.type == vnf::IET_MOUSE_MOVED) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        const core::vector2d<int> p(mouse.position.x, mouse.position.y);
        if (event.type == vnf::IET_MOUSE_BTN_UP && mouse.button == 0) {
            // The receiver of the choice may remove this menu, and the focus test below still
            // needs it.
            const boost::intrusive_ptr<IGUIElement> keepAlive(this);
            const int r = sendClick(p);
            if ((r == 0 || r == 1) && Environment->hasFocus(this))
                Environment->removeFocus(this);
            return true;
        }
        // The press is swallowed, as the choice is made on release.
        if (event.type == vnf::IET_MOUSE_BTN_DOWN && mouse.button == 0)
            return true;
        if (event.type == vnf::IET_MOUSE_MOVED) {
            // Without focus the move is swallowed but marks nothing.
            if (Environment->hasFocus(this))
                highlight(p, true);
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

// Measures the items again only when the skin's menu font has changed, which includes the first
// draw. The skin must not be null; draw() checks that before calling.
void CGUIContextMenu::refreshFont()
{
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = skin->getFont(EGDF_MENU);
    if (font != LastFont) {
        LastFont = font;
        recalculateSize();
    }
}

video::SColor CGUIContextMenu::itemTextColour(int index) const
{
    IGUISkin* skin = getSkin();
    const SItem& item = Items[static_cast<std::size_t>(index)];
    // Disabled items stay grey even when marked.
    if (!item.Enabled)
        return skin->getColor(EGDC_GRAY_TEXT);
    return skin->getColor(index == HighLighted ? EGDC_HIGH_LIGHT_TEXT : EGDC_BUTTON_TEXT);
}

void CGUIContextMenu::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    // A new font can resize the menu, so this comes before AbsoluteRect is read for drawing.
    refreshFont();
    const boost::intrusive_ptr<IGUISpriteBank> bank = skin->getSpriteBank();
    skin->draw3DMenuPane(this, AbsoluteRect, nullptr);
    const std::uint32_t now = os::Timer::getTime();
    const int left = AbsoluteRect.UpperLeftCorner.X;
    const int right = AbsoluteRect.LowerRightCorner.X;
    const int top = AbsoluteRect.UpperLeftCorner.Y;
    for (int i = 0; i < getItemCount(); ++i) {
        const SItem& item = Items[static_cast<std::size_t>(i)];
        if (item.IsSeparator) {
            // Two lines of one pixel, dark above light, look like a groove. A separator at 15 is
            // drawn at 18 and 19, counted from the top of the menu.
            core::rect<int> line(left + 5, top + item.PosY + 3, right - 5, top + item.PosY + 4);
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_SHADOW), line, nullptr);
            line.UpperLeftCorner.Y += 1;
            line.LowerRightCorner.Y += 1;
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_HIGH_LIGHT), line, nullptr);
            continue;
        }
        const core::rect<int> r = getRect(item, AbsoluteRect);
        const bool highlighted = i == HighLighted;
        if (highlighted && item.Enabled)
            skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT),
                                  core::rect<int>(left + 5, r.UpperLeftCorner.Y, right - 5, r.LowerRightCorner.Y),
                                  nullptr);
        const video::SColor colour = itemTextColour(i);
        if (LastFont)
            LastFont->draw(item.Text.c_str(), r, colour, false, true, nullptr);
        if (!bank)
            continue;
        const int y = (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2;
        // Only the marked item's sprites are animated, counted from the time it was marked. For
        // the others both times are 0, so no time has passed.
        const std::uint32_t start = highlighted ? ChangeTime : 0;
        const std::uint32_t current = highlighted ? now : 0;
        // The sprite is centred about 7.5 pixels inside the right edge: with the edge at 100, (200
        // - 15) / 2 gives 92.
        if (item.SubMenu)
            bank->draw2DSprite(skin->getIcon(EGDI_CURSOR_RIGHT),
                               core::vector2d<int>((2 * r.LowerRightCorner.X - 15) / 2, y), nullptr, colour, start,
                               current, highlighted, true);
        if (item.Checked)
            bank->draw2DSprite(skin->getIcon(EGDI_CHECK_BOX_CHECKED),
                               core::vector2d<int>((2 * r.UpperLeftCorner.X - 15) / 2, y), nullptr, colour, start,
                               current, highlighted, true);
    }
    // Sub-menus made by addItem() are children, so drawing the children last puts an open one over
    // this menu.
    IGUIElement::draw();
}

void CGUIContextMenu::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addVector2di("Position", Pos);
    if (isMenu(Parent)) {
        const auto* parent = static_cast<const CGUIContextMenu*>(Parent);
        // The item count, one past the last index, is written when no item of the parent refers to
        // this menu.
        int index = parent->getItemCount();
        for (int i = 0; i < parent->getItemCount(); ++i)
            if (parent->Items[static_cast<std::size_t>(i)].SubMenu.get() == this) {
                index = i;
                break;
            }
        out->addInt("ParentItem", index);
    }
    out->addInt("ItemCount", getItemCount());
    for (int i = 0; i < getItemCount(); ++i) {
        const SItem& item = Items[static_cast<std::size_t>(i)];
        out->addBool(indexedAttributeName("IsSeparator", i).c_str(), item.IsSeparator);
        // A separator is stored as its flag alone, and loading reads nothing more for it.
        if (item.IsSeparator)
            continue;
        out->addString(indexedAttributeName("Text", i).c_str(), item.Text.c_str());
        out->addInt(indexedAttributeName("CommandID", i).c_str(), item.CommandId);
        out->addBool(indexedAttributeName("Enabled", i).c_str(), item.Enabled);
    }
}

// The item count from a file is bounded by the attributes there are.
void CGUIContextMenu::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    Pos = in->getVector2di("Position");
    // A sub-menu hooks itself into the parent's item, so the parent's items must have been loaded
    // before. setSubMenu() also hides this menu.
    if (auto* parent = isMenu(Parent) ? dynamic_cast<CGUIContextMenu*>(Parent) : nullptr)
        parent->setSubMenu(in->getInt("ParentItem"), this);
    removeAllItems();
    const int count = std::min(in->getInt("ItemCount"), in->getAttributeCount());
    // Items are made without sub-menus, because those attach themselves through ParentItem when
    // they are loaded. A negative count makes no items.
    for (int i = 0; i < count; ++i) {
        if (in->getBool(indexedAttributeName("IsSeparator", i).c_str()))
            addSeparator();
        else
            addItem(in->getStringW(indexedAttributeName("Text", i).c_str()).c_str(),
                    in->getInt(indexedAttributeName("CommandID", i).c_str()),
                    in->getBool(indexedAttributeName("Enabled", i).c_str()), false,
                    in->getBool(indexedAttributeName("Checked", i).c_str()));
    }
    recalculateSize();
}

} // namespace lumora::gui
