#pragma once
// The fixed bus graph of the software mixer: generators -> (AUX1 | AUX2 | master) -> master. An
// auxiliary bus sums its generators, may run an effect over the sum and sends the sum (dry) and
// the effect's output (wet) to the master, each scaled by a fadeable Q14 volume.
#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "audex/core/AudexNew.h"
#include "audex/core/AudexTypes.h"
#include "audex/core/Mutex.h"

namespace audex {

class MinibusDataGeneratorInterface;

// Effect plug-in an application may put on an auxiliary bus.
class CustomDSP {
public:
    virtual ~CustomDSP() = default;
    virtual void Process(int* in, int* out, int frames) = 0;
    virtual bool Configure(float sampleRate, int channels, int reserved) = 0;
    virtual void Release() = 0;
    virtual bool IsActive(bool hasInput) = 0;
};

struct BusFade {
    float start = 0.0f;
    float target = 1.0f;
    float elapsed = 0.0f;
    float duration = 0.0f;
    bool done = true;
};

class MiniBus {
public:
    MiniBus() = default;
    virtual ~MiniBus();
    virtual void Update(float dt) = 0;

    void RegisterDataGenerator(MinibusDataGeneratorInterface* g);
    bool UnregisterDataGenerator(MinibusDataGeneratorInterface* g);
    void SetVolume(AudexDSPGeneralParameter::BusRoutingType type, float volume, float fadeTime);
    float GetVolume(int type) const;
    void SetId(int id);
    int GetId() const { return mId; }
    int GeneratorCount();

    static int32_t s_driverSampleRate;

protected:
    // Grows both buffers to frames and clears them; false when they cannot be had.
    bool PrepareBuffers(int frames);
    void GatherGenerators(int* into, int frames);

    int32_t mCapacity = 0;
    int* mOutput = nullptr;
    int* mInput = nullptr;
    // Written by the fade update, read by the mix pass on the output thread.
    std::atomic<int32_t> mDryVolume{16384};
    std::atomic<int32_t> mWetVolume{0};
    BusFade mDryFade;
    BusFade mWetFade;
    int32_t mId = -1;
    std::list<MinibusDataGeneratorInterface*, AudexAllocator<MinibusDataGeneratorInterface*>>
        mGenerators;
    Mutex mMutex;
};

class MiniAuxBus : public MiniBus {
public:
    ~MiniAuxBus() override;
    void Update(float dt) override;
    // dry and wet are the master's input and output buffers.
    void FillBuffer(int* dry, int* wet, int frames);
    void SetDSP(CustomDSP* effect);
    void RemoveDSP() { mRemovalRequested = true; }
    CustomDSP* GetDSP() const { return mEffect; }
    bool GetDSPPresence();

private:
    CustomDSP* mEffect = nullptr;
    bool mEffectPresent = false;
    bool mRemovalRequested = false;
};

class MiniMasterBus : public MiniBus {
public:
    void Update(float) override {}
    void FillBuffer(int* out, int frames);
    void RegisterInputBus(MiniAuxBus* bus);
    void UnregisterInputBus(MiniAuxBus* bus);

private:
    std::vector<MiniAuxBus*, AudexAllocator<MiniAuxBus*>> mInputs;
};

class MiniBusManager {
public:
    MiniBusManager();
    virtual ~MiniBusManager();

    // Creates the manager on first use; null when its master bus cannot be made.
    static MiniBusManager* GetInstance();
    // Null when there is none; never creates.
    static MiniBusManager* PeekInstance();
    // Destroys the singleton so that a later engine gets a new one.
    static void DestroyInstance();

    MiniMasterBus* GetMasterBus() { return mMaster; }
    MiniAuxBus* GetAuxBus(int index) { return index >= 0 && index < 2 ? mAux[index] : nullptr; }
    void AttachDataGeneratorToBus(int bus, MinibusDataGeneratorInterface* g);
    void DetachDataGeneratorFromBus(MinibusDataGeneratorInterface* g);
    void SetBusRoutingVolumeChange(BusRoutingChange* change);
    void SetDSPGeneralParameter(AudexDSPGeneralParameters const& p);
    void GetDSPGeneralParameter(AudexDSPGeneralParameters& p);
    void SetDSPGeneralParameteri(char const* bus, int param, int value);
    void SetDSPGeneralParameterf(char const* bus, int param, float value) {}
    void GetDSPGeneralParameteri(char const* bus, int param, int& out);
    void GetDSPGeneralParameterf(char const* bus, int param, float& out);
    void Update(float dt);
    static void SetDriverSampleRate(int rate);

    // 1 for "AUX1", 2 for "AUX2" (any case), 0 otherwise; null names match neither.
    static int BusIndexForName(char const* name);

private:
    bool _DetachDataGeneratorFromBus(MinibusDataGeneratorInterface* g);
    MiniAuxBus* FindAux(char const* name);

    MiniMasterBus* mMaster = nullptr;
    MiniAuxBus* mAux[2] = {nullptr, nullptr};
};

} // namespace audex
