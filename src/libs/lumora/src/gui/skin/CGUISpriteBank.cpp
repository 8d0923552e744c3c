/*
 * Keeps a list of textures and draws animated sprites from it through the 2D driver. Drawing
 * resolves in steps: a sprite index picks a sprite, elapsed time picks one of its frames, and the
 * frame names a rectangle and a texture by number. Each number is checked against its list before
 * use, so a half-filled bank draws nothing instead of reading out of range.
 */
#include "lumora/gui/skin/CGUISpriteBank.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/video/driver/C2DDriver.h"

namespace lumora::gui {

CGUISpriteBank::CGUISpriteBank(IGUIEnvironment* environment)
    : Driver(environment != nullptr ? environment->getVideoDriver() : nullptr)
{
}

CGUISpriteBank::~CGUISpriteBank()
{
    // Textures go first, in list order, so one held only by the manager leaves it before the driver.
    for (auto& texture : Textures)
        texture.reset();
    Driver.reset();
}

boost::intrusive_ptr<video::ITexture> CGUISpriteBank::getTexture(std::uint32_t index) const
{
    return index < Textures.size() ? Textures[index] : nullptr;
}

void CGUISpriteBank::addTexture(const boost::intrusive_ptr<video::ITexture>& texture)
{
    Textures.push_back(texture);
}

void CGUISpriteBank::setTexture(std::uint32_t index, const boost::intrusive_ptr<video::ITexture>& texture)
{
    // Setting a slot past the end grows the list and leaves the slots between null: index 5 in an
    // empty bank leaves 0 to 4 null, which draw2DSprite skips.
    if (index >= Textures.size())
        Textures.resize(static_cast<std::size_t>(index) + 1);
    Textures[index] = texture;
}

void CGUISpriteBank::draw2DSprite(std::uint32_t index, const core::vector2d<int>& pos, const core::rect<int>* clip,
                                  video::SColor color, std::uint32_t startTime, std::uint32_t currentTime, bool loop,
                                  bool center)
{
    if (index >= Sprites.size() || Sprites[index].Frames.empty() || Driver == nullptr)
        return;
    const SGUISprite& sprite = Sprites[index];
    std::size_t frame = 0;
    if (sprite.frameTime != 0) {
        // Unsigned subtraction keeps the elapsed time right when the clock wraps past zero. With a
        // frameTime of 100, 350 elapsed and 3 frames, step is 3: looping gives frame 0, otherwise
        // the last frame, 2.
        const std::size_t step = (currentTime - startTime) / sprite.frameTime;
        frame = loop ? step % sprite.Frames.size() : std::min(step, sprite.Frames.size() - 1);
    }
    const SGUISpriteFrame& f = sprite.Frames[frame];
    if (f.rectNumber >= Rectangles.size() || f.textureNumber >= Textures.size() || !Textures[f.textureNumber])
        return;
    const core::rect<int>& source = Rectangles[f.rectNumber];
    core::vector2d<int> at = pos;
    if (center)
        at -= core::vector2d<int>(source.getWidth() / 2, source.getHeight() / 2);
    const core::rect<int> destination(at.X, at.Y, at.X + source.getWidth(), at.Y + source.getHeight());
    const video::SColor colours[4] = {color, color, color, color};
    // Held for the draw: a filler may replace the entry while the driver still uses it.
    const boost::intrusive_ptr<video::ITexture> texture = Textures[f.textureNumber];
    video::C2DDriver::draw2DImage(Driver.get(), texture, destination, source, clip, colours, true);
}

} // namespace lumora::gui
