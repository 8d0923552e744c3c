/*
 * Turns load and create requests into DataObj and EmitterObj instances and gives callers handles
 * to them. Later calls carry a handle, which GetDataObject or GetEmitterObject resolves to the
 * object, while the overloads taking a pointer serve code that has already resolved it. Data
 * sources and emitters have matching pairs of stores, with a gate for each store, and data objects
 * can also be queued for the update thread. Listener, gain, routing and general 3D settings are
 * kept apart from those stores. UpdateSources and UpdateEmitters are the engine's periodic half,
 * and callers on other threads meet it through the gates and mutexes.
 */
#pragma once
// The engine behind the facade. It owns every data source and emitter, in id-ordered stores:
// new objects go to small pending stores (reachable by lookups at once) and join the main ones
// at the next update. Lock order: data gate, pending-data gate, emitter gate, pending-emitter
// gate, then the queue mutex; the general mutex is never held while a gate is requested. The
// update thread is the only writer of the data gate, which is what lets it kill emitters under
// the emitter gate while the kill reads the data gate.
#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "audex/core/AccessController.h"
#include "audex/core/AudexNew.h"
#include "audex/core/AudexTypes.h"
#include "audex/core/Handle.h"
#include "audex/core/HandlableContainer.h"
#include "audex/core/Mutex.h"
#include "audex/decoder/DecoderInterface.h"

namespace audex {

class DataObj;
class EmitterObj;
class StreamInterface;
class DriverInterface;
class PriorityBankManager;
class MinibusDataGeneratorInterface;

using StreamFactory = StreamInterface* (*)(void* params);
using EmitterStateCallbackFn = void (*)(EmitterHandle&, void*, EmitterExternState);

class AudexEngineInternal {
public:
    AudexEngineInternal();
    // This class has no separate shutdown method, so tear-down falls here. The update thread must
    // have stopped first. Members are destroyed in reverse order, each gate before the store it
    // guards, so objects that need a gate have to be released in the destructor's body.
    virtual ~AudexEngineInternal();
    AudexEngineInternal(AudexEngineInternal const&) = delete;
    AudexEngineInternal& operator=(AudexEngineInternal const&) = delete;

    static AudexEngineInternal* GetAudexEngineInternal();
    // Separate from AudexEngine::m_internal, the atomic pointer the facade tests: clearing one
    // does not clear the other.
    static AudexEngineInternal* s_audexEngineInternal;

    virtual void Initialize();
    virtual void Suspend();
    virtual void Resume();
    virtual bool IsSuspended();
    virtual void UpdateSources();
    virtual void UpdateEmitters(float dt);
    // Shares its name with the handle overload further down. A subclass that overrides this one
    // hides the handle version from calls made through the subclass unless it adds a using
    // declaration.
    virtual void KillEmitter(EmitterObj* emitter);
    virtual void SetGroupGain(unsigned groupMask, float gain, float fadeTime);
    virtual void SetMasterGain(float gain, float fadeTime);

    // Registration.
    int RegisterStreamType(StreamFactory factory);
    int RegisterDecoderType(DecoderFactory factory);

    // Data sources.
    DataHandle LoadDataSource(int streamType, void* streamParams, int decoderType,
                              void* decoderParams, int group);
    DataHandle LoadDataSourceAsync(int streamType, void* streamParams, int decoderType,
                                   void* decoderParams, int group, int flags);
    DataHandle ConvertToRamBufferSource(DataHandle const& handle);
    DataHandle ConvertToRawSource(DataHandle const& handle);
    void ReleaseDatasource(DataHandle const& handle);
    void ReleaseDatasource(unsigned groupMask);
    bool IsValid(DataHandle const& handle);
    bool IsReady(DataHandle const& handle);
    float GetDuration(DataHandle const& handle);
    int GetUid(DataHandle const& handle);
    int SetUid(DataHandle const& handle, int uid);
    DataHandleUserData GetUserData(DataHandle const& handle);
    DataHandleUserData SetUserData(DataHandle const& handle, DataHandleUserData const& data);
    void SetPriorityBankId(DataHandle const& handle, int bankId);
    int GetAllDataSources(DataHandle* handles, int capacity);
    int GetEmitterHandles(DataHandle const& handle, EmitterHandle* handles, int capacity);
    void IncreaseDataObjectRefCount(DataHandle const& handle);
    // Has to balance one earlier increase: an extra call would drop a reference that belongs to
    // another holder.
    void DecreaseDataObjectRefCount(DataHandle const& handle);

