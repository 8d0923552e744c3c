#pragma once
// A texture shown in a rectangle, unscaled at its corner or stretched over it, tinted by a colour.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/texture/ITexture.h"

namespace lumora::gui {

class IGUIImage : public IGUIElement {
public:
    IGUIImage(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_IMAGE, environment, parent, id, rectangle)
    {
    }

    virtual void setImage(const boost::intrusive_ptr<video::ITexture>& image) = 0;
    virtual void setColor(video::SColor color) = 0;
    virtual void setScaleImage(bool scale) = 0;
    virtual void setUseAlphaChannel(bool use) = 0;
    virtual bool isImageScaled() const = 0;
    virtual bool isAlphaChannelUsed() const = 0;
};

} // namespace lumora::gui
