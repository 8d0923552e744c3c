// The OpenGL driver base: cache start values, the driver render-state record, screen areas,
// the 2D projection, multisample counts and the attachment rules of render-to-texture targets.
#include "GLDriverTestSupport.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::video;

namespace {

// Lets a test raise the colour-attachment limit that OpenGL ES 2.0 keeps at 1.
class WideDriver : public COpenGLES2Driver {
public:
    using COpenGLES2Driver::COpenGLES2Driver;
    // Writes the inherited limit directly. The one caller does so after genericDriverInit and
    // before it creates the target, so the value is in place by the time attachments are added.
    void setMaxColorAttachments(unsigned char n) { MaxColorAttachments = n; }
};

// Makes a square texture flagged as a render target, so the result can be attached to one. Each
// call builds a new texture under the same name, and the tests choose only format, size and type.
boost::intrusive_ptr<ITexture> MakeTexture(IVideoDriver& driver, E_PIXEL_FORMAT format, int size,
                                           E_TEXTURE_TYPE type = ETT_2D)
{
    STextureDesc desc;
    desc.Type = type;
    desc.Format = format;
    desc.Size = core::dimension2d<int>(size, size);
    desc.IsRenderTarget = true;
    return driver.createTexture("target", desc);
}

} // namespace

TEST(GLDriverBase, FreshCacheHoldsTheStartValues)
{
    gltest::FakeDriver f;
    // The fixture's constructor cannot report failure, so it leaves the result of both
    // initialisation steps in ok. Going on after a failed start would compare values of a
    // half-built driver.
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    EXPECT_EQ(d.getDepthFunc(), ECF_LEQUAL);
    EXPECT_EQ(d.getStencilFunc(), ECF_ALWAYS);
    EXPECT_EQ(d.getStencilFuncMask(), 255);
    EXPECT_EQ(d.getClearColor(), SColor(255, 0, 0, 0));
    EXPECT_EQ(d.getColorFormat(), EPF_R8G8B8);
    EXPECT_TRUE(d.getDepthTestEnable());
    // The variables start with the two expected factors swapped, so the checks pass only if
    // getBlendFunc writes both outputs. The -1 values given to the polygon offset below serve the
    // same purpose.
    E_BLEND_FACTOR src = EBF_ZERO, dst = EBF_ONE;
    d.getBlendFunc(src, dst);
    EXPECT_EQ(src, EBF_ONE);
    EXPECT_EQ(dst, EBF_ZERO);
    float factor = -1.0f, units = -1.0f;
    d.getPolygonOffset(factor, units);
    EXPECT_EQ(factor, 0.0f);
    EXPECT_EQ(units, 1.0f);
}

TEST(GLDriverBase, RenderStateRecordTakesDriverBitsAndKeepsTheCallers)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    detail::driver::SRenderState state;
    // Every driver field starts with a wrong value: 0x12 in the write mask, 0xAB in the clear
    // stencil, 0 in the colour channels and 3 in the two bits at 20. A field that getRenderState
    // merged with the old bits instead of replacing would therefore fail its check, while bits 22
    // to 31 are all set and must survive.
    state.Flags = 0xFFC00000u | 0x0030AB12u; // caller bits above 21, garbage below
    f.driver->getRenderState(state);
    EXPECT_EQ(state.Flags & 0xFFu, 255u);          // stencil write mask
    EXPECT_EQ((state.Flags >> 8) & 0xFFu, 0u);     // clear stencil
    EXPECT_EQ((state.Flags >> 16) & 0xFu, 0xFu);   // all colour channels
    EXPECT_EQ((state.Flags >> 20) & 0x3u, 0u);     // no dither, no scissor
    EXPECT_EQ(state.Flags & 0xFFC00000u, 0xFFC00000u);
    EXPECT_EQ(state.ClearColor, SColor(255, 0, 0, 0));
    EXPECT_EQ(state.ClearDepth, 1.0f);
}

