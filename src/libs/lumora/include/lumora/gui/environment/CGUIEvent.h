#pragma once
// The event a GUI element sends to its parent to report something (a click, a change, the
// focus). It travels up the tree until an element consumes it; the environment hands what is
// left to the framework, so application receivers of CGUIEvent::EVENT see it. It is built on
// the sender's stack and holds no references.
#include "vnf/events/CoreEvent.h"

namespace lumora::gui {

class IGUIElement;

enum E_GUI_EVENT_TYPE : int {
    GUI_EVENT_FOCUS_LOST = 0,
    GUI_EVENT_FOCUSED,
    GUI_EVENT_HOVERED,
    GUI_EVENT_LEFT,
    GUI_EVENT_ELEMENT_CLOSED,
    GUI_EVENT_BUTTON_CLICKED,
    GUI_EVENT_SCROLL_BAR_CHANGED,
    GUI_EVENT_CHECKBOX_CHANGED,
    GUI_EVENT_LISTBOX_CHANGED,
    GUI_EVENT_LISTBOX_SELECTED_AGAIN,
    GUI_EVENT_DIALOG_ACCEPTED,
    GUI_EVENT_DIALOG_CANCELLED,
    GUI_EVENT_MESSAGEBOX_YES,
    GUI_EVENT_MESSAGEBOX_NO,
    GUI_EVENT_MESSAGEBOX_OK,
    GUI_EVENT_MESSAGEBOX_CANCEL,
    GUI_EVENT_EDITBOX_ENTER,
    GUI_EVENT_TAB_CHANGED,
    GUI_EVENT_MENU_ITEM_SELECTED,
    GUI_EVENT_COMBO_BOX_CHANGED,
    GUI_EVENT_SPINBOX_CHANGED,
    GUI_EVENT_TABLE_CHANGED,
    GUI_EVENT_TABLE_HEADER_CHANGED,
    GUI_EVENT_TABLE_SELECTED_AGAIN
};

class CGUIEvent : public vnf::CoreEvent {
public:
    // The framework type of GUI events, registered on first use as "lumora::GUIEvent".
    static int EVENT;
    static int registeredType();

    CGUIEvent() { type = static_cast<uint16_t>(registeredType()); }
    CGUIEvent(IGUIElement* from, IGUIElement* other, E_GUI_EVENT_TYPE kind) : CGUIEvent()
    {
        caller = from;
        element = other;
        eventType = kind;
    }

    // Null for events of other types.
    static const CGUIEvent* from(const vnf::CoreEvent& event)
    {
        return event.type == registeredType() ? static_cast<const CGUIEvent*>(&event) : nullptr;
    }

    IGUIElement* caller = nullptr;
    IGUIElement* element = nullptr;
    int eventType = -1;
};

} // namespace lumora::gui
