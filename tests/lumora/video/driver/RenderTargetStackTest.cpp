// The driver's render-target stack: the screen framebuffer at the bottom, targets pushed and
// popped above it, viewports, captures into textures and the render-buffer list.
#include "lumora/video/driver/RenderTargetTestSupport.h"

#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::video;
using namespace rttest;

namespace {

// The returned pointer holds the driver's only counted reference here, so resetting it or leaving
// scope destroys the driver. A null device is allowed and is used where window size plays no part;
// the screen framebuffer is then 0 x 0, and targets must bring their own size.
boost::intrusive_ptr<StackDriver> makeStackDriver(IDevice* device)
{
    return boost::intrusive_ptr<StackDriver>(new StackDriver(device));
}

TEST(RenderTargetStack, NullDriverStartsWithAScreenFramebufferOfTheWindowSize)
{
    // Mode 3 is deliberately non-zero: with 0 the EAAS_NONE check below would pass whether the
    // screen took the device default or its own setting.
    auto device = makeDevice(1024, 600, 3);
    auto driver = createNullDriver(device.get());
    ASSERT_EQ(driver->getRenderTargetCount(), 1u);
    IVideoDriver::IFramebuffer* screen = driver->getScreenFramebuffer();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(driver->getCurrentRenderTarget(), screen);
    EXPECT_EQ(screen->getDriver(), driver.get());
    EXPECT_EQ(screen->getSize(), (dimension2d<int>(1024, 600)));
    EXPECT_EQ(screen->getViewport(), (rect<int>(0, 0, 1024, 600)));
    // Made with setting 0, not the device default.
    EXPECT_EQ(screen->getAntialiasingSetting(), EAAS_NONE);
    EXPECT_EQ(screen->getScreenX(), 0);
    EXPECT_EQ(screen->getScreenY(), 0);
    EXPECT_EQ(screen->getExtraWidth(), 0);
    EXPECT_EQ(screen->getExtraHeight(), 0);
    EXPECT_EQ(screen->getOrientation(), EOO_0);
    // The null driver makes no further framebuffers on request, even for a valid size; callers get
    // null and must check for it.
    EXPECT_EQ(driver->createFrameBuffer({64, 64}, nullptr), nullptr);

    // A null driver beside another has its own screen.
    auto beside = boost::intrusive_ptr<IVideoDriver>(new CNullDriver(driver.get()));
    ASSERT_NE(beside->getScreenFramebuffer(), nullptr);
    EXPECT_NE(beside->getScreenFramebuffer(), screen);
    EXPECT_EQ(beside->getScreenFramebuffer()->getSize(), (dimension2d<int>(1024, 600)));

    // Without a device there is no window to take the size from.
    auto bare = createNullDriver(nullptr);
    ASSERT_NE(bare->getScreenFramebuffer(), nullptr);
    EXPECT_EQ(bare->getScreenFramebuffer()->getSize(), (dimension2d<int>(0, 0)));
}

TEST(RenderTargetStack, AntialiasingSettingMinusOneTakesTheDeviceDefault)
{
    // The smallest concrete target: it inherits the base constructors and does nothing on bind, so
    // the cases exercise the base class's choice of setting and nothing else.
    struct Target : IRenderTarget {
        using IRenderTarget::IRenderTarget;
        void bind() override {}
        void unbind() override {}
    };
    auto device = makeDevice(1024, 600, 2);
    auto withDevice = createNullDriver(device.get());
    auto withoutDevice = createNullDriver(nullptr);
    struct Case {
        IVideoDriver* driver;
        E_ANTIALIASING_SETTING given;
        E_ANTIALIASING_SETTING expected;
    };
    // Only EAAS_DEFAULT is looked up: the device was made with mode 2, so it becomes EAAS_MEDIUM.
    // An explicit value passes through untouched, even when it differs from the device's. With no
    // device, or no driver at all, the default falls back to EAAS_NONE rather than staying
    // unresolved.
    const Case cases[] = {
        {withDevice.get(), EAAS_DEFAULT, EAAS_MEDIUM},
        {withDevice.get(), EAAS_NONE, EAAS_NONE},
        {withDevice.get(), EAAS_HIGH, EAAS_HIGH},
        {withoutDevice.get(), EAAS_DEFAULT, EAAS_NONE},
        {nullptr, EAAS_DEFAULT, EAAS_NONE},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<Target> t(new Target(c.driver, {32, 16}, c.given));
        EXPECT_EQ(t->getAntialiasingSetting(), c.expected) << "given " << c.given;
        EXPECT_EQ(t->getDriver(), c.driver);
        EXPECT_EQ(t->getSize(), (dimension2d<int>(32, 16)));
        EXPECT_EQ(t->getViewport(), (rect<int>(0, 0, 32, 16)));
        // Creating a target does not put it on the driver's stack; the single reference is the one
        // held by t.
        EXPECT_EQ(t->getReferenceCount(), 1);
    }
}

TEST(RenderTargetStack, PushBindsOnTopAndPopRebindsTheTargetBelow)
{
    auto device = makeDevice(1024, 600);
    auto driver = makeStackDriver(device.get());
    // Targets keep a raw pointer to this log, so it has to stay alive through their last bind or
    // unbind.
    Events events;
    boost::intrusive_ptr<IRenderTarget> a(new RecordingTarget(driver.get(), "a", &events));
    boost::intrusive_ptr<IRenderTarget> b(new RecordingTarget(driver.get(), "b", &events));
    IRenderTarget* screen = driver->getCurrentRenderTarget();

    driver->pushRenderTarget(a);
    driver->pushRenderTarget(b);
    // The target below is not unbound by a push; the driver marks the switch while binding.
    EXPECT_EQ(events, (Events{"bind a (switching)", "bind b (switching)"}));
    // The flag is raised only for the duration of the bind call, which is why the log shows it
    // while the driver no longer does once the push has returned.
    EXPECT_EQ(driver->getFlags() & IVideoDriver::ESF_BINDING_RENDER_TARGET, 0u);
    EXPECT_EQ(driver->getRenderTargetCount(), 3u);
    EXPECT_EQ(driver->getCurrentRenderTarget(), b.get());
    EXPECT_EQ(driver->getScreenFramebuffer(), screen);
    // One reference belongs to the test and one to the stack, so a pushed target stays alive even
    // if its creator lets go.
    EXPECT_EQ(a->getReferenceCount(), 2);
    EXPECT_EQ(b->getReferenceCount(), 2);

    events.clear();
    boost::intrusive_ptr<IRenderTarget> popped = driver->popRenderTarget();
    EXPECT_EQ(popped, b);
    // Order matters here: the old top is unbound before the one below is bound again. The rebind
    // carries no "(switching)" mark, so a pop, unlike a push, does not raise the flag while
    // binding.
    EXPECT_EQ(events, (Events{"unbind b", "bind a"}));
    EXPECT_EQ(b->getReferenceCount(), 2); // the test's and the answer's
    EXPECT_EQ(driver->getCurrentRenderTarget(), a.get());

    events.clear();
    EXPECT_EQ(driver->popRenderTarget(), a);
    // The screen becomes current again, but it is the null driver's own framebuffer and writes
    // nothing to this log, so only the unbind shows.
    EXPECT_EQ(events, (Events{"unbind a"}));
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(driver->getCurrentRenderTarget(), screen);
}

TEST(RenderTargetStack, PoppingTheLastTargetLeavesItInPlace)
{
    auto device = makeDevice(1024, 600);
    auto driver = makeStackDriver(device.get());
    Events events;
    // A recording screen is needed because the driver's own one would leave no trace if a pop
    // wrongly unbound or rebound it.
    boost::intrusive_ptr<RecordingFramebuffer> screen(new RecordingFramebuffer(driver.get(), {1024, 600}, &events));
    // This overwrites the bottom stack entry directly without binding anything, so the log is
    // still empty when the pop runs.
    driver->replaceScreen(screen);

    boost::intrusive_ptr<IRenderTarget> popped = driver->popRenderTarget();
    EXPECT_EQ(popped, screen);
    EXPECT_TRUE(events.empty()) << "neither unbound nor rebound";
    EXPECT_EQ(driver->getRenderTargetCount(), 1u);
    EXPECT_EQ(driver->getScreenFramebuffer(), screen.get());
    // The popped pointer is a third reference; once it is dropped, the remaining two are the
    // test's own and the stack's, which proves the stack kept its entry.
    popped.reset();
    EXPECT_EQ(screen->getReferenceCount(), 2);

    // Pops cannot reach an empty stack because the last entry stays, so the vector is cleared by
    // hand. From then on the pop and both getters must answer null instead of reading a missing
    // entry.
    driver->emptyStack();
    EXPECT_EQ(driver->popRenderTarget(), nullptr);
    EXPECT_EQ(driver->getCurrentRenderTarget(), nullptr);
    EXPECT_EQ(driver->getScreenFramebuffer(), nullptr);
}

TEST(RenderTargetStack, PushingNothingChangesNothing)
{
    auto driver = makeStackDriver(nullptr);
    // A null target must be turned away before the stack grows, or the current target would become
    // null and the later pop would have nothing to unbind.
    driver->pushRenderTarget(nullptr);
    EXPECT_EQ(driver->getRenderTargetCount(), 1u);
    EXPECT_EQ(driver->getFlags() & IVideoDriver::ESF_BINDING_RENDER_TARGET, 0u);
}

TEST(RenderTargetStack, DriverReleasesTheTargetsItHolds)
{
    Events events;
    // Declared outside the block so that it outlives the driver. The count then falls from 2 to 1
    // as the driver's stack gives up its reference.
    boost::intrusive_ptr<IRenderTarget> target;
    {
        auto driver = makeStackDriver(nullptr);
        target = new RecordingTarget(driver.get(), "t", &events);
        driver->pushRenderTarget(target);
        EXPECT_EQ(target->getReferenceCount(), 2);
    }
    EXPECT_EQ(target->getReferenceCount(), 1);
}

TEST(RenderTargetStack, ViewportIsClampedToTheTargetSize)
{
    struct Case {
        rect<int> given;
        rect<int> stored;
    };
    // Coordinates are first limited to 0..1024 and 0..600, then an upper-left value beyond its
    // lower-right partner is pulled back to it. So left 500 with right 100 stores 100 and 100: an
    // empty viewport, not one with swapped sides. A rectangle wholly outside collapses onto the
    // far corner.
    const Case cases[] = {
        {{-5, -5, 2000, 2000}, {0, 0, 1024, 600}},
        {{500, 0, 100, 50}, {100, 0, 100, 50}},
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
        {{2000, 700, 3000, 800}, {1024, 600, 1024, 600}},
        {{0, 300, 1024, 100}, {0, 100, 1024, 100}},
    };
    auto driver = makeStackDriver(nullptr);
    Events events;
    for (const Case& c : cases) {
        // A fresh target per case keeps one viewport from influencing the next. The driver has no
        // device, so the limits can only come from the target's 1024 x 600.
        boost::intrusive_ptr<IRenderTarget> t(new RecordingTarget(driver.get(), "t", &events, {1024, 600}));
        t->setViewport(c.given);
        EXPECT_EQ(t->getViewport(), c.stored);
    }
}

TEST(RenderTargetStack, ViewportReachesTheDeviceOnlyForTheCurrentTarget)
{
    auto device = makeDevice(1024, 600);
    auto driver = makeStackDriver(device.get());
    Events events;
    boost::intrusive_ptr<IRenderTarget> t(new RecordingTarget(driver.get(), "t", &events, {256, 128}));

    // The target is not on the stack yet, so the rectangle is stored in it without reaching
    // setViewportImpl.
    t->setViewport({0, 0, 100, 100});
    EXPECT_TRUE(driver->Viewports.empty());

    driver->pushRenderTarget(t);
    t->setViewport({10, 10, 400, 400});
    // Exactly one entry also shows that the push itself sent no viewport. What arrives is already
    // clamped: 400 x 400 is cut to the target's 256 and 128.
    ASSERT_EQ(driver->Viewports.size(), 1u);
    EXPECT_EQ(driver->Viewports[0], (rect<int>(10, 10, 256, 128)));

    // The screen below is not current.
    driver->getScreenFramebuffer()->setViewport({0, 0, 10, 10});
    EXPECT_EQ(driver->Viewports.size(), 1u);
    EXPECT_EQ(driver->getScreenFramebuffer()->getViewport(), (rect<int>(0, 0, 10, 10)));
}

TEST(RenderTargetStack, CaptureRefusesWhatTheTextureCannotTake)
{
    auto device = makeDevice(1024, 600);
    auto driver = makeStackDriver(device.get());
    STextureDesc d;
    d.Size = {4, 4};
    // A 4 x 4 texture with mipmaps has the levels 4, 2 and 1, so valid levels are 0 to 2 and level
    // 3 is the first to be refused.
    d.HasMipmaps = true;
    auto plain = driver->createTexture("plain", d);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->getMipmapCount(), 3);
    d.Type = ETT_CUBE_MAP;
    auto cube = driver->createTexture("cube", d);
    ASSERT_TRUE(cube);
    d.Type = ETT_2D;
    auto level0Only = driver->createTexture("level0", d);
    ASSERT_TRUE(level0Only);
    // Supplying data this way leaves the texture marked as having level 0 only. Its higher levels
    // are then built by the device, and a capture into them must be refused although the level
    // number is in range.
    level0Only->setData(new unsigned char[64], true, true);
    ASSERT_TRUE(level0Only->hasOnlyLevel0());

