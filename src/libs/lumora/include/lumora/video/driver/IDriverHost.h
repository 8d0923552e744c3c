#pragma once
// What a video driver asks of the device that made it: the window size and antialiasing it
// starts with, the byte sizes of its batch buffers, the file system its loaders open files
// through, the 2D driver made for it and who says which scene node is being drawn. The engine device implements it; a driver made
// without one uses its defaults. The host outlives its drivers.
#include "lumora/core/dimension2d.h"

#include <cstdint>

namespace lumora::io {
class IFileSystem;
}

namespace lumora::video {

class C2DDriver;
class IRenderedNodeSource;

class IDriverHost {
public:
    virtual core::dimension2d<int> getWindowSize() const = 0;
    // The antialiasing a render target takes when it is created with the setting -1.
    virtual std::int32_t getAntiAliasMode() const = 0;
    // Byte sizes of the vertex and index buffers of each of the driver's two batch buffers.
    virtual std::uint32_t getAppendBufferVertexBytes() const = 0;
    virtual std::uint32_t getAppendBufferIndexBytes() const = 0;
    // Null while the host has none.
    virtual io::IFileSystem* getFileSystem() const = 0;
    virtual C2DDriver* get2DDriver() const = 0;
    // Null while the host has no scene.
    virtual IRenderedNodeSource* getRenderedNodeSource() const = 0;

protected:
    ~IDriverHost() = default;
};

} // namespace lumora::video
