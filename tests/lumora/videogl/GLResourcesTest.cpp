// Textures and buffers of the OpenGL ES 2.0 driver over the recording fake: the description
// check against the implementation's extensions, the calls of a first upload and of later
// changes, the binding cache, buffer mapping and the fall-back to client memory.
#include "GLDriverTestSupport.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::video;

namespace {

// Creates the texture under the name "t" and passes back whatever createTexture returns. Depth and
// layout keep the defaults of STextureDesc.
boost::intrusive_ptr<ITexture> MakeTexture(IVideoDriver& driver, E_PIXEL_FORMAT format, int w, int h,
                                           bool mipmaps = false, E_TEXTURE_TYPE type = ETT_2D)
{
    STextureDesc desc;
    desc.Type = type;
    desc.Format = format;
    desc.Size = core::dimension2d<int>(w, h);
    desc.HasMipmaps = mipmaps;
    return driver.createTexture("t", desc);
}

} // namespace

// Runs updateTextureDescription on a table of descriptions, each with its own extension string, so
// no texture has to be created to see which ones are adjusted and which are refused.
TEST(GLTextureDescription, AdjustmentsAndRefusalsFollowTheExtensions)
{
    // A null message means that the log must stay empty. Format and layout are compared only when
    // result is true, so in the refused rows they simply repeat the input.
    struct Case {
        const char* extensions;
        STextureDesc in;
        bool result;
        E_PIXEL_FORMAT format;
        E_TEXTURE_LAYOUT layout;
        const char* message;
        E_LOG_LEVEL level;
    };
    // Depth is not set here. Its default shows up as the last number in messages such as
    // "300x200x1" and "6x4x1".
    auto desc = [](E_TEXTURE_TYPE type, E_PIXEL_FORMAT format, int w, int h, bool target = false,
                   E_TEXTURE_LAYOUT layout = ETL_LINEAR) {
        STextureDesc d;
        d.Type = type;
        d.Format = format;
        d.Size = core::dimension2d<int>(w, h);
        d.IsRenderTarget = target;
        d.Layout = layout;
        return d;
    };
    // Some rows work as pairs. With the same extension, 300x200 is accepted as a 2D texture and
    // refused as a cube map. A swizzled 6x4 texture is refused for its size, while a swizzled 4x4
    // one is accepted and turned into a linear one. An adjustment gives a true result with a
    // warning, a refusal gives false with an error.
    const Case cases[] = {
        {"GL_APPLE_texture_2D_limited_npot", desc(ETT_2D, EPF_R8G8B8A8, 300, 200), true, EPF_R8G8B8A8, ETL_LINEAR,
         nullptr, ELL_NONE},
        {"GL_APPLE_texture_2D_limited_npot", desc(ETT_CUBE_MAP, EPF_R8G8B8A8, 300, 200), false, EPF_R8G8B8A8,
         ETL_LINEAR, "creating t: Cube Map NPOT (300x200x1) texture not supported", ELL_ERROR},
        {"", desc(ETT_2D, EPF_B8G8R8A8, 4, 4), true, EPF_R8G8B8A8, ETL_LINEAR,
         "creating t: B8G8R8A8 is not a supported texture pixel format; using R8G8B8A8 instead", ELL_WARNING},
        {"", desc(ETT_2D, EPF_R8G8B8, 4, 4, true), true, EPF_R5G6B5, ETL_LINEAR,
         "creating t: R8G8B8 is not a supported render target pixel format; using R5G6B5 instead", ELL_WARNING},
        {"GL_IMG_texture_compression_pvrtc", desc(ETT_2D, EPF_COMPRESSED_RGB_PVRTC_4BPP, 8, 8), true,
         EPF_COMPRESSED_RGB_PVRTC_4BPP, ETL_SWIZZLED,
         "creating t: Compressed PVR texture should be loaded as swizzled (is currently Linear)", ELL_WARNING},
        {"", desc(ETT_2D, EPF_R8G8B8A8, 4, 4, false, ETL_TILED_32), false, EPF_R8G8B8A8, ETL_TILED_32,
         "creating t: Tiled 32 layout not supported", ELL_ERROR},
        {"", desc(ETT_2D, EPF_R8G8B8A8, 6, 4, false, ETL_SWIZZLED), false, EPF_R8G8B8A8, ETL_SWIZZLED,
         "creating t: swizzled textures must have power-of-two size (provided: 6x4x1)", ELL_ERROR},
        {"", desc(ETT_2D, EPF_R8G8B8A8, 4, 4, false, ETL_SWIZZLED), true, EPF_R8G8B8A8, ETL_LINEAR,
         "creating t: Swizzled layout not supported (will convert to linear)", ELL_WARNING},
        {"", desc(ETT_3D, EPF_DEPTH16, 4, 4), false, EPF_DEPTH16, ETL_LINEAR,
         "creating t: DEPTH16 formats can only be used with 2D textures", ELL_ERROR},
        {"", desc(ETT_2D, EPF_COMPRESSED_RGB_PVRTCII_2BPP, 8, 8), false, EPF_COMPRESSED_RGB_PVRTCII_2BPP,
         ETL_LINEAR, "creating t: pixel format COMPRESSED_RGB_PVRTCII_2BPP not supported", ELL_ERROR},
    };
    for (const Case& c : cases) {
        // The extension string belongs to the driver, so each row needs a driver of its own.
        gltest::FakeDriver f(c.extensions);
        ASSERT_TRUE(f.ok);
        // Built after the driver, so that lines logged while the driver starts do not spoil the
        // check for an empty log.
        videotest::LogLines log;
        STextureDesc out;
        EXPECT_EQ(f.driver->updateTextureDescription(out, "t", c.in), c.result) << c.message;
        if (c.result) {
            EXPECT_EQ(out.Format, c.format) << c.message;
            EXPECT_EQ(out.Layout, c.layout) << c.message;
        }
        // A row with a message tolerates further lines; only the null row demands silence.
        // GoogleTest evaluates the streamed text only on failure, so front() is not called on an
        // empty list.
        if (c.message != nullptr)
            EXPECT_TRUE(log.contains(c.message, c.level)) << c.message;
        else
            EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    }
}

