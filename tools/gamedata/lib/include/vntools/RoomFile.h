#pragma once
// A level's "_room" resource (room lists, grid geometry, the tile grid as a quad tree, then each
// room's portal-to-portal masks) and "_wmap" resource (room descriptors: 22 words and a name per
// record). All integers little-endian.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::gamedata {

struct RoomMapEntry {
    std::int32_t room = 0;
    std::int32_t y = 0;
};

struct RoomMapFile {
    std::vector<std::vector<RoomMapEntry>> lists;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t tileSize = 100;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t originZ = 0;
    // width x height cells, row by row; 255 is an empty tile.
    std::vector<std::uint8_t> cells;
    // Every room's ordinary portals' masks, rooms in the game's sorted order.
    std::vector<std::int32_t> masks;
};

// The grid is written as a root quad split at the middle whose quadrants are flat leaves, or
// absent when empty.
std::string RoomMapBytes(RoomMapFile const& file);

struct RoomDescriptorRecord {
    std::array<std::int32_t, 22> words{};
    std::string name;
};

std::string RoomDescriptorBytes(std::vector<RoomDescriptorRecord> const& records);

} // namespace vntools::gamedata
