/*
 * Creates, finds, controls and destroys emitters, the playing instances of a data source. Creation
 * builds the emitter while mDataGate is held, then parks it in mPendingEmitters, so lookups search
 * that table as well as mEmitters. Handle-based calls mostly go through one macro that holds
 * mEmitterGate for reading, resolves the handle and returns a fallback when nothing is found.
 * Destruction detaches the emitter under the write gate, then tears it down after the gate is
 * released. Where these gates are nested, the order is mDataGate, mEmitterGate,
 * mPendingEmitterGate.
 */
#include <cstring>

#include "audex/core/AudexEngineInternal.h"
#include "audex/core/AudexLog.h"
#include "audex/core/DataObj.h"
#include "audex/core/StreamInterface.h"
#include "audex/emitter/EmitterObj.h"
#include "audex/emitter/PriorityBankManager.h"
#include "audex/mixer/DriverInterface.h"

namespace audex {

// Resolves a handle by comparing its stamp with the one in mStampTable: if they agree, the pointer
// cached in the handle is used without a table search. If they differ, the search goes by id
// through mEmitters and then mPendingEmitters, so a stale stamp costs time but does not hide a
// live emitter. Callers here hold mEmitterGate for reading, which keeps KillEmitter from detaching
// the object while it is in use.
EmitterObj* AudexEngineInternal::GetEmitterObject(EmitterHandle const& handle)
{
    unsigned stamp = 0, slot = 0;
    handle.GetTimeStamp(stamp, slot);
    if (handle.GetId() < 0)
        return nullptr;
    // The mask keeps the index between 0 and 15 whatever slot the handle carries; slot 18, for
    // example, reads entry 2.
    if (mStampTable[slot & 15].load() == stamp && handle.GetObjectPointer())
        return static_cast<EmitterObj*>(handle.GetObjectPointer());
    Handlable* found = mEmitters.Find(handle.GetId());
    if (!found) {
        ReadAccess pending(mPendingEmitterGate);
        found = mPendingEmitters.Find(handle.GetId());
    }
    if (!found)
        return nullptr;
    // Storing the current stamp lets a later call with this handle match on the fast path, until
    // BumpStamp changes that slot.
    handle.SetTimeStamp(mStampTable[found->stampSlot].load(), found->stampSlot);
    return static_cast<EmitterObj*>(found);
}

// Takes the emitter out of whichever table holds it and returns null if neither does. The caller
// must already hold mEmitterGate for writing, since this method locks just the pending table.
// Nothing is deleted here: the caller becomes responsible for the object.
EmitterObj* AudexEngineInternal::DetachEmitterObject(int64_t id)
{
    Handlable* found = mEmitters.Detach(id);
    if (!found) {
        WriteAccess pending(mPendingEmitterGate);
        found = mPendingEmitters.Detach(id);
    }
    return static_cast<EmitterObj*>(found);
}

// Makes a finished emitter reachable by other threads. The handle is built before Add, because
// once the emitter is in the table another thread can find and kill it, so e must not be touched
// after that.
EmitterHandle AudexEngineInternal::QueueNewEmitter(EmitterObj* e)
{
    e->stampSlot = TakeStampSlot();
    EmitterHandle handle = MakeEmitterHandle(e);
    {
        WriteAccess pending(mPendingEmitterGate);
        mPendingEmitters.Add(e);
    }
    return handle;
}

// Opens a stream cursor, a decoder cursor on top of it and a driver source, then hands all three
// to a new emitter. Each failure releases what was acquired up to that point and returns an empty
// handle, so a new step must extend the rollback of the steps after it.
EmitterHandle AudexEngineInternal::CreateEmitter(DataHandle const& dataHandle, int priority, void* sourceParams)
{
    EmitterObj* e = nullptr;
    {
        // Held until the emitter is registered with its data object, so that no writer of
        // mDataGate can remove the data in between.
        ReadAccess gate(mDataGate);
        DataObj* data = GetDataObject(dataHandle);
        if (!data) {
            Log(3, "%s\n", "Could not get a data source, cannot create emitter");
            return EmitterHandle();
        }
        if (!data->IsReady()) {
            Log(3, "%s\n", "Data source not ready yet, cannot create emitter");
            return EmitterHandle();
        }
        if (!data->stream || !data->decoder)
            return EmitterHandle();
        StreamCursorInterface* sc = data->stream->CreateNewCursor();
        if (!sc)
            return EmitterHandle();
        DecoderCursorInterface* dc = data->decoder->CreateNewCursor(sc);
        if (!dc) {
            data->stream->DestroyCursor(sc);
            return EmitterHandle();
        }
        TrackParams params = dc->GetTrackParams();
        auto destroyCursors = [&]() {
            // The decoder cursor was created on the stream cursor, so it goes first.
            data->decoder->DestroyCursor(dc);
            data->stream->DestroyCursor(sc);
        };
        if (params.numChannels < 1 || !mDriver) {
            destroyCursors();
            return EmitterHandle();
        }
        DriverSourceInterface* source = mDriver->CreateDriverSource(&params, sourceParams, priority);
        if (!source) {
            destroyCursors();
            return EmitterHandle();
        }
        // Bytes for one sample on all channels: 2 channels at 16 bits give 4.
        int frameBytes = params.numChannels * params.bitsPerSample / 8;
        int64_t size;
        // When both sides allow buffer references, the size covers numSamples as a whole.
        // Otherwise it is a quarter of a second: 48000 Hz with 4-byte frames gives 48000 * 4 / 4 =
        // 48000 bytes. The cast to 64 bits comes before the multiplication, so long tracks cannot
        // overflow an int.
        if (source->AllowBufferReference() && dc->AllowBufferReference())
            size = static_cast<int64_t>(params.numSamples) * params.bitsPerSample / 8;
        else
            size = static_cast<int64_t>(params.samplingRate) * frameBytes / 4;
        // Rejects sizes that would not survive the cast to int below, and a zero frameBytes, which
        // would make the remainder a division by zero.
        if (size <= 0 || size > INT32_MAX || frameBytes <= 0) {
            destroyCursors();
            mDriver->DestroyDriverSource(source);
            return EmitterHandle();
        }
        // Rounds down to whole frames. At 11025 Hz with 4-byte frames the quarter second is 11025
        // bytes, which becomes 11024.
        size -= size % frameBytes;
        int64_t id = mEmitters.GetFreeHandleId();
        int bankId;
        {
            MutexLock lock(data->mutex);
            bankId = data->priorityBankId;
        }
        e = New<EmitterObj>(id, priority, bankId, static_cast<int>(size), source, dc, data);
        if (!e) {
            destroyCursors();
            mDriver->DestroyDriverSource(source);
            return EmitterHandle();
        }
        e->SetGroup(data->GetGroup());
        // From here the data object lists this emitter by id; KillEmitter removes the entry again.
        data->RegisterEmitter(id);
    }
    return QueueNewEmitter(e);
}

// Same steps as CreateEmitter, but opens no cursors and computes no buffer size. The driver source
// is set up from the track parameters stored in the data object, so an emitter made this way can
// be looked up and controlled before it has a cursor.
EmitterHandle AudexEngineInternal::CreateEmitterAsync(DataHandle const& dataHandle, int priority,
                                                      void* sourceParams)
{
    EmitterObj* e = nullptr;
    {
        ReadAccess gate(mDataGate);
        DataObj* data = GetDataObject(dataHandle);
        if (!data) {
            Log(3, "%s\n", "Could not get a data source, cannot create emitter");
            return EmitterHandle();
        }
        if (!data->IsReady()) {
            Log(3, "%s\n", "Data source not ready yet, cannot create emitter");
            return EmitterHandle();
        }
        TrackParams params;
        int bankId;
        {
            // Both values are copied under one lock so they belong together, and the lock is
            // released before the driver is called.
            MutexLock lock(data->mutex);
            params = data->trackParams;
            bankId = data->priorityBankId;
        }
        if (params.numChannels < 1 || !mDriver)
            return EmitterHandle();
        DriverSourceInterface* source = mDriver->CreateDriverSource(&params, sourceParams, priority);
        if (!source)
            return EmitterHandle();
        int64_t id = mEmitters.GetFreeHandleId();
        e = New<EmitterObj>(id, priority, bankId, source, data);
        if (!e) {
            mDriver->DestroyDriverSource(source);
            return EmitterHandle();
        }
        e->SetGroup(data->GetGroup());
        data->RegisterEmitter(id);
    }
    return QueueNewEmitter(e);
}

// Detaches the emitter under the write gate, which waits for handle calls in progress to finish. A
// handle that no longer resolves is ignored, so killing twice does nothing the second time.
void AudexEngineInternal::KillEmitter(EmitterHandle const& handle)
{
    EmitterObj* e = nullptr;
    {
        WriteAccess gate(mEmitterGate);
        e = DetachEmitterObject(handle.GetId());
        // Bumped before the gate opens, so no lookup can take the fast path to it.
        if (e)
            BumpStamp(e->stampSlot);
    }
    // Runs after mEmitterGate is released because the teardown takes mDataGate. GetEmitterHandles
    // takes those two in the opposite order, so holding both here could deadlock.
    if (e)
        KillEmitter(e);
}

// Tears down an emitter that must already be out of both tables. It leaves its priority bank and
// the driver first, then gives its cursors back to the data object and is deleted last. The
// pointer is invalid after this call.
void AudexEngineInternal::KillEmitter(EmitterObj* e)
{
    if (!e)
        return;
    BumpStamp(e->stampSlot);
    if (e->inBank.load() && mBanks)
        mBanks->RemoveEmitter(e->priorityBankId, e);
    if (e->driverSource && mDriver)
        mDriver->DestroyDriverSource(e->driverSource);
    e->driverSource = nullptr;
    e->CleanUp();
    {
        // Keeps the data object in place while the cursors are returned to the stream and decoder
        // that made them. If either is gone, the cursor is deleted directly.
        ReadAccess gate(mDataGate);
        DataObj* data = e->dataObj;
        if (data) {
            if (DecoderCursorInterface* dc = e->cursor) {
                // The emitter stores just the decoder cursor, so the stream cursor has to be
                // fetched from it before the decoder cursor is destroyed.
                if (StreamCursorInterface* sc = dc->GetStreamCursor()) {
                    if (data->stream)
                        data->stream->DestroyCursor(sc);
                    else
                        Delete(sc);
                }
                if (data->decoder)
                    data->decoder->DestroyCursor(dc);
                else
                    Delete(dc);
                e->cursor = nullptr;
            }
            data->UnregisterEmitter(e->id);
            QueueForUpdate(data);
        }
    }
    Delete(e);
}

// Starts an emitter if its priority bank accepts it. Takes no gate itself, so the caller must hold
// mEmitterGate; the handle overload and ForGroup both do.
void AudexEngineInternal::Play(EmitterObj* e, bool loop, float fadeTime)
{
    // An emitter that is played again gives up its old place first, so that it does not enter the
    // bank twice.
    if (e->inBank.load()) {
        if (mBanks)
            mBanks->RemoveEmitter(e->priorityBankId, e);
        e->inBank.store(false);
    }
    // With no bank manager, or when the bank refuses, the emitter is stopped without a fade and
    // the loop flag stays as it was.
    if (!mBanks || !mBanks->AddEmitter(e->priorityBankId, e)) {
        e->inBank.store(false);
        e->Stop(0.0f);
        return;
    }
    // A playing emitter is reset first, so Play acts as a restart and not as a second start on top
    // of the first.
    if (e->IsPlaying())
        e->Reset();
    e->Play(fadeTime);
    e->SetLoop(loop);
    e->inBank.store(true);
}

// The place in the bank is given up before the fade begins, so another emitter can take it while
// this one is still fading out.
void AudexEngineInternal::Stop(EmitterObj* e, float fadeTime)
{
    if (e->inBank.load() && mBanks)
        mBanks->RemoveEmitter(e->priorityBankId, e);
    e->inBank.store(false);
    e->Stop(fadeTime);
}

void AudexEngineInternal::Pause(EmitterObj* e, float fadeTime) { e->Pause(fadeTime); }

void AudexEngineInternal::Resume(EmitterObj* e, float fadeTime) { e->Resume(fadeTime); }

// Runs body with the emitter bound to e and mEmitterGate held for reading, so the object cannot be
// detached until body ends. A return inside body leaves the calling method, and its value is
// computed before the gate is released. Void methods pass an empty fallback. Commas in body must
// sit inside parentheses, or the preprocessor splits them into extra arguments.
#define AUDEX_WITH_EMITTER(handle, fallback, body)                                                 \
    do {                                                                                           \
        ReadAccess gate_(mEmitterGate);                                                            \
        EmitterObj* e = GetEmitterObject(handle);                                                  \
        if (!e)                                                                                    \
            return fallback;                                                                       \
        body;                                                                                      \
    } while (0)

void AudexEngineInternal::Play(EmitterHandle const& h, bool loop, float fadeTime)
{
    AUDEX_WITH_EMITTER(h, , Play(e, loop, fadeTime));
}

void AudexEngineInternal::Stop(EmitterHandle const& h, float fadeTime)
{
    AUDEX_WITH_EMITTER(h, , Stop(e, fadeTime));
}

void AudexEngineInternal::Pause(EmitterHandle const& h, float fadeTime)
{
    AUDEX_WITH_EMITTER(h, , Pause(e, fadeTime));
}

void AudexEngineInternal::Resume(EmitterHandle const& h, float fadeTime)
{
    AUDEX_WITH_EMITTER(h, , Resume(e, fadeTime));
}

// Calls f for each emitter whose group matches the mask, in both tables, so emitters that are
// still pending are reached too. Both gates stay held during f, which must therefore use the
// EmitterObj overloads; the handle overloads would lock mEmitterGate again.
template <class F>
void AudexEngineInternal::ForGroup(unsigned mask, F&& f)
{
    ReadAccess gate(mEmitterGate);
    ReadAccess pending(mPendingEmitterGate);
    for (HandlableContainer* store : {&mEmitters, &mPendingEmitters})
        for (auto& entry : *store) {
            EmitterObj* e = static_cast<EmitterObj*>(entry.second);
            if (e && e->IsGroup(mask))
                f(e);
        }
}

void AudexEngineInternal::PlayAllEmitters(unsigned mask, float fadeTime)
{
    // Passing the emitter's own loop flag keeps it unchanged across the restart.
    ForGroup(mask, [&](EmitterObj* e) { Play(e, e->GetLoop(), fadeTime); });
}

void AudexEngineInternal::StopAllEmitters(unsigned mask, float fadeTime)
{
    ForGroup(mask, [&](EmitterObj* e) { Stop(e, fadeTime); });
}

void AudexEngineInternal::PauseAllEmitters(unsigned mask, float fadeTime)
{
    ForGroup(mask, [&](EmitterObj* e) { Pause(e, fadeTime); });
}

void AudexEngineInternal::ResumeAllEmitters(unsigned mask, float fadeTime)
{
    ForGroup(mask, [&](EmitterObj* e) { Resume(e, fadeTime); });
}

// Fills handles from both tables and returns how many were written. With room for 4 and 6 emitters
// present it returns 4, so a result equal to capacity may mean that some were left out.
int AudexEngineInternal::GetAllEmitters(EmitterHandle* handles, int capacity)
{
    int n = 0;
    ReadAccess gate(mEmitterGate);
    ReadAccess pending(mPendingEmitterGate);
    for (HandlableContainer* store : {&mEmitters, &mPendingEmitters})
        for (auto& entry : *store) {
            if (n >= capacity)
                return n;
            handles[n++] = MakeEmitterHandle(static_cast<EmitterObj*>(entry.second));
        }
    return n;
}

// Like GetAllEmitters, but keeps just the emitters that play the given data. An unknown data
// handle gives 0.
int AudexEngineInternal::GetEmitterHandles(DataHandle const& dataHandle, EmitterHandle* handles, int capacity)
{
    ReadAccess gate(mDataGate);
    DataObj* data = GetDataObject(dataHandle);
    if (!data)
        return 0;
    int n = 0;
    // Taken after mDataGate; code that needs both must keep this order.
    ReadAccess emitters(mEmitterGate);
    ReadAccess pending(mPendingEmitterGate);
    for (HandlableContainer* store : {&mEmitters, &mPendingEmitters})
        for (auto& entry : *store) {
            EmitterObj* e = static_cast<EmitterObj*>(entry.second);
            if (n >= capacity)
                return n;
            if (e->dataObj == data)
                handles[n++] = MakeEmitterHandle(e);
        }
    return n;
}

DataHandle AudexEngineInternal::GetData(EmitterHandle const& h)
{
    ReadAccess gate(mEmitterGate);
    EmitterObj* e = GetEmitterObject(h);
    if (!e || !e->dataObj)
        return DataHandle();
    // The new handle carries the id but no object pointer.
    return DataHandle(e->dataObj->id, &s_audexEngineInternal, nullptr, 0, 0);
}

bool AudexEngineInternal::IsValid(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, false, return true); }
bool AudexEngineInternal::IsReady(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, false, return e->IsReady()); }
bool AudexEngineInternal::IsPlaying(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, false, return e->IsPlaying()); }
bool AudexEngineInternal::IsAlive(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, false, return e->IsAlive()); }
// The fallback is true here, unlike in the queries above, so code that waits for an emitter to be
// done also finishes when the emitter has been killed.
bool AudexEngineInternal::IsDone(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, true, return e->IsDone()); }
int AudexEngineInternal::GetStatus(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, 0, return e->GetStatus()); }

