/*
 * Puts a table of recording functions in front of a GL dispatch, either a fake one or the
 * system's. A call through the table is written down as text by the active recorder and then
 * passed on to its target, whose answer goes back to the caller. Tests can also plan a GL error,
 * set the EGL results and choose what the context and thread probes say. The table's functions
 * carry no state and find their recorder through one global pointer, so a recorder has to be alive
 * whenever they are called.
 */
#include "support/GLRecorder.h"

#include <cstdio>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vntest {

namespace {

// Top of a stack of live recorders, linked through mPrevious.
GLRecorder* gActive = nullptr;

template <class T>
void Append(std::string& out, T value)
{
    if constexpr (std::is_pointer_v<T>) {
        out += value == nullptr ? "null" : "ptr";
    } else if constexpr (std::is_floating_point_v<T>) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
        out += buffer;
    } else {
        out += std::to_string(static_cast<long long>(value));
    }
}

// Joins the name and arguments as a call: "glViewport" with 0, 0, 640, 480 gives "glViewport(0, 0,
// 640, 480)".
template <class... A>
std::string Format(char const* name, A... args)
{
    std::string text = name;
    text += '(';
    bool first = true;
    ((text += first ? "" : ", ", first = false, Append(text, args)), ...);
    text += ')';
    return text;
}

