#pragma once
// One voice of the software mixer. The emitter uploads PCM blocks that the voice references in
// a small ring; each mix call adds the next stretch of them, resampled to the mix rate, scaled
// by ramped gains and (mono only) placed in 3D, into the voice's bus. A voice about to run dry
// fades itself out over 3 ms so that nothing clicks.
#include <cstdint>
#include <vector>

#include "audex/core/AudexNew.h"
#include "audex/core/AudexTypes.h"
#include "audex/core/Mutex.h"
#include "audex/mixer/DriverInterface.h"
#include "audex/mixer/Spatialisation.h"

namespace audex {

struct DriverBuffer {
    unsigned char* data = nullptr;
    int32_t size = 0;
    int32_t uploadedSize = 0;
    int32_t fraction = 0;
    int32_t position = 0;
    bool free = true;
};

class DriverCallbackSourceInterface : public MinibusDataGeneratorInterface,
                                      public DriverSourceInterface {
public:
    DriverCallbackSourceInterface(void* trackParams, void* sourceConfig, unsigned sourceId);
    ~DriverCallbackSourceInterface() override;

    void GetData(int* mix, int frames, int sampleRate) override { FillBuffer(mix, frames); }

    void Play() override;
    void Stop() override;
    void Pause() override;
    void Reset() override;
    int GetState() override;
    int GetByteOffset() override;
    void SetByteOffset(int offset) override;
    bool NeedData() override;
    void UploadData(void* data, int bytes) override;
    void SetGain(float gain) override;
    void SetPitch(float pitch) override;
    float GetGain() override;
    float GetPitch() override;
    void Set3DParameter(int id, void* value) override;
    void SetDSPParameter(int id, void* value) override;
    void Update(float dt) override;
    bool AllowBufferReference() override { return true; }
    int GetBufferCount() override { return mBufferCount; }
    void FreeDisposableData(int bytes, int& buffersFreed, int& bytesFreed) override;
    void PrintDebug() override {}
    virtual void FillBuffer(int* mix, int frames);
    void Init() override;
    void Cleanup() override;
    void FreeAllBuffer();

    // Published by the driver before every mix pass; voices read only these copies.
    static void Set3DParameters(ListenerParameters const& listener,
                                Audex3DGeneralParameters const& general);
    static ListenerParameters s_listenerParameters;
    static float s_dopplerFactor;
    static float s_alteredSpeedOfSound;
    static int32_t s_distanceModel;
    static int32_t s_enable3dSimulation;
    static float s_tweakParameters[18];

    // Inspection for tests and tools.
    int GetStep() const { return mStep; }
    float GetMaxStep() const { return mMaxStep; }
    float GetMaxUserPitch() const { return mMaxUserPitch; }
    int GetRampLength() const { return mRampLength; }
    void GetAppliedGains(int& left, int& right) const
    {
        left = mAppliedLeft;
        right = mAppliedRight;
    }
    int GetSourceId() const { return mSourceId; }

protected:
    void FillInterpolated(int* mix, int n);
    void FillDirect(int* mix, int n);
    void TargetGains(int& left, int& right);
    int GetNbAvailableSamples(int n);
    int GetWorkData(unsigned char* out, int bytes, int64_t advance);
    void AdvanceSlot(DriverBuffer& b, int64_t advance);
    // Works out the per-frame gain steps of one call (L frames of ramp).
    void PlanRamp(int targetLeft, int targetRight, int L, int& stepLeft, int& stepRight,
                  int& rampFrames);

    Mutex mVoiceMutex;
    int32_t mChannels = 0;
    int32_t mSamplingRate = 0;
    int32_t mBits = 0;
    int32_t mNumFrames = 0;
    int32_t mBytesPerFrame = 0;
    float mRateRatio = 1.0f;
    int32_t mRampLength = 0;
    int32_t mSmoothedUpdateInterval = 1638;
    bool mGainInitialised = false;
    int32_t mUserGain = 16384;
    int32_t mAppliedLeft = 0;
    int32_t mAppliedRight = 0;
    int32_t mTargetPitch = 16384;
    int32_t mCurrentPitch = 16384;
    int32_t mPitchStep = 0;
    int32_t mStep = 16384;
    float mMaxStep = 0.0f;
    float mMaxUserPitch = 0.0f;
    int32_t mBufferCount = 3;
    int32_t mWriteIndex = 0;
    int32_t mReadIndex = 0;
    std::vector<DriverBuffer, AudexAllocator<DriverBuffer>> mRing;
    int32_t mState = 0;
    int32_t mSourceId = 0;
    int32_t mByteOffset = 0;
    Emitter3DState m3D;
};

} // namespace audex
