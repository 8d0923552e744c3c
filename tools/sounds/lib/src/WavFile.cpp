/*
 * Encodes 16-bit samples as IMA or Microsoft ADPCM blocks and wraps sample data in RIFF chunks.
 * Both encoders run the decoder's own arithmetic after each chosen nibble, so their state follows
 * what a decoder will hold instead of the input, and errors don't build up unseen. That state also
 * yields the decoded samples returned with the blocks. The file functions take the encoder's
 * result and describe it in "fmt " and "fact", so they need the same channel count and block size
 * as the encoder got.
 */
#include "vntools/WavFile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vntools {

namespace {

void Put16(std::string& s, std::uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
// Saturates instead of wrapping: 40000 becomes 32767, not a negative sample.
std::int16_t Clamp16(long v)
{
    return static_cast<std::int16_t>(std::clamp<long>(v, -32768, 32767));
}

// The standard IMA step sizes, each roughly a tenth above the last. Decoders hold the same table,
// so a changed entry would make them drift from the encoder.
int const kStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Change of the step index per nibble. Bit 3 is the sign, so both halves are equal: small moves
// lower the index by 1, large ones raise it by up to 8.
int const kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// State of one channel, which EncodeIma keeps from block to block.
struct Ima {
    // The last decoded value, not the last input.
    int sample = 0;
    // Position in kStep, held within 0 to 88.
    int index = 0;
    // Chooses the nibble nearest the target and moves the state as a decoder would.
    unsigned Encode(int target)
    {
        // Splits the difference into step, step / 2 and step / 4, one bit each. From sample 0 and
        // step 7, target 10 sets bit 4 (3 left) and bit 2 (0 left), giving nibble 6; Apply then
        // adds 7 + 3, reaching 10, and moves the index to 6.
        int step = kStep[index];
        int diff = target - sample;
        unsigned nibble = 0;
        if (diff < 0) {
            nibble = 8;
            diff = -diff;
        }
        if (diff >= step) {
            nibble |= 4;
            diff -= step;
        }
        if (diff >= step / 2) {
            nibble |= 2;
            diff -= step / 2;
        }
        if (diff >= step / 4)
            nibble |= 1;
        Apply(nibble);
        return nibble;
    }
    void Apply(unsigned nibble)
    {
        int step = kStep[index];
        // An eighth of the step is added for every nibble, so even nibble 0 moves the sample once
        // the step is 8 or more.
        int d = step >> 3;
        if (nibble & 4)
            d += step;
        if (nibble & 2)
            d += step >> 1;
        if (nibble & 1)
            d += step >> 2;
        sample = Clamp16(nibble & 8 ? sample - d : sample + d);
        // Without the limits a run of small or large moves would index outside kStep.
        index = std::clamp(index + kIndex[nibble], 0, 88);
    }
};

// Growth of delta in 256ths, indexed by the unsigned nibble: 230 shrinks it by about a tenth, 768
// triples it. Entries 8 to 15 stand for -8 to -1.
int const kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                        768, 614, 512, 409, 307, 230, 230, 230};
// Weights of the last two samples in 256ths; {512, -256} continues a straight line. A block stores
// an index into this table and MsFmtExtension writes the pairs in the same order.
int const kCoef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// State of one channel within one block: s1 is the newest decoded sample, s2 the one before it.
struct Ms {
    int s1 = 0;
    int s2 = 0;
    int delta = 16;
    int c1 = 256;
    int c2 = 0;
    std::int16_t Apply(unsigned nibble)
    {
        // Encode computes the same prediction; if the two expressions differed, the chosen nibble
        // would no longer fit the sample it produces.
        long predicted = (static_cast<long>(s1) * c1 + static_cast<long>(s2) * c2) >> 8;
        int signedNibble = nibble >= 8 ? static_cast<int>(nibble) - 16 : static_cast<int>(nibble);
        std::int16_t out = Clamp16(predicted + static_cast<long>(signedNibble) * delta);
        // The old s1 must move to s2 before it is overwritten.
        s2 = s1;
        s1 = out;
        // The lower limit of 16 also keeps the divisor in Encode from reaching zero. From 16,
        // nibble 7 gives 614 * 16 / 256 = 38, while nibble 0 would give 14 and stays at 16.
        delta = std::max(16, (kAdapt[nibble] * delta) >> 8);
        return out;
    }
    unsigned Encode(int target)
    {
        long predicted = (static_cast<long>(s1) * c1 + static_cast<long>(s2) * c2) >> 8;
        long q = (target - predicted) / delta;
        // Division drops the remainder, so a positive rest of half a delta or more rounds up: 40
        // with delta 16 gives 2 rest 8, hence 3.
        if ((target - predicted) % delta * 2 >= delta)
            ++q;
        // A signed nibble holds -8 to 7. A larger jump is reached over several samples while delta
        // grows.
        q = std::clamp<long>(q, -8, 7);
        unsigned nibble = static_cast<unsigned>(q) & 15u;
        Apply(nibble);
        return nibble;
    }
};

} // namespace

