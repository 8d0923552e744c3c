#pragma once
// The screen framebuffer: the bottom of the driver's render-target stack. It knows the device
// orientation and a "screen" sub-rectangle of the full drawing surface. The game draws in
// logical screen coordinates (origin at the screen rectangle's top left, axes as the player
// sees them); the framebuffer converts between those and device coordinates.
//
// Size is the screen rectangle's size; the full surface is (width + extra width) by
// (height + extra height), both in the logical orientation.
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::video {

class IVideoDriver::IFramebuffer : public IRenderTarget {
public:
    IFramebuffer(IVideoDriver* driver, const core::dimension2d<int>& size, E_ANTIALIASING_SETTING setting)
        : IRenderTarget(driver, size, setting)
    {
    }

    // Turns the surface, keeping the screen rectangle and the viewport where they are on the
    // device.
    virtual void setOrientation(E_ORIENTATION orientation);

    // Clamps the rectangle to the full surface and makes it the screen; answers the size it
    // had before. The viewport is left alone.
    core::dimension2d<int> setFramebufferScreenInternal(const core::rect<int>& screen);

    // T is int or float.
    template <class T>
    void screen2DevicePos(T& x, T& y) const;
    template <class T>
    void device2ScreenPos(T& x, T& y) const;
    // Corners converted as positions, then reordered so the rectangle stays ordered.
    template <class T>
    void screen2Device(core::rect<T>& r) const;
    template <class T>
    void device2Screen(core::rect<T>& r) const;

    int getScreenX() const { return ScreenX; }
    int getScreenY() const { return ScreenY; }
    int getExtraWidth() const { return ExtraWidth; }
    int getExtraHeight() const { return ExtraHeight; }
    E_ORIENTATION getOrientation() const { return Orientation; }
    // The whole surface in the logical orientation.
    core::dimension2d<int> getFullSize() const
    {
        return core::dimension2d<int>(Size.Width + ExtraWidth, Size.Height + ExtraHeight);
    }

protected:
    friend class IVideoDriver;

    // Clamps the screen rectangle to a full surface of the given size.
    void clampScreen(const core::rect<int>& screen, int fullWidth, int fullHeight);
    bool isConversionIdentity() const { return Orientation == EOO_0 && ExtraWidth == 0 && ExtraHeight == 0; }

    int ScreenX = 0;
    int ScreenY = 0;
    int ExtraWidth = 0;
    int ExtraHeight = 0;
    E_ORIENTATION Orientation = EOO_0;
};

extern template void IVideoDriver::IFramebuffer::screen2DevicePos<int>(int&, int&) const;
extern template void IVideoDriver::IFramebuffer::screen2DevicePos<float>(float&, float&) const;
extern template void IVideoDriver::IFramebuffer::device2ScreenPos<int>(int&, int&) const;
extern template void IVideoDriver::IFramebuffer::device2ScreenPos<float>(float&, float&) const;
extern template void IVideoDriver::IFramebuffer::screen2Device<int>(core::rect<int>&) const;
extern template void IVideoDriver::IFramebuffer::screen2Device<float>(core::rect<float>&) const;
extern template void IVideoDriver::IFramebuffer::device2Screen<int>(core::rect<int>&) const;
extern template void IVideoDriver::IFramebuffer::device2Screen<float>(core::rect<float>&) const;

} // namespace lumora::video
