/*
 * Turns a bank description into file bytes, and finds or damages parts of such a file.
 * WriteNativeBank encodes the samples first, because the segment records need their offsets and
 * sizes, then gathers the chunks in one buffer, and builds the header last, because it holds the
 * position where the samples start. The ADPCM encoders also supply the decoded samples returned
 * beside the bytes. MutateBank uses FindBankChunk to locate a chunk and PutBankU32 to overwrite
 * its length or a word after it.
 */
#include "vntools/NativeBankFile.h"

#include <cstring>

#include "vntools/WavFile.h"

namespace vntools {

namespace {

// Low byte first, whatever the host's byte order; bits above the lowest 16 are dropped. 0x1234
// becomes 34 12.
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
// Negative values keep their two's complement bits, so -1 becomes FF FF FF FF.
void PutI32(std::string& s, std::int32_t v) { Put32(s, static_cast<std::uint32_t>(v)); }
void PutF32(std::string& s, float f)
{
    std::uint32_t bits;
    // Copies the bit pattern instead of converting the value: 1.0f is stored as 0x3F800000.
    std::memcpy(&bits, &f, sizeof bits);
    Put32(s, bits);
}
// The id must have at least four readable characters. The length leaves out the eight bytes of id
// and length, and no pad byte follows an odd payload: after a 15-byte first chunk at offset 24 the
// next one starts at 47.
void Chunk(std::string& out, char const* id, std::string const& payload)
{
    out.append(id, 4);
    Put32(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
}
// Puts the record count before the records, so three 24-byte segment records give a payload of 4 +
// 72 = 76 bytes.
std::string Counted(std::size_t count, std::string const& records)
{
    std::string s;
    Put32(s, static_cast<std::uint32_t>(count));
    return s + records;
}

} // namespace

NativeBankFile WriteNativeBank(NativeBankSpec const& spec)
{
    NativeBankFile file;
    int const ch = spec.channels;
    // A PCM block is one frame; an ADPCM block grows with the channels, so 64 bytes per channel in
    // stereo make 128. The channel count must not be zero, as it is a divisor below.
    int blockAlign = spec.formatTag == 1 ? 2 * ch : spec.blockBytesPerChannel * ch;
    int samplesPerBlock = 0;
    std::string audio;
    std::string segm;
    for (BankSegment const& seg : spec.segments) {
        std::string data;
        // Whole frames of the input, not of the encoded blocks, so padding in the last ADPCM block
        // isn't counted.
        std::uint32_t frames = static_cast<std::uint32_t>(seg.samples.size() / static_cast<std::size_t>(ch));
        if (spec.formatTag == 17 || spec.formatTag == 2) {
            AdpcmData enc = spec.formatTag == 17 ? EncodeIma(seg.samples, ch, blockAlign)
                                                 : EncodeMs(seg.samples, ch, blockAlign);
            data = enc.data;
            samplesPerBlock = enc.samplesPerBlock;
            file.decoded.push_back(enc.decoded);
        } else {
            data = PcmBytes(seg.samples);
            file.decoded.push_back(seg.samples);
        }
        // The offset counts from the start of the sample data, not of the file, and must be taken
        // before this segment's data is appended. Mono PCM segments of 400, 600 and 300 frames get
        // offsets 0, 800 and 2000.
        Put32(segm, static_cast<std::uint32_t>(audio.size()));
        Put32(segm, static_cast<std::uint32_t>(data.size()));
        Put32(segm, frames);
        Put32(segm, 0);
        Put32(segm, 0);
        Put32(segm, 0);
        audio += data;
    }
    // Without segments no encoder has run, so the value is worked out by the formula of EncodeMs:
    // a mono block of 64 bytes gives (64 - 7) * 2 + 2 = 116.
    if (samplesPerBlock == 0 && spec.formatTag == 2)
        samplesPerBlock = (blockAlign - 7 * ch) * 2 / ch + 2;

    std::string area;
    for (auto const& extra : spec.extraChunks)
        Chunk(area, extra.first.c_str(), extra.second);
    std::string fmt;
    Put16(fmt, static_cast<std::uint32_t>(spec.formatTag));
    Put16(fmt, static_cast<std::uint32_t>(ch));
    Put32(fmt, static_cast<std::uint32_t>(spec.sampleRate));
    Put16(fmt, static_cast<std::uint32_t>(blockAlign));
    Put16(fmt, spec.formatTag == 1 ? 16 : 4);
    Chunk(area, "Afmt", fmt);
    // Drops the leading cbSize, so the payload starts with samplesPerBlock.
    if (spec.formatTag == 2)
        Chunk(area, "Msae", MsFmtExtension(samplesPerBlock).substr(2));
    Chunk(area, "Segm", Counted(spec.segments.size(), segm));
    std::string cues;
    std::size_t cueCount = 0;
    // Flattens the cues of all segments into one table, each record naming its segment by index.
    // Cues {100, 300} in segment 0 and {50} in segment 2 become (0, 100), (0, 300), (2, 50).
    for (std::size_t i = 0; i < spec.segments.size(); ++i) {
        for (std::int32_t c : spec.segments[i].cues) {
            Put32(cues, 0);
            PutI32(cues, static_cast<std::int32_t>(i));
            PutI32(cues, c);
            ++cueCount;
        }
    }
    if (cueCount)
        Chunk(area, "Cues", Counted(cueCount, cues));
    std::string stat;
    for (BankState const& s : spec.states) {
        Put32(stat, s.playlist);
        // Keeps at most 27 characters and fills up to 28 with zeros, so the field has a fixed size
        // and ends with a zero even for a long name.
        std::string name = s.name.substr(0, 27);
        name.resize(28, '\0');
        stat += name;
    }
    if (!stat.empty())
        Chunk(area, "Stat", Counted(spec.states.size(), stat));
    if (!spec.transitions.empty()) {
        std::string trsn;
        // The target state isn't stored; it follows from the record order, so sorting or merging
        // these would change the bank's meaning.
        for (BankTransition const& t : spec.transitions) {
            Put32(trsn, t.fromState);
            Put32(trsn, 0);
            PutI32(trsn, t.ruleIndex);
            PutI32(trsn, t.resetPlaylist);
        }
        Chunk(area, "Trsn", Counted(spec.transitions.size(), trsn));
    }
    if (!spec.rules.empty()) {
        std::string rule;
        for (BankRule const& r : spec.rules) {
            PutI32(rule, r.positionMode);
            PutI32(rule, r.syncPoint);
            PutI32(rule, r.entryPoint);
            PutI32(rule, r.exitPoint);
            PutF32(rule, r.fadeInDuration);
            PutF32(rule, r.fadeInEnd);
            PutF32(rule, r.fadeOutDuration);
            PutF32(rule, r.fadeOutOffset);
            Put32(rule, 0);
        }
        Chunk(area, "Rule", Counted(spec.rules.size(), rule));
    }
    std::string plst;
    for (BankPlaylist const& p : spec.playlists) {
        PutI32(plst, p.interleaveGroups);
        PutI32(plst, p.loopCount);
    }
    if (!plst.empty())
        Chunk(area, "Plst", Counted(spec.playlists.size(), plst));
    std::string grps;
    for (BankGroup const& g : spec.groups) {
        PutI32(grps, g.playlist);
        Put32(grps, 0);
        PutI32(grps, g.selectMode);
        PutI32(grps, g.noRepeatCount);
        PutI32(grps, g.loopCount);
        PutI32(grps, g.playCount);
    }
    if (!grps.empty())
        Chunk(area, "Grps", Counted(spec.groups.size(), grps));
    std::string grpe;
    // One running position per playlist, plus a last slot shared by elements whose playlist
    // doesn't exist, so that a bad number can be written as given without indexing outside the
    // vector.
    std::vector<std::int32_t> ranks(spec.playlists.size() + 1, 0);
    for (BankElement const& e : spec.elements) {
        std::size_t p = e.playlist >= 0 && static_cast<std::size_t>(e.playlist) < spec.playlists.size()
                            ? static_cast<std::size_t>(e.playlist)
                            : spec.playlists.size();
        PutI32(grpe, e.playlist);
        PutI32(grpe, ranks[p]++);
        PutI32(grpe, e.group);
        PutI32(grpe, e.segment);
        PutI32(grpe, e.entryPoint);
        PutI32(grpe, e.exitPoint);
        PutI32(grpe, e.loopCount);
        PutI32(grpe, e.weight);
    }
    if (!grpe.empty())
        Chunk(area, "Grpe", Counted(spec.elements.size(), grpe));

    std::string& out = file.bytes;
    out = "AdxN";
    Put32(out, 16);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // File offset of the sample data: the 24-byte header, the chunks and the eight zero bytes
    // appended after them. It must change together with any of these sizes.
    Put32(out, static_cast<std::uint32_t>(24 + area.size() + 8));
    out += area;
    out.append(8, '\0');
    out += audio;
    return file;
}

// Steps from chunk to chunk by length instead of searching the text, so payload bytes that happen
// to spell an id within a chunk don't match.
std::size_t FindBankChunk(std::string const& bytes, char const* id)
{
    std::size_t at = 24;
    while (at + 8 <= bytes.size()) {
        if (bytes.compare(at, 4, id, 4) == 0)
            return at;
        // Each byte goes through unsigned char, since a plain char of 0x80 or more could be
        // negative and spread its sign over the higher bytes.
        std::uint32_t length = static_cast<unsigned char>(bytes[at + 4]) |
                               static_cast<unsigned char>(bytes[at + 5]) << 8 |
                               static_cast<unsigned char>(bytes[at + 6]) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 7])) << 24;
        // A length larger than the whole file ends the walk. Otherwise the position grows by at
        // least eight, even for length 0, so the loop ends.
        if (length > bytes.size())
            break;
        at += 8 + length;
    }
    return std::string::npos;
}

