/*
 * Serves one shared byte buffer to the sound engine as if it were a file on disk. Once install has
 * registered the file system, every open creates a MemoryFile with its own position over gBytes,
 * whatever name was asked for. The buffer is not copied, so it must be filled before the engine
 * opens a file and left alone while one is in use.
 */
#pragma once
// The sound fuzz targets read their input as the only file of an in-memory sound file system,
// with the engine's log and stdout silenced.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audex/core/AudexLog.h"
#include "audex/files/FileSystemInterface.h"

namespace soundfuzz {

inline std::vector<unsigned char> gBytes;

// Every name opens the current input, without touching the disk.
class MemoryFile : public audex::FileInterface {
public:
    explicit MemoryFile(char const* name) : FileInterface(nullptr, name) {}
    int Read(void* buffer, int size, int count) override
    {
        if (size <= 0 || count <= 0 || mPos < 0)
            return 0;
        int64_t left = static_cast<int64_t>(gBytes.size()) - mPos;
        // Only whole items are delivered: with 10 bytes left and a size of 4, two items are copied
        // and the position moves by 8.
        int items = static_cast<int>(std::min<int64_t>(count, left / size));
        if (items <= 0)
            return 0;
        std::memcpy(buffer, gBytes.data() + mPos, static_cast<size_t>(items) * size);
        mPos += static_cast<int64_t>(items) * size;
        return items;
    }
    int Seek(int offset, int origin) override
    {
        int64_t base = origin == 0 ? 0 : (origin == 1 ? mPos : static_cast<int64_t>(gBytes.size()));
        int64_t target = base + offset;
        // Seeking exactly to the end is allowed, but a target outside the buffer fails and leaves
        // the position unchanged.
        if (target < 0 || target > static_cast<int64_t>(gBytes.size()))
            return -1;
        mPos = target;
        return 0;
    }
    int Tell() override { return static_cast<int>(mPos); }

private:
    int64_t mPos = 0;
};

class MemoryFileSystem : public audex::FileSystemInterface {
public:
    audex::FileInterface* OpenFile(char const* name, int) override
    {
        return audex::New<MemoryFile>(name ? name : "");
    }
    void CloseFile(audex::FileInterface* file) override { audex::Delete(file); }
};

inline void quiet(int, char const*, void*) {}

inline void install()
{
    static MemoryFileSystem fileSystem;
    std::freopen("/dev/null", "w", stdout);
    audex::SetLogHook(&quiet, nullptr);
    audex::FileSystemInterface::SetInstance(&fileSystem);
}

} // namespace soundfuzz
