/*
 * Implements a drop-down choice from a button, a static text showing the selection and a list box
 * that exists only while the menu is open. Items and Selected hold the lasting state;
 * openCloseMenu copies them into a new list box, and OnEvent copies the choice back before the
 * list is removed. Code that changes Selected to another item goes through setSelected, which
 * keeps the shown text in step. Only a choice made in the list is reported to the parent.
 */
#include "lumora/gui/controls/CGUIComboBox.h"

#include "lumora/gui/controls/CGUIListBox.h"
#include "lumora/gui/environment/GUIMath.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/memory/Memory.h"

#include <algorithm>

namespace lumora::gui {

namespace {

// Upper bound on the height of the open list, counted in rows.
constexpr int kMaxDropDownRows = 5;

} // namespace

CGUIComboBox::CGUIComboBox(IGUIEnvironment* environment, IGUIElement* parent, int id,
                           const core::rect<int>& rectangle)
    : IGUIComboBox(environment, parent, id, rectangle)
{
    IGUISkin* skin = getSkin();
    const int b = skin != nullptr ? skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) : 15;
    const int w = rectangle.getWidth();
    const int h = rectangle.getHeight();
    // The button sits 2 pixels inside the right, top and bottom edges. In a box 100 wide with b at
    // 15 it covers 83 to 98.
    ListButton = Environment->addButton(core::rect<int>(w - 2 - b, 2, w - 2, h - 2), this, -1, L"", nullptr);
    if (skin != nullptr && skin->getSpriteBank()) {
        const int icon = static_cast<int>(skin->getIcon(EGDI_CURSOR_DOWN));
        ListButton->setSpriteBank(skin->getSpriteBank());
        ListButton->setSprite(EGBS_BUTTON_UP, icon, skin->getColor(EGDC_WINDOW_SYMBOL), false);
        ListButton->setSprite(EGBS_BUTTON_DOWN, icon, skin->getColor(EGDC_WINDOW_SYMBOL), false);
    }
    ListButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    ListButton->setSubElement(true);
    ListButton->setTabStop(false);

    // The button has to exist first, since the text takes the width it leaves free.
    const int buttonWidth = ListButton->getAbsolutePosition().getWidth();
    SelectedText = Environment->addStaticText(
        L"", core::rect<int>(2, 2, RelativeRect.getWidth() - 2 - buttonWidth, RelativeRect.getHeight() - 2), false,
        false, this, -1, false);
    SelectedText->setSubElement(true);
    // The edges are tied to opposite sides, so the text stretches when the box is resized.
    SelectedText->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    SelectedText->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_CENTER);
    SelectedText->enableOverrideColor(true);

    setNotClipped(true);
    setTabStop(true);
    setTabOrder(-1);
}

const wchar_t* CGUIComboBox::getItem(int index) const
{
    return index >= 0 && index < getItemCount() ? Items[static_cast<std::size_t>(index)].c_str() : nullptr;
}

int CGUIComboBox::addItem(const wchar_t* text)
{
    // A null text is stored as an empty item. If nothing is selected, item 0 becomes the
    // selection, even when the new item is not the first.
    Items.emplace_back(text != nullptr ? text : L"");
    if (Selected == -1)
        setSelected(0);
    return getItemCount() - 1;
}

// Removing an item above the selection moves the selection up with its item, so the shown
// text and getSelected keep naming the same item.
void CGUIComboBox::removeItem(int index)
{
    if (index < 0 || index >= getItemCount())
        return;
    if (index == Selected)
        setSelected(-1);
    Items.erase(Items.begin() + index);
    // With item 3 selected, removing item 1 makes it item 2. The text is unchanged, so setSelected
    // is not needed.
    if (Selected > index)
        --Selected;
}

void CGUIComboBox::clear()
{
    Items.clear();
    // The value -1 passes the range test even with no items, and it also blanks the shown text.
    setSelected(-1);
}

void CGUIComboBox::setSelected(int index)
{
    // An index out of range is ignored and the old selection stays; -1 means none. No event is
    // sent from here.
    if (index < -1 || index >= getItemCount())
        return;
    Selected = index;
    SelectedText->setText(index == -1 ? L"" : Items[static_cast<std::size_t>(index)].c_str());
}

void CGUIComboBox::setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical)
{
    HAlign = horizontal;
    VAlign = vertical;
    SelectedText->setTextAlignment(horizontal, vertical);
}

void CGUIComboBox::sendSelectionChangedEvent()
{
    sendToParent(GUI_EVENT_COMBO_BOX_CHANGED);
}

