// The extension registry and the pixel-format table against a real OpenGL ES implementation
// (Mesa on a surfaceless pbuffer): its extension string is read whole, and every format the table
// keeps is accepted by the implementation with the table's values.
#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/gles2/SGLExtensionSet.h"
#include "lumora/video/gles2/SGLPixelFormatTable.h"
#include "platform/Screen.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// An OpenGL ES 2 context current on a 1 x 1 pbuffer for the object's lifetime.
class MesaContext {
public:
    // Every failed step returns early or leaves mCurrent false, so a machine without a usable
    // OpenGL ES 2 setup produces an object whose current() is false instead of an error. Handles
    // obtained before the failure stay in the members for the destructor.
    MesaContext()
    {
        mDisplay = plat::GetEGLDisplay();
        if (mDisplay == EGL_NO_DISPLAY || plat::InitializeEGL(mDisplay) != EGL_TRUE)
            return;
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also returns EGL_TRUE when no configuration matches, so the count has to
        // be tested as well before config is used.
        if (eglChooseConfig(mDisplay, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1)
            return;
        const EGLint surfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        mSurface = eglCreatePbufferSurface(mDisplay, config, surfaceAttribs);
        // eglCreateContext creates a context for the API bound at that moment, so this call has to
        // come first.
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        mContext = eglCreateContext(mDisplay, config, EGL_NO_CONTEXT, contextAttribs);
        mCurrent = mSurface != EGL_NO_SURFACE && mContext != EGL_NO_CONTEXT &&
                   eglMakeCurrent(mDisplay, mSurface, mSurface, mContext) == EGL_TRUE;
    }
    ~MesaContext()
    {
        if (mDisplay == EGL_NO_DISPLAY)
            return;
        // Releasing the binding comes first because EGL defers the destruction of a context or
        // surface that is still current.
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (mContext != EGL_NO_CONTEXT)
            eglDestroyContext(mDisplay, mContext);
        if (mSurface != EGL_NO_SURFACE)
            eglDestroySurface(mDisplay, mSurface);
        eglTerminate(mDisplay);
        eglReleaseThread();
    }
    // The destructor destroys the handles and terminates the display, so a copy would release the
    // same objects a second time.
    MesaContext(MesaContext const&) = delete;
    MesaContext& operator=(MesaContext const&) = delete;

    bool current() const { return mCurrent; }

private:
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLSurface mSurface = EGL_NO_SURFACE;
    EGLContext mContext = EGL_NO_CONTEXT;
    bool mCurrent = false;
};

// Captures log output in memory, one entry in lines per call, so that a test can compare messages
// exactly and in order. Null texts become empty strings, and setLogLevel has no effect on the
// reported level.
class FormattedLines : public ILogger {
public:
    E_LOG_LEVEL getLogLevel() const override { return ELL_TRACE; }
    void setLogLevel(E_LOG_LEVEL) override {}
    void log(char const* text, E_LOG_LEVEL) override { lines.push_back(text ? text : ""); }
    void log(char const* text, char const* hint, E_LOG_LEVEL) override
    {
        lines.push_back(std::string(text ? text : "") + ": " + (hint ? hint : ""));
    }
    // Wide text is not converted, but a placeholder is still stored so that the number of entries
    // matches the number of calls.
    void log(wchar_t const*, E_LOG_LEVEL) override { lines.push_back("(wide)"); }
    void logv(E_LOG_LEVEL, char const* format, std::va_list args) override
    {
        char buffer[4096];
        // vsnprintf bounds the write: a message longer than 4095 characters is cut and still
        // terminated.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        lines.push_back(buffer);
    }
    std::vector<std::string> lines;
};

// Extraction with >> skips runs of whitespace, so a trailing space in the extension string adds no
// empty word that would upset the counts.
std::vector<std::string> words(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// GTEST_SKIP returns from the enclosing function, so this has to expand in the test body itself;
// inside a helper it would leave only the helper.
#define REQUIRE_CONTEXT(context)                                                                                       \
    if (!(context).current())                                                                                          \
    GTEST_SKIP() << "no OpenGL ES 2 context on this machine"

} // namespace

TEST(MesaGL, ExtensionStringIsReadWhole)
{
    MesaContext context;
    REQUIRE_CONTEXT(context);
    const GLubyte* text = glGetString(GL_EXTENSIONS);
    ASSERT_NE(text, nullptr);
    const std::vector<std::string> offered = words(reinterpret_cast<const char*>(text));
    ASSERT_FALSE(offered.empty());

    // The capturing logger is installed only around initExtensions, and the previous one is put
    // back before any ASSERT that could leave the test early. The old pointer holds a reference,
    // which keeps the previous logger alive meanwhile.
    boost::intrusive_ptr<FormattedLines> logger(new FormattedLines);
    boost::intrusive_ptr<ILogger> old = os::Printer::Logger;
    os::Printer::Logger = logger;
    SGLExtensionSet set;
    set.initExtensions(text);
    os::Printer::Logger = old;

    const char* const* names = core::getStrings<E_GL_EXTENSION>();
    int found = 0;
    for (uint32_t e = 0; e < EGLE_COUNT; ++e) {
        // Whole words are compared, not substrings: GL_OES_texture_float must not count as offered
        // merely because GL_OES_texture_float_linear is.
        const bool listed = std::find(offered.begin(), offered.end(), names[e]) != offered.end();
        EXPECT_EQ(set.queryExtension(static_cast<E_GL_EXTENSION>(e)), listed) << names[e];
        found += listed;
    }
    // Without this, a set and a name table that agreed on nothing being available would pass the
    // loop above.
    EXPECT_GT(found, 0);
    // One heading plus one line per offered extension, known to the enumeration or not: three
    // offered names give four lines.
    ASSERT_EQ(logger->lines.size(), offered.size() + 1);
    EXPECT_EQ(logger->lines[0], "Available OpenGL extensions:");
    for (std::size_t i = 0; i < offered.size(); ++i)
        EXPECT_EQ(logger->lines[i + 1], "\t" + offered[i]);
}

TEST(MesaGL, EveryKeptTextureFormatUploads)
{
    MesaContext context;
    REQUIRE_CONTEXT(context);
    SGLExtensionSet set;
    set.initExtensions(glGetString(GL_EXTENSIONS));
    SGLPixelFormatTable table;
    // The table is filled from the extension set, so the set must already have been initialised,
    // which in turn needs the current context for glGetString.
    table.fill(set);

    // Zeroed source data for 4 x 4 texels at up to 16 bytes each, 256 bytes in all, shared by
    // every upload.
    std::vector<unsigned char> pixels(4 * 4 * 16);
    int uploaded = 0;
    for (uint32_t f = 0; f < EPF_COUNT; ++f) {
        // TextureFormat is itself an index into the table: format f is uploaded with the values of
        // row g, which may be a different format. EPF_COUNT means there is no such row, and f is
        // skipped.
        const uint16_t g = table[static_cast<E_PIXEL_FORMAT>(f)].TextureFormat;
        if (g == EPF_COUNT)
            continue;
        const SGLPixelFormat& row = table[static_cast<E_PIXEL_FORMAT>(g)];
        // glGetError hands out one recorded error per call, so the loop empties them all;
        // otherwise an earlier error would be blamed on this format.
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // A zero Format selects the compressed path, which passes no format and type pair but an
        // exact byte count; GL rejects a count that does not fit the format and dimensions.
        if (row.Format == 0) {
            const uint32_t bytes = pixel_format::computeSizeInBytes(static_cast<E_PIXEL_FORMAT>(g), 4, 4);
            // Stops before GL could read past the end of the pixel buffer.
            ASSERT_LE(bytes, pixels.size());
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, row.InternalFormat, 4, 4, 0, static_cast<GLsizei>(bytes),
                                   pixels.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(row.InternalFormat), 4, 4, 0, row.Format, row.Type,
                         pixels.data());
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR))
            << "format " << f << " as " << g << " (" << core::getString(static_cast<E_PIXEL_FORMAT>(g)) << ")";
        glDeleteTextures(1, &name);
        ++uploaded;
    }
    // Counts source formats, not distinct rows, and keeps a nearly empty table from passing
    // because the loop skipped everything.
    EXPECT_GT(uploaded, 30);
}

TEST(MesaGL, EveryRenderTargetFormatHasStorage)
{
    MesaContext context;
    REQUIRE_CONTEXT(context);
    SGLExtensionSet set;
    set.initExtensions(glGetString(GL_EXTENSIONS));
    SGLPixelFormatTable table;
    table.fill(set);

    for (uint32_t f = 0; f < EPF_COUNT; ++f) {
        // Same indirection as for textures, but through RenderTargetFormat, and the storage call
        // takes RenderBufferFormat from the row it points to.
        const uint16_t g = table[static_cast<E_PIXEL_FORMAT>(f)].RenderTargetFormat;
        if (g == EPF_COUNT)
            continue;
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint name = 0;
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorage(GL_RENDERBUFFER, table[static_cast<E_PIXEL_FORMAT>(g)].RenderBufferFormat, 4, 4);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR))
            << "format " << f << " as " << g << " (" << core::getString(static_cast<E_PIXEL_FORMAT>(g)) << ")";
        glDeleteRenderbuffers(1, &name);
    }
}
