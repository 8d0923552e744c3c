// The render-state cache: a setter calls OpenGL only for a change, the stencil and sample
// coverage calls carry the other cached values, the front face is inverted while a
// render-to-texture target is bound, and the whole cache goes out again in a fixed order.
#include "GLDriverTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumora;
using namespace lumora::video;

namespace {

// One setter call with the exact OpenGL calls it must cause on a fresh driver. An empty list means
// that the value has no OpenGL call at all.
struct SetterCase {
    const char* name;
    std::function<void(COpenGLES2Driver&)> set;
    std::vector<std::string> expected; // the calls of the first set; the second makes none
};

} // namespace

TEST(GLStateCache, SettersCallOpenGLOnlyForAChange)
{
    // The recorder prints OpenGL constants as decimal numbers. Calls with several arguments show
    // the start values of those not set, such as reference 5 with mask 255. The scissor rectangle
    // has its origin at the top left, OpenGL's is at the bottom left: on a surface 600 high, a
    // lower edge at 70 becomes y = 600 - 70 = 530, with size 100 by 50.
    const SetterCase cases[] = {
        {"blend on", [](COpenGLES2Driver& d) { d.setBlendEnable(true); }, {"glEnable(3042)"}},
        {"blend function", [](COpenGLES2Driver& d) { d.setBlendFunc(EBF_SRC_ALPHA, EBF_ONE_MINUS_SRC_ALPHA); },
         {"glBlendFunc(770, 771)"}},
        {"depth function", [](COpenGLES2Driver& d) { d.setDepthFunc(ECF_GREATER); }, {"glDepthFunc(516)"}},
        {"depth mask", [](COpenGLES2Driver& d) { d.setDepthMask(false); }, {"glDepthMask(0)"}},
        {"colour mask", [](COpenGLES2Driver& d) { d.setColorMask(true, false, true, false); },
         {"glColorMask(1, 0, 1, 0)"}},
        {"clear colour", [](COpenGLES2Driver& d) { d.setClearColor(SColor(255, 255, 0, 0)); },
         {"glClearColor(1, 0, 0, 1)"}},
        {"stencil reference", [](COpenGLES2Driver& d) { d.setStencilFuncRef(5); }, {"glStencilFunc(519, 5, 255)"}},
        {"stencil operation", [](COpenGLES2Driver& d) { d.setStencilOpZPass(ESO_REPLACE); },
         {"glStencilOp(7680, 7680, 7681)"}},
        {"sample coverage value", [](COpenGLES2Driver& d) { d.setSampleCoverageValue(0.5f); },
         {"glSampleCoverage(0.5, 0)"}},
        {"clear depth", [](COpenGLES2Driver& d) { d.setClearDepth(0.5f); }, {"glClearDepthf(0.5)"}},
        {"polygon offset", [](COpenGLES2Driver& d) { d.setPolygonOffset(1.0f, 2.0f); }, {"glPolygonOffset(1, 2)"}},
        {"point size has no OpenGL state", [](COpenGLES2Driver& d) { d.setPointSize(4.0f); }, {}},
        {"polygon mode has no OpenGL state", [](COpenGLES2Driver& d) { d.setPolygonModeFront(EPM_LINE); }, {}},
        {"line offset does nothing", [](COpenGLES2Driver& d) { d.setPolygonOffsetLineEnable(true); }, {}},
        {"scissor", [](COpenGLES2Driver& d) { d.setScissor(core::rect<int>(10, 20, 110, 70)); },
         {"glScissor(10, 530, 100, 50)"}},
    };
    for (const SetterCase& c : cases) {
        // A new driver for each case keeps the cached values of one case from changing or
        // swallowing the calls of the next.
        gltest::FakeDriver f;
        ASSERT_TRUE(f.ok);
        c.set(*f.driver);
        // The whole list is compared, so an extra call fails the case just as a missing one does.
        EXPECT_EQ(f.recorder.calls, c.expected) << c.name;
        // Only the calls of the second, identical set are to be counted.
        f.recorder.Clear();
        c.set(*f.driver);
        EXPECT_TRUE(f.recorder.calls.empty()) << c.name << ": second set made " << f.recorder.calls.size() << " calls";
    }
}