int AudexEngineInternal::GetPriority(EmitterHandle const& h)
{
    // This value means the handle did not resolve; SetPriority uses the same one.
    AUDEX_WITH_EMITTER(h, -1073741824, return e->GetPriority());
}

// Returns the priority that was passed in, not one read back from the emitter. The other setters
// that return a value work the same way.
int AudexEngineInternal::SetPriority(EmitterHandle const& h, int priority)
{
    AUDEX_WITH_EMITTER(h, -1073741824, e->SetPriority(priority); return priority);
}

bool AudexEngineInternal::GetLoop(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, false, return e->GetLoop()); }

bool AudexEngineInternal::SetLoop(EmitterHandle const& h, bool loop)
{
    AUDEX_WITH_EMITTER(h, false, e->SetLoop(loop); return loop);
}

float AudexEngineInternal::GetPitch(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, 0.0f, return e->GetPitch()); }

// The return value is the requested pitch, even if the fade has yet to reach it.
float AudexEngineInternal::SetPitch(EmitterHandle const& h, float pitch, float fadeTime)
{
    AUDEX_WITH_EMITTER(h, 0.0f, e->SetPitch(pitch, fadeTime); return pitch);
}

float AudexEngineInternal::GetGain(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, 0.0f, return e->GetGain()); }

