/*
 * Expands ADPCM sound data to 16-bit samples. The stream opens with a 2-bit code width, followed
 * by packets that each restart the predictor with a raw sample and step index per channel. Every
 * later code moves the sample by a fraction of the current step and then adjusts the step index.
 * Decoding stops early when the data runs out, and the result is cut to what was decoded.
 */
#include "vecta/swf/AdpcmDecoder.h"

#include "vecta/swf/Stream.h"

namespace vecta {
namespace {

constexpr int kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

// One table per code width from 2 to 5 bits, indexed by the code without its sign bit. Small
// magnitudes shrink the step, large ones grow it.
constexpr int kIndex2[] = {-1, 2};
constexpr int kIndex3[] = {-1, -1, 2, 4};
constexpr int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
constexpr int const* kIndexTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};

} // namespace

// Needs bits from 2 to 5 and a step index from 0 to 88. With 4 bits, code 5, sample 0 and index 0,
// the step is 7, delta is (11 * 7) >> 3 = 9, the sample becomes 9 and the index 4; code 13 has the
// sign bit set and gives -9.
void decodeAdpcmCode(int code, int bits, int* sample, int* stepIndex)
{
    int top = 1 << (bits - 1);
    int magnitude = code & (top - 1);
    int step = kStepSizes[*stepIndex];
    int delta = ((2 * magnitude + 1) * step) >> (bits - 1);
    int s = (code & top) ? *sample - delta : *sample + delta;
    if (s > 32767)
        s = 32767;
    if (s < -32768)
        s = -32768;
    *sample = s;
    int i = *stepIndex + kIndexTables[bits - 2][magnitude];
    *stepIndex = i < 0 ? 0 : (i > 88 ? 88 : i);
}

int decodeAdpcm(Stream* in, array<std::int16_t>* samples, int sampleCount, bool stereo, int endPosition)
{
    samples->clear();
    // Bits left before the end: whole bytes after the position plus the current byte's rest.
    auto available = [&] {
        return (static_cast<long long>(endPosition) - in->getPosition()) * 8 + in->getPendingBits();
    };
    if (available() < 2)
        return 0;
    int bits = static_cast<int>(in->readUInt(2)) + 2;
    int channels = stereo ? 2 : 1;
    int done = 0;
    // The bits left are asked of the stream once per packet and counted down from there: asking
    // per sample made long sounds cost a position query each.
    while (done < sampleCount) {
        // A packet holds up to 4096 samples per channel, its raw first one included; the header
        // takes 16 + 6 = 22 bits per channel.
        int n = sampleCount - done < 4096 ? sampleCount - done : 4096;
        long long left = available();
        if (left < 22LL * channels || in->hasEnded())
            break;
        // Growing by one packet at a time keeps an inflated sampleCount from reserving memory the
        // data cannot fill.
        samples->resize((done + n) * channels);
        if (samples->size() != (done + n) * channels)
            break;
        std::int16_t* out = samples->data() + done * channels;
        left -= 22LL * channels;
        int sample[2] = {0, 0};
        int index[2] = {0, 0};
        for (int c = 0; c < channels; ++c) {
            sample[c] = in->readSInt(16);
            // Six bits reach at most 63, so the index is within the step table without a clamp.
            index[c] = static_cast<int>(in->readUInt(6));
            *out++ = static_cast<std::int16_t>(sample[c]);
        }
        ++done;
        long long const perSample = static_cast<long long>(bits) * channels;
        bool ended = false;
        for (int k = 1; k < n; ++k) {
            // A tag that claims more bytes than the movie holds ends with the movie's data.
            if (left < perSample || ((k & 255) == 0 && in->hasEnded())) {
                ended = true;
                break;
            }
            left -= perSample;
            for (int c = 0; c < channels; ++c) {
                decodeAdpcmCode(static_cast<int>(in->readUInt(bits)), bits, &sample[c], &index[c]);
                *out++ = static_cast<std::int16_t>(sample[c]);
            }
            ++done;
        }
        if (ended)
            break;
    }
    // Drops the unfilled tail of a packet that was cut short; the return value counts samples per
    // channel, so stereo stores twice as many.
    samples->resize(done * channels);
    return done;
}

} // namespace vecta
