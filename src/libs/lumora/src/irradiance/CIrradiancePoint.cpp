/*
 * Does the arithmetic on one irradiance sample: nine coefficients for each of three colour
 * channels, stored channel by channel with red at 0 to 8, green at 9 to 17 and blue at 18 to 26.
 * The operations work element by element, so mixing two samples treats the coefficients alike. The
 * setters do not check their indexes.
 */
#include "lumora/irradiance/CIrradiancePoint.h"

namespace lumora::irradiance {

void CIrradiancePoint::lerp(const CIrradiancePoint& a, const CIrradiancePoint& b, float t)
{
    // t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate. The
    // target may be a or b itself, as each element is read before it is written.
    for (int i = 0; i < ElementCount; ++i)
        Values[i] = a.Values[i] + t * (b.Values[i] - a.Values[i]);
}

void CIrradiancePoint::add(const CIrradiancePoint& a, const CIrradiancePoint& b)
{
    for (int i = 0; i < ElementCount; ++i)
        Values[i] = a.Values[i] + b.Values[i];
}

void CIrradiancePoint::modulate(const CIrradiancePoint& a, const CIrradiancePoint& b)
{
    for (int i = 0; i < ElementCount; ++i)
        Values[i] = a.Values[i] * b.Values[i];
}

CIrradiancePoint& CIrradiancePoint::operator+=(const CIrradiancePoint& other)
{
    for (int i = 0; i < ElementCount; ++i)
        Values[i] += other.Values[i];
    return *this;
}

CIrradiancePoint& CIrradiancePoint::operator*=(float factor)
{
    for (float& v : Values)
        v *= factor;
    return *this;
}

CIrradiancePoint CIrradiancePoint::operator*(float factor) const
{
    CIrradiancePoint scaled = *this;
    scaled *= factor;
    return scaled;
}

void CIrradiancePoint::clear()
{
    for (float& v : Values)
        v = 0.0f;
}

void CIrradiancePoint::setCoefficientAllChannel(int coefficient, const core::vector3d<float>& rgb)
{
    Values[coefficient] = rgb.X;
    Values[9 + coefficient] = rgb.Y;
    Values[18 + coefficient] = rgb.Z;
}

void CIrradiancePoint::setChannelCoefficient(int channel, int coefficient, float value)
{
    // Channel 1, coefficient 2 lands at 9 * 1 + 2 = 11.
    Values[9 * channel + coefficient] = value;
}

void CIrradiancePoint::setPlainColor(const core::vector3d<float>& rgb)
{
    // Clearing first leaves no directional part from an earlier value.
    clear();
    setCoefficientAllChannel(0, rgb);
}

void CIrradiancePoint::setVerticalHemispheres(const core::vector3d<float>& first, const core::vector3d<float>& second)
{
    clear();
    const core::vector3d<float> half = (first - second) * 0.5f;
    setCoefficientAllChannel(2, half + second);
    setCoefficientAllChannel(0, half);
}

} // namespace lumora::irradiance