float AudexEngineInternal::SetGain(EmitterHandle const& h, float gain, float fadeTime)
{
    AUDEX_WITH_EMITTER(h, 0.0f, e->SetGain(gain, fadeTime); return gain);
}

int AudexEngineInternal::GetGroup(EmitterHandle const& h) { AUDEX_WITH_EMITTER(h, 0, return e->GetGroup()); }

// Returns the group that was really applied, so a caller can see when its value was replaced by
// the default.
int AudexEngineInternal::SetGroup(EmitterHandle const& h, int group)
{
    // The cast folds both limits into one test: -1 becomes 4294967295 and is rejected along with
    // 32 and above.
    if (static_cast<unsigned>(group) > 31) {
        Log(3, "Emitter group Id cannot be %d (needs %d~%d), set to k_nAudexGroupId_default\n", group, 0, 31);
        group = k_nAudexGroupId_default;
    }
    AUDEX_WITH_EMITTER(h, 0, e->SetGroup(group); return group);
}

float AudexEngineInternal::GetPlayCursor(EmitterHandle const& h)
{
    AUDEX_WITH_EMITTER(h, 0.0f, return e->GetPlayCursor());
}

float AudexEngineInternal::SetPlayCursor(EmitterHandle const& h, float seconds)
{
    AUDEX_WITH_EMITTER(h, 0.0f, e->SetPlayCursor(seconds); return seconds);
}

