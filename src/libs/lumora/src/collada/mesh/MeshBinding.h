#pragma once
// What the collada meshes share of their buffers' setup.
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <limits>

namespace lumora::collada {

// The bound of an empty box: any point widens it.
inline constexpr float Huge = std::numeric_limits<float>::max();

// Requests for the binding's own buffer make the binding; the buffer must own it.
inline void ensureOwnedBinding(scene::CMeshBuffer& buffer, video::IVideoDriver* driver)
{
    if (buffer.getDriverBinding() == nullptr && driver != nullptr)
        buffer.setDriverBinding(driver->createBinding(), true);
}

} // namespace lumora::collada
