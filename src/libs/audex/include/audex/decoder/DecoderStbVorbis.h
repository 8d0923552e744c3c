#pragma once
// Ogg Vorbis, fed from the cursor's stream cursor. Seeks reach frame 0 only. The decoding is
// done by the reference library (libvorbisfile): stb_vorbis, which the type keeps its name
// from, decodes six-channel streams wrongly and leaks on some damaged files.
#include <cstdint>

#include "audex/decoder/DecoderInterface.h"

struct OggVorbis_File;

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
    // Null when the stream could not be opened.
    OggVorbis_File* mHandle = nullptr;
    uint32_t mFramePosition = 0;
    // The data ended (or turned unreadable) before the reported length.
    bool mEnded = false;
};

DecoderInterface* DecoderStbVorbisFactory(void* params);

} // namespace audex
