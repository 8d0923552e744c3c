/*
 * Shows a text with a chosen set of OK, Cancel, Yes and No buttons and sends the answer to the
 * parent as an event. Flags and MessageText describe the content, and refreshControls turns them
 * into child controls; it runs on construction and again after deserializing, so it has to cope
 * with controls that already exist. Answers come from button clicks or from a key press followed
 * by a release, and all of them end in choose, which closes the box.
 */
#include "lumora/gui/windows/CGUIMessageBox.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"

#include <cmath>

namespace lumora::gui {

namespace {

// Compared with the keyCode of vnf::KeyboardEvent, so they have to follow that numbering.
constexpr int KEY_RETURN = 55;
constexpr int KEY_ESCAPE = 52;
constexpr int KEY_Y = 34;
constexpr int KEY_N = 23;

} // namespace

CGUIMessageBox::CGUIMessageBox(IGUIEnvironment* environment, const wchar_t* caption, const wchar_t* text, int flags,
                               IGUIElement* parent, int id, const core::rect<int>& rectangle)
    : CGUIWindow(environment, parent, id, rectangle), Flags(flags), MessageText(text != nullptr ? text : L"")
{
    Type = EGUIET_MESSAGE_BOX;
    Environment->setFocus(nullptr);
    // Only the close button inherited from CGUIWindow is kept; OnEvent treats it as Cancel.
    getMaximizeButton()->remove();
    getMinimizeButton()->remove();
    if (caption != nullptr)
        setText(caption);
    // Focus must be on the box before refreshControls, which passes it to the first button only if
    // the box holds it.
    Environment->setFocus(this);
    refreshControls();
}

void CGUIMessageBox::refreshControls()
{
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    const int bh = skin->getSize(EGDS_BUTTON_HEIGHT);
    const int bw = skin->getSize(EGDS_BUTTON_WIDTH);
    const int g = skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
    const int titleHeight = g + 2;
    const int w = AbsoluteClippingRect.getWidth();
    const int h = AbsoluteClippingRect.getHeight();
    // With bw 80, bh 30, g 15 and an area of 400 by 200, the title height is 17 and the text runs
    // from (40, 32) to (360, 142).
    const core::rect<int> textRect(bw / 2, titleHeight + bh / 2, bw / 2 + w - bw, titleHeight + bh / 2 + h - 3 * bh);
    if (!MessageStaticText) {
        MessageStaticText =
            Environment->addStaticText(MessageText.c_str(), textRect, false, false, this, -1, false);
        MessageStaticText->setWordWrap(true);
        MessageStaticText->setSubElement(true);
    } else {
        MessageStaticText->setRelativePosition(textRect);
        MessageStaticText->setText(MessageText.c_str());
    }
    // The height depends on word wrap, so it is read after the control has its width and text. The
    // control is then cut to that height.
    const int textHeight = MessageStaticText->getTextHeight();
    core::rect<int> cut = MessageStaticText->getRelativePosition();
    cut.LowerRightCorner.Y = cut.UpperLeftCorner.Y + textHeight;
    MessageStaticText->setRelativePosition(cut);

    // Continuing the example with a text height of 40: 17 + 40 + 75 gives a box height of 132, and
    // in a parent 600 high the top is at 234. The button row below starts at 17 + 30 + 40 = 87 and
    // ends at 117, which leaves 15 under it.
    const int boxHeight = titleHeight + textHeight + static_cast<int>(std::floor(static_cast<float>(bh) * 2.5f));
    const int parentHeight = Parent != nullptr ? Parent->getAbsolutePosition().getHeight() : boxHeight;
    const int top = (parentHeight - boxHeight) / 2;
    setRelativePosition(core::rect<int>(RelativeRect.UpperLeftCorner.X, top, RelativeRect.LowerRightCorner.X,
                                        top + boxHeight));

    const int count = ((Flags & EMBF_OK) ? 1 : 0) + ((Flags & EMBF_CANCEL) ? 1 : 0) + ((Flags & EMBF_YES) ? 1 : 0) +
                      ((Flags & EMBF_NO) ? 1 : 0);
    const int step = g + bw;
    // Two buttons in a width of 400 with a step of 95 start at 105 and 200. The step includes the
    // gap after a button, the last one too.
    const int x = (AbsoluteClippingRect.getWidth() - count * step) / 2;
    const int y = titleHeight + 2 * (bh / 2) + textHeight;
    core::rect<int> r(x, y, x + bw, y + bh);
    IGUIButton* first = nullptr;
    struct Slot {
        int flag;
        boost::intrusive_ptr<IGUIButton>* button;
        E_GUI_DEFAULT_TEXT text;
    };
    // The order here is the order on screen from left to right, and it decides which button gets
    // the focus. The slots point at the members, so creating or dropping a button below updates
    // them.
    const Slot slots[] = {{EMBF_OK, &OkButton, EGDT_MSG_BOX_OK},
                          {EMBF_CANCEL, &CancelButton, EGDT_MSG_BOX_CANCEL},
                          {EMBF_YES, &YesButton, EGDT_MSG_BOX_YES},
                          {EMBF_NO, &NoButton, EGDT_MSG_BOX_NO}};
    for (const Slot& slot : slots) {
        boost::intrusive_ptr<IGUIButton>& button = *slot.button;
        if (Flags & slot.flag) {
            if (!button) {
                button = Environment->addButton(r, this, -1, nullptr, nullptr);
                button->setSubElement(true);
            } else {
                button->setRelativePosition(r);
            }
            button->setText(skin->getDefaultText(slot.text));
            r.UpperLeftCorner.X += step;
            r.LowerRightCorner.X += step;
            if (first == nullptr)
                first = button.get();
        } else if (button) {
            // Reached when new flags no longer include this button. The member is reset too,
            // because the event code takes a non-null pointer to mean that the answer is on offer.
            button->remove();
            button = nullptr;
        }
    }
    if (Environment->hasFocus(this) && first != nullptr)
        Environment->setFocus(first);
}

bool CGUIMessageBox::choose(E_GUI_EVENT_TYPE answer)
{
    // Holds the box while the parent handles the answer and remove detaches it; either may release
    // the last other reference.
    const boost::intrusive_ptr<IGUIElement> keepAlive(this);
    sendToParent(answer);
    remove();
    return true;
}

// Only shows the button as pressed and notes it in KeyPressed; the answer is sent on key release.
// False means there is no such button, which lets Escape fall back to the close button.
bool CGUIMessageBox::pressKey(IGUIButton* button)
{
    if (button == nullptr)
        return false;
    button->setPressed(true);
    KeyPressed = true;
    return true;
}

bool CGUIMessageBox::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return CGUIWindow::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        if (gui->eventType == GUI_EVENT_BUTTON_CLICKED) {
            if (OkButton && gui->caller == OkButton.get())
                return choose(GUI_EVENT_MESSAGEBOX_OK);
            if ((CancelButton && gui->caller == CancelButton.get()) || gui->caller == getCloseButton().get())
                return choose(GUI_EVENT_MESSAGEBOX_CANCEL);
            if (YesButton && gui->caller == YesButton.get())
                return choose(GUI_EVENT_MESSAGEBOX_YES);
            if (NoButton && gui->caller == NoButton.get())
                return choose(GUI_EVENT_MESSAGEBOX_NO);
        }
        return CGUIWindow::OnEvent(event);
    }
    if (event.type == vnf::IET_KEY_PRESSED) {
        const int key = static_cast<const vnf::KeyboardEvent&>(event).keyCode;
        if (key == KEY_RETURN) {
            pressKey(OkButton.get());
        } else if (key == KEY_Y) {
            pressKey(YesButton.get());
        } else if (key == KEY_N) {
            pressKey(NoButton.get());
        } else if (key == KEY_ESCAPE) {
            // Escape during a pending press calls it off: after Return down, Escape down, Return
            // up, KeyPressed is false and no answer is sent.
            if (KeyPressed) {
                for (IGUIButton* b : {OkButton.get(), YesButton.get(), NoButton.get()})
                    if (b != nullptr)
                        b->setPressed(false);
                KeyPressed = false;
            } else if (!pressKey(CancelButton.get())) {
                const boost::intrusive_ptr<IGUIButton> close = getCloseButton();
                if (close && close->isVisible())
                    pressKey(close.get());
            }
        }
    } else if (event.type == vnf::IET_KEY_RELEASED && KeyPressed) {
        const int key = static_cast<const vnf::KeyboardEvent&>(event).keyCode;
        if (key == KEY_RETURN && OkButton)
            return choose(GUI_EVENT_MESSAGEBOX_OK);
        if (key == KEY_ESCAPE && (CancelButton || getCloseButton()))
            return choose(GUI_EVENT_MESSAGEBOX_CANCEL);
        if (key == KEY_Y && YesButton)
            return choose(GUI_EVENT_MESSAGEBOX_YES);
        if (key == KEY_N && NoButton)
            return choose(GUI_EVENT_MESSAGEBOX_NO);
    }
    return CGUIWindow::OnEvent(event);
}

void CGUIMessageBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    CGUIWindow::serializeAttributes(out, options);
    out->addBool("OkayButton", (Flags & EMBF_OK) != 0);
    out->addBool("CancelButton", (Flags & EMBF_CANCEL) != 0);
    out->addBool("YesButton", (Flags & EMBF_YES) != 0);
    out->addBool("NoButton", (Flags & EMBF_NO) != 0);
    out->addString("MessageText", MessageText.c_str());
}

void CGUIMessageBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // The names must match those in serializeAttributes. Flags and text are set before
    // refreshControls, which builds the buttons from them.
    Flags = (in->getBool("OkayButton") ? EMBF_OK : 0) | (in->getBool("CancelButton") ? EMBF_CANCEL : 0) |
            (in->getBool("YesButton") ? EMBF_YES : 0) | (in->getBool("NoButton") ? EMBF_NO : 0);
    MessageText = in->getStringW("MessageText");
    CGUIWindow::deserializeAttributes(in, options);
    refreshControls();
}

} // namespace lumora::gui
