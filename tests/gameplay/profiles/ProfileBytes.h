#pragma once
// Profiles to and from bytes in memory, little-endian as the game saves them.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"

#include <vector>

namespace profiletest {

// The bytes that write(stream) puts out.
template <class Write>
std::vector<unsigned char> Written(Write write)
{
    BufferStream buffer(2, 0, nullptr);
    DataStream s(buffer, DataStream::kLittleEndian);
    write(s);
    buffer.Seek(0, 0);
    return std::vector<unsigned char>(buffer.GetPtr(), buffer.GetPtr() + buffer.Size());
}

// What read(stream) answers over the bytes.
template <class Read>
bool ReadFrom(std::vector<unsigned char> bytes, Read read)
{
    BufferStream buffer(1, int(bytes.size()), bytes.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    return read(s);
}

} // namespace profiletest
