/*
 * Draws 2D images, rectangles, lines and polygons by choosing a material and passing the geometry
 * on to the video driver. The image overloads narrow down to the one with a destination and a
 * source rectangle, which sets the material through set2DTexture and then sends the rectangle.
 * Three material instances, created on first need, are shared by these draws, and the texture is
 * written into them per call. Lines and polygons reach the driver without a material being set
 * here. The static overloads find the instance through the driver's device, except the line one,
 * which calls the driver directly.
 */
#include "lumora/video/driver/C2DDriver.h"

#include "lumora/video/driver/IDriverHost.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cmath>
#include <cstdlib>

namespace lumora::video {

namespace {
const SColor White(0xFFFFFFFFu);
}

C2DDriver::C2DDriver(const boost::intrusive_ptr<IVideoDriver>& driver) : Driver(driver) {}

// The materials go before the driver reference, so the driver is still held while they are
// released.
C2DDriver::~C2DDriver()
{
    TextureMaterial.reset();
    AlphaTextureMaterial.reset();
    ColourMaterial.reset();
    Driver.reset();
}

// Without a driver or a renderer manager this returns with Initialised still false, so the next
// get2DMaterial call tries again. Once it has run through, a material that could not be created
// stays null and is not retried.
void C2DDriver::init()
{
    if (Initialised || !Driver || Driver->getMaterialRendererManager() == nullptr)
        return;
    CMaterialRendererManager& manager = *Driver->getMaterialRendererManager();
    ColourMaterial = manager.createMaterialInstance(EMT_UNLIT_NON_TEXTURED_BLEND_NO_DEPTH, nullptr);
    AlphaTextureMaterial =
        manager.createMaterialInstance(EMT_UNLIT_TEXTURED_BLEND_TEXTURE_ALPHA_NO_CULLING_NO_DEPTH, nullptr);
    TextureMaterial = manager.createMaterialInstance(EMT_UNLIT_TEXTURED_BLEND_NO_DEPTH, nullptr);
    // 0xFFFF only fills the ID when there is no material; the code that uses the IDs tests the
    // material first.
    AlphaTextureParameter = AlphaTextureMaterial
                                ? AlphaTextureMaterial->getMaterialRenderer()->getParameterID("Texture", 0)
                                : static_cast<unsigned short>(0xFFFF);
    TextureParameter = TextureMaterial ? TextureMaterial->getMaterialRenderer()->getParameterID("Texture", 0)
                                       : static_cast<unsigned short>(0xFFFF);
    Initialised = true;
}

// The returned instance is shared: the next textured call with the same alpha flag overwrites its
// texture, so draw before asking again. Without a texture the colour material comes back and alpha
// has no effect. The result is null if setup has not succeeded or the material could not be
// created.
boost::intrusive_ptr<CMaterial> C2DDriver::get2DMaterial(const boost::intrusive_ptr<ITexture>& texture, bool alpha)
{
    if (!Initialised)
        init();
    if (!texture)
        return ColourMaterial;
    const boost::intrusive_ptr<CMaterial>& material = alpha ? AlphaTextureMaterial : TextureMaterial;
    if (material)
        material->setParameter(alpha ? AlphaTextureParameter : TextureParameter, 0u, texture);
    return material;
}

// A null material is still passed on, with 255 in place of its technique.
boost::intrusive_ptr<CMaterial> C2DDriver::set2DTexture(const boost::intrusive_ptr<ITexture>& texture, bool alpha)
{
    boost::intrusive_ptr<CMaterial> material = get2DMaterial(texture, alpha);
    if (Driver)
        Driver->setMaterial(material, material ? material->getTechnique() : static_cast<unsigned char>(255));
    return material;
}

// If given, colours must point to four entries; null draws with white at all four. The material
// has to be set first, because the rectangle call that follows sets none.
void C2DDriver::draw2DImage(const boost::intrusive_ptr<ITexture>& texture, const core::rect<int>& destination,
                            const core::rect<int>& source, const core::rect<int>* clip, const SColor* colours,
                            bool alpha)
{
    set2DTexture(texture, alpha);
    const SColor white[4] = {White, White, White, White};
    draw2DRectangle(destination, source, colours ? colours : white, clip);
}

// Absolute differences keep the destination size positive when the source corners are swapped:
// source (30, 0) to (10, 20) drawn at (5, 5) fills (5, 5) to (25, 25). The source itself is passed
// on with its corners still swapped.
void C2DDriver::draw2DImage(const boost::intrusive_ptr<ITexture>& texture, const core::vector2d<int>& position,
                            const core::rect<int>& source, const core::rect<int>* clip, SColor colour, bool alpha)
{
    const int w = std::abs(source.LowerRightCorner.X - source.UpperLeftCorner.X);
    const int h = std::abs(source.LowerRightCorner.Y - source.UpperLeftCorner.Y);
    const core::rect<int> destination(position.X, position.Y, position.X + w, position.Y + h);
    const SColor colours[4] = {colour, colour, colour, colour};
    draw2DImage(texture, destination, source, clip, colours, alpha);
}

void C2DDriver::draw2DImage(const boost::intrusive_ptr<ITexture>& texture, const core::vector2d<int>& position,
                            const std::vector<core::rect<int>>& sources, const std::vector<int>& indices,
                            int kerningWidth, const core::rect<int>* clip, SColor colour, bool alpha)
{
    core::vector2d<int> at = position;
    for (int k : indices) {
        // Indices come from callers' glyph tables.
        if (k < 0 || static_cast<std::size_t>(k) >= sources.size())
            continue;
        const core::rect<int>& source = sources[static_cast<std::size_t>(k)];
        draw2DImage(texture, at, source, clip, colour, alpha);
        // From x = 100, widths 10 and 12 with a kerning of 1 move the position to 111 and then
        // 124. A skipped index does not move it.
        at.X += source.LowerRightCorner.X - source.UpperLeftCorner.X + kerningWidth;
    }
}

// The size comes from the texture, so without one nothing is drawn, whereas the other image
// overloads fall back to the colour material.
void C2DDriver::draw2DImage(const boost::intrusive_ptr<ITexture>& texture, const core::vector2d<int>& position)
{
    if (!texture)
        return;
    const core::rect<int> source(0, 0, static_cast<int>(texture->getWidth()), static_cast<int>(texture->getHeight()));
    draw2DImage(texture, position, source, nullptr, White, false);
}

void C2DDriver::draw2DRectangle(const core::rect<int>& r, SColor c1, SColor c2, SColor c3, SColor c4,
                                const core::rect<int>* clip)
{
    set2DTexture(nullptr, false);
    // The last two colours change places: arguments A, B, C, D reach the driver as A, B, D, C.
    const SColor colours[4] = {c1, c2, c4, c3};
    draw2DRectangle(r, core::rect<int>(0, 0, 0, 0), colours, clip);
}

void C2DDriver::draw2DRectangle(SColor colour, const core::rect<int>& r, const core::rect<int>* clip)
{
    draw2DRectangle(r, colour, colour, colour, colour, clip);
}

// Draws with whatever material is current, so callers go through set2DTexture first.
void C2DDriver::draw2DRectangle(const core::rect<int>& destination, const core::rect<int>& source,
                                const SColor* colours, const core::rect<int>* clip)
{
    if (Driver)
        Driver->draw2DRectangle(destination, source, colours, clip);
}

void C2DDriver::draw2DLine(const core::vector2d<int>& a, const core::vector2d<int>& b, SColor colour)
{
    if (Driver)
        Driver->draw2DLine(a, b, colour);
}

// Draws an outline of count lines, starting at centre.Y + radius because X uses the sine and Y the
// cosine. Centre (50, 50), radius 10 and count 4 give the points (50, 60), (60, 50), (50, 40) and
// (40, 50). Offsets are cut toward zero to whole pixels.
void C2DDriver::draw2DPolygon(core::vector2d<int> centre, float radius, SColor colour, int count)
{
    if (!Driver || count <= 0)
        return;
    core::vector2d<int> first;
    core::vector2d<int> previous;
    for (int i = 0; i < count; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(count) * 6.2831855f;
        const core::vector2d<int> point(centre.X + static_cast<int>(radius * std::sin(a)),
                                        centre.Y + static_cast<int>(radius * std::cos(a)));
        if (i == 0)
            first = point;
        else
            Driver->draw2DLine(previous, point, colour);
        previous = point;
    }
    // The loop draws count - 1 lines, and this one closes the outline. With a count of 1 it starts
    // and ends at the same point.
    Driver->draw2DLine(previous, first, colour);
}

// Flushes first, so that draws the driver has held back still find their texture, then clears the
// texture parameter in both textured materials. The materials themselves stay, and the next
// textured draw sets the parameter again.
void C2DDriver::freeTextures()
{
    if (Driver)
        Driver->flush();
    const boost::intrusive_ptr<ITexture> none;
    if (AlphaTextureMaterial)
        AlphaTextureMaterial->setParameter(AlphaTextureParameter, 0u, none);
    if (TextureMaterial)
        TextureMaterial->setParameter(TextureParameter, 0u, none);
}

// A null at any link of the chain gives null, and the static overloads that call this then do
// nothing.
C2DDriver* C2DDriver::get(IVideoDriver* driver)
{
    IDriverHost* device = driver ? driver->getDevice() : nullptr;
    return device ? device->get2DDriver() : nullptr;
}

void C2DDriver::draw2DImage(IVideoDriver* driver, const boost::intrusive_ptr<ITexture>& texture,
                            const core::rect<int>& destination, const core::rect<int>& source,
                            const core::rect<int>* clip, const SColor* colours, bool alpha)
{
    if (C2DDriver* d = get(driver))
        d->draw2DImage(texture, destination, source, clip, colours, alpha);
}

void C2DDriver::draw2DImage(IVideoDriver* driver, const boost::intrusive_ptr<ITexture>& texture,
                            const core::vector2d<int>& position)
{
    if (C2DDriver* d = get(driver))
        d->draw2DImage(texture, position);
}

void C2DDriver::draw2DRectangle(IVideoDriver* driver, SColor colour, const core::rect<int>& r,
                                const core::rect<int>* clip)
{
    if (C2DDriver* d = get(driver))
        d->draw2DRectangle(colour, r, clip);
}

// Works even where get would return null, since it needs only the driver.
void C2DDriver::draw2DLine(IVideoDriver* driver, const core::vector2d<int>& a, const core::vector2d<int>& b,
                           SColor colour)
{
    if (driver != nullptr)
        driver->draw2DLine(a, b, colour);
}

void C2DDriver::draw2DPolygon(IVideoDriver* driver, core::vector2d<int> centre, float radius, SColor colour,
                              int count)
{
    if (C2DDriver* d = get(driver))
        d->draw2DPolygon(centre, radius, colour, count);
}

void C2DDriver::freeTextures(IVideoDriver* driver)
{
    if (C2DDriver* d = get(driver))
        d->freeTextures();
}

} // namespace lumora::video
