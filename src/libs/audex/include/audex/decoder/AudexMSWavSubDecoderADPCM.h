#pragma once
// Block-coded WAV formats (IMA and Microsoft ADPCM) over the file's first data chunk. A block
// decodes into 16-bit frames that the cursor hands out; seeks land on a block and skip into it.
#include <cstdint>

#include "audex/decoder/AdpcmDecoder.h"
#include "audex/decoder/AudexMSWavSubDecoder.h"

namespace audex {

class AudexMSWavSubDecoderADPCM : public AudexMSWavSubDecoder {
public:
    AudexMSWavSubDecoderADPCM(StreamCursorInterface* streamCursor, WaveChunk const* waveHeader);
    ~AudexMSWavSubDecoderADPCM() override;
    int Decode(void* dst, int bytes) override;
    int Seek(unsigned int frame) override;
    bool HasData() override;

protected:
    // Decodes the next block into out; the frames it holds (0 at the end or on an error).
    virtual int DecodeBlock(int16_t* out) = 0;
    // Reads the next block (at most blockAlign bytes of the chunk); the bytes read.
    int ReadBlock();
    bool AllocateBuffers();

    int16_t* mDecodeBuffer = nullptr;
    unsigned char* mBlockBuffer = nullptr;
    int32_t mSamplesPerBlock = 0;
    uint32_t mDataStart = 0;
    int32_t mFramesInBuffer = 0;
    int32_t mReadIndex = 0;
    uint32_t mPosition = 0;
};

class AudexMSWavSubDecoderIMAADPCM : public AudexMSWavSubDecoderADPCM {
public:
    AudexMSWavSubDecoderIMAADPCM(StreamCursorInterface* streamCursor, WaveChunk const* waveHeader);

protected:
    int DecodeBlock(int16_t* out) override;

private:
    AdpcmState mStates[8];
};

class AudexMSWavSubDecoderMSADPCM : public AudexMSWavSubDecoderADPCM {
public:
    AudexMSWavSubDecoderMSADPCM(StreamCursorInterface* streamCursor, WaveChunk const* waveHeader);

protected:
    int DecodeBlock(int16_t* out) override;

private:
    uint16_t mCbSize = 0;
    uint16_t mNumCoef = 0;
    int16_t mCoef[256][2] = {};
};

} // namespace audex
