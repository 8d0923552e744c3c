/*
 * Plays uncompressed wave data by reading from the stream straight into the caller's buffer, with
 * no buffer of its own. The sound may be spread over a list of data chunks, which Decode and Seek
 * walk with GoToNextDataChunk. mPosition counts frames over the whole sound, while consumed counts
 * bytes within the current chunk, and the two must move together. The constructor fills
 * trackParams only for a header whose sizes agree, and Decode and HasData do nothing without a
 * positive frame count.
 */
#include "audex/decoder/AudexMSWavSubDecoderPCM.h"

#include <algorithm>
#include <climits>

#include "audex/core/AudexLog.h"
#include "audex/core/StreamInterface.h"

namespace audex {

AudexMSWavSubDecoderPCM::AudexMSWavSubDecoderPCM(StreamCursorInterface* streamCursor,
                                                 WaveChunk const* waveHeader)
    : AudexMSWavSubDecoder(streamCursor, waveHeader)
{
    WaveChunk const& h = *waveHeader;
    // A header without a frame size would divide by zero below and in every seek.
    if (h.channels == 0 || h.bitsPerSample < 8 || h.blockAlign == 0)
        return;
    // Frames are delivered and counted by blockAlign but sized by channels x bits: when the two
    // disagree, calls return part-frames.
    if (h.bitsPerSample % 8 != 0 || h.blockAlign != uint32_t{h.channels} * (h.bitsPerSample / 8u)) {
        Log(3, "PCM block size %u does not match %u channels of %u bits\n", unsigned{h.blockAlign},
            unsigned{h.channels}, unsigned{h.bitsPerSample});
        return;
    }
    // 64 bits, since several chunk sizes of 32 bits each may add up to more.
    uint64_t bytes = 0;
    for (DataNode const* n = h.dataChunks; n; n = n->next)
        bytes += n->size;
    // A trailing part-frame is not counted: 1003 bytes of 16-bit stereo are 250 frames.
    uint64_t frames = bytes / (uint64_t{h.channels} * (h.bitsPerSample / 8u));
    trackParams.numChannels = h.channels;
    trackParams.samplingRate = static_cast<int32_t>(std::min<uint32_t>(h.sampleRate, INT32_MAX));
    trackParams.bitsPerSample = h.bitsPerSample;
    trackParams.numSamples = static_cast<int32_t>(std::min<uint64_t>(frames, INT32_MAX));
    GoToNextDataChunk();
}

// Fills the buffer across chunk ends and, when looping, across the end of the sound. Returns the
// bytes written, which is less than asked at the end or on a failed read.
int AudexMSWavSubDecoderPCM::Decode(void* dst, int bytes)
{
    if (!streamCursor || !dst || trackParams.numSamples <= 0 || bytes <= 0)
        return 0;
    uint32_t const blockAlign = waveHeader->blockAlign;
    uint32_t const numSamples = static_cast<uint32_t>(trackParams.numSamples);
    unsigned char* out = static_cast<unsigned char*>(dst);
    // The previous call may have stopped exactly at the end of a chunk without moving on.
    if (currentChunk && consumed >= currentChunkSize)
        GoToNextDataChunk();
    // Whole frames only: with 4-byte frames, a request for 1023 bytes becomes 1020.
    bytes -= static_cast<int>(static_cast<uint32_t>(bytes) % blockAlign);
    if (bytes <= 0)
        return 0;
    int written = 0;
    int idleRestarts = 0;  // restarts that produced nothing: the data holds no whole frame
    while (written < bytes) {
        if (currentChunk && consumed < currentChunkSize) {
            int want = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(bytes - written),
                                                           currentChunkSize - consumed));
            int n = streamCursor->Read(out + written, want);
            if (n <= 0)
                return written;
            consumed += static_cast<uint32_t>(n);
            written += n;
            mPosition += static_cast<uint32_t>(n) / blockAlign;
            idleRestarts = 0;
        }
        bool restart = false;
        // The frame count is tested before the chunk's end, so the sound stops at numSamples even
        // if the chunk has bytes left over.
        if (mPosition >= numSamples) {
            if (!loop)
                return written;
            restart = true;
        } else if (!currentChunk || consumed >= currentChunkSize) {
            // The buffer is full; stepping to the next chunk is left to the start of the next
            // call.
            if (written >= bytes)
                break;
            GoToNextDataChunk();
            if (!currentChunk) {
                if (!loop) {
                    // The chunks ran out before the promised frame count. Moving the position to
                    // the end makes HasData report false instead of asking for more for ever.
                    mPosition = numSamples;
                    return written;
                }
                restart = true;
            }
        }
        // Any successful read resets the counter, so only a second restart in a row without a
        // single byte ends the call.
        if (restart && (Seek(0) != 0 || ++idleRestarts > 1))
            return written;
    }
    return written;
}

// Starts again at the first chunk and subtracts whole chunks until the frame falls inside one.
// With chunks of 100 and 50 frames, frame 120 becomes frame 20 of the second. A frame on a
// boundary lands at the start of the following chunk, and the position just past the end is
// accepted.
int AudexMSWavSubDecoderPCM::Seek(unsigned int frame)
{
    if (frame > static_cast<uint32_t>(std::max(trackParams.numSamples, 0))) {
        Log(4, "%s\n", "Decoder seek failed : position is outside stream");
        return -1;
    }
    uint32_t const blockAlign = waveHeader->blockAlign;
    mPosition = 0;
    currentChunk = nullptr;
    GoToNextDataChunk();
    if (frame == 0 || !currentChunk)
        return 0;
    while (frame >= currentChunkSize / blockAlign) {
        uint32_t chunkFrames = currentChunkSize / blockAlign;
        mPosition += chunkFrames;
        frame -= chunkFrames;
        GoToNextDataChunk();
        if (frame == 0 || !currentChunk)
            return 0;
    }
    int64_t skip = int64_t{frame} * blockAlign;
    // Relative to the current place, which GoToNextDataChunk has left at the start of the chunk's
    // data.
    if (streamCursor->Seek(static_cast<int>(skip), 1) != 0)
        return -1;
    mPosition += frame;
    consumed = static_cast<uint32_t>(skip);
    return 0;
}

// When a looping sound has reached its end, asking rewinds it, so the call can move the stream.
bool AudexMSWavSubDecoderPCM::HasData()
{
    if (!streamCursor || trackParams.numSamples <= 0)
        return false;
    if (mPosition < static_cast<uint32_t>(trackParams.numSamples))
        return true;
    if (!loop || Seek(0) != 0)
        return false;
    return mPosition < static_cast<uint32_t>(trackParams.numSamples);
}

} // namespace audex
