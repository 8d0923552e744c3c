#pragma once
// Writer of native music banks (".adn", magic "AdxN"): header, the record chunks "Afmt",
// "Msae", "Segm", "Cues", "Stat", "Trsn", "Rule", "Plst", "Grps", "Grpe" (plus any extra chunk),
// the eight bytes before the sample data, and the segments' samples as 16-bit PCM or IMA or
// Microsoft ADPCM blocks. A table without records is left out (a record chunk holds at least
// one). A mutator damages a bank for the reader's error paths.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vntools {

struct BankSegment {
    std::vector<std::int16_t> samples;  // interleaved frames
    std::vector<std::int32_t> cues;     // entry, exit, further cues (may be empty)
};

struct BankState {
    std::string name;
    std::uint32_t playlist = 0;
};

// Records of one source state are taken in order: the n-th one is the change to state n.
struct BankTransition {
    std::uint32_t fromState = 0;
    std::int32_t ruleIndex = -1;
    std::int32_t resetPlaylist = 0;
};

struct BankRule {
    std::int32_t positionMode = 0;
    std::int32_t syncPoint = 0;
    std::int32_t entryPoint = 0;
    std::int32_t exitPoint = 0;
    float fadeInDuration = 0;
    float fadeInEnd = 0;
    float fadeOutDuration = 0;
    float fadeOutOffset = 0;
};

struct BankPlaylist {
    std::int32_t interleaveGroups = 0;
    std::int32_t loopCount = 1;
};

struct BankGroup {
    std::int32_t playlist = 0;
    std::int32_t selectMode = 0;
    std::int32_t noRepeatCount = 0;
    std::int32_t loopCount = 1;
    std::int32_t playCount = -1;
};

// position is the element's rank among its playlist's elements; the writer fills it in.
struct BankElement {
    std::int32_t playlist = 0;
    std::int32_t group = 0;
    std::int32_t segment = 0;
    std::int32_t entryPoint = 0;
    std::int32_t exitPoint = 0;
    std::int32_t loopCount = 1;
    std::int32_t weight = 1;
};

struct NativeBankSpec {
    int formatTag = 1;  // 1 PCM, 17 IMA ADPCM, 2 MS ADPCM
    int channels = 1;
    int sampleRate = 32000;
    int blockBytesPerChannel = 256;  // ADPCM block size per channel
    std::vector<BankSegment> segments;
    std::vector<BankState> states;
    std::vector<BankTransition> transitions;
    std::vector<BankRule> rules;
    std::vector<BankPlaylist> playlists;
    std::vector<BankGroup> groups;
    std::vector<BankElement> elements;
    std::vector<std::pair<std::string, std::string>> extraChunks;  // written first
};

struct NativeBankFile {
    std::string bytes;
    // What decoding each segment gives (the samples themselves for PCM).
    std::vector<std::vector<std::int16_t>> decoded;
};

NativeBankFile WriteNativeBank(NativeBankSpec const& spec);

// Offset in the file of the first chunk with that id (its id field), or npos.
std::size_t FindBankChunk(std::string const& bytes, char const* id);
// Overwrites a little-endian u32 at offset (nothing when it does not fit).
void PutBankU32(std::string& bytes, std::size_t offset, std::uint32_t value);
// Deterministic damage for fuzz seeds and error tests: byte flips, cut tails and rewritten
// lengths and counts, chosen by seed.
std::string MutateBank(std::string bytes, std::uint32_t seed);

// A small bank of every feature: two states with a rule between them, constant-level segments.
NativeBankSpec SampleBankSpec(int formatTag, int channels);

} // namespace vntools
