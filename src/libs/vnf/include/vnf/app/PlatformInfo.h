#pragma once
// What context creation fills in and the engine device and the OpenGL ES driver read.
#include <EGL/egl.h>

namespace vnf {

struct PlatformInfo {
    static constexpr int kSharedContextCapacity = 8;

    void* window = nullptr;                    // the platform window
    void* reserved = nullptr;                  // not written on this platform
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    EGLConfig config = nullptr;
    EGLint const* configAttributes = nullptr;  // valid only during creation
    EGLint const* contextAttributes = nullptr; // valid only during creation
    int reserved2 = 0;
    EGLContext sharedContexts[kSharedContextCapacity] = {};
};

} // namespace vnf
