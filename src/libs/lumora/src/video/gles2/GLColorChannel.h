#pragma once
// A colour byte as the GL's float channel.
#include <cstdint>

namespace lumora::video {

inline float channel(std::uint32_t byte)
{
    return static_cast<float>(byte) * (1.0f / 255.0f);
}

} // namespace lumora::video
