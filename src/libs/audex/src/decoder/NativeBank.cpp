/*
 * Loads a native bank: a 24-byte header, then an area of tagged chunks with the format, segments,
 * cues, states, transitions, rules and playlists. ParseNativeBank reads the area into memory,
 * hands each chunk to ParseChunk, completes the cue lists and lets CheckBank test the references
 * between tables. Chunk order matters where one table is checked against another while it is read:
 * cues follow segments, transitions follow states, groups and elements follow playlists. A failure
 * is logged through Fail and returns false with the bank partly filled, so such a bank must not be
 * played or parsed again.
 */
#include "audex/decoder/NativeBank.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/StreamInterface.h"
#include "vnf/base/ByteReader.h"
#include "vnf/base/FourCC.h"

namespace audex {

// Orders names by their bytes and puts the shorter first when one is a prefix of the other, so
// "ab" comes before "abc". memcmp compares unsigned bytes, which keeps the order independent of
// the signedness of char.
bool StringCompare::operator()(std::string const& a, std::string const& b) const
{
    size_t n = std::min(a.size(), b.size());
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c < 0;
    return a.size() < b.size();
}

namespace {

using vnf::FourCC;

// Banks are music, a few megabytes at most; the chunk area is their small part.
constexpr uint32_t kMaxChunkArea = 16u << 20;

// The constant false lets a check be written as a single return statement, also in the form ok()
// || Fail(...).
bool Fail(char const* why)
{
    Log(2, "Native bank refused: %s\n", why);
    return false;
}

// A record chunk: count, then count records of (length - 4) / count bytes each. Every record
// is copied over its default bytes, so shorter records keep the defaults of what they lack.
struct RecordChunk {
    int32_t count = 0;
    // Bytes of one record in the file, which may be more or fewer than the parser reads.
    uint32_t size = 0;
    // Stands at the next record; each call of Record moves it on by size bytes.
    vnf::ByteReader records;
};

// Splits a chunk into equal records. A length of 76 with a count of 3 gives 72 / 3 = 24 bytes
// each; at a length of 78 the 2 odd bytes are ignored.
bool OpenRecords(vnf::ByteReader& payload, uint32_t length, uint32_t maxSize, RecordChunk& out)
{
    if (length < 4)
        return Fail("record chunk without a count");
    out.count = payload.i32();
    if (out.count <= 0)
        return Fail("record chunk with no records");
    out.size = (length - 4) / static_cast<uint32_t>(out.count);
    // A count larger than the number of bytes behind it gives size 0 and is refused, so the tables
    // that callers size by count stay in proportion to the chunk.
    if (out.size == 0 || out.size > maxSize)
        return Fail("record size out of bounds");
    out.records = payload.sub(uint64_t{out.size} * static_cast<uint32_t>(out.count));
    if (!out.records.ok())
        return Fail("records run past their chunk");
    return true;
}

// Record i laid over defaults (a buffer of the in-memory record's size).
vnf::ByteReader Record(RecordChunk& c, unsigned char* defaults, size_t defaultSize)
{
    // A cue record of 32 bytes fills its 12-byte buffer and has 20 bytes skipped; one of 8 bytes
    // leaves the last 4 at their default.
    size_t n = std::min<size_t>(c.size, defaultSize);
    c.records.bytes(defaults, n);
    c.records.skip(c.size - n);
    return vnf::ByteReader(defaults, defaultSize);
}

// Writes the low byte first, so 1 becomes 1, 0, 0, 0 and -1 becomes four bytes of 255.
void PutI32(unsigned char* p, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

// Reads the whole chunk area; a short file fails without allocating what it claims.
bool ReadArea(StreamCursorInterface* stream, uint32_t size, std::vector<unsigned char>& area)
{
    // An area of 100000 bytes is read as 65536 + 34464, so the buffer is at most one piece ahead
    // of the data received.
    while (area.size() < size) {
        size_t piece = std::min<size_t>(size - area.size(), 65536);
        size_t at = area.size();
        area.resize(at + piece);
        int32_t got = stream->Read(area.data() + at, static_cast<int>(piece));
        if (got != static_cast<int32_t>(piece))
            return false;
    }
    return true;
}

// Stores one chunk in the bank, or returns false to refuse the whole bank. stateCount and
// havePlaylists carry over from earlier chunks what later ones depend on. payload covers this
// chunk alone, so bytes left unread here do not shift the next one.
bool ParseChunk(NativeBank& bank, uint32_t id, uint32_t length, vnf::ByteReader payload, int32_t& stateCount,
                bool& havePlaylists)
{
    NativeChunks& h = bank.chunks;
    if (id == FourCC("Afmt")) {
        // The fields below take 2 + 2 + 4 + 2 + 2 = 12 bytes, the last two of which are read and
        // dropped.
        if (length < 12)
            return Fail("format record too short");
        if (length > 12)
            return Fail("format record too long");
        h.fmtId = id;
        h.fmtSize = length;
        h.formatTag = payload.u16();
        h.channels = payload.u16();
        h.sampleRate = payload.u32();
        h.blockAlign = payload.u16();
        payload.u16();
        h.bitsPerSample = 16;
        return true;
    }
    if (id == FourCC("Msae")) {
        bank.hasFmtExtended = true;
        FmtExtendedInfos& x = bank.fmtExtended;
        x = FmtExtendedInfos{};
        x.cbSize = static_cast<uint16_t>(length);
        x.samplesPerBlock = payload.u16();
        int16_t numCoef = payload.i16();
        if (numCoef < 0 || numCoef > 256)
            return Fail("coefficient count out of bounds");
        x.numCoef = static_cast<uint16_t>(numCoef);
        for (int i = 0; i < numCoef; ++i) {
            x.coef[i][0] = payload.i16();
            x.coef[i][1] = payload.i16();
        }
        // Reads past the end are caught once here instead of at each read; 7 coefficient pairs
        // need 4 + 28 = 32 bytes.
        return payload.ok() || Fail("coefficients run past their chunk");
    }
    RecordChunk c;
    if (id == FourCC("Segm")) {
        // Rows are appended below, so a second table would leave count and records at odds.
        if (!bank.segments.records.empty())
            return Fail("second segment table");
        if (!OpenRecords(payload, length, 24, c))
            return false;
        bank.segments.count = c.count;
        bank.segmentCues.assign(static_cast<size_t>(c.count), {});
        for (int32_t i = 0; i < c.count; ++i) {
            unsigned char rec[24] = {};
            vnf::ByteReader r = Record(c, rec, sizeof rec);
            SegmentInfos s;
            s.byteOffset = r.u32();
            s.byteSize = r.u32();
            s.sampleCount = r.u32();
            for (uint32_t& w : s.unread)
                w = r.u32();
            bank.segments.records.push_back(s);
            // Each cue list opens with 0, the segment's start; explicit cues and then the implicit
            // ones are appended behind it.
            bank.segmentCues[static_cast<size_t>(i)].push_back(0);
        }
        return true;
    }
    if (id == FourCC("Cues")) {
        if (!OpenRecords(payload, length, 32, c))
            return false;
        for (int32_t i = 0; i < c.count; ++i) {
            // Only the first 12 bytes of a cue are used. The default segment of -1 makes a record
            // too short to name one fail the range check.
            unsigned char rec[12];
            PutI32(rec, -1);
            PutI32(rec + 4, -1);
            PutI32(rec + 8, 0);
            vnf::ByteReader r = Record(c, rec, sizeof rec);
            r.u32();
            int32_t segment = r.i32();
            int32_t frame = r.i32();
            // The segment count is the bound, so cues have to come after the segment table.
            if (segment < 0 || segment >= bank.segments.count)
                return Fail("cue of a segment the bank lacks");
            bank.segmentCues[static_cast<size_t>(segment)].push_back(frame);
        }
        return true;
    }
    if (id == FourCC("Stat")) {
        if (stateCount > 0)
            return Fail("second state table");
        if (!OpenRecords(payload, length, 32, c))
            return false;
        stateCount = c.count;
        bank.states.count = c.count;
        bank.states.playlists.assign(static_cast<size_t>(c.count), 0);
        for (int32_t i = 0; i < c.count; ++i) {
            // A record is 4 bytes of playlist index and 28 bytes of name. A missing index stays
            // -1, which reads as 4294967295 and is refused by CheckBank.
            unsigned char rec[32] = {};
            PutI32(rec, -1);
            vnf::ByteReader r = Record(c, rec, sizeof rec);
            bank.states.playlists[static_cast<size_t>(i)] = r.u32();
            auto name = r.bytes(28);
            // The name needs a zero byte within its 28 bytes, which leaves at most 27 for text.
            auto end = std::find(name.begin(), name.end(), 0);
            if (end == name.end())
                return Fail("state name without its end");
            // A repeated name keeps the index of its last state.
            bank.stateNames[std::string(name.begin(), end)] = i;
        }
        return true;
    }
    if (id == FourCC("Trsn")) {
        if (stateCount <= 0)
            return Fail("transitions before the states");
        if (!OpenRecords(payload, length, 32, c))
            return false;
        // One list per source state. A second transition chunk replaces the lists of the first.
        bank.transitions.assign(static_cast<size_t>(stateCount), {});
        for (int32_t i = 0; i < c.count; ++i) {
            unsigned char rec[16] = {};
            // A record too short for a rule index keeps -1, which CheckBank accepts.
            PutI32(rec + 8, -1);
            vnf::ByteReader r = Record(c, rec, sizeof rec);
            uint32_t from = r.u32();
            r.u32();
            TransitionParams t;
            t.ruleIndex = r.i32();
            t.resetPlaylist = r.i32();
            // from is unsigned, so one comparison also turns away negative values.
            if (from >= static_cast<uint32_t>(stateCount))
                return Fail("transition from a state the bank lacks");
            bank.transitions[from].push_back(t);
        }
        return true;
    }
    if (id == FourCC("Rule")) {
        if (!bank.rules.records.empty())
            return Fail("second rule table");
        if (!OpenRecords(payload, length, 36, c))
            return false;
        bank.rules.count = c.count;
        for (int32_t i = 0; i < c.count; ++i) {
            unsigned char rec[36] = {};
            vnf::ByteReader r = Record(c, rec, sizeof rec);
            TransitionRule t;
            t.positionMode = r.i32();
            t.syncPoint = r.i32();
            t.entryPoint = r.i32();
            t.exitPoint = r.i32();
            t.fadeInDuration = r.f32();
            t.fadeInEnd = r.f32();
            t.fadeOutDuration = r.f32();
            t.fadeOutOffset = r.f32();
            t.unread = r.u32();
            bank.rules.records.push_back(t);
        }
        return true;
    }
    if (id == FourCC("Plst")) {
        if (havePlaylists)
            return Fail("second playlist table");
        if (!OpenRecords(payload, length, 32, c))
            return false;
        havePlaylists = true;
        if (!bank.playlists.Init(c.count))
            return Fail("playlist table");
        for (int32_t i = 0; i < c.count; ++i) {
            unsigned char rec[8];
            // Records that end before loopCount get 1, not 0, as their loop count.
            PutI32(rec, 0);
            PutI32(rec + 4, 1);
            vnf::ByteReader r = Record(c, rec, sizeof rec);
            PlaylistInfos p;
            p.interleaveGroups = r.i32();
            p.loopCount = r.i32();
            bank.playlists.AddPlaylist(i, p);
        }
        return bank.playlists.IsValid() || Fail("playlists");
    }
    if (id == FourCC("Grps")) {
        if (!havePlaylists)
            return Fail("groups before the playlists");
        if (!OpenRecords(payload, length, 24, c))
            return false;
        for (int32_t i = 0; i < c.count; ++i) {
            unsigned char rec[24] = {};
            vnf::ByteReader r = Record(c, rec, sizeof rec);
            GroupInfos g;
            g.playlist = r.i32();
            g.unread = r.u32();
            g.selectMode = r.i32();
            g.noRepeatCount = r.i32();
            g.loopCount = r.i32();
            g.playCount = r.i32();
            // The playlists check the index themselves; IsValid is asked after each record so that
            // the first bad one stops the load.
            bank.playlists.AddGroup(g);
            if (!bank.playlists.IsValid())
                return Fail("group of a playlist the bank lacks");
        }
        return true;
    }
    if (id == FourCC("Grpe")) {
        if (!havePlaylists)
            return Fail("playlist elements before the playlists");
        if (!OpenRecords(payload, length, 32, c))
            return false;
        for (int32_t i = 0; i < c.count; ++i) {
            unsigned char rec[32] = {};
            vnf::ByteReader r = Record(c, rec, sizeof rec);
            PlaylistElementInfos e;
            e.playlist = r.i32();
            e.position = r.i32();
            e.group = r.i32();
            e.segment = r.i32();
            e.entryPoint = r.i32();
            e.exitPoint = r.i32();
            e.loopCount = r.i32();
            e.weight = r.i32();
            // The segment number is tested in CheckBank, where the segment table is complete
            // whatever the order of the chunks.
            bank.playlists.AddPlaylistElement(e);
            if (!bank.playlists.IsValid())
                return Fail("playlist element out of its playlist or group");
        }
        return true;
    }
    return true;  // unknown chunks are skipped by their length
}

// Completes each list to at least start, entry, exit and end. For 48000 frames a lone start
// becomes 0, 0, 47999, 47999; one explicit cue 1000 gives 0, 1000, 47999, 47999; cues 1000 and
// 40000 give 0, 1000, 40000, 47999. An empty segment gets -1 as its last frame.
void SetImplicitSegmentCues(NativeBank& bank)
{
    for (size_t n = 0; n < bank.segmentCues.size(); ++n) {
        auto& cues = bank.segmentCues[n];
        // Lengths past 2^30 frames are refused afterwards; clamp so the arithmetic stays defined.
        int32_t last = static_cast<int32_t>(std::min<uint32_t>(bank.segments.records[n].sampleCount, 1u << 30)) - 1;
        size_t k = cues.size();
        if (k == 1) {
            cues.push_back(0);
            cues.push_back(last);
            cues.push_back(last);
        } else if (k == 0 || k == 2) {
            cues.push_back(last);
            cues.push_back(last);
        } else {
            cues.push_back(last);
        }
    }
}

// What playback indexes without further checks must hold: every reference names something
// the bank has, and every cue lies inside its segment (a cue past the end would have the reads
// run into the next segment's data). Everything else plays: an entry cue after the exit cue
// gives passes without frames, which end; an empty segment or group, a playlist without groups
// or a bank without states has nothing to play and the track ends; the mixer resamples any rate.
bool CheckBank(NativeBank& bank, bool havePlaylists)
{
    NativeChunks const& h = bank.chunks;
    if (h.fmtId == 0)
        return Fail("no format record");
    if (h.channels == 0 || h.channels > 8)
        return Fail("unsupported channel count");
    // One second of output is counted in bytes of 32 bits (snapshots, rewinds).
    if (h.sampleRate == 0 || uint64_t{h.sampleRate} * h.channels * 2 > INT32_MAX)
        return Fail("unsupported sample rate");
    if (h.formatTag == 1 && h.blockAlign != 2u * h.channels)
        return Fail("PCM frame size does not match its channels");
    // An ADPCM block opens with a header for each channel, 4 bytes for IMA and 7 for MS. A smaller
    // MS block would also make the subtraction below negative.
    if ((h.formatTag == 17 && h.blockAlign < 4u * h.channels) ||
        (h.formatTag == 2 && h.blockAlign < 7u * h.channels))
        return Fail("ADPCM block too small for its channels");
    if (h.formatTag == 2) {
        if (!bank.hasFmtExtended || bank.fmtExtended.numCoef == 0)
            return Fail("MS ADPCM without its coefficients");
        // Each byte after the headers holds two samples and each header two more: a stereo block
        // of 1024 bytes gives (1024 - 14) * 2 / 2 + 2 = 1012 frames.
        int framesPerBlock = (h.blockAlign - 7 * h.channels) * 2 / h.channels + 2;
        if (bank.fmtExtended.samplesPerBlock != framesPerBlock)
            return Fail("MS ADPCM samples per block differ from what its blocks hold");
    }
    if (bank.segments.count <= 0)
        return Fail("no segments");
    for (size_t n = 0; n < bank.segmentCues.size(); ++n) {
        uint32_t frames = bank.segments.records[n].sampleCount;
        // The limit matches the clamp in SetImplicitSegmentCues, so a length that was clamped
        // there does not get through.
        if (frames >= (1u << 30))
            return Fail("segment too long");
        int32_t length = static_cast<int32_t>(frames);
        auto const& cues = bank.segmentCues[n];
        // An empty segment has only its implicit cues: start, entry 0, exit and end -1.
        if (length == 0 && cues == std::vector<int32_t>{0, 0, -1, -1})
            continue;
        // A segment of 48000 frames admits cues 0 to 47999. One of 0 frames with another cue list
        // than the above fails on its first cue, 0.
        for (int32_t cue : cues)
            if (cue < 0 || cue >= length)
                return Fail("cue outside its segment");
    }
    // Without a playlist chunk the count is 0 and a bank with states is refused.
    int32_t playlists = havePlaylists ? bank.playlists.GetNbPlaylists() : 0;
    for (uint32_t p : bank.states.playlists)
        if (p >= static_cast<uint32_t>(playlists))
            return Fail("state of a playlist the bank lacks");
    for (auto const& list : bank.transitions)
        for (TransitionParams const& t : list)
            if (t.ruleIndex >= bank.rules.count)
                return Fail("transition to a rule the bank lacks");
    for (int32_t i = 0; i < playlists; ++i) {
        NativePlaylist const* p = bank.playlists.GetPlaylist(i);
        if (!p)
            return Fail("playlist missing");
        for (PlaylistElement const& e : p->elements)
            if (e.segment < 0 || e.segment >= bank.segments.count)
                return Fail("playlist element of a segment the bank lacks");
        for (int g = 0; g < p->GroupCount(); ++g) {
            SegmentGroup const* group = p->Group(g);
            if (!group)
                return Fail("group missing");
            // Both kinds of group refer to elements by position; collecting the positions first
            // lets one loop check them.
            std::vector<int32_t> positions;
            if (auto const* s = dynamic_cast<SequentialGroup const*>(group))
                positions = s->elements;
            else if (auto const* r = dynamic_cast<RandomGroup const*>(group))
                for (RandomGroupElement const& e : r->candidates)
                    positions.push_back(e.position);
            for (int32_t pos : positions)
                if (pos < 0 || pos >= p->ElementCount())
                    return Fail("group entry outside its playlist");
        }
    }
    return true;
}

} // namespace

bool ParseNativeBank(StreamCursorInterface* stream, NativeBank& bank)
{
    if (!stream)
        return Fail("no stream");
    if (stream->Tell() != 0 && stream->Seek(0, 0) != 0)
        return Fail("cannot seek to its start");
    unsigned char head[24];
    if (stream->Read(head, 8) != 8)
        return Fail("too short");
    vnf::ByteReader hr(head, 8);
    bank.chunks.magic = hr.u32();
    bank.chunks.headerSize = hr.u32();
    if (bank.chunks.magic != FourCC("AdxN"))
        return Fail("not a native bank");
    if (bank.chunks.headerSize != 16)
        return Fail("header size is not 16");
    if (stream->Read(head + 8, 16) != 16)
        return Fail("header cut short");
    hr = vnf::ByteReader(head + 8, 16);
    for (uint32_t& w : bank.chunks.headerWords)
        w = hr.u32();
    bank.chunks.audioDataOffset = hr.u32();
    // Computed in 64 bits so that a small offset turns negative instead of wrapping. An offset of
    // 1056 gives 1056 - 16 - 16 = 1024 bytes, read from byte 24 on.
    int64_t areaSize = int64_t{bank.chunks.audioDataOffset} - bank.chunks.headerSize - 16;
    if (areaSize <= 0)
        return Fail("empty chunk area");
    if (areaSize > kMaxChunkArea)
        return Fail("chunk area too large");
    std::vector<unsigned char> area;
    if (!ReadArea(stream, static_cast<uint32_t>(areaSize), area))
        return Fail("chunk area cut short");
    vnf::ByteReader walk(area.data(), area.size());
    int32_t stateCount = 0;
    bool havePlaylists = false;
    // A trailing piece too short for a chunk frame is what the layout leaves before the samples.
    while (walk.remaining() >= 8) {
        uint32_t id = walk.u32();
        uint32_t length = walk.u32();
        // Takes the chunk's bytes out of walk in one go, so the next header is found by length,
        // whatever ParseChunk leaves unread.
        vnf::ByteReader payload = walk.sub(length);
        if (!payload.ok())
            return Fail("chunk runs past the chunk area");
        if (!ParseChunk(bank, id, length, payload, stateCount, havePlaylists))
            return false;
    }
    // Has to wait for the last chunk, as cues may be spread over several, and has to precede
    // CheckBank, which expects the completed lists.
    SetImplicitSegmentCues(bank);
    if (!CheckBank(bank, havePlaylists))
        return false;
    // A change for which the bank has no entry is made without a rule.
    bank.transitions.resize(static_cast<size_t>(bank.states.count));
    return true;
}

} // namespace audex
