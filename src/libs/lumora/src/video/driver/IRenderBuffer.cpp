/*
 * Keeps a render buffer listed in its driver from construction to destruction; a buffer whose
 * driver pointer has been set to null skips the removal, so it may outlive the driver.
 */
#include "lumora/video/driver/IRenderBuffer.h"

#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>

namespace lumora::video {

IRenderBuffer::IRenderBuffer(IVideoDriver* driver, const core::dimension2d<int>& size, E_PIXEL_FORMAT format)
    : Driver(driver), Format(format), Size(size)
{
    if (Driver != nullptr)
        Driver->RenderBuffers.push_back(this);
}

IRenderBuffer::~IRenderBuffer()
{
    if (Driver == nullptr)
        return;
    std::vector<IRenderBuffer*>& list = Driver->RenderBuffers;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

} // namespace lumora::video
