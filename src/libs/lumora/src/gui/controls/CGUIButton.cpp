/*
 * Implements a button that either springs back or, as a push button, stays down until used again.
 * Mouse and key events change Pressed through setPressed, which also stamps ClickTime, and a
 * completed click is reported to the parent. Drawing picks the pane, image and sprite from Pressed
 * and uses ClickTime as the start of the sprite animation. Images fall back on each other: the
 * first normal image also serves as the pressed one until another is given.
 */
#include "lumora/gui/controls/CGUIButton.h"

#include "lumora/gui/environment/GUIKeys.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/os/Timer.h"
#include "lumora/video/driver/C2DDriver.h"

namespace lumora::gui {

namespace {

// The null entry ends the list, so it can be walked without a count.
const char* const ButtonStateNames[] = {"buttonUp",     "buttonDown",       "buttonMouseOver", "buttonMouseOff",
                                        "buttonFocused", "buttonNotFocused", nullptr};

// A rectangle read from a file whose corners are crossed names no part of the image.
bool isValidRect(const core::rect<int>& r)
{
    // Equal corners pass, so an empty rectangle such as 5,5,5,5 is accepted, while 10,0,5,8 is
    // refused because its right edge lies left of its left edge.
    return r.LowerRightCorner.X >= r.UpperLeftCorner.X && r.LowerRightCorner.Y >= r.UpperLeftCorner.Y;
}

core::rect<int> fullRect(const boost::intrusive_ptr<video::ITexture>& image)
{
    const core::dimension2d<int> size = image->getSize();
    return core::rect<int>(0, 0, size.Width, size.Height);
}

} // namespace

// The argument is never read; its type alone selects this overload for the button state enum.
const char* const* getStringsInternal(E_GUI_BUTTON_STATE*)
{
    return ButtonStateNames;
}

CGUIButton::CGUIButton(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle,
                       bool noclip)
    : IGUIButton(environment, parent, id, rectangle)
{
    setNotClipped(noclip);
    setTabStop(true);
    setTabOrder(-1);
}

void CGUIButton::setPressed(bool pressed)
{
    // Setting the same state again must not restamp ClickTime, or a running sprite animation would
    // start over.
    if (Pressed == pressed)
        return;
    ClickTime = os::Timer::getTime();
    Pressed = pressed;
}

void CGUIButton::setImage(const boost::intrusive_ptr<video::ITexture>& image)
{
    Image = image;
    if (Image)
        ImageRect = fullRect(Image);
    // The pressed image is filled in only while there is none, so a later setImage leaves it as it
    // is.
    if (!PressedImage)
        setPressedImage(Image);
}

void CGUIButton::setImage(const boost::intrusive_ptr<video::ITexture>& image, const core::rect<int>& pos)
{
    Image = image;
    ImageRect = pos;
    if (!PressedImage)
        setPressedImage(Image, pos);
}

void CGUIButton::setPressedImage(const boost::intrusive_ptr<video::ITexture>& image)
{
    PressedImage = image;
    if (PressedImage)
        PressedImageRect = fullRect(PressedImage);
}

void CGUIButton::setPressedImage(const boost::intrusive_ptr<video::ITexture>& image, const core::rect<int>& pos)
{
    PressedImage = image;
    PressedImageRect = pos;
}

void CGUIButton::setSprite(E_GUI_BUTTON_STATE state, int index, video::SColor color, bool loop)
{
    if (state < 0 || state >= EGBS_COUNT)
        return;
    ButtonSprite& sprite = ButtonSprites[state];
    // An index has no meaning without a bank, so -1 is stored, which drawSprite takes as nothing
    // to draw. Callers therefore set the bank first.
    if (!SpriteBank) {
        sprite.Index = -1;
        return;
    }
    sprite.Index = index;
    sprite.Color = color;
    sprite.Loop = loop;
}

void CGUIButton::sendClicked()
{
    sendToParent(GUI_EVENT_BUTTON_CLICKED);
}

bool CGUIButton::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        // A normal button that loses focus while held springs back without a click. A push button
        // keeps its state, since being down is its lasting value.
        if (gui->eventType == GUI_EVENT_FOCUS_LOST && gui->caller == this && !PushButton)
            setPressed(false);
    } else if (event.type == vnf::IET_MOUSE_BTN_DOWN || event.type == vnf::IET_MOUSE_BTN_UP) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        if (mouse.button == 0)
            return processMouse(mouse);
    } else if (event.type == vnf::IET_KEY_PRESSED || event.type == vnf::IET_KEY_RELEASED) {
        if (processKey(static_cast<const vnf::KeyboardEvent&>(event)))
            return true;
    }
    return IGUIElement::OnEvent(event);
}

bool CGUIButton::processMouse(const vnf::MouseEvent& event)
{
    const bool inside =
        AbsoluteClippingRect.isPointInside(core::vector2d<int>(event.position.x, event.position.y));
    if (event.type == vnf::IET_MOUSE_BTN_DOWN) {
        // A press outside a focused button only gives up the focus; returning false leaves the
        // press unhandled.
        if (Environment->hasFocus(this) && !inside) {
            Environment->removeFocus(this);
            return false;
        }
        // A push button does not move yet; it toggles on release.
        if (!PushButton)
            setPressed(true);
        Environment->setFocus(this);
        return true;
    }
    // Remembered before setPressed changes it, because a normal button clicks only if it was down
    // when released.
    const bool wasPressed = Pressed;
    if (!inside) {
        if (!PushButton)
            setPressed(false);
        return true;
    }
    // The new state is in place before the click goes out, so a parent that reads it while
    // handling the click sees the result. A push button that was up ends down and clicks; a normal
    // one ends up.
    setPressed(PushButton ? !wasPressed : false);
    if (PushButton || wasPressed)
        sendClicked();
    return true;
}