// Follows one texture through four calls of setTexture on the same driver: first upload, no
// change, small change, invalid unit. Each step relies on the state the previous one left in the
// driver.
TEST(GLTextures, FirstBindCreatesAndUploadsThenOnlyChangesGo)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<ITexture> t = MakeTexture(*f.driver, EPF_R8G8B8A8, 4, 4);
    {
        // The inner block ends the mapping before the bind. No pixels are written, because the
        // test looks at the calls and not at the contents.
        SMapTextureWrite map(t, EBMA_WRITE);
        ASSERT_TRUE(map);
    }
    ASSERT_TRUE(f.driver->setTexture(2, t.get(), ETT_2D));
    EXPECT_EQ(f.recorder.Count("glGenTextures"), 1);
    // Texture units are numbered from GL_TEXTURE0, which is 33984, so unit 2 gives 33986.
    EXPECT_EQ(f.recorder.Named("glActiveTexture"), std::vector<std::string>{"glActiveTexture(33986)"});
    // Level 0 of a 4x4 RGBA image with unsigned bytes. The expected text has "ptr" in place of the
    // pixel address, which would differ from run to run.
    EXPECT_EQ(f.recorder.Named("glTexImage2D"),
              std::vector<std::string>{"glTexImage2D(3553, 0, 6408, 4, 4, 0, 6408, 5121, ptr)"});
    EXPECT_EQ(f.recorder.Count("glTexParameteri"), 4); // both filters, both wraps

    // Setting it again with nothing changed costs nothing.
    f.recorder.Clear();
    ASSERT_TRUE(f.driver->setTexture(2, t.get(), ETT_2D));
    // The whole call list must be empty, so even a repeated glActiveTexture or glBindTexture would
    // fail here.
    EXPECT_TRUE(f.recorder.calls.empty());

    // A changed level goes as a sub-image; a changed filter as one parameter.
    t->setDataDirty(false);
    // The recorder is still empty from the step before, so the counts below belong to the next
    // bind alone.
    t->setMagFilter(ETFT_NEAREST);
    ASSERT_TRUE(f.driver->setTexture(2, t.get(), ETT_2D));
    EXPECT_EQ(f.recorder.Named("glTexParameteri"), std::vector<std::string>{"glTexParameteri(3553, 10240, 9728)"});
    EXPECT_EQ(f.recorder.Count("glTexSubImage2D"), 1);
    // The size and format are unchanged, so the storage from the first upload is reused instead of
    // being allocated again.
    EXPECT_EQ(f.recorder.Count("glTexImage2D"), 0);
    // Unit 2 is still the active one from the first bind.
    EXPECT_EQ(f.recorder.Count("glActiveTexture"), 0);

    // A unit past the unit count binds nothing.
    f.recorder.Clear();
    EXPECT_FALSE(f.driver->setTexture(8, t.get(), ETT_2D));
    EXPECT_TRUE(f.recorder.calls.empty());
}

