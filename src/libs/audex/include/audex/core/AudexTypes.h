#pragma once
// Plain types shared by the engine core, emitters, decoders and the mixer.
#include <cstdint>

namespace audex {

// Format of a decoded track; numSamples counts frames.
struct TrackParams {
    int32_t numChannels = 0;
    int32_t samplingRate = 0;
    int32_t bitsPerSample = 0;
    int32_t numSamples = 0;
};

struct AudexVector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Ids 0 to 3 and 7 to 24 of the engine-wide 3D parameters (4 to 6 are the listener).
struct Audex3DGeneralParameters {
    float dopplerFactor = 1.0f;
    float speedOfSound = 343.3f;
    int32_t distanceModel = 4;
    int32_t enable3DSimulation = 0;
    float tweak[18] = {0.96f, 0.355f, 0.555f, 40.0f, -0.5f, -0.1f, 0.0f, 0.025f, 5.0f,
                       1.0f,  0.0f,   3.0f,   12.0f, 6.0f,  0.0f, 0.2f,  1500.0f, 1.0f};
};

enum Audex3DGeneralParameterId : int {
    DopplerFactor = 0,
    SpeedOfSound = 1,
    DistanceModel = 2,
    Enable3DSimulation = 3,
    ListenerPosition = 4,
    ListenerVelocity = 5,
    ListenerOrientation = 6,
    TweakParameter0 = 7,
    TweakParameter17 = 24,
    k_n3DGeneralParameterCount = 25,
};

// Listener: position, velocity, look-at, up.
struct ListenerParameters {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float lookAt[3] = {0, 0, 0};
    float up[3] = {0, 0, 0};
};

// Emitter 3D parameter ids.
enum Audex3DEmitterParameterId : int {
    SourceRelative = 0,
    MaxDistance = 1,
    ReferenceDistance = 2,
    RolloffFactor = 3,
    ConeInnerAngle = 4,
    ConeOuterAngle = 5,
    ConeOuterGain = 6,
    UnusedParameter7 = 7,
    Position = 8,
    Velocity = 9,
    Direction = 10,
    k_n3DEmitterParameterCount = 11,
};

struct Audex3DEmitterParameters {
    int32_t sourceRelative = 0;
    float values[7] = {5000.0f, 100.0f, 1.0f, 360.0f, 360.0f, 0.0f, 3.4028235e38f};
};

struct DataHandleUserData {
    uint32_t value = 0xFFFFFFFFu;
};

struct EmitterHandleUserData {
    uint32_t value = 0xFFFFFFFFu;
};

enum EmitterExternState : int {
    EmitterExternState_Error = 0,
    EmitterExternState_Playing = 1,
    EmitterExternState_Paused = 2,
    EmitterExternState_Stopped = 4,
};

enum PriorityBankBehavior : int {
    PriorityBankBehavior_StealOldest = 0,
    PriorityBankBehavior_StealLowestPriority = 1,
    PriorityBankBehavior_StealLowestOrOldestSamePriority = 2,
    PriorityBankBehavior_Refuse = 3,
};

// Low 16 bits: 0 streamed, 1 copied into memory, 2 decoded to raw PCM.
enum AudexSourceLoadingFlags : int {
    AudexSourceLoading_Streamed = 0,
    AudexSourceLoading_Memory = 1,
    AudexSourceLoading_Raw = 2,
};

enum AudexOutputMode : int {
    AudexOutputMode_Unknown = -1,
    AudexOutputMode_Default = 1,
};

struct DebugInfo {
    int dataSourceCount = 0;
    int emitterCount = 0;
    int playingEmitterCount = 0;
    int reserved = -1;
};

struct AudexDSPGeneralParameter {
    enum BusRoutingType : int {
        BusRoutingDry = 0,
        BusRoutingWet = 1,
        BusRoutingDryAndWet = 2,
    };
};

// One queued change of an auxiliary bus's volumes. Names are owned copies, null when empty.
struct BusRoutingChange {
    char* busName = nullptr;
    char* destinationName = nullptr;
    int32_t routingType = 0;
    float dryVolume = 0.0f;
    float wetVolume = 0.0f;
    float fadeTime = 0.0f;
};

class CustomDSP;

struct AudexDSPGeneralParameters {
    CustomDSP* aux1Dsp = nullptr;
    CustomDSP* aux2Dsp = nullptr;
    float aux1DryVolume = 0.0f;
    float aux1WetVolume = 0.0f;
    float aux2DryVolume = 0.0f;
    float aux2WetVolume = 0.0f;
};

// A timed linear fade; its value is taken after advancing, so done turns true one step after
// the target is reached.
struct Fader {
    float start = 0.0f;
    float target = 1.0f;
    float elapsed = 0.0f;
    float duration = 0.0f;
    bool done = false;

    float Value() const
    {
        if (elapsed < duration)
            return duration > 0.0f ? start + elapsed * (target - start) / duration : start;
        return target;
    }
    void Advance(float dt)
    {
        if (elapsed < duration)
            elapsed += dt;
        else
            done = true;
    }
    void Restart(float to, float over)
    {
        start = Value();
        target = to;
        elapsed = 0.0f;
        duration = over;
        done = false;
    }
    void Set(float s, float t, float over, bool isDone)
    {
        start = s;
        target = t;
        elapsed = 0.0f;
        duration = over;
        done = isDone;
    }
};

constexpr int k_nAudexGroupCount = 32;
constexpr int k_nAudexGroupId_default = 0;

} // namespace audex
