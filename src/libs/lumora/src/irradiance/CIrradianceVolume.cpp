/*
 * Keeps a regular grid of irradiance samples over a box and interpolates between them. Grid sizes
 * are derived from the box and the spacing rather than read from the data, so fromDataStream
 * checks them against the bytes left before it allocates samples. Samples are stored with x
 * running fastest, then y, then z, and reads through getPoint clamp to the grid.
 */
#include "lumora/irradiance/CIrradianceVolume.h"

#include "vnf/base/ByteReader.h"
#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lumora::irradiance {

// Rounds to the nearest number of steps and adds one for the sample at the far end: 0 to 10 with
// spacing 2 gives 5 steps and 6 samples. A saturated count is returned as it is, because adding
// one would overflow.
int CIrradianceVolume::axisSize(float minimum, float maximum, float spacing)
{
    const int steps = vnf::SaturateCast<int>((maximum - minimum) / spacing + 0.5f);
    return steps == std::numeric_limits<int>::max() ? steps : steps + 1;
}

CIrradianceVolume::CIrradianceVolume(const core::aabbox3d<float>& box, float spacing, float blendDistance)
    : Box(box), Spacing(spacing), SizeX(axisSize(box.MinEdge.X, box.MaxEdge.X, spacing)),
      SizeY(axisSize(box.MinEdge.Y, box.MaxEdge.Y, spacing)), SizeZ(axisSize(box.MinEdge.Z, box.MaxEdge.Z, spacing)),
      PointCount(SizeX * SizeY * SizeZ), BlendDistance(blendDistance)
{
    Points.resize(static_cast<std::size_t>(PointCount));
}

std::unique_ptr<CIrradianceVolume> CIrradianceVolume::fromDataStream(vnf::ByteReader& in,
                                                                     const core::vector3d<float>& offset)
{
    float v[8];
    for (float& f : v)
        f = in.f32();
    if (!in.ok())
        return nullptr;
    const core::aabbox3d<float> box(v[0] + offset.X, v[1] + offset.Y, v[2] + offset.Z, v[3] + offset.X,
                                    v[4] + offset.Y, v[5] + offset.Z);
    const float spacing = v[6];
    const float blendDistance = v[7];
    // NaN and infinity are refused before they reach the size calculation. A flat box is accepted
    // and gets one sample on its flat axis.
    bool sane = std::isfinite(spacing) && spacing > 0.0f && std::isfinite(blendDistance);
    for (int i = 0; i < 3 && sane; ++i)
        sane = std::isfinite(v[i]) && std::isfinite(v[3 + i]) && v[i] <= v[3 + i];
    if (!sane) {
        in.fail();
        return nullptr;
    }
    // Sizes are implied by box and spacing: they must describe no more samples than follow.
    const std::uint64_t available = in.remaining() / sizeof(CIrradiancePoint);
    std::uint64_t count = 1;
    for (int i = 0; i < 3; ++i) {
        const int size = axisSize(v[i], v[3 + i], spacing);
        // Dividing instead of multiplying keeps the product from overflowing. With 100 samples
        // available and sizes 5, 5 and 5, the first two pass, then 100 / 25 = 4 refuses the third.
        if (size <= 0 || static_cast<std::uint64_t>(size) > available / count) {
            in.fail();
            return nullptr;
        }
        count *= static_cast<std::uint64_t>(size);
    }
    auto volume = std::make_unique<CIrradianceVolume>(box, spacing, blendDistance);
    for (CIrradiancePoint& point : volume->Points)
        for (float& value : point.Values)
            value = in.f32();
    if (!in.ok())
        return nullptr;
    return volume;
}

const CIrradiancePoint& CIrradianceVolume::getPoint(int x, int y, int z) const
{
    x = std::clamp(x, 0, SizeX - 1);
    y = std::clamp(y, 0, SizeY - 1);
    z = std::clamp(z, 0, SizeZ - 1);
    return Points[static_cast<std::size_t>(x + SizeX * (y + SizeY * z))];
}

// Unlike getPoint this does not clamp, so the caller must stay inside the grid.
void CIrradianceVolume::setPoint(int x, int y, int z, const CIrradiancePoint& point)
{
    Points[static_cast<std::size_t>(x + SizeX * (y + SizeY * z))] = point;
}

// An axis whose range contains the point adds 0. For a box from 0 to 10 on each axis, (13, -4, 5)
// gives 3, 4 and 0, a distance of 5.
float CIrradianceVolume::getDistance(const core::vector3d<float>& p) const
{
    const float dx = std::max({Box.MinEdge.X - p.X, p.X - Box.MaxEdge.X, 0.0f});
    const float dy = std::max({Box.MinEdge.Y - p.Y, p.Y - Box.MaxEdge.Y, 0.0f});
    const float dz = std::max({Box.MinEdge.Z - p.Z, p.Z - Box.MaxEdge.Z, 0.0f});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CIrradiancePoint CIrradianceVolume::getLinearPoint(const core::vector3d<float>& p) const
{
    const float s = 1.0f / Spacing;
    // Positions become grid units: with spacing 2 and minimum 0, p.X = 5 gives fx = 2.5, so ix = 2
    // and tx = 0.5.
    const float fx = (p.X - Box.MinEdge.X) * s;
    const float fy = (p.Y - Box.MinEdge.Y) * s;
    const float fz = (p.Z - Box.MinEdge.Z) * s;
    // Far positions saturate and are clamped into the grid like any outside position.
    const int ix = vnf::SaturateCast<int>(fx);
    const int iy = vnf::SaturateCast<int>(fy);
    const int iz = vnf::SaturateCast<int>(fz);
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    const float tz = fz - static_cast<float>(iz);
    auto column = [&](int x, int y) {
        CIrradiancePoint r;
        // Past the upper edge both samples clamp to the same one, so the fraction has no effect.
        // An index of INT32_MAX is not raised, since adding one would overflow.
        r.lerp(getPoint(x, y, iz), getPoint(x, y, iz == INT32_MAX ? iz : iz + 1), tz);
        return r;
    };
    const int x1 = ix == INT32_MAX ? ix : ix + 1;
    const int y1 = iy == INT32_MAX ? iy : iy + 1;
    const CIrradiancePoint a = column(ix, iy);
    const CIrradiancePoint b = column(x1, iy);
    const CIrradiancePoint c = column(ix, y1);
    const CIrradiancePoint d = column(x1, y1);
    CIrradiancePoint e, f, result;
    // The columns are already blended along z; y follows, then x.
    e.lerp(a, c, ty);
    f.lerp(b, d, ty);
    result.lerp(e, f, tx);
    return result;
}

} // namespace lumora::irradiance
