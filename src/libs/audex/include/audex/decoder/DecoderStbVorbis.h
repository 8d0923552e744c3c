#pragma once
// Ogg Vorbis through stb_vorbis, fed from the cursor's stream cursor. Seeks reach frame 0 only.
#include <cstdint>
#include <cstdio>

#include "audex/decoder/DecoderInterface.h"

struct stb_vorbis;

namespace audex {

class DecoderStbVorbis : public DecoderInterface {
public:
    DecoderCursorInterface* CreateNewCursor(StreamCursorInterface* streamCursor) override;
    void DestroyCursor(DecoderCursorInterface* cursor) override;
    int GetType() override { return 2; }
    void* GetParam() override { return nullptr; }
};

class DecoderStbVorbisCursor : public DecoderCursorInterface {
public:
    DecoderStbVorbisCursor(DecoderStbVorbis* decoder, StreamCursorInterface* streamCursor);
    ~DecoderStbVorbisCursor() override;
    int Decode(void* dst, int bytes) override;
    bool HasData() override;
    int Seek(unsigned int frame) override;

private:
    stb_vorbis* mHandle = nullptr;
    // The library reads a C stream; this one reads the stream cursor.
    FILE* mFile = nullptr;
    uint32_t mFramePosition = 0;
};

DecoderInterface* DecoderStbVorbisFactory(void* params);

} // namespace audex
