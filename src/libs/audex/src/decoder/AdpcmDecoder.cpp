/*
 * Expands 4-bit ADPCM blocks of the IMA and Microsoft kinds into interleaved 16-bit PCM. A block
 * function reads the header at the front of the block, seeds one predictor state per channel from
 * it, then feeds the nibbles in stream order to the matching sample function. Each sample depends
 * on the state the one before it left, so nibbles cannot be skipped or reordered within a block.
 * Both block functions return frames per channel, or 0 when the bytes cannot hold the headers, and
 * the caller must supply room in out for that many frames.
 */
#include "audex/decoder/AdpcmDecoder.h"

#include <algorithm>
#include <cstddef>

#include "audex/core/AudexLog.h"

namespace audex {

namespace AdpcmDecoder {
// 89 entries, so a valid index runs from 0 to 88; that is where the clamps and the header check on
// 88 come from.
int16_t const cAdpcmStepSizeTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Magnitudes 0 to 3 lower the step index by one, 4 to 7 raise it by 2 to 8. The second half
// repeats the first because bit 3 of the nibble is only the sign.
int8_t const cAdpcmIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
} // namespace AdpcmDecoder

// Factors in 1/256 applied to the MS step after each sample: 230 shrinks it to about 0.9, 768
// triples it. The index is the raw nibble, so entry 8 belongs to -8, the largest magnitude.
int32_t const adaptive[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                              768, 614, 512, 409, 307, 230, 230, 230};

namespace {
int16_t Clamp16(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// A block whose header is out of the tables' range plays as silence of its length, so that the
// blocks after it keep their time and the sound its length.
int SilentBlock(int frames, int channels, int16_t* out)
{
    std::fill(out, out + static_cast<std::size_t>(frames) * channels, int16_t{0});
    return frames;
}
} // namespace

// Moves the prediction by a step-sized difference and adapts the step for the next nibble. From
// sample 0 and index 0, nibble 7 takes step 7, diff 0 + 7 + 3 + 1 = 11, returns 11 and leaves
// index 8, whose step is 16.
int16_t DecodeImaNibble(AdpcmState& state, unsigned nibble)
{
    nibble &= 15u;
    int index = state.stepIndex < 0 ? 0 : (state.stepIndex > 88 ? 88 : state.stepIndex);
    int32_t step = AdpcmDecoder::cAdpcmStepSizeTable[index];
    // Each shift truncates on its own. One multiplication would round differently: 7 * 15 / 8
    // gives 13 where these sums give 11, and the error would build up over the block.
    int32_t diff = step >> 3;
    if (nibble & 4)
        diff += step;
    if (nibble & 2)
        diff += step >> 1;
    if (nibble & 1)
        diff += step >> 2;
    int32_t sample = state.predictedSample;
    sample = (nibble & 8) ? sample - diff : sample + diff;
    state.predictedSample = Clamp16(sample);
    index += AdpcmDecoder::cAdpcmIndexTable[nibble];
    state.stepIndex = static_cast<int8_t>(index < 0 ? 0 : (index > 88 ? 88 : index));
    return state.predictedSample;
}

// Predicts from the last two samples with coefficients in 1/256, then adds the signed nibble times
// delta. With samples 100 and 50, coefficients 512 and -256, delta 16 and nibble 15, the
// prediction is 150, the result 134, and delta goes to 14, which is raised to the floor of 16.
int16_t DecodeMsSample(MsAdpcmState& state, unsigned nibble, int16_t coef1, int16_t coef2)
{
    nibble &= 15u;
    // In 64 bits: two products of -32768 overflow 32.
    int64_t predicted = (int64_t{state.sample1} * coef1 + int64_t{state.sample2} * coef2) >> 8;
    // Two's complement of four bits: 8 to 15 stand for -8 to -1.
    int32_t signedNibble = nibble >= 8 ? static_cast<int32_t>(nibble) - 16 : static_cast<int32_t>(nibble);
    int64_t value = predicted + signedNibble * static_cast<int32_t>(state.delta);
    int16_t sample = static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
    // The older sample has to be replaced first, or both would end up holding the new one.
    state.sample2 = state.sample1;
    state.sample1 = sample;
    // The largest product, 768 * 65535, still fits in 32 bits.
    int32_t delta = (adaptive[nibble] * static_cast<int32_t>(state.delta)) >> 8;
    state.delta = static_cast<uint16_t>(delta < 16 ? 16 : (delta > 65535 ? 65535 : delta));
    return sample;
}

// After a 4-byte header per channel come groups of 4 bytes per channel, 8 samples each. A mono
// block of 36 bytes has 8 groups and yields 1 + 8 * 8 = 65 frames.
int DecodeImaBlock(unsigned char const* block, int bytes, int channels, AdpcmState* states, int16_t* out)
{
    if (channels <= 0 || bytes < 4 * channels)
        return 0;
    int const groupBytes = 4 * channels;
    // Bytes that do not fill a group for all channels are dropped by the division.
    int const groups = (bytes - groupBytes) / groupBytes;
    for (int c = 0; c < channels; ++c) {
        unsigned char const* head = block + 4 * c;
        if (head[2] > 88) {
            Log(1, "IMA ADPCM step index %d out of range\n", head[2]);
            return SilentBlock(1 + 8 * groups, channels, out);
        }
        states[c].predictedSample = ReadS16(head);
        states[c].stepIndex = static_cast<int8_t>(head[2]);
        // The header's predictor is itself the first frame, hence the 1 in the frame counts.
        out[c] = states[c].predictedSample;
    }
    for (int g = 0; g < groups; ++g) {
        unsigned char const* group = block + groupBytes * (g + 1);
        for (int c = 0; c < channels; ++c) {
            unsigned char const* b = group + 4 * c;
            for (int i = 0; i < 4; ++i) {
                int frame = 1 + 8 * g + 2 * i;
                // The low nibble is the earlier sample here; the MS format has it the other way
                // round.
                out[frame * channels + c] = DecodeImaNibble(states[c], b[i] & 15u);
                out[(frame + 1) * channels + c] = DecodeImaNibble(states[c], b[i] >> 4);
            }
        }
    }
    return 1 + 8 * groups;
}

// The 7 header bytes per channel are grouped by field, not by channel. In stereo the predictor
// indices lie at 0 and 1, the deltas at 2 and 4, sample1 at 6 and 8, sample2 at 10 and 12, and the
// nibbles start at 14.
int DecodeMsBlock(unsigned char const* block, int bytes, int channels, int16_t const (*coef)[2], int numCoef,
                  int16_t* out)
{
    if ((channels != 1 && channels != 2) || bytes < 7 * channels)
        return 0;
    MsAdpcmState states[2];
    for (int c = 0; c < channels; ++c) {
        states[c].predictorIndex = block[c];
        if (states[c].predictorIndex >= numCoef) {
            Log(1, "MS-ADPCM predictor index %d out of range (%d coefficients)\n", states[c].predictorIndex,
                numCoef);
            return SilentBlock((bytes - 7 * channels) * 2 / channels + 2, channels, out);
        }
        states[c].delta = ReadU16(block + channels + 2 * c);
        states[c].sample1 = ReadS16(block + 3 * channels + 2 * c);
        states[c].sample2 = ReadS16(block + 5 * channels + 2 * c);
        // sample2 is the older of the two header samples, so it is played first.
        out[c] = states[c].sample2;
        out[channels + c] = states[c].sample1;
    }
    int16_t const* c0 = coef[states[0].predictorIndex];
    // In mono, channels - 1 is 0, so the second state and coefficients are the first ones and both
    // nibbles of a byte are successive samples of one channel. In stereo the high nibble is left
    // and the low one right.
    int16_t const* c1 = coef[states[channels - 1].predictorIndex];
    MsAdpcmState& second = states[channels - 1];
    std::size_t index = 2 * static_cast<std::size_t>(channels);
    for (int i = 7 * channels; i < bytes; ++i) {
        out[index++] = DecodeMsSample(states[0], block[i] >> 4, c0[0], c0[1]);
        out[index++] = DecodeMsSample(second, block[i] & 15u, c1[0], c1[1]);
    }
    return (bytes - 7 * channels) * 2 / channels + 2;
}

} // namespace audex
