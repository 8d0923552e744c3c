// The render handler's less used ways, drawn through Mesa and read back: a movie drawn into a
// bitmap's texture and that bitmap shown on the screen, the debug render modes, buffer mode 1,
// unloading in the middle of a frame, and the engine texture a bitmap is made from; after a
// frame, a texture the engine's driver puts on a unit is bound there for real.
#include <cstring>

#include "FlashMesaFixture.h"
#include "lumora/video/gles2/CCommonGLDriverBase.h"
#include "lumora/video/texture/ITexture.h"
#include "vecta/Library.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/EngineTexture.h"

using namespace vectatest;
namespace sw = swfwriter;

namespace {

class HandlerSlotsMesa : public FlashMesaFixture {
protected:
    boost::intrusive_ptr<lumora::video::ITexture> makeTexture(int w, int h, bool renderTarget)
    {
        lumora::video::STextureDesc desc;
        desc.Format = lumora::video::EPF_R8G8B8A8;
        desc.Size = lumora::core::dimension2d<int>(w, h);
        desc.IsRenderTarget = renderTarget;
        return driver->createTexture("flash target", desc);
    }

    // A frame of the handler alone: the viewport and the frame (pixels, 20 twips each).
    void begin(int w, int h)
    {
        handler->setCamera(90.0f, vecta::Size{w * 20, h * 20});
        handler->setPixelScale(1.0f);
        handler->beginDisplay(vecta::Color(0, 0, 0, 255), 0, 0, w, h, 0, w * 20.0f, 0, h * 20.0f);
    }

    // A filled rectangle in pixels, drawn with fill style 0.
    void rect(int x0, int y0, int x1, int y1, vecta::Color color)
    {
        handler->setMatrix(vecta::Matrix::identity);
        handler->setCxForm(vecta::CxForm());
        handler->fillStyleColor(0, color);
        float const c[8] = {x0 * 20.0f, y0 * 20.0f, x1 * 20.0f, y0 * 20.0f, x0 * 20.0f, y1 * 20.0f, x1 * 20.0f, y1 * 20.0f};
        unsigned short const idx[6] = {0, 1, 2, 1, 2, 3};
        handler->drawTriangleList(c, nullptr, 4, idx, 6);
    }