TEST(GLDriverBase, ScreenAreasBecomeBottomUpWindowRectangles)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    COpenGLES2Driver& d = *f.driver;
    // One area with the window rectangle expected for it. The width and height are compared in
    // every case, but x and y only when the call reports success.
    struct Case {
        core::rect<int> area;
        bool allowEmpty;
        bool result;
        int x, y, w, h;
    };
    // The window is 600 high and areas count rows from the top, so the bottom edge 70 becomes y =
    // 600 - 70 = 530 and the height is 70 - 20 = 50. The full screen gives 600 - 600 = 0. The last
    // two areas have equal left and right edges: without allowEmpty the call fails, yet still
    // reports width 0 and height 50.
    const Case cases[] = {
        {{10, 20, 110, 70}, false, true, 10, 530, 100, 50},
        {{0, 0, 1024, 600}, false, true, 0, 0, 1024, 600},
        {{10, 20, 10, 70}, false, false, 0, 0, 0, 50},
        {{10, 20, 10, 70}, true, true, 10, 530, 0, 50},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0, w = 0, h = 0;
        EXPECT_EQ(d.fixUpScreenArea(c.area, x, y, w, h, c.allowEmpty, false), c.result);
        if (c.result) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }

    // A render-to-texture target keeps its own coordinates.
    boost::intrusive_ptr<IRenderTarget> target = d.createRenderTarget(MakeTexture(d, EPF_R8G8B8A8, 64), 0, EAAS_NONE);
    ASSERT_TRUE(target);
    // Pushing makes the texture target current, and that alone changes how the next area is
    // converted. The pop at the end balances it before the local target pointer is released.
    d.pushRenderTarget(target);
    int x = 0, y = 0, w = 0, h = 0;
    // With the bottom-up rule of the screen, this 64 high target would give y = 64 - 40 = 24. The
    // expected 20 shows that the area's top edge is passed through unchanged.
    EXPECT_TRUE(d.fixUpScreenArea(core::rect<int>(10, 20, 30, 40), x, y, w, h, false, false));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    d.popRenderTarget();
}

TEST(GLDriverBase, TwoDimensionalProjectionMapsPixelCornersWithAThreeEighthsShift)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    f.driver->set2DProjection();
    const core::CMatrix4<float>& m = f.driver->getTransform(ETS_PROJECTION);
    // The projection maps 1024 pixels onto the 2 units of clip space, so 3/8 of a pixel is 0.375 *
    // 2 / 1024 = 0.75 / 1024. The y shift has the opposite sign because screen rows run downwards
    // while clip y runs upwards.
    EXPECT_FLOAT_EQ(m[12], -1.0f + 0.75f / 1024.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f - 0.75f / 600.0f);
    EXPECT_FLOAT_EQ(m[0], 2.0f / 1024.0f);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 600.0f);
    EXPECT_FLOAT_EQ(m[10], -1.0f);
    // The far corner pixel (1024, 600) lands just past (1, -1) by the same shift.
    EXPECT_FLOAT_EQ(m[0] * 1024.0f + m[12], 1.0f + 0.75f / 1024.0f);
}

TEST(GLDriverBase, MultisampleCountsFollowTheSettingAndTheLimit)
{
    {
        // The fixture's default extension list names no multisample extension, so even the highest
        // setting must fall back to 0 samples.
        gltest::FakeDriver f;
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.driver->getMSAASampleCount(EAAS_HIGH), 0); // no multisample framebuffers
    }
    // FakeDriver initialises its driver inside its constructor, which leaves no moment to set an
    // integer limit first. Recorder, device and driver are therefore built by hand here, with the
    // extension and the limit in place before the driver exists.
    vntest::GLRecorder recorder(vntest::GLRecorder::kFake);
    recorder.extensions = "GL_APPLE_framebuffer_multisample";
    recorder.integers[GL_MAX_SAMPLES_APPLE] = 2;
    boost::intrusive_ptr<IDevice> device(new IDevice(gltest::WindowParameters()));
    boost::intrusive_ptr<COpenGLES2Driver> d(new COpenGLES2Driver(device.get(), recorder.table()));
    ASSERT_TRUE(d->genericDriverInit(core::dimension2d<int>(64, 64)));
    // Both settings end at 2, the limit the recorder reports, so HIGH cannot go past it. EAAS_NONE
    // stays at 0 although multisampling is available, and so does the value cast from 9.
    EXPECT_EQ(d->getMSAASampleCount(EAAS_LOW), 2);
    EXPECT_EQ(d->getMSAASampleCount(EAAS_HIGH), 2);
    EXPECT_EQ(d->getMSAASampleCount(EAAS_NONE), 0);
    EXPECT_EQ(d->getMSAASampleCount(static_cast<E_ANTIALIASING_SETTING>(9)), 0);
}

