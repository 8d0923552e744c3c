/*
 * Decodes Ogg Vorbis to interleaved 16-bit samples with the vorbisfile library. The callbacks
 * translate the library's C-style reads and seeks into calls on the stream cursor. A cursor opens
 * the stream once and takes its track parameters from it; Decode then fills requests in whole
 * frames, while mFramePosition and mEnded record how far it has come. Looping goes through
 * Seek(0), called by Decode on reaching the end and by HasData when nothing is left.
 */
#include "audex/decoder/DecoderStbVorbis.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <vorbis/vorbisfile.h>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamInterface.h"

namespace audex {

namespace {

size_t CallbackRead(void* buffer, size_t size, size_t count, void* source)
{
    auto* sc = static_cast<StreamCursorInterface*>(source);
    if (!sc || size == 0 || count == 0)
        return 0;
    // The request is cut to whole items that fit an int: for items of 4 bytes the cap is
    // 2147483644. As with fread, the result counts items, not bytes.
    size_t wanted = count > INT_MAX / size ? INT_MAX / size * size : size * count;
    int32_t n = sc->Read(static_cast<unsigned char*>(buffer), static_cast<int>(wanted));
    return n <= 0 ? 0 : static_cast<size_t>(n) / size;
}

// The C library's "from the end" means size + offset; the stream's means size - 1 - offset.
// A failed seek is reported, so the library never reads from a wrong place.
int CallbackSeek(void* source, ogg_int64_t position, int whence)
{
    auto* sc = static_cast<StreamCursorInterface*>(source);
    if (!sc)
        return -1;
    int64_t offset = position;
    int origin = 0;
    if (whence == SEEK_CUR) {
        origin = 1;
    } else if (whence == SEEK_END) {
        // An offset of 0 from the end becomes -1, which the stream resolves to size - 1 + 1 =
        // size.
        origin = 2;
        offset = -1 - offset;
    }
    // Tested before narrowing, as a wrapped offset would seek to a wrong place without an error.
    if (offset < INT_MIN || offset > INT_MAX)
        return -1;
    return sc->Seek(static_cast<int>(offset), origin) == 0 ? 0 : -1;
}

long CallbackTell(void* source)
{
    auto* sc = static_cast<StreamCursorInterface*>(source);
    return sc ? sc->Tell() : -1;
}

} // namespace

DecoderCursorInterface* DecoderStbVorbis::CreateNewCursor(StreamCursorInterface* streamCursor)
{
    return New<DecoderStbVorbisCursor>(this, streamCursor);
}

void DecoderStbVorbis::DestroyCursor(DecoderCursorInterface* cursor) { Delete(cursor); }

DecoderInterface* DecoderStbVorbisFactory(void*) { return New<DecoderStbVorbis>(); }

DecoderStbVorbisCursor::DecoderStbVorbisCursor(DecoderStbVorbis* decoder,
                                               StreamCursorInterface* streamCursor)
    : DecoderCursorInterface(decoder, streamCursor)
{
    if (!streamCursor)
        return;
    mHandle = New<OggVorbis_File>();
    if (!mHandle)
        return;
    ov_callbacks io{};
    io.read_func = &CallbackRead;
    io.seek_func = &CallbackSeek;
    io.tell_func = &CallbackTell;
    // No close: the stream cursor belongs to the caller.
    int error = ov_open_callbacks(streamCursor, mHandle, nullptr, 0, io);
    // A failed open has already released what the library took.
    vorbis_info const* info = error == 0 ? ov_info(mHandle, -1) : nullptr;
    ogg_int64_t length = error == 0 ? ov_pcm_total(mHandle, -1) : 0;
    // ov_pcm_total is negative for a stream that cannot seek. A file that opened but is refused
    // here still holds library memory, so it is cleared first and then shares the cleanup of a
    // failed open.
    if (error == 0 && (!info || info->channels < 1 || info->rate <= 0 || length < 0)) {
        ov_clear(mHandle);
        error = OV_EBADHEADER;
    }
    if (error != 0) {
        Log(3, "Could not open vorbis stream, error %d\n", error);
        Delete(mHandle);
        mHandle = nullptr;
        return;
    }
    trackParams.numChannels = info->channels;
    trackParams.samplingRate = static_cast<int32_t>(info->rate > INT_MAX ? INT_MAX : info->rate);
    trackParams.bitsPerSample = 16;
    trackParams.numSamples = static_cast<int32_t>(length > INT_MAX ? INT_MAX : length);
}

DecoderStbVorbisCursor::~DecoderStbVorbisCursor()
{
    if (mHandle) {
        // ov_clear releases what the library holds inside the handle, Delete the handle itself.
        ov_clear(mHandle);
        Delete(mHandle);
    }
}

int DecoderStbVorbisCursor::Decode(void* dst, int bytes)
{
    int const channels = trackParams.numChannels;
    if (!mHandle || !dst || bytes <= 0 || channels <= 0)
        return 0;
    int const frameBytes = channels * 2;
    uint32_t const length = static_cast<uint32_t>(trackParams.numSamples);
    // Never past the reported length: a cut stream's last page may carry more than it counts.
    uint32_t left = mFramePosition < length ? length - mFramePosition : 0;
    // With 2 channels a frame has 4 bytes: a request of 4098 bytes allows 1024 frames, and with
    // 500 frames left 2000 bytes are wanted.
    int wanted = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(bytes / frameBytes), left)) * frameBytes;
    char* out = static_cast<char*>(dst);
    int got = 0;
    while (!mEnded && got < wanted) {
        int link = 0;
        // ov_read may return less than asked, hence the loop. The arguments select little-endian,
        // 2-byte, signed samples, and link receives the index of the chained section the data came
        // from.
        long n = ov_read(mHandle, out + got, wanted - got, 0, 2, 1, &link);
        if (n == OV_HOLE)
            continue;  // a damaged or missing page: decoding resumes after it
        // Zero is the end of the stream and a negative value an error; both stop decoding until
        // Seek(0) clears mEnded.
        if (n <= 0) {
            mEnded = true;
            break;
        }
        // A chained stream whose next link has another layout cannot be delivered as frames.
        vorbis_info const* info = ov_info(mHandle, link);
        if (!info || info->channels != channels || n % frameBytes != 0) {
            Log(3, "Vorbis stream changes its channel count, decoding stopped\n");
            mEnded = true;
            break;
        }
        got += static_cast<int>(n);
    }
    int frames = got / frameBytes;
    mFramePosition += static_cast<uint32_t>(frames);
    // The rewind serves the next call; this one may still return a short count.
    if (loop && (frames == 0 || mFramePosition == length))
        Seek(0);
    return frames * frameBytes;
}

// When looping, this rewinds as a side effect. The position is compared again afterwards, so a
// track of length 0 reports no data even with looping on.
bool DecoderStbVorbisCursor::HasData()
{
    if (!streamCursor || !mHandle)
        return false;
    if (!mEnded && mFramePosition < static_cast<uint32_t>(trackParams.numSamples))
        return true;
    if (!loop || Seek(0) != 0)
        return false;
    return mFramePosition < static_cast<uint32_t>(trackParams.numSamples);
}

// Only frame 0 is supported; any other frame logs an assertion and returns -1 with the position
// unchanged.
int DecoderStbVorbisCursor::Seek(unsigned int frame)
{
    if (frame == 0) {
        if (!mHandle || ov_pcm_seek(mHandle, 0) != 0)
            return -1;
        mFramePosition = 0;
        mEnded = false;
        return 0;
    }
    LogAssert("Seek", 120, "Vorbis decoder can only seek to 0\n");
    if (frame > static_cast<uint32_t>(trackParams.numSamples < 0 ? 0 : trackParams.numSamples))
        Log(4, "%s\n", "Decoder seek failed : position is outside stream");
    return -1;
}

} // namespace audex
