#pragma once
// The window and context settings the game fills in its Init before the framework's runs.
// Fields marked "not read" are carried and copied; nothing on this platform reads them.
#include <cstdint>

namespace vnf {

struct CreationSettings {
    int32_t reserved0 = 0x12345678;      // not read
    int32_t reserved1 = 0x12345678;      // not read
    int32_t width = 0x12345678;          // platform init sets 1024
    int32_t height = 0x12345678;         // platform init sets 600
    uint8_t reserved2 = 0;               // not read (the game sets 1)
    uint8_t vsync = 0;                   // swap interval
    uint8_t reserved3 = 0;               // not read
    uint8_t stencil = 0;                 // a stencil buffer is required
    uint8_t fullscreen = 0;              // passed to the engine device
    uint8_t reserved4 = 0;               // not read
    int32_t reserved5 = 1;               // not read (the game sets 2)
    uint8_t deviceFlag = 1;              // copied into the engine device's parameters
    uint8_t reserved6 = 0;               // not read
    char const* deviceModel = nullptr;   // not read on this platform
    float scale = 1.0f;                  // copied into the application settings
    int32_t contextFlags = 4;            // 1: try OpenGL ES 1.x, 2: try OpenGL ES 2.0
    uint8_t colorBits = 16;              // total colour bits of the configuration
    uint8_t depthBits = 16;              // minimum depth bits
    int32_t antiAlias = 0;               // minimum samples: 0 none, 1 two, else four
    int32_t singleBuffer = 0;            // 0: two window buffers, else one
    uint8_t reserved7 = 0;               // not read
    int32_t sharedContexts = 0;          // pool contexts that ReserveContext may hand out
    uint8_t reserved8 = 1;               // not read
    int32_t orientation = 0;             // initial orientation flag for the engine device
    int32_t supportedOrientations = 0;   // 0 means all four
    char appName[580] = "appname";       // window title; not read on this platform
};

// The application settings returned by App::GetAppSettings.
struct AppSettings {
    float scale = 1.0f;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace vnf
