/*
 * Holds a process-wide audio engine that turns stream and decoder factories into data sources and
 * hands them out as DataHandle values. A new source enters mPendingData, and lookups search mData
 * first and then the pending store. Handles cache an object pointer that a stamp table validates,
 * so releasing an object invalidates the pointer without visiting its handles. Public calls hold
 * mDataGate for reading while they use an object, then take mPendingDataGate or mQueueMutex inside
 * it where needed. Releasing through a handle or a group mask only marks and queues the source;
 * deletion happens in the overload that takes a DataObj pointer.
 */
#include "audex/core/AudexEngineInternal.h"

#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/DataObj.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/emitter/EmitterObj.h"
#include "audex/emitter/PriorityBankManager.h"
#include "audex/files/FileSystemInterface.h"
#include "audex/mixer/DriverInterface.h"

namespace audex {

AudexEngineInternal* AudexEngineInternal::s_audexEngineInternal = nullptr;

// Creates the engine on first use. After the destructor has cleared the pointer, the next call
// builds a new one.
AudexEngineInternal* AudexEngineInternal::GetAudexEngineInternal()
{
    if (!s_audexEngineInternal) {
        s_audexEngineInternal = New<AudexEngineInternal>();
        if (!s_audexEngineInternal)
            LogAssert("GetAudexEngineInternal", 118, "AudexEngineInternal creation failed\n\n");
    }
    return s_audexEngineInternal;
}

AudexEngineInternal::AudexEngineInternal()
{
    mDying.reserve(128);
    mBanks = New<PriorityBankManager>(20);
    for (float& g : mGroupGains)
        g = 1.0f;
}

// The order matters: sources go first and take their registered emitters with them, then leftover
// emitters are killed, and only then are the bank manager and the driver deleted.
AudexEngineInternal::~AudexEngineInternal()
{
    _ReleaseAllDatasource();
    if (!mData.Empty() || !mPendingData.Empty() || !mEmitters.Empty() || !mPendingEmitters.Empty())
        LogAssert("~AudexEngineInternal", 142, "Not all data was released\n");
    // Emitters left without a data source still hold voices of the driver.
    for (HandlableContainer* store : {&mEmitters, &mPendingEmitters}) {
        // Each pass detaches the first entry instead of iterating, so no iterator is held across
        // the removal.
        while (!store->Empty()) {
            EmitterObj* e = static_cast<EmitterObj*>(store->Detach(store->begin()->first));
            KillEmitter(e);
        }
    }
    Delete(mBanks);
    mBanks = nullptr;
    Delete(mDriver);
    mDriver = nullptr;
    // Cleared only if this object is the shared one, so destroying another instance leaves the
    // shared pointer alone. Handles hold the address of this pointer, not its value, and so can
    // see that it has become null.
    if (s_audexEngineInternal == this)
        s_audexEngineInternal = nullptr;
    // Queued changes own their two name strings, which are freed before the node that points to
    // them.
    for (BusRoutingChange* c : mRoutingQueue) {
        AudexFree(c->busName);
        AudexFree(c->destinationName);
        Delete(c);
    }
    mRoutingQueue.clear();
}

// Takes ownership of the driver: a different one already set is deleted, while passing the current
// one again changes nothing. Called before Initialize, it keeps CreateDriver from being used.
void AudexEngineInternal::SetDriver(DriverInterface* driver)
{
    if (mDriver && mDriver != driver)
        Delete(mDriver);
    mDriver = driver;
}

void AudexEngineInternal::Initialize()
{
    if (!mDriver) {
        mDriver = CreateDriver();
        if (!mDriver)
            LogAssert("Initialize", 171, "Hardware driver could not be created\n");
    }
    // The sound file system's hooks are in place before any sound is loaded.
    FileSystemInterface::GetInstance();
}

// Returns the index that callers later pass as streamType, or -1 when full. Indices 0 to 30 are
// usable: with a count of 30 the factory still goes into slot 30, and with 31 it is refused.
// Registration order matters, because the Convert methods load their result with stream type 0 and
// hand it StreamMemoryBufferParams.
int AudexEngineInternal::RegisterStreamType(StreamFactory factory)
{
    if (mStreamTypeCount > 30) {
        Log(2, "%s\n", "Maximum stream type reached, cannot add new stream type");
        return -1;
    }
    mStreamTypes[mStreamTypeCount] = factory;
    return mStreamTypeCount++;
}

// Same limit as for streams. Decoder type 0 must accept a TrackParams pointer, since
// ConvertToRawSource passes one to it.
int AudexEngineInternal::RegisterDecoderType(DecoderFactory factory)
{
    if (mDecoderTypeCount > 30) {
        Log(2, "%s\n", "Maximum decoder type reached, cannot add new decoder type");
        return -1;
    }
    mDecoderTypes[mDecoderTypeCount] = factory;
    return mDecoderTypeCount++;
}

// Hands out slots 0 to 15 in rotation; after 15, (15 + 1) & 15 gives 0 again. Objects therefore
// share slots, and bumping one also outdates the stamps of its neighbours' handles. That costs
// those handles a lookup by id, not their validity.
unsigned AudexEngineInternal::TakeStampSlot()
{
    unsigned slot = static_cast<unsigned>(mNextStampSlot);
    mNextStampSlot = (mNextStampSlot + 1) & 15;
    return slot;
}

// Captures the slot's current stamp along with the pointer. The pointer counts as valid for as
// long as the stamp stays unchanged.
DataHandle AudexEngineInternal::MakeDataHandle(DataObj* data)
{
    return DataHandle(data->id, &s_audexEngineInternal, data, mStampTable[data->stampSlot].load(),
                      data->stampSlot);
}

EmitterHandle AudexEngineInternal::MakeEmitterHandle(EmitterObj* e)
{
    return EmitterHandle(e->id, &s_audexEngineInternal, e, mStampTable[e->stampSlot].load(), e->stampSlot);
}

// On success the caller owns both objects. On failure both outputs are null and nothing is left to
// free, even if the stream had already been built.
bool AudexEngineInternal::MakeStreamAndDecoder(int streamType, void* streamParams, int decoderType,
                                               void* decoderParams, StreamInterface*& stream,
                                               DecoderInterface*& decoder)
{
    stream = nullptr;
    decoder = nullptr;
    if (streamType < 0 || streamType >= mStreamTypeCount || !mStreamTypes[streamType])
        return false;
    stream = mStreamTypes[streamType](streamParams);
    if (!stream)
        return false;
    if (decoderType >= 0 && decoderType < mDecoderTypeCount && mDecoderTypes[decoderType])
        decoder = mDecoderTypes[decoderType](decoderParams);
    if (!decoder) {
        Delete(stream);
        stream = nullptr;
        return false;
    }
    return true;
}

// Takes ownership of stream and decoder even when it fails, in which case it deletes both and
// returns an empty handle.
DataHandle AudexEngineInternal::CreateDataSource(StreamInterface* stream, DecoderInterface* decoder,
                                                 TrackParams const& params, int group, int state,
                                                 int loadKind)
{
    int64_t id = mData.GetFreeHandleId();
    DataObj* data = New<DataObj>(id, group, params, stream, decoder, state, loadKind);
    if (!data) {
        Delete(decoder);
        Delete(stream);
        return DataHandle();
    }
    data->stampSlot = TakeStampSlot();
    // The handle is built before the object is added to the pending store, where other threads can
    // reach it.
    DataHandle handle = MakeDataHandle(data);
    {
        WriteAccess pending(mPendingDataGate);
        mPendingData.Add(data);
    }
    return handle;
}

// Loads synchronously: it opens temporary cursors to read the track parameters before any DataObj
// exists. A source that cannot be opened, or that reports fewer than one channel, is dropped and
// yields an empty handle.
DataHandle AudexEngineInternal::LoadDataSource(int streamType, void* streamParams, int decoderType,
                                               void* decoderParams, int group)
{
    StreamInterface* stream;
    DecoderInterface* decoder;
    if (!MakeStreamAndDecoder(streamType, streamParams, decoderType, decoderParams, stream, decoder))
        return DataHandle();
    TrackParams params;
    bool ok = false;
    if (StreamCursorInterface* sc = stream->CreateNewCursor()) {
        if (DecoderCursorInterface* dc = decoder->CreateNewCursor(sc)) {
            params = dc->GetTrackParams();
            // The decoder cursor was created on top of the stream cursor, so it is destroyed
            // first.
            decoder->DestroyCursor(dc);
            ok = params.numChannels >= 1;
        }
        stream->DestroyCursor(sc);
    }
    if (!ok) {
        Log(2, "%s\n", "Could not create DataSource");
        Delete(decoder);
        Delete(stream);
        return DataHandle();
    }
    return CreateDataSource(stream, decoder, params, group, 0, 0);
}

// Skips the probing done by LoadDataSource: the object starts with empty track parameters and
// state 3, and is queued for the update to continue. Only the low 16 bits of flags are kept, so
// 0x12345 is stored as 0x2345. A valid handle here does not mean the source can be decoded.
DataHandle AudexEngineInternal::LoadDataSourceAsync(int streamType, void* streamParams, int decoderType,
                                                    void* decoderParams, int group, int flags)
{
    StreamInterface* stream;
    DecoderInterface* decoder;
    if (!MakeStreamAndDecoder(streamType, streamParams, decoderType, decoderParams, stream, decoder))
        return DataHandle();
    DataHandle handle = CreateDataSource(stream, decoder, TrackParams{}, group, 3, flags & 0xFFFF);
    if (DataObj* data = static_cast<DataObj*>(handle.GetObjectPointer())) {
        MutexLock lock(mQueueMutex);
        data->queuedForUpdate = true;
        mQueue.push_back(data);
    }
    return handle;
}

// Copies the still encoded bytes of a ready source into memory and loads them as a new source with
// the same decoder type, parameters and group. The original source stays as it is.
DataHandle AudexEngineInternal::ConvertToRamBufferSource(DataHandle const& handle)
{
    unsigned char* buffer = nullptr;
    int32_t size = 0;
    int decoderType = -1;
    void* decoderParams = nullptr;
    int group = 0;
    {
        ReadAccess gate(mDataGate);
        DataObj* data = GetDataObject(handle);
        if (!data || !data->IsReady() || !data->stream || !data->decoder)
            return DataHandle();
        StreamCursorInterface* sc = data->stream->CreateNewCursor();
        if (!sc)
            return DataHandle();
        size = data->stream->Size();
        // An empty stream, or one reporting a negative size, cannot be copied. The check also
        // protects the cast to size_t below.
        if (size < 1) {
            data->stream->DestroyCursor(sc);
            return DataHandle();
        }
        buffer = static_cast<unsigned char*>(AudexAlloc(static_cast<size_t>(size)));
        if (buffer) {
            sc->Seek(0, 0);
            int32_t got = sc->Read(buffer, size);
            if (got != size) {
                // A short read must not hand uninitialised memory on as sound.
                LogAssert("ConvertToRamBufferSource", 320, "Stream conversion error\n");
                AudexFree(buffer);
                buffer = nullptr;
            }
        }
        data->stream->DestroyCursor(sc);
        decoderType = data->decoder->GetType();
        decoderParams = data->decoder->GetParam();
        group = data->GetGroup();
    }
    if (!buffer)
        return DataHandle();
    StreamMemoryBufferParams params{buffer, size, false, true};
    DataHandle result = LoadDataSource(0, &params, decoderType, decoderParams, group);
    return result;
}

// Decodes a whole ready source into memory and loads the result as a new source in the same group,
// described by the track parameters of what was decoded.
DataHandle AudexEngineInternal::ConvertToRawSource(DataHandle const& handle)
{
    unsigned char* buffer = nullptr;
    int produced = 0;
    TrackParams params;
    int group = 0;
    {
        ReadAccess gate(mDataGate);
        DataObj* data = GetDataObject(handle);
        if (!data || !data->IsReady() || !data->stream)
            return DataHandle();
        StreamCursorInterface* sc = data->stream->CreateNewCursor();
        if (!sc)
            return DataHandle();
        if (!data->decoder) {
            data->stream->DestroyCursor(sc);
            return DataHandle();
        }
        DecoderCursorInterface* dc = data->decoder->CreateNewCursor(sc);
        if (!dc) {
            data->stream->DestroyCursor(sc);
            return DataHandle();
        }
        params = dc->GetTrackParams();
        int frameBytes = params.numChannels * (params.bitsPerSample / 8);
        // Computed in 64 bits because the product can exceed an int: 600,000,000 samples of 4
        // bytes make 2,400,000,000, which the next check rejects. A frame size of zero gives size
        // 0 and is rejected too, so the divisions by frameBytes further down cannot divide by
        // zero.
        int64_t size = static_cast<int64_t>(params.numSamples) * frameBytes;
        if (size < 1 || size > INT32_MAX) {
            data->decoder->DestroyCursor(dc);
            data->stream->DestroyCursor(sc);
            return DataHandle();
        }
        buffer = static_cast<unsigned char*>(AudexAlloc(static_cast<size_t>(size)));
        if (buffer) {
            dc->Seek(0);
            produced = dc->Decode(buffer, static_cast<int>(size));
        }
        if (produced != size)
            Log(4, "(%s) Data size not the size expected : %d B instead of %d B\n", "ConvertToRawSource",
                produced, static_cast<int>(size));
        // Only whole decoded frames are kept; the source describes exactly what was decoded.
        if (buffer && produced < size) {
            // Rounds a short decode down to whole frames. With 4-byte frames, 3998 bytes become
            // 3996 and numSamples becomes 999. A zero or negative result becomes 0, and the buffer
            // is then freed.
            produced = produced > 0 ? produced - produced % frameBytes : 0;
            params.numSamples = produced / frameBytes;
            if (produced < 1) {
                AudexFree(buffer);
                buffer = nullptr;
            }
        }
        data->decoder->DestroyCursor(dc);
        data->stream->DestroyCursor(sc);
        group = data->GetGroup();
    }
    if (!buffer)
        return DataHandle();
    StreamMemoryBufferParams memory{buffer, produced, false, true};
    return LoadDataSource(0, &memory, 0, &params, group);
}

// The flag is tested and set under mQueueMutex, so a source queued already is not added a second
// time.
void AudexEngineInternal::QueueForUpdate(DataObj* data)
{
    MutexLock lock(mQueueMutex);
    if (!data->queuedForUpdate) {
        data->queuedForUpdate = true;
        mQueue.push_back(data);
    }
}

// Does not delete the object, because only the read gate is held and other readers may be using
// the same pointer. A handle that no longer resolves is ignored.
void AudexEngineInternal::ReleaseDatasource(DataHandle const& handle)
{
    ReadAccess gate(mDataGate);
    if (DataObj* data = GetDataObject(handle)) {
        data->NeedToDie();
        QueueForUpdate(data);
    }
}

void AudexEngineInternal::ReleaseDatasource(unsigned groupMask)
{
    ReadAccess gate(mDataGate);
    for (auto& entry : mData) {
        DataObj* data = static_cast<DataObj*>(entry.second);
        if (data && data->IsGroup(groupMask)) {
            data->NeedToDie();
            QueueForUpdate(data);
        }
    }
    // Taken while mDataGate is still held, the same order as in GetDataObject. Keep to this order,
    // since the reverse could deadlock with a waiting writer.
    ReadAccess pending(mPendingDataGate);
    for (auto& entry : mPendingData) {
        DataObj* data = static_cast<DataObj*>(entry.second);
        if (data && data->IsGroup(groupMask)) {
            data->NeedToDie();
            QueueForUpdate(data);
        }
    }
}

// Resolves a handle to its object, or null if it is gone. The caller must hold mDataGate, both for
// the search in mData and to keep the returned pointer usable; the pending gate is taken here and
// must not already be held for writing.
DataObj* AudexEngineInternal::GetDataObject(DataHandle const& handle)
{
    unsigned stamp = 0, slot = 0;
    handle.GetTimeStamp(stamp, slot);
    if (handle.GetId() < 0)
        return nullptr;
    // An equal stamp means nothing in this slot has been released since the stamp was taken, so
    // the cached pointer is used without a search. The mask keeps the index within 0 to 15.
    if (mStampTable[slot & 15].load() == stamp && handle.GetObjectPointer())
        return static_cast<DataObj*>(handle.GetObjectPointer());
    Handlable* found = mData.Find(handle.GetId());
    if (!found) {
        ReadAccess pending(mPendingDataGate);
        found = mPendingData.Find(handle.GetId());
    }
    if (!found)
        return nullptr;
    // The object still exists and only its slot was bumped, perhaps for a neighbour. Refreshing
    // the stamp lets the next call take the short path again.
    handle.SetTimeStamp(mStampTable[found->stampSlot].load(), found->stampSlot);
    return static_cast<DataObj*>(found);
}

// Removes the object from whichever store holds it and passes it to the caller, or returns null.
// It takes no gate for mData, so the caller has to hold that one for writing.
DataObj* AudexEngineInternal::DetachDataObject(int64_t id)
{
    Handlable* found = mData.Detach(id);
    if (!found) {
        WriteAccess pending(mPendingDataGate);
        found = mPendingData.Detach(id);
    }
    return static_cast<DataObj*>(found);
}

// Destroys the source for good. It must already be detached from both stores and from the update
// queue, as they would otherwise keep a dangling pointer.
void AudexEngineInternal::ReleaseDatasource(DataObj* data)
{
    if (!data)
        return;
    // Bumped before anything is torn down, so handles stop using their cached pointer and fall
    // back to the id search, which no longer finds the object.
    BumpStamp(data->stampSlot);
    while (true) {
        int64_t emitterId = data->LastEmitterId();
        if (emitterId < 0)
            break;
        EmitterObj* e = nullptr;
        {
            // The gate covers only the detach and the stamp bump; KillEmitter runs after it has
            // been released.
            WriteAccess gate(mEmitterGate);
            e = DetachEmitterObject(emitterId);
            if (e)
                BumpStamp(e->stampSlot);
        }
        // An id whose emitter can no longer be found is unregistered here. Otherwise LastEmitterId
        // would keep returning it and the loop would not end.
        if (e)
            KillEmitter(e);
        else
            data->UnregisterEmitter(emitterId);
    }
    Delete(data->decoder);
    data->decoder = nullptr;
    Delete(data->stream);
    data->stream = nullptr;
    Delete(data);
}

// Empties both stores without taking their gates, so no other thread may be using the engine at
// this point; the destructor calls it first.
void AudexEngineInternal::_ReleaseAllDatasource()
{
    for (HandlableContainer* store : {&mData, &mPendingData}) {
        while (!store->Empty()) {
            DataObj* data = static_cast<DataObj*>(store->Detach(store->begin()->first));
            {
                MutexLock lock(mQueueMutex);
                mQueue.remove(data);
            }
            // Marks the source as queued although it was just removed, so that a QueueForUpdate
            // call during its teardown cannot put the dying pointer back into mQueue.
            data->queuedForUpdate = true;
            ReleaseDatasource(data);
        }
    }
    MutexLock lock(mQueueMutex);
    mQueue.clear();
}

bool AudexEngineInternal::IsValid(DataHandle const& handle)
{
    ReadAccess gate(mDataGate);
    return GetDataObject(handle) != nullptr;
}

// False both for a source that is not ready yet and for a handle that no longer resolves; IsValid
// tells the two apart.
bool AudexEngineInternal::IsReady(DataHandle const& handle)
{
    ReadAccess gate(mDataGate);
    DataObj* data = GetDataObject(handle);
    return data && data->IsReady();
}

float AudexEngineInternal::GetDuration(DataHandle const& handle)
{
    ReadAccess gate(mDataGate);
    DataObj* data = GetDataObject(handle);
    return data ? data->GetDuration() : 0.0f;
}

// Returns -1 for a handle that no longer resolves, so a source whose uid was set to -1 looks the
// same to the caller.
int AudexEngineInternal::GetUid(DataHandle const& handle)
{
    ReadAccess gate(mDataGate);
    DataObj* data = GetDataObject(handle);
    if (!data)
        return -1;
    MutexLock lock(data->mutex);
    return data->uid;
}

int AudexEngineInternal::SetUid(DataHandle const& handle, int uid)
{
    ReadAccess gate(mDataGate);
    DataObj* data = GetDataObject(handle);
    if (!data)
        return -1;
    MutexLock lock(data->mutex);
    data->uid = uid;
    return uid;
}

DataHandleUserData AudexEngineInternal::GetUserData(DataHandle const& handle)
{
    ReadAccess gate(mDataGate);
    DataObj* data = GetDataObject(handle);
    return data ? data->GetUserData() : DataHandleUserData{};
}

// Returns the stored value, or a default-constructed one if the handle no longer resolves.
DataHandleUserData AudexEngineInternal::SetUserData(DataHandle const& handle, DataHandleUserData const& value)
{
    ReadAccess gate(mDataGate);
    DataObj* data = GetDataObject(handle);
    if (!data)
        return DataHandleUserData{};
    data->SetUserData(value);
    return value;
}

void AudexEngineInternal::SetPriorityBankId(DataHandle const& handle, int bankId)
{
    ReadAccess gate(mDataGate);
    if (DataObj* data = GetDataObject(handle)) {
        MutexLock lock(data->mutex);
        data->priorityBankId = bankId;
    }
}

// Fills the array from mData first and then from the pending store, and returns the number
// written. With a capacity of 4, three sources in mData and two pending, it writes 4 and leaves
// one out. A result equal to capacity may therefore be incomplete.
int AudexEngineInternal::GetAllDataSources(DataHandle* handles, int capacity)
{
    int n = 0;
    {
        ReadAccess gate(mDataGate);
        for (auto& entry : mData) {
            if (n >= capacity)
                break;
            handles[n++] = MakeDataHandle(static_cast<DataObj*>(entry.second));
        }
    }
    ReadAccess pending(mPendingDataGate);
    for (auto& entry : mPendingData) {
        if (n >= capacity)
            break;
        handles[n++] = MakeDataHandle(static_cast<DataObj*>(entry.second));
    }
    return n;
}

void AudexEngineInternal::IncreaseDataObjectRefCount(DataHandle const& handle)
{
    ReadAccess gate(mDataGate);
    if (DataObj* data = GetDataObject(handle))
        data->Retain();
}

// Queues the source after each release, whatever the remaining count, so the decision about its
// fate is left to the update and nothing is deleted under the read gate.
void AudexEngineInternal::DecreaseDataObjectRefCount(DataHandle const& handle)
{
    ReadAccess gate(mDataGate);
    if (DataObj* data = GetDataObject(handle)) {
        data->Release();
        QueueForUpdate(data);
    }
}

int AudexEngineInternal::PendingDataCount()
{
    ReadAccess pending(mPendingDataGate);
    return mPendingData.Size();
}

int AudexEngineInternal::PendingEmitterCount()
{
    ReadAccess pending(mPendingEmitterGate);
    return mPendingEmitters.Size();
}

} // namespace audex