void AudexEngineInternal::SetAutoKillAfterDone(EmitterHandle const& h, bool value)
{
    AUDEX_WITH_EMITTER(h, , e->SetAutoKillAfterDone(value));
}

EmitterHandleUserData AudexEngineInternal::GetUserData(EmitterHandle const& h)
{
    AUDEX_WITH_EMITTER(h, EmitterHandleUserData{}, return e->GetUserData());
}

EmitterHandleUserData AudexEngineInternal::SetUserData(EmitterHandle const& h, EmitterHandleUserData const& d)
{
    AUDEX_WITH_EMITTER(h, EmitterHandleUserData{}, e->SetUserData(d); return d);
}

// Passes the state name to the decoder cursor and then records the change on the emitter. If the
// data is not ready, the decoder is of another type or no cursor exists yet, the request is
// dropped and not kept for later.
void AudexEngineInternal::SetInteractiveMusicState(EmitterHandle const& h, char const* name)
{
    AUDEX_WITH_EMITTER(h, , {
        DataObj* data = e->dataObj;
        DecoderCursorInterface* cursor;
        {
            // A deferred emitter gets its cursor on the update thread.
            MutexLock lock(e->mutex);
            cursor = e->cursor;
        }
        if (!data || !data->IsReady() || !data->decoder || data->decoder->GetType() != 4 || !cursor)
            return;
        cursor->SetInteractiveMusicState(name);
        e->SetInteractiveMusicStateChange(name);
    });
}

