/*
 * Presents the sound library as one flat set of calls keyed by handles, so callers name a data
 * source or an emitter without holding its pointer. Typical use registers types, loads a source,
 * creates emitters from it, plays and adjusts them, then kills them and releases the source. The
 * calls share an atomic pointer to the internal engine, kept beside the singleton pointer and the
 * update thread. While that pointer is null, an operation ends in its fallback result, so callers
 * should check the handles they get back.
 */
#pragma once
// The sound engine's one public entry point: a process-wide singleton that owns the internal
// engine, registers the built-in stream and decoder types, runs the update thread and forwards
// every operation after checking that the internal engine exists. A failure gives an invalid
// handle or the documented default, never an exception or an error code.
#include <atomic>

#include "audex/core/AudexEngineInternal.h"
#include "audex/core/AudexThread.h"
#include "audex/core/AudexTypes.h"
#include "audex/core/Handle.h"

namespace audex {

class MinibusDataGeneratorInterface;

class AudexEngine {
public:
    AudexEngine();
    // Virtual, so a subclass that replaces the lifecycle methods below is destroyed properly
    // through an AudexEngine pointer. The forwarding calls are not virtual and cannot be replaced
    // that way.
    virtual ~AudexEngine();
    // A copy would hold the same mThread pointer as the original, leaving two engines with a claim
    // on one thread.
    AudexEngine(AudexEngine const&) = delete;
    AudexEngine& operator=(AudexEngine const&) = delete;

    static AudexEngine* GetAudexEngine();
    // GetAudexEngine hands out a bare pointer and nothing here counts its holders, so other
    // threads must have finished with it before this call.
    static void DestroyAudexEngine();

    virtual void Initialize();
    virtual void Shutdown();
    virtual void SuspendEngine();
    virtual void ResumeEngine();
    virtual bool IsEngineSuspended();

    // The engine runs its own update thread: these only log.
    void Update(float dt);
    void UpdateSources();
    void UpdateEmitters(float dt);

    void UpdateSourcesThreaded();
    void UpdateEmittersThreaded();
    void UpdateThreaded();
    // Static because a member function cannot serve as a plain callback: the engine travels in the
    // first pointer and the second has no name here. The name is shared with the member above, so
    // taking its address needs a target type that picks the overload.
    static void UpdateThreaded(void* engine, void*);
    static void UpdateSourcesThreaded(void* engine, void*);
    static void UpdateEmittersThreaded(void* engine, void*);

    // Accepted and not delivered: nothing in the game asks for these notifications.
    void RegisterForEmitterStateChangeNotification(EmitterHandle const& h,
                                                   EmitterStateCallbackFn callback, void* user)
    {
    }
    void UnregisterForEmitterStateChangeNotification(EmitterHandle const& h) {}

    // The caller owns the array, and capacity counts handles, not bytes. The result is a snapshot:
    // an emitter listed here may be gone before its handle is used.
    int GetAllEmitters(EmitterHandle* handles, int capacity);
    bool RegisterExternalDataGenerator(MinibusDataGeneratorInterface* generator, char const* bus);
    // Registration takes a bare pointer, so keep the generator alive until it has been
    // unregistered.
    void UnregisterExternalDataGenerator(MinibusDataGeneratorInterface* generator);