bool CGUIButton::processKey(const vnf::KeyboardEvent& event)
{
    if (event.type == vnf::IET_KEY_PRESSED) {
        if (isConfirmKey(event.keyCode)) {
            setPressed(PushButton ? !Pressed : true);
            return true;
        }
        // Cancel lets a held normal button up, so the later release of the confirm key finds
        // Pressed false and sends no click.
        if (event.keyCode == GUI_KEY_CANCEL && Pressed && !PushButton) {
            setPressed(false);
            return true;
        }
        return false;
    }
    if (isConfirmKey(event.keyCode) && Pressed) {
        if (!PushButton)
            setPressed(false);
        sendClicked();
        return true;
    }
    return false;
}

void CGUIButton::drawImage(const boost::intrusive_ptr<video::ITexture>& texture, const core::rect<int>& source,
                           core::vector2d<int> centre, int shift)
{
    const int w = source.LowerRightCorner.X - source.UpperLeftCorner.X;
    const int h = source.LowerRightCorner.Y - source.UpperLeftCorner.Y;
    // The image is centred at its own size without scaling. A source 33 wide around a centre of
    // 100 covers 84 to 117, as the half width is rounded down to 16.
    const core::vector2d<int> at(centre.X - w / 2 + shift, centre.Y - h / 2 + shift);
    const video::SColor white(0xFFFFFFFFu);
    const video::SColor colours[4] = {white, white, white, white};
    video::C2DDriver::draw2DImage(Environment->getVideoDriver(), texture, core::rect<int>(at.X, at.Y, at.X + w, at.Y + h),
                                  source, &AbsoluteClippingRect, colours, UseAlphaChannel);
}

void CGUIButton::drawSprite(E_GUI_BUTTON_STATE state, core::vector2d<int> centre)
{
    const ButtonSprite& sprite = ButtonSprites[state];
    if (!SpriteBank || sprite.Index == -1)
        return;
    SpriteBank->draw2DSprite(static_cast<std::uint32_t>(sprite.Index), centre, &AbsoluteClippingRect, sprite.Color,
                             ClickTime, os::Timer::getTime(), sprite.Loop, true);
}

void CGUIButton::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    const core::rect<int>& r = AbsoluteRect;
    const core::vector2d<int> centre((r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2,
                                     (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2);
    if (!Pressed) {
        if (DrawBorder && skin != nullptr)
            skin->draw3DButtonPaneStandard(this, r, &AbsoluteClippingRect);
        if (Image)
            drawImage(Image, ImageRect, centre, 0);
        drawSprite(EGBS_BUTTON_UP, centre);
    } else {
        if (DrawBorder && skin != nullptr)
            skin->draw3DButtonPanePressed(this, r, &AbsoluteClippingRect);
        if (PressedImage) {
            // The same picture pressed is shown sunk in by a pixel.
            const int shift = (PressedImage == Image && PressedImageRect == ImageRect) ? 1 : 0;
            drawImage(PressedImage, PressedImageRect, centre, shift);
        }
        drawSprite(EGBS_BUTTON_DOWN, centre);
    }
    if (!Text.empty() && font && skin != nullptr) {
        core::rect<int> textRect = r;
        // Moving only the top edge by 2 lowers vertically centred text by 1, in step with the
        // shifted image.
        if (Pressed)
            textRect.UpperLeftCorner.Y += 2;
        font->draw(Text.c_str(), textRect, skin->getColor(isEnabled() ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT), true, true,
                   &AbsoluteClippingRect);
    }
    IGUIElement::draw();
}

void CGUIButton::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addBool("PushButton", PushButton);
    // For a normal button being down is momentary, so it is not saved, and loading ignores it as
    // well.
    if (PushButton)
        out->addBool("Pressed", Pressed);
    out->addTexture("Image", Image);
    out->addRect("ImageRect", ImageRect);
    out->addTexture("PressedImage", PressedImage);
    out->addRect("PressedImageRect", PressedImageRect);
    out->addBool("Border", DrawBorder);
    out->addBool("UseAlphaChannel", UseAlphaChannel);
}

void CGUIButton::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    PushButton = in->getBool("PushButton");
    Pressed = PushButton && in->getBool("Pressed");

    // The normal image has to be loaded before the pressed one. setImage fills an empty pressed
    // image with its own, and the calls below then replace that with the saved value, even when
    // the saved value is no image.
    const core::rect<int> imageRect = in->getRect("ImageRect");
    if (isValidRect(imageRect))
        setImage(in->getTexture("Image"), imageRect);
    else
        setImage(in->getTexture("Image"));

    const core::rect<int> pressedRect = in->getRect("PressedImageRect");
    if (isValidRect(pressedRect))
        setPressedImage(in->getTexture("PressedImage"), pressedRect);
    else
        setPressedImage(in->getTexture("PressedImage"));

    setDrawBorder(in->getBool("Border"));
    UseAlphaChannel = in->getBool("UseAlphaChannel");
    updateAbsolutePosition();
}

} // namespace lumora::gui
