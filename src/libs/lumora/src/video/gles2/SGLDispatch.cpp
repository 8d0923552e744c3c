/*
 * Builds one shared table of GL and EGL entry points on first use. Core functions are bound by
 * address. Extension functions are looked up by name through eglGetProcAddress, and two helpers
 * report the context and the main thread.
 */
#include "lumora/video/gles2/SGLDispatch.h"

#include "vnf/app/App.h"
#include "vnf/thread/Thread.h"

namespace lumora::video {

namespace {

bool systemHasContext()
{
    vnf::App* app = vnf::App::GetInstance();
    return app != nullptr && app->HasContext();
}

bool systemIsMainThread()
{
    return vnf::Thread::sIsMain();
}

SGLDispatch makeSystemDispatch()
{
    SGLDispatch d;
#define LUMORA_GL_SYSTEM_CORE(ret, name, params, args) d.name = &gl##name;
    LUMORA_GL_CORE_FUNCTIONS(LUMORA_GL_SYSTEM_CORE)
#undef LUMORA_GL_SYSTEM_CORE
#define LUMORA_GL_SYSTEM_EXTENSION(ret, name, params, args) \
    d.name = reinterpret_cast<ret(*) params>(eglGetProcAddress("gl" #name));
    LUMORA_GL_EXTENSION_FUNCTIONS(LUMORA_GL_SYSTEM_EXTENSION)
#undef LUMORA_GL_SYSTEM_EXTENSION
#define LUMORA_EGL_SYSTEM(ret, name, params, args) d.EGL.name = &egl##name;
    LUMORA_EGL_FUNCTIONS(LUMORA_EGL_SYSTEM)
#undef LUMORA_EGL_SYSTEM
    d.HasContext = &systemHasContext;
    d.IsMainThread = &systemIsMainThread;
    return d;
}

} // namespace

const SGLDispatch& SGLDispatch::system()
{
    // A function-local static is built once even when several threads arrive together, and the
    // returned reference stays valid.
    static const SGLDispatch table = makeSystemDispatch();
    return table;
}

} // namespace lumora::video
