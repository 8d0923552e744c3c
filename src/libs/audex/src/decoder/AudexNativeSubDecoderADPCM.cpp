/*
 * Plays ADPCM segments by decoding whole blocks into three shared PCM buffers. A playing slot
 * holds the index of one buffer; reads copy frames out of it and decode the next block when it
 * runs dry. A seek becomes a block start plus an offset inside that decoded block. With a null
 * destination the same path runs on computed frame counts, so positions advance without stream
 * access, and the slots are marked to reload afterwards. The IMA and MS variants check the format,
 * call Allocate and supply the decoding and frame counting of one block.
 */
#include "audex/decoder/AudexNativeSubDecoderADPCM.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/StreamInterface.h"

namespace audex {

AudexNativeSubDecoderADPCM::AudexNativeSubDecoderADPCM(StreamCursorInterface* streamCursor,
                                                       NativeBank const& bank, NativePlaylistsManager* playlists)
    : AudexNativeSubDecoder(streamCursor, bank, playlists)
{
}

// Called by the derived constructors after their format checks, so channels is not zero here. The
// methods that divide by samplesPerBlock test it first.
bool AudexNativeSubDecoderADPCM::Allocate(int framesPerBlock)
{
    if (framesPerBlock <= 0) {
        DisableFormat();
        return false;
    }
    samplesPerBlock = framesPerBlock;
    mBlock.assign(blockAlign, 0);
    // A block never decodes to more than two frames per byte and channel.
    size_t samples = (size_t{blockAlign} * 2 / channels + 2) * channels;
    // Sized from the bytes, not from framesPerBlock, so a bank that states a wrong block length
    // cannot make a decode outgrow the buffer. With blockAlign 1024 and two channels this gives
    // (1024 + 2) * 2 = 2052 samples.
    for (DecodingBuffer& b : mBuffers)
        b.frames.assign(samples, 0);
    return true;
}

void AudexNativeSubDecoderADPCM::Reset()
{
    // The old samples may stay, because framesInBuffer at zero already makes the next read decode
    // a fresh block.
    for (DecodingBuffer& b : mBuffers) {
        b.framesInBuffer = 0;
        b.readIndex = 0;
        b.inUse = false;
    }
    AudexNativeSubDecoder::Reset();
}

// Rounds down to the start of the block that holds the frame. With 1017 frames per block and
// blockAlign 1024, frame 2500 is in block 2 and gives byte 2048. An overflowing result saturates,
// and DecodeBlock then treats it as past the segment's data.
uint32_t AudexNativeSubDecoderADPCM::GetBytePositionFromSampleOffset(uint32_t frame) const
{
    if (samplesPerBlock <= 0)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frame / static_cast<uint32_t>(samplesPerBlock)} * blockAlign,
                                                    UINT32_MAX));
}

// Claims the first free buffer and empties it, or returns -1 when all three are taken, which
// callers handle as a failed seek or read.
int AudexNativeSubDecoderADPCM::GetDecodingBuffer()
{
    for (int i = 0; i < 3; ++i) {
        if (!mBuffers[static_cast<size_t>(i)].inUse) {
            mBuffers[static_cast<size_t>(i)].inUse = true;
            mBuffers[static_cast<size_t>(i)].framesInBuffer = 0;
            mBuffers[static_cast<size_t>(i)].readIndex = 0;
            return i;
        }
    }
    return -1;
}

// An index of -1, as held by a slot without a buffer, is ignored. Only the buffer changes: the
// slot's bufferIndex keeps its value even though another slot may claim the buffer next.
void AudexNativeSubDecoderADPCM::ReleaseDecodingBuffer(int index)
{
    if (index < 0 || index > 2)
        return;
    DecodingBuffer& b = mBuffers[static_cast<size_t>(index)];
    b.inUse = false;
    b.framesInBuffer = 0;
    b.readIndex = 0;
}

