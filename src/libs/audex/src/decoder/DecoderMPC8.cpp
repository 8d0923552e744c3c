/*
 * Decodes Musepack streams to 16-bit PCM with the Musepack demuxer library. The cursor's
 * constructor connects the library's reader callbacks to the stream cursor, opens the demuxer and
 * fills trackParams; if that fails, mDemux stays null and the cursor delivers no data. Decode
 * first hands out what is left in the float frame buffer, then demuxes frame after frame, going
 * back to the start when looping. mFramePosition counts delivered frames and decides where the
 * track ends.
 */
#include "audex/decoder/DecoderMPC8.h"

#include <algorithm>
#include <climits>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamInterface.h"

namespace audex {

namespace {

StreamCursorInterface* CursorOf(mpc_reader* reader)
{
    return static_cast<StreamCursorInterface*>(reader->data);
}

mpc_int32_t ReaderRead(mpc_reader* reader, void* buffer, mpc_int32_t size)
{
    StreamCursorInterface* sc = CursorOf(reader);
    if (!sc || size <= 0)
        return 0;
    int32_t n = sc->Read(static_cast<unsigned char*>(buffer), size);
    // The library expects a byte count, so a read error is reported as no data.
    return n < 0 ? 0 : n;
}

// A seek past the end lands at the end and succeeds, as a file's would: the library looks for
// the seek table and the tags where the header says they are, which a cut file does not hold,
// and then plays what is there.
mpc_bool_t ReaderSeek(mpc_reader* reader, mpc_int32_t offset)
{
    StreamCursorInterface* sc = CursorOf(reader);
    if (!sc || offset < 0)
        return MPC_FALSE;
    if (sc->Seek(offset, 0) == 0)
        return MPC_TRUE;
    int32_t keep = sc->Tell();
    // Success here requires the end to lie before the wanted offset. Otherwise the seek failed for
    // some other reason, and the cursor returns to its old place.
    if (sc->Seek(-1, 2) == 0 && sc->Tell() < offset)
        return MPC_TRUE;
    sc->Seek(keep, 0);
    return MPC_FALSE;
}

mpc_int32_t ReaderTell(mpc_reader* reader)
{
    StreamCursorInterface* sc = CursorOf(reader);
    return sc ? sc->Tell() : 0;
}

// The size of the stream behind the cursor: the stream's last byte is at Seek(0, 2).
mpc_int32_t ReaderSize(mpc_reader* reader)
{
    StreamCursorInterface* sc = CursorOf(reader);
    if (!sc)
        return 0;
    int32_t keep = sc->Tell();
    // The last byte's index plus one: a last byte at 999 means a size of 1000. The old position is
    // restored afterwards so that asking for the size does not disturb reading.
    int32_t size = sc->Seek(0, 2) == 0 ? sc->Tell() + 1 : 0;
    sc->Seek(keep, 0);
    return size;
}

mpc_bool_t ReaderCanSeek(mpc_reader*) { return MPC_TRUE; }

constexpr int kFrameBufferFloats = MPC_DECODER_BUFFER_LENGTH;

} // namespace

// Without params the override is -1, and the cursor then uses the stream's own sampling rate.
DecoderMPC8::DecoderMPC8(DecoderMPC8Params const* params)
    : mSamplingRateOverride(params ? params->samplingRateOverride : -1)
{
}

DecoderCursorInterface* DecoderMPC8::CreateNewCursor(StreamCursorInterface* streamCursor)
{
    return New<DecoderMPC8Cursor>(this, streamCursor);
}

// Counterpart of CreateNewCursor: cursors are made with New and so must be freed with Delete.
void DecoderMPC8::DestroyCursor(DecoderCursorInterface* cursor) { Delete(cursor); }

DecoderInterface* DecoderMPC8Factory(void* params)
{
    return New<DecoderMPC8>(static_cast<DecoderMPC8Params const*>(params));
}

DecoderMPC8Cursor::DecoderMPC8Cursor(DecoderMPC8* decoder, StreamCursorInterface* streamCursor)
    : DecoderCursorInterface(decoder, streamCursor)
{
    mReader.read = &ReaderRead;
    mReader.seek = &ReaderSeek;
    mReader.tell = &ReaderTell;
    mReader.get_size = &ReaderSize;
    mReader.canseek = &ReaderCanSeek;
    mReader.data = streamCursor;
    mFrameBuffer = static_cast<float*>(AudexAlloc(kFrameBufferFloats * sizeof(float), AUDEX_MEM_DEFAULT));
    if (!mFrameBuffer || !streamCursor)
        return;
    // The reader has to be complete by now, as the library reads the stream header through it
    // during this call.
    mDemux = mpc_demux_init(&mReader);
    if (!mDemux)
        return;
    mpc_streaminfo info{};
    mpc_demux_get_info(mDemux, &info);
    // The library's frames hold up to 1152 samples per channel; more than two channels would
    // not fit the frame buffer.
    if (info.channels < 1 || info.channels > 2) {
        Log(3, "Musepack stream with %u channels refused\n", info.channels);
        mpc_demux_exit(mDemux);
        // Cleared so that the destructor does not close the demuxer a second time and the other
        // methods see the cursor as unusable.
        mDemux = nullptr;
        return;
    }
    trackParams.numChannels = static_cast<int32_t>(info.channels);
    trackParams.bitsPerSample = 16;
    int32_t override = decoder->SamplingRateOverride();
    trackParams.samplingRate =
        override > 0 ? override : static_cast<int32_t>(std::min<mpc_uint32_t>(info.sample_freq, INT_MAX));
    // Silence at the start is not part of the playable length. Taking the smaller value first
    // stops the unsigned subtraction from wrapping: 1000 samples with 481 of silence leave 519,
    // and with 2000 of silence leave 0.
    uint64_t samples = info.samples - std::min(info.samples, info.beg_silence);
    trackParams.numSamples = static_cast<int32_t>(std::min<uint64_t>(samples & 0xFFFFFFFFu, INT_MAX));
}

DecoderMPC8Cursor::~DecoderMPC8Cursor()
{
    if (mDemux)
        mpc_demux_exit(mDemux);
    AudexFree(mFrameBuffer);
}

// Scales by 32768 and cuts off the fraction: 0.5 becomes 16384, while 1.0 becomes 32768 and is
// clamped to 32767. NaN becomes silence. The range is tested before the cast because converting an
// out of range float to int is undefined.
void DecoderMPC8Cursor::ConvertFloatToShort(float const* in, int16_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        float scaled = in[i] * 32768.0f;
        int32_t v;
        if (!(scaled == scaled))
            v = 0;
        else if (scaled >= 2147483647.0f)
            v = INT32_MAX;
        else if (scaled <= -2147483648.0f)
            v = INT32_MIN;
        else
            v = static_cast<int32_t>(scaled);
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
    }
}