// The unpack alignment tells OpenGL how rows are padded in client memory. If it did not match the
// row pitch, every row after the first would be read from the wrong offset.
TEST(GLTextures, UnpackAlignmentFollowsTheRowPitch)
{
    struct Case {
        E_PIXEL_FORMAT format;
        int width;
        unsigned alignment;
    };
    // The pitch is width times bytes per pixel, and the alignment is the largest of 1, 2 and 4
    // that divides it: 3 * 3 = 9 gives 1, 2 * 2 = 4 gives 4, 3 * 2 = 6 gives 2, 5 * 4 = 20 gives
    // 4.
    const Case cases[] = {{EPF_R8G8B8, 3, 1}, {EPF_R5G6B5, 2, 4}, {EPF_R5G6B5, 3, 2}, {EPF_R8G8B8A8, 5, 4}};
    for (const Case& c : cases) {
        // The alignment is cached state. With a shared driver the value left by one row would
        // change how many glPixelStorei calls the next one makes.
        gltest::FakeDriver f;
        ASSERT_TRUE(f.ok);
        boost::intrusive_ptr<ITexture> t = MakeTexture(*f.driver, c.format, c.width, 1);
        ASSERT_TRUE(t);
        {
            SMapTextureWrite map(t, EBMA_WRITE);
        }
        f.driver->setTexture(0, t.get(), ETT_2D);
        // The shadow state holds the value the driver takes to be set; the call count below checks
        // that OpenGL is told only when that value changes.
        EXPECT_EQ(f.driver->getShadowState().UnpackAlignment, c.alignment) << c.width;
        const int calls = f.recorder.Count("glPixelStorei");
        EXPECT_EQ(calls, c.alignment == 4 ? 0 : 1) << c.width; // 4 is OpenGL's start value
    }
}

// The texture asks for a plain linear filter and a top level of 1, but its first upload has to run
// with other settings. The test checks that those are sent first, that the texture's own follow,
// and that its fields keep their values.
TEST(GLTextures, MipmapChainIsFirstUploadedWithAMipmapFilterAndFullRange)
{
    // GL_APPLE_texture_max_level is what makes the level limit available as a texture parameter in
    // OpenGL ES 2.0.
    gltest::FakeDriver f("GL_OES_rgb8_rgba8 GL_APPLE_texture_max_level");
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<ITexture> t = MakeTexture(*f.driver, EPF_R8G8B8A8, 16, 16, true);
    // The sizes 16, 8, 4, 2 and 1 make five levels, so the full range ends at level 4.
    ASSERT_EQ(t->getMipmapCount(), 5);
    t->setMinFilter(ETFT_LINEAR);
    t->setMaxLOD(1.0f);
    {
        SMapTextureWrite map(t, EBMA_WRITE);
    }
    f.driver->setTexture(0, t.get(), ETT_2D);
    const std::vector<std::string> filters = f.recorder.Named("glTexParameteri");
    // Nearest-mipmap-nearest and the whole range while the five levels go up, then its own.
    ASSERT_GE(filters.size(), 4u);
    EXPECT_EQ(filters.front(), "glTexParameteri(3553, 10241, 9984)");
    EXPECT_NE(std::find(filters.begin(), filters.end(), "glTexParameteri(3553, 33085, 4)"), filters.end());
    EXPECT_EQ(f.recorder.Count("glTexImage2D"), 5);
    EXPECT_NE(std::find(filters.begin(), filters.end(), "glTexParameteri(3553, 10241, 9729)"), filters.end());
    // The limit of 1 from setMaxLOD has to be the last parameter sent. If the temporary 4 came
    // later, it would stay in force for drawing.
    EXPECT_EQ(filters.back(), "glTexParameteri(3553, 33085, 1)");
    // The temporary filter and range go to OpenGL only; the getters still give what the caller
    // set.
    EXPECT_EQ(t->getMinFilter(), ETFT_LINEAR);
    EXPECT_EQ(t->getMaxLOD(), 1.0f);
}