TEST(GLStateCache, StartValuesNeedNoCall)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    // Each of these values equals what the cache holds after start-up, so no setter finds a
    // difference. Changing a start value in the driver means changing it here.
    d.setBlendFunc(EBF_ONE, EBF_ZERO);
    d.setPolygonOffset(0.0f, 1.0f);
    d.setDepthFunc(ECF_LEQUAL);
    d.setClearColor(SColor(255, 0, 0, 0));
    d.setStencilFunc(ECF_ALWAYS);
    d.setStencilMask(255);
    d.setDepthTestEnable(true);
    EXPECT_TRUE(f.recorder.calls.empty());
    // Values outside the OpenGL tables are not sent and not cached.
    d.setBlendFunc(EBF_SEPARATE, EBF_ZERO);
    d.setStencilOpFail(ESO_SEPARATE);
    EXPECT_TRUE(f.recorder.calls.empty());
    // Starts src at a factor other than the expected one, so the check would fail if the getter
    // wrote nothing. EBF_ONE is the start value, which the refused EBF_SEPARATE must not have
    // replaced.
    E_BLEND_FACTOR src = EBF_ZERO, dst = EBF_ZERO;
    d.getBlendFunc(src, dst);
    EXPECT_EQ(src, EBF_ONE);
}

// glStencilFunc takes function, reference and mask together, while the driver has a setter for
// each. Each setter therefore has to fill in the other two from the cache.
TEST(GLStateCache, StencilFunctionCarriesTheOtherCachedValues)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    f.driver->setStencilFunc(ECF_EQUAL);
    f.driver->setStencilFuncMask(0x0F);
    f.driver->setStencilFuncRef(3);
    f.driver->setStencilFuncRef(3);
    // The calls build on each other: the function changes with reference 0 and mask 255, then the
    // mask becomes 15, then the reference 3. The repeated reference adds no fourth call.
    const std::vector<std::string> expected = {"glStencilFunc(514, 0, 255)", "glStencilFunc(514, 0, 15)",
                                               "glStencilFunc(514, 3, 15)"};
    EXPECT_EQ(f.recorder.Named("glStencilFunc"), expected);
    EXPECT_EQ(f.driver->getStencilFuncRef(), 3);
}

// Rendering to a texture flips the projection vertically, which reverses the winding of triangles
// on screen. The driver makes up for it by sending the opposite front face, while its getters keep
// answering with the values the caller set.
TEST(GLStateCache, FrontFaceIsInvertedWhileARenderTargetIsBound)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(32, 32);
    desc.IsRenderTarget = true;
    boost::intrusive_ptr<IRenderTarget> target = d.createRenderTarget(d.createTexture("rt", desc), 0, EAAS_NONE);
    ASSERT_TRUE(target);

    d.pushRenderTarget(target);
    EXPECT_TRUE(d.isRenderTargetFlipped());
    // Only the front-face calls are picked out, so other calls made while binding the target do
    // not matter here. The cached value is still counter-clockwise, and its opposite is sent.
    EXPECT_EQ(f.recorder.Named("glFrontFace"), std::vector<std::string>{"glFrontFace(2304)"}); // GL_CW
    // The shaders get the flipped projection, the getter the one that was set.
    EXPECT_EQ(d.getShaderTransform(ETS_PROJECTION)[5], -1.0f);
    EXPECT_EQ(d.getTransform(ETS_PROJECTION)[5], 1.0f);

    f.recorder.Clear();
    // Asking for clockwise while flipped sends counter-clockwise. It is a real change, because the
    // push had sent clockwise.
    d.setFrontFace(EFW_CW);
    EXPECT_EQ(f.recorder.calls, std::vector<std::string>{"glFrontFace(2305)"}); // GL_CCW
    EXPECT_EQ(d.getFrontFace(), EFW_CW);
    // Back to the start value, so that the pop has to send 2305; left at EFW_CW, it would have to
    // send 2304.
    d.setFrontFace(EFW_CCW);

    f.recorder.Clear();
    d.popRenderTarget();
    EXPECT_FALSE(d.isRenderTargetFlipped());
    // The cached front face did not change here, only the flip ended, and still the call must go
    // out again, because what OpenGL holds is the inverted value.
    EXPECT_EQ(f.recorder.Named("glFrontFace"), std::vector<std::string>{"glFrontFace(2305)"});
    EXPECT_EQ(d.getShaderTransform(ETS_PROJECTION)[5], 1.0f);
}

