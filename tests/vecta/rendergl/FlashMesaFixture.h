#pragma once
// Movies drawn for real: a Mesa context, the engine's OpenGL ES 2.0 driver and the Flash render
// handler over it, which draws with the materials of the effect file the program ships (the
// project's writer lays it out here, and an effect source reads it, as in the program). Movies are 1024 x 600 pixels, the size of the test window, shown 1:1, so a
// movie pixel (20 twips) is a screen pixel. Pixels are read back as rows from the top.
#include <GLES2/gl2.h>

#include <array>
#include <functional>
#include <vector>

#include "../display/ClipFixture.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "support/GLTestContext.h"
#include "vntools/LsdbDefaultEffects.h"
#include "swfwriter/ShapeWriter.h"
#include "swfwriter/SwfWriter.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/render/render_handler_lumora.h"

namespace vectatest {

inline constexpr int kScreenW = 1024;
inline constexpr int kScreenH = 600;

using Rgb = std::array<int, 3>;

// The test context's device (the same creation parameters) over the folder the effect file and
// its programs are written to: the driver reads the programs through it, as the program's does.
class EffectFileDevice : public lumora::IDevice {
public:
    explicit EffectFileDevice(lumora::io::IFileSystem* fs) : IDevice(Parameters()) { FileSystem = fs; }
    static lumora::SCreationParameters Parameters()
    {
        lumora::SCreationParameters p;
        p.driverType = 1;
        p.windowWidth = kScreenW;
        p.windowHeight = kScreenH;
        return p;
    }
};

class FlashMesaFixture : public ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        if (withEffects()) {
            ASSERT_TRUE(vntools::lsdb::WriteDefaultEffects(effectData.Path()));
            effectFs = new lumora::io::CVnfFileSystem(effectData.Fs());
            effectDevice = new EffectFileDevice(effectFs.get());
            effectSource = new lumora::collada::CResFileManager(effectDevice.get());
        }
        driver = lumora::video::createOpenGLES2Driver(withEffects() ? effectDevice.get() : context.Device());
        ASSERT_TRUE(driver);
        handler = vecta::create<vecta::render_handler_lumora>(driver.get());
        ASSERT_EQ(handler->getRenderer().hasEffect(), withEffects());
        vecta::setRenderHandler(handler);
    }
    void TearDown() override
    {
        vecta::setRenderHandler(nullptr);
        root = nullptr;
        movie = nullptr;
        vecta::destroy(handler);
        handler = nullptr;
        driver.reset();
        effectSource.reset();
        effectDevice.reset();
        effectFs.reset();
        ClipFixture::TearDown();
    }

    // Loads the tags as a 1024 x 600 movie, draws its first frame over black and reads the screen.
    void draw(swfwriter::Bytes const& tags, std::uint16_t frames = 1)
    {
        play(tags, frames, 24.0f, {0, kScreenW * 20, 0, kScreenH * 20});
        render();
    }

    // Draws the root as it stands over black and reads the screen.
    void render()
    {
        root->setDisplayViewport(0, 0, kScreenW, kScreenH);
        glViewport(0, 0, kScreenW, kScreenH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        root->display();
        glFinish();
        pixels.assign(static_cast<std::size_t>(kScreenW) * kScreenH * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kScreenW, kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    Rgb at(int x, int y) const
    {
        std::size_t const i = (static_cast<std::size_t>(kScreenH - 1 - y) * kScreenW + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    static bool near(Rgb a, Rgb b, int tolerance)
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > tolerance)
                return false;
        return true;
    }

    // Compares the screen with the colours the test computes for each pixel centre; pixels
    // within `edge` pixels of a place where the expectation changes are allowed to differ
    // (coverage at the edges). Answers the number of pixels that differ elsewhere.
    int mismatches(std::function<Rgb(float, float)> const& expected, int tolerance, int edge, int x0 = 0, int y0 = 0,
                   int x1 = kScreenW, int y1 = kScreenH, int* firstX = nullptr, int* firstY = nullptr) const
    {
        int bad = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Rgb const want = expected(x + 0.5f, y + 0.5f);
                if (near(at(x, y), want, tolerance))
                    continue;
                bool nearEdge = false;
                for (int dy = -edge; dy <= edge && !nearEdge; ++dy)
                    for (int dx = -edge; dx <= edge && !nearEdge; ++dx)
                        nearEdge = !near(expected(x + 0.5f + dx, y + 0.5f + dy), want, 0);
                if (nearEdge)
                    continue;
                if (bad == 0 && firstX) {
                    *firstX = x;
                    *firstY = y;
                }
                ++bad;
            }
        }
        return bad;
    }

    static swfwriter::PlaceObject2 place(int id, int depth, int x = 0, int y = 0)
    {
        swfwriter::PlaceObject2 p;
        p.characterId = id;
        p.depth = static_cast<std::uint16_t>(depth);
        if (x || y) {
            p.hasMatrix = true;
            p.matrix.translateX = x;
            p.matrix.translateY = y;
        }
        return p;
    }

    // A filled rectangle in pixels.
    static swfwriter::Bytes rectShape(int id, int x0, int y0, int x1, int y1, swfwriter::RGBA color)
    {
        swfwriter::ShapeBuilder b(32);
        int f = b.addFill(swfwriter::solidFill(color));
        b.setStyles(f, -1, -1);
        b.rectangle(x0 * 20, y0 * 20, x1 * 20, y1 * 20);
        return b.tag(static_cast<std::uint16_t>(id), {x0 * 20, x1 * 20, y0 * 20, y1 * 20});
    }

    // A white square 200..400 pixels in a clip blurred 10 x 10 pixels.
    void drawBlurredSquare()
    {
        swfwriter::PlaceObject2 clip = place(10, 1);
        clip.code = 70;
        clip.filterList = swfwriter::filterList({swfwriter::BlurFilter{10, 10, 1}}, {});
        swfwriter::Bytes body =
            swfwriter::concat({swfwriter::placeObject2(place(1, 1)), swfwriter::showFrame(), swfwriter::endTag()});
        draw(swfwriter::concat({rectShape(1, 200, 200, 400, 400, {255, 255, 255, 255}),
                                swfwriter::defineSprite(10, 1, body), swfwriter::placeObject2(clip),
                                swfwriter::showFrame()}));
    }

    // Whether the handler finds the program's effect file (else it compiles its own programs).
    virtual bool withEffects() const { return true; }

    vntest::GLTestContext context;
    iotest::DataFolder effectData;
    boost::intrusive_ptr<lumora::io::CVnfFileSystem> effectFs;
    boost::intrusive_ptr<EffectFileDevice> effectDevice;
    boost::intrusive_ptr<lumora::collada::CResFileManager> effectSource;
    boost::intrusive_ptr<lumora::video::COpenGLES2Driver> driver;
    vecta::render_handler_lumora* handler = nullptr;
    std::vector<std::uint8_t> pixels;
};

} // namespace vectatest