// The args parameter arrives with its parentheses, so it serves both as the call's argument list
// and as the arguments of VNTEST_COMMA_ARGS.
#define VNTEST_GL_RECORD(ret, name, params, args) \
    ret Record##name params \
    { \
        GLRecorder* vnRecorder = GLRecorder::Active(); \
        vnRecorder->Record(Format("gl" #name VNTEST_COMMA_ARGS args)); \
        return vnRecorder->Target().name args; \
    }
// Puts a comma before the arguments only if there are some; a call without arguments would
// otherwise leave a stray comma after the name.
#define VNTEST_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
LUMORA_GL_CORE_FUNCTIONS(VNTEST_GL_RECORD)
#undef VNTEST_GL_RECORD

// Extension entries may be missing from the target; the recorded call then does nothing.
#define VNTEST_GL_RECORD_EXTENSION(ret, name, params, args) \
    ret Record##name params \
    { \
        GLRecorder* vnRecorder = GLRecorder::Active(); \
        vnRecorder->Record(Format("gl" #name VNTEST_COMMA_ARGS args)); \
        using R = ret; \
        if (vnRecorder->Target().name == nullptr) \
            return static_cast<R>(0); \
        return vnRecorder->Target().name args; \
    }
LUMORA_GL_EXTENSION_FUNCTIONS(VNTEST_GL_RECORD_EXTENSION)
#undef VNTEST_GL_RECORD_EXTENSION

// An injected error is answered in place of the target's, whose error is still taken.
GLenum RecordGetErrorInjected()
{
    GLRecorder* r = GLRecorder::Active();
    r->Record("glGetError()");
    const GLenum injected = r->TakeInjectedError();
    // Read even when an injected error wins, or the target's error would surface at a later
    // glGetError.
    const GLenum real = r->Target().GetError();
    return injected != GL_NO_ERROR ? injected : real;
}

EGLBoolean RecordSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    GLRecorder* r = GLRecorder::Active();
    r->Record("eglSwapBuffers()");
    // A planned failure is answered without reaching the target, so nothing is presented.
    if (r->swapResult != EGL_TRUE)
        return r->swapResult;
    if (r->Target().EGL.SwapBuffers == nullptr)
        return EGL_TRUE;
    return r->Target().EGL.SwapBuffers(display, surface);
}

EGLint RecordEGLGetError()
{
    GLRecorder* r = GLRecorder::Active();
    r->Record("eglGetError()");
    // Reading doesn't reset the planned value, and the target isn't asked.
    return r->eglError;
}

bool ProbeContext()
{
    GLRecorder* r = GLRecorder::Active();
    if (r->useSystemProbes)
        return lumora::video::SGLDispatch::system().HasContext();
    // The flag can only take the context away: off the main thread the answer is false whatever it
    // says.
    return r->hasContext && r->OnMainThread();
}

bool ProbeMain()
{
    GLRecorder* r = GLRecorder::Active();
    if (r->useSystemProbes)
        return lumora::video::SGLDispatch::system().IsMainThread();
    return r->isMainThread && r->OnMainThread();
}

// The fake: every call does nothing and answers zero, but for these.
lumora::video::SGLDispatch MakeFake()
{
    lumora::video::SGLDispatch d;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Lambdas without captures convert to the table's plain function pointers, and the cast of 0 suits
// void, number and pointer results alike.
#define VNTEST_GL_FAKE(ret, name, params, args) \
    d.name = [] params -> ret { \
        using R = ret; \
        return static_cast<R>(0); \
    };
    LUMORA_GL_CORE_FUNCTIONS(VNTEST_GL_FAKE)
    LUMORA_GL_EXTENSION_FUNCTIONS(VNTEST_GL_FAKE)
#undef VNTEST_GL_FAKE
#pragma GCC diagnostic pop
    auto gen = [](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = GLRecorder::Active()->NextName();
    };
    d.GenBuffers = gen;
    d.GenTextures = gen;
    d.GenFramebuffers = gen;
    d.GenRenderbuffers = gen;
    // The strings belong to the active recorder, so a returned pointer holds only while that
    // recorder lives and its field is unchanged.
    d.GetString = [](GLenum name) -> const GLubyte* {
        GLRecorder* r = GLRecorder::Active();
        switch (name) {
        case GL_VERSION:
            return reinterpret_cast<const GLubyte*>(r->version.c_str());
        case GL_SHADING_LANGUAGE_VERSION:
            return reinterpret_cast<const GLubyte*>(r->shadingLanguageVersion.c_str());
        case GL_EXTENSIONS:
            return reinterpret_cast<const GLubyte*>(r->extensions.c_str());
        case GL_RENDERER:
            return reinterpret_cast<const GLubyte*>("Fake renderer");
        case GL_VENDOR:
            return reinterpret_cast<const GLubyte*>("Fake vendor");
        default:
            return nullptr;
        }
    };
    d.GetIntegerv = [](GLenum name, GLint* out) {
        GLRecorder* r = GLRecorder::Active();
        // Values a test hasn't set read as 0, and just one integer is written whatever the name.
        auto it = r->integers.find(name);
        *out = it != r->integers.end() ? it->second : 0;
    };
    d.GetFloatv = [](GLenum, GLfloat* out) { *out = 1.0f; };
    d.CheckFramebufferStatus = [](GLenum) -> GLenum { return GL_FRAMEBUFFER_COMPLETE; };
    d.MapBufferOES = [](GLenum, GLenum) -> void* { return GLRecorder::Active()->FakeMapping(); };
    d.UnmapBufferOES = [](GLenum) -> GLboolean { return GL_TRUE; };
    d.EGL.SwapBuffers = [](EGLDisplay, EGLSurface) -> EGLBoolean { return EGL_TRUE; };
    d.EGL.GetError = []() -> EGLint { return EGL_SUCCESS; };
    return d;
}

} // namespace

GLRecorder::GLRecorder(Mode mode) : mPrevious(gActive)
{
    mFake = MakeFake();
    mTarget = mode == kFake ? &mFake : &lumora::video::SGLDispatch::system();
    useSystemProbes = mode == kForwardToSystem;
// The assignments after the two lists have to stay there, so that they win for an entry that a
// list also fills.
#define VNTEST_GL_INSTALL(ret, name, params, args) mTable.name = &Record##name;
    LUMORA_GL_CORE_FUNCTIONS(VNTEST_GL_INSTALL)
    LUMORA_GL_EXTENSION_FUNCTIONS(VNTEST_GL_INSTALL)
#undef VNTEST_GL_INSTALL
    mTable.GetError = &RecordGetErrorInjected;
    mTable.EGL.SwapBuffers = &RecordSwapBuffers;
    mTable.EGL.GetError = &RecordEGLGetError;
    mTable.HasContext = &ProbeContext;
    mTable.IsMainThread = &ProbeMain;
    gActive = this;
}

// Hands the calls back to the recorder before this one, so nested recorders must go in reverse
// order of creation.
GLRecorder::~GLRecorder()
{
    gActive = mPrevious;
}

GLRecorder* GLRecorder::Active()
{
    return gActive;
}

void GLRecorder::Record(std::string text)
{
    // Matching up to the "(" keeps "glBindBuffer" from firing on "glBindBufferBase(". Clearing the
    // name makes the plan fire once; the error then waits for the next glGetError.
    if (!mArmName.empty() && text.compare(0, mArmName.size() + 1, mArmName + "(") == 0) {
        mPendingError = mArmError;
        mArmName.clear();
    }
    calls.push_back(std::move(text));
}

GLenum GLRecorder::TakeInjectedError()
{
    return std::exchange(mPendingError, static_cast<GLenum>(GL_NO_ERROR));
}

// Holds one plan at a time: a second call before the first has fired replaces it. Calls already
// recorded don't count.
void GLRecorder::FailAfter(std::string const& name, GLenum error)
{
    mArmName = name;
    mArmError = error;
}

std::vector<std::string> GLRecorder::Named(std::string const& name) const
{
    std::vector<std::string> out;
    for (std::string const& c : calls)
        if (c.compare(0, name.size() + 1, name + "(") == 0)
            out.push_back(c);
    return out;
}

} // namespace vntest
