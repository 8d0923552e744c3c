/*
 * Plays one sound by decoding from a cursor into a ring of buffers and uploading these to a driver
 * source. Play, Stop, Pause and Resume record a wished targetState and a fade under the mutex;
 * Update then brings the source there and reads its real state back into state. In both, 0 is not
 * started, 1 playing, 2 paused, 3 stopped and -1 failed. An emitter either gets its cursor in the
 * constructor or opens it in Update through LoadAsync. State changes are flagged and fetched later
 * for the callback, and CleanUp frees the memory held.
 */
#include "audex/emitter/EmitterObj.h"

#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/DataObj.h"
#include "audex/core/StreamInterface.h"
#include "audex/decoder/DecoderInterface.h"
#include "audex/mixer/DriverInterface.h"

namespace audex {
namespace {
// The sum is done in 64 bits: 2 channels of 16 bits at 44100 give 176400. A result that is zero,
// negative or too large becomes 1, so GetPlayCursor can divide by it.
int BytesPerSecond(TrackParams const& t)
{
    int64_t v = static_cast<int64_t>(t.numChannels) * (t.bitsPerSample / 8) * t.samplingRate;
    return v > 0 && v <= INT32_MAX ? static_cast<int>(v) : 1;
}
// 0 stands for a length that is unknown or does not fit, and GetPlayCursor then reports 0 seconds.
int TotalBytes(TrackParams const& t)
{
    int64_t v = static_cast<int64_t>(t.numSamples) * t.numChannels * (t.bitsPerSample / 8);
    return v > 0 && v <= INT32_MAX ? static_cast<int>(v) : 0;
}
// The text must not be null. The result is null when the allocation fails, and otherwise has to be
// released with AudexFree.
char* CopyText(char const* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(AudexAlloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}
} // namespace

// Used when the sound data may still be loading: there is no cursor yet, and pendingLoad makes
// Update open one.
EmitterObj::EmitterObj(int64_t id_, int priority_, int bankId, DriverSourceInterface* source,
                       DataObj* data)
    : priority(priority_), priorityBankId(bankId), driverSource(source), cursor(nullptr),
      dataObj(data), pendingLoad(true)
{
    id = id_;
    if (data) {
        bytesPerSecond = BytesPerSecond(data->trackParams);
        totalBytes = TotalBytes(data->trackParams);
        if (data->decoder)
            decoderType = data->decoder->GetType();
    }
    SetDefaultParameters();
}

// Used when the cursor is already open, so the ring is made at once. Without a cursor or a source
// the emitter is marked to die.
EmitterObj::EmitterObj(int64_t id_, int priority_, int bankId, int bufferSize_,
                       DriverSourceInterface* source, DecoderCursorInterface* cursor_, DataObj* data)
    : priority(priority_), priorityBankId(bankId), driverSource(source), cursor(cursor_),
      dataObj(data), pendingLoad(false), bufferSize(bufferSize_)
{
    id = id_;
    if (data && data->decoder)
        decoderType = data->decoder->GetType();
    if (cursor && driverSource) {
        bytesPerSecond = BytesPerSecond(cursor->GetTrackParams());
        totalBytes = TotalBytes(cursor->GetTrackParams());
        AllocateRing();
        SetDefaultParameters();
    } else {
        needToDie = true;
    }
}

// A source that keeps references to uploaded buffers needs them left untouched, so the ring gets
// one more than the source can hold: 3 source buffers make 4 here. Otherwise one buffer can be
// filled again for each upload. If the cursor hands out its own memory, a single null slot stands
// in for it. A failed allocation merely shortens the ring; with no slot at all the emitter dies.
void EmitterObj::AllocateRing()
{
    bool cursorRef = cursor && cursor->AllowBufferReference();
    buffers.clear();
    bufferCount = 0;
    if (driverSource->AllowBufferReference()) {
        int n = driverSource->GetBufferCount();
        if (cursorRef) {
            bufferCount = 1;
            buffers.push_back(nullptr);
        } else {
            buffers.reserve(static_cast<size_t>(n + 1));
            for (int i = 0; i < n + 1; ++i) {
                unsigned char* b = static_cast<unsigned char*>(AudexAlloc(static_cast<size_t>(bufferSize)));
                if (!b) {
                    Log(3, "Could not allocate all emitter internal buffer (%d/%d)\n", i, 4);
                    break;
                }
                buffers.push_back(b);
                ++bufferCount;
            }
        }
    } else {
        bufferCount = 1;
        if (cursorRef) {
            buffers.push_back(nullptr);
        } else {
            unsigned char* b = static_cast<unsigned char*>(AudexAlloc(static_cast<size_t>(bufferSize)));
            if (b) {
                buffers.push_back(b);
            } else {
                Log(3, "Could not allocate all emitter internal buffer (%d/%d)\n", 0, 1);
                bufferCount = 0;
            }
        }
    }
    if (bufferCount == 0)
        needToDie = true;
}

void EmitterObj::ComputeBufferSize()
{
    TrackParams const& t = cursor->GetTrackParams();
    int frameBytes = t.numChannels * t.bitsPerSample / 8;
    int64_t size;
    if (driverSource->AllowBufferReference() && cursor->AllowBufferReference())
        size = static_cast<int64_t>(t.numSamples) * t.bitsPerSample / 8;
    else
        size = static_cast<int64_t>(t.samplingRate) * frameBytes / 4;
    // LoadAsync treats 0 as a failure, so a size that does not fit ends there.
    if (size > INT32_MAX)
        size = 0;
    // Cut down to whole frames, so that no buffer ends in the middle of one. Mono 16-bit sound at
    // 22050 Hz gives 11025 bytes, which becomes 11024.
    if (size > 0 && frameBytes > 0)
        size -= size % frameBytes;
    bufferSize = static_cast<int32_t>(size);
}

// Runs inside Update with the mutex held. Data that is not ready counts as a failure, not as a
// reason to wait, so it has to be loaded before the first Update.
bool EmitterObj::LoadAsync()
{
    auto fail = [this]() {
        state = -1;
        needToDie = true;
        return false;
    };
    if (!dataObj || !driverSource || !dataObj->IsReady() || !dataObj->stream || !dataObj->decoder)
        return fail();
    StreamCursorInterface* sc = dataObj->stream->CreateNewCursor();
    if (!sc)
        return fail();
    cursor = dataObj->decoder->CreateNewCursor(sc);
    if (!cursor) {
        // No decoder cursor was made to use the stream cursor, so it is given back here.
        dataObj->stream->DestroyCursor(sc);
        return fail();
    }
    bytesPerSecond = BytesPerSecond(cursor->GetTrackParams());
    totalBytes = TotalBytes(cursor->GetTrackParams());
    ComputeBufferSize();
    if (bufferSize <= 0) {
        // The decoder cursor was built on the stream cursor, so it goes first.
        dataObj->decoder->DestroyCursor(cursor);
        cursor = nullptr;
        dataObj->stream->DestroyCursor(sc);
        return fail();
    }
    AllocateRing();
    return bufferCount > 0;
}

// Records the wish; the source itself is started by a later Update. After a pause the fader is
// sent on towards 1, in other cases it is set up anew for a fade from 0 to 1.
void EmitterObj::Play(float fadeIn)
{
    MutexLock lock(mutex);
    if (targetState == 2)
        transitionFader.Restart(1.0f, fadeIn);
    else
        transitionFader.Set(0.0f, 1.0f, fadeIn, false);
    targetState = 1;
}

void EmitterObj::Stop(float fadeOut)
{
    MutexLock lock(mutex);
    if (state == 1) {
        float left = transitionFader.duration - transitionFader.elapsed;
        // A stop already under way can be made shorter but not longer: with 1 second left, Stop(2)
        // is ignored and Stop(0.2) takes over.
        if (targetState == 3 && !(fadeOut < left))
            return;
        targetState = 3;
        transitionFader.Restart(0.0f, fadeOut);
    } else {
        targetState = 3;
        // Nothing is sounding, so the fader is marked done and Update need not wait for a fade.
        transitionFader.Set(0.0f, 1.0f, 0.0f, true);
    }
}

void EmitterObj::Pause(float fadeOut)
{
    MutexLock lock(mutex);
    // While a pause or stop is fading, a new call can shorten the fade, but it does not turn a
    // stop into a pause.
    if (targetState == 2 || targetState == 3) {
        if (fadeOut < transitionFader.duration - transitionFader.elapsed)
            transitionFader.Restart(0.0f, fadeOut);
    } else if (targetState == 1) {
        targetState = 2;
        if (state == 1)
            transitionFader.Restart(0.0f, fadeOut);
        else
            transitionFader.Set(0.0f, 1.0f, 0.0f, true);
    }
}

void EmitterObj::Resume(float fadeIn)
{
    MutexLock lock(mutex);
    // The second half covers a source that is still paused although the target has changed since.
    // A requested stop is left to go through.
    if (targetState == 2 || (state == 2 && targetState != 3)) {
        targetState = 1;
        transitionFader.Restart(1.0f, fadeIn);
    }
}

void EmitterObj::SetGain(float value, float fadeTime)
{
    MutexLock lock(mutex);
    gainFader.Restart(value, fadeTime);
}

void EmitterObj::SetPitch(float value, float fadeTime)
{
    MutexLock lock(mutex);
    // Set at once so GetPitch answers with the wished value; the next Update replaces it with the
    // fader's current one.
    pitch = value;
    pitchFader.Restart(value, fadeTime);
}

// The cursor is told in Update, and GetLoop reports the old value until then.
void EmitterObj::SetLoop(bool value)
{
    Store(loopRequested, value);
}

void EmitterObj::Reset()
{
    Store(needReset, true);
}

// Sets the wished state, while GetState reads the real one. Update turns a value outside 0 to 3
// into the error state.
void EmitterObj::SetState(int value)
{
    Store(targetState, value);
}

void EmitterObj::SetGroup(int value)
{
    Store(group, value);
}

void EmitterObj::SetPriority(int value)
{
    Store(priority, value);
}

void EmitterObj::SetUserData(EmitterHandleUserData const& data)
{
    Store(userData, data);
}

void EmitterObj::SetAutoKillAfterDone(bool value)
{
    Store(autoKillAfterDone, value);
}

void EmitterObj::NeedToDie()
{
    Store(needToDie, true);
}

// Gives the product of group gain and both faders from the last Update, not the value last passed
// to SetGain.
float EmitterObj::GetGain()
{
    return Locked(gain);
}

float EmitterObj::GetPitch()
{
    return Locked(pitch);
}

bool EmitterObj::GetLoop()
{
    return Locked(loop);
}

int EmitterObj::GetGroup()
{
    return Locked(group);
}

int EmitterObj::GetPriority()
{
    return Locked(priority);
}

EmitterHandleUserData EmitterObj::GetUserData()
{
    return Locked(userData);
}

// The low 8 bits of the group choose a bit of the mask: group 3 matches mask 8. Groups from 32 up
// match nothing, which also avoids a shift wider than the mask; -1 becomes 255 and falls under
// this.
bool EmitterObj::IsGroup(unsigned mask)
{
    unsigned g = static_cast<unsigned>(GetGroup()) & 0xFFu;
    return g < 32 && (mask & (1u << g)) != 0;
}

int EmitterObj::GetState()
{
    return Locked(state);
}

int EmitterObj::GetTargetState()
{
    return Locked(targetState);
}

// True from the moment Play is called, and still true while a fade towards pause or stop is
// sounding.
bool EmitterObj::IsPlaying()
{
    MutexLock lock(mutex);
    return state == 1 || targetState == 1;
}

// The caller must hold the mutex. A stopped source with another target is not done, since a new
// play may be waiting for the next Update.
bool EmitterObj::_IsDone() const
{
    if (state == 0)
        return targetState == 0;
    return state == 3 && targetState == 3;
}

bool EmitterObj::IsDone()
{
    MutexLock lock(mutex);
    return _IsDone();
}

// 17 is playing with a fade in and 33 playing with a fade out; both contain the 1 of plain
// playing. The error state gives 0.
int EmitterObj::GetStatus()
{
    MutexLock lock(mutex);
    switch (state) {
    case 1:
        if (!transitionFader.done)
            return targetState == 1 ? 17 : 33;
        return 1;
    case 2:
        return 2;
    case 0:
    case 3:
        return 4;
    default:
        return 0;
    }
}

// The caller must hold the mutex. A finished emitter lives on while references remain, but
// needToDie and the error state do not wait for them.
bool EmitterObj::_ShouldDie() const
{
    bool finished = (state == 3 && targetState == 3) || (state == 0 && targetState == 0);
    return (finished && refCount == 0) || needToDie || state == -1;
}

bool EmitterObj::ShouldDie()
{
    MutexLock lock(mutex);
    return _ShouldDie();
}

bool EmitterObj::IsAlive()
{
    MutexLock lock(mutex);
    return !_ShouldDie();
}

// Runs one step under the mutex. The order matters: cursor first, then parameters, then sound
// data, and last the change of state, so a source is started after it has had a chance to get
// data.
void EmitterObj::Update(float dt)
{
    MutexLock lock(mutex);
    int oldState = state;
    if (pendingLoad && state != -1) {
        if (!LoadAsync())
            return;
        pendingLoad = false;
    }
    if (!cursor || !driverSource)
        return;
    if (needReset) {
        needReset = false;
        cursor->Reset();
        // A source in state 0 is already at its start, so rewinding the cursor is enough.
        state = driverSource->GetState();
        if (state != 0) {
            driverSource->Reset();
            // A voice back at its start goes on with this update: a play asked since the end
            // starts now rather than an update later.
            state = driverSource->GetState();
            if (state != 0)
                return;
        }
    }
    if (loopRequested != loop) {
        cursor->SetLoop(loopRequested);
        loop = loopRequested;
    }
    // Positions are sent for mono sound alone. For other channel counts the dirty flags simply
    // stay set.
    if (cursor->GetTrackParams().numChannels == 1)
        Update3D();
    UpdateDSP(dt);
    gainFader.Advance(dt);
    transitionFader.Advance(dt);
    gain = groupGain * transitionFader.Value() * gainFader.Value();
    // Asked from the source instead of remembered, so a gain set elsewhere, such as the 0 before a
    // pause, is noticed and replaced.
    appliedGain = driverSource->GetGain();
    if (appliedGain != gain) {
        driverSource->SetGain(gain);
        appliedGain = gain;
    }
    pitchFader.Advance(dt);
    pitch = pitchFader.Value();
    appliedPitch = driverSource->GetPitch();
    if (appliedPitch != pitch) {
        driverSource->SetPitch(pitch);
        appliedPitch = pitch;
    }
    state = driverSource->GetState();
    // The source has stopped by itself and nothing is left to decode: this is the natural end. If
    // data remains, the source merely ran dry, the target stays at playing, and the switch below
    // starts it again.
    if (state == 3 && targetState != 3 && !cursor->HasData()) {
        targetState = 3;
        needReset = true;
        idle = true;
    }
    if (state == -1) {
        if (oldState != -1)
            stateChanged = true;
        return;
    }
    if (decoderType == 4)
        ProcessNativeData(dt);
    else
        ProcessNonNativeData(dt);
    if (targetState != state) {
        switch (targetState) {
        case 0:
            // Nothing has been asked for, so the target follows the source.
            targetState = state;
            break;
        case 1:
            idle = false;
            driverSource->Play();
            state = driverSource->GetState();
            break;
        case 2:
            // Until the fade is done the target keeps differing from the state, so each Update
            // comes back here.
            if (transitionFader.done) {
                driverSource->SetGain(0.0f);
                driverSource->Pause();
                state = driverSource->GetState();
            }
            break;
        case 3:
            if (state == 0) {
                // A stop asked before the source ever started leaves both states at 0, which
                // counts as done.
                targetState = 0;
            } else if (transitionFader.done) {
                driverSource->Stop();
                state = driverSource->GetState();
                // A source may report 0 after Stop. Stored as 3, it matches the target, so _IsDone
                // holds and the change is reported below.
                if (state == 0)
                    state = 3;
                idle = true;
                needReset = true;
            }
            break;
        default:
            state = targetState = -1;
            break;
        }
    }
    // A return to state 0 is not reported.
    if (state != oldState && state != 0)
        stateChanged = true;
}

// Slot 3 of 4 is followed by 0. An empty ring stays at 0, which avoids dividing by zero.
void EmitterObj::AdvanceRing() { bufferIndex = bufferCount > 0 ? (bufferIndex + 1) % bufferCount : 0; }

// Decodes at most one buffer per Update. The caller holds the mutex and has made sure of cursor
// and source.
void EmitterObj::ProcessNonNativeData(float)
{
    if (!driverSource->NeedData() || !cursor->HasData())
        return;
    if (bufferCount <= 0)
        return;
    unsigned char*& slot = buffers[static_cast<size_t>(bufferIndex)];
    // A null slot is normal when the cursor supplies the memory. Otherwise there is nowhere to
    // decode to, and the target -1 makes Update end in the error state.
    if (!slot && !cursor->AllowBufferReference()) {
        targetState = -1;
        return;
    }
    void* ref = slot;
    // A cursor with its own memory points ref at it, and the slot keeps that pointer.
    int n = cursor->DecodeRef(ref, bufferSize);
    if (cursor->AllowBufferReference())
        slot = static_cast<unsigned char*>(ref);
    // Without data the ring does not advance, so the same slot is tried again next time.
    if (n < 1)
        return;
    driverSource->UploadData(ref, n);
    AdvanceRing();
}

// Like the other path, but a pending music state is handled first: an idle emitter starts over in
// that state, a playing one takes back sound that is uploaded but still disposable.
void EmitterObj::ProcessNativeData(float)
{
    if (musicStateChangePending) {
        if (idle) {
            cursor->Reset();
            cursor->SetInteractiveMusicState(musicState);
            driverSource->Reset();
            bufferIndex = 0;
            musicStateChangePending = false;
        } else {
            int buffersFreed = 0, bytesFreed = 0;
            driverSource->FreeDisposableData(cursor->GetRewindLimit(), buffersFreed, bytesFreed);
            if (bytesFreed > 0 && bufferCount > 0) {
                // Steps back over the freed buffers. In a ring of 4 at index 1 with 3 freed, the
                // inner remainder is -2, which becomes 2; without the added bufferCount the index
                // would be negative.
                bufferIndex = ((bufferIndex - buffersFreed) % bufferCount + bufferCount) % bufferCount;
                // The cursor goes back by the same amount, so decoding continues where the
                // source's remaining data ends.
                cursor->Rewind(bytesFreed);
                unsigned char* slot = buffers[static_cast<size_t>(bufferIndex)];
                // One buffer is filled again at once to replace some of what was freed, and the
                // return keeps this Update to that single decode.
                if (slot && driverSource->NeedData()) {
                    int n = cursor->Decode(slot, bufferSize);
                    if (n > 0) {
                        driverSource->UploadData(slot, n);
                        AdvanceRing();
                    }
                }
                musicStateChangePending = false;
                return;
            }
            musicStateChangePending = false;
        }
    }
    if (!driverSource->NeedData() || !cursor->HasData())
        return;
    if (bufferCount <= 0 || !buffers[static_cast<size_t>(bufferIndex)]) {
        targetState = -1;
        return;
    }
    void* ref = buffers[static_cast<size_t>(bufferIndex)];
    int n = cursor->DecodeRef(ref, bufferSize);
    if (n <= 0)
        return;
    driverSource->UploadData(ref, n);
    AdvanceRing();
}

// SetDSPParameter leaves its text in pendingDspParams, and the source gets it here. The emitter
// goes on owning the text until the next change or CleanUp.
void EmitterObj::UpdateDSP(float dt)
{
    if (pendingDspParams) {
        AudexFree(dspParams);
        dspParams = pendingDspParams;
        pendingDspParams = nullptr;
        if (driverSource)
            driverSource->SetDSPParameter(0, dspParams);
    }
    if (driverSource)
        driverSource->Update(dt);
}

// Sends the parameters changed since the last call. The type behind the pointer depends on the
// index: an int for SourceRelative, floats up to ConeOuterGain, then vectors. params3D has no
// place for index 0, so parameter 3 lies in params3D[2].
void EmitterObj::Update3D()
{
    for (int i = 0; i < k_n3DEmitterParameterCount; ++i) {
        if (i == UnusedParameter7 || !dirty3D[i])
            continue;
        void* value = nullptr;
        if (i == SourceRelative)
            value = &sourceRelative;
        else if (i <= ConeOuterGain)
            value = &params3D[i - 1];
        else if (i == Position)
            value = &position;
        else if (i == Velocity)
            value = &velocity;
        else
            value = &direction;
        driverSource->Set3DParameter(i, value);
        dirty3D[i] = false;
    }
}

void EmitterObj::CleanUp()
{
    // With a cursor that hands out its own memory the slots hold its pointers, which are not freed
    // here. The cursor is asked about this, so it must still exist.
    if (cursor && !cursor->AllowBufferReference()) {
        for (unsigned char* b : buffers)
            AudexFree(b);
    }
    buffers.clear();
    AudexFree(dspParams);
    AudexFree(pendingDspParams);
    dspParams = pendingDspParams = nullptr;
}

void EmitterObj::SetPlayCursor(float seconds)
{
    MutexLock lock(mutex);
    if (!driverSource || !cursor || cursor->GetTrackParams().numSamples <= 0 || !dataObj ||
        !dataObj->IsReady() || decoderType == 4)
        return;
    TrackParams const& t = cursor->GetTrackParams();
    // Written so that a negative time and a NaN both become 0.
    double s = seconds > 0.0f ? seconds : 0.0;
    double f = t.samplingRate * s;
    // Converting a double beyond the range of unsigned is undefined, so it is limited first.
    unsigned frame = f >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(f);
    driverSource->Reset();
    int64_t offset = static_cast<int64_t>(t.numChannels) * (t.bitsPerSample / 8) * frame;
    driverSource->SetByteOffset(offset > INT32_MAX ? INT32_MAX : static_cast<int>(offset));
    cursor->Seek(frame);
    if (targetState == 2)
        targetState = 3;
}

float EmitterObj::GetPlayCursor()
{
    MutexLock lock(mutex);
    if (totalBytes < 1 || !driverSource)
        return 0.0f;
    // The remainder turns a running offset into a place within the track: with 176400 bytes in
    // total and per second, offset 264600 gives 0.5.
    return static_cast<float>(driverSource->GetByteOffset() % totalBytes) / static_cast<float>(bytesPerSecond);
}

void EmitterObj::SetInteractiveMusicStateChange(char const* name)
{
    // Copied bounded and under the lock, the flag set last: the update thread reads both.
    MutexLock lock(mutex);
    if (!name)
        return;
    std::strncpy(musicState, name, sizeof musicState - 1);
    // strncpy adds no terminator when the name fills the space.
    musicState[sizeof musicState - 1] = '\0';
    // A second change before the next Update replaces the first, so the latest name counts.
    musicStateChangePending = true;
}

// Returns whether a change is still waiting. The name is cut to capacity - 1 characters, and a
// capacity of 0 or less writes nothing.
bool EmitterObj::GetMusicState(char* out, int capacity)
{
    MutexLock lock(mutex);
    if (capacity <= 0)
        return musicStateChangePending;
    std::strncpy(out, musicState, static_cast<size_t>(capacity - 1));
    out[capacity - 1] = '\0';
    return musicStateChangePending;
}

void EmitterObj::SetDSPParameter(int id_, void const* value)
{
    MutexLock lock(mutex);
    if (id_ != 0) {
        Log(4, "Emitter dsp parameter %d doesn't exist\n", id_);
        return;
    }
    char const* text = static_cast<char const*>(value);
    if (!text || !*text)
        return;
    // Text that no Update has picked up yet is replaced. The new one is copied, so the caller may
    // release its own afterwards.
    AudexFree(pendingDspParams);
    pendingDspParams = CopyText(text);
}

// Going through the setters also marks the values dirty, so the first Update of a mono sound sends
// them to the source.
void EmitterObj::SetDefaultParameters()
{
    Set3DParameteri(SourceRelative, 0);
    Set3DParameterf(MaxDistance, 5000.0f);
    Set3DParameterf(ReferenceDistance, 100.0f);
    Set3DParameterf(RolloffFactor, 1.0f);
    Set3DParameterf(ConeInnerAngle, 360.0f);
    Set3DParameterf(ConeOuterAngle, 360.0f);
    Set3DParameterf(ConeOuterGain, 0.0f);
    Set3DParameter3f(Position, 0, 0, 0);
    Set3DParameter3f(Velocity, 0, 0, 0);
    Set3DParameter3f(Direction, 0, 0, 0);
}

// Each kind of value owns a range of ids: 0 is an int, 1 to 7 are floats and 8 to 10 are vectors.
// A mismatch is logged, and the caller then changes nothing.
bool EmitterObj::SetParamCheck(int id_, char const* kind, int lo, int hi)
{
    if (id_ < 0 || id_ > 10) {
        Log(4, "Emitter parameter %d doesn't exist\n", id_);
        return false;
    }
    if (id_ < lo || id_ > hi) {
        Log(4, "Emitter parameter %d doesn't take %s as value\n", id_, kind);
        return false;
    }
    return true;
}

void EmitterObj::Set3DParameteri(int id_, int value)
{
    MutexLock lock(mutex);
    if (!SetParamCheck(id_, "an int", 0, 0))
        return;
    sourceRelative = value;
    dirty3D[id_] = true;
}

// With a wrong id the caller's variable keeps its old value; the other getters do the same.
void EmitterObj::Get3DParameteri(int id_, int& value)
{
    MutexLock lock(mutex);
    if (SetParamCheck(id_, "an int", 0, 0))
        value = sourceRelative;
}

void EmitterObj::Set3DParameterf(int id_, float value)
{
    MutexLock lock(mutex);
    if (!SetParamCheck(id_, "an f32", 1, 7))
        return;
    params3D[id_ - 1] = value;
    dirty3D[id_] = true;
}

void EmitterObj::Get3DParameterf(int id_, float& value)
{
    MutexLock lock(mutex);
    if (SetParamCheck(id_, "an f32", 1, 7))
        value = params3D[id_ - 1];
}

void EmitterObj::Set3DParameter3f(int id_, float x, float y, float z)
{
    MutexLock lock(mutex);
    if (!SetParamCheck(id_, "3 floats", 8, 10))
        return;
    (id_ == Position ? position : (id_ == Velocity ? velocity : direction)) = AudexVector3f{x, y, z};
    dirty3D[id_] = true;
}

void EmitterObj::Get3DParameter3f(int id_, float& x, float& y, float& z)
{
    MutexLock lock(mutex);
    if (!SetParamCheck(id_, "3 floats", 8, 10))
        return;
    AudexVector3f const& v = id_ == Position ? position : (id_ == Velocity ? velocity : direction);
    x = v.x;
    y = v.y;
    z = v.z;
}

void EmitterObj::Set3DParameterfv(int id_, AudexVector3f const& v)
{
    MutexLock lock(mutex);
    if (!SetParamCheck(id_, "a AudexVector3f", 8, 10))
        return;
    (id_ == Position ? position : (id_ == Velocity ? velocity : direction)) = v;
    dirty3D[id_] = true;
}

void EmitterObj::Get3DParameterfv(int id_, AudexVector3f& v)
{
    MutexLock lock(mutex);
    if (SetParamCheck(id_, "a AudexVector3f", 8, 10))
        v = id_ == Position ? position : (id_ == Velocity ? velocity : direction);
}

// There is room for one callback, so registering another replaces it.
void EmitterObj::RegisterStateChangedCallback(EmitterStateCallback callback, void* data)
{
    MutexLock lock(mutex);
    stateCallback = callback;
    stateCallbackData = data;
}

void EmitterObj::UnregisterStateChangedCallback()
{
    MutexLock lock(mutex);
    stateCallback = nullptr;
    stateCallbackData = nullptr;
}

// Hands the callback out instead of calling it, so the call can be made without the mutex held.
// Several changes between two calls are reported once, with the latest state.
bool EmitterObj::NeedToSendStateChangedCallback(EmitterStateCallback& callback, void*& data,
                                                EmitterExternState& external)
{
    MutexLock lock(mutex);
    // Without a callback the flag stays set, so one registered later still learns of the change.
    if (!stateChanged || !stateCallback)
        return false;
    stateChanged = false;
    callback = stateCallback;
    data = stateCallbackData;
    switch (state) {
    case 1:
        external = EmitterExternState_Playing;
        break;
    case 2:
        external = EmitterExternState_Paused;
        break;
    case 0:
    case 3:
        external = EmitterExternState_Stopped;
        break;
    default:
        external = EmitterExternState_Error;
        break;
    }
    return true;
}

void EmitterObj::PrintDebug()
{
    // Held for the whole output, so the printed values belong to the same moment.
    MutexLock lock(mutex);
    char const* rule = "  ###############################################################################";
    Log(1, "%s\n", rule);
    Log(1, "%s\n", "  ##############################      Emitter      ##############################");
    Log(1, "%s\n", rule);
    Log(1, "%s\n", "  #");
    Log(1, "  #    Emitter Id : %lld\n", static_cast<long long>(id));
    Log(1, "%s\n", "  #");
    Log(1, "  #    State : %d\n", state);
    Log(1, "  #    Looping : %d\n", loop ? 1 : 0);
    Log(1, "  #    GroupId : %d\n", group);
    Log(1, "  #    Reference count : %d\n", refCount);
    Log(1, "%s\n", "  #");
    Log(1, "%s\n", rule);
    if (driverSource)
        driverSource->PrintDebug();
}

} // namespace audex
