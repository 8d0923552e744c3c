/*
 * Declares the interface through which other elements use a button without knowing its
 * implementation. Appearance can come from plain images, one for the normal and one for the
 * pressed look, or from sprites chosen per state out of a bank. A caller sets the bank and then
 * assigns sprite indices, which have a meaning just within that bank.
 */
#pragma once
// A clickable element: a normal button is held down while pressed and reports a click when
// released over it; a push button toggles on each click and reports every flip.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/gui/skin/IGUISpriteBank.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/texture/ITexture.h"

namespace lumora::gui {

// Values run from 0 without gaps, so EGBS_COUNT equals 6 and can size an array with one entry per
// state. A new state belongs before it, and its name at the same position in the list from
// getStringsInternal().
enum E_GUI_BUTTON_STATE : int {
    EGBS_BUTTON_UP = 0,
    EGBS_BUTTON_DOWN,
    EGBS_BUTTON_MOUSE_OVER,
    EGBS_BUTTON_MOUSE_OFF,
    EGBS_BUTTON_FOCUSED,
    EGBS_BUTTON_NOT_FOCUSED,
    EGBS_COUNT
};

// Names of the states, null-terminated.
const char* const* getStringsInternal(E_GUI_BUTTON_STATE*);

class IGUIButton : public IGUIElement {
public:
    IGUIButton(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_BUTTON, environment, parent, id, rectangle)
    {
    }

    virtual void setOverrideFont(const boost::intrusive_ptr<IGUIFont>& font) = 0;
    virtual void setImage(const boost::intrusive_ptr<video::ITexture>& image) = 0;
    // The rectangle picks a part of the texture, so several buttons can share one image.
    virtual void setImage(const boost::intrusive_ptr<video::ITexture>& image, const core::rect<int>& pos) = 0;
    virtual void setPressedImage(const boost::intrusive_ptr<video::ITexture>& image) = 0;
    virtual void setPressedImage(const boost::intrusive_ptr<video::ITexture>& image, const core::rect<int>& pos) = 0;
    virtual void setSpriteBank(const boost::intrusive_ptr<IGUISpriteBank>& bank) = 0;
    // Default arguments of a virtual function come from the static type of the call, so an
    // override that repeats them must use the same values, or the result would depend on the
    // pointer's type.
    virtual void setSprite(E_GUI_BUTTON_STATE state, int index, video::SColor color = video::SColor(0xFFFFFFFFu),
                           bool loop = false) = 0;
    virtual void setIsPushButton(bool isPushButton) = 0;
    virtual void setPressed(bool pressed) = 0;
    virtual bool isPressed() const = 0;
    virtual void setUseAlphaChannel(bool useAlphaChannel) = 0;
    virtual bool isAlphaChannelUsed() const = 0;
    virtual bool isPushButton() const = 0;
    virtual void setDrawBorder(bool border) = 0;
    virtual bool isDrawingBorder() const = 0;
};

} // namespace lumora::gui