TEST(GLTextures, FailedUploadLeavesNoObject)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<ITexture> t = MakeTexture(*f.driver, EPF_R8G8B8A8, 4, 4);
    // The planted error belongs to glTexImage2D, so the texture name has already been generated by
    // then and there is something to delete.
    f.recorder.FailAfter("glTexImage2D", GL_OUT_OF_MEMORY);
    f.driver->setTexture(0, t.get(), ETT_2D);
    // The cast holds because this driver's createTexture made the object; hasFailed and isCreated
    // are asked of the concrete class.
    auto* own = static_cast<COpenGLES2Driver::CTexture*>(t.get());
    EXPECT_TRUE(own->hasFailed());
    EXPECT_FALSE(own->isCreated());
    EXPECT_EQ(f.recorder.Count("glDeleteTextures"), 1);
}

// --- buffers ---

TEST(GLBuffers, FirstBindAllocatesLaterChangesGoInPlace)
{
    // Goes through the life of a buffer's storage: nothing at creation, glBufferData at the first
    // bind, glBufferSubData for new contents, and last the release of the client copy.
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<IBuffer> b = f.driver->createBuffer(EBT_INDEX, EBU_STATIC, 12, new unsigned char[12](), true);
    EXPECT_TRUE(f.recorder.calls.empty()); // creation makes no call
    b->bindImpl(0, 0);
    EXPECT_TRUE(b->hasDeviceObject());
    // Target 34963 is GL_ELEMENT_ARRAY_BUFFER, from EBT_INDEX, and 35044 is GL_STATIC_DRAW, from
    // EBU_STATIC.
    EXPECT_EQ(f.recorder.Named("glBufferData"), std::vector<std::string>{"glBufferData(34963, 12, ptr, 35044)"});
    EXPECT_EQ(f.recorder.Count("glBindBuffer"), 1);

    f.recorder.Clear();
    b->bindImpl(0, 0); // nothing changed
    EXPECT_TRUE(f.recorder.calls.empty());
    b->setDataDirty();
    b->bindImpl(0, 0);
    // The whole buffer goes again, all 12 bytes from offset 0.
    EXPECT_EQ(f.recorder.Named("glBufferSubData"), std::vector<std::string>{"glBufferSubData(34963, 0, 12, ptr)"});
    EXPECT_EQ(f.recorder.Count("glBufferData"), 0);
    EXPECT_EQ(f.recorder.Count("glBindBuffer"), 0); // the cache says it is bound

    // Bind flag 1 drops the client copy once the device holds it.
    b->bindImpl(1, 0);
    // The data was not dirty at this bind, so dropping the copy does not depend on an upload in
    // the same call.
    EXPECT_EQ(b->getData(), nullptr);
}

// Checks which memory each access mode gets: write-only maps the device buffer, while read-write
// and read-only work on the client copy.
TEST(GLBuffers, MappingPrefersTheDeviceForWritesOnly)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<IBuffer> b = f.driver->createBuffer(EBT_VERTEX, EBU_DYNAMIC, 16, new unsigned char[16](), true);
    // Mapping on the device needs a device object, and only a bind creates one.
    b->bindImpl(0, 0);
    f.recorder.Clear();

    void* p = b->map(EBMA_WRITE);
    // A pointer other than the client copy shows that the memory came from glMapBufferOES.
    EXPECT_NE(p, b->getData());
    EXPECT_EQ(f.recorder.Named("glMapBufferOES"), std::vector<std::string>{"glMapBufferOES(34962, 35001)"});
    EXPECT_TRUE(b->getFlags() & IBuffer::EF_DEVICE_MAPPED);
    b->unmap();
    EXPECT_EQ(f.recorder.Count("glUnmapBufferOES"), 1);
    EXPECT_FALSE(b->getFlags() & IBuffer::EF_DEVICE_MAPPED);

    // Read-write with a client copy works on the copy and marks it for upload.
    f.recorder.Clear();
    EXPECT_EQ(b->map(EBMA_READ_WRITE), b->getData());
    EXPECT_TRUE(b->getFlags() & IBuffer::EF_DATA_DIRTY);
    // Only the bits above the low five are compared. 5 is binary 101, the same upper bits as in
    // the 0xA1 that a texture reports when mapped for read and write on its CPU copy.
    EXPECT_EQ(b->getMapState() >> 5, 5u);
    b->unmap();
    // Reading never uses the device.
    const IBuffer& reader = *b;
    EXPECT_EQ(reader.map(EBRMA_READ), b->getData());
    reader.unmap();
    // Counted since the last Clear, so this covers the read-write mapping as well as the read.
    EXPECT_EQ(f.recorder.Count("glMapBufferOES"), 0);
}