void PutBankU32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    // The offset is compared first so that the subtraction can't wrap below zero.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return;
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string MutateBank(std::string bytes, std::uint32_t seed)
{
    // The multiplier is odd, so different seeds start from different states. The added 1 gives
    // seed 0 a nonzero state; a xorshift generator never leaves zero.
    std::uint32_t x = seed * 2654435761u + 1u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    // The size is a divisor below, so an empty bank is returned as it is.
    if (bytes.empty())
        return bytes;
    static char const* const kIds[] = {"Afmt", "Msae", "Segm", "Cues", "Stat", "Trsn", "Rule", "Plst", "Grps", "Grpe"};
    static std::uint32_t const kValues[] = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 255, 256, 65536};
    switch (next() % 4) {
    case 0:  // flip bytes
        // The same bit can be drawn twice, which restores it.
        for (int i = 0; i < 4; ++i)
            bytes[next() % bytes.size()] ^= static_cast<char>(1u << (next() % 8));
        break;
    case 1:  // cut the tail
        // The new size is below the old one, so at least one byte goes and the result may be
        // empty.
        bytes.resize(next() % bytes.size());
        break;
    case 2: {  // a chunk's length
        // A chunk that isn't there leaves the bank unchanged. The npos test is needed because npos
        // + 4 wraps to 3, an offset PutBankU32 would accept.
        std::size_t at = FindBankChunk(bytes, kIds[next() % 10]);
        if (at != std::string::npos)
            PutBankU32(bytes, at + 4, kValues[next() % 10]);
        break;
    }
    default: {  // a word inside a chunk: counts, indexes, offsets
        std::size_t at = FindBankChunk(bytes, kIds[next() % 10]);
        // Word 0 is the count in a counted chunk. The word may lie beyond a short chunk: "Afmt"
        // has three words of payload, so word 3 hits the next chunk's id and word 4 its length.
        if (at != std::string::npos)
            PutBankU32(bytes, at + 8 + 4 * (next() % 8), kValues[next() % 10]);
        break;
    }
    }
    return bytes;
}