// --- attachments ---

TEST(GLRenderTargetAttachments, FirstAttachmentFixesTheSize)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<IMultipleRenderTarget> target = f.driver->createMultipleRenderTarget(EAAS_NONE);
    // A size of -1 by -1 marks a target whose size is still open. The first accepted attachment
    // replaces it and also sets the viewport and the colour format.
    EXPECT_EQ(target->getSize(), core::dimension2d<int>(-1, -1));
    ASSERT_TRUE(target->addTarget(IRenderTarget::EAT_COLOR, MakeTexture(*f.driver, EPF_R8G8B8A8, 256),
                                  ETCMF_POSITIVE_X, 0));
    EXPECT_EQ(target->getSize(), core::dimension2d<int>(256, 256));
    EXPECT_EQ(target->getViewport(), core::rect<int>(0, 0, 256, 256));
    EXPECT_EQ(target->getColorFormat(), EPF_R8G8B8A8);
    // The depth buffer is 128 square and the target is already fixed at 256, so it is refused. The
    // count of 0 shows that the refused buffer was not stored.
    EXPECT_FALSE(target->addTarget(IRenderTarget::EAT_DEPTH,
                                   f.driver->createRenderBuffer(core::dimension2d<int>(128, 128), EPF_DEPTH16)));
    EXPECT_EQ(target->getTargetCount(IRenderTarget::EAT_DEPTH), 0u);
}

TEST(GLRenderTargetAttachments, RefusedFirstAttachmentLeavesTheSizeOpen)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    // Created before the refused call, so that the error line written during that call can be
    // found afterwards.
    videotest::LogLines log;
    boost::intrusive_ptr<IMultipleRenderTarget> target = f.driver->createMultipleRenderTarget(EAAS_NONE);
    // EPF_DEPTH16 carries no stencil part, so it cannot fill both slots. The buffer is 32 square
    // on purpose: the colour texture accepted below is 64, which would be refused if the failed
    // call had left its size behind.
    EXPECT_FALSE(target->addTarget(IRenderTarget::EAT_DEPTH_STENCIL,
                                   f.driver->createRenderBuffer(core::dimension2d<int>(32, 32), EPF_DEPTH16)));
    EXPECT_TRUE(log.contains("invalid depth stencil pixel format", ELL_ERROR));
    EXPECT_EQ(target->getSize(), core::dimension2d<int>(-1, -1));
    EXPECT_TRUE(target->addTarget(IRenderTarget::EAT_COLOR, MakeTexture(*f.driver, EPF_R5G6B5, 64), ETCMF_POSITIVE_X, 0));
    EXPECT_EQ(target->getSize(), core::dimension2d<int>(64, 64));
}

TEST(GLRenderTargetAttachments, ColourAttachmentsBeyondTheLimitOverflow)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    videotest::LogLines log;
    boost::intrusive_ptr<IMultipleRenderTarget> target = f.driver->createMultipleRenderTarget(EAAS_NONE);
    ASSERT_TRUE(target->addTarget(IRenderTarget::EAT_COLOR, MakeTexture(*f.driver, EPF_R8G8B8A8, 32), ETCMF_POSITIVE_X, 0));
    // Same format and size as the first texture, so the limit of one colour attachment is the only
    // rule left that can refuse it.
    EXPECT_FALSE(target->addTarget(IRenderTarget::EAT_COLOR, MakeTexture(*f.driver, EPF_R8G8B8A8, 32), ETCMF_POSITIVE_X, 0));
    EXPECT_TRUE(log.contains("Color attachment overflow!", ELL_WARNING));
    EXPECT_EQ(target->getTargetCount(IRenderTarget::EAT_COLOR), 1u);

    // Replacing the only one may change the format; an index past the count is refused.
    EXPECT_TRUE(target->setTarget(IRenderTarget::EAT_COLOR, MakeTexture(*f.driver, EPF_R5G6B5, 32), ETCMF_POSITIVE_X,
                                  0, 0));
    // The replacement is 5-6-5 where the old attachment was 8-8-8-8. With no other colour
    // attachment to match, the target takes over the new format.
    EXPECT_EQ(target->getColorFormat(), EPF_R5G6B5);
    // The last argument is the attachment index and the one before it the mip level. Index 3 lies
    // past the single attachment, and setTarget does not grow the list to reach it.
    EXPECT_FALSE(target->setTarget(IRenderTarget::EAT_COLOR, MakeTexture(*f.driver, EPF_R5G6B5, 32), ETCMF_POSITIVE_X,
                                   0, 3));
    EXPECT_TRUE(log.contains("color attachment index out of bounds", ELL_INFORMATION));
}

