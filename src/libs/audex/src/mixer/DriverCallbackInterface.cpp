/*
 * Produces the driver's final 16-bit stereo output. FillBuffer takes the mutex, hands the current
 * listener and general 3D settings to the sources, lets the master bus add into a cleared int
 * buffer and saturates the sums into the output. Parameter changes and updates take the same
 * mutex, so a block is mixed with one consistent set of settings. The mixing and work buffers are
 * static, grow on demand and are released by the destructor.
 */
#include "audex/mixer/DriverCallbackInterface.h"

#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/mixer/DriverCallbackSourceInterface.h"
#include "audex/mixer/MiniBus.h"

namespace audex {

// Starts at the largest int32_t and not at zero; source Init divides by this value and by the
// callback period.
int32_t MinibusDataGeneratorInterface::s_driverSampleRate = 2147483647;
int32_t MinibusDataGeneratorInterface::s_driverCallbackPeriod = 2147483647;
int32_t MinibusDataGeneratorInterface::s_nextGeneratorId = 1;

MinibusDataGeneratorInterface::MinibusDataGeneratorInterface() : mGeneratorId(s_nextGeneratorId++) {}

// Capacity here counts stereo frames of 8 bytes, while m_sWorkBuffer counts plain bytes.
MixBuffer DriverCallbackInterface::m_sMixingBuffer;
MixBuffer DriverCallbackInterface::m_sWorkBuffer;

DriverCallbackInterface::DriverCallbackInterface()
{
    // Orientation stays zero until SetDefaultParameter runs.
}

DriverCallbackInterface::~DriverCallbackInterface()
{
    MutexLock lock(mMutex);
    AudexFree(m_sMixingBuffer.memory);
    AudexFree(m_sWorkBuffer.memory);
    // Emptying the static records makes the next user allocate again instead of reusing freed
    // memory.
    m_sMixingBuffer = MixBuffer{};
    m_sWorkBuffer = MixBuffer{};
}

void DriverCallbackInterface::Init(void*)
{
    // Forgets without releasing: a previous driver released them in its destructor.
    m_sMixingBuffer = MixBuffer{};
    m_sWorkBuffer = MixBuffer{};
}

// While the driver is inactive, out is left untouched, not filled with silence.
void DriverCallbackInterface::FillBuffer(short* out, int frames)
{
    MutexLock lock(mMutex);
    if (mActive)
        _FillBuffer(out, frames);
}

void DriverCallbackInterface::_FillBuffer(short* out, int frames)
{
    // Done before any source is mixed, because sources read these settings from statics while
    // computing gain and Doppler.
    DriverCallbackSourceInterface::Set3DParameters(mListener, mGeneral);
    if (frames <= 0)
        return;
    if (m_sMixingBuffer.capacity < frames) {
        AudexFree(m_sMixingBuffer.memory);
        // Two ints per frame: 512 frames take 4096 bytes. The old contents need no copying, as the
        // buffer is cleared for each block.
        m_sMixingBuffer.memory = AudexAlloc(static_cast<size_t>(frames) * 8);
        if (!m_sMixingBuffer.memory) {
            // Capacity 0 makes the next block try the allocation again.
            m_sMixingBuffer.capacity = 0;
            return;
        }
        m_sMixingBuffer.capacity = frames;
    }
    if (m_sMixingBuffer.capacity < 1)
        return;
    int* mix = static_cast<int*>(m_sMixingBuffer.memory);
    std::memset(mix, 0, static_cast<size_t>(frames) * 8);
    if (MiniBusManager* m = MiniBusManager::GetInstance())
        if (MiniMasterBus* master = m->GetMasterBus())
            master->FillBuffer(mix, frames);
    // Voices are summed as ints, so loud mixes are clamped once here and not after each voice.
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = SaturateSample(mix[i]);
}

void DriverCallbackInterface::Set3DParameter(int id, void* value)
{
    MutexLock lock(mMutex);
    _Set3DParameter(id, value);
}

// The id decides what value points to: an int32_t for DistanceModel and Enable3DSimulation, three
// floats for position and velocity, six for orientation, otherwise one float. It takes no lock
// itself.
void DriverCallbackInterface::_Set3DParameter(int id, void* value)
{
    if (!value) {
        Log(4, "Driver doesn't support property %d\n", id);
        return;
    }
    float const* f = static_cast<float const*>(value);
    switch (id) {
    case DopplerFactor:
        mGeneral.dopplerFactor = *f;
        break;
    case SpeedOfSound:
        mGeneral.speedOfSound = *f;
        break;
    case DistanceModel:
        mGeneral.distanceModel = *static_cast<int32_t const*>(value);
        break;
    case Enable3DSimulation:
        mGeneral.enable3DSimulation = *static_cast<int32_t const*>(value);
        break;
    case ListenerPosition:
        std::memcpy(mListener.position, f, sizeof mListener.position);
        break;
    case ListenerVelocity:
        std::memcpy(mListener.velocity, f, sizeof mListener.velocity);
        break;
    case ListenerOrientation:
        std::memcpy(mListener.lookAt, f, sizeof mListener.lookAt);
        std::memcpy(mListener.up, f + 3, sizeof mListener.up);
        break;
    default:
        if (id >= TweakParameter0 && id <= TweakParameter17)
            mGeneral.tweak[id - TweakParameter0] = *f;
        else
            Log(4, "Driver doesn't support property %d\n", id);
        break;
    }
}

void DriverCallbackInterface::SetDefaultParameter()
{
    Audex3DGeneralParameters d;
    _Set3DParameter(DopplerFactor, &d.dopplerFactor);
    _Set3DParameter(SpeedOfSound, &d.speedOfSound);
    _Set3DParameter(DistanceModel, &d.distanceModel);
    _Set3DParameter(Enable3DSimulation, &d.enable3DSimulation);
    float zero[3] = {0, 0, 0};
    _Set3DParameter(ListenerPosition, zero);
    _Set3DParameter(ListenerVelocity, zero);
    // The listener looks along negative z with positive y up.
    float orientation[6] = {0, 0, -1, 0, 1, 0};
    _Set3DParameter(ListenerOrientation, orientation);
    for (int i = 0; i < 18; ++i)
        _Set3DParameter(TweakParameter0 + i, &d.tweak[i]);
}

void DriverCallbackInterface::Update(float dt)
{
    MutexLock lock(mMutex);
    _Update(dt);
}

void DriverCallbackInterface::_Update(float dt)
{
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->Update(dt);
}

void DriverCallbackInterface::SetDSPParameter(int id, void* value)
{
    if (id != 0) {
        Log(4, "PS3 MultiStream driver doesn't support dsp property %d\n", id);
        return;
    }
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->SetBusRoutingVolumeChange(static_cast<BusRoutingChange*>(value));
}

// Returns the shared scratch buffer, grown to at least bytes if memory allows. Growing drops the
// old contents, and a failed allocation leaves capacity 0, so callers must check capacity before
// use. The memory is good only until another caller asks for it.
MixBuffer& DriverCallbackInterface::GetWorkBuffer(int bytes)
{
    if (m_sWorkBuffer.capacity < bytes) {
        AudexFree(m_sWorkBuffer.memory);
        m_sWorkBuffer.memory = bytes > 0 ? AudexAlloc(static_cast<size_t>(bytes)) : nullptr;
        m_sWorkBuffer.capacity = m_sWorkBuffer.memory ? bytes : 0;
    }
    return m_sWorkBuffer;
}

} // namespace audex
