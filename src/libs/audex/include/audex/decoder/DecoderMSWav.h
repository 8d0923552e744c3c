#pragma once
// RIFF WAVE files: the decoder parses the chunk structure once; each cursor decodes through a
// sub-decoder chosen by the format tag (1 PCM, 2 Microsoft ADPCM, 17 IMA ADPCM).
#include <cstdint>

#include "audex/decoder/DecoderInterface.h"

namespace audex {

class AudexMSWavSubDecoder;

struct DataNode {
    uint32_t offset = 0;  // file offset of the chunk's 8-byte header
    uint32_t size = 0;    // body bytes present in the file
    DataNode* next = nullptr;

    // Frees every node after this one.
    void DropNodes();
};

struct WaveChunk {
    uint32_t riffId = 0;
    uint32_t riffSize = 0;
    uint32_t waveId = 0;
    uint32_t fmtId = 0;
    uint32_t fmtSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataId = 0;
    uint32_t dataSize = 0;
    uint32_t factId = 0;
    uint32_t factSize = 0;
    uint32_t factSampleCount = 0;
    DataNode* dataChunks = nullptr;
    // Where the fmt body starts, so that its extension is found wherever the chunk lies.
    uint32_t fmtOffset = 0;
};

class DecoderMSWav : public DecoderInterface {
public:
    DecoderMSWav() = default;
    ~DecoderMSWav() override;
    DecoderCursorInterface* CreateNewCursor(StreamCursorInterface* streamCursor) override;
    void DestroyCursor(DecoderCursorInterface* cursor) override;
    int GetType() override { return 1; }
    void* GetParam() override { return nullptr; }

    WaveChunk mHeader;
    bool mHeaderPending = true;
};

class DecoderMSWavCursor : public DecoderCursorInterface {
public:
    DecoderMSWavCursor(DecoderMSWav* decoder, StreamCursorInterface* streamCursor);
    ~DecoderMSWavCursor() override;
    int Decode(void* dst, int bytes) override;
    bool HasData() override;
    int Seek(unsigned int frame) override;
    void SetLoop(bool value) override;

    AudexMSWavSubDecoder* GetSubDecoder() const { return mSubDecoder; }

private:
    bool ParseFile(WaveChunk& header);

    WaveChunk* mWaveHeader = nullptr;
    AudexMSWavSubDecoder* mSubDecoder = nullptr;
};

DecoderInterface* DecoderMSWavFactory(void* params);

} // namespace audex
