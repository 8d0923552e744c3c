#pragma once
// A set of sprites over one or more textures: each sprite is a timed sequence of frames, each
// frame a rectangle of a texture. Fonts keep their glyphs here and the skin its icons.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/texture/ITexture.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace lumora::gui {

struct SGUISpriteFrame {
    std::uint32_t textureNumber = 0;
    std::uint32_t rectNumber = 0;
};

struct SGUISprite {
    std::vector<SGUISpriteFrame> Frames;
    std::uint32_t frameTime = 0;
};

class IGUISpriteBank : public IReferenceCounted {
public:
    virtual std::vector<core::rect<int>>& getPositions() = 0;
    virtual std::vector<SGUISprite>& getSprites() = 0;
    virtual std::uint32_t getTextureCount() const = 0;
    // Null for an index past the count.
    virtual boost::intrusive_ptr<video::ITexture> getTexture(std::uint32_t index) const = 0;
    virtual void addTexture(const boost::intrusive_ptr<video::ITexture>& texture) = 0;
    virtual void setTexture(std::uint32_t index, const boost::intrusive_ptr<video::ITexture>& texture) = 0;
    // Draws the frame of the sprite that the times select, at pos or centred on it.
    virtual void draw2DSprite(std::uint32_t index, const core::vector2d<int>& pos, const core::rect<int>* clip,
                              video::SColor color, std::uint32_t startTime, std::uint32_t currentTime, bool loop,
                              bool center) = 0;
};

} // namespace lumora::gui
