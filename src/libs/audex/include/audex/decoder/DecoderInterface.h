#pragma once
// A decoder stands for the format of one loaded sound and is shared by everything that plays
// it; a cursor is one decoding position over one stream cursor, delivering interleaved integer
// PCM frames. A frame is numChannels * (bitsPerSample >> 3) bytes. Decoder type ids are the
// registration order: 0 raw PCM, 1 RIFF WAVE, 2 Ogg Vorbis, 3 Musepack, 4 native bank.
#include "audex/core/AudexTypes.h"

namespace audex {

class StreamCursorInterface;
class DecoderCursorInterface;

class DecoderInterface {
public:
    virtual ~DecoderInterface() = default;
    virtual void Init() {}
    virtual void Shutdown() {}
    virtual DecoderCursorInterface* CreateNewCursor(StreamCursorInterface* streamCursor) = 0;
    // Null is ignored; otherwise the cursor is destroyed and its memory freed.
    virtual void DestroyCursor(DecoderCursorInterface* cursor) = 0;
    virtual int GetType() = 0;
    // The parameter pointer the decoder was made from, where it keeps one.
    virtual void* GetParam() = 0;
};

class DecoderCursorInterface {
public:
    DecoderCursorInterface(DecoderInterface* decoder, StreamCursorInterface* streamCursor)
        : decoder(decoder), streamCursor(streamCursor)
    {
    }
    virtual ~DecoderCursorInterface() = default;
    virtual void Init() {}
    virtual void Shutdown() {}
    // Up to bytes bytes of frames into dst; the count written (0: nothing could be produced).
    virtual int Decode(void* dst, int bytes) = 0;
    // May point buffer into memory the cursor reads from instead of copying (only cursors whose
    // AllowBufferReference is true do).
    virtual int DecodeRef(void*& buffer, int bytes) { return Decode(buffer, bytes); }
    virtual bool HasData() = 0;
    virtual void Reset() { Seek(0); }
    virtual int GetRewindLimit() { return 0; }
    virtual void Rewind(int bytes) {}
    // 0, or -1 when the frame cannot be reached.
    virtual int Seek(unsigned int frame) = 0;
    virtual void SetLoop(bool value) { loop = value; }
    virtual StreamCursorInterface* GetStreamCursor() { return streamCursor; }
    virtual bool AllowBufferReference() { return false; }
    // Interactive music only (native banks); other cursors ignore it.
    virtual void SetInteractiveMusicState(char const* name) {}

    TrackParams const& GetTrackParams() const { return trackParams; }
    int FrameBytes() const { return trackParams.numChannels * (trackParams.bitsPerSample >> 3); }

protected:
    TrackParams trackParams;
    DecoderInterface* decoder;
    StreamCursorInterface* streamCursor;
    bool loop = false;
};

using DecoderFactory = DecoderInterface* (*)(void* params);

} // namespace audex
