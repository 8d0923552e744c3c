#pragma once
// How the vertex or index buffers of a scene-database mesh are made: the usage asked of the
// device, and whether the buffer is bound (created on the device) at once, with which argument.
// The construction factory hands one out per geometry for vertices and one for indices.
#include "lumora/video/driver/EBufferTypes.h"

#include <cstdint>

namespace lumora::collada {

struct SBufferConfig {
    video::E_BUFFER_USAGE Usage = video::EBU_NONE;
    bool BindNow = false;
    std::uint32_t BindArgument = 6;
};

} // namespace lumora::collada
