/*
 * Plays ADPCM wave data by decoding one block at a time into a buffer and handing out frames from
 * it. The IMA and MS constructors check the header, allocate the buffers and fill trackParams; one
 * that refuses its header returns before allocating, and Decode, Seek and HasData give up when
 * there is no decode buffer. Decode refills through the subclass's DecodeBlock, which pulls its
 * bytes with ReadBlock. consumed counts bytes taken from the data chunk, mPosition counts frames
 * delivered, and mReadIndex and mFramesInBuffer mark what is left of the decoded block. Just the
 * first data chunk is played.
 */
#include "audex/decoder/AudexMSWavSubDecoderADPCM.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamInterface.h"

namespace audex {

namespace {

// blockAlign must not be 0; both constructors have compared it with the header size before they
// call this. A partial last block that holds at least its headers adds one frame: 1000 bytes in
// blocks of 256 with 505 frames each give 3 * 505 + 1 = 1516.
uint32_t FramesInData(WaveChunk const& h, uint32_t headerBytes, uint32_t framesPerBlock)
{
    // The frame count of a file without a fact chunk: every block of the first data chunk.
    uint32_t size = h.dataChunks ? h.dataChunks->size : 0;
    uint64_t frames = uint64_t{size / h.blockAlign} * framesPerBlock;
    uint32_t rest = size % h.blockAlign;
    if (rest >= headerBytes)
        frames += framesPerBlock == 0 ? 0 : 1;
    return static_cast<uint32_t>(std::min<uint64_t>(frames, INT32_MAX));
}

} // namespace

AudexMSWavSubDecoderADPCM::AudexMSWavSubDecoderADPCM(StreamCursorInterface* streamCursor,
                                                     WaveChunk const* waveHeader)
    : AudexMSWavSubDecoder(streamCursor, waveHeader)
{
}

AudexMSWavSubDecoderADPCM::~AudexMSWavSubDecoderADPCM()
{
    AudexFree(mDecodeBuffer);
    AudexFree(mBlockBuffer);
}

// One block byte holds two nibbles, each of which becomes a 2-byte sample, so four times the block
// size is enough; the headers take more bytes than the samples they yield. A mono IMA block of 256
// bytes makes 505 samples, 1010 bytes out of 1024.
bool AudexMSWavSubDecoderADPCM::AllocateBuffers()
{
    size_t blockAlign = waveHeader->blockAlign;
    mDecodeBuffer = static_cast<int16_t*>(AudexAlloc(blockAlign * 4, AUDEX_MEM_DEFAULT));
    mBlockBuffer = static_cast<unsigned char*>(AudexAlloc(blockAlign, AUDEX_MEM_DEFAULT));
    return mDecodeBuffer && mBlockBuffer;
}

// Fetches the next block into mBlockBuffer and returns its byte count, or 0 at the end of the
// chunk or on a failed read. The request is cut to what the chunk still holds, so a short last
// block does not run on into whatever follows it in the file.
int AudexMSWavSubDecoderADPCM::ReadBlock()
{
    if (!currentChunk || consumed >= currentChunkSize)
        return 0;
    int want = static_cast<int>(std::min<uint32_t>(waveHeader->blockAlign, currentChunkSize - consumed));
    int n = streamCursor->Read(mBlockBuffer, want);
    if (n <= 0)
        return 0;
    // Advances by what really arrived, which may be less than was asked for.
    consumed += static_cast<uint32_t>(n);
    return n;
}

// Copies whole frames until the request is met, the sound ends or a block fails, and returns the
// bytes written. A request that is not a multiple of the frame size is rounded down.
int AudexMSWavSubDecoderADPCM::Decode(void* dst, int bytes)
{
    int const channels = trackParams.numChannels;
    if (!streamCursor || !mDecodeBuffer || channels <= 0 || !dst)
        return 0;
    uint32_t const numSamples = static_cast<uint32_t>(trackParams.numSamples);
    int const wanted = bytes / (channels * 2);
    if (wanted <= 0)
        return 0;
    int16_t* out = static_cast<int16_t*>(dst);
    int copied = 0;
    while (copied < wanted) {
        if (mReadIndex >= mFramesInBuffer) {
            // DecodeBlock subtracts mPosition from the frame count in unsigned arithmetic, so it
            // must not be called with the position beyond the end.
            int frames = mPosition < numSamples ? DecodeBlock(mDecodeBuffer) : 0;
            mReadIndex = 0;
            mFramesInBuffer = frames > 0 ? frames : 0;
            if (frames <= 0) {
                // Tells two cases apart: data that ran out before the promised frame count may
                // loop, while a block that failed with data still left ends the call.
                bool dataUsedUp = !currentChunk || consumed >= currentChunkSize;
                if (!dataUsedUp || mPosition >= numSamples)
                    break;
                Log(4, "Reached end of file but still waiting for samples, missing : %d\n",
                    static_cast<int>(numSamples - mPosition));
                // Finished early: loop or stop as at the end.
                if (!loop || Seek(0) != 0 || mFramesInBuffer <= 0)
                    break;
                continue;
            }
        }
        int n = std::min(mFramesInBuffer - mReadIndex, wanted - copied);
        std::memcpy(out + static_cast<size_t>(copied) * channels,
                    mDecodeBuffer + static_cast<size_t>(mReadIndex) * channels,
                    static_cast<size_t>(n) * channels * 2);
        copied += n;
        mReadIndex += n;
        mPosition += static_cast<uint32_t>(n);
        // A loop carries on within the same call: Seek(0) has put the position back and refilled
        // the buffer, so the next round copies from the start of the sound.
        if (mPosition >= numSamples) {
            if (!loop || Seek(0) != 0)
                break;
        }
    }
    return copied * channels * 2;
}

// Blocks can only be decoded from their header, so this goes to the start of the block holding the
// frame, decodes it and skips inside it. With 505 frames per block, frame 1200 lies in block 2:
// mPosition is first 1010, then mReadIndex becomes 190. The frame just past the end is refused
// too.
int AudexMSWavSubDecoderADPCM::Seek(unsigned int frame)
{
    uint32_t const numSamples = static_cast<uint32_t>(std::max(trackParams.numSamples, 0));
    if (frame > numSamples) {
        Log(4, "%s\n", "Decoder seek failed : position is outside stream");
        return -1;
    }
    if (frame == numSamples || !streamCursor || !mDecodeBuffer || mSamplesPerBlock <= 0)
        return -1;
    uint32_t block = frame / static_cast<uint32_t>(mSamplesPerBlock);
    int64_t offset = int64_t{block} * waveHeader->blockAlign;
    // Summed in 64 bits and checked because the stream takes its offset as an int.
    int64_t target = int64_t{mDataStart} + offset;
    if (target > INT_MAX || streamCursor->Seek(static_cast<int>(target), 0) != 0)
        return -1;
    consumed = static_cast<uint32_t>(offset);
    // Has to be the block's first frame before DecodeBlock runs, since that trims its result to
    // the frames left after mPosition. The wanted frame is stored further down.
    mPosition = block * static_cast<uint32_t>(mSamplesPerBlock);
    int frames = DecodeBlock(mDecodeBuffer);
    mFramesInBuffer = frames > 0 ? frames : 0;
    // A short last block may hold fewer frames than the seek skips.
    mReadIndex = std::min(static_cast<int32_t>(frame - mPosition), mFramesInBuffer);
    mPosition = frame;
    return 0;
}

// For a looping sound this may move the stream: when the end has been reached, it rewinds here so
// that the next Decode starts from the top.
bool AudexMSWavSubDecoderADPCM::HasData()
{
    if (!streamCursor || !mDecodeBuffer || trackParams.numSamples <= 0)
        return false;
    uint32_t const numSamples = static_cast<uint32_t>(trackParams.numSamples);
    // Data remains while the chunk has unread bytes or the decoded block has undelivered frames;
    // the last block needs the second test, as its bytes are already consumed.
    auto dataLeft = [&] {
        return (currentChunk && consumed < currentChunkSize) || mReadIndex < mFramesInBuffer;
    };
    if (loop) {
        if (mPosition < numSamples && dataLeft())
            return true;
        // The result is not needed: if the seek fails, the test below still sees the old position
        // and buffer.
        Seek(0);
    }
    return mPosition < numSamples && dataLeft();
}

AudexMSWavSubDecoderIMAADPCM::AudexMSWavSubDecoderIMAADPCM(StreamCursorInterface* streamCursor,
                                                           WaveChunk const* waveHeader)
    : AudexMSWavSubDecoderADPCM(streamCursor, waveHeader)
{
    WaveChunk const& h = *waveHeader;
    int const channels = h.channels;
    if (channels == 0 || channels > 8)
        return;
    // A block must at least hold every channel's header.
    if (h.blockAlign < 4 * channels) {
        Log(3, "IMA ADPCM block of %d bytes is too small for %d channels\n", h.blockAlign, channels);
        return;
    }
    // Selects the first data chunk, so it must come before currentChunk is read. The 8 bytes added
    // to its offset are the chunk's id and size fields.
    GoToNextDataChunk();
    mDataStart = currentChunk ? currentChunk->offset + 8 : 0;
    if (!AllocateBuffers())
        return;
    // Despite its name this is a count of nibbles. For stereo blocks of 2048 bytes it is (2048 -
    // 8) * 2 = 4080, so each block has 4080 / 2 + 1 = 2041 frames.
    int const nibbleBytes = (h.blockAlign - 4 * channels) * 2;
    mSamplesPerBlock = nibbleBytes / channels + 1;
    if (nibbleBytes % channels != 0)
        Log(3, "Block size of adpcm is not compatible with %d channels, may cause seek issues\n",
            channels);
    trackParams.numChannels = channels;
    trackParams.samplingRate = static_cast<int32_t>(std::min<uint32_t>(h.sampleRate, INT32_MAX));
    trackParams.bitsPerSample = 16;
    // A fact chunk's count wins over the computed one, as it can say how much of the last block is
    // real sound.
    uint32_t frames = h.factId == FourCC('f', 'a', 'c', 't')
                          ? h.factSampleCount
                          : FramesInData(h, 4u * channels, static_cast<uint32_t>(mSamplesPerBlock));
    trackParams.numSamples = static_cast<int32_t>(std::min<uint32_t>(frames, INT32_MAX));
}

// At the end of the data ReadBlock returns 0, which DecodeImaBlock answers with 0 frames. The last
// block is trimmed so that its padding is not heard: with 1000 frames in all and 505 per block,
// the second block gives 495.
int AudexMSWavSubDecoderIMAADPCM::DecodeBlock(int16_t* out)
{
    int frames = DecodeImaBlock(mBlockBuffer, ReadBlock(), trackParams.numChannels, mStates, out);
    if (frames <= 0)
        return 0;
    uint32_t left = static_cast<uint32_t>(trackParams.numSamples) - mPosition;
    return static_cast<int>(std::min(static_cast<uint32_t>(frames), left));
}

AudexMSWavSubDecoderMSADPCM::AudexMSWavSubDecoderMSADPCM(StreamCursorInterface* streamCursor,
                                                         WaveChunk const* waveHeader)
    : AudexMSWavSubDecoderADPCM(streamCursor, waveHeader)
{
    WaveChunk const& h = *waveHeader;
    int const channels = h.channels;
    if (channels != 1 && channels != 2) {
        if (channels > 2)
            Log(3, "%s\n", "Only mono and stereo files are presently supported for MS-ADPCM format");
        return;
    }
    // The coefficients follow the 16-byte fmt body wherever the chunk lies in the file.
    unsigned char ext[6 + 256 * 4];
    // The extension is a size, a samples-per-block count and a coefficient count of 2 bytes each,
    // then 4 bytes per pair. The buffer holds 256 pairs, as many as a one-byte predictor index can
    // choose from.
    uint32_t extBytes = h.fmtSize > 16 ? std::min<uint32_t>(h.fmtSize - 16, sizeof ext) : 0;
    int got = 0;
    if (extBytes >= 6 && streamCursor &&
        streamCursor->Seek(static_cast<int>(h.fmtOffset + 16), 0) == 0)
        got = streamCursor->Read(ext, static_cast<int>(extBytes));
    if (got < 6) {
        Log(1, "%s\n", "MS-ADPCM format without its coefficient extension");
        return;
    }
    mCbSize = ReadU16(ext);
    int16_t samplesPerBlock = ReadS16(ext + 2);
    mNumCoef = ReadU16(ext + 4);
    // Counted from the bytes actually read, so a cut-off extension cannot pass for a full table: 7
    // pairs need 6 + 28 = 34 bytes.
    int pairsPresent = (got - 6) / 4;
    // Two frames come from the header and the rest from nibbles: a mono block of 256 bytes gives
    // 249 * 2 + 2 = 500.
    int const framesPerBlock =
        h.blockAlign >= 7 * channels ? (h.blockAlign - 7 * channels) * 2 / channels + 2 : 0;
    // The header may claim fewer samples than a block can hold but not more. mNumCoef must be
    // settled here, because DecodeMsBlock checks predictor indices against it.
    if (mNumCoef == 0 || mNumCoef > 256 || mNumCoef > pairsPresent || framesPerBlock == 0 ||
        samplesPerBlock <= 0 || samplesPerBlock > framesPerBlock) {
        Log(1, "MS-ADPCM header refused: %d coefficients, %d samples per block, block of %d bytes\n",
            mNumCoef, samplesPerBlock, h.blockAlign);
        return;
    }
    for (int i = 0; i < mNumCoef; ++i) {
        mCoef[i][0] = ReadS16(ext + 6 + 4 * i);
        mCoef[i][1] = ReadS16(ext + 8 + 4 * i);
    }
    // Must follow the read of the extension, which moved the stream; ReadBlock reads on from
    // wherever the stream stands.
    GoToNextDataChunk();
    mDataStart = currentChunk ? currentChunk->offset + 8 : 0;
    if (!AllocateBuffers())
        return;
    mSamplesPerBlock = samplesPerBlock;
    if (((h.blockAlign - 7 * channels) * 2) % channels != 0)
        Log(3, "Block size of adpcm is not compatible with %d channels, may cause seek issues\n",
            channels);
    trackParams.numChannels = channels;
    trackParams.samplingRate = static_cast<int32_t>(std::min<uint32_t>(h.sampleRate, INT32_MAX));
    trackParams.bitsPerSample = 16;
    uint32_t frames = h.factId == FourCC('f', 'a', 'c', 't')
                          ? h.factSampleCount
                          : FramesInData(h, 7u * channels, static_cast<uint32_t>(framesPerBlock));
    trackParams.numSamples = static_cast<int32_t>(std::min<uint32_t>(frames, INT32_MAX));
}

// Works like its IMA counterpart, with the coefficient table from the constructor in place of kept
// channel states: an MS block brings all its state in its header.
int AudexMSWavSubDecoderMSADPCM::DecodeBlock(int16_t* out)
{
    int frames = DecodeMsBlock(mBlockBuffer, ReadBlock(), trackParams.numChannels, mCoef, mNumCoef, out);
    if (frames <= 0)
        return 0;
    uint32_t left = static_cast<uint32_t>(trackParams.numSamples) - mPosition;
    return static_cast<int>(std::min(static_cast<uint32_t>(frames), left));
}

} // namespace audex