// Handles the one block at s.bytePosition and moves bytePosition past it. samplePosition is left
// alone and must equal the block's first frame on entry, as the count returned is clipped against
// it. Zero means end of data or a failed read.
int AudexNativeSubDecoderADPCM::DecodeBlock(SegmentState& s, DecodingBuffer& b, bool emulate)
{
    SegmentInfos const* seg = Segment(s.segment);
    if (!seg || s.bytePosition >= seg->byteSize || !streamCursor)
        return 0;
    // The last block may be short: at byte 2048 of a 2500 byte segment only 452 bytes remain.
    int bytes = static_cast<int>(std::min<uint32_t>(blockAlign, seg->byteSize - s.bytePosition));
    int frames = 0;
    if (emulate) {
        // FramesInBlock has to agree with what DecodeBytes would return, or positions after
        // emulation would differ from those of real playback.
        frames = FramesInBlock(bytes);
    } else {
        int64_t at = SegmentStart(s) + s.bytePosition;
        // The cursor takes int offsets, so a larger one is refused before the cast can change it.
        if (at > INT_MAX)
            return 0;
        // The slots share one cursor, so another slot's read may have moved it since this slot's
        // last block.
        if (streamCursor->Tell() != at && streamCursor->Seek(static_cast<int>(at), 0) != 0)
            return 0;
        bytes = streamCursor->Read(mBlock.data(), bytes);
        if (bytes <= 0)
            return 0;
        frames = DecodeBytes(mBlock.data(), bytes, b.frames.data());
    }
    s.bytePosition += static_cast<uint32_t>(bytes);
    // Drops frames decoded beyond the segment's sampleCount. With 2500 frames in the segment and a
    // block starting at 2034, at most 466 of its frames are kept.
    int64_t left = int64_t{seg->sampleCount} - s.samplePosition;
    return static_cast<int>(std::clamp<int64_t>(frames, 0, std::max<int64_t>(left, 0)));
}

// Reloads the block around samplePosition and places the read index inside it. For position 2500
// with 1017 frames per block, blockStart is 2034, the block is decoded from its start and
// readIndex becomes 466.
void AudexNativeSubDecoderADPCM::SetDecodingBufferToSegmentPosition(SegmentState& s, bool emulate)
{
    if (s.bufferIndex < 0 || samplesPerBlock <= 0)
        return;
    DecodingBuffer& b = mBuffers[static_cast<size_t>(s.bufferIndex)];
    int32_t const position = std::max(s.samplePosition, 0);
    int32_t const blockStart = position - position % samplesPerBlock;
    // Set to the block start only while DecodeBlock runs, since that measures the remaining frames
    // from here; the real position is put back below.
    s.samplePosition = blockStart;
    s.bytePosition = GetBytePositionFromSampleOffset(static_cast<uint32_t>(blockStart));
    b.framesInBuffer = DecodeBlock(s, b, emulate);
    // If the decode gave nothing, this makes readIndex zero and the buffer simply counts as empty.
    b.readIndex = std::min(position - blockStart, b.framesInBuffer);
    s.samplePosition = position;
}

// Decodes the target block at once, which is why resync can be cleared. A negative frame means the
// slot's loopStart. A frame equal to sampleCount is accepted, and the next read then returns zero.
int AudexNativeSubDecoderADPCM::Seek(int frame, SegmentState* slot)
{
    SegmentInfos const* seg = Segment(slot->segment);
    if (!seg || samplesPerBlock <= 0)
        return -1;
    if (frame < 0)
        frame = slot->loopStart;
    if (static_cast<uint32_t>(frame) > seg->sampleCount) {
        Log(4, "%s\n", "Decoder seek failed : position is outside stream");
        return -1;
    }
    if (slot->bufferIndex < 0)
        slot->bufferIndex = GetDecodingBuffer();
    if (slot->bufferIndex < 0)
        return -1;
    slot->samplePosition = frame;
    SetDecodingBufferToSegmentPosition(*slot, false);
    slot->resync = false;
    return 0;
}

// Returns at most the rest of the current block, so a caller wanting more has to call again. With
// readIndex 466 of 1017, a request for 1000 frames yields 551. A null dst moves the positions
// without copying.
int AudexNativeSubDecoderADPCM::ReadFrames(int16_t* dst, int frames, SegmentState& s)
{
    if (samplesPerBlock <= 0)
        return 0;
    if (s.bufferIndex < 0) {
        s.bufferIndex = GetDecodingBuffer();
        // A newly claimed buffer is empty, so the block must be found again from samplePosition.
        s.resync = true;
        if (s.bufferIndex < 0)
            return 0;
    }
    bool const emulate = dst == nullptr;
    DecodingBuffer& b = mBuffers[static_cast<size_t>(s.bufferIndex)];
    if (s.resync) {
        SetDecodingBufferToSegmentPosition(s, emulate);
        s.resync = false;
    }
    // Once the buffer is used up, samplePosition stands at the start of the next block, which is
    // what DecodeBlock expects.
    if (b.readIndex >= b.framesInBuffer) {
        b.framesInBuffer = DecodeBlock(s, b, emulate);
        b.readIndex = 0;
        if (b.framesInBuffer <= 0)
            return 0;
    }
    int n = std::min(frames, b.framesInBuffer - b.readIndex);
    if (dst)
        std::memcpy(dst, b.frames.data() + static_cast<size_t>(b.readIndex) * channels,
                    static_cast<size_t>(n) * channels * sizeof(int16_t));
    b.readIndex += n;
    s.samplePosition += n;
    return n;
}

