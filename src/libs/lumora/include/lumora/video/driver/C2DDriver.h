#pragma once
// Screen-space drawing of images, rectangles, lines and polygons for the GUI and the game's 2D
// code. It owns three ready-made materials of the built-in types (vertex colours; a texture
// whose alpha tints the vertex colour; a texture times the vertex colour), made on first use,
// and sets the right one with the image's texture on the video driver before the driver draws
// a rectangle. The device makes one for its video driver; every operation also exists as a
// static function taking the video driver, which uses that device-wide instance.
//
// Main thread only.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/video/image/SColor.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::video {

class IVideoDriver;
class ITexture;
class CMaterial;

class C2DDriver : public IReferenceCounted {
public:
    explicit C2DDriver(const boost::intrusive_ptr<IVideoDriver>& driver);
    ~C2DDriver() override;
    C2DDriver(const C2DDriver&) = delete;
    C2DDriver& operator=(const C2DDriver&) = delete;

    // Makes the three materials once.
    void init();
    // The material for a texture (alpha: the texture gives coverage only) with the texture set,
    // or the colour material without one.
    boost::intrusive_ptr<CMaterial> get2DMaterial(const boost::intrusive_ptr<ITexture>& texture, bool alpha);
    // get2DMaterial, made the driver's current material.
    boost::intrusive_ptr<CMaterial> set2DTexture(const boost::intrusive_ptr<ITexture>& texture, bool alpha);

    // colours: upper-left, lower-left, lower-right, upper-right; null for white.
    void draw2DImage(const boost::intrusive_ptr<ITexture>& texture, const core::rect<int>& destination,
                     const core::rect<int>& source, const core::rect<int>* clip, const SColor* colours, bool alpha);
    void draw2DImage(const boost::intrusive_ptr<ITexture>& texture, const core::vector2d<int>& position,
                     const core::rect<int>& source, const core::rect<int>* clip, SColor colour, bool alpha);
    // Source rectangle indices[k] after one another, each advancing by its width plus kerning.
    void draw2DImage(const boost::intrusive_ptr<ITexture>& texture, const core::vector2d<int>& position,
                     const std::vector<core::rect<int>>& sources, const std::vector<int>& indices,
                     int kerningWidth, const core::rect<int>* clip, SColor colour, bool alpha);
    // The whole texture, white.
    void draw2DImage(const boost::intrusive_ptr<ITexture>& texture, const core::vector2d<int>& position);
    // Corner colours c1 upper-left, c2 lower-left, c3 upper-right, c4 lower-right.
    void draw2DRectangle(const core::rect<int>& r, SColor c1, SColor c2, SColor c3, SColor c4,
                         const core::rect<int>* clip);
    void draw2DRectangle(SColor colour, const core::rect<int>& r, const core::rect<int>* clip);
    // The driver's rectangle with the material already set.
    void draw2DRectangle(const core::rect<int>& destination, const core::rect<int>& source, const SColor* colours,
                         const core::rect<int>* clip);
    void draw2DLine(const core::vector2d<int>& a, const core::vector2d<int>& b, SColor colour);
    // A closed outline of count points on a circle, through the current material.
    void draw2DPolygon(core::vector2d<int> centre, float radius, SColor colour, int count);
    // Draws what is pending and lets go of every texture the materials hold.
    void freeTextures();

    const boost::intrusive_ptr<IVideoDriver>& getVideoDriver() const { return Driver; }
    const boost::intrusive_ptr<CMaterial>& getColourMaterial() const { return ColourMaterial; }
    const boost::intrusive_ptr<CMaterial>& getAlphaTextureMaterial() const { return AlphaTextureMaterial; }
    const boost::intrusive_ptr<CMaterial>& getTextureMaterial() const { return TextureMaterial; }
    bool isInitialised() const { return Initialised; }

    // The 2D driver of the driver's device; null when there is none.
    static C2DDriver* get(IVideoDriver* driver);
    static void draw2DImage(IVideoDriver* driver, const boost::intrusive_ptr<ITexture>& texture,
                            const core::rect<int>& destination, const core::rect<int>& source,
                            const core::rect<int>* clip, const SColor* colours, bool alpha);
    static void draw2DImage(IVideoDriver* driver, const boost::intrusive_ptr<ITexture>& texture,
                            const core::vector2d<int>& position);
    static void draw2DRectangle(IVideoDriver* driver, SColor colour, const core::rect<int>& r,
                                const core::rect<int>* clip);
    static void draw2DLine(IVideoDriver* driver, const core::vector2d<int>& a, const core::vector2d<int>& b,
                           SColor colour);
    static void draw2DPolygon(IVideoDriver* driver, core::vector2d<int> centre, float radius, SColor colour,
                              int count);
    static void freeTextures(IVideoDriver* driver);

private:
    boost::intrusive_ptr<IVideoDriver> Driver;
    boost::intrusive_ptr<CMaterial> ColourMaterial;
    boost::intrusive_ptr<CMaterial> AlphaTextureMaterial;
    unsigned short AlphaTextureParameter = 0xFFFF;
    boost::intrusive_ptr<CMaterial> TextureMaterial;
    unsigned short TextureParameter = 0xFFFF;
    bool Initialised = false;
};

} // namespace lumora::video
