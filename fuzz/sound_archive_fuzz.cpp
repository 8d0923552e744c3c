// Sound archive reader over arbitrary bytes: the member table and its trailer, the local header
// walk, and lookups in the index built from either.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audex/core/AudexLog.h"
#include "audex/files/CZipReader.h"
#include "audex/files/FileSystemInterface.h"

namespace {

void Quiet(int, char const*, void*) {}

std::vector<unsigned char> gBytes;

// The archive image as a file, without touching the disk.
class MemoryFile : public audex::FileInterface {
public:
    MemoryFile() : FileInterface(nullptr, "archive") {}
    int Read(void* buffer, int size, int count) override
    {
        if (size <= 0 || count <= 0 || mPos < 0)
            return 0;
        int64_t left = static_cast<int64_t>(gBytes.size()) - mPos;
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
    audex::FileInterface* OpenFile(char const*, int) override { return audex::New<MemoryFile>(); }
    void CloseFile(audex::FileInterface* file) override { audex::Delete(file); }
};

MemoryFileSystem gFileSystem;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    audex::SetLogHook(&Quiet, nullptr);
    audex::FileSystemInterface::SetInstance(&gFileSystem);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gBytes.assign(data, data + size);
    for (int flags = 0; flags < 4; ++flags) {
        audex::CZipReader reader("archive", flags & 1, flags & 2);
        int offset = 0, length = 0;
        for (char const* name : {"a.wav", "music/Theme.OGG", "x\\y.ogg", ""})
            reader.getFileInfo(name, offset, length);
    }
    return 0;
}