// Only sets the flag; the stream is read when ReadFrames next runs for the slot.
void AudexNativeSubDecoderADPCM::AfterEmulation()
{
    // The buffers were not filled while emulating: playing slots reload at their positions.
    for (SegmentState* s : {&dying, &old, &current})
        if (s->playStatus >= k_nSegmentPlaying)
            s->resync = true;
}

void AudexNativeSubDecoderADPCM::GetState(NativeSubDecoderState& snapshot) const
{
    AudexNativeSubDecoder::GetState(snapshot);
    for (size_t i = 0; i < 3; ++i)
        snapshot.buffersInUse[i] = mBuffers[i].inUse;
}

void AudexNativeSubDecoderADPCM::SetState(NativeSubDecoderState const& snapshot)
{
    // Runs first, because AfterEmulation below goes by the slots' playStatus.
    AudexNativeSubDecoder::SetState(snapshot);
    for (size_t i = 0; i < 3; ++i) {
        mBuffers[i].inUse = snapshot.buffersInUse[i];
        mBuffers[i].framesInBuffer = 0;
        mBuffers[i].readIndex = 0;
    }
    // Buffer contents are not saved: every playing slot reloads at its saved position.
    AfterEmulation();
}

AudexNativeSubDecoderIMAADPCM::AudexNativeSubDecoderIMAADPCM(StreamCursorInterface* streamCursor,
                                                             NativeBank const& bank, NativePlaylistsManager* playlists)
    : AudexNativeSubDecoderADPCM(streamCursor, bank, playlists)
{
    if (channels == 0 || channels > 8 || blockAlign < 4u * channels) {
        DisableFormat();
        return;
    }
    // Each channel has a 4 byte header that also carries its first sample, hence the extra frame
    // in the Allocate call. A 1024 byte stereo block has 2032 nibbles, so 1016 + 1 = 1017 frames.
    // The check above keeps the subtraction from going negative.
    int const nibbles = (blockAlign - 4 * channels) * 2;
    if (nibbles % channels != 0)
        Log(3, "Block size of adpcm is not compatible with %d channels, may cause seek issues\n", channels);
    Allocate(nibbles / channels + 1);
}

int AudexNativeSubDecoderIMAADPCM::DecodeBytes(unsigned char const* block, int bytes, int16_t* out)
{
    return DecodeImaBlock(block, bytes, channels, mStates, out);
}

// Data comes in groups of 4 bytes per channel, each giving 8 frames, and an incomplete group
// counts for nothing. A stereo block cut to 452 bytes gives 1 + 8 * 55 = 441 frames.
int AudexNativeSubDecoderIMAADPCM::FramesInBlock(int bytes) const
{
    int const header = 4 * channels;
    return bytes < header ? 0 : 1 + 8 * ((bytes - header) / header);
}

AudexNativeSubDecoderMSADPCM::AudexNativeSubDecoderMSADPCM(StreamCursorInterface* streamCursor,
                                                           NativeBank const& bank, NativePlaylistsManager* playlists)
    : AudexNativeSubDecoderADPCM(streamCursor, bank, playlists)
{
    // Block decoding keeps predictor state for mono and stereo only.
    if ((channels != 1 && channels != 2) || blockAlign < 7u * channels || !bank.hasFmtExtended) {
        if (channels > 2)
            Log(3, "%s\n", "Only mono and stereo files are presently supported for MS-ADPCM format");
        DisableFormat();
        return;
    }
    if (((blockAlign - 7 * channels) * 2) % channels != 0)
        Log(3, "Block size of adpcm is not compatible with %d channels, may cause seek issues\n", channels);
    // The block length comes from the bank's extended format instead of being computed, so that
    // data is required above. Allocate disables the format if the value is not positive.
    Allocate(bank.fmtExtended.samplesPerBlock);
}

int AudexNativeSubDecoderMSADPCM::DecodeBytes(unsigned char const* block, int bytes, int16_t* out)
{
    return DecodeMsBlock(block, bytes, channels, bank.fmtExtended.coef, bank.fmtExtended.numCoef, out);
}

// The 7 byte header of each channel holds two samples, and each later byte holds two more. A mono
// block of 256 bytes gives 249 * 2 + 2 = 500 frames.
int AudexNativeSubDecoderMSADPCM::FramesInBlock(int bytes) const
{
    int const header = 7 * channels;
    return bytes < header ? 0 : (bytes - header) * 2 / channels + 2;
}

} // namespace audex