// When glBufferData fails, the buffer gives up its OpenGL object and changes its usage from
// EBU_STATIC to EBU_NONE.
TEST(GLBuffers, OutOfMemoryFallsBackToClientMemory)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<IBuffer> b = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 32, new unsigned char[32](), true);
    f.recorder.FailAfter("glBufferData", GL_OUT_OF_MEMORY);
    b->bindImpl(0, 0);
    EXPECT_FALSE(b->hasDeviceObject());
    EXPECT_EQ(b->getUsage(), EBU_NONE);
    EXPECT_TRUE(b->getFlags() & IBuffer::EF_ALLOCATION_FAILED);
    EXPECT_EQ(f.recorder.Count("glDeleteBuffers"), 1);
    // The client copy must survive, as it is now the only place that holds the data.
    EXPECT_NE(b->getData(), nullptr);
    f.recorder.Clear();
    b->bindImpl(0, 0); // a client-memory buffer never tries again
    EXPECT_TRUE(f.recorder.calls.empty());
}

// OpenGL ES 2.0 has no pixel pack target to bind such a buffer to, so the bind must leave it
// without an object.
TEST(GLBuffers, PixelPackBufferNeverGetsAnObject)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<IBuffer> b =
        f.driver->createBuffer(EBT_PIXEL_PACK, EBU_STATIC, 8, new unsigned char[8](), true);
    b->bindImpl(0, 0);
    EXPECT_FALSE(b->hasDeviceObject());
    EXPECT_EQ(f.recorder.Count("glGenBuffers"), 0);
}

// OpenGL may hand out a deleted name again. A stale cache entry would then make a new buffer look
// bound already, and its bind would be skipped.
TEST(GLBuffers, DeletedBufferLeavesTheBindingCache)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<IBuffer> b = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 8, new unsigned char[8](), true);
    b->bindImpl(0, 0);
    // Makes sure that the cache entry was set, since otherwise the zero after the release would
    // prove nothing.
    ASSERT_NE(f.driver->getShadowState().BoundBuffers[EBT_VERTEX], 0u);
    b.reset();
    EXPECT_EQ(f.driver->getShadowState().BoundBuffers[EBT_VERTEX], 0u);
    EXPECT_EQ(f.recorder.Count("glDeleteBuffers"), 1);
}

// unbindImpl gives up the device object. The next bind therefore has no storage that
// glBufferSubData could fill and must allocate with glBufferData.
TEST(GLBuffers, UnboundBufferIsAllocatedAgainOnItsNextBind)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<IBuffer> b = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 8, new unsigned char[8](), true);
    b->bindImpl(0, 0);
    b->unbindImpl(0, 0);
    EXPECT_FALSE(b->hasDeviceObject());
    f.recorder.Clear();
    b->bindImpl(0, 0);
    EXPECT_EQ(f.recorder.Count("glBufferData"), 1);
    EXPECT_EQ(f.recorder.Count("glBufferSubData"), 0);
}

// --- deferred binds and CPU mappings ---

#include "lumora/task/CCpuTaskHandler.h"