void AudexEngineInternal::SetDSPEmitterParameter(EmitterHandle const& h, int id, void const* value)
{
    AUDEX_WITH_EMITTER(h, , e->SetDSPParameter(id, value));
}

void AudexEngineInternal::Set3DEmitterParameteri(EmitterHandle const& h, int id, int value)
{
    AUDEX_WITH_EMITTER(h, , e->Set3DParameteri(id, value));
}

void AudexEngineInternal::Set3DEmitterParameterf(EmitterHandle const& h, int id, float value)
{
    AUDEX_WITH_EMITTER(h, , e->Set3DParameterf(id, value));
}

void AudexEngineInternal::Set3DEmitterParameters(EmitterHandle const& h, Audex3DEmitterParameters const& p)
{
    // Id 0 is the integer parameter and ids 1 to 7 are the floats, so values[0] goes to id 1 and
    // values[6] to id 7. Get3DEmitterParameters must use the same mapping.
    AUDEX_WITH_EMITTER(h, , {
        e->Set3DParameteri(0, p.sourceRelative);
        for (int i = 0; i < 7; ++i)
            e->Set3DParameterf(i + 1, p.values[i]);
    });
}

void AudexEngineInternal::Set3DEmitterPosition(EmitterHandle const& h, float x, float y, float z)
{
    AUDEX_WITH_EMITTER(h, , e->Set3DParameter3f(Position, x, y, z));
}