    // Emitters.
    EmitterHandle CreateEmitter(DataHandle const& data, int priority, void* sourceParams);
    EmitterHandle CreateEmitterAsync(DataHandle const& data, int priority, void* sourceParams);
    void KillEmitter(EmitterHandle const& handle);
    void Play(EmitterHandle const& handle, bool loop, float fadeTime);
    void Stop(EmitterHandle const& handle, float fadeTime);
    void Pause(EmitterHandle const& handle, float fadeTime);
    void Resume(EmitterHandle const& handle, float fadeTime);
    void PlayAllEmitters(unsigned groupMask, float fadeTime);
    void StopAllEmitters(unsigned groupMask, float fadeTime);
    void PauseAllEmitters(unsigned groupMask, float fadeTime);
    void ResumeAllEmitters(unsigned groupMask, float fadeTime);
    int GetAllEmitters(EmitterHandle* handles, int capacity);
    DataHandle GetData(EmitterHandle const& handle);
    bool IsValid(EmitterHandle const& handle);
    bool IsReady(EmitterHandle const& handle);
    bool IsPlaying(EmitterHandle const& handle);
    bool IsAlive(EmitterHandle const& handle);
    bool IsDone(EmitterHandle const& handle);
    int GetStatus(EmitterHandle const& handle);
    int GetPriority(EmitterHandle const& handle);
    int SetPriority(EmitterHandle const& handle, int priority);
    bool GetLoop(EmitterHandle const& handle);
    bool SetLoop(EmitterHandle const& handle, bool loop);
    float GetPitch(EmitterHandle const& handle);
    float SetPitch(EmitterHandle const& handle, float pitch, float fadeTime);
    float GetGain(EmitterHandle const& handle);
    float SetGain(EmitterHandle const& handle, float gain, float fadeTime);
    int GetGroup(EmitterHandle const& handle);
    int SetGroup(EmitterHandle const& handle, int group);
    float GetPlayCursor(EmitterHandle const& handle);
    float SetPlayCursor(EmitterHandle const& handle, float seconds);
    void SetAutoKillAfterDone(EmitterHandle const& handle, bool value);
    EmitterHandleUserData GetUserData(EmitterHandle const& handle);
    EmitterHandleUserData SetUserData(EmitterHandle const& handle, EmitterHandleUserData const& data);
    void SetInteractiveMusicState(EmitterHandle const& handle, char const* name);
    void SetDSPEmitterParameter(EmitterHandle const& handle, int id, void const* value);
    void Set3DEmitterParameteri(EmitterHandle const& handle, int id, int value);
    void Set3DEmitterParameterf(EmitterHandle const& handle, int id, float value);
    void Set3DEmitterParameters(EmitterHandle const& handle, Audex3DEmitterParameters const& p);
    void Set3DEmitterPosition(EmitterHandle const& handle, float x, float y, float z);
    void Set3DEmitterVelocity(EmitterHandle const& handle, float x, float y, float z);
    void Set3DEmitterDirection(EmitterHandle const& handle, float x, float y, float z);
    void Get3DEmitterParameteri(EmitterHandle const& handle, int id, int& value);
    void Get3DEmitterParameterf(EmitterHandle const& handle, int id, float& value);
    void Get3DEmitterParameters(EmitterHandle const& handle, Audex3DEmitterParameters& p);
    void Get3DEmitterPosition(EmitterHandle const& handle, float& x, float& y, float& z);
    void Get3DEmitterVelocity(EmitterHandle const& handle, float& x, float& y, float& z);
    void Get3DEmitterDirection(EmitterHandle const& handle, float& x, float& y, float& z);
    void RegisterForEmitterStateChangeNotification(EmitterHandle const& handle,
                                                   EmitterStateCallbackFn callback, void* user);
    void UnregisterForEmitterStateChangeNotification(EmitterHandle const& handle);
    void IncreaseEmitterObjectRefCount(EmitterHandle const& handle);
    void DecreaseEmitterObjectRefCount(EmitterHandle const& handle);
    void SetPriorityBank(int bankId, int minPriority, int maxPlaybacks, PriorityBankBehavior behavior);

