#pragma once
// Linear PCM as stored, across every data chunk of the file in order.
#include "audex/decoder/AudexMSWavSubDecoder.h"

namespace audex {

class AudexMSWavSubDecoderPCM : public AudexMSWavSubDecoder {
public:
    AudexMSWavSubDecoderPCM(StreamCursorInterface* streamCursor, WaveChunk const* waveHeader);
    int Decode(void* dst, int bytes) override;
    int Seek(unsigned int frame) override;
    bool HasData() override;

private:
    uint32_t mPosition = 0;
};

} // namespace audex
