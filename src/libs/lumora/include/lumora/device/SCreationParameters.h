#pragma once
// What the engine device is created with; the device keeps a copy and the video driver reads
// it (window size, antialiasing, the byte sizes of its batch buffers). The defaults are what
// the framework device sets, apart from the fields it copies from the application's settings.
#include <cstdint>

namespace lumora {

// The driver a device makes (see CVnfDevice for how the framework's context flags choose).
enum E_DRIVER_TYPE : std::int32_t {
    EDT_NULL = 0,
    EDT_OGLES2 = 1,
    // OpenGL ES 1.x: not in this engine, so a device asking for it gets no driver.
    EDT_OGLES1 = 2,
    // Asked for as OpenGL ES 2.0 only; made by the same driver as EDT_OGLES2.
    EDT_OGLES2_ONLY = 8,
    EDT_DIRECT3D9 = 256,
};

struct SCreationParameters {
    std::int32_t driverType = EDT_OGLES2;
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
    // Carried for engine parts that read them; nothing here gives them a meaning.
    std::int32_t reservedWord = 0;
    std::int32_t reservedWords[2] = {0x40000, 128};
    std::uint8_t reservedBytes[3] = {0, 0, 0};
    // The platform's window.
    void* windowHandle = nullptr;
    std::uint8_t reservedByte = 0;
    std::int32_t reservedSigned[2] = {-1, -1};
    char const* sdkVersion = "0.1.0.2";
    std::uint32_t reservedSizes[2] = {0x500000, 0xa0000};
    // Byte sizes of the vertex and index buffers of each of the driver's two batch buffers.
    std::uint32_t appendBufferVertexBytes = 68608;
    std::uint32_t appendBufferIndexBytes = 8576;
    float reservedFloat = 1.0f;
    std::int32_t reservedWord2 = 0;
    std::uint8_t deviceFlag = 0;
    // The screen's rotation as the driver takes it (0 upright, 1 to 3 the other three).
    std::int32_t orientation = 0;
};

} // namespace lumora
