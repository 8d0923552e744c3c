#pragma once
// What the game's file fuzz targets share: the input as a little-endian data stream, or as a
// level data reader, over a copy of its bytes.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "World/LevelData/LevelDataReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzsupport {

// Larger inputs are passed over: the game's files are smaller, and a longer input only slows
// the run.
constexpr std::size_t MaxGameInput = 1u << 20;

class GameInput {
public:
    GameInput(const uint8_t* data, size_t size)
        : Bytes(data, data + size), Buffer(1, static_cast<int>(size), Bytes.data()),
          Stream(Buffer, DataStream::kLittleEndian)
    {
    }
    GameInput(const GameInput&) = delete;
    GameInput& operator=(const GameInput&) = delete;

    DataStream& stream() { return Stream; }

private:
    std::vector<unsigned char> Bytes;
    BufferStream Buffer;
    DataStream Stream;
};

class LevelInput {
public:
    LevelInput(const uint8_t* data, size_t size) : Bytes(data, data + size), Reader(Bytes.data(), static_cast<int>(size))
    {
    }
    LevelInput(const LevelInput&) = delete;
    LevelInput& operator=(const LevelInput&) = delete;

    LevelDataReader& reader() { return Reader; }

private:
    std::vector<unsigned char> Bytes;
    LevelDataReader Reader;
};

} // namespace fuzzsupport
