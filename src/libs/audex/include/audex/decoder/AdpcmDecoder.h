#pragma once
// IMA and Microsoft ADPCM sample steps, shared by the WAV and the native bank decoders. The
// tables are the published ones.
#include <cstdint>

namespace audex {

namespace AdpcmDecoder {
extern int16_t const cAdpcmStepSizeTable[89];
extern int8_t const cAdpcmIndexTable[16];
} // namespace AdpcmDecoder

extern int32_t const adaptive[16];

struct AdpcmState {
    int16_t predictedSample = -1;
    int8_t stepIndex = 0;
};

struct MsAdpcmState {
    uint8_t predictorIndex = 0;
    uint16_t delta = 0;
    int16_t sample1 = 0;  // the newer sample
    int16_t sample2 = 0;
};

// One IMA nibble: the new sample; the state carries the sample and step index on.
int16_t DecodeImaNibble(AdpcmState& state, unsigned nibble);
// One Microsoft ADPCM nibble with the predictor pair (coef1, coef2).
int16_t DecodeMsSample(MsAdpcmState& state, unsigned nibble, int16_t coef1, int16_t coef2);

// Whole blocks as the WAV and native bank decoders store them: the frames written to out (room
// for (bytes - header) * 2 / channels + 2 frames), 0 for a block too short for its headers. A
// block whose header is out of range (an IMA step index above 88, an MS predictor index not
// below numCoef) is logged and gives silence of its length. MS ADPCM blocks are mono or stereo.
int DecodeImaBlock(unsigned char const* block, int bytes, int channels, AdpcmState* states, int16_t* out);
int DecodeMsBlock(unsigned char const* block, int bytes, int channels, int16_t const (*coef)[2], int numCoef,
                  int16_t* out);

// Little-endian field reads from a buffer the caller has bounded.
inline uint16_t ReadU16(unsigned char const* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t ReadS16(unsigned char const* p) { return static_cast<int16_t>(ReadU16(p)); }
inline uint32_t ReadU32(unsigned char const* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24);
}

} // namespace audex
