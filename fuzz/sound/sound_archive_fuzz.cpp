// Sound archive reader over arbitrary bytes: the member table and its trailer, the local header
// walk, and lookups in the index built from either.
#include <algorithm>
#include <cstdint>

#include "audex/files/CZipReader.h"
#include "SoundFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    soundfuzz::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    soundfuzz::gBytes.assign(data, data + size);
    for (int flags = 0; flags < 4; ++flags) {
        audex::CZipReader reader("archive", flags & 1, flags & 2);
        int offset = 0, length = 0;
        for (char const* name : {"a.wav", "music/Theme.OGG", "x\\y.ogg", ""})
            reader.getFileInfo(name, offset, length);
    }
    return 0;
}
