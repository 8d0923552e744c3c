/*
 * Keeps a counted texture, a colour and two flags for draw(); the setters just store their
 * argument, so a change leaves no layout or cache to refresh.
 */
#pragma once
// The image element; without a texture it shows a dark placeholder in the skin's colour.
#include "lumora/gui/controls/IGUIImage.h"

namespace lumora::gui {

class CGUIImage : public IGUIImage {
public:
    CGUIImage(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIImage(environment, parent, id, rectangle)
    {
    }

    void draw() override;
    void setImage(const boost::intrusive_ptr<video::ITexture>& image) override { Texture = image; }
    void setColor(video::SColor color) override { Color = color; }
    void setScaleImage(bool scale) override { ScaleImage = scale; }
    void setUseAlphaChannel(bool use) override { UseAlphaChannel = use; }
    bool isImageScaled() const override { return ScaleImage; }
    bool isAlphaChannelUsed() const override { return UseAlphaChannel; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // Returns a reference to the member itself, so a later setImage() changes what the caller sees
    // through it; copy the pointer to hold on to the current texture.
    const boost::intrusive_ptr<video::ITexture>& getImage() const { return Texture; }
    video::SColor getColor() const { return Color; }

private:
    video::SColor Color{0xFFFFFFFFu};
    // Starts null; assigning another pointer, or null, releases this element's hold on the former
    // texture.
    boost::intrusive_ptr<video::ITexture> Texture;
    bool UseAlphaChannel = false;
    bool ScaleImage = false;
};

} // namespace lumora::gui
