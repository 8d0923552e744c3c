/*
 * Converts positions and rectangles between a logical screen, which may be an offset part of a
 * rotated framebuffer, and device coordinates. The conversions share the screen offset, the
 * orientation, and Size plus the extra extents, which together give the full extent in screen
 * orientation. Changing the orientation goes through device space, so the offset, size and
 * orientation must be updated in a strict order between the conversions.
 */
#include "lumora/video/driver/IFramebuffer.h"

#include <algorithm>
#include <utility>

namespace lumora::video {

namespace {

// Quarter turns exchange width and height; a half turn does not.
bool isOdd(E_ORIENTATION o)
{
    return o == EOO_90 || o == EOO_270;
}

} // namespace

// Cuts the rectangle to the full area and keeps Size + Extra equal to the full size. With a full
// width of 800, a screen from 700 to 900 gives ScreenX 700, width 100 and ExtraWidth 700. Limiting
// the upper left corner to the lower right one makes an inverted rectangle empty instead of
// negative in size.
void IVideoDriver::IFramebuffer::clampScreen(const core::rect<int>& screen, int fullWidth, int fullHeight)
{
    const int x1 = std::min(screen.LowerRightCorner.X, fullWidth);
    const int x0 = std::min(std::max(screen.UpperLeftCorner.X, 0), x1);
    const int y1 = std::min(screen.LowerRightCorner.Y, fullHeight);
    const int y0 = std::min(std::max(screen.UpperLeftCorner.Y, 0), y1);
    ScreenX = x0;
    ScreenY = y0;
    Size.Width = x1 - x0;
    Size.Height = y1 - y0;
    ExtraWidth = fullWidth - Size.Width;
    ExtraHeight = fullHeight - Size.Height;
}

core::dimension2d<int> IVideoDriver::IFramebuffer::setFramebufferScreenInternal(const core::rect<int>& screen)
{
    const core::dimension2d<int> previous = Size;
    const core::dimension2d<int> full = getFullSize();
    clampScreen(screen, full.Width, full.Height);
    return previous;
}

// Adds the screen offset, then rotates within the full extent. For 800 x 480 with no offset at
// EOO_90, (100, 50) becomes (50, 800 - 100) = (50, 700). The sums are kept in sx and sy because x
// is overwritten before y is computed.
template <class T>
void IVideoDriver::IFramebuffer::screen2DevicePos(T& x, T& y) const
{
    if (isConversionIdentity())
        return;
    const T w = static_cast<T>(Size.Width + ExtraWidth);
    const T h = static_cast<T>(Size.Height + ExtraHeight);
    const T sx = x + static_cast<T>(ScreenX);
    const T sy = y + static_cast<T>(ScreenY);
    switch (Orientation) {
    case EOO_90:
        x = sy;
        y = w - sx;
        break;
    case EOO_180:
        x = w - sx;
        y = h - sy;
        break;
    case EOO_270:
        x = h - sy;
        y = sx;
        break;
    default:
        x = sx;
        y = sy;
        break;
    }
}

// Undoes screen2DevicePos in reverse order, rotation first and offset last: at EOO_90 with width
// 800, (50, 700) gives back (800 - 700, 50) = (100, 50).
template <class T>
void IVideoDriver::IFramebuffer::device2ScreenPos(T& x, T& y) const
{
    if (isConversionIdentity())
        return;
    const T w = static_cast<T>(Size.Width + ExtraWidth);
    const T h = static_cast<T>(Size.Height + ExtraHeight);
    T sx = x;
    T sy = y;
    switch (Orientation) {
    case EOO_90:
        sx = w - y;
        sy = x;
        break;
    case EOO_180:
        sx = w - x;
        sy = h - y;
        break;
    case EOO_270:
        sx = y;
        sy = h - x;
        break;
    default:
        break;
    }
    x = sx - static_cast<T>(ScreenX);
    y = sy - static_cast<T>(ScreenY);
}

template <class T>
void IVideoDriver::IFramebuffer::screen2Device(core::rect<T>& r) const
{
    if (isConversionIdentity())
        return;
    core::vector2d<T>& a = r.UpperLeftCorner;
    core::vector2d<T>& b = r.LowerRightCorner;
    screen2DevicePos(a.X, a.Y);
    screen2DevicePos(b.X, b.Y);
    // Rotation can reverse an axis, so the corners are reordered to keep the upper left one
    // smaller. At EOO_90 with width 800, (10, 20)-(110, 70) maps to (20, 790)-(70, 690), and
    // swapping Y gives (20, 690)-(70, 790).
    switch (Orientation) {
    case EOO_90:
        std::swap(a.Y, b.Y);
        break;
    case EOO_180:
        std::swap(a, b);
        break;
    case EOO_270:
        std::swap(a.X, b.X);
        break;
    default:
        break;
    }
}

template <class T>
void IVideoDriver::IFramebuffer::device2Screen(core::rect<T>& r) const
{
    if (isConversionIdentity())
        return;
    core::vector2d<T>& a = r.UpperLeftCorner;
    core::vector2d<T>& b = r.LowerRightCorner;
    device2ScreenPos(a.X, a.Y);
    device2ScreenPos(b.X, b.Y);
    // The swapped axis differs from screen2Device because here the subtraction lands on the other
    // coordinate: X at EOO_90 and Y at EOO_270.
    switch (Orientation) {
    case EOO_90:
        std::swap(a.X, b.X);
        break;
    case EOO_180:
        std::swap(a, b);
        break;
    case EOO_270:
        std::swap(a.Y, b.Y);
        break;
    default:
        break;
    }
}

// The template bodies are defined in this source file, so other sources can link only against the
// int and float versions instantiated here.
template void IVideoDriver::IFramebuffer::screen2DevicePos<int>(int&, int&) const;
template void IVideoDriver::IFramebuffer::screen2DevicePos<float>(float&, float&) const;
template void IVideoDriver::IFramebuffer::device2ScreenPos<int>(int&, int&) const;
template void IVideoDriver::IFramebuffer::device2ScreenPos<float>(float&, float&) const;
template void IVideoDriver::IFramebuffer::screen2Device<int>(core::rect<int>&) const;
template void IVideoDriver::IFramebuffer::screen2Device<float>(core::rect<float>&) const;
template void IVideoDriver::IFramebuffer::device2Screen<int>(core::rect<int>&) const;
template void IVideoDriver::IFramebuffer::device2Screen<float>(core::rect<float>&) const;

void IVideoDriver::IFramebuffer::setOrientation(E_ORIENTATION orientation)
{
    // The viewport and the screen rectangle go to device coordinates under the old
    // orientation and come back under the new one, so they stay put on the device.
    core::rect<int> viewport = Viewport;
    // Has to run before the screen is reset below, as it needs the current screen offset.
    screen2Device(viewport);
    core::rect<int> screen(ScreenX, ScreenY, ScreenX + Size.Width, ScreenY + Size.Height);
    const core::dimension2d<int> full = getFullSize();
    // The screen rectangle already includes its offset. Widening the screen to the full area sets
    // ScreenX and ScreenY to zero, so the conversion does not add the offset twice.
    setFramebufferScreenInternal(core::rect<int>(0, 0, full.Width, full.Height));
    screen2Device(screen);
    // Size now covers the full area and the extras are zero, so swapping Size alone turns the full
    // extent, for example from 800 x 480 to 480 x 800.
    if (isOdd(orientation) != isOdd(Orientation))
        std::swap(Size.Width, Size.Height);
    Orientation = orientation;
    device2Screen(screen);
    // Restores the offset under the new orientation before the viewport is converted, since
    // device2Screen subtracts that offset.
    setFramebufferScreenInternal(screen);
    device2Screen(viewport);
    setViewport(viewport);
}

} // namespace lumora::video