    // Listener, 3D, gains, routing and DSP.
    void Set3DListenerPosition(float x, float y, float z);
    void Set3DListenerVelocity(float x, float y, float z);
    void Set3DListenerOrientation(float ax, float ay, float az, float ux, float uy, float uz);
    void Get3DListenerPosition(float& x, float& y, float& z);
    void Get3DListenerVelocity(float& x, float& y, float& z);
    void Get3DListenerOrientation(float& ax, float& ay, float& az, float& ux, float& uy, float& uz);
    void Set3DGeneralParameteri(int id, int value);
    void Set3DGeneralParameterf(int id, float value);
    void Get3DGeneralParameteri(int id, int& value);
    void Get3DGeneralParameterf(int id, float& value);
    void Set3DGeneralParameter(Audex3DGeneralParameters const& p);
    void Get3DGeneralParameter(Audex3DGeneralParameters& p);
    float GetGroupGain(int group);
    float GetMasterGain();
    void SetRoutingVolume(char const* source, char const* target,
                          AudexDSPGeneralParameter::BusRoutingType type, float a, float b, float c);
    void SetStaticBusRouting(char* routing);
    void SetDynamicBusRouting(char* routing);
    void SetSFXPresetActive(int preset, bool active, float fadeTime);
    void SetDSPGeneralParameter(AudexDSPGeneralParameters const& p);
    void GetDSPGeneralParameter(AudexDSPGeneralParameters& p);
    void SetDSPGeneralParameteri(char const* bus, int id, int value);
    void SetDSPGeneralParameterf(char const* bus, int id, float value);
    void GetDSPGeneralParameteri(char const* bus, int id, int& value);
    void GetDSPGeneralParameterf(char const* bus, int id, float& value);
    bool RegisterExternalDataGenerator(MinibusDataGeneratorInterface* generator, char const* bus);
    void UnregisterExternalDataGenerator(MinibusDataGeneratorInterface* generator);
    void SetOutputMode(AudexOutputMode mode);
    int GetOutputMode();
    void GetDebugInfo(DebugInfo& info);
    void PrintDebug();
    void Update3D();
    void UpdateDSP(float dt);

    // Engine-internal.
    DataObj* GetDataObject(DataHandle const& handle);
    DataObj* DetachDataObject(int64_t id);
    // With this overload beside the mask one, a literal 0 is ambiguous, since it converts equally
    // well to unsigned and to a null pointer; write 0u for an empty mask.
    void ReleaseDatasource(DataObj* data);
    void _ReleaseAllDatasource();
    // The result is a bare pointer that holds no reference by its type. Use it only while
    // something keeps the emitter from being removed, such as read access to the gate a remover
    // must enter for writing. Asking for read access again on the same thread is fine, because
    // waiting writers do not hold off readers.
    EmitterObj* GetEmitterObject(EmitterHandle const& handle);
    // Takes the bare id and returns the object, so taking it out of the store and destroying it
    // can be separate steps.
    EmitterObj* DetachEmitterObject(int64_t id);
    void Play(EmitterObj* e, bool loop, float fadeTime);
    void Stop(EmitterObj* e, float fadeTime);
    void Pause(EmitterObj* e, float fadeTime);
    void Resume(EmitterObj* e, float fadeTime);