TEST(GLStateCache, DriverRenderStateAppliesOnlyWhatDiffers)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    detail::driver::SRenderState state;
    // Reads the complete current state. Applying it unchanged must cost nothing, and it makes a
    // valid base for the edits below, where only three things differ.
    f.driver->getRenderState(state);
    f.driver->setRenderState(state);
    EXPECT_TRUE(f.recorder.calls.empty());

    state.ClearColor = SColor(255, 255, 0, 0);
    // The flags pack the switches and colour mask channels into bits. Clearing alpha leaves the
    // other three channels on, giving glColorMask(1, 1, 1, 0).
    state.Flags &= ~detail::driver::SRenderState::ColorMaskAlpha;
    state.Flags |= detail::driver::SRenderState::ScissorEnable;
    f.driver->setRenderState(state);
    // The order is that of the driver, not of the edits: the clear colour was changed first but is
    // sent last. No glScissor follows the enable, since the rectangle is unchanged.
    const std::vector<std::string> expected = {"glEnable(3089)", "glColorMask(1, 1, 1, 0)",
                                               "glClearColor(1, 0, 0, 1)"};
    EXPECT_EQ(f.recorder.calls, expected);
    EXPECT_EQ(f.driver->getClearColor(), SColor(255, 255, 0, 0));
    EXPECT_TRUE(f.driver->getScissorEnable());
}

// Unlike the setters, a restore sends values whether they changed or not, for use when OpenGL's
// state may no longer match the cache.
TEST(GLStateCache, RestoreSendsTheWholeCacheInOrder)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    // A value other than the start value, to show that the restore sends what is cached and not a
    // set of defaults.
    f.driver->setCullFace(EFS_FRONT);
    f.recorder.Clear();
    f.driver->restoreRenderState();
    // Only the function names are compared, cut at the opening bracket: this test is about order
    // and completeness, not arguments.
    std::vector<std::string> names;
    for (const std::string& c : f.recorder.calls)
        names.push_back(c.substr(0, c.find('(')));
    // A switch comes before the values that belong to it, such as glDisable before glCullFace. The
    // single glEnable is the depth test, which is on from the start. The two buffer bindings close
    // the list.
    const std::vector<std::string> expected = {
        "glDisable",     "glBlendEquation", "glBlendFunc",    "glColorMask",   "glClearColor", "glDisable",
        "glCullFace",    "glFrontFace",     "glEnable",       "glDepthFunc",   "glDepthMask",  "glClearDepthf",
        "glDepthRangef", "glDisable",       "glLineWidth",    "glDisable",     "glPolygonOffset", "glDisable",
        "glDisable",     "glSampleCoverage", "glDisable",     "glScissor",     "glDisable",    "glStencilFunc",
        "glStencilOp",   "glBindBuffer",    "glBindBuffer"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(f.recorder.Named("glCullFace"), std::vector<std::string>{"glCullFace(1028)"});
}

TEST(GLFrame, FirstClearAfterTheScreenMovedBlackensTheWholeSurface)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    // A clear colour other than black makes the driver change it for the first, black clear and
    // then put it back, so both calls are visible.
    d.setClearColor(SColor(255, 255, 0, 0));
    // The screen now leaves out the 100 leftmost columns of the surface. In glScissor terms it
    // starts at x = 100 and is 1024 - 100 = 924 wide; its lower edge at 600 gives y = 0.
    d.setFramebufferScreen(core::rect<int>(100, 0, 1024, 600));
    f.recorder.Clear();
    d.clearBuffers(COpenGLES2Driver::ECF_COLOR);
    // Black everywhere, the clear colour back, then the colour clear limited to the screen;
    // the scissor is switched off again because the cache says it is off.
    const std::vector<std::string> first = {"glClearColor(0, 0, 0, 0)", "glClear(16384)", "glClearColor(1, 0, 0, 1)",
                                            "glEnable(3089)", "glScissor(100, 0, 924, 600)", "glClear(16384)",
                                            "glDisable(3089)"};
    EXPECT_EQ(f.recorder.calls, first);

    f.recorder.Clear();
    d.clearBuffers(COpenGLES2Driver::ECF_COLOR);
    // The black clear is done once per move of the screen. Later clears touch only the screen
    // part, so the scissor is still switched on and off around them.
    const std::vector<std::string> second = {"glEnable(3089)", "glScissor(100, 0, 924, 600)", "glClear(16384)",
                                             "glDisable(3089)"};
    EXPECT_EQ(f.recorder.calls, second);
}

