#pragma once
// Render targets and a null driver that record what the render-target stack asks of them.
#include "lumora/device/IDevice.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/driver/IFramebuffer.h"
#include "lumora/video/driver/IRenderBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace lumora::core {

// Readable failure messages for the values these tests compare.
template <class T>
void PrintTo(const rect<T>& r, std::ostream* os)
{
    *os << "(" << r.UpperLeftCorner.X << ", " << r.UpperLeftCorner.Y << ", " << r.LowerRightCorner.X << ", "
        << r.LowerRightCorner.Y << ")";
}

template <class T>
void PrintTo(const dimension2d<T>& d, std::ostream* os)
{
    *os << d.Width << " x " << d.Height;
}

template <class T>
void PrintTo(const vector2d<T>& v, std::ostream* os)
{
    *os << "(" << v.X << ", " << v.Y << ")";
}

} // namespace lumora::core

namespace rttest {

using lumora::core::dimension2d;
using lumora::core::rect;
using lumora::core::vector2d;

using Events = std::vector<std::string>;

inline boost::intrusive_ptr<lumora::IDevice> makeDevice(int width, int height, int antiAliasMode = 0)
{
    lumora::SCreationParameters p;
    p.windowWidth = width;
    p.windowHeight = height;
    p.antiAliasMode = antiAliasMode;
    return boost::intrusive_ptr<lumora::IDevice>(new lumora::IDevice(p));
}

// Notes each bind and unbind with its name, and whether the driver marked a target switch.
class RecordingTarget : public lumora::video::IRenderTarget {
public:
    RecordingTarget(lumora::video::IVideoDriver* driver, const char* name, Events* events,
                    dimension2d<int> size = {256, 128})
        : IRenderTarget(driver, size, lumora::video::EAAS_NONE), Name(name), Log(events)
    {
    }
    void bind() override
    {
        const bool switching = Driver != nullptr &&
                               (Driver->getFlags() & lumora::video::IVideoDriver::ESF_BINDING_RENDER_TARGET) != 0;
        Log->push_back("bind " + Name + (switching ? " (switching)" : ""));
    }
    void unbind() override { Log->push_back("unbind " + Name); }

    std::string Name;
    Events* Log;
};

// A screen framebuffer with the base orientation handling that notes each orientation change.
class RecordingFramebuffer : public lumora::video::IVideoDriver::IFramebuffer {
public:
    RecordingFramebuffer(lumora::video::IVideoDriver* driver, dimension2d<int> size, Events* events = nullptr)
        : IFramebuffer(driver, size, lumora::video::EAAS_NONE), Log(events)
    {
    }
    void bind() override { note("bind screen"); }
    void unbind() override { note("unbind screen"); }
    void setOrientation(lumora::video::E_ORIENTATION o) override
    {
        note("orientation " + std::to_string(static_cast<int>(o)));
        IFramebuffer::setOrientation(o);
    }

    // Puts the framebuffer in a state directly: full surface first, then orientation and screen.
    void configure(lumora::video::E_ORIENTATION o, rect<int> screen)
    {
        Orientation = o;
        setFramebufferScreenInternal(screen);
    }

    Events* Log;

private:
    void note(const std::string& e)
    {
        if (Log != nullptr)
            Log->push_back(e);
    }
};

class RecordingRenderBuffer : public lumora::video::IRenderBuffer {
public:
    RecordingRenderBuffer(lumora::video::IVideoDriver* driver, const char* name, Events* events)
        : IRenderBuffer(driver, {64, 64}, lumora::video::EPF_R5G6B5), Name(name), Log(events)
    {
    }
    void unbind() override { Log->push_back("unbind " + Name); }

    std::string Name;
    Events* Log;
};

struct Capture {
    lumora::video::ITexture* Texture;
    vector2d<int> Destination;
    rect<int> Source;
    unsigned Level;
    lumora::video::E_TEXTURE_CUBE_MAP_FACE Face;
    bool Flag;
};

// A null driver that records what reaches the device through the stack, and lets a test put
// its own framebuffer at the bottom.
class StackDriver : public lumora::video::CNullDriver {
public:
    explicit StackDriver(lumora::IDevice* device) : CNullDriver(device)
    {
        setFeature(lumora::video::EVDF_TEXTURE_CUBE_MAP, true);
        setFeature(lumora::video::EVDF_MIPMAP_GENERATION, true);
    }

    void replaceScreen(const boost::intrusive_ptr<lumora::video::IRenderTarget>& screen) { RenderTargets.front() = screen; }
    void emptyStack() { RenderTargets.clear(); }

    std::vector<rect<int>> Viewports;
    std::vector<Capture> Captures;

protected:
    void setViewportImpl(const rect<int>& viewport) override { Viewports.push_back(viewport); }
    bool captureFramebufferImpl(const boost::intrusive_ptr<lumora::video::ITexture>& texture,
                                const vector2d<int>& destination, const rect<int>& source, unsigned char level,
                                lumora::video::E_TEXTURE_CUBE_MAP_FACE face, bool flag) override
    {
        Captures.push_back({texture.get(), destination, source, level, face, flag});
        return true;
    }
};

} // namespace rttest
