/*
 * Draws a texture, or a dark filled rectangle when there is none, into a GUI element's absolute
 * area before the base class draws, and saves and loads the texture, tint and flags that steer it.
 */
#include "lumora/gui/controls/CGUIImage.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/video/driver/C2DDriver.h"

namespace lumora::gui {

void CGUIImage::draw()
{
    if (!isVisible())
        return;
    if (Texture) {
        const core::dimension2d<int> size = Texture->getSize();
        const core::rect<int> source(0, 0, size.Width, size.Height);
        const core::vector2d<int> at = AbsoluteRect.UpperLeftCorner;
        // Unscaled, the image keeps its own size from the upper left corner: a 64 by 32 texture at
        // (10, 20) covers (10, 20) to (74, 52), and the clipping rectangle cuts off what runs past
        // it.
        const core::rect<int> destination =
            ScaleImage ? AbsoluteRect : core::rect<int>(at.X, at.Y, at.X + size.Width, at.Y + size.Height);
        const video::SColor colours[4] = {Color, Color, Color, Color};
        video::C2DDriver::draw2DImage(Environment->getVideoDriver(), Texture, destination, source,
                                      &AbsoluteClippingRect, colours, UseAlphaChannel);
    } else if (IGUISkin* skin = getSkin()) {
        skin->draw2DRectangle(this, skin->getColor(EGDC_3D_DARK_SHADOW), AbsoluteRect, &AbsoluteClippingRect);
    }
    IGUIElement::draw();
}

void CGUIImage::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addTexture("Texture", Texture);
    out->addBool("UseAlphaChannel", UseAlphaChannel);
    out->addColor("Color", Color);
    out->addBool("ScaleImage", ScaleImage);
}

// The attribute names must match those written by serializeAttributes.
void CGUIImage::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    setImage(in->getTexture("Texture"));
    setUseAlphaChannel(in->getBool("UseAlphaChannel"));
    setColor(in->getColor("Color"));
    setScaleImage(in->getBool("ScaleImage"));
}

} // namespace lumora::gui