// Without a current context the bind is queued, and the graphics task handler runs it later. The
// queue entry owns a reference to the buffer until then.
TEST(GLDeferredBind, BufferBindWithoutContextRunsAtTheNextGraphicsRun)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    // The handler has to exist before the bind; without one the bind is dropped instead of queued.
    lumora::task::CCpuGraphicsTaskHandler graphics;
    boost::intrusive_ptr<IBuffer> b = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 8, new unsigned char[8](), true);
    f.recorder.hasContext = false;
    b->bindImpl(0, 0);
    EXPECT_FALSE(b->hasDeviceObject());
    EXPECT_EQ(b->getReferenceCount(), 2); // the queued bind holds it
    EXPECT_EQ(f.recorder.Count("glGenBuffers"), 0);

    f.recorder.hasContext = true;
    graphics.run(false);
    EXPECT_TRUE(b->hasDeviceObject());
    // The queue lets go of its reference once the bind has run.
    EXPECT_EQ(b->getReferenceCount(), 1);
    EXPECT_EQ(f.recorder.Count("glBufferData"), 1);

    // A queued bind of a buffer that meanwhile has its object and nothing new does nothing.
    f.recorder.hasContext = false;
    // The buffer has its object by now, but the bind is still requested without a context. Whether
    // there is work to do is decided when the queue runs.
    b->bindImpl(0, 0);
    f.recorder.hasContext = true;
    f.recorder.Clear();
    graphics.run(false);
    EXPECT_TRUE(f.recorder.calls.empty());
}

// The queue holds the last reference to the texture, so its destructor runs inside graphics.run,
// where a context is present for glDeleteTextures.
TEST(GLDeferredBind, TextureReleasedWhileQueuedIsBoundThenDestroyed)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    lumora::task::CCpuGraphicsTaskHandler graphics;
    boost::intrusive_ptr<ITexture> t = MakeTexture(*f.driver, EPF_R8G8B8A8, 4, 4);
    f.recorder.hasContext = false;
    t->bind(ITexture::EBF_DRIVER, 0);
    EXPECT_FALSE(t->isBound());
    t.reset(); // the queued bind keeps it alive
    EXPECT_EQ(f.recorder.Count("glGenTextures"), 0);

    f.recorder.hasContext = true;
    graphics.run(false);
    EXPECT_EQ(f.recorder.Count("glGenTextures"), 1);
    EXPECT_EQ(f.recorder.Count("glDeleteTextures"), 1);
}

// This test creates no graphics task handler on purpose. BindWait would otherwise wait for a queue
// that nobody runs, and the test would hang.
TEST(GLDeferredBind, NoGraphicsHandlerMeansTheBindIsDropped)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    videotest::LogLines log;
    boost::intrusive_ptr<IBuffer> b = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 8, new unsigned char[8](), true);
    f.recorder.hasContext = false;
    b->bindImpl(CCommonGLDriverBase::BindWait, 0); // must not wait for nobody
    // Only the local pointer is left, so the dropped bind has kept no reference.
    EXPECT_EQ(b->getReferenceCount(), 1);
    EXPECT_TRUE(log.contains("deferred bind: no graphics task handler runs the graphics queue; bind dropped",
                             ELL_WARNING));
}

TEST(GLTextureMapping, MappingABoundTextureWithoutItsCopyMakesANewOne)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    boost::intrusive_ptr<ITexture> t = MakeTexture(*f.driver, EPF_R8G8B8A8, 8, 8);
    {
        SMapTextureWrite map(t, EBMA_WRITE);
    }
    // Uploads the texture and releases its CPU copy, which leaves the pixels in the OpenGL object
    // alone.
    t->bind(ITexture::EBF_DROP_DATA | ITexture::EBF_DRIVER, 0);
    ASSERT_TRUE(t->isBound());
    ASSERT_EQ(t->getData(), nullptr);

    videotest::LogLines log;
    void* p = t->map(EBMA_READ_WRITE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, t->getData());
    // One level of 8 by 8 pixels with 4 bytes each, 256 bytes in all.
    EXPECT_EQ(t->getRAMSize(), 8u * 8u * 4u);
    EXPECT_TRUE(log.contains("CTexture::mapImpl: reallocating client data", ELL_WARNING));
    EXPECT_EQ(t->getMapState(), 0xA1); // read and write on the CPU copy
    EXPECT_TRUE(t->getStateFlags() & ITexture::ESF_LEVEL_0_FACE_0_MAPPED);
    t->unmap();
    EXPECT_EQ(t->getMapState(), 0);
    // The mapped level goes up at the next bind.
    f.recorder.Clear();
    f.driver->setTexture(0, t.get(), ETT_2D);
    // The OpenGL object still has its storage, so the new copy goes up as a sub-image.
    EXPECT_EQ(f.recorder.Count("glTexSubImage2D"), 1);
}

