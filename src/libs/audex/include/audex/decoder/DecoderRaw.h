#pragma once
// Headerless PCM: the stream's byte 0 is frame 0, the format comes from the parameters. The
// engine also uses it for sources it has decoded into memory.
#include "audex/decoder/DecoderInterface.h"

namespace audex {

class DecoderRaw : public DecoderInterface {
public:
    explicit DecoderRaw(TrackParams const* params);
    DecoderCursorInterface* CreateNewCursor(StreamCursorInterface* streamCursor) override;
    void DestroyCursor(DecoderCursorInterface* cursor) override;
    int GetType() override { return 0; }
    void* GetParam() override { return &mParams; }

private:
    TrackParams mParams;
};

class DecoderRawCursor : public DecoderCursorInterface {
public:
    DecoderRawCursor(DecoderRaw* decoder, StreamCursorInterface* streamCursor,
                     TrackParams const& params);
    int Decode(void* dst, int bytes) override;
    int DecodeRef(void*& buffer, int bytes) override;
    bool HasData() override;
    int Seek(unsigned int frame) override;
    bool AllowBufferReference() override;
};

// params points to a TrackParams (copied; null gives zeros).
DecoderInterface* DecoderRawFactory(void* params);

} // namespace audex
