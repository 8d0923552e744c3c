/*
 * Brings up EGL with an offscreen surface, then the engine's device and driver on top of it, all
 * in the constructor of one object that also takes them down. The constructor returns at the first
 * step that fails and keeps what it has made so far in the members, where the destructor finds it,
 * so callers test driver before using anything else. flatRenderer() registers its shaders and its
 * pass with that driver's managers and therefore needs it non-null.
 */
#pragma once
// What the drawing benchmarks share: an OpenGL ES 2.0 context on a 256 x 256 pbuffer of the
// system's implementation, the engine's OpenGL ES 2.0 driver over a dispatch table the
// benchmark wraps (to count calls), and a "Flat" material renderer drawing positions in one
// tint colour.
#include "lumora/device/IDevice.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/IShaderManager.h"
#include "platform/Screen.h"
#include "vnf/app/PlatformInfo.h"

#include <EGL/egl.h>

#include <boost/intrusive_ptr.hpp>

namespace benchgl {

class Context {
public:
    // driver stays null when no context could be made.
    explicit Context(const lumora::video::SGLDispatch& dispatch) : table(dispatch)
    {
        using namespace lumora;
        using namespace lumora::video;
        display = plat::GetEGLDisplay();
        if (display == EGL_NO_DISPLAY || plat::InitializeEGL(display) != EGL_TRUE)
            return;
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_DEPTH_SIZE, 16, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when no configuration matches, so count has to be tested
        // as well.
        if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1)
            return;
        const EGLint surfaceAttribs[] = {EGL_WIDTH, 256, EGL_HEIGHT, 256, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
        // eglCreateContext makes a context for the API bound to the calling thread, so the binding
        // has to come first.
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
        if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
            eglMakeCurrent(display, surface, surface, context) != EGL_TRUE)
            return;
        SCreationParameters p;
        p.windowWidth = 256;
        p.windowHeight = 256;
        device = new IDevice(p);
        // The address is that of the member copy, which lives as long as this object, so the
        // caller's own table need not outlive the constructor.
        driver = new COpenGLES2Driver(device.get(), &table);
        vnf::PlatformInfo info;
        info.display = display;
        info.surface = surface;
        info.context = context;
        // A driver that fails either step is dropped, so a non-null driver also means that both
        // initialisations succeeded.
        if (!driver->initDriverWithVnf(info) || !driver->genericDriverInit(core::dimension2d<int>(256, 256)))
            driver.reset();
    }
    ~Context()
    {
        // The driver goes while the context is still current, since deleting GL objects needs one.
        driver.reset();
        device.reset();
        if (display != EGL_NO_DISPLAY) {
            // EGL puts off destroying a context or surface that is current, so both are released
            // from the thread first.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context != EGL_NO_CONTEXT)
                eglDestroyContext(display, context);
            if (surface != EGL_NO_SURFACE)
                eglDestroySurface(display, surface);
            eglTerminate(display);
        }
    }
    // A copy would destroy the same EGL handles a second time.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The "Flat" renderer: positions through WorldViewProjection, one "tint" colour.
    boost::intrusive_ptr<lumora::video::CMaterialRenderer> flatRenderer()
    {
        using namespace lumora::video;
        static const char* const vertex = "attribute vec4 position;\n"
                                          "uniform mat4 WorldViewProjection;\n"
                                          "void main() { gl_Position = WorldViewProjection * position; }\n";
        // GLSL ES has no default float precision in fragment shaders, so the precision line is
        // required.
        static const char* const fragment = "precision mediump float;\n"
                                            "uniform vec4 tint;\n"
                                            "void main() { gl_FragColor = tint; }\n";
        const char* vs[] = {vertex, nullptr};
        const char* fs[] = {fragment, nullptr};
        boost::intrusive_ptr<CGLSLShaderCode> v(new CGLSLShaderCode("v", vs, EST_GLSL_ES_VERTEX, driver.get(), false, true));
        boost::intrusive_ptr<CGLSLShaderCode> f(new CGLSLShaderCode("f", fs, EST_GLSL_ES_FRAGMENT, driver.get(), false, true));
        IShaderManager* shaders = driver->getShaderManager();
        boost::intrusive_ptr<IShader> program(new CGLSLShader(shaders->getNextId(), "flat", v, f, driver.get(), true));
        shaders->addShader(program);
        CMaterialRendererManager& m = *driver->getMaterialRendererManager();
        // The calls nest: the pass belongs to the technique and the technique to the renderer,
        // whose handle endMaterialRenderer() returns for get().
        m.beginMaterialRenderer("Flat", true);
        m.beginTechnique("main", true);
        m.addRenderPass(program, detail::renderpass::SRenderState());
        m.endTechnique(true, 0);
        return m.get(m.endMaterialRenderer());
    }

    // The handles start as the EGL "none" values that the destructor tests, so those never made
    // are skipped.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    lumora::video::SGLDispatch table;
    boost::intrusive_ptr<lumora::IDevice> device;
    boost::intrusive_ptr<lumora::video::COpenGLES2Driver> driver;
};

} // namespace benchgl