// glClear obeys the depth mask, so with writing off a depth clear would do nothing. The driver
// opens the mask for the clear and closes it again, and the cached value stays as the caller set
// it.
TEST(GLFrame, DepthClearWithTheMaskOffLeavesItOff)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    f.driver->setDepthMask(false);
    f.recorder.Clear();
    f.driver->clearBuffers(COpenGLES2Driver::ECF_DEPTH);
    // The stencil was never used: cleared with the depth (256 | 1024).
    const std::vector<std::string> expected = {"glDepthMask(1)", "glClear(1280)", "glDepthMask(0)"};
    EXPECT_EQ(f.recorder.calls, expected);
    EXPECT_FALSE(f.driver->getDepthMask());
}

TEST(GLFrame, DepthClearTakesTheStencilAlongUntilTheStencilTestWasOn)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    // glClear obeys the stencil mask as well. With mask 15 only the low four bits would be
    // cleared, so the driver widens it to 255 for the clear and then puts 15 back.
    f.driver->setStencilMask(15);
    f.recorder.Clear();
    f.driver->clearBuffers(COpenGLES2Driver::ECF_DEPTH);
    const std::vector<std::string> together = {"glStencilMask(255)", "glClear(1280)", "glStencilMask(15)"};
    EXPECT_EQ(f.recorder.calls, together);

    // Once on, the stencil may hold marks a later draw reads: depth alone from then on.
    f.driver->setStencilTestEnable(true);
    // Switching the test off again does not bring the old behaviour back: that it was once on is
    // what counts.
    f.driver->setStencilTestEnable(false);
    f.recorder.Clear();
    f.driver->clearBuffers(COpenGLES2Driver::ECF_DEPTH);
    // Since the stencil is left alone, its mask needs no change either, and a single call remains.
    const std::vector<std::string> alone = {"glClear(256)"};
    EXPECT_EQ(f.recorder.calls, alone);
    f.recorder.Clear();
    // Asked for by its flag, the stencil is cleared whether or not the test was ever on, with the
    // same mask handling as before.
    f.driver->clearBuffers(COpenGLES2Driver::ECF_DEPTH | COpenGLES2Driver::ECF_STENCIL);
    EXPECT_EQ(f.recorder.calls, together);
}

