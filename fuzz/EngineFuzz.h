#pragma once
// What the engine fuzz targets share: one null driver, file system and database cache for the
// whole run, and the input served to a scene database's on-demand blocks.
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/file/File.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/io/Fs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzsupport {

// Made on first use and kept (one reference held) until exit.
inline lumora::video::CNullDriver* NullDriver()
{
    static lumora::video::CNullDriver* driver = [] {
        auto* d = new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
        d->grab();
        return d;
    }();
    return driver;
}

// Over a file system of its own, for loaders that open the files an input names; made on first
// use and kept until exit.
inline lumora::io::CVnfFileSystem* FileSystem()
{
    static lumora::io::CVnfFileSystem* fileSystem = [] {
        auto* f = new lumora::io::CVnfFileSystem(*new vnf::Fs());
        f->grab();
        return f;
    }();
    return fileSystem;
}

// The databases' cache; made on first use and kept until exit.
inline lumora::collada::CResFileManager* ResFileCache()
{
    static lumora::collada::CResFileManager* cache = [] {
        auto* c = new lumora::collada::CResFileManager(nullptr);
        c->grab();
        return c;
    }();
    return cache;
}

// Reads on-demand blocks from the input; a block outside it reads nothing.
class InputReader : public lumora::res::onDemandReader {
public:
    InputReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
    int read(int size, int offset, void* buffer) override
    {
        if (size < 0 || offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(size) > Size)
            return 0;
        std::memcpy(buffer, Data + offset, static_cast<size_t>(size));
        return size;
    }
    int read(int size, int offset, void* buffer, Callback, void*) override { return read(size, offset, buffer); }

private:
    const uint8_t* Data;
    size_t Size;
};

} // namespace fuzzsupport
