#pragma once
// Base of the WAV sample-format decoders: each keeps its own place in the file's data chunks,
// so cursors of one decoder never disturb each other.
#include "audex/core/AudexTypes.h"
#include "audex/decoder/DecoderMSWav.h"

namespace audex {

class StreamCursorInterface;

class AudexMSWavSubDecoder {
public:
    AudexMSWavSubDecoder(StreamCursorInterface* streamCursor, WaveChunk const* waveHeader)
        : streamCursor(streamCursor), waveHeader(waveHeader)
    {
    }
    virtual ~AudexMSWavSubDecoder() = default;
    // Bytes written, whole frames only.
    virtual int Decode(void* dst, int bytes) = 0;
    // 0, or -1 when the frame cannot be reached.
    virtual int Seek(unsigned int frame) = 0;
    virtual bool HasData() = 0;

    void GoToNextDataChunk();
    TrackParams const& GetTrackParams() const { return trackParams; }
    void SetLoop(bool value) { loop = value; }

protected:
    StreamCursorInterface* streamCursor;
    WaveChunk const* waveHeader;
    DataNode const* currentChunk = nullptr;
    uint32_t currentChunkSize = 0;
    uint32_t consumed = 0;
    TrackParams trackParams;
    bool loop = false;
};

} // namespace audex