    // The output driver; a driver set before Initialize is used instead of the platform's.
    void SetDriver(DriverInterface* driver);
    DriverInterface* GetDriver() const { return mDriver; }
    PriorityBankManager* GetPriorityBankManager() { return mBanks; }
    // Needs no gate. The mask folds any slot into 0-15: slot 18 reads entry 2. Compare stamps for
    // equality, not order, because the counter wraps to 0 after 4294967295.
    unsigned GetStamp(unsigned slot) const { return mStampTable[slot & 15].load(); }
    // The count may be out of date as soon as it is returned, since other threads can add objects
    // and the update can move them on.
    int PendingDataCount();
    int PendingEmitterCount();

private:
    void QueueForUpdate(DataObj* data);
    // With sixteen entries, more than sixteen objects must share some. A changed stamp therefore
    // means something in that slot changed, not that one particular object did.
    void BumpStamp(unsigned slot) { mStampTable[slot & 15].fetch_add(1); }
    unsigned TakeStampSlot();
    DataHandle MakeDataHandle(DataObj* data);
    EmitterHandle MakeEmitterHandle(EmitterObj* e);
    // Stamps a new emitter, queues it for the update thread and returns its handle.
    EmitterHandle QueueNewEmitter(EmitterObj* e);
    // The starting state and the kind of load come in as arguments, so one routine can build
    // sources that begin in different states.
    DataHandle CreateDataSource(StreamInterface* stream, DecoderInterface* decoder,
                                TrackParams const& params, int group, int state, int loadKind);
    // Takes the callable by its own type, so no std::function wrapper is needed. There is no body
    // here, so it can be used only in a source file that sees the definition.
    template <class F>
    void ForGroup(unsigned mask, F&& f);
    // One bool covers two objects, so a caller that gets false cannot tell from it which of the
    // two could not be made.
    bool MakeStreamAndDecoder(int streamType, void* streamParams, int decoderType, void* decoderParams,
                              StreamInterface*& stream, DecoderInterface*& decoder);

    HandlableContainer mData;
    // Objects move from here to mData. A lookup that searched mData, let go of its gate and only
    // then looked here could miss an object moved in between, and report a live handle as invalid.
    HandlableContainer mPendingData;
    // If a second thread took write access, it could hold this gate while waiting for the emitter
    // gate, as the update thread, inside the emitter gate, waited to read here: neither would go
    // on. The update thread must also give up its own write access before a kill reads this gate,
    // or it would wait for itself.
    AccessController mDataGate;
    AccessController mPendingDataGate;
    // Holds bare pointers, so a DataObj must leave this list before it is destroyed.
    std::list<DataObj*, AudexAllocator<DataObj*>> mQueue;
    // Last in the lock order: take an entry out under it and release it before work that needs a
    // gate.
    Mutex mQueueMutex;
    HandlableContainer mEmitters;
    HandlableContainer mPendingEmitters;
    // Clearing this vector frees no emitter, because it stores plain pointers.
    std::vector<EmitterObj*, AudexAllocator<EmitterObj*>> mDying;
    AccessController mEmitterGate;
    AccessController mPendingEmitterGate;
    PriorityBankManager* mBanks = nullptr;
    Fader mMasterFader;
    // Indexed by group number, not by mask, so the index must lie from 0 to k_nAudexGroupCount -
    // 1.
    Fader mGroupFaders[k_nAudexGroupCount];
    // Written by the update thread, read during its own emitter sweep.
    float mGroupGains[k_nAudexGroupCount];
    // Code that needs both this mutex and a gate should copy the values out, unlock, and then ask
    // for the gate.
    Mutex mGeneralMutex;
    float mListenerPosition[3] = {0, 0, 0};
    float mListenerVelocity[3] = {0, 0, 0};
    // Two vectors of three floats, end to end. Both start as zero vectors, which give no direction
    // until an orientation is set.
    float mListenerOrientation[6] = {0, 0, 0, 0, 0, 0};
    Audex3DGeneralParameters mGeneral;
    // One flag for each general parameter id, so an id from a caller must be range-checked before
    // it is used as an index here.
    bool mDirty[k_n3DGeneralParameterCount] = {};
    // The list frees its nodes but not the changes they point to; whoever takes an entry out has
    // to dispose of it.
    std::list<BusRoutingChange*, AudexAllocator<BusRoutingChange*>> mRoutingQueue;
    // Room for 32 factories, with unused entries null. With three registered, 0-2 can be called;
    // 3, or a negative type, must be refused before the call, since calling a null function
    // pointer is undefined.
    StreamFactory mStreamTypes[32] = {};
    int mStreamTypeCount = 0;
    DecoderFactory mDecoderTypes[32] = {};
    int mDecoderTypeCount = 0;
    DriverInterface* mDriver = nullptr;
    // Atomic, so GetStamp can read an entry while another thread bumps it. The entries start at 0.
    std::atomic<uint32_t> mStampTable[16] = {};
    // Unlike the table, a plain int: threads that take slots at the same time need a lock around
    // it.
    int mNextStampSlot = 0;
    // Atomic, so one thread can see a suspension requested by another without entering a gate.
    std::atomic<int> mSuspension{0};
};

} // namespace audex
