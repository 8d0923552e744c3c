/*
 * Computes the five coefficients of second-order filters: a notch, a band-pass and a shelf. Each
 * setter turns its settings into six raw terms, which SetNormalised divides by a0 and stores.
 * Frequencies too close to half the sample rate give the identity filter, which passes the signal
 * through unchanged.
 */
#include "audex/mixer/AudexFilter.h"

#include <algorithm>
#include <cmath>

namespace audex {
namespace {
constexpr float kTwoPi = 6.2831855f;
float Alpha(float w0, float bandwidth)
{
    // The division below needs s above zero; the callers ensure it by limiting the frequency at
    // both ends.
    float s = std::sin(w0);
    return s * std::sinh(std::log(2.0f) / 2.0f * bandwidth * w0 / s);
}
} // namespace

void AudexFilter::setIdentity()
{
    b0 = 1.0f;
    b1 = b2 = c1 = c2 = 0.0f;
}

void AudexFilter::SetNormalised(float nb0, float nb1, float nb2, float a0, float a1, float a2)
{
    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    // The feedback terms are stored negated, so a filter loop adds them instead of subtracting.
    c1 = -a1 / a0;
    c2 = -a2 / a0;
}

void AudexFilter::setNotch(float frequency, float gainDb, float bandwidth, float rate)
{
    if (gainDb > 0.0f || frequency >= 0.48f * rate) {
        setIdentity();
        return;
    }
    gainDb = std::max(gainDb, -160.0f);
    frequency = std::max(frequency, 0.1f);
    bandwidth = std::clamp(bandwidth, 0.0001f, 30.0f);
    // A gain of -40 dB gives A = 0.1; the gain at the centre frequency is A squared, 0.01.
    float A = static_cast<float>(std::pow(10.0, static_cast<double>(gainDb) / 40.0));
    float w0 = kTwoPi * frequency / rate;
    float cs = std::cos(w0);
    float alpha = Alpha(w0, bandwidth);
    SetNormalised(1.0f + alpha * A, -2.0f * cs, 1.0f - alpha * A, 1.0f + alpha / A, -2.0f * cs,
                  1.0f - alpha / A);
}

void AudexFilter::setDistanceBandpass(float bandwidth, float frequency, float rate)
{
    bandwidth = std::clamp(bandwidth, 0.01f, 30.0f);
    if (frequency >= 0.48f * rate) {
        setIdentity();
        return;
    }
    frequency = std::max(frequency, 0.1f);
    float w0 = kTwoPi * frequency / rate;
    float cs = std::cos(w0);
    float alpha = Alpha(w0, bandwidth);
    SetNormalised(alpha, 0.0f, -alpha, 1.0f + alpha, -2.0f * cs, 1.0f - alpha);
}

void AudexFilter::setDistanceShelf(float amount, float rate)
{
    // The corner climbs from 6000 to 25000 Hz along a flattening curve: amount 0.55 gives t = 0.5,
    // e = 0.75 and 20250 Hz.
    float t = amount < 0.1f ? 0.0f : (amount - 0.1f) / 0.9f;
    float e = 2.0f * t - t * t;
    float f = e * 25000.0f + (1.0f - e) * 6000.0f;
    if (0.49f * rate <= f) {
        setIdentity();
        return;
    }
    // A fixed high-shelf cut of 16 dB, since the exponent is dB / 40.
    float A = static_cast<float>(std::pow(10.0, static_cast<double>(-0.4f)));
    float w0 = kTwoPi * f / rate;
    float cs = std::cos(w0);
    float alpha = std::sin(w0) / 2.0f * std::sqrt(2.0f);
    float sa = 2.0f * std::sqrt(A) * alpha;
    SetNormalised(A * ((A + 1.0f) + (A - 1.0f) * cs + sa), -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs),
                  A * ((A + 1.0f) + (A - 1.0f) * cs - sa), (A + 1.0f) - (A - 1.0f) * cs + sa,
                  2.0f * ((A - 1.0f) - (A + 1.0f) * cs), (A + 1.0f) - (A - 1.0f) * cs - sa);
}

} // namespace audex
