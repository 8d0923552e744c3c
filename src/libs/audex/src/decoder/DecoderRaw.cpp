/*
 * Plays samples stored without a header, so the track parameters come from the factory's argument
 * and the bytes are passed on unconverted. Cursors either copy them into the caller's buffer or,
 * where the stream allows it, point the caller at the stream's own memory. Looping is done here,
 * by seeking the stream back to 0 at its end.
 */
#include "audex/decoder/DecoderRaw.h"

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamInterface.h"

namespace audex {

DecoderRaw::DecoderRaw(TrackParams const* params)
{
    if (params)
        mParams = *params;
}

DecoderCursorInterface* DecoderRaw::CreateNewCursor(StreamCursorInterface* streamCursor)
{
    return New<DecoderRawCursor>(this, streamCursor, mParams);
}

void DecoderRaw::DestroyCursor(DecoderCursorInterface* cursor) { Delete(cursor); }

DecoderInterface* DecoderRawFactory(void* params)
{
    return New<DecoderRaw>(static_cast<TrackParams const*>(params));
}

DecoderRawCursor::DecoderRawCursor(DecoderRaw* decoder, StreamCursorInterface* streamCursor,
                                   TrackParams const& params)
    : DecoderCursorInterface(decoder, streamCursor)
{
    trackParams = params;
}

// Reads until the request is filled or the stream gives nothing more. A looping stream of 1000
// bytes can serve a request of 2500 as 1000 + 1000 + 500.
int DecoderRawCursor::Decode(void* dst, int bytes)
{
    if (bytes <= 0 || !dst || !streamCursor)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    int total = 0;
    while (total < bytes) {
        int n = streamCursor->Read(out + total, bytes - total);
        if (n <= 0)
            break;
        total += n;
        if (loop && streamCursor->EndOfStream() && streamCursor->Seek(0, 0) != 0)
            break;
    }
    return total;
}

int DecoderRawCursor::DecodeRef(void*& buffer, int bytes)
{
    if (!streamCursor || !streamCursor->AllowBufferReference())
        return Decode(buffer, bytes);
    unsigned char* ref = static_cast<unsigned char*>(buffer);
    // Unlike Decode this makes a single read, so the result may be short at the loop point; buffer
    // is repointed instead of filled.
    int n = streamCursor->ReadRef(ref, bytes);
    buffer = ref;
    if (loop && streamCursor->EndOfStream())
        streamCursor->Seek(0, 0);
    return n;
}

bool DecoderRawCursor::HasData()
{
    if (!streamCursor)
        return false;
    // Asking for data already rewinds a looping stream that has reached its end.
    if (loop && streamCursor->EndOfStream())
        Seek(0);
    return !streamCursor->EndOfStream();
}

int DecoderRawCursor::Seek(unsigned int frame)
{
    // A frame equal to numSamples is accepted and means the end of the track.
    if (frame > static_cast<unsigned>(trackParams.numSamples < 0 ? 0 : trackParams.numSamples)) {
        Log(4, "%s\n", "Decoder seek failed : position is outside stream");
        return -1;
    }
    int64_t offset = static_cast<int64_t>(frame) * FrameBytes();
    if (streamCursor)
        streamCursor->Seek(static_cast<int>(offset), 0);
    return 0;
}

bool DecoderRawCursor::AllowBufferReference()
{
    return streamCursor ? streamCursor->AllowBufferReference() : false;
}

} // namespace audex
