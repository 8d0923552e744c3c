#pragma once
// The sprite bank the environment makes for fonts and skins. Frames whose texture or
// rectangle number lies outside the bank (a font description may name any) draw nothing.
#include "lumora/gui/skin/IGUISpriteBank.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::gui {

class IGUIEnvironment;

class CGUISpriteBank : public IGUISpriteBank {
public:
    explicit CGUISpriteBank(IGUIEnvironment* environment);
    ~CGUISpriteBank() override;

    std::vector<core::rect<int>>& getPositions() override { return Rectangles; }
    std::vector<SGUISprite>& getSprites() override { return Sprites; }
    std::uint32_t getTextureCount() const override { return static_cast<std::uint32_t>(Textures.size()); }
    boost::intrusive_ptr<video::ITexture> getTexture(std::uint32_t index) const override;
    void addTexture(const boost::intrusive_ptr<video::ITexture>& texture) override;
    void setTexture(std::uint32_t index, const boost::intrusive_ptr<video::ITexture>& texture) override;
    void draw2DSprite(std::uint32_t index, const core::vector2d<int>& pos, const core::rect<int>* clip,
                      video::SColor color, std::uint32_t startTime, std::uint32_t currentTime, bool loop,
                      bool center) override;

private:
    std::vector<core::rect<int>> Rectangles;
    std::vector<SGUISprite> Sprites;
    std::vector<boost::intrusive_ptr<video::ITexture>> Textures;
    boost::intrusive_ptr<video::IVideoDriver> Driver;
};

} // namespace lumora::gui