// A 2D texture sends two wraps on its first bind, S and T; a volume texture has a third one for
// its depth.
TEST(GLTextures, WrapRGoesOutForVolumeTexturesOnly)
{
    gltest::FakeDriver f("GL_OES_rgb8_rgba8 GL_OES_texture_3D GL_OES_texture_npot");
    ASSERT_TRUE(f.ok);
    STextureDesc desc;
    desc.Type = ETT_3D;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(4, 4);
    desc.Depth = 4;
    boost::intrusive_ptr<ITexture> t = f.driver->createTexture("volume", desc);
    ASSERT_TRUE(t);
    // The first bind sends the whole starting state. Clearing the recorder after it leaves just
    // the changed wrap to be checked.
    f.driver->setTexture(0, t.get(), ETT_3D);
    t->setWrap(ETCO_R, ETC_MIRROR);
    f.recorder.Clear();
    f.driver->setTexture(0, t.get(), ETT_3D);
    EXPECT_EQ(f.recorder.Named("glTexParameteri"),
              std::vector<std::string>{"glTexParameteri(32879, 32882, 33648)"}); // WRAP_R_OES, MIRRORED_REPEAT
}

TEST(GLRenderBuffers, FormatsWithoutStorageAreSubstitutedOrRefused)
{
    // With no extensions there is neither 24-bit depth nor 32-bit colour storage for render
    // buffers.
    gltest::FakeDriver f("");
    ASSERT_TRUE(f.ok);
    videotest::LogLines log;
    boost::intrusive_ptr<IRenderBuffer> depth = f.driver->createRenderBuffer(core::dimension2d<int>(8, 8), EPF_DEPTH24);
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->getPixelFormat(), EPF_DEPTH16);
    EXPECT_TRUE(log.contains("Render buffer format not supported: using DEPTH16 instead of DEPTH24", ELL_ERROR));
    // Unlike DEPTH24, this format has no substitute, so the result is null.
    EXPECT_FALSE(f.driver->createRenderBuffer(core::dimension2d<int>(8, 8), EPF_DEPTH24_STENCIL8));
    EXPECT_TRUE(log.contains("Render buffer format not supported: DEPTH24_STENCIL8", ELL_ERROR));

    // Without 32-bit rendering an R8G8B8A8 texture cannot be a target; R4G4B4A4 is suggested.
    boost::intrusive_ptr<ITexture> t = MakeTexture(*f.driver, EPF_R8G8B8A8, 8, 8);
    ASSERT_TRUE(t);
    // The texture was created without the render target mark, so its format was accepted then, and
    // it is refused only here. A description that does carry the mark has its format replaced at
    // creation instead, as in the R8G8B8 row of the description table.
    EXPECT_FALSE(f.driver->createRenderTarget(t, 0, EAAS_NONE));
    EXPECT_TRUE(log.contains("Texture has an unsupported render target pixel format: R8G8B8A8 (R4G4B4A4 is suggested "
                             "instead)",
                             ELL_ERROR));
}

// Attaches one face of a cube map as colour and a render buffer as depth, then checks the calls
// that pushing and popping the target make.
TEST(GLRenderTargets, CubeFacesAttachToTheirOwnTargets)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    STextureDesc desc;
    desc.Type = ETT_CUBE_MAP;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(16, 16);
    desc.IsRenderTarget = true;
    boost::intrusive_ptr<ITexture> cube = f.driver->createTexture("cube", desc);
    ASSERT_TRUE(cube);
    boost::intrusive_ptr<IMultipleRenderTarget> target = f.driver->createMultipleRenderTarget(EAAS_NONE);
    ASSERT_TRUE(target->addTarget(IRenderTarget::EAT_COLOR, cube, ETCMF_NEGATIVE_Y, 0));
    // The depth buffer has the same 16x16 size as the cube face; OpenGL ES 2.0 requires all
    // attachments of a framebuffer to match in size.
    ASSERT_TRUE(target->addTarget(IRenderTarget::EAT_DEPTH,
                                  f.driver->createRenderBuffer(core::dimension2d<int>(16, 16), EPF_DEPTH16)));
    f.driver->pushRenderTarget(target);
    const std::vector<std::string> attached = f.recorder.Named("glFramebufferTexture2D");
    ASSERT_EQ(attached.size(), 1u);
    // Cuts off the last two arguments, the texture name and the level, by searching for the second
    // comma from the end. The faces count up from positive X at 34069, so negative Y is 34069 + 3
    // = 34072.
    EXPECT_EQ(attached[0].substr(0, attached[0].rfind(',', attached[0].rfind(',') - 1)),
              "glFramebufferTexture2D(36160, 36064, 34072"); // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y
    EXPECT_EQ(f.recorder.Count("glRenderbufferStorage"), 1);
    EXPECT_EQ(f.recorder.Named("glFramebufferRenderbuffer").size(), 1u);
    EXPECT_EQ(f.recorder.Named("glViewport"), std::vector<std::string>{"glViewport(0, 0, 16, 16)"});
    f.driver->popRenderTarget();
    // No other target is on the stack, so popping goes back to framebuffer 0.
    EXPECT_EQ(f.recorder.Named("glBindFramebuffer").back(), "glBindFramebuffer(36160, 0)");
}


