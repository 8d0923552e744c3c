/*
 * Plays uncompressed 16-bit segments by reading from the stream straight into the caller's buffer.
 * Every frame takes blockAlign bytes, so byte and sample positions convert by one multiplication
 * or division. Each slot keeps its own position, and a read moves the shared cursor there first if
 * needed. A null destination advances the position without touching the stream.
 */
#include "audex/decoder/AudexNativeSubDecoderPCM.h"

#include <algorithm>
#include <climits>

#include "audex/core/AudexLog.h"
#include "audex/core/StreamInterface.h"

namespace audex {

AudexNativeSubDecoderPCM::AudexNativeSubDecoderPCM(StreamCursorInterface* streamCursor, NativeBank const& bank,
                                                   NativePlaylistsManager* playlists)
    : AudexNativeSubDecoder(streamCursor, bank, playlists)
{
    // Accepts two bytes per sample only, so stereo needs a blockAlign of 4. This also keeps zero
    // out of the divisions by blockAlign below.
    if (channels == 0 || channels > 8 || blockAlign != 2u * channels)
        DisableFormat();
}

uint32_t AudexNativeSubDecoderPCM::GetBytePositionFromSampleOffset(uint32_t frame) const
{
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frame} * blockAlign, UINT32_MAX));
}

// The slot's positions change only after the cursor has moved, so a failed seek leaves them as
// they were. Stereo frame 1000 lies 4000 bytes into the segment.
int AudexNativeSubDecoderPCM::Seek(int frame, SegmentState* slot)
{
    SegmentInfos const* seg = Segment(slot->segment);
    if (!seg || !streamCursor)
        return -1;
    if (frame < 0)
        frame = slot->loopStart;
    if (static_cast<uint32_t>(frame) > seg->sampleCount) {
        Log(4, "%s\n", "Decoder seek failed : position is outside stream");
        return -1;
    }
    int64_t target = SegmentStart(*slot) + int64_t{frame} * blockAlign;
    if (target > INT_MAX)
        return -1;
    int result = streamCursor->Seek(static_cast<int>(target), 0);
    if (result == 0) {
        slot->samplePosition = frame;
        slot->bytePosition = static_cast<uint32_t>(int64_t{frame} * blockAlign);
    }
    return result;
}

int AudexNativeSubDecoderPCM::ReadFrames(int16_t* dst, int frames, SegmentState& s)
{
    SegmentInfos const* seg = Segment(s.segment);
    if (!seg || !streamCursor || s.bytePosition >= seg->byteSize)
        return 0;
    // Never past the segment's own data, whatever its cues say.
    uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{static_cast<uint32_t>(frames)} * blockAlign,
                                                              seg->byteSize - s.bytePosition));
    // Keeps whole frames only: with 10 bytes left in stereo, 8 are read.
    bytes -= bytes % blockAlign;
    if (bytes == 0)
        return 0;
    if (dst) {
        int64_t at = SegmentStart(s) + s.bytePosition;
        if (at > INT_MAX)
            return 0;
        if (streamCursor->Tell() != at && streamCursor->Seek(static_cast<int>(at), 0) != 0)
            return 0;
        // The bytes are converted in place. Going upwards works because each sample overwrites
        // just the two bytes it was made from.
        auto* raw = reinterpret_cast<unsigned char*>(dst);
        int32_t got = streamCursor->Read(raw, static_cast<int>(bytes));
        if (got <= 0)
            return 0;
        // A short read is cut to whole frames: 4099 bytes in stereo count as 4096. The next call
        // finds the cursor off position and seeks back to the start of the split frame.
        bytes = static_cast<uint32_t>(got) - static_cast<uint32_t>(got) % blockAlign;
        // Samples are little-endian in the bank.
        for (uint32_t i = 0; i < bytes / 2; ++i)
            dst[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    }
    s.bytePosition += bytes;
    int n = static_cast<int>(bytes / blockAlign);
    // Derived from bytePosition, so the two cannot drift apart.
    s.samplePosition = static_cast<int32_t>(s.bytePosition / blockAlign);
    return n;
}

} // namespace audex
