#pragma once
// Something the driver draws into: the screen framebuffer or a render-to-texture target.
// Drawing goes to the target on top of the driver's render-target stack; the driver binds and
// unbinds targets as they are pushed and popped.
//
// The viewport is kept inside (0, 0, width, height) at all times; setting it on the target
// that is current applies it to the device at once.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/dimension2d.h"
#include "lumora/core/rect.h"

namespace lumora::video {

class IVideoDriver;

// -1 asks for the engine device's default (its creation parameters).
enum E_ANTIALIASING_SETTING : int {
    EAAS_DEFAULT = -1,
    EAAS_NONE = 0,
    EAAS_LOW = 1,
    EAAS_MEDIUM = 2,
    EAAS_HIGH = 3
};

class IRenderTarget : public IReferenceCounted {
public:
    // What an attachment of a render-to-texture target holds.
    enum E_ATTACHMENT_TYPE : unsigned {
        EAT_COLOR = 0,
        EAT_DEPTH = 1,
        EAT_STENCIL = 2,
        EAT_DEPTH_STENCIL = 3
    };

    IRenderTarget(IVideoDriver* driver, const core::dimension2d<int>& size, E_ANTIALIASING_SETTING setting);
    ~IRenderTarget() override = default;
    IRenderTarget(const IRenderTarget&) = delete;
    IRenderTarget& operator=(const IRenderTarget&) = delete;

    // Clamps the rectangle to the target; applied to the device when this target is current.
    virtual void setViewport(const core::rect<int>& viewport);
    virtual void bind() = 0;
    virtual void unbind() = 0;

    IVideoDriver* getDriver() const { return Driver; }
    const core::dimension2d<int>& getSize() const { return Size; }
    const core::rect<int>& getViewport() const { return Viewport; }
    E_ANTIALIASING_SETTING getAntialiasingSetting() const { return Antialiasing; }

protected:
    // The driver resizes the screen framebuffer when the device surface changes.
    friend class IVideoDriver;

    IVideoDriver* Driver;
    core::dimension2d<int> Size;
    core::rect<int> Viewport;
    E_ANTIALIASING_SETTING Antialiasing;
};

} // namespace lumora::video
