#pragma once
// The engine core's view of the output: one driver, and one voice (driver source) per playing
// emitter. Everything mixed into a bus is a data generator.
#include <cstdint>

#include "audex/core/AudexTypes.h"

namespace audex {

class DriverSourceInterface {
public:
    virtual ~DriverSourceInterface() = default;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Reset() = 0;
    // -1 error, 0 initial, 1 playing, 2 paused, 3 stopped.
    virtual int GetState() = 0;
    virtual int GetByteOffset() = 0;
    virtual void SetByteOffset(int offset) = 0;
    virtual bool NeedData() = 0;
    virtual void UploadData(void* data, int bytes) = 0;
    virtual void SetGain(float gain) = 0;
    virtual void SetPitch(float pitch) = 0;
    virtual float GetGain() = 0;
    virtual float GetPitch() = 0;
    virtual void Set3DParameter(int id, void* value) = 0;
    virtual void SetDSPParameter(int id, void* value) {}
    virtual void Update(float dt) {}
    virtual bool AllowBufferReference() { return false; }
    virtual void FreeDisposableData(int bytes, int& buffersFreed, int& bytesFreed) {}
    virtual void PrintDebug() = 0;
    virtual int GetBufferCount() = 0;
    virtual void Init() = 0;
    virtual void Cleanup() = 0;
};

class DriverInterface {
public:
    virtual ~DriverInterface() = default;
    virtual void Init(void* config) = 0;
    virtual void Shutdown() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void RampOut() {}
    virtual void RampIn() {}
    virtual void Update(float dt) {}
    virtual void Set3DParameter(int id, void* value) = 0;
    virtual void SetDSPParameter(int id, void* value) {}
    virtual void SetStaticBusRouting(char* routing) {}
    virtual void SetDynamicBusRouting(char* routing) {}
    virtual void SetSFXPresetActive(int preset, bool active, float fadeTime) {}
    virtual void SetOutputMode(AudexOutputMode mode) {}
    virtual int GetOutputMode() { return 1; }
    virtual void PrintDebug() = 0;
    virtual DriverSourceInterface* CreateDriverSource(void* trackParams, void* sourceConfig,
                                                      int priority) = 0;
    virtual void DestroyDriverSource(DriverSourceInterface* source) = 0;
};

// Anything that adds stereo 32-bit frames into a bus.
class MinibusDataGeneratorInterface {
public:
    MinibusDataGeneratorInterface();
    virtual ~MinibusDataGeneratorInterface() = default;
    virtual void GetData(int* mix, int frames, int sampleRate) = 0;
    virtual int GetGeneratorId() { return mGeneratorId; }

    // Mix rate in Hz and the duration of one mix call in seconds * 16384.
    static int32_t s_driverSampleRate;
    static int32_t s_driverCallbackPeriod;
    static int32_t s_nextGeneratorId;

protected:
    int32_t mGeneratorId;
};

// The platform output driver, with its device started (null when it cannot be made).
DriverInterface* CreateDriver();

} // namespace audex