    // StreamFactory is a plain function pointer, so a lambda with captures cannot be registered;
    // whatever the factory needs has to arrive through its params argument.
    int RegisterStreamType(StreamFactory factory);
    int RegisterDecoderType(DecoderFactory factory);
    // Both parameter blocks are untyped. The compiler cannot check that streamParams suits
    // streamType or that decoderParams suits decoderType, so the caller has to keep each pair
    // matched.
    DataHandle LoadDataSource(int streamType, void* streamParams, int decoderType, void* decoderParams, int group);
    // Because loading goes on after the call, a valid handle does not mean usable data: ask
    // IsReady as well as IsValid.
    DataHandle LoadDataSourceAsync(int streamType, void* streamParams, int decoderType, void* decoderParams, int group, int flags);
    DataHandle ConvertToRamBufferSource(DataHandle const& h);
    DataHandle ConvertToRawSource(DataHandle const& h);
    void ReleaseDatasource(DataHandle const& h);
    void ReleaseDatasource(unsigned groupMask);
    bool IsValid(DataHandle const& h);
    bool IsReady(DataHandle const& h);
    float GetDuration(DataHandle const& h);
    int GetUid(DataHandle const& h);
    int SetUid(DataHandle const& h, int uid);
    DataHandleUserData GetUserData(DataHandle const& h);
    DataHandleUserData SetUserData(DataHandle const& h, DataHandleUserData const& d);
    void SetPriorityBankId(DataHandle const& h, int bankId);
    int GetAllDataSources(DataHandle* handles, int capacity);
    int GetEmitterHandles(DataHandle const& h, EmitterHandle* handles, int capacity);
    // The limits belong to the bank number. SetPriorityBankId ties a data source, not a single
    // emitter, to that number.
    void SetPriorityBank(int bankId, int minPriority, int maxPlaybacks, PriorityBankBehavior behavior);
    EmitterHandle CreateEmitter(DataHandle const& h, int priority, void* sourceParams);
    EmitterHandle CreateEmitterAsync(DataHandle const& h, int priority, void* sourceParams);
    void KillEmitter(EmitterHandle const& h);
    void Play(EmitterHandle const& h, bool loop, float fadeTime);
    void Stop(EmitterHandle const& h, float fadeTime);
    void Pause(EmitterHandle const& h, float fadeTime);
    void Resume(EmitterHandle const& h, float fadeTime);
    void PlayAllEmitters(unsigned groupMask, float fadeTime);
    void StopAllEmitters(unsigned groupMask, float fadeTime);
    void PauseAllEmitters(unsigned groupMask, float fadeTime);
    void ResumeAllEmitters(unsigned groupMask, float fadeTime);
    DataHandle GetData(EmitterHandle const& h);
    bool IsPlaying(EmitterHandle const& h);
    bool IsAlive(EmitterHandle const& h);
    bool IsValid(EmitterHandle const& h);
    bool IsReady(EmitterHandle const& h);
    bool IsDone(EmitterHandle const& h);
    int GetStatus(EmitterHandle const& h);
    int GetPriority(EmitterHandle const& h);
    int SetPriority(EmitterHandle const& h, int priority);
    bool GetLoop(EmitterHandle const& h);
    bool SetLoop(EmitterHandle const& h, bool loop);
    float GetPitch(EmitterHandle const& h);
    float SetPitch(EmitterHandle const& h, float pitch, float fadeTime);
    float GetGain(EmitterHandle const& h);
    float SetGain(EmitterHandle const& h, float gain, float fadeTime);
    int GetGroup(EmitterHandle const& h);
    int SetGroup(EmitterHandle const& h, int group);
    float GetPlayCursor(EmitterHandle const& h);
    float SetPlayCursor(EmitterHandle const& h, float seconds);
    void SetAutoKillAfterDone(EmitterHandle const& h, bool value);
    EmitterHandleUserData GetUserData(EmitterHandle const& h);
    EmitterHandleUserData SetUserData(EmitterHandle const& h, EmitterHandleUserData const& d);
    void SetInteractiveMusicState(EmitterHandle const& h, char const* name);
    // The value carries no type or size, so id alone decides how it is read; pass the address of
    // an object of the type that id expects.
    void SetDSPEmitterParameter(EmitterHandle const& h, int id, void const* value);
    void Set3DEmitterParameteri(EmitterHandle const& h, int id, int value);
    void Set3DEmitterParameterf(EmitterHandle const& h, int id, float value);
    void Set3DEmitterParameters(EmitterHandle const& h, Audex3DEmitterParameters const& p);
    void Set3DEmitterPosition(EmitterHandle const& h, float x, float y, float z);
    void Set3DEmitterVelocity(EmitterHandle const& h, float x, float y, float z);
    void Set3DEmitterDirection(EmitterHandle const& h, float x, float y, float z);
    // Returns nothing, so a failure cannot be told from the call; set value beforehand if a known
    // default matters.
    void Get3DEmitterParameteri(EmitterHandle const& h, int id, int& value);
    void Get3DEmitterParameterf(EmitterHandle const& h, int id, float& value);
    void Get3DEmitterParameters(EmitterHandle const& h, Audex3DEmitterParameters& p);
    void Get3DEmitterPosition(EmitterHandle const& h, float& x, float& y, float& z);
    void Get3DEmitterVelocity(EmitterHandle const& h, float& x, float& y, float& z);
    void Get3DEmitterDirection(EmitterHandle const& h, float& x, float& y, float& z);
    void Set3DListenerPosition(float x, float y, float z);
    void Set3DListenerVelocity(float x, float y, float z);
    // Two three-component vectors, passed as six floats in the order the internal engine's
    // six-element array has room for.
    void Set3DListenerOrientation(float ax, float ay, float az, float ux, float uy, float uz);
    void Get3DListenerPosition(float& x, float& y, float& z);
    void Get3DListenerVelocity(float& x, float& y, float& z);
    void Get3DListenerOrientation(float& ax, float& ay, float& az, float& ux, float& uy, float& uz);
    void Set3DGeneralParameteri(int id, int value);
    void Set3DGeneralParameterf(int id, float value);
    void Set3DGeneralParameter(Audex3DGeneralParameters const& p);
    void Get3DGeneralParameteri(int id, int& value);
    void Get3DGeneralParameterf(int id, float& value);
    void Get3DGeneralParameter(Audex3DGeneralParameters& p);
    // Takes a mask that can name several groups at once, whereas GetGroupGain below takes one
    // group's number; the two arguments are not interchangeable.
    void SetGroupGain(unsigned groupMask, float gain, float fadeTime);
    float GetGroupGain(int group);
    void SetMasterGain(float gain, float fadeTime);
    float GetMasterGain();
    void SetRoutingVolume(char const* source, char const* target, AudexDSPGeneralParameter::BusRoutingType type, float a, float b, float c);
    // The text is not const, so pass a writable buffer: a string literal does not convert to char*
    // in standard C++.
    void SetStaticBusRouting(char* routing);
    void SetDynamicBusRouting(char* routing);
    void SetDSPGeneralParameter(AudexDSPGeneralParameters const& p);
    void SetDSPGeneralParameteri(char const* bus, int id, int value);
    void SetDSPGeneralParameterf(char const* bus, int id, float value);
    void GetDSPGeneralParameter(AudexDSPGeneralParameters& p);
    void GetDSPGeneralParameteri(char const* bus, int id, int& value);
    void GetDSPGeneralParameterf(char const* bus, int id, float& value);
    void SetSFXPresetActive(int preset, bool active, float fadeTime);
    void SetOutputMode(AudexOutputMode mode);
    int GetOutputMode();
    void GetDebugInfo(DebugInfo& info);
    void PrintDebug();
    // May return null. The atomic load gives a whole pointer but does not keep the engine alive,
    // so test and use one loaded copy instead of calling this twice.
    static AudexEngineInternal* GetInternal() { return m_internal.load(); }
    bool IsInitialized() const { return mInitialized; }
    // Tells whether a thread object exists, not whether its function is still running.
    bool HasUpdateThread() const { return mThread != nullptr; }

    static std::atomic<AudexEngineInternal*> m_internal;
    // A plain pointer, unlike m_internal, so a change to it must be ordered against readers on
    // other threads by other means.
    static AudexEngine* s_audexEngine;

private:
    // The internal engine, or null after logging the missing-engine message for operation.
    AudexEngineInternal* Internal(char const* operation, int line);

    AudexThread* mThread = nullptr;
    // Double, like the engine clock: at 100000 seconds a float could move only in steps of about
    // 0.0078 s, nearly half a 60 Hz frame.
    double mLastEmitterUpdate = 0.0;
    bool mInitialized = false;
};

} // namespace audex
