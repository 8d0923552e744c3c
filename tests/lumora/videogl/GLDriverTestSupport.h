#pragma once
// An OpenGL ES 2.0 driver over the recorder's fake table: no context, no window; every call it
// makes is recorded. The fake answers as an implementation with the recorder's extensions.
#include "lumora/video/VideoTestSupport.h"
#include "support/GLRecorder.h"

#include "lumora/device/IDevice.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "vnf/app/PlatformInfo.h"

#include <boost/intrusive_ptr.hpp>

namespace gltest {

inline lumora::SCreationParameters WindowParameters()
{
    lumora::SCreationParameters p;
    p.windowWidth = 1024;
    p.windowHeight = 600;
    return p;
}

class FakeDriver {
public:
    explicit FakeDriver(std::string const& extensions = "GL_OES_mapbuffer GL_OES_rgb8_rgba8 GL_OES_depth24")
        : recorder(vntest::GLRecorder::kFake), device(new lumora::IDevice(WindowParameters()))
    {
        recorder.extensions = extensions;
        start(recorder.table());
    }
    // The driver calls through wrap(recorder's table), so a test can watch calls the recorder's
    // text does not show; the recorder keeps its own extensions.
    explicit FakeDriver(lumora::video::SGLDispatch (*wrap)(const lumora::video::SGLDispatch&))
        : recorder(vntest::GLRecorder::kFake), device(new lumora::IDevice(WindowParameters()))
    {
        table = wrap(*recorder.table());
        start(&table);
    }
    ~FakeDriver() { driver.reset(); }

    vntest::GLRecorder recorder;
    lumora::video::SGLDispatch table;
    boost::intrusive_ptr<lumora::IDevice> device;
    boost::intrusive_ptr<lumora::video::COpenGLES2Driver> driver;
    bool ok = false;

private:
    void start(const lumora::video::SGLDispatch* gl)
    {
        driver = new lumora::video::COpenGLES2Driver(device.get(), gl);
        vnf::PlatformInfo info;
        int handle = 0;
        info.display = &handle;
        info.surface = &handle;
        info.context = &handle;
        ok = driver->initDriverWithVnf(info) && driver->genericDriverInit(lumora::core::dimension2d<int>(1024, 600));
        recorder.Clear();
    }
};

} // namespace gltest
