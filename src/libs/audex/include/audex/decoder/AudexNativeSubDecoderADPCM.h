#pragma once
// Native bank segments stored as IMA or Microsoft ADPCM blocks. Each sounding slot decodes into
// a buffer of its own that holds one whole block, so a slot read in small pieces decodes each
// block once; a slot that starts mid-block (or is restored) reloads its block and skips in.
#include <array>
#include <vector>

#include "audex/decoder/AdpcmDecoder.h"
#include "audex/decoder/AudexNativeSubDecoder.h"

namespace audex {

class AudexNativeSubDecoderADPCM : public AudexNativeSubDecoder {
public:
    using AudexNativeSubDecoder::Seek;
    using AudexNativeSubDecoder::SetState;
    void Reset() override;
    void GetState(NativeSubDecoderState& snapshot) const override;
    void SetState(NativeSubDecoderState const& snapshot) override;

protected:
    AudexNativeSubDecoderADPCM(StreamCursorInterface* streamCursor, NativeBank const& bank,
                               NativePlaylistsManager* playlists);
    // Sets up the buffers once the format knows its block; false leaves the format disabled.
    bool Allocate(int samplesPerBlock);
    // Decodes the block bytes into out; the frames it holds.
    virtual int DecodeBytes(unsigned char const* block, int bytes, int16_t* out) = 0;
    // The frames a block of that many bytes gives, without decoding it.
    virtual int FramesInBlock(int bytes) const = 0;

    int Seek(int frame, SegmentState* slot) override;
    uint32_t GetBytePositionFromSampleOffset(uint32_t frame) const override;
    int GetDecodingBuffer() override;
    void ReleaseDecodingBuffer(int index) override;
    int ReadFrames(int16_t* dst, int frames, SegmentState& slot) override;
    void AfterEmulation() override;
    bool UsesDecodingBuffers() const override { return true; }

    struct DecodingBuffer {
        std::vector<int16_t> frames;
        int32_t framesInBuffer = 0;
        int32_t readIndex = 0;
        bool inUse = false;
    };

    int32_t samplesPerBlock = 0;

private:
    // Reads and decodes the slot's next block into its buffer (emulate: counts it only).
    int DecodeBlock(SegmentState& slot, DecodingBuffer& buffer, bool emulate);
    // Loads the block holding the slot's position and skips to the position.
    void SetDecodingBufferToSegmentPosition(SegmentState& slot, bool emulate);

    std::array<DecodingBuffer, 3> mBuffers;
    std::vector<unsigned char> mBlock;
};

class AudexNativeSubDecoderIMAADPCM : public AudexNativeSubDecoderADPCM {
public:
    AudexNativeSubDecoderIMAADPCM(StreamCursorInterface* streamCursor, NativeBank const& bank,
                                  NativePlaylistsManager* playlists);

protected:
    int DecodeBytes(unsigned char const* block, int bytes, int16_t* out) override;
    int FramesInBlock(int bytes) const override;

private:
    AdpcmState mStates[8];
};

class AudexNativeSubDecoderMSADPCM : public AudexNativeSubDecoderADPCM {
public:
    AudexNativeSubDecoderMSADPCM(StreamCursorInterface* streamCursor, NativeBank const& bank,
                                 NativePlaylistsManager* playlists);

protected:
    int DecodeBytes(unsigned char const* block, int bytes, int16_t* out) override;
    int FramesInBlock(int bytes) const override;
};

} // namespace audex