TEST(GLRenderTargetAttachments, RemovingAColourAttachmentMovesTheLaterOnesDown)
{
    vntest::GLRecorder recorder(vntest::GLRecorder::kFake);
    boost::intrusive_ptr<IDevice> device(new IDevice(gltest::WindowParameters()));
    boost::intrusive_ptr<WideDriver> d(new WideDriver(device.get(), recorder.table()));
    ASSERT_TRUE(d->genericDriverInit(core::dimension2d<int>(64, 64)));
    // The new limit of 4 leaves room for the two attachments and for the third one, whose refusal
    // below must then come from its format and not from an overflow.
    d->setMaxColorAttachments(4);
    boost::intrusive_ptr<IMultipleRenderTarget> target = d->createMultipleRenderTarget(EAAS_NONE);
    boost::intrusive_ptr<ITexture> first = MakeTexture(*d, EPF_R5G6B5, 16);
    boost::intrusive_ptr<ITexture> second = MakeTexture(*d, EPF_R5G6B5, 16);
    ASSERT_TRUE(target->addTarget(IRenderTarget::EAT_COLOR, first, ETCMF_POSITIVE_X, 0));
    // Attached at mip level 1 while the first uses level 0. This makes the record recognisable
    // after it moves down, since a move that carried only the texture would leave level 0 in slot
    // 0.
    ASSERT_TRUE(target->addTarget(IRenderTarget::EAT_COLOR, second, ETCMF_POSITIVE_X, 1));
    // Later colour attachments must share the first one's format.
    EXPECT_FALSE(target->addTarget(IRenderTarget::EAT_COLOR, MakeTexture(*d, EPF_R8G8B8A8, 16), ETCMF_POSITIVE_X, 0));

    // Taken while the texture is held by both the local pointer and slot 1. After the removal slot
    // 0 must hold it in place of slot 1; a copy left behind in slot 1 would raise the count by
    // one.
    const int secondHolders = second->getReferenceCount();
    EXPECT_TRUE(target->removeTarget(IRenderTarget::EAT_COLOR, 0));
    EXPECT_EQ(target->getTargetCount(IRenderTarget::EAT_COLOR), 1u);
    // The public interface reports only counts, so the cast to the driver's base class is needed
    // to look into the separate slots.
    auto* base = static_cast<CCommonGLDriverBase::CRenderTargetBase*>(target.get());
    EXPECT_EQ(base->getColorAttachment(0).Texture, second);
    EXPECT_EQ(base->getColorAttachment(0).MipLevel, 1);
    EXPECT_TRUE(base->getColorAttachment(1).empty());
    EXPECT_EQ(second->getReferenceCount(), secondHolders); // moved, not copied twice
    EXPECT_FALSE(target->removeTarget(IRenderTarget::EAT_COLOR, 5));
}

