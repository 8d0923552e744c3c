#pragma once
// A GL dispatch table for tests: it records every call a driver makes (as text such as
// "glBindTexture(3553, 1)") and forwards it either to the system's OpenGL ES (a context must be
// current) or to a fake that needs no context. It can make the call after a named one report an
// OpenGL error, and it answers the driver's context and main-thread questions as told.
//
// One recorder is active at a time: the table's entries are plain functions that find it.
#include "lumora/video/gles2/SGLDispatch.h"

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vntest {

class GLRecorder {
public:
    enum Mode { kForwardToSystem, kFake };

    explicit GLRecorder(Mode mode);
    ~GLRecorder();
    GLRecorder(GLRecorder const&) = delete;
    GLRecorder& operator=(GLRecorder const&) = delete;

    const lumora::video::SGLDispatch* table() const { return &mTable; }

    // Every call in order; Clear forgets them.
    std::vector<std::string> calls;
    void Clear() { calls.clear(); }
    // The calls of one function ("glBindTexture"), whole text each.
    std::vector<std::string> Named(std::string const& name) const;
    int Count(std::string const& name) const { return static_cast<int>(Named(name).size()); }
    // Makes the first glGetError after the next call of `name` answer `error`.
    void FailAfter(std::string const& name, GLenum error);

    // Answers of the context probes and of the fake's queries. In the fake only the thread that
    // made the recorder is the main thread and has a context (while hasContext says so); other
    // threads have neither. In system mode the system answers unless useSystemProbes is false.
    bool hasContext = true;
    bool isMainThread = true;
    bool useSystemProbes = false;
    bool OnMainThread() const { return std::this_thread::get_id() == mMainThread; }
    std::string version = "OpenGL ES 2.0 Fake";
    std::string shadingLanguageVersion = "OpenGL ES GLSL ES 1.00";
    std::string extensions = "GL_OES_mapbuffer GL_OES_rgb8_rgba8 GL_OES_depth24";
    std::map<GLenum, GLint> integers{{GL_MAX_TEXTURE_IMAGE_UNITS, 8}, {GL_MAX_TEXTURE_SIZE, 4096},
                                     {GL_STENCIL_BITS, 8}, {GL_MAX_VERTEX_ATTRIBS, 16}};
    EGLBoolean swapResult = EGL_TRUE;
    EGLint eglError = EGL_SUCCESS;

    // Internal: used by the table's entries.
    static GLRecorder* Active();
    void Record(std::string text);
    GLenum TakeInjectedError();
    const lumora::video::SGLDispatch& Target() const { return *mTarget; }
    GLuint NextName() { return ++mNames; }
    unsigned char* FakeMapping() { return mMapping.data(); }

private:
    lumora::video::SGLDispatch mTable;
    const lumora::video::SGLDispatch* mTarget;
    lumora::video::SGLDispatch mFake;
    std::string mArmName;
    GLenum mArmError = GL_NO_ERROR;
    GLenum mPendingError = GL_NO_ERROR;
    GLuint mNames = 0;
    std::vector<unsigned char> mMapping = std::vector<unsigned char>(1 << 16);
    GLRecorder* mPrevious;
    std::thread::id mMainThread = std::this_thread::get_id();
};

} // namespace vntest