    struct Case {
        const char* what;
        ITexture* texture;
        vector2d<int> destination;
        unsigned char level;
        E_TEXTURE_CUBE_MAP_FACE face;
        bool accepted;
    };
    // Each limit is tested on both sides: level 2 against 3, cube face 5 against 6, texel 3
    // against position 4. The destination must lie inside the texture, so a position equal to the
    // width or height is already outside.
    const Case cases[] = {
        {"no texture", nullptr, {0, 0}, 0, ETCMF_POSITIVE_X, false},
        {"level past the chain", plain.get(), {0, 0}, 3, ETCMF_POSITIVE_X, false},
        {"last level", plain.get(), {0, 0}, 2, ETCMF_POSITIVE_X, true},
        {"face of a 2D texture", plain.get(), {0, 0}, 0, static_cast<E_TEXTURE_CUBE_MAP_FACE>(2), false},
        {"face of a cube map", cube.get(), {0, 0}, 0, static_cast<E_TEXTURE_CUBE_MAP_FACE>(5), true},
        {"face past the cube", cube.get(), {0, 0}, 0, static_cast<E_TEXTURE_CUBE_MAP_FACE>(6), false},
        {"x at the width", plain.get(), {4, 0}, 0, ETCMF_POSITIVE_X, false},
        {"y at the height", plain.get(), {0, 4}, 0, ETCMF_POSITIVE_X, false},
        {"last texel", plain.get(), {3, 3}, 0, ETCMF_POSITIVE_X, true},
        {"level the device builds", level0Only.get(), {0, 0}, 1, ETCMF_POSITIVE_X, false},
        {"level 0 of that texture", level0Only.get(), {0, 0}, 0, ETCMF_POSITIVE_X, true},
    };
    for (const Case& c : cases) {
        driver->Captures.clear();
        // The cases hold raw pointers; wrapping one here adds a temporary reference, while plain,
        // cube and level0Only keep the textures alive throughout.
        const bool result = driver->captureFramebuffer(boost::intrusive_ptr<ITexture>(c.texture), c.destination,
                                                       {0, 0, 4, 4}, c.level, c.face, false);
        EXPECT_EQ(result, c.accepted) << c.what;
        // A refusal has to happen before captureFramebufferImpl is called, so a false result must
        // also leave no recorded capture.
        EXPECT_EQ(driver->Captures.size(), c.accepted ? 1u : 0u) << c.what;
    }