TEST(GLRenderTargetAttachments, PackedDepthStencilRules)
{
    // Replaces the fixture's default extension list with one that includes packed depth stencil,
    // which the EPF_DEPTH24_STENCIL8 buffers of this test depend on.
    gltest::FakeDriver f("GL_OES_rgb8_rgba8 GL_OES_depth24 GL_OES_packed_depth_stencil");
    ASSERT_TRUE(f.ok);
    videotest::LogLines log;
    COpenGLES2Driver& d = *f.driver;
    const core::dimension2d<int> size(32, 32);

    // Type 3 fills depth and stencil with one object; removing type 3 empties both.
    boost::intrusive_ptr<IMultipleRenderTarget> a = d.createMultipleRenderTarget(EAAS_NONE);
    boost::intrusive_ptr<IRenderBuffer> packed = d.createRenderBuffer(size, EPF_DEPTH24_STENCIL8);
    ASSERT_TRUE(packed);
    ASSERT_TRUE(a->addTarget(IRenderTarget::EAT_DEPTH_STENCIL, packed));
    EXPECT_EQ(a->getTargetCount(IRenderTarget::EAT_DEPTH_STENCIL), 1u);
    EXPECT_EQ(a->getTargetCount(IRenderTarget::EAT_DEPTH), 1u);
    EXPECT_EQ(a->getTargetCount(IRenderTarget::EAT_STENCIL), 1u);
    // The second buffer matches the first in size and format, so only the occupied slots can cause
    // the refusal.
    EXPECT_FALSE(a->addTarget(IRenderTarget::EAT_DEPTH_STENCIL, d.createRenderBuffer(size, EPF_DEPTH24_STENCIL8)));
    EXPECT_TRUE(log.contains("depth or stencil attachment already added", ELL_ERROR));
    EXPECT_TRUE(a->removeTarget(IRenderTarget::EAT_DEPTH_STENCIL, 0));
    EXPECT_EQ(a->getTargetCount(IRenderTarget::EAT_DEPTH), 0u);
    EXPECT_EQ(a->getTargetCount(IRenderTarget::EAT_STENCIL), 0u);

    // A plain depth buffer after a packed stencil attachment does not fit it.
    boost::intrusive_ptr<IMultipleRenderTarget> b = d.createMultipleRenderTarget(EAAS_NONE);
    // Only the stencil slot is filled, though the buffer also has a depth part. The depth slot is
    // still empty, so the refusal that follows comes from the mismatch with the packed buffer and
    // not from a slot already taken.
    ASSERT_TRUE(b->addTarget(IRenderTarget::EAT_STENCIL, packed));
    EXPECT_FALSE(b->addTarget(IRenderTarget::EAT_DEPTH, d.createRenderBuffer(size, EPF_DEPTH16)));
    EXPECT_TRUE(log.contains("invalid depth attachment (does not match added packed depth stencil attachment)",
                             ELL_ERROR));
    EXPECT_EQ(b->getDepthFormat(), EPF_UNKNOWN); // a refused attachment leaves no format behind
    // Depth and stencil holding different objects cannot be removed as a pair.
    EXPECT_FALSE(b->removeTarget(IRenderTarget::EAT_DEPTH_STENCIL, 0));

    // A second depth attachment is refused when added and accepted when set in place.
    boost::intrusive_ptr<IMultipleRenderTarget> c = d.createMultipleRenderTarget(EAAS_NONE);
    ASSERT_TRUE(c->addTarget(IRenderTarget::EAT_DEPTH, d.createRenderBuffer(size, EPF_DEPTH16)));
    EXPECT_FALSE(c->addTarget(IRenderTarget::EAT_DEPTH, d.createRenderBuffer(size, EPF_DEPTH16)));
    EXPECT_TRUE(log.contains("depth attachement already added", ELL_ERROR));
    // setTarget replaces the object in an occupied slot where addTarget refuses. The reported
    // format must follow the replacement from 16 to 24 bits.
    EXPECT_TRUE(c->setTarget(IRenderTarget::EAT_DEPTH, d.createRenderBuffer(size, EPF_DEPTH24), 0));
    EXPECT_EQ(c->getDepthFormat(), EPF_DEPTH24);
}

TEST(GLRenderTargetAttachments, NullObjectsAndUnknownTypesAreRefused)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<IMultipleRenderTarget> target = f.driver->createMultipleRenderTarget(EAAS_NONE);
    // The null pointers are typed because addTarget is overloaded: one form takes a texture with
    // face and level, the other a render buffer. Each must refuse null by itself.
    EXPECT_FALSE(target->addTarget(IRenderTarget::EAT_COLOR, boost::intrusive_ptr<ITexture>(), ETCMF_POSITIVE_X, 0));
    EXPECT_FALSE(target->addTarget(IRenderTarget::EAT_DEPTH, boost::intrusive_ptr<IRenderBuffer>()));
    // Asking for the count of an unknown attachment type is answered with 0, the same as for a
    // type with nothing attached.
    EXPECT_EQ(target->getTargetCount(static_cast<IRenderTarget::E_ATTACHMENT_TYPE>(7)), 0u);
}
