/*
 * Holds a render target's size, viewport and antialiasing setting, clips each new viewport to the
 * target, and passes it on to the driver when this target is the current one.
 */
#include "lumora/video/driver/IRenderTarget.h"

#include "lumora/video/driver/IDriverHost.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>

namespace lumora::video {

namespace {

E_ANTIALIASING_SETTING resolveSetting(IVideoDriver* driver, E_ANTIALIASING_SETTING setting)
{
    if (setting != EAAS_DEFAULT)
        return setting;
    if (driver == nullptr || driver->getDevice() == nullptr)
        return EAAS_NONE;
    return static_cast<E_ANTIALIASING_SETTING>(driver->getDevice()->getAntiAliasMode());
}

} // namespace

IRenderTarget::IRenderTarget(IVideoDriver* driver, const core::dimension2d<int>& size, E_ANTIALIASING_SETTING setting)
    : Driver(driver)
    , Size(size)
    , Viewport(0, 0, size.Width, size.Height)
    , Antialiasing(resolveSetting(driver, setting))
{
}

void IRenderTarget::setViewport(const core::rect<int>& viewport)
{
    Viewport = viewport;
    core::vector2d<int>& ul = Viewport.UpperLeftCorner;
    core::vector2d<int>& lr = Viewport.LowerRightCorner;
    lr.X = std::min(lr.X, Size.Width);
    lr.Y = std::min(lr.Y, Size.Height);
    ul.X = std::max(ul.X, 0);
    ul.Y = std::max(ul.Y, 0);
    // The upper left corner is pulled back last, so a rectangle wholly outside collapses to zero
    // size: with width 100, X from 120 to 150 becomes 100 to 100.
    ul.Y = std::min(ul.Y, lr.Y);
    ul.X = std::min(ul.X, lr.X);
    if (Driver != nullptr && Driver->getCurrentRenderTarget() == this)
        Driver->setViewportImpl(Viewport);
}

} // namespace lumora::video
