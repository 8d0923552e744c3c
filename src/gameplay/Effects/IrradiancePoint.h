#pragma once
// The light arriving at one place: second-order spherical harmonics per colour channel (the
// engine's irradiance sample, 27 floats channel-major), plus a peak direction and colour for
// the specular highlight. 132 bytes, the record of the game's irradiance file.
#include "lumora/core/vector3d.h"
#include "lumora/irradiance/CIrradiancePoint.h"

class IrradiancePoint {
public:
    void Clear();
    void SetChannelCoefficient(int channel, int index, float value);
    void SetCoefficientAllChannel(int index, lumora::core::vector3d<float> const& rgb);
    float GetCoefficient(int channel, int index) const { return m_coefficients.get(channel, index); }
    void SetPeakDirection(lumora::core::vector3d<float> const& d) { m_peakDirection = d; }
    void SetPeakIntensity(lumora::core::vector3d<float> const& i) { m_peakIntensity = i; }
    lumora::core::vector3d<float> const& GetPeakDirection() const { return m_peakDirection; }
    lumora::core::vector3d<float> const& GetPeakIntensity() const { return m_peakIntensity; }

    // This point := a + t (b - a); the peak direction renormalised. t exactly 0 or 1 copies.
    void Lerp(IrradiancePoint const& a, IrradiancePoint const& b, float t);
    // The same colour from every direction.
    void FromAmbiantLight(lumora::core::vector3d<float> const& colour);

private:
    lumora::irradiance::CIrradiancePoint m_coefficients;
    lumora::core::vector3d<float> m_peakDirection{0, 0, 0};
    lumora::core::vector3d<float> m_peakIntensity{0, 0, 0};
};

static_assert(sizeof(IrradiancePoint) == 132, "a point is its file record");
