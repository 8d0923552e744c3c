// The engine's file-name map loader over arbitrary bytes (first byte: the key), then opens that
// pass the loaded map.
#include "ArchiveFuzz.h"
#include "lumora/io/CVnfFileSystem.h"
#include "vnf/io/Fs.h"

#include <cstdint>
#include <cstring>

using namespace lumora::io;

namespace {

// Serves the map from memory; every other name goes the usual way.
class MapFromMemory : public CVnfFileSystem {
public:
    MapFromMemory(const uint8_t* data, size_t size)
        : CVnfFileSystem(vnf::Fs::Get()), mData(data), mSize(size)
    {
    }

    boost::intrusive_ptr<IReadFile> createAndOpenFile(const char* name) override
    {
        if (std::strcmp(name, "fuzz.map") != 0)
            return CVnfFileSystem::createAndOpenFile(name);
        return fuzzsupport::MemoryFile(mData, mSize, name);
    }

private:
    const uint8_t* mData;
    size_t mSize;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MapFromMemory fs(data + 1, size - 1);
    fs.addObfuscationFileMap("fuzz.map", data[0], "");
    fs.changeWorkingDirectoryTo("wd");
    fs.createAndOpenFile("./wd/a.tex");
    fs.existFile("a.tex");
    return 0;
}