    void clearScreen()
    {
        glViewport(0, 0, kScreenW, kScreenH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void readScreen()
    {
        glFinish();
        pixels.assign(static_cast<std::size_t>(kScreenW) * kScreenH * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kScreenW, kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    // A 400 x 300 red square at (100, 100) in a 1024 x 600 movie.
    sw::Bytes squareMovie(sw::RGBA color)
    {
        return sw::concat({rectShape(1, 100, 100, 500, 400, color), sw::placeObject2(place(1, 1)), sw::showFrame()});
    }

    // A movie's unload unbinds the unit OpenGL has active, which between frames is the driver's:
    // the driver must learn of it, or its next bind of the texture it had there is skipped. Each
    // texture is new, so on a driver with the effects its first bind uploads it by drawing.
    void expectAnUnloadLeavesTheDriversUnitEmptyAndBoundAgain()
    {
        for (unsigned unit : {0u, 1u, 3u}) {
            boost::intrusive_ptr<lumora::video::ITexture> texture = makeTexture(4, 4, false);
            auto* own = dynamic_cast<lumora::video::CCommonGLDriverBase::CTextureBase*>(texture.get());
            ASSERT_NE(own, nullptr);
            ASSERT_TRUE(driver->setTexture(unit, texture.get(), lumora::video::ETT_2D));
            GLint active = -1;
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            ASSERT_EQ(active, static_cast<GLint>(GL_TEXTURE0 + unit)) << "the driver left its unit active";
            handler->reset();
            GLint bound = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, 0) << "unit " << unit << ": the unload leaves nothing bound";
            EXPECT_EQ(driver->getBoundTexture(lumora::video::ETT_2D, unit), 0u) << "unit " << unit;
            ASSERT_TRUE(driver->setTexture(unit, texture.get(), lumora::video::ETT_2D));
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(static_cast<std::uint32_t>(bound), own->getGLName()) << "unit " << unit;
            driver->disableTextures(0);
        }
    }

    // Normal drawing, then each debug mode, then normal again, read back.
    void expectDebugRenderModes()
    {
        // Normal drawing: a bitmap-filled square shows its bitmap (blue), a half-transparent green
        // square blends over black.
        std::vector<std::uint8_t> blue;
        for (int i = 0; i < 16; ++i)
            for (std::uint8_t c : {0, 0, 255, 255})
                blue.push_back(c);
        sw::ShapeBuilder b(32);
        int f = b.addFill(sw::bitmapFill(0x41, 7, 100 * 20, 100 * 20, 50 * 20));
        b.setStyles(f, -1, -1);
        b.rectangle(100 * 20, 100 * 20, 300 * 20, 300 * 20);
        sw::Bytes movie = sw::concat({sw::defineBitsLossless(36, 7, 5, 4, 4, blue), b.tag(1, {2000, 6000, 2000, 6000}),
                                      rectShape(2, 500, 100, 700, 300, {0, 255, 0, 128}), sw::placeObject2(place(1, 1)),
                                      sw::placeObject2(place(2, 2)), sw::showFrame()});
        draw(movie);
        EXPECT_TRUE(near(at(200, 200), {0, 0, 255}, 2));
        EXPECT_TRUE(near(at(600, 200), {0, 128, 0}, 3));

        // Mode 1: every batch with the white texture in its vertex colours (a bitmap fill's are
        // white), blended.
        vecta::setRenderMode(vecta::RenderHandler::kRenderFlat);
        EXPECT_EQ(handler->getRenderer().getRenderMode(), 1);
        int materialDraws = handler->getRenderer().getMaterialDraws();
        render();
        expectDrawnThroughTheDebugMaterial(materialDraws, lumora::video::EPM_FILL, true);
        EXPECT_TRUE(near(at(200, 200), {255, 255, 255}, 2)) << "the bitmap is not sampled";
        EXPECT_TRUE(near(at(600, 200), {0, 128, 0}, 3)) << "blended";

        // Mode 2: the triangles' edges only, unblended (the half-transparent green at full).
        vecta::setRenderMode(vecta::RenderHandler::kRenderEdges);
        materialDraws = handler->getRenderer().getMaterialDraws();
        render();
        expectDrawnThroughTheDebugMaterial(materialDraws, lumora::video::EPM_LINE, false);
        int const greenInside = countInside(505, 105, 695, 295, {0, 255, 0});
        int const blackInside = countInside(505, 105, 695, 295, {0, 0, 0});
        EXPECT_GT(greenInside, 0) << "the diagonal edge is drawn";
        EXPECT_LT(greenInside, 190 * 190 / 20) << "the inside is not filled";
        EXPECT_GT(blackInside, 190 * 190 * 9 / 10);
        EXPECT_EQ(countInside(505, 105, 695, 295, {0, 128, 0}), 0) << "no blending in the edge mode";
        int edgePixels = 0;
        for (int y = 120; y < 280; ++y)
            for (int x = 498; x <= 502; ++x)
                edgePixels += near(at(x, y), {0, 255, 0}, 8) ? 1 : 0;
        EXPECT_GT(edgePixels, 150) << "the left side of the square is a line";

        vecta::setRenderMode(vecta::RenderHandler::kRenderNormal);
        render();
        EXPECT_TRUE(near(at(200, 200), {0, 0, 255}, 2));
        EXPECT_TRUE(near(at(600, 200), {0, 128, 0}, 3));
        EXPECT_EQ(driver->getPolygonModeFront(), lumora::video::EPM_FILL) << "the modes leave the shared pass as it was";
    }

    // With the effect, a debug mode's batches draw through the debug blend mode's material, whose
    // pass the driver then holds (no polygon mode in OpenGL ES: its edges come as lines); without
    // it, through the handler's own programs.
    void expectDrawnThroughTheDebugMaterial(int materialDrawsBefore, lumora::video::E_POLYGON_MODE polygons, bool blended)
    {
        int const drawn = handler->getRenderer().getMaterialDraws() - materialDrawsBefore;
        if (!withEffects()) {
            EXPECT_EQ(drawn, 0);
            return;
        }
        EXPECT_GE(drawn, 2) << "each of the two batches a material draw";
        EXPECT_EQ(driver->getCurrentMaterial(), handler->getRenderer().getMaterial(vecta::BufferedRenderer::kDebugBlendMode));
        EXPECT_EQ(driver->getPolygonModeFront(), polygons);
        EXPECT_EQ(driver->getPolygonModeBack(), polygons);
        EXPECT_EQ(driver->getBlendEnable(), blended);
        EXPECT_FALSE(driver->getDepthTestEnable());
        EXPECT_FALSE(driver->getStencilTestEnable());
    }

    int countInside(int x0, int y0, int x1, int y1, Rgb color) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += near(at(x, y), color, 8) ? 1 : 0;
        return n;
    }
};

TEST_F(HandlerSlotsMesa, AMovieDrawnIntoABitmapShowsUprightWhereTheBitmapIsDrawn)
{
    boost::intrusive_ptr<lumora::video::ITexture> texture = makeTexture(256, 256, true);
    ASSERT_TRUE(texture);
    vecta::BitmapInfo::Params params = handler->createBitmapInfoParams(texture);
    EXPECT_EQ(params.format, 4);
    EXPECT_EQ(params.width, 256);
    EXPECT_EQ(params.height, 256);
    vecta::smart_ptr<vecta::BitmapInfo> bitmap = vecta::createBitmapInfoTexture(params);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->getWidth(), 256);

    clearScreen();
    // Into the bitmap: red above, blue below.
    handler->setTarget(bitmap.get_ptr());
    EXPECT_EQ(handler->getTargetDepth(), 1);
    begin(256, 256);
    rect(0, 0, 256, 128, vecta::Color(255, 0, 0, 255));
    rect(0, 128, 256, 256, vecta::Color(0, 0, 255, 255));
    // A mask in the bitmap: green only inside 200..240 x 20..60.
    handler->beginSubmitMask();
    rect(200, 20, 240, 60, vecta::Color(255, 255, 255, 255));
    handler->endSubmitMask();
    rect(150, 0, 256, 100, vecta::Color(0, 255, 0, 255));
    handler->disableMask();
    handler->endDisplay();
    handler->setTarget(nullptr);
    EXPECT_EQ(handler->getTargetDepth(), 0);
    readScreen();
    EXPECT_TRUE(near(at(50, 50), {0, 0, 0}, 0)) << "the screen is not drawn into";
    EXPECT_TRUE(near(at(200, 200), {0, 0, 0}, 0));

    // On the screen: the bitmap at (300, 100), 256 x 256 pixels.
    begin(kScreenW, kScreenH);
    vecta::Rect const where{300 * 20.0f, 556 * 20.0f, 100 * 20.0f, 356 * 20.0f};
    vecta::Rect const uv{0, 1, 0, 1};
    handler->drawBitmap(vecta::Matrix::identity, bitmap.get_ptr(), where, uv, vecta::Color(255, 255, 255, 255));
    handler->endDisplay();
    readScreen();
    EXPECT_TRUE(near(at(428, 150), {255, 0, 0}, 2)) << "top half red";
    EXPECT_TRUE(near(at(428, 320), {0, 0, 255}, 2)) << "bottom half blue";
    EXPECT_TRUE(near(at(310, 110), {255, 0, 0}, 2));
    EXPECT_TRUE(near(at(545, 345), {0, 0, 255}, 2));
    EXPECT_TRUE(near(at(520, 140), {0, 255, 0}, 2)) << "inside the bitmap's mask";
    EXPECT_TRUE(near(at(470, 140), {255, 0, 0}, 2)) << "outside the mask, the red below stays";
    EXPECT_TRUE(near(at(200, 200), {0, 0, 0}, 0)) << "nothing outside the bitmap";
    EXPECT_TRUE(near(at(600, 200), {0, 0, 0}, 0));
}

TEST_F(HandlerSlotsMesa, TargetsNestAndARefusedOneLeavesTheOthersInPlace)
{
    boost::intrusive_ptr<lumora::video::ITexture> outer = makeTexture(64, 64, true);
    ASSERT_TRUE(outer);
    vecta::smart_ptr<vecta::BitmapInfo> outerBitmap = vecta::createBitmapInfoTexture(handler->createBitmapInfoParams(outer));
    // A bitmap of pixels has no texture that can be drawn into.
    std::uint8_t alpha[16];
    std::memset(alpha, 255, sizeof alpha);
    vecta::smart_ptr<vecta::BitmapInfo> plain = vecta::createBitmapInfoAlpha(4, 4, alpha);
    std::size_t const screenOnly = driver->getRenderTargetCount();

    handler->setTarget(outerBitmap.get_ptr());
    EXPECT_EQ(driver->getRenderTargetCount(), screenOnly + 1);
    handler->setTarget(plain.get_ptr());
    EXPECT_EQ(handler->getTargetDepth(), 2);
    EXPECT_EQ(driver->getRenderTargetCount(), screenOnly + 1) << "nothing pushed for the refused bitmap";
    handler->setTarget(nullptr);
    EXPECT_EQ(driver->getRenderTargetCount(), screenOnly + 1) << "the outer target stays";
    handler->setTarget(nullptr);
    EXPECT_EQ(driver->getRenderTargetCount(), screenOnly);
    handler->setTarget(nullptr);
    EXPECT_EQ(driver->getRenderTargetCount(), screenOnly) << "an unmatched pop never reaches the screen";
    EXPECT_EQ(handler->getTargetDepth(), 0);

    // A texture without a render target, and no texture at all.
    EXPECT_EQ(handler->createBitmapInfoParams(nullptr).format, 0);
    vecta::smart_ptr<vecta::BitmapInfo> none = vecta::createBitmapInfoTexture(vecta::BitmapInfo::Params());
    EXPECT_EQ(none->getWidth(), 0);
    EXPECT_EQ(none->getTexture(), nullptr);
}

TEST_F(HandlerSlotsMesa, DebugRenderModesDrawUntexturedBlendedOrAsEdges)
{
    expectDebugRenderModes();
}

TEST_F(HandlerSlotsMesa, BufferModeOnePlacesEachBatchAfterThePreviousOne)
{
    std::uint8_t alpha[16];
    std::memset(alpha, 255, sizeof alpha);
    vecta::smart_ptr<vecta::BitmapInfo> white = vecta::createBitmapInfoAlpha(4, 4, alpha);
    handler->setBufferCapacity(vecta::RenderHandler::kBufferAppend, 2000);
    EXPECT_EQ(handler->getRenderer().getCapacity(), 2000);
    EXPECT_EQ(handler->getRenderer().getBufferMode(), 1);
    handler->setBufferCapacity(vecta::RenderHandler::kBufferAppend, 100);
    EXPECT_EQ(handler->getRenderer().getCapacity(), 2000) << "the buffers never shrink";
    handler->setBufferCapacity(vecta::RenderHandler::kBufferAppend, 1 << 30);
    EXPECT_EQ(handler->getRenderer().getCapacity(), 65536) << "no more than 16-bit indices reach";

    clearScreen();
    begin(kScreenW, kScreenH);
    // Three batches, each broken by a bitmap drawn between them.
    rect(100, 100, 200, 200, vecta::Color(255, 0, 0, 255));
    handler->drawBitmap(vecta::Matrix::identity, white.get_ptr(), vecta::Rect{300 * 20.0f, 400 * 20.0f, 100 * 20.0f, 200 * 20.0f},
                        vecta::Rect{0, 1, 0, 1}, vecta::Color(0, 255, 0, 255));
    rect(500, 100, 600, 200, vecta::Color(0, 0, 255, 255));
    handler->flush();
    EXPECT_EQ(handler->getRenderer().getBatchIndex(), 3);
    EXPECT_EQ(handler->getRenderer().getBatch().vertexStart, 12);
    EXPECT_EQ(handler->getRenderer().getBatch().indexStart, 18);
    // A batch that no longer fits after the others starts at the beginning again.
    std::vector<float> many;
    std::vector<unsigned short> idx;
    for (int i = 0; i < 1000; ++i) {
        float const x = 100.0f + static_cast<float>(i % 10) * 60.0f, y = 300.0f + static_cast<float>(i / 10) * 2.0f;
        for (float v : {x, y, x + 50, y, x, y + 2, x + 50, y + 2})
            many.push_back(v * 20.0f);
        for (int k : {0, 1, 2, 1, 2, 3})
            idx.push_back(static_cast<unsigned short>(4 * i + k));
    }
    handler->fillStyleColor(0, vecta::Color(255, 255, 0, 255));
    handler->drawTriangleList(many.data(), nullptr, 4000, idx.data(), 6000);
    EXPECT_LE(handler->getRenderer().getBatch().vertexStart + handler->getRenderer().getBatch().vertexCount,
              handler->getRenderer().getCapacity());
    handler->endDisplay();
    readScreen();
    EXPECT_TRUE(near(at(150, 150), {255, 0, 0}, 0));
    EXPECT_TRUE(near(at(350, 150), {0, 255, 0}, 0));
    EXPECT_TRUE(near(at(550, 150), {0, 0, 255}, 0));
    EXPECT_TRUE(near(at(120, 301), {255, 255, 0}, 0));
    EXPECT_TRUE(near(at(665, 499), {255, 255, 0}, 0));
    EXPECT_TRUE(near(at(50, 50), {0, 0, 0}, 0));

    // A new frame starts at batch 0.
    begin(kScreenW, kScreenH);
    EXPECT_EQ(handler->getRenderer().getBatchIndex(), 0);
    EXPECT_EQ(handler->getRenderer().getBatch().vertexStart, 0);
    handler->endDisplay();
}

TEST_F(HandlerSlotsMesa, UnloadingInTheMiddleOfAFrameDrawsWhatIsQueuedAndLetsGoOfTheMovie)
{
    std::uint8_t alpha[16];
    std::memset(alpha, 255, sizeof alpha);
    vecta::smart_ptr<vecta::BitmapInfo> bitmap = vecta::createBitmapInfoAlpha(4, 4, alpha);
    int const ownRefs = bitmap->getRefCount();
    clearScreen();
    begin(kScreenW, kScreenH);
    handler->drawBitmap(vecta::Matrix::identity, bitmap.get_ptr(), vecta::Rect{100 * 20.0f, 200 * 20.0f, 100 * 20.0f, 200 * 20.0f},
                        vecta::Rect{0, 1, 0, 1}, vecta::Color(255, 0, 255, 255));
    EXPECT_GT(bitmap->getRefCount(), ownRefs) << "queued with the bitmap held";
    handler->reset();
    EXPECT_EQ(bitmap->getRefCount(), ownRefs);
    EXPECT_EQ(handler->getRenderer().getTexture(), 0u);
    readScreen();
    EXPECT_TRUE(near(at(150, 150), {255, 0, 255}, 0)) << "what was queued is drawn";
    handler->endDisplay();
}

TEST_F(HandlerSlotsMesa, TheEngineHandlerIgnoresScreensCursorsAndOrientation)
{
    handler->setOrientation(1);
    EXPECT_EQ(handler->getOrientation(), 0);
    handler->renderScreen(1);
    handler->setCursor(2);
    handler->open();
    // The projection does not turn with the device: the square stays where the movie puts it.
    draw(squareMovie({255, 0, 0, 255}));
    EXPECT_TRUE(near(at(300, 250), {255, 0, 0}, 0));
    EXPECT_TRUE(near(at(600, 250), {0, 0, 0}, 0));
    EXPECT_TRUE(near(at(300, 450), {0, 0, 0}, 0));
}

// The handler binds OpenGL names behind the driver and hands the units back empty: the driver
// must not take a texture it had there before the frame for still bound, or the engine's next
// draw with it (a loading screen's background under the menus) samples no texture: black.
TEST_F(HandlerSlotsMesa, AfterAFrameTheDriversTextureIsReallyBoundWhereItPutsItAgain)
{
    for (unsigned unit : {0u, 1u}) {
        boost::intrusive_ptr<lumora::video::ITexture> texture = makeTexture(4, 4, false);
        auto* own = dynamic_cast<lumora::video::CCommonGLDriverBase::CTextureBase*>(texture.get());
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(driver->setTexture(unit, texture.get(), lumora::video::ETT_2D));
        ASSERT_TRUE(texture->isBound());
        // A frame of shapes only: no texture of the movie goes through the driver.
        begin(64, 64);
        rect(0, 0, 32, 32, vecta::Color(0, 255, 0, 255));
        handler->endDisplay();
        ASSERT_TRUE(driver->setTexture(unit, texture.get(), lumora::video::ETT_2D));
        GLint bound = -1;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<std::uint32_t>(bound), own->getGLName()) << "unit " << unit;
        driver->disableTextures(0);
    }
}

TEST_F(HandlerSlotsMesa, AfterAnUnloadTheDriversTextureIsReallyBoundWhereItPutsItAgain)
{
    expectAnUnloadLeavesTheDriversUnitEmptyAndBoundAgain();
}

// The driver alone, over a device without files: no upload draws, and the handler draws with
// programs of its own.
class HandlerSlotsBareDriverMesa : public HandlerSlotsMesa {
protected:
    bool withEffects() const override { return false; }
};

TEST_F(HandlerSlotsBareDriverMesa, AfterAnUnloadTheDriversTextureIsReallyBoundWhereItPutsItAgain)
{
    expectAnUnloadLeavesTheDriversUnitEmptyAndBoundAgain();
}

TEST_F(HandlerSlotsBareDriverMesa, DebugRenderModesDrawUntexturedBlendedOrAsEdges)
{
    expectDebugRenderModes();
}

} // namespace