// Converts up to the given number of frames from the frame buffer and advances both the read index
// and the track position. Returns zero when the buffer is used up.
int DecoderMPC8Cursor::Deliver(int16_t* out, int frames)
{
    int n = std::min(frames, mFramesInBuffer - mReadIndex);
    if (n <= 0)
        return 0;
    int channels = trackParams.numChannels;
    ConvertFloatToShort(mFrameBuffer + static_cast<size_t>(mReadIndex) * channels, out, n * channels);
    mReadIndex += n;
    mFramePosition += static_cast<uint32_t>(n);
    return n;
}

// Returns the bytes written, always whole frames: a request for 4098 bytes in stereo fills 1024
// frames and returns 4096. The result is smaller when the track ends or decoding fails.
int DecoderMPC8Cursor::Decode(void* dst, int bytes)
{
    int const channels = trackParams.numChannels;
    if (!mDemux || !dst || channels <= 0)
        return 0;
    int const wanted = bytes / (channels * 2);
    if (wanted <= 0)
        return 0;
    int16_t* out = static_cast<int16_t*>(dst);
    uint32_t const numSamples = static_cast<uint32_t>(trackParams.numSamples);
    // Frames left by the previous call go first. After a request for 1000 frames from a frame of
    // 1152, the remaining 152 are delivered here.
    int done = Deliver(out, wanted);
    int idleRestarts = 0;
    while (done < wanted) {
        if (mFramePosition >= numSamples) {
            // One restart without output is allowed; a second in a row ends the call. Without this
            // limit a looping track of zero length would never leave the loop.
            if (!loop || ++idleRestarts > 1 || mpc_demux_seek_sample(mDemux, 0) != MPC_STATUS_OK)
                break;
            mFramePosition = 0;
            mFramesInBuffer = mReadIndex = 0;
            continue;
        }
        mpc_frame_info frame{};
        frame.buffer = mFrameBuffer;
        // An error, the end of the stream or an empty frame stops here, and the frames gathered so
        // far are still returned.
        if (mpc_demux_decode(mDemux, &frame) != MPC_STATUS_OK || frame.bits == -1 || frame.samples == 0)
            break;
        // Never past the length, so a loop restarts exactly at the end.
        uint32_t frames = std::min<uint32_t>(std::min<mpc_uint32_t>(frame.samples, MPC_FRAME_LENGTH),
                                             numSamples - mFramePosition);
        // The buffer was drained before this decode, so mFramePosition is the start of the new
        // frame. With a length of 3000 and a position of 2304, only 696 of 1152 samples are kept.
        mFramesInBuffer = static_cast<int32_t>(frames);
        mReadIndex = 0;
        int n = Deliver(out + static_cast<size_t>(done) * channels, wanted - done);
        done += n;
        if (n > 0)
            idleRestarts = 0;
    }
    return done * channels * 2;
}

// Not a pure query: at the end of a looping track it rewinds the decoder. Frames still waiting in
// the buffer count as data, because the position moves only on delivery.
bool DecoderMPC8Cursor::HasData()
{
    if (!streamCursor || !mDemux)
        return false;
    if (mFramePosition < static_cast<uint32_t>(trackParams.numSamples))
        return true;
    if (!loop || Seek(0) != 0)
        return false;
    // Tested again because a track of zero length has no data even after the rewind.
    return mFramePosition < static_cast<uint32_t>(trackParams.numSamples);
}

// Supports only a return to the start; any other frame gives -1 and changes nothing. Buffered
// frames are dropped, or the next Decode would begin with samples from the old position.
int DecoderMPC8Cursor::Seek(unsigned int frame)
{
    if (frame != 0 || !mDemux)
        return -1;
    if (mpc_demux_seek_sample(mDemux, 0) != MPC_STATUS_OK)
        return -1;
    mFramePosition = 0;
    mFramesInBuffer = 0;
    mReadIndex = 0;
    return 0;
}

} // namespace audex
