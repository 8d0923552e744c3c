#pragma once
// Player profile parts as bytes: each part is a version byte and a body, little-endian, counters
// of three bytes. The local block is the twelve parts in ascending key order, the device's own
// data, all preceded by the byte count.
#include <cstdint>
#include <string>

namespace vntools::profiles {

// Little-endian fields appended to a byte string.
class PartWriter {
public:
    PartWriter& Byte(int value);
    PartWriter& I16(int value);
    PartWriter& I32(std::int64_t value);
    PartWriter& U24(std::uint32_t value);
    PartWriter& Bytes(std::string const& bytes);
    PartWriter& Zeros(int count);
    std::string const& Data() const { return m_bytes; }

private:
    std::string m_bytes;
};

// What the writer puts into the parts it makes.
struct ProfileValues {
    int xp = 0;
    int lifetimeXp = 0;
    int veteranRank = 0;
    std::uint32_t registerMinutes = 100000;
    int playTime = 0;
    int credits = 5000;
    int winsPerMode = 0;
    int weaponKills = 0;
    int currentArmor = 0;
    int powerAmmo = 0;
    std::string onlineName;
    std::string avatar;
};

// One part (version byte and body) by its four letters; version 10 unless told otherwise.
std::string Part(char const* key, ProfileValues const& values, int version = 10);
// The twelve parts in key order and the device's data, preceded by the byte count.
std::string LocalBlock(ProfileValues const& values, int version = 10);

} // namespace vntools::profiles
