#pragma once
// The tables of a native music bank (".adn", magic "AdxN"): format, segments and their cue
// lists, states, transitions between states and their rules, and the playlists. Read once per
// decoder and shared read-only by its cursors.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audex/decoder/NativePlaylistsManager.h"

namespace audex {

class StreamCursorInterface;

struct NativeChunks {
    uint32_t magic = 0;
    uint32_t headerSize = 0;
    uint32_t headerWords[3] = {};
    uint32_t audioDataOffset = 0;
    uint32_t fmtId = 0;
    uint32_t fmtSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

struct FmtExtendedInfos {
    uint16_t cbSize = 0;
    uint16_t samplesPerBlock = 0;
    uint16_t numCoef = 0;
    int16_t coef[256][2] = {};
};

struct SegmentInfos {
    uint32_t byteOffset = 0;
    uint32_t byteSize = 0;
    uint32_t sampleCount = 0;
    uint32_t unread[3] = {};
};

struct AudioSegments {
    int32_t count = 0;
    std::vector<SegmentInfos> records;
};

struct States {
    int32_t count = 0;
    std::vector<uint32_t> playlists;
};

struct TransitionRule {
    int32_t positionMode = 0;
    int32_t syncPoint = 0;
    int32_t entryPoint = 0;
    int32_t exitPoint = 0;
    float fadeInDuration = 0;
    float fadeInEnd = 0;
    float fadeOutDuration = 0;
    float fadeOutOffset = 0;
    uint32_t unread = 0;
};

struct TransitionRules {
    int32_t count = 0;
    std::vector<TransitionRule> records;
};

struct TransitionParams {
    int32_t ruleIndex = -1;
    int32_t resetPlaylist = 0;
};

// Names ordered byte-wise over the common length, the shorter first when that is equal.
struct StringCompare {
    bool operator()(std::string const& a, std::string const& b) const;
};

struct NativeBank {
    NativeChunks chunks;
    AudioSegments segments;
    std::vector<std::vector<int32_t>> segmentCues;  // 0, entry, exit, further cues, last frame
    States states;
    std::map<std::string, int32_t, StringCompare> stateNames;
    TransitionRules rules;
    std::vector<std::vector<TransitionParams>> transitions;  // per source state, by target
    bool hasFmtExtended = false;
    FmtExtendedInfos fmtExtended;
    NativePlaylistsManager playlists;
};

// Reads a bank through the stream cursor into bank (which must be fresh). False, with a logged
// reason, for a bank that breaks the layout: nothing of it may then be played.
bool ParseNativeBank(StreamCursorInterface* stream, NativeBank& bank);

} // namespace audex