TEST(GLFrame, VersionTextGivesTheNumberAndTheDriverName)
{
    struct Case {
        const char* version;
        unsigned number;
        const char* name;
        const char* message;
    };
    // The version number is major * 100 + minor, so "3.2" gives 302. The driver name is the
    // version text, with "OpenGL " put in front when the text does not begin that way, as in "2.0
    // Vendor".
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", 302, "OpenGL ES 3.2 Mesa 22.3.6", "    OpenGL|ES driver version is 1.1 or better."},
        {"2.0 Vendor", 200, "OpenGL 2.0 Vendor", "    OpenGL|ES driver version is 1.1 or better."},
    };
    for (const Case& c : cases) {
        vntest::GLRecorder recorder(vntest::GLRecorder::kFake);
        // Version and limits must be set before genericDriverInit, which reads them; that is why
        // the driver is built by hand here and not through FakeDriver.
        recorder.version = c.version;
        recorder.integers[GL_MAX_TEXTURE_IMAGE_UNITS] = 16;
        videotest::LogLines log;
        boost::intrusive_ptr<IDevice> device(new IDevice(gltest::WindowParameters()));
        boost::intrusive_ptr<COpenGLES2Driver> d(new COpenGLES2Driver(device.get(), recorder.table()));
        ASSERT_TRUE(d->genericDriverInit(core::dimension2d<int>(64, 64)));
        EXPECT_EQ(d->getGLVersion(), c.number) << c.version;
        EXPECT_EQ(d->getName(), c.name);
        EXPECT_TRUE(log.contains(c.message, ELL_INFORMATION)) << c.version;
        // The recorder offers 16 units, but the driver limits itself to eight.
        EXPECT_EQ(d->getTextureUnitCount(), 8u); // at most eight units
    }
    // Below OpenGL ES 2.0 the shading-language check refuses the driver before anything is logged.
    vntest::GLRecorder recorder(vntest::GLRecorder::kFake);
    // The text still yields the number 100, but initialisation fails.
    recorder.version = "OpenGL ES-CM 1.0";
    videotest::LogLines log;
    boost::intrusive_ptr<IDevice> device(new IDevice(gltest::WindowParameters()));
    boost::intrusive_ptr<COpenGLES2Driver> d(new COpenGLES2Driver(device.get(), recorder.table()));
    EXPECT_FALSE(d->genericDriverInit(core::dimension2d<int>(64, 64)));
    EXPECT_EQ(d->getGLVersion(), 100u);
    EXPECT_FALSE(log.contains("    Warning: OpenGL|ES driver version is not 1.1 or better.", ELL_INFORMATION));
    // Initialisation gives up after a single string query, so neither the version message nor
    // anything behind it is reached.
    EXPECT_EQ(recorder.Count("glGetString"), 1);
}

TEST(GLFrame, FailedSwapIsLoggedOnlyWithAnEGLError)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    // Created after the driver, so messages from its start-up cannot disturb the check for an
    // empty log.
    videotest::LogLines log;
    f.recorder.swapResult = EGL_FALSE;
    // A failed swap with no EGL error set returns false but stays silent.
    f.recorder.eglError = EGL_SUCCESS;
    EXPECT_FALSE(f.driver->swapBuffers(0));
    EXPECT_TRUE(log.lines().empty());
    // The same failed swap, now with an error code behind it, is both reported to the caller and
    // logged.
    f.recorder.eglError = EGL_BAD_SURFACE;
    EXPECT_FALSE(f.driver->swapBuffers(0));
    EXPECT_TRUE(log.contains("eglSwapBuffers failed !!??", ELL_ERROR));
    f.recorder.swapResult = EGL_TRUE;
    f.recorder.Clear();
    EXPECT_TRUE(f.driver->swapBuffers(COpenGLES2Driver::ECF_COLOR));
    EXPECT_EQ(f.recorder.Count("glClear"), 1); // flags clear after the swap
}

TEST(GLFrame, TwoDimensionalSceneSavesAndRestoresTransformsAndBatching)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    core::CMatrix4<float> view;
    // A mark in the view matrix: it must be gone inside the 2D scene, which has its own view, and
    // back after it.
    view[12] = 5.0f;
    d.setTransform(ETS_VIEW, view);
    // Batching has to be off at the start, otherwise the check after endScene2D could not tell
    // restoring from leaving it on.
    ASSERT_FALSE(d.getOption(EVDO_BATCHING));
    d.beginScene2D();
    EXPECT_TRUE(d.getOption(EVDO_BATCHING));
    // The mode is 1 inside the 2D scene and 2 after it has ended.
    EXPECT_EQ(d.getSceneMode(), 1u);
    EXPECT_EQ(d.getTransform(ETS_VIEW)[12], 0.0f);
    // The 2D projection maps pixels to clip space, whose width is 2: on a surface 1024 wide, each
    // pixel covers 2 / 1024.
    EXPECT_FLOAT_EQ(d.getTransform(ETS_PROJECTION)[0], 2.0f / 1024.0f);
    d.endScene2D();
    EXPECT_FALSE(d.getOption(EVDO_BATCHING));
    EXPECT_EQ(d.getSceneMode(), 2u);
    EXPECT_EQ(d.getTransform(ETS_VIEW)[12], 5.0f);
    EXPECT_EQ(d.getTransform(ETS_PROJECTION)[0], 1.0f);
}

