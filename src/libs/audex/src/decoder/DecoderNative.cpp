/*
 * Plays interactive music from a native bank. The first cursor parses the bank into the decoder,
 * and each cursor then adds its own playlists manager, sub-decoder and two snapshots. Decode
 * applies at most one queued state change per call and saves the sub-decoder's state about once
 * per second of output; Rewind restores one of the two snapshots and emulates decoding up to the
 * wanted position. Byte counters hold the distance from the current position back to each snapshot
 * and to the last state change.
 */
#include "audex/decoder/DecoderNative.h"

#include <algorithm>
#include <climits>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/decoder/AudexNativeSubDecoderADPCM.h"
#include "audex/decoder/AudexNativeSubDecoderPCM.h"

namespace audex {

std::unique_ptr<AudexNativeSubDecoder> CreateNativeSubDecoder(StreamCursorInterface* streamCursor,
                                                              NativeBank const& bank,
                                                              NativePlaylistsManager* playlists)
{
    switch (bank.chunks.formatTag) {
    case 1:
        return std::make_unique<AudexNativeSubDecoderPCM>(streamCursor, bank, playlists);
    case 17:
        return std::make_unique<AudexNativeSubDecoderIMAADPCM>(streamCursor, bank, playlists);
    case 2:
        return std::make_unique<AudexNativeSubDecoderMSADPCM>(streamCursor, bank, playlists);
    default:
        return nullptr;
    }
}

DecoderInterface* DecoderNativeFactory(void*) { return New<DecoderNative>(); }

DecoderCursorInterface* DecoderNative::CreateNewCursor(StreamCursorInterface* streamCursor)
{
    return New<DecoderNativeCursor>(this, streamCursor);
}

void DecoderNative::DestroyCursor(DecoderCursorInterface* cursor)
{
    if (cursor)
        Delete(cursor);
}

namespace {
// Saturates at INT32_MAX, since the count since the last state change can grow for as long as the
// music plays.
int32_t AddBytes(int32_t counter, int n) { return static_cast<int32_t>(std::min<int64_t>(int64_t{counter} + n, INT32_MAX)); }
} // namespace

DecoderNativeCursor::DecoderNativeCursor(DecoderNative* decoder, StreamCursorInterface* streamCursor)
    : DecoderCursorInterface(decoder, streamCursor)
{
    if (!decoder || !streamCursor)
        return;
    if (decoder->mNeedsParse) {
        // A bank that failed once is not read again: its tables are partly built.
        if (decoder->mParseFailed || !ParseNativeBank(streamCursor, decoder->mBank)) {
            decoder->mParseFailed = true;
            return;
        }
        decoder->mNeedsParse = false;
    }
    mBank = &decoder->mBank;
    mPlaylists = std::make_unique<NativePlaylistsManager>(mBank->playlists);
    if (!mPlaylists->IsValid())
        return;
    mSubDecoder = CreateNativeSubDecoder(streamCursor, *mBank, mPlaylists.get());
    if (!mSubDecoder) {
        LogAssert("DecoderNativeCursor", 58, "Could not initialize Audex native subdecoder\n");
        return;
    }
    if (!mSubDecoder->IsUsable())
        return;
    mOlder = std::make_unique<NativeSubDecoderState>(*mPlaylists);
    mNewer = std::make_unique<NativeSubDecoderState>(*mPlaylists);
    if (!mOlder->IsValid() || !mNewer->IsValid())
        return;
    // trackParams is set last, and Decode and HasData test its channel count to turn away a cursor
    // that gave up earlier. For the interval, 2 channels at 48000 Hz give 96000 * 1000 / 500 =
    // 192000 bytes.
    TrackParams t = mSubDecoder->GetTrackParams();
    // One second of 16-bit output.
    mSnapshotInterval =
        static_cast<int32_t>(static_cast<float>(int64_t{t.numChannels} * t.samplingRate * 1000) / 500.0f);
    trackParams = t;
}

DecoderNativeCursor::~DecoderNativeCursor() = default;

// Takes the oldest queued state, or returns -1 when there is none. The lock is shared with
// SetInteractiveMusicState, so a state can be queued while Decode runs.
int DecoderNativeCursor::GetStateIndex()
{
    MutexLock lock(mMutex);
    if (mStateQueue.empty())
        return -1;
    int s = mStateQueue.front();
    mStateQueue.pop_front();
    return s;
}

void DecoderNativeCursor::SetInteractiveMusicState(char const* name)
{
    if (!name || !mBank)
        return;
    MutexLock lock(mMutex);
    auto it = mBank->stateNames.find(name);
    if (it != mBank->stateNames.end())
        mStateQueue.push_back(it->second);
}

int DecoderNativeCursor::Decode(void* dst, int bytes)
{
    if (!mSubDecoder) {
        LogAssert("Decode", 120, "Not Audex native subdecoder, cannot decode\n\n");
        return 0;
    }
    if (trackParams.numChannels == 0 || !dst || bytes <= 0)
        return 0;
    // The snapshot is taken before a queued state change is applied, so it holds the state from
    // before the change. With an interval of 192000 and calls of 4096 bytes it is due when the
    // counter stands at 188416, as 4096 more would pass the interval. The swap makes the newer
    // snapshot the older one and reuses the other's storage.
    if (mDecodeCalls == 1 || int64_t{mBytesSinceNewer} + bytes > mSnapshotInterval) {
        std::swap(mOlder, mNewer);
        mSubDecoder->GetState(*mNewer);
        mBytesSinceOlder = mBytesSinceNewer;
        mBytesSinceNewer = 0;
    }
    int state = GetStateIndex();
    if (state >= 0) {
        mSubDecoder->SetState(state);
        mBytesSinceStateChange = 0;
    } else if (mDecodeCalls == 0) {
        // The first call needs a state to start from; without a request it is state 0.
        mSubDecoder->SetState(0);
    }
    int n = mSubDecoder->Decode(static_cast<short*>(dst), bytes);
    // Nothing is counted for the first call: the second one takes a snapshot at its start, and
    // counting begins there.
    if (mDecodeCalls != 0) {
        mBytesSinceOlder = AddBytes(mBytesSinceOlder, n);
        mBytesSinceNewer = AddBytes(mBytesSinceNewer, n);
        mBytesSinceStateChange = AddBytes(mBytesSinceStateChange, n);
    }
    if (mDecodeCalls < INT32_MAX)
        ++mDecodeCalls;
    return n;
}

bool DecoderNativeCursor::HasData() { return mSubDecoder && trackParams.numChannels != 0 && mSubDecoder->HasData(); }

void DecoderNativeCursor::Reset()
{
    if (!mSubDecoder)
        return;
    mSubDecoder->Reset();
    // The next Decode counts as a first call again and so selects a starting state.
    mDecodeCalls = 0;
    mBytesSinceOlder = mBytesSinceNewer = mBytesSinceStateChange = 0;
    MutexLock lock(mMutex);
    mStateQueue.clear();
}

// Tells how many bytes can be rewound without crossing the last state change. With the newer
// snapshot 4096 bytes back, the older 192512 and the change 100000, the limit is 4096; a change
// made after the newer snapshot gives 0.
int DecoderNativeCursor::GetRewindLimit()
{
    if (mBytesSinceNewer > mBytesSinceStateChange)
        return 0;
    if (mBytesSinceStateChange >= mBytesSinceOlder)
        return mBytesSinceOlder;
    return mBytesSinceNewer;
}

void DecoderNativeCursor::Rewind(int bytes)
{
    if (!mSubDecoder || !mOlder || !mNewer || bytes < 0)
        return;
    // With the newer snapshot 4096 bytes back, a rewind of 1024 restores it and emulates 3072
    // bytes forward.
    if (bytes <= mBytesSinceNewer) {
        mSubDecoder->SetState(*mNewer);
        if (mBytesSinceNewer - bytes > 0)
            mSubDecoder->EmulateDecode(mBytesSinceNewer - bytes);
        mBytesSinceNewer -= bytes;
        mBytesSinceOlder -= bytes;
    } else if (bytes > mBytesSinceOlder) {
        Log(4, "%s\n", "Trying to rewind native decoder before oldest snapshot");
        return;
    } else {
        mSubDecoder->SetState(*mOlder);
        if (mBytesSinceOlder - bytes > 0)
            mSubDecoder->EmulateDecode(mBytesSinceOlder - bytes);
        // The newer snapshot now lies ahead of the position: the older one takes its place.
        std::swap(mOlder, mNewer);
        // Equal counters put the swapped-out snapshot out of reach: a distance beyond the first is
        // also beyond the second and is refused.
        mBytesSinceNewer = mBytesSinceOlder - bytes;
        mBytesSinceOlder = mBytesSinceNewer;
    }
    // The rewound bytes are decoded again and counted again: count them out now.
    mBytesSinceStateChange = std::max(0, mBytesSinceStateChange - bytes);
}

int DecoderNativeCursor::Seek(unsigned int frame)
{
    if (!mSubDecoder) {
        LogAssert("Seek", 190, "Not Audex native subdecoder, cannot Seek\n\n");
        return -1;
    }
    return mSubDecoder->Seek(frame);
}

void DecoderNativeCursor::SetLoop(bool)
{
    if (!mSubDecoder)
        LogAssert("SetLoop", 199, "Not Audex native subdecoder, cannot SetLoop\n\n");
}

} // namespace audex
