#pragma once
// Base of the software-mixing drivers: mixes at 32000 Hz stereo in 32-bit integers through the
// bus graph and delivers saturated 16-bit samples. Gains are Q14 (16384 = 1.0).
#include <cstdint>

#include "audex/core/AudexTypes.h"
#include "audex/core/Mutex.h"
#include "audex/mixer/DriverInterface.h"

namespace audex {

struct MixBuffer {
    int32_t capacity = 0;
    void* memory = nullptr;
};

constexpr int k_nMixSampleRate = 32000;

class DriverCallbackInterface : public DriverInterface {
public:
    DriverCallbackInterface();
    ~DriverCallbackInterface() override;

    void Init(void* config) override;
    void Update(float dt) override;
    void Set3DParameter(int id, void* value) override;
    void SetDSPParameter(int id, void* value) override;
    // Locked mix pass; out is left untouched while the driver is not active.
    virtual void FillBuffer(short* out, int frames);

    void _FillBuffer(short* out, int frames);
    void _Set3DParameter(int id, void* value);
    void _Update(float dt);
    void SetDefaultParameter();
    bool IsActive() const { return mActive; }

    // Grows the shared scratch buffer; capacity 0 means the request failed.
    static MixBuffer& GetWorkBuffer(int bytes);

    Audex3DGeneralParameters const& GetGeneralParameters() const { return mGeneral; }
    ListenerParameters const& GetListenerParameters() const { return mListener; }

protected:
    // Recursive: the resampling fill of the output driver locks it again.
    Mutex mMutex{true};
    bool mActive = false;
    int32_t mNextSourceId = 1;
    Audex3DGeneralParameters mGeneral;
    ListenerParameters mListener;

    static MixBuffer m_sMixingBuffer;
    static MixBuffer m_sWorkBuffer;
};

// A mix value in 16 bits, saturated.
inline short SaturateSample(int v)
{
    return static_cast<short>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

} // namespace audex