std::string RiffWave(std::vector<RiffChunk> const& chunks)
{
    // "WAVE" belongs to the counted body, while "RIFF" and the size field don't.
    std::string body = "WAVE";
    for (auto const& c : chunks) {
        body += c.id.substr(0, 4);
        Put32(body, static_cast<std::uint32_t>(c.body.size()));
        body += c.body;
        // The pad byte counts in the RIFF size but not in the chunk's own: a 3-byte body is stored
        // with size 3 and takes 4 bytes.
        if (c.body.size() & 1)
            body.push_back('\0');
    }
    std::string out = "RIFF";
    Put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

std::string FmtBody(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
                    std::uint16_t blockAlign, std::uint16_t bitsPerSample,
                    std::string const& extension)
{
    std::string s;
    Put16(s, formatTag);
    Put16(s, channels);
    Put32(s, sampleRate);
    Put32(s, sampleRate * blockAlign);
    Put16(s, blockAlign);
    Put16(s, bitsPerSample);
    return s + extension;
}

std::string FactBody(std::uint32_t frames)
{
    std::string s;
    Put32(s, frames);
    return s;
}

std::string PcmBytes(std::vector<std::int16_t> const& samples)
{
    std::string s;
    // Each value keeps its two's complement bits, so -2 becomes FE FF.
    for (std::int16_t v : samples)
        Put16(s, static_cast<std::uint16_t>(v));
    return s;
}

AdpcmData EncodeIma(std::vector<std::int16_t> const& pcm, int channels, int blockAlign)
{
    AdpcmData out;
    // Groups of eight samples per channel that fit behind the header. A mono block of 64 bytes has
    // (64 - 4) / 4 = 15 groups, so 1 + 8 * 15 = 121 samples.
    int const groupsPerBlock = (blockAlign - 4 * channels) / (4 * channels);
    out.samplesPerBlock = 1 + 8 * groupsPerBlock;
    std::size_t const frames = pcm.size() / channels;
    std::size_t frame = 0;
    std::vector<Ima> states(channels);
    while (frame < frames) {
        std::string block;
        for (int c = 0; c < channels; ++c) {
            // The first frame of a block is stored exactly, which removes the error collected so
            // far. The step index carries over from the previous block and is stored too, so a
            // block decodes without the earlier ones.
            states[c].sample = pcm[frame * channels + c];
            Put16(block, static_cast<std::uint16_t>(pcm[frame * channels + c]));
            block.push_back(static_cast<char>(states[c].index));
            block.push_back('\0');
        }
        std::vector<std::int16_t> decoded(pcm.begin() + frame * channels,
                                          pcm.begin() + (frame + 1) * channels);
        std::size_t const start = frame + 1;
        int groups = 0;
        // Ends early when the input runs out, which leaves the last block short. 400 mono frames
        // in 64-byte blocks make three full blocks (363 frames) and one with a header and 5
        // groups, 24 bytes.
        while (groups < groupsPerBlock && start + 8 * groups < frames) {
            // The block holds four bytes of one channel, then four of the next, but decoded
            // samples are interleaved by frame; this buffer does the reordering.
            std::vector<std::int16_t> groupOut(8 * channels);
            for (int c = 0; c < channels; ++c) {
                for (int i = 0; i < 4; ++i) {
                    unsigned nib[2];
                    for (int h = 0; h < 2; ++h) {
                        std::size_t f = start + 8 * groups + 2 * i + h;
                        // Beyond the input the target is the channel's current value, so the
                        // padding stays near the last sample.
                        int target = f < frames ? pcm[f * channels + c] : states[c].sample;
                        nib[h] = states[c].Encode(target);
                        groupOut[(2 * i + h) * channels + c] = static_cast<std::int16_t>(states[c].sample);
                    }
                    // The earlier sample goes into the low half of the byte, the opposite of
                    // EncodeMs.
                    block.push_back(static_cast<char>(nib[0] | (nib[1] << 4)));
                }
            }
            decoded.insert(decoded.end(), groupOut.begin(), groupOut.end());
            ++groups;
        }
        out.data += block;
        out.decoded.insert(out.decoded.end(), decoded.begin(), decoded.end());
        frame += 1 + 8 * static_cast<std::size_t>(groups);
    }
    // The decoder stops at the length; the padding of the last group is not part of it.
    out.frames = static_cast<std::uint32_t>(frames);
    out.decoded.resize(frames * channels);
    return out;
}

AdpcmData EncodeMs(std::vector<std::int16_t> const& pcm, int channels, int blockAlign)
{
    AdpcmData out;
    // The header takes seven bytes per channel and already holds two samples; each further byte
    // holds two nibbles. A mono block of 256 bytes gives 249 * 2 + 2 = 500.
    int const perBlock = (blockAlign - 7 * channels) * 2 / channels + 2;
    out.samplesPerBlock = perBlock;
    std::size_t const frames = pcm.size() / channels;
    // Zero beyond the end, so a last block of a single frame can still fill the header's second
    // sample.
    auto at = [&](std::size_t f, int c) -> int { return f < frames ? pcm[f * channels + c] : 0; };
    for (std::size_t frame = 0; frame < frames; frame += perBlock) {
        std::size_t const count = std::min<std::size_t>(perBlock, frames - frame);
        // The predictor per block and channel: the pair that follows the samples best.
        std::vector<Ms> states(channels);
        std::vector<int> predictor(channels, 0);
        for (int c = 0; c < channels; ++c) {
            // Runs the real encoder with each pair and sums the absolute errors. On a tie the
            // lower index stays, so a block of one or two frames, with no error to compare, uses
            // pair 0.
            long bestError = std::numeric_limits<long>::max();
            for (int p = 0; p < 7; ++p) {
                Ms trial;
                trial.c1 = kCoef[p][0];
                trial.c2 = kCoef[p][1];
                trial.s2 = at(frame, c);
                trial.s1 = at(frame + 1, c);
                long error = 0;
                for (std::size_t f = 2; f < count; ++f) {
                    int target = at(frame + f, c);
                    trial.Encode(target);
                    error += std::labs(static_cast<long>(trial.s1) - target);
                }
                if (error < bestError) {
                    bestError = error;
                    predictor[c] = p;
                }
            }
            // Starts from the same samples and delta as the winning trial, so the encoding below
            // repeats its result. Nothing carries over from the previous block.
            states[c].c1 = kCoef[predictor[c]][0];
            states[c].c2 = kCoef[predictor[c]][1];
            states[c].s2 = at(frame, c);
            states[c].s1 = at(frame + 1, c);
        }
        std::string block;
        // The header is grouped by field, not by channel: all predictors, then all deltas, all s1
        // and all s2.
        for (int c = 0; c < channels; ++c)
            block.push_back(static_cast<char>(predictor[c]));
        for (int c = 0; c < channels; ++c)
            Put16(block, static_cast<std::uint16_t>(states[c].delta));
        for (int c = 0; c < channels; ++c)
            Put16(block, static_cast<std::uint16_t>(states[c].s1));
        for (int c = 0; c < channels; ++c)
            Put16(block, static_cast<std::uint16_t>(states[c].s2));
        std::vector<std::int16_t> decoded;
        // s2 is the earlier sample, so it comes out first although the header stores it after s1.
        for (int c = 0; c < channels; ++c)
            decoded.push_back(static_cast<std::int16_t>(states[c].s2));
        for (int c = 0; c < channels; ++c)
            decoded.push_back(static_cast<std::int16_t>(states[c].s1));
        // Nibbles in interleaved order, two per byte, high first; a short last block is padded
        // to a whole byte.
        std::vector<unsigned> nibbles;
        for (std::size_t f = 2; f < count; ++f)
            for (int c = 0; c < channels; ++c) {
                // Encode leaves the decoded value in s1, which is why it is read right after the
                // call.
                nibbles.push_back(states[c].Encode(at(frame + f, c)));
                decoded.push_back(static_cast<std::int16_t>(states[c].s1));
            }
        if (nibbles.size() & 1)
            nibbles.push_back(0);
        for (std::size_t i = 0; i < nibbles.size(); i += 2)
            block.push_back(static_cast<char>((nibbles[i] << 4) | nibbles[i + 1]));
        // Full blocks must have exactly blockAlign bytes, or later ones would be misplaced. Three
        // channels and 100 bytes fill just 99, so one zero is added; a short last block stays
        // short.
        if (count == static_cast<std::size_t>(perBlock))
            block.resize(blockAlign, '\0');
        out.data += block;
        out.decoded.insert(out.decoded.end(), decoded.begin(), decoded.end());
    }
    out.frames = static_cast<std::uint32_t>(frames);
    // Removes the made-up second frame when the last block had just one.
    out.decoded.resize(frames * channels);
    return out;
}

std::string MsFmtExtension(int samplesPerBlock)
{
    std::string s;
    // cbSize counts what follows it: two 16-bit fields and seven pairs of 4 bytes, 32 in all.
    Put16(s, 4 + 7 * 4);
    Put16(s, static_cast<std::uint16_t>(samplesPerBlock));
    Put16(s, 7);
    for (auto const& pair : kCoef) {
        Put16(s, static_cast<std::uint16_t>(pair[0]));
        Put16(s, static_cast<std::uint16_t>(pair[1]));
    }
    return s;
}

std::string PcmWav(std::vector<std::int16_t> const& samples, int channels, int sampleRate)
{
    auto ch = static_cast<std::uint16_t>(channels);
    return RiffWave({{"fmt ", FmtBody(1, ch, sampleRate, static_cast<std::uint16_t>(2 * ch), 16)},
                     {"data", PcmBytes(samples)}});
}

std::string Pcm8Wav(std::vector<std::uint8_t> const& samples, int channels, int sampleRate)
{
    auto ch = static_cast<std::uint16_t>(channels);
    // A sample is one byte here, so a frame has as many bytes as channels.
    return RiffWave({{"fmt ", FmtBody(1, ch, sampleRate, ch, 8)},
                     {"data", std::string(samples.begin(), samples.end())}});
}

std::string ImaWav(AdpcmData const& encoded, int channels, int sampleRate, int blockAlign)
{
    std::string ext;
    // The extension has two bytes after cbSize: samplesPerBlock.
    Put16(ext, 2);
    Put16(ext, static_cast<std::uint16_t>(encoded.samplesPerBlock));
    // "fact" carries the true frame count, since the last block may decode to padding beyond it.
    return RiffWave({{"fmt ", FmtBody(17, static_cast<std::uint16_t>(channels), sampleRate,
                                      static_cast<std::uint16_t>(blockAlign), 4, ext)},
                     {"fact", FactBody(encoded.frames)},
                     {"data", encoded.data}});
}

std::string MsWav(AdpcmData const& encoded, int channels, int sampleRate, int blockAlign)
{
    // blockAlign isn't kept in the encoder's result, so it must be the value EncodeMs was given;
    // samplesPerBlock comes from the result and belongs to that size.
    return RiffWave({{"fmt ", FmtBody(2, static_cast<std::uint16_t>(channels), sampleRate,
                                      static_cast<std::uint16_t>(blockAlign), 4,
                                      MsFmtExtension(encoded.samplesPerBlock))},
                     {"fact", FactBody(encoded.frames)},
                     {"data", encoded.data}});
}

} // namespace vntools
