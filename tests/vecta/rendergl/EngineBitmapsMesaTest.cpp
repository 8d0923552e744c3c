// Bitmaps and effect targets as textures of the engine's texture manager, drawn on Mesa: each
// under its own name, let go with its bitmap, and a native image the manager cannot read logged
// once and drawn as nothing.
#include <cstdio>
#include <cstring>
#include <string>

#include "FlashMesaFixture.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/swf/MovieDefImpl.h"

namespace {

namespace sw = swfwriter;
using lumora::video::CTextureManager;
using vectatest::kScreenH;
using vectatest::kScreenW;
using vectatest::Rgb;

// The pattern must hold one %lx, filled with the owner's address. The result is a copy, so a name
// taken while the object lives can still be looked up after it is gone.
std::string nameOf(char const* pattern, void const* owner, char const* suffix = "")
{
    char name[64];
    // A cut name would match nothing, but 64 characters suffice: an 18-character prefix and up to
    // 16 hex digits make 34. The suffix is added outside the buffer.
    std::snprintf(name, sizeof name, pattern, static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(owner)));
    return std::string(name) + suffix;
}

class EngineBitmapsMesa : public vectatest::FlashMesaFixture {
protected:
    CTextureManager* textures() const { return driver->getTextureManager(); }

    // Gives nullptr for a name the manager does not hold. The raw pointer outlives the temporary
    // handle it came from, so use it only while the manager or the bitmap still keeps the texture.
    lumora::video::ITexture* registered(std::string const& name) const
    {
        unsigned short const id = textures()->getTextureId(name.c_str());
        return id == CTextureManager::InvalidId ? nullptr : textures()->getTexture(id).get();
    }

    // A rectangle 100..200 x 100..200 pixels filled with bitmap 9, one bitmap pixel 50 screen pixels.
    static sw::Bytes bitmapSquare()
    {
        sw::ShapeBuilder b(32);
        // Coordinates are twips, 20 to a pixel. The bitmap starts at pixel (100, 100) and is
        // scaled by 50, so a 2 x 2 bitmap covers the rectangle exactly.
        int f = b.addFill(sw::bitmapFill(0x43, 9, 100 * 20, 100 * 20, 50 * 20));
        b.setStyles(f, -1, -1);
        b.rectangle(100 * 20, 100 * 20, 200 * 20, 200 * 20);
        // The bounds run x0, x1, y0, y1, unlike the corner order of the rectangle call; the square
        // hides a mix-up here.
        return b.tag(1, {2000, 4000, 2000, 4000});
    }