// --- pass states ---

#include "lumora/video/material/SRenderPass.h"

// applyPassRenderState compares a pass with the same cache the setters use. It is applied four
// times here: a new pass, the same one again, one that differs only in two switches, and that one
// again.
TEST(GLPassState, OnlyDifferencesReachOpenGL)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    detail::renderpass::SRenderState blended;
    blended.setBlendEnable(true);
    blended.setBlendFactorSrc(EBF_SRC_ALPHA);
    blended.setBlendFactorDest(EBF_ONE_MINUS_SRC_ALPHA);
    blended.setSampleCoverageEnable(true);
    blended.SampleCoverageValue = 0.5f;
    d.applyPassRenderState(blended);
    const std::vector<std::string> first = {"glEnable(3042)", "glBlendFunc(770, 771)", "glEnable(32928)",
                                            "glSampleCoverage(0.5, 0)"};
    EXPECT_EQ(f.recorder.calls, first);

    // The same pass again costs nothing.
    f.recorder.Clear();
    d.applyPassRenderState(blended);
    EXPECT_TRUE(f.recorder.calls.empty());

    // A pass without blending and coverage switches both off once; its other states equal the cache.
    detail::renderpass::SRenderState plain;
    // The factors and the coverage value repeat those of the first pass, so the two switches are
    // the only difference left and the expected list can be exact.
    plain.setBlendFactorSrc(EBF_SRC_ALPHA);
    plain.setBlendFactorDest(EBF_ONE_MINUS_SRC_ALPHA);
    plain.SampleCoverageValue = 0.5f;
    f.recorder.Clear();
    d.applyPassRenderState(plain);
    const std::vector<std::string> second = {"glDisable(3042)", "glDisable(32928)"};
    EXPECT_EQ(f.recorder.calls, second);
    // The getters must follow the pass as well, since they read the cache that it updated.
    EXPECT_FALSE(d.getBlendEnable());
    EXPECT_FALSE(d.getSampleCoverageEnable());
    f.recorder.Clear();
    d.applyPassRenderState(plain);
    EXPECT_TRUE(f.recorder.calls.empty());
}

TEST(GLPassState, StencilAndNonGroupedStates)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    // States not set here keep the defaults of the pass, which must equal the driver's start
    // values; any that differed would show up as an extra call.
    detail::renderpass::SRenderState s;
    s.setStencilTestEnable(true);
    s.setStencilFunc(ECF_EQUAL);
    s.setStencilFuncRef(7);
    s.setStencilOpZPass(ESO_INCR);
    s.setFrontFace(EFW_CW);
    s.setDepthMask(false);
    s.setPolygonModeFront(EPM_LINE);
    s.LineWidth = 2.0f;
    d.applyPassRenderState(s);
    // Function and reference go out in one glStencilFunc call, not one each. No render target is
    // bound, so clockwise is sent as it is, 2304. The polygon mode makes no call and is visible
    // only through its getter.
    const std::vector<std::string> expected = {"glEnable(2960)",       "glStencilFunc(514, 7, 255)",
                                               "glStencilOp(7680, 7680, 7682)", "glFrontFace(2304)",
                                               "glDepthMask(0)",       "glLineWidth(2)"};
    EXPECT_EQ(f.recorder.calls, expected);
    EXPECT_EQ(d.getPolygonModeFront(), EPM_LINE);
    EXPECT_EQ(d.getStencilFuncRef(), 7);
}

