/*
 * Holds the arithmetic on a light sample: clearing, setting coefficients, blending two samples and
 * building a uniform one.
 */
#include "Effects/IrradiancePoint.h"

#include <cmath>
#include <numbers>

using lumora::core::vector3d;

void IrradiancePoint::Clear()
{
    m_coefficients.clear();
    m_peakDirection = {0, 0, 0};
    m_peakIntensity = {0, 0, 0};
}

void IrradiancePoint::SetChannelCoefficient(int channel, int index, float value)
{
    m_coefficients.setChannelCoefficient(channel, index, value);
}

void IrradiancePoint::SetCoefficientAllChannel(int index, vector3d<float> const& rgb)
{
    m_coefficients.setCoefficientAllChannel(index, rgb);
}

void IrradiancePoint::Lerp(IrradiancePoint const& a, IrradiancePoint const& b, float t)
{
    // The exact ends copy the sample whole, so its peak direction is not renormalised.
    if (t == 0.0f) {
        *this = a;
        return;
    }
    if (t == 1.0f) {
        *this = b;
        return;
    }
    m_coefficients.lerp(a.m_coefficients, b.m_coefficients, t);
    m_peakIntensity = a.m_peakIntensity + (b.m_peakIntensity - a.m_peakIntensity) * t;
    vector3d<float> d = a.m_peakDirection + (b.m_peakDirection - a.m_peakDirection) * t;
    const float lengthSq = d.X * d.X + d.Y * d.Y + d.Z * d.Z;
    // Opposite directions cancel at t = 0.5; the zero vector is then kept instead of dividing by
    // zero.
    if (lengthSq != 0.0f)
        d = d * (1.0f / std::sqrt(lengthSq));
    m_peakDirection = d;
}

void IrradiancePoint::FromAmbiantLight(vector3d<float> const& colour)
{
    // The constant harmonic is 1 / (2 sqrt(pi)), so this factor, about 3.545, cancels it: a colour
    // of 0.5 is stored as about 1.772.
    static const float twoSqrtPi = 2.0f * std::sqrt(std::numbers::pi_v<float>);
    Clear();
    m_coefficients.setCoefficientAllChannel(0, colour * twoSqrtPi);
}
