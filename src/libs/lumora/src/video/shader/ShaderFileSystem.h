#pragma once
// The file system the shader managers read through: the driver's device's, if it has both.
#include "lumora/io/IFileSystem.h"
#include "lumora/video/driver/IDriverHost.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::video {

inline io::IFileSystem* fileSystemOf(IVideoDriver* driver)
{
    IDriverHost* device = driver != nullptr ? driver->getDevice() : nullptr;
    return device != nullptr ? device->getFileSystem() : nullptr;
}

} // namespace lumora::video