// The driver's setters and a pass's state send one OpenGL value for each entry of an enumeration:
// for every entry, the call a setter makes equals the call a pass with that entry makes.
TEST(GLPassState, EveryEntryReachesOpenGLAsTheSettersSendIt)
{
    // Describes one enumeration: its values run from 0 to count - 1, and set and pass put the same
    // value into a driver and into a pass state.
    struct Entry {
        const char* name;
        unsigned count;
        std::function<void(COpenGLES2Driver&, unsigned)> set;
        std::function<void(detail::renderpass::SRenderState&, unsigned)> pass;
    };
    // The SEPARATE entries have no OpenGL value of their own and serve as exclusive ends.
    // ECF_ALWAYS and EFS_FRONT_AND_BACK are real values, so their counts need the + 1 to include
    // them.
    const Entry entries[] = {
        {"blend factor", EBF_SEPARATE,
         [](COpenGLES2Driver& d, unsigned v) { d.setBlendFunc(static_cast<E_BLEND_FACTOR>(v), EBF_ZERO); },
         [](detail::renderpass::SRenderState& s, unsigned v) {
             // The starting pass and the tested pass both enable blending, so the switch is not a
             // difference between them and only the factor is. The other groups below work the
             // same way.
             s.setBlendEnable(true);
             s.setBlendFactorSrc(static_cast<E_BLEND_FACTOR>(v));
             s.setBlendFactorDest(EBF_ZERO);
         }},
        {"blend equation", EBE_SEPARATE,
         [](COpenGLES2Driver& d, unsigned v) { d.setBlendEquation(static_cast<E_BLEND_EQUATION>(v)); },
         [](detail::renderpass::SRenderState& s, unsigned v) {
             s.setBlendEnable(true);
             s.setBlendEquation(static_cast<E_BLEND_EQUATION>(v));
         }},
        {"depth function", ECF_ALWAYS + 1,
         [](COpenGLES2Driver& d, unsigned v) { d.setDepthFunc(static_cast<E_COMPARE_FUNC>(v)); },
         [](detail::renderpass::SRenderState& s, unsigned v) {
             s.setDepthTestEnable(true);
             s.setDepthFunc(static_cast<E_COMPARE_FUNC>(v));
         }},
        {"cull face", EFS_FRONT_AND_BACK + 1,
         [](COpenGLES2Driver& d, unsigned v) { d.setCullFace(static_cast<E_FACE_SIDE>(v)); },
         [](detail::renderpass::SRenderState& s, unsigned v) {
             s.setCullFaceEnable(true);
             s.setCullFace(static_cast<E_FACE_SIDE>(v));
         }},
        {"stencil operation", ESO_SEPARATE,
         [](COpenGLES2Driver& d, unsigned v) { d.setStencilOpZPass(static_cast<E_STENCIL_OP>(v)); },
         [](detail::renderpass::SRenderState& s, unsigned v) {
             s.setStencilTestEnable(true);
             s.setStencilOpZPass(static_cast<E_STENCIL_OP>(v));
         }},
    };
    // The OpenGL call of the kind a setter makes, from a recorded list.
    const auto callOf = [](const std::vector<std::string>& calls, const std::string& prefix) {
        // rfind with position 0 tests whether the call starts with the prefix. If no call does,
        // the empty string returned cannot equal the setter's call, so the comparison fails.
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                return call;
        return std::string();
    };
    for (const Entry& e : entries) {
        for (unsigned v = 0; v < e.count; ++v) {
            gltest::FakeDriver viaSetter;
            ASSERT_TRUE(viaSetter.ok);
            // A value equal to the cache makes no call: start each driver from another entry.
            const unsigned other = v == 0 ? 1 : 0;
            e.set(*viaSetter.driver, other);
            viaSetter.recorder.Clear();
            e.set(*viaSetter.driver, v);

            gltest::FakeDriver viaPass;
            ASSERT_TRUE(viaPass.ok);
            detail::renderpass::SRenderState start;
            e.pass(start, other);
            viaPass.driver->applyPassRenderState(start);
            // Drops the calls of the starting pass, which could otherwise be found by callOf in
            // place of the tested one.
            viaPass.recorder.Clear();
            detail::renderpass::SRenderState s;
            e.pass(s, v);
            viaPass.driver->applyPassRenderState(s);

            // Exactly one call shows that the entry is sent and that nothing else goes with it. It
            // also makes front() valid on the next line.
            ASSERT_EQ(viaSetter.recorder.calls.size(), 1u) << e.name << " " << v;
            const std::string call = viaSetter.recorder.calls.front();
            // The name without arguments finds the matching call in the pass's list; the arguments
            // are then compared as part of the full text.
            const std::string prefix = call.substr(0, call.find('('));
            EXPECT_EQ(callOf(viaPass.recorder.calls, prefix), call) << e.name << " " << v;
        }
    }
}
