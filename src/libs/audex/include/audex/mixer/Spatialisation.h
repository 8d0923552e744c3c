#pragma once
// The 3D model of the software mixer: distance gain, cone gain and equal-power pan in Q14
// (16384 = 1.0), and the Doppler pitch factor, from one voice's emitter parameters and the
// listener. Computed once per voice and mix call.
#include "audex/core/AudexTypes.h"

namespace audex {

struct Emitter3DState {
    int32_t sourceRelative = 0;
    float maxDistance = 3.4028235e38f;
    float referenceDistance = 1.0f;
    float rolloffFactor = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float coneOuterGain = 0.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
};

// Listener defaults the driver starts from: look-at (0, 0, -1), up (0, 1, 0).
ListenerParameters DefaultListener();

int GetDistanceGain(Emitter3DState const& e, ListenerParameters const& l, int distanceModel);
int GetDirectionalGain(Emitter3DState const& e, ListenerParameters const& l);
void GetStereoPanning(Emitter3DState const& e, ListenerParameters const& l, int* left, int* right);
float GetDopplerPitch(Emitter3DState const& e, ListenerParameters const& l, float dopplerFactor,
                      float alteredSpeedOfSound);
void GetNormalizedPosition(Emitter3DState const& e, ListenerParameters const& l, float* x,
                           float* y, float* z);

} // namespace audex
