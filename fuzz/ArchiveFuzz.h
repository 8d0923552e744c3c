#pragma once
// What the file fuzz targets share: the input as an owned memory file, and the check that
// an archive member reads exactly its own size and no more.
#include "lumora/io/CMemoryReadFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace fuzzsupport {

// A copy of the input, owned by the file, so reads past its end show under ASan.
// The name is what loaders that go by the file's ending see.
inline boost::intrusive_ptr<lumora::io::IReadFile> MemoryFile(const uint8_t* data, size_t size,
                                                              const char* name = "fuzz")
{
    void* block = ::operator new(size + 1);
    if (size)
        std::memcpy(block, data, size);
    return lumora::io::createMemoryReadFile(block, static_cast<long>(size), name, true);
}

// Reads the member to its end; aborts when its size lies outside the input or the bytes read
// differ from its size. Returns the size.
inline long ReadWholeMember(lumora::io::IReadFile& member, size_t inputSize)
{
    long memberSize = member.getSize();
    if (memberSize < 0 || memberSize > static_cast<long>(inputSize))
        std::abort();
    unsigned char buffer[512];
    long total = 0;
    int n;
    while ((n = member.read(buffer, sizeof buffer)) > 0)
        total += n;
    if (total != memberSize)
        std::abort();
    return memberSize;
}

} // namespace fuzzsupport
