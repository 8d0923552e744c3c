#include "audex/decoder/DecoderStbVorbis.h"

#include <climits>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamInterface.h"

namespace audex {

namespace {

ssize_t CookieRead(void* cookie, char* buffer, size_t size)
{
    auto* sc = static_cast<StreamCursorInterface*>(cookie);
    int count = static_cast<int>(size > INT_MAX ? INT_MAX : size);
    int32_t n = sc->Read(reinterpret_cast<unsigned char*>(buffer), count);
    return n < 0 ? 0 : n;
}

// The C library's "from the end" means size + offset; the stream's means size - 1 - offset.
// A failed seek is reported, so the library never reads from a wrong place.
int CookieSeek(void* cookie, off64_t* position, int whence)
{
    auto* sc = static_cast<StreamCursorInterface*>(cookie);
    int64_t offset = *position;
    int origin = 0;
    if (whence == SEEK_CUR) {
        origin = 1;
    } else if (whence == SEEK_END) {
        origin = 2;
        offset = -1 - offset;
    }
    if (offset < INT_MIN || offset > INT_MAX || sc->Seek(static_cast<int>(offset), origin) != 0)
        return -1;
    *position = sc->Tell();
    return 0;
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
    cookie_io_functions_t io{};
    io.read = &CookieRead;
    io.seek = &CookieSeek;
    mFile = fopencookie(streamCursor, "rb", io);
    int error = 0;
    if (mFile)
        mHandle = stb_vorbis_open_file(mFile, 0, &error, nullptr);
    if (!mHandle) {
        Log(3, "Could not open vorbis stream, error %d\n", error);
        return;
    }
    stb_vorbis_info info = stb_vorbis_get_info(mHandle);
    trackParams.numChannels = info.channels;
    trackParams.samplingRate = static_cast<int32_t>(info.sample_rate);
    trackParams.bitsPerSample = 16;
    unsigned length = stb_vorbis_stream_length_in_samples(mHandle);
    trackParams.numSamples = static_cast<int32_t>(length > INT_MAX ? INT_MAX : length);
}

DecoderStbVorbisCursor::~DecoderStbVorbisCursor()
{
    if (mHandle)
        stb_vorbis_close(mHandle);
    if (mFile)
        fclose(mFile);
}

int DecoderStbVorbisCursor::Decode(void* dst, int bytes)
{
    if (!mHandle || !dst || bytes <= 0 || trackParams.numChannels <= 0)
        return 0;
    int values = bytes / 2;
    values -= values % trackParams.numChannels;
    int frames = values > 0 ? stb_vorbis_get_samples_short_interleaved(
                                  mHandle, trackParams.numChannels, static_cast<short*>(dst), values)
                            : 0;
    mFramePosition += static_cast<uint32_t>(frames);
    if (loop && (frames == 0 || mFramePosition == static_cast<uint32_t>(trackParams.numSamples)))
        Seek(0);
    return frames * trackParams.numChannels * 2;
}

bool DecoderStbVorbisCursor::HasData()
{
    if (!streamCursor || !mHandle)
        return false;
    if (mFramePosition < static_cast<uint32_t>(trackParams.numSamples))
        return true;
    if (!loop || Seek(0) != 0)
        return false;
    return mFramePosition < static_cast<uint32_t>(trackParams.numSamples);
}

int DecoderStbVorbisCursor::Seek(unsigned int frame)
{
    if (frame == 0) {
        if (!mHandle || !stb_vorbis_seek_start(mHandle))
            return -1;
        mFramePosition = 0;
        return 0;
    }
    LogAssert("Seek", 120, "Vorbis decoder can only seek to 0\n");
    if (frame > static_cast<uint32_t>(trackParams.numSamples < 0 ? 0 : trackParams.numSamples))
        Log(4, "%s\n", "Decoder seek failed : position is outside stream");
    return -1;
}

} // namespace audex