    // Fills the pixels that at() reads, for a test that draws through the handler itself and not
    // through render().
    void readScreen()
    {
        glFinish();
        pixels.assign(static_cast<std::size_t>(kScreenW) * kScreenH * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kScreenW, kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
};

TEST_F(EngineBitmapsMesa, ABitmapIsTheManagersTextureOfItsNameUntilItGoes)
{
    // 2 x 2 pixels: red, green / blue, white.
    std::vector<std::uint8_t> const rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    draw(sw::concat({sw::defineBitsLossless(36, 9, 5, 2, 2, rgba), bitmapSquare(), sw::placeObject2(place(1, 1)),
                     sw::showFrame()}));
    ASSERT_EQ(movie->getBitmapInfoCount(), 1);
    vecta::BitmapInfo* bitmap = movie->getBitmapInfo(0);
    std::string const name = nameOf("bitmap_info_ogl_0x%lx", bitmap);
    lumora::video::ITexture* texture = registered(name);
    ASSERT_NE(texture, nullptr) << name;
    EXPECT_EQ(texture->getWidth(), 2);
    EXPECT_EQ(texture->getHeight(), 2);
    EXPECT_EQ(texture->getMipmapCount(), 1) << "the player's textures have no mip-maps";
    EXPECT_EQ(registered(name + "_lum"), nullptr) << "only alpha maps have a companion";
    // Sample points lie well inside the enlarged pixels: 120 gives (120 - 100) / 50 = 0.4, column
    // 0, and 180 gives 1.6, column 1.
    EXPECT_TRUE(near(at(120, 120), {255, 0, 0}, 3));
    EXPECT_TRUE(near(at(180, 120), {0, 255, 0}, 3));
    EXPECT_TRUE(near(at(120, 180), {0, 0, 255}, 3));
    EXPECT_TRUE(near(at(180, 180), {255, 255, 255}, 3));
    EXPECT_TRUE(near(at(90, 150), {0, 0, 0}, 0));
    EXPECT_EQ(host.errorCount(), 0);

    // Unlaid, the bitmap leaves the manager; drawn again, it comes back under its name.
    bitmap->unlayout();
    // Only the texture is gone; the bitmap object lives on at the same address, so the next draw
    // can register it under the same name.
    EXPECT_EQ(registered(name), nullptr);
    render();
    EXPECT_NE(registered(name), nullptr);
    EXPECT_TRUE(near(at(120, 120), {255, 0, 0}, 3));
    // From here the bitmap pointer must not be used; the last check needs only the saved name.
    root = nullptr;
    movie = nullptr;
    EXPECT_EQ(registered(name), nullptr) << "the movie's bitmap went with it";
}

TEST_F(EngineBitmapsMesa, AnAlphaMapIsALuminanceTextureWithAWhiteCompanion)
{
    std::uint8_t const alpha[2] = {255, 0};
    vecta::smart_ptr<vecta::BitmapInfo> bitmap = vecta::createBitmapInfoAlpha(2, 1, alpha);
    // Nearest sampling gives a hard step at x = 200. Linear sampling would fade between the texel
    // centres, at about x = 150 and x = 250.
    bitmap->setMinFilter(vecta::BitmapInfo::kFilterNearest);
    bitmap->setMagFilter(vecta::BitmapInfo::kFilterNearest);
    glViewport(0, 0, kScreenW, kScreenH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    handler->setCamera(90.0f, vecta::Size{kScreenW, kScreenH});
    // The display area is given in twips, 20480 x 12000 over 1024 x 600 pixels, so the rectangle
    // drawn below is also in twips, ordered x0, x1, y0, y1.
    handler->beginDisplay(vecta::Color(0, 0, 0, 255), 0, 0, kScreenW, kScreenH, 0, kScreenW * 20.0f, 0,
                          kScreenH * 20.0f);
    // 200 x 100 pixels at (100, 100): the left half in the colour, the right half clear.
    handler->drawBitmap(vecta::Matrix(), bitmap.get_ptr(), vecta::Rect{2000, 6000, 2000, 4000},
                        vecta::Rect{0, 1, 0, 1}, vecta::Color(255, 128, 0, 255));
    handler->endDisplay();
    readScreen();
    EXPECT_TRUE(near(at(150, 150), {255, 128, 0}, 3));
    EXPECT_TRUE(near(at(250, 150), {0, 0, 0}, 3));
    EXPECT_TRUE(near(at(150, 90), {0, 0, 0}, 0));

    std::string const name = nameOf("bitmap_info_ogl_0x%lx", bitmap.get_ptr());
    lumora::video::ITexture* map = registered(name);
    lumora::video::ITexture* companion = registered(name + "_lum");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(map->getPixelFormat(), lumora::video::EPF_L8);
    EXPECT_EQ(companion->getWidth(), 1);
    EXPECT_EQ(companion->getHeight(), 1);
    // Comparing pointers shows that the companion takes its alpha from this very map, not from a
    // copy.
    EXPECT_EQ(companion->getAlphaTexture().get(), map);
    // Drops the test's reference, after which both entries must be gone; map and companion must
    // not be used any more.
    bitmap = nullptr;
    EXPECT_EQ(registered(name), nullptr);
    EXPECT_EQ(registered(name + "_lum"), nullptr);
}

TEST_F(EngineBitmapsMesa, EffectTargetsAreRenderTargetTexturesOfTheManager)
{
    drawBlurredSquare();
    int targets = 0;
    for (auto it = textures()->idBegin(); it != textures()->idEnd(); ++it) {
        lumora::video::ITexture const* t = textures()->getTexture(*it).get();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The targets are found by prefix because the test has no pointer to their owners.
        if (t->getName().rfind("vecta_target_0x", 0) != 0)
            continue;
        ++targets;
        EXPECT_TRUE(t->isRenderTarget()) << t->getName();
        EXPECT_GE(t->getWidth(), kScreenW);
        EXPECT_GE(t->getHeight(), kScreenH);
    }
    // The exact count also keeps the loop's checks from passing merely because no name matched.
    EXPECT_EQ(targets, 2);
    // Drawn through them: the blur softens the square's edge and leaves its middle.
    EXPECT_TRUE(near(at(300, 300), {255, 255, 255}, 1));
    // Column 200 is the first inside the square's left edge, so a blur 10 pixels wide mixes about
    // half white with half black, near 128. Unblurred it would be 255.
    EXPECT_GT(at(200, 300)[0], 80);
    EXPECT_LT(at(200, 300)[0], 180);
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(EngineBitmapsMesa, ANativeImageTheManagerCannotReadIsLoggedOnceAndDrawsNothing)
{
    std::uint8_t const pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    sw::Bytes truncatedPng(pngSignature, pngSignature + 8);
    // The header chunk announces 13 bytes of data, but only two follow.
    truncatedPng.insert(truncatedPng.end(), {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0});
    // A TGA header of 64 x 64 true-colour pixels with the version 2 footer and no pixels.
    sw::Bytes truncatedTga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, 0, 32, 0x28};
    // Eight zero bytes, the 16-character signature, the full stop and the literal's own
    // terminating zero make the 26 bytes of the footer.
    char const footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    // sizeof is needed to copy the terminating zero too; strlen would stop at the first byte and
    // give 0.
    truncatedTga.insert(truncatedTga.end(), footer, footer + sizeof footer);
    struct Case {
        char const* what;
        sw::Bytes file;
    } const cases[] = {
        {"bytes of no image format", sw::Bytes(64, 'x')},
        {"a PNG cut after its header's start", truncatedPng},
        {"a TGA without its pixels", truncatedTga},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects exactly one error, so the lines of the case before are cleared first.
        host.lines.clear();
        draw(sw::concat({sw::nativeImage(9, 2, 2, false, c.file), bitmapSquare(), sw::placeObject2(place(1, 1)),
                         sw::showFrame()}));
        ASSERT_EQ(movie->getBitmapInfoCount(), 1);
        EXPECT_EQ(registered(nameOf("bitmap_info_ogl_0x%lx", movie->getBitmapInfo(0))), nullptr);
        EXPECT_EQ(host.errorCount(), 1);
        // The error count alone would accept some other failure, so the message text is looked for
        // as well.
        bool named = false;
        for (auto const& line : host.lines)
            named = named || line.text.find("native bitmap's image cannot be read") != std::string::npos;
        EXPECT_TRUE(named);
        EXPECT_TRUE(near(at(150, 150), {0, 0, 0}, 0));
        // A second draw of the same movie must leave the count at 1, which shows that the failure
        // is remembered.
        render();
        EXPECT_EQ(host.errorCount(), 1) << "not read again at the next draw";
        root = nullptr;
        movie = nullptr;
    }
}

} // namespace
