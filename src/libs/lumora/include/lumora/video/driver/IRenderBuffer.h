#pragma once
// A device-side pixel store that render targets attach (depth or stencil, usually). Every live
// render buffer is listed by its driver, which can drop all their device objects at once
// (clearRenderBuffers) when the rendering context goes.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/dimension2d.h"
#include "lumora/video/image/EPixelFormat.h"

namespace lumora::video {

class IVideoDriver;

class IRenderBuffer : public IReferenceCounted {
public:
    // Enters the driver's render-buffer list; the destructor leaves it.
    IRenderBuffer(IVideoDriver* driver, const core::dimension2d<int>& size, E_PIXEL_FORMAT format);
    ~IRenderBuffer() override;
    IRenderBuffer(const IRenderBuffer&) = delete;
    IRenderBuffer& operator=(const IRenderBuffer&) = delete;

    // Deletes the device object.
    virtual void unbind() = 0;

    // Null once the driver is gone.
    IVideoDriver* getDriver() const { return Driver; }
    const core::dimension2d<int>& getSize() const { return Size; }
    E_PIXEL_FORMAT getPixelFormat() const { return Format; }

protected:
    // A driver that goes first detaches the buffers still alive, so they never reach it.
    friend class IVideoDriver;

    IVideoDriver* Driver;
    E_PIXEL_FORMAT Format;
    core::dimension2d<int> Size;
};

} // namespace lumora::video
