#pragma once
// What the engine device is created with; the device keeps a copy and the video driver reads
// it (window size, antialiasing, the byte sizes of its batch buffers).
#include <cstdint>

namespace lumora {

struct SCreationParameters {
    std::int32_t driverType = 0;
    std::int32_t windowWidth = 800;
    std::int32_t windowHeight = 600;
    std::uint8_t colorBits = 24;
    std::uint8_t depthBits = 24;
    std::uint8_t fullscreen = 0;
    std::uint8_t stencil = 0;
    std::uint8_t vsync = 0;
    std::uint8_t antiAlias = 0;
    // The antialiasing a render target takes when it is created with the setting -1.
    std::int32_t antiAliasMode = 0;
    std::int32_t singleBuffer = 0;
    // Byte sizes of the vertex and index buffers of each of the driver's two batch buffers.
    std::uint32_t appendBufferVertexBytes = 68608;
    std::uint32_t appendBufferIndexBytes = 8576;
    std::int32_t orientation = 0;
};

} // namespace lumora
