#pragma once
// A room's appearance record: 22 little-endian words (ambient light, curtain colours, fog,
// curtain level, sky box height, weather animation). k_default in words 0 to 20 and -1 in
// word 21 leave a word to the level's defaults. The "_wmap" resource holds a count, then per
// record the 22 words and the room's name (int length, bytes).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DataStream;

namespace Structs {

struct RoomDescriptor {
    static constexpr int k_words = 22;
    static constexpr std::int32_t k_default = 0x0BADF00D;
    enum Word {
        k_ambientA = 0, k_ambientR, k_ambientG, k_ambientB,
        k_curtain1A, k_curtain1R, k_curtain1G, k_curtain1B,
        k_curtain2A, k_curtain2R, k_curtain2G, k_curtain2B,
        k_fogA, k_fogR, k_fogDensity, k_fogEnd, k_fogG, k_fogB, k_fogStart,
        k_curtainLevel, k_skyBoxHeight, k_weatherAnim,
    };
    std::array<std::int32_t, k_words> words{};
};

struct NamedRoomDescriptor {
    RoomDescriptor descriptor;
    std::string roomName;
};

// Every record of a "_wmap" resource; false (and a log line) when the resource is damaged: a
// negative count, or a count or name longer than what remains.
bool ReadRoomDescriptors(DataStream& in, std::vector<NamedRoomDescriptor>& out);

} // namespace Structs