void AudexEngineInternal::Set3DEmitterVelocity(EmitterHandle const& h, float x, float y, float z)
{
    AUDEX_WITH_EMITTER(h, , e->Set3DParameter3f(Velocity, x, y, z));
}

void AudexEngineInternal::Set3DEmitterDirection(EmitterHandle const& h, float x, float y, float z)
{
    AUDEX_WITH_EMITTER(h, , e->Set3DParameter3f(Direction, x, y, z));
}

// If the handle does not resolve, value is left as it was, so callers should initialise it. This
// holds for the other 3D getters as well.
void AudexEngineInternal::Get3DEmitterParameteri(EmitterHandle const& h, int id, int& value)
{
    AUDEX_WITH_EMITTER(h, , e->Get3DParameteri(id, value));
}

void AudexEngineInternal::Get3DEmitterParameterf(EmitterHandle const& h, int id, float& value)
{
    AUDEX_WITH_EMITTER(h, , e->Get3DParameterf(id, value));
}

void AudexEngineInternal::Get3DEmitterParameters(EmitterHandle const& h, Audex3DEmitterParameters& p)
{
    AUDEX_WITH_EMITTER(h, , {
        e->Get3DParameteri(0, p.sourceRelative);
        for (int i = 0; i < 7; ++i)
            e->Get3DParameterf(i + 1, p.values[i]);
    });
}

void AudexEngineInternal::Get3DEmitterPosition(EmitterHandle const& h, float& x, float& y, float& z)
{
    AUDEX_WITH_EMITTER(h, , e->Get3DParameter3f(Position, x, y, z));
}

void AudexEngineInternal::Get3DEmitterVelocity(EmitterHandle const& h, float& x, float& y, float& z)
{
    AUDEX_WITH_EMITTER(h, , e->Get3DParameter3f(Velocity, x, y, z));
}

void AudexEngineInternal::Get3DEmitterDirection(EmitterHandle const& h, float& x, float& y, float& z)
{
    AUDEX_WITH_EMITTER(h, , e->Get3DParameter3f(Direction, x, y, z));
}

void AudexEngineInternal::RegisterForEmitterStateChangeNotification(EmitterHandle const& h,
                                                                     EmitterStateCallbackFn callback, void* user)
{
    AUDEX_WITH_EMITTER(h, , e->RegisterStateChangedCallback(callback, user));
}

void AudexEngineInternal::UnregisterForEmitterStateChangeNotification(EmitterHandle const& h)
{
    AUDEX_WITH_EMITTER(h, , e->UnregisterStateChangedCallback());
}

void AudexEngineInternal::IncreaseEmitterObjectRefCount(EmitterHandle const& h)
{
    AUDEX_WITH_EMITTER(h, , e->Retain());
}

// A handle that no longer resolves is ignored, so a release that arrives after the emitter was
// killed does nothing.
void AudexEngineInternal::DecreaseEmitterObjectRefCount(EmitterHandle const& h)
{
    AUDEX_WITH_EMITTER(h, , e->Release());
}

// Without a bank manager the setting is dropped, not stored for later.
void AudexEngineInternal::SetPriorityBank(int bankId, int minPriority, int maxPlaybacks,
                                          PriorityBankBehavior behavior)
{
    if (mBanks)
        mBanks->SetPriorityBank(bankId, minPriority, maxPlaybacks, behavior);
}

} // namespace audex
