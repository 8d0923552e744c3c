/*
 * Computes how a positioned source sounds to a listener: distance and cone gains, left and right
 * panning, Doppler pitch and a unit direction in the listener's frame. The functions keep no state
 * and can be called in any order. Most start from the listener-to-source vector built by
 * SourceVector, and gains leave as integers where 16384 is 1.0. Degenerate geometry, such as a
 * source at the listener's position, gets an explicit fallback in the direction-based functions.
 */
#include "audex/mixer/Spatialisation.h"

#include <algorithm>
#include <cmath>

namespace audex {
namespace {
float Dot(float const* a, float const* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(float const* a) { return std::sqrt(Dot(a, a)); }
void Cross(float const* a, float const* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
// From the listener to the source.
void SourceVector(Emitter3DState const& e, ListenerParameters const& l, float* v)
{
    // A relative source already stores its offset from the listener, so the listener's position
    // must not be subtracted.
    for (int i = 0; i < 3; ++i)
        v[i] = e.sourceRelative ? e.position[i] : e.position[i] - l.position[i];
}
int ToQ14(float g) { return static_cast<int>(g * 16384.0f); }
} // namespace

ListenerParameters DefaultListener()
{
    ListenerParameters l;
    // Facing negative z with y up makes the cross product of lookAt and up equal to positive x,
    // the listener's right.
    l.lookAt[2] = -1.0f;
    l.up[1] = 1.0f;
    return l;
}

// Models 1 and 2 are inverse, 3 and 4 linear, 5 and 6 exponential; the even ones first clamp the
// distance to the reference and maximum. With reference 1 and rolloff 1, a distance of 4 gives
// 1/4, or 4096, in model 1. An unknown model gives full gain.
int GetDistanceGain(Emitter3DState const& e, ListenerParameters const& l, int model)
{
    float v[3];
    SourceVector(e, l, v);
    float d = Length(v);
    float ref = e.referenceDistance;
    float max = e.maxDistance;
    float r = e.rolloffFactor;
    auto clamp = [&](float x) { return x < ref ? ref : (x > max ? max : x); };
    float g = 1.0f;
    switch (model) {
    case 1:
    case 2: {
        if (model == 2)
            d = clamp(d);
        // Without clamping, a source nearer than the reference can push this to zero or below:
        // reference 1, rolloff 3 and distance 0.5 give -0.5, so full gain is used.
        float den = ref + r * (d - ref);
        g = den > 0.0f ? ref / den : 1.0f;
        break;
    }
    case 3:
    case 4:
        if (model == 4)
            d = clamp(d);
        if (max - ref > 0.0f) {
            g = 1.0f - r * (d - ref) / (max - ref);
            if (g < 0.0f)
                g = 0.0f;
        }
        break;
    case 5:
    case 6:
        if (model == 6)
            d = clamp(d);
        if (r > 0.0f && ref > 0.0f)
            g = std::pow(d / ref, -r);
        break;
    default:
        break;
    }
    return ToQ14(g);
}

// Cone angles are full widths, so the off-axis angle is compared with their halves. With inner 60,
// outer 120 and outer gain 0, a listener 45 degrees off axis gets 0.5, or 8192.
int GetDirectionalGain(Emitter3DState const& e, ListenerParameters const& l)
{
    float inner = e.coneInnerAngle;
    float outer = e.coneOuterAngle;
    float og = e.coneOuterGain;
    float const* dir = e.direction;
    if (inner >= 360.0f || Dot(dir, dir) == 0.0f)
        return 16384;
    float v[3];
    SourceVector(e, l, v);
    float w[3] = {-v[0], -v[1], -v[2]};
    float ww = Dot(w, w);
    if (ww == 0.0f)
        return 16384;
    float wd = Dot(w, dir);
    // Squaring avoids normalising either vector but loses the sign, which the test on wd restores.
    // The cap at 1 keeps rounding from pushing acos out of its domain.
    float c = (wd * wd) / (ww * Dot(dir, dir));
    float theta = std::acos(std::sqrt(std::min(c, 1.0f))) * 180.0f / 3.14159265f;
    if (wd < 0.0f)
        theta = 180.0f - theta;
    float g;
    if (theta <= inner / 2.0f) {
        g = 1.0f;
    } else if (theta >= outer / 2.0f) {
        g = og;
    } else {
        float den = outer / 2.0f - inner / 2.0f;
        g = den > 0.0f ? (outer / 2.0f - theta + og * (theta - inner / 2.0f)) / den : 1.0f;
    }
    return ToQ14(g);
}

// Constant-power panning: the squares of both gains sum to 1. A centred source, or one at the
// listener, gets about 0.707 (11585) on each side; one fully to the right gets 0 and 16384.
void GetStereoPanning(Emitter3DState const& e, ListenerParameters const& l, int* left, int* right)
{
    float v[3];
    SourceVector(e, l, v);
    float d = Length(v);
    float rv[3];
    Cross(l.lookAt, l.up, rv);
    float rl = Length(rv);
    float x = 0.0f;
    if (d > 0.0f && rl > 0.0f) {
        if (e.sourceRelative)
            x = e.position[0] / d;
        else
            x = Dot(v, rv) / (d * rl);
    }
    x = std::clamp(x, -1.0f, 1.0f);
    float b = std::sqrt(0.5f + 0.5f * x);
    *left = ToQ14(std::sqrt(std::max(0.0f, 1.0f - b * b)));
    *right = ToQ14(b);
}

float GetDopplerPitch(Emitter3DState const& e, ListenerParameters const& l, float dopplerFactor,
                      float alteredSpeedOfSound)
{
    if (dopplerFactor <= 0.0f)
        return 1.0f;
    float v[3];
    SourceVector(e, l, v);
    float L[3] = {-v[0], -v[1], -v[2]};
    float lv = e.sourceRelative ? 0.0f : Dot(L, l.velocity);
    float sv = Dot(L, e.velocity);
    // Scaling the speed of sound by the distance matches the unnormalised dot products, so no
    // division by the length is needed. It also makes a zero distance end in the neutral pitch
    // below.
    float c = Length(L) * alteredSpeedOfSound;
    if (lv > c)
        lv = c;
    if (c - sv <= 0.0f)
        return 1.0f;
    // Equals (c - lv) / (c - sv). At a speed of sound of 340, a source approaching a still
    // listener at 34 gives 340/306, about 1.11.
    float f = 1.0f + (sv - lv) / (c - sv);
    return std::clamp(f, 0.001f, 2.9f);
}

void GetNormalizedPosition(Emitter3DState const& e, ListenerParameters const& l, float* x,
                           float* y, float* z)
{
    *x = *y = *z = 0.0f;
    if (e.sourceRelative) {
        float s = Length(e.position);
        if (s == 0.0f)
            return;
        *x = e.position[0] / s;
        *y = e.position[1] / s;
        *z = e.position[2] / s;
        return;
    }
    float v[3];
    SourceVector(e, l, v);
    float d = Length(v);
    float R[3], T[3];
    Cross(l.lookAt, l.up, R);
    // The top axis is rebuilt from the right and front axes, so up need not be perpendicular to
    // lookAt. Parallel vectors give a zero length and leave the outputs at zero.
    Cross(R, l.lookAt, T);
    float rl = Length(R), tl = Length(T), al = Length(l.lookAt);
    if (d == 0.0f || rl == 0.0f || tl == 0.0f || al == 0.0f)
        return;
    float n[3] = {v[0] / d, v[1] / d, v[2] / d};
    *x = Dot(n, R) / rl;
    *y = Dot(n, T) / tl;
    *z = Dot(n, l.lookAt) / al;
}

} // namespace audex
