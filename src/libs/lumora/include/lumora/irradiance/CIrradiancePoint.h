#pragma once
// One irradiance sample: second-order spherical harmonics, nine coefficients for each of red,
// green and blue, channel-major (coefficient c of channel k is element 9k + c).
#include "lumora/core/vector3d.h"

namespace lumora::irradiance {

class CIrradiancePoint {
public:
    static constexpr int ElementCount = 27;

    // this = a + t (b - a)
    void lerp(const CIrradiancePoint& a, const CIrradiancePoint& b, float t);
    void add(const CIrradiancePoint& a, const CIrradiancePoint& b);
    // Element-wise product.
    void modulate(const CIrradiancePoint& a, const CIrradiancePoint& b);
    CIrradiancePoint& operator+=(const CIrradiancePoint& other);
    CIrradiancePoint& operator*=(float factor);
    CIrradiancePoint operator*(float factor) const;
    void clear();

    void setCoefficientAllChannel(int coefficient, const core::vector3d<float>& rgb);
    void setChannelCoefficient(int channel, int coefficient, float value);
    // Coefficient 0 only: a colour the same from every direction.
    void setPlainColor(const core::vector3d<float>& rgb);
    // Coefficients 0 and 2: first from above, second from below.
    void setVerticalHemispheres(const core::vector3d<float>& first, const core::vector3d<float>& second);

    float get(int channel, int coefficient) const { return Values[9 * channel + coefficient]; }

    float Values[ElementCount] = {};
};

static_assert(sizeof(CIrradiancePoint) == 108, "a sample is 27 floats, as stored in irradiance files");

} // namespace lumora::irradiance