// --- resources held past their driver ---

TEST(GLResourceLifetime, TextureAndBufferHeldPastTheDriverGoWithoutReachingIt)
{
    // The driver is destroyed while the test still holds a texture and a buffer. Both must have
    // real OpenGL objects first, or the zero counts at the end would hold trivially.
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(4, 4);
    boost::intrusive_ptr<ITexture> texture = f.driver->createTexture("held", desc);
    ASSERT_TRUE(f.driver->setTexture(0, texture.get(), ETT_2D));
    ASSERT_TRUE(texture->isBound());
    boost::intrusive_ptr<IBuffer> buffer = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 8, new unsigned char[8](), true);
    buffer->bindImpl(0, 0);
    ASSERT_TRUE(buffer->hasDeviceObject());

    // The recorder is a separate member of the fake and outlives the driver. Clearing it
    // afterwards removes the calls of the driver's own shutdown.
    f.driver.reset();
    f.recorder.Clear();
    texture.reset();
    buffer.reset();
    // Their OpenGL objects went with the driver's context.
    EXPECT_EQ(f.recorder.Count("glDeleteTextures"), 0);
    EXPECT_EQ(f.recorder.Count("glDeleteBuffers"), 0);
}

// Here the queue alone keeps the resources alive when the driver goes, so the queued binds have to
// notice by themselves that it is gone.
TEST(GLResourceLifetime, BindsQueuedBeforeTheDriverWentDoNothing)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    lumora::task::CCpuGraphicsTaskHandler graphics;
    boost::intrusive_ptr<ITexture> texture = MakeTexture(*f.driver, EPF_R8G8B8A8, 4, 4);
    boost::intrusive_ptr<IBuffer> buffer = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 8, new unsigned char[8](), true);
    f.recorder.hasContext = false;
    texture->bind(ITexture::EBF_DRIVER, 0);
    buffer->bindImpl(0, 0);
    texture.reset(); // the queued binds keep them alive
    buffer.reset();

    f.driver.reset();
    // The context is back before the queue runs, so a missing context cannot be the reason why
    // nothing is created.
    f.recorder.hasContext = true;
    f.recorder.Clear();
    graphics.run(false);
    EXPECT_EQ(f.recorder.Count("glGenTextures"), 0);
    EXPECT_EQ(f.recorder.Count("glGenBuffers"), 0);
}

// There is no check after the releases: the test passes if they run without touching the destroyed
// driver.
TEST(GLResourceLifetime, RenderTargetAndRenderBufferHeldPastTheDriverGo)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(16, 16);
    desc.IsRenderTarget = true;
    boost::intrusive_ptr<IMultipleRenderTarget> target = f.driver->createMultipleRenderTarget(EAAS_NONE);
    // The target holds the only reference to this colour texture, so releasing the target later
    // releases the texture too.
    ASSERT_TRUE(target->addTarget(IRenderTarget::EAT_COLOR, f.driver->createTexture("colour", desc), ETCMF_POSITIVE_X, 0));
    boost::intrusive_ptr<IRenderBuffer> depth = f.driver->createRenderBuffer(core::dimension2d<int>(16, 16), EPF_DEPTH16);
    ASSERT_TRUE(target->addTarget(IRenderTarget::EAT_DEPTH, depth));
    // Pushing the target makes the driver attach both images, so there are OpenGL objects behind
    // them when the driver goes.
    f.driver->pushRenderTarget(target);
    f.driver->popRenderTarget();

    f.driver.reset();
    // The target goes first and gives up its reference to the depth buffer; the last one then goes
    // with depth.
    target.reset();
    depth.reset();
}