NativeBankSpec SampleBankSpec(int formatTag, int channels)
{
    NativeBankSpec spec;
    spec.formatTag = formatTag;
    spec.channels = channels;
    spec.sampleRate = 8000;
    spec.blockBytesPerChannel = 64;
    auto level = [channels](int frames, std::int16_t v) {
        return std::vector<std::int16_t>(static_cast<std::size_t>(frames) * channels, v);
    };
    spec.segments = {{level(400, 1000), {100, 300}}, {level(600, -2000), {}}, {level(300, 3000), {50}}};
    spec.states = {{"calm", 0}, {"fight", 1}};
    spec.rules = {{0, 6, 0, 1, 0.01f, 0.02f, 0.02f, 0.0f}, {1, 0, 0, 0, 0.0f, 0.0f, 0.01f, 0.0f}};
    // By record order these are the changes 0 to 0, 0 to 1 (with rule 0), 1 to 0 (with rule 1) and
    // 1 to 1.
    spec.transitions = {{0, -1, 0}, {0, 0, 1}, {1, 1, 0}, {1, -1, 0}};
    spec.playlists = {{0, -1}, {1, 2}};
    spec.groups = {{0, 0, 0, 1, -1}, {1, 0, 0, 1, -1}, {1, 1, -1, 1, -1}};
    // The writer gives these five elements the positions 0, 1, 0, 1, 2, as the count starts again
    // for playlist 1.
    spec.elements = {{0, 0, 0, 0, 0, 2, 1}, {0, 0, 2, 1, 1, 1, 1}, {1, 0, 1, 0, 0, 1, 1},
                     {1, 1, 2, 0, 0, 1, 3}, {1, 1, 0, 0, 0, 1, 1}};
    spec.extraChunks = {{"Note", "made by vnsound"}};
    return spec;
}

} // namespace vntools
