// The OpenGL ES 2.0 driver on a real implementation (Mesa on a surfaceless pbuffer): creation,
// clearing a frame to a colour read back, texture upload read back through a framebuffer object, render to texture,
// deferred deletion from a worker thread and the refusal of formats the implementation lacks.
#include "support/GLRecorder.h"
#include "support/GLTestContext.h"

#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/VideoTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// Reads one pixel from whichever framebuffer is bound, so callers choose the source by binding or
// pushing a target first. It calls OpenGL directly and not through the driver's table, so a
// recorder does not count these calls. Rows count from the bottom.
std::array<unsigned char, 4> ReadPixel(int x, int y)
{
    std::array<unsigned char, 4> p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// Returns whatever createTexture returns, which is null for a format without storage; the last
// test relies on that. The renderTarget flag lets tests make plain textures as well.
boost::intrusive_ptr<ITexture> MakeTexture(IVideoDriver& driver, E_PIXEL_FORMAT format, int w, int h,
                                           bool renderTarget)
{
    STextureDesc desc;
    desc.Format = format;
    desc.Size = core::dimension2d<int>(w, h);
    desc.IsRenderTarget = renderTarget;
    return driver.createTexture("texture", desc);
}

} // namespace

TEST(GLDriverMesa, CreatesOnTheApplicationsContext)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<COpenGLES2Driver> driver = createOpenGLES2Driver(context.Device());
    ASSERT_TRUE(driver);
    EXPECT_GE(driver->getGLVersion(), 200u);
    EXPECT_NE(driver->getName().find("OpenGL ES"), std::string::npos);
    EXPECT_GE(driver->getTextureUnitCount(), 1u);
    EXPECT_LE(driver->getTextureUnitCount(), 8u);
    EXPECT_GT(driver->getMaxTextureSize().Width, 0);
    EXPECT_TRUE(driver->queryFeature(EVDF_RENDER_TARGET));
    // No target has been pushed yet, so the one entry is the screen, and its size must be that of
    // the test context's surface.
    EXPECT_EQ(driver->getRenderTargetCount(), 1u);
    EXPECT_EQ(driver->getCurrentRenderTarget()->getSize(), core::dimension2d<int>(1024, 600));
    // The base's built-in parameters follow the device limits.
    EXPECT_EQ(driver->getLightLimit(), 8);
    EXPECT_EQ(driver->getDynamicLightCapacity(), 8);
    EXPECT_GT(driver->getStencilBits(), 0);
    EXPECT_EQ(driver->getFramebufferParameterSetCount(), driver->getTextureUnitCount());
}

TEST(GLDriverMesa, NoDriverWithoutPlatformHandles)
{
    // Default creation parameters carry no window or context handles. The factory must then return
    // null instead of a driver that cannot draw, so this test needs no OpenGL context.
    boost::intrusive_ptr<IDevice> device(new IDevice(SCreationParameters()));
    EXPECT_FALSE(createOpenGLES2Driver(device.get())); // no application, no context
}

TEST(GLDriverMesa, ClearColourIsReadBackAfterAFrame)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<COpenGLES2Driver> driver = createOpenGLES2Driver(context.Device());
    ASSERT_TRUE(driver);
    // SColor takes alpha first, so this is red 0, green 128, blue 255. The three different channel
    // values expose a swapped order in the read-back, and the colour must be set before the clear
    // that uses it.
    driver->setClearColor(SColor(255, 0, 128, 255));
    ASSERT_TRUE(driver->beginScene());
    driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
    ASSERT_TRUE(driver->endScene());
    EXPECT_EQ(driver->getFrameNumber(), 1u);

    // The picture is taken before swapBuffers, because EGL does not in general promise what the
    // back buffer holds after a swap.
    boost::intrusive_ptr<CImage> shot = driver->createScreenShot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->getColorFormat(), EPF_R8G8B8);
    const unsigned char* pixels = static_cast<const unsigned char*>(shot->getData());
    // Byte offsets of the first, the middle and the last pixel, at 3 bytes each with no padding
    // between rows. Row 300, column 512 is (307200 + 512) * 3 = 923136, and the last pixel starts
    // at 614399 * 3 = 1843197.
    for (std::size_t at : {std::size_t{0}, std::size_t{(300 * 1024 + 512) * 3}, std::size_t{(1024 * 600 - 1) * 3}}) {
        EXPECT_EQ(pixels[at], 0);
        EXPECT_EQ(pixels[at + 1], 128);
        EXPECT_EQ(pixels[at + 2], 255);
    }
    EXPECT_TRUE(driver->swapBuffers(0));
}

