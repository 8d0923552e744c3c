#pragma once
// Decoder of native interactive-music banks (decoder type 4). The decoder holds the bank's
// tables, read by its first cursor and shared read-only afterwards; each cursor plays its own
// copy of the playlists through a sub-decoder of the bank's sample format, applies queued state
// changes one per decode call, and keeps two snapshots so that audio already decoded but not
// yet heard can be rewound and decoded again after a state change.
#include <deque>
#include <memory>

#include "audex/core/Mutex.h"
#include "audex/decoder/AudexNativeSubDecoder.h"
#include "audex/decoder/DecoderInterface.h"
#include "audex/decoder/NativeBank.h"

namespace audex {

class DecoderNative : public DecoderInterface {
public:
    DecoderCursorInterface* CreateNewCursor(StreamCursorInterface* streamCursor) override;
    void DestroyCursor(DecoderCursorInterface* cursor) override;
    int GetType() override { return 4; }
    void* GetParam() override { return nullptr; }

    NativeBank& Bank() { return mBank; }
    bool NeedsParse() const { return mNeedsParse; }

private:
    friend class DecoderNativeCursor;
    NativeBank mBank;
    bool mNeedsParse = true;
    bool mParseFailed = false;
};

class DecoderNativeCursor : public DecoderCursorInterface {
public:
    DecoderNativeCursor(DecoderNative* decoder, StreamCursorInterface* streamCursor);
    ~DecoderNativeCursor() override;

    int Decode(void* dst, int bytes) override;
    bool HasData() override;
    void Reset() override;
    int GetRewindLimit() override;
    void Rewind(int bytes) override;
    int Seek(unsigned int frame) override;
    void SetLoop(bool value) override;
    // Queues the named state; an unknown name is ignored.
    void SetInteractiveMusicState(char const* name) override;
    // Takes the oldest queued state index; -1 when none is queued.
    int GetStateIndex();

    AudexNativeSubDecoder* SubDecoder() { return mSubDecoder.get(); }
    int SnapshotInterval() const { return mSnapshotInterval; }

private:
    NativeBank const* mBank = nullptr;
    std::unique_ptr<NativePlaylistsManager> mPlaylists;
    std::unique_ptr<AudexNativeSubDecoder> mSubDecoder;
    std::unique_ptr<NativeSubDecoderState> mOlder;
    std::unique_ptr<NativeSubDecoderState> mNewer;
    Mutex mMutex;
    std::deque<int> mStateQueue;
    int32_t mBytesSinceOlder = 0;
    int32_t mBytesSinceNewer = 0;
    int32_t mBytesSinceStateChange = 0;
    int32_t mSnapshotInterval = 0;
    int32_t mDecodeCalls = 0;
};

DecoderInterface* DecoderNativeFactory(void* params);

} // namespace audex
