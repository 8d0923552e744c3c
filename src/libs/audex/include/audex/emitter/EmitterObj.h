#pragma once
// An emitter: one playback of a data source. A decoder cursor produces PCM into a small ring
// of blocks that the emitter uploads to its voice. It keeps a requested and an observed
// playback state (0 none/initial, 1 playing, 2 paused, 3 stopped, -1 error), fades for play,
// pause, resume and stop, a faded user gain and pitch, the group gain, and the 3D parameters it
// forwards to its voice.
#include <atomic>
#include <cstdint>
#include <vector>

#include "audex/core/AudexNew.h"
#include "audex/core/AudexTypes.h"
#include "audex/core/Handlable.h"

namespace audex {

class DataObj;
class DecoderCursorInterface;
class DriverSourceInterface;
class EmitterHandle;

using EmitterStateCallback = void (*)(EmitterHandle&, void*, EmitterExternState);

class EmitterObj : public Handlable {
public:
    // Deferred: the cursor and buffers are made by the first update (LoadAsync).
    EmitterObj(int64_t id, int priority, int bankId, DriverSourceInterface* source, DataObj* data);
    // Immediate.
    EmitterObj(int64_t id, int priority, int bankId, int bufferSize, DriverSourceInterface* source,
               DecoderCursorInterface* cursor, DataObj* data);
    ~EmitterObj() override = default;

    void Play(float fadeIn);
    void Stop(float fadeOut);
    void Pause(float fadeOut);
    void Resume(float fadeIn);
    void SetGain(float gain, float fadeTime);
    void SetPitch(float pitch, float fadeTime);
    void SetLoop(bool loop);
    void Reset();
    void SetState(int state);
    void SetGroup(int group);
    void SetUserData(EmitterHandleUserData const& data);
    void SetAutoKillAfterDone(bool value);
    void SetGainModifier(float gain) { groupGain = gain; }
    void NeedToDie();
    void SetPriority(int value);

    float GetGain();
    float GetPitch();
    bool GetLoop();
    int GetGroup();
    int GetPriority();
    EmitterHandleUserData GetUserData();
    bool IsGroup(unsigned mask);
    int GetState();
    int GetTargetState();
    bool IsReady() const { return !pendingLoad; }
    bool IsPlaying();
    bool IsDone();
    bool _IsDone() const;
    int GetStatus();
    bool ShouldDie();
    bool IsAlive();

    void Update(float dt);

    // Audio feed.
    bool LoadAsync();
    void ProcessNonNativeData(float dt);
    void ProcessNativeData(float dt);
    void UpdateDSP(float dt);
    void Update3D();
    void CleanUp();
    void SetPlayCursor(float seconds);
    float GetPlayCursor();
    // Bounded: at most 37 characters are kept, under the emitter's lock.
    void SetInteractiveMusicStateChange(char const* name);
    void SetDSPParameter(int id, void const* value);
    void SetDefaultParameters();
    void Set3DParameteri(int id, int value);
    void Get3DParameteri(int id, int& value);
    void Set3DParameterf(int id, float value);
    void Get3DParameterf(int id, float& value);
    void Set3DParameter3f(int id, float x, float y, float z);
    void Get3DParameter3f(int id, float& x, float& y, float& z);
    void Set3DParameterfv(int id, AudexVector3f const& v);
    void Get3DParameterfv(int id, AudexVector3f& v);

    // State-change notification.
    void RegisterStateChangedCallback(EmitterStateCallback callback, void* data);
    void UnregisterStateChangedCallback();
    bool NeedToSendStateChangedCallback(EmitterStateCallback& callback, void*& data,
                                        EmitterExternState& state);

    void PrintDebug();

    // Read by the engine and the priority banks.
    int32_t priority;
    int32_t priorityBankId;
    // Cleared by the banks on the update thread, read by play and stop on the game thread.
    std::atomic<bool> inBank{false};
    DriverSourceInterface* driverSource;
    DecoderCursorInterface* cursor;
    DataObj* dataObj;

    // Inspection for tests.
    int GetBufferSize() const { return bufferSize; }
    int GetBufferCount() const { return bufferCount; }
    bool GetMusicState(char* out, int capacity);

private:
    // A field read or written under the emitter's lock.
    template <typename T>
    T Locked(T const& field)
    {
        MutexLock lock(mutex);
        return field;
    }
    template <typename T, typename V>
    void Store(T& field, V const& value)
    {
        MutexLock lock(mutex);
        field = value;
    }
    // Finished with no handle left, told to die, or failed; called under the lock.
    bool _ShouldDie() const;
    void AllocateRing();
    void ComputeBufferSize();
    bool SetParamCheck(int id, char const* kind, int lo, int hi);
    void AdvanceRing();

    bool pendingLoad;
    int32_t bytesPerSecond = 1;
    int32_t totalBytes = 0;
    int32_t group = 0;
    float appliedGain = 1.0f;
    float gain = 1.0f;
    float groupGain = 1.0f;
    Fader gainFader;
    Fader transitionFader;
    float appliedPitch = 1.0f;
    float pitch = 1.0f;
    Fader pitchFader;
    bool loop = false;
    bool loopRequested = false;
    int32_t state = 0;
    int32_t targetState = 0;
    bool stateChanged = false;
    bool needReset = false;
    AudexVector3f position;
    AudexVector3f direction;
    AudexVector3f velocity;
    int32_t sourceRelative = 0;
    float params3D[7] = {5000.0f, 100.0f, 1.0f, 360.0f, 360.0f, 0.0f, 3.4028235e38f};
    bool dirty3D[k_n3DEmitterParameterCount] = {};
    char* dspParams = nullptr;
    char* pendingDspParams = nullptr;
    std::vector<unsigned char*, AudexAllocator<unsigned char*>> buffers;
    int32_t bufferIndex = 0;
    int32_t bufferCount = 0;
    int32_t bufferSize = 0;
    bool needToDie = false;
    bool autoKillAfterDone = false;
    EmitterHandleUserData userData;
    EmitterStateCallback stateCallback = nullptr;
    void* stateCallbackData = nullptr;
    int32_t decoderType = -1;
    bool musicStateChangePending = false;
    bool idle = true;
    char musicState[38] = {};
};

} // namespace audex
