#pragma once
// Player profile parts as bytes: each part is a version byte and a body, little-endian, counters
// of three bytes. The local block is the twelve parts in ascending key order, the device's own
// data, all preceded by the byte count.
#include <cstdint>
#include <string>
#include <vector>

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

// A store item held as bought: its store category (11 attachments, 1 attachment slots, 4 perks,
// ...), its index in the category and, for an attachment, the weapon it is bought for.
struct BoughtItem {
    int category = 0;
    int item = 0;
    int weapon = 0;
};

// One armory preset; -1 is none.
struct PresetValues {
    int primaryWeapon = -1;
    int secondaryWeapon = -1;
    int grenade = 0;
    int perks = 0;  // a bit per perk
    int primaryAttachments[2] = {-1, -1};
    int secondaryAttachment = -1;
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
    // The plain kills counted so far (the first of the match deeds' counters).
    int kills = 0;
    int currentArmor = 0;
    int powerAmmo = 0;
    std::string onlineName;
    std::string avatar;
    std::vector<BoughtItem> bought;
    // The armory's presets from the first, the rest none; with none given every preset and
    // choice is written as zero bytes.
    std::vector<PresetValues> presets;
    int selectedPreset = 0;
};

// One part (version byte and body) by its four letters; version 10 unless told otherwise.
std::string Part(char const* key, ProfileValues const& values, int version = 10);
// The twelve parts in key order and the device's data, preceded by the byte count.
std::string LocalBlock(ProfileValues const& values, int version = 10);

} // namespace vntools::profiles