void CGUIComboBox::openCloseMenu()
{
    if (ListBox) {
        // Focus returns to the box before the list goes away, so it does not stay on a removed
        // element. The focus-lost case in OnEvent exempts this box, so the move does not call
        // openCloseMenu again.
        Environment->setFocus(this);
        ListBox->remove();
        ListBox = nullptr;
        return;
    }
    if (Parent != nullptr)
        Parent->bringToFront(this);
    // An empty list still opens with one row. Twelve items with a font 10 high give 5 rows of 14,
    // so 70 pixels.
    const int rows = Items.empty() ? 1 : std::min(getItemCount(), kMaxDropDownRows);
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = skin != nullptr ? skin->getFont(EGDF_DEFAULT) : nullptr;
    const int height = font ? rows * (font->getDimension(L"A").Height + 4) : rows;
    const int w = AbsoluteRect.getWidth();
    const int h = AbsoluteRect.getHeight();
    ListBox = new (memory::EMH_DEFAULT)
        CGUIListBox(Environment, this, -1, core::rect<int>(0, h, w, h + height), false, true, true);
    ListBox->setSubElement(true);
    for (const std::wstring& item : Items)
        ListBox->addItem(item.c_str());
    // Set after the items are in, so that the index names an existing row.
    ListBox->setSelected(Selected);
    Environment->setFocus(ListBox.get());
}

bool CGUIComboBox::OnEvent(const vnf::CoreEvent& event)
{
    const CGUIEvent* gui = CGUIEvent::from(event);
    if (!isEnabled() || gui == nullptr)
        return IGUIElement::OnEvent(event);
    switch (gui->eventType) {
    case GUI_EVENT_FOCUS_LOST:
        // Closes the list when focus goes from it to something outside the combo box. The
        // drop-down button is exempt because its click closes the list itself; closing here as
        // well would make that click open it again.
        if (ListBox && (Environment->hasFocus(ListBox.get()) || ListBox->isMyChild(gui->caller)) &&
            gui->element != this && gui->element != ListButton.get() && gui->element != ListBox.get() &&
            !ListBox->isMyChild(gui->element))
            openCloseMenu();
        break;
    case GUI_EVENT_BUTTON_CLICKED:
        if (gui->caller == ListButton.get()) {
            openCloseMenu();
            return true;
        }
        break;
    case GUI_EVENT_LISTBOX_CHANGED:
    case GUI_EVENT_LISTBOX_SELECTED_AGAIN:
        if (ListBox && gui->caller == ListBox.get()) {
            // The choice is read before openCloseMenu, which drops the list box. The parent hears
            // of it last, when the menu is closed and the selection is final.
            setSelected(ListBox->getSelected());
            if (Selected < 0 || Selected >= getItemCount())
                setSelected(-1);
            openCloseMenu();
            sendSelectionChangedEvent();
        }
        return true;
    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIComboBox::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    IGUIElement* focus = Environment->getFocus();
    // Highlight colours are worked out again only when the focused element changes, not on each
    // draw.
    if (focus != LastFocus) {
        HasFocus = focus == this || isMyChild(focus);
        LastFocus = focus;
        SelectedText->setBackgroundColor(skin->getColor(EGDC_HIGH_LIGHT));
        SelectedText->setDrawBackground(HasFocus);
        SelectedText->setOverrideColor(skin->getColor(HasFocus ? EGDC_HIGH_LIGHT_TEXT : EGDC_BUTTON_TEXT));
    }
    skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, true, AbsoluteRect, &AbsoluteClippingRect);
    IGUIElement::draw();
}

void CGUIComboBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addEnum("HTextAlign", HAlign, GUIAlignmentNames);
    out->addEnum("VTextAlign", VAlign, GUIAlignmentNames);
    out->addInt("Selected", Selected);
    out->addInt("ItemCount", getItemCount());
    for (int i = 0; i < getItemCount(); ++i)
        out->addString(indexedAttributeName("Item", i, "Text").c_str(), Items[static_cast<std::size_t>(i)].c_str());
}

// The item count from a file is bounded by the attributes there are.
void CGUIComboBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    setTextAlignment(readAlignmentAttribute(in, "HTextAlign"), readAlignmentAttribute(in, "VTextAlign"));
    clear();
    // A negative count makes the loop run zero times.
    const int count = std::min(in->getInt("ItemCount"), in->getAttributeCount());
    for (int i = 0; i < count; ++i)
        addItem(in->getStringW(indexedAttributeName("Item", i, "Text").c_str()).c_str());
    // The first addItem has already selected item 0. A saved -1 clears that, and a saved index
    // beyond the items is ignored, leaving item 0 selected.
    setSelected(in->getInt("Selected"));
}

} // namespace lumora::gui