TEST(GLDriverMesa, TextureUploadIsReadBackThroughAFramebufferObject)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<COpenGLES2Driver> driver = createOpenGLES2Driver(context.Device());
    ASSERT_TRUE(driver);
    // Three pixels of RGB per row: a pitch of 9 needs an unpack alignment of 1.
    boost::intrusive_ptr<ITexture> texture = MakeTexture(*driver, EPF_R8G8B8, 3, 2, false);
    ASSERT_TRUE(texture);
    // The bytes written below assume 3 per pixel. A driver that chose another format for the
    // texture would make both the write and the expected pixels meaningless, so the test stops
    // here.
    ASSERT_EQ(texture->getPixelFormat(), EPF_R8G8B8);
    {
        // The inner scope ends the mapping before the texture is bound, so the upload sees all of
        // the written bytes.
        SMapTextureWrite map(texture, EBMA_WRITE);
        ASSERT_TRUE(map);
        unsigned char* p = static_cast<unsigned char*>(map.get());
        // 3 * 2 pixels of 3 bytes make 18. The values run from 5 to 175 in steps of 10, so each
        // byte is different and a shifted or skewed row cannot pass by chance.
        for (int i = 0; i < 18; ++i)
            p[i] = static_cast<unsigned char>(10 * i + 5);
    }
    ASSERT_TRUE(driver->setTexture(0, texture.get(), ETT_2D));
    auto* own = static_cast<COpenGLES2Driver::CTexture*>(texture.get());
    ASSERT_TRUE(own->isCreated());
    EXPECT_FALSE(own->hasFailed());
    // With an alignment of 4, OpenGL would step 12 bytes from row to row instead of 9, and the
    // second row would be read from the wrong place.
    EXPECT_EQ(driver->getShadowState().UnpackAlignment, 1u);

    // OpenGL ES 2.0 has no call to read a texture directly, so it is attached to a framebuffer and
    // read from there. These are raw calls that the driver does not see, which is why framebuffer
    // 0 is bound again at the end.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, own->getGLName(), 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Offset of the pixel's first byte. For x = 2, y = 1 it is (3 + 2) * 3 = 15, which
            // gives 155, 165 and 175. Alpha reads as 255 because an RGB texture has none.
            const int i = (y * 3 + x) * 3;
            EXPECT_EQ(ReadPixel(x, y), (std::array<unsigned char, 4>{static_cast<unsigned char>(10 * i + 5),
                                                                      static_cast<unsigned char>(10 * i + 15),
                                                                      static_cast<unsigned char>(10 * i + 25), 255}))
                << x << "," << y;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
}

TEST(GLDriverMesa, RenderToTextureIsReadBack)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    // In this mode the calls reach the real implementation and are counted as well, so the test
    // can check both the pixels and the number of completeness checks.
    vntest::GLRecorder recorder(vntest::GLRecorder::kForwardToSystem);
    boost::intrusive_ptr<COpenGLES2Driver> driver = createOpenGLES2Driver(context.Device(), recorder.table());
    ASSERT_TRUE(driver);
    boost::intrusive_ptr<ITexture> texture = MakeTexture(*driver, EPF_R8G8B8A8, 64, 32, true);
    ASSERT_TRUE(texture);
    boost::intrusive_ptr<IRenderTarget> target = driver->createRenderTarget(texture, 0, EAAS_NONE);
    ASSERT_TRUE(target);
    videotest::LogLines log;

    // Drops the calls made while the driver, texture and target were created, so the count of 1
    // belongs to the push alone.
    recorder.Clear();
    driver->pushRenderTarget(target);
    EXPECT_EQ(recorder.Count("glCheckFramebufferStatus"), 1);
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    driver->setClearColor(SColor(255, 0, 255, 0));
    driver->clearBuffers(COpenGLES2Driver::ECF_COLOR);
    // The far corner of the 64 x 32 target, which shows that the clear covered the target's full
    // size.
    EXPECT_EQ(ReadPixel(63, 31), (std::array<unsigned char, 4>{0, 255, 0, 255}));
    driver->popRenderTarget();
    EXPECT_NE(ReadPixel(0, 0)[1], 255); // the screen was not cleared

    // Bound again, the complete target is not checked again.
    recorder.Clear();
    driver->pushRenderTarget(target);
    EXPECT_EQ(recorder.Count("glCheckFramebufferStatus"), 0);
    EXPECT_EQ(ReadPixel(10, 10), (std::array<unsigned char, 4>{0, 255, 0, 255}));
    driver->popRenderTarget();
}