    // The null driver itself copies nothing.
    auto null = createNullDriver(device.get());
    auto texture = null->createTexture("t", STextureDesc());
    EXPECT_FALSE(null->captureFramebuffer(texture, {0, 0}, {0, 0, 1, 1}, 0, ETCMF_POSITIVE_X, false));
}

TEST(RenderTargetStack, CaptureShiftsNegativeDestinationsAndClampsToTheViewport)
{
    auto device = makeDevice(1024, 600);
    auto driver = makeStackDriver(device.get());
    STextureDesc d;
    d.Size = {256, 256};
    auto texture = driver->createTexture("t", d);
    ASSERT_TRUE(texture);
    // The viewport starts away from the origin, so clamping to it gives different numbers from
    // clamping to the 1024 x 600 surface.
    driver->getScreenFramebuffer()->setViewport({100, 50, 900, 550});
    driver->Viewports.clear();

    struct Case {
        vector2d<int> destination;
        rect<int> source;
        vector2d<int> sentDestination;
        rect<int> sentSource;
    };
    // A negative destination is moved to 0 and the source's upper-left corner moves by the same
    // amount: -10, -20 turns 200, 100 into 210, 120, so the remaining pixels land where they would
    // have. A source outside the viewport shrinks to an empty rectangle at 900, 550, yet is still
    // sent and counts as success.
    const Case cases[] = {
        {{5, 6}, {200, 100, 300, 200}, {5, 6}, {200, 100, 300, 200}},
        {{-10, -20}, {200, 100, 300, 200}, {0, 0}, {210, 120, 300, 200}},
        {{0, 0}, {0, 0, 2000, 2000}, {0, 0}, {100, 50, 900, 550}},
        {{0, 0}, {950, 600, 1000, 700}, {0, 0}, {900, 550, 900, 550}},
    };
    for (const Case& c : cases) {
        driver->Captures.clear();
        ASSERT_TRUE(driver->captureFramebuffer(texture, c.destination, c.source, 0, ETCMF_POSITIVE_X, true));
        ASSERT_EQ(driver->Captures.size(), 1u);
        const Capture& got = driver->Captures[0];
        EXPECT_EQ(got.Texture, texture.get());
        EXPECT_EQ(got.Destination, c.sentDestination);
        EXPECT_EQ(got.Source, c.sentSource);
        EXPECT_EQ(got.Level, 0u);
        EXPECT_EQ(got.Face, ETCMF_POSITIVE_X);
        EXPECT_TRUE(got.Flag);
    }

    // The viewport of the current target counts, not the screen's.
    Events events;
    // This target is 64 x 32 and its viewport covers it whole, so a 500 x 500 source is cut to
    // those numbers instead of to the screen's 900 x 550 corner.
    boost::intrusive_ptr<IRenderTarget> target(new RecordingTarget(driver.get(), "t", &events, {64, 32}));
    driver->pushRenderTarget(target);
    driver->Captures.clear();
    ASSERT_TRUE(driver->captureFramebuffer(texture, {0, 0}, {0, 0, 500, 500}, 0, ETCMF_POSITIVE_X, false));
    EXPECT_EQ(driver->Captures[0].Source, (rect<int>(0, 0, 64, 32)));

    // With no target at all there is nothing to copy from.
    driver->emptyStack();
    EXPECT_FALSE(driver->captureFramebuffer(texture, {0, 0}, {0, 0, 10, 10}, 0, ETCMF_POSITIVE_X, false));
}

TEST(RenderTargetStack, ClearRenderBuffersUnbindsEveryLiveBufferInListOrder)
{
    Events events;
    auto driver = makeStackDriver(nullptr);
    boost::intrusive_ptr<IRenderBuffer> a(new RecordingRenderBuffer(driver.get(), "a", &events));
    boost::intrusive_ptr<IRenderBuffer> b(new RecordingRenderBuffer(driver.get(), "b", &events));
    boost::intrusive_ptr<IRenderBuffer> c(new RecordingRenderBuffer(driver.get(), "c", &events));
    EXPECT_EQ(a->getSize(), (dimension2d<int>(64, 64)));
    EXPECT_EQ(a->getPixelFormat(), EPF_R5G6B5);
    // This was the last reference, so the buffer is destroyed and must take itself off the
    // driver's list; otherwise the clear below would call into a dead object.
    b.reset();
    driver->clearRenderBuffers();
    EXPECT_EQ(events, (Events{"unbind a", "unbind c"}));

    // Buffers that outlive their driver forget it and go quietly.
    driver.reset();
    EXPECT_EQ(a->getDriver(), nullptr);
    a.reset();
    c.reset();
}

} // namespace