TEST(GLDriverMesa, TextureDeletedOnAWorkerGoesAtTheNextGraphicsRun)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<COpenGLES2Driver> driver = createOpenGLES2Driver(context.Device());
    ASSERT_TRUE(driver);
    boost::intrusive_ptr<ITexture> texture = MakeTexture(*driver, EPF_R8G8B8A8, 4, 4, true);
    ASSERT_TRUE(driver->setTexture(1, texture.get(), ETT_2D));
    // The OpenGL name is saved now because the texture object will be gone when the test asks
    // OpenGL about it.
    const GLuint name = static_cast<COpenGLES2Driver::CTexture*>(texture.get())->getGLName();
    ASSERT_NE(name, 0u);
    ASSERT_EQ(driver->getCachedTexture(ETT_2D, 1), texture.get());

    // Moving the pointer into the thread leaves the worker with the last reference, so the texture
    // is destroyed there. The lambda is mutable because reset changes its captured copy.
    std::thread worker([held = std::move(texture)]() mutable { held.reset(); });
    worker.join();
    EXPECT_TRUE(glIsTexture(name)); // the worker has no context: nothing was deleted yet

    context.RunGraphicsTasks();
    EXPECT_FALSE(glIsTexture(name));
    // The cache did not keep the texture alive, so its entry must be cleared with the deletion;
    // otherwise it would still point to a destroyed object.
    EXPECT_EQ(driver->getCachedTexture(ETT_2D, 1), nullptr);
}

TEST(GLDriverMesa, BufferBoundOnAWorkerIsCreatedAtTheNextGraphicsRun)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<COpenGLES2Driver> driver = createOpenGLES2Driver(context.Device());
    ASSERT_TRUE(driver);
    unsigned char* bytes = new unsigned char[64]();
    boost::intrusive_ptr<IBuffer> buffer = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 64, bytes, true);

    // Without the wait flag the bind only queues its work and returns. That is why the join can
    // come before the main thread has run any graphics tasks.
    std::thread worker([&buffer]() { buffer->bindImpl(0, 0); });
    worker.join();
    EXPECT_FALSE(buffer->hasDeviceObject()); // queued, holding the buffer

    context.RunGraphicsTasks();
    EXPECT_TRUE(buffer->hasDeviceObject());
    EXPECT_TRUE(glIsBuffer(static_cast<CCommonGLDriverBase::CBufferBase*>(buffer.get())->getGLName()));

    // A waiting bind from a worker returns once the main thread has run it.
    boost::intrusive_ptr<IBuffer> second = driver->createBuffer(EBT_INDEX, EBU_STATIC, 16, new unsigned char[16](), true);
    std::thread waiter([&second]() { second->bindImpl(CCommonGLDriverBase::BindWait, 0); });
    // The waiting bind returns only after this thread has run it, so joining first would block
    // both threads for good. The loop is needed because the worker may not have queued its task
    // yet when the first run happens.
    while (!second->hasDeviceObject())
        context.RunGraphicsTasks();
    waiter.join();
    EXPECT_TRUE(second->hasDeviceObject());
}

TEST(GLDriverMesa, UnsupportedFormatsAreRefused)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<COpenGLES2Driver> driver = createOpenGLES2Driver(context.Device());
    ASSERT_TRUE(driver);
    videotest::LogLines log;

    // Luminance renders only as R8G8B8A8 here: a target for an L8 texture is refused.
    boost::intrusive_ptr<ITexture> luminance = MakeTexture(*driver, EPF_L8, 8, 8, false);
    // The L8 texture itself can be created; only its use as a render target is refused. This
    // separates the check from the STENCIL8 case, where creation already fails.
    ASSERT_TRUE(luminance);
    EXPECT_FALSE(driver->createRenderTarget(luminance, 0, EAAS_NONE));
    EXPECT_TRUE(log.contains("Texture has an unsupported render target pixel format: L8 (R8G8B8A8 is suggested instead)",
                             ELL_ERROR));

    // Stencil formats have no texture storage at all.
    EXPECT_FALSE(MakeTexture(*driver, EPF_STENCIL8, 8, 8, false));
    EXPECT_TRUE(log.contains("creating texture: pixel format STENCIL8 not supported", ELL_ERROR));
}
