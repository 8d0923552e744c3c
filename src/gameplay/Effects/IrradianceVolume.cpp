/*
 * Loads, stores and samples a grid of irradiance points. FromDataStream checks a record's header
 * against the bytes left, then appends and fills one set after another. Lookups turn grid
 * coordinates into an index within a set, and GetLinearPoint builds on them, blending between two
 * sets at each corner before blending in space. At least one set must exist before a point is
 * read, because an invalid set number falls back to set 0.
 */
#include "Effects/IrradianceVolume.h"

#include "Core/Sys.h"
#include "Data/DataStream.h"

#include "lumora/irradiance/CIrradianceVolume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using lumora::core::aabbox3d;
using lumora::core::vector3d;

int IrradianceVolume::AxisCount(float minimum, float maximum, float spacing)
{
    if (spacing == 0.0f)
        return 1;
    return lumora::irradiance::CIrradianceVolume::axisSize(minimum, maximum, spacing);
}

// Members are initialised in the order the class declares them, so the three axis counts must stay
// declared before m_pointCount, which multiplies them. No set exists until CreatePoints runs.
IrradianceVolume::IrradianceVolume(int id, aabbox3d<float> const& box, float spacing)
    : m_box(box), m_spacing(spacing), m_nx(AxisCount(box.MinEdge.X, box.MaxEdge.X, spacing)),
      m_ny(AxisCount(box.MinEdge.Y, box.MaxEdge.Y, spacing)), m_nz(AxisCount(box.MinEdge.Z, box.MaxEdge.Z, spacing)),
      m_pointCount(m_nx * m_ny * m_nz), m_id(id)
{
}

std::unique_ptr<IrradianceVolume> IrradianceVolume::FromDataStream(DataStream& stream, int version)
{
    // Older files hold less: the id appears from version 3, a number before each set from version
    // 4 and the set count from version 5. The defaults stand for one set with id 0.
    const int id = version >= 3 ? stream.ReadInt() : 0;
    float v[7];
    for (float& f : v)
        f = stream.ReadFloat();
    const int setCount = version >= 5 ? stream.ReadInt() : 1;
    if (stream.Failed())
        return nullptr;
    const aabbox3d<float> box(v[0], v[1], v[2], v[3], v[4], v[5]);
    const float spacing = v[6];
    // A box may be flat on an axis, as equal edges pass; a NaN or infinite value does not.
    bool ordered = std::isfinite(spacing) && spacing >= 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        ordered = ordered && std::isfinite(v[axis]) && std::isfinite(v[axis + 3]) && v[axis] <= v[axis + 3];
    if (!ordered || setCount < 1) {
        sys::println("irradiance: volume %d has a damaged box, spacing or set count", id);
        return nullptr;
    }
    // Counts come from the box and spacing: the bytes left bound them before anything is made.
    constexpr std::int64_t kMostPoints = std::int64_t{1} << 28;
    // The loop stops once the product passes the limit, so the last multiplication is at most 2^28
    // times an int and fits 64 bits.
    std::int64_t points = 1;
    for (int axis = 0; axis < 3 && points <= kMostPoints; ++axis)
        points *= AxisCount(v[axis], v[axis + 3], spacing);
    const std::int64_t remaining = stream.Remaining();
    // Divided, not multiplied: sets times a large volume's bytes can pass 2^63.
    const std::int64_t setBytes = points * k_pointBytes + (version >= 4 ? 4 : 0);
    // With 10 points in version 4 a set takes 10 x 132 + 4 = 1324 bytes, so 5000 remaining bytes
    // allow 3 sets and a count of 4 is refused. A negative remaining size skips this comparison;
    // the read check in the loop still applies.
    if (points > kMostPoints || (remaining >= 0 && setCount > remaining / setBytes)) {
        sys::println("irradiance: volume %d holds more points than the file", id);
        return nullptr;
    }
    auto volume = std::make_unique<IrradianceVolume>(id, box, spacing);
    for (int s = 0; s < setCount; ++s) {
        // The number must be read to keep the stream in step, but CreatePoints ignores it: a set's
        // index is its position in the file.
        const int number = version >= 4 ? stream.ReadInt() : -1;
        volume->CreatePoints(number);
        std::vector<IrradiancePoint>& set = volume->m_sets.back();
        stream.Read(set.data(), volume->m_pointCount * k_pointBytes);
        // One short set discards the whole volume, including the sets already read.
        if (stream.Failed()) {
            sys::println("irradiance: volume %d is cut short", id);
            return nullptr;
        }
    }
    return volume;
}

// Each call appends one set of cleared points, so the first call makes set 0, the next set 1.
void IrradianceVolume::CreatePoints(int)
{
    IrradiancePoint zero;
    zero.Clear();
    m_sets.emplace_back(static_cast<std::size_t>(m_pointCount), zero);
}

void IrradianceVolume::SetPoint(int ix, int iy, int iz, int set, IrradiancePoint const& point)
{
    if (m_sets.empty())
        return;
    // With 4 points in x and 3 in y, point (1, 2, 1) is at 1 + 4 x (2 + 3 x 1) = 21. Unlike
    // GetPoint, this does not clamp, so the caller must pass indices inside the grid.
    m_sets[static_cast<std::size_t>(ValidSet(set))][static_cast<std::size_t>(ix + m_nx * (iy + m_ny * iz))] = point;
}

IrradiancePoint const& IrradianceVolume::GetPoint(int ix, int iy, int iz, int set) const
{
    Clamp(ix, iy, iz);
    return m_sets[static_cast<std::size_t>(ValidSet(set))][static_cast<std::size_t>(ix + m_nx * (iy + m_ny * iz))];
}

IrradiancePoint IrradianceVolume::GetPoint(int ix, int iy, int iz, int set1, int set2, float factor) const
{
    if (set1 == set2)
        return GetPoint(ix, iy, iz, set1);
    IrradiancePoint out;
    out.Lerp(GetPoint(ix, iy, iz, set1), GetPoint(ix, iy, iz, set2), factor);
    return out;
}

vector3d<float> IrradianceVolume::GetPointPosition(int ix, int iy, int iz) const
{
    if (m_spacing == 0.0f)
        return (m_box.MinEdge + m_box.MaxEdge) * 0.5f;
    return m_box.MinEdge + vector3d<float>(float(ix), float(iy), float(iz)) * m_spacing;
}

template <class T>
void IrradianceVolume::Clamp(T& x, T& y, T& z) const
{
    auto clamp = [](T& v, int n) {
        // Written so a coordinate that is not a number (a damaged position) takes the first
        // point: it must never reach the conversion to a grid index.
        if (!(v >= T(0)))
            v = T(0);
        // For 4 points, 4.2 becomes 3 while 3.7 stays: its upper neighbour is clamped to 3 as
        // well, so the blend there is constant.
        if (v >= T(n))
            v = T(n - 1);
    };
    clamp(x, m_nx);
    clamp(y, m_ny);
    clamp(z, m_nz);
}

// The template body is visible only here, so other source files can link to just these two
// instantiations.
template void IrradianceVolume::Clamp<int>(int&, int&, int&) const;
template void IrradianceVolume::Clamp<float>(float&, float&, float&) const;

IrradiancePoint IrradianceVolume::GetLinearPoint(vector3d<float> const& position, int set1, int set2,
                                                 float factor) const
{
    // Replaced before GetPoint compares them: with two sets, 2 and 5 both become 0 and the set
    // blend is skipped.
    set1 = set1 >= GetSetCount() ? 0 : set1;
    set2 = set2 >= GetSetCount() ? 0 : set2;
    if (m_spacing == 0.0f)
        return GetPoint(0, 0, 0, set1, set2, factor);
    // Into grid units: with a minimum of 10 and spacing 2, x = 15 gives 2.5, so ix = 2 and tx =
    // 0.5.
    vector3d<float> f = (position - m_box.MinEdge) * (1.0f / m_spacing);
    // Clamping first makes the values non-negative, so the int conversion rounds down and the
    // fractions lie in [0, 1).
    Clamp(f.X, f.Y, f.Z);
    const int ix = int(f.X), iy = int(f.Y), iz = int(f.Z);
    const float tx = f.X - float(ix), ty = f.Y - float(iy), tz = f.Z - float(iz);
    // The +1 neighbour may lie past the last point; GetPoint clamps it back.
    auto at = [&](int dx, int dy, int dz) { return GetPoint(ix + dx, iy + dy, iz + dz, set1, set2, factor); };
    auto lerp = [](IrradiancePoint const& a, IrradiancePoint const& b, float t) {
        IrradiancePoint p;
        p.Lerp(a, b, t);
        return p;
    };
    // In these names the first digit is the y offset and the second the x offset. Four blends
    // along z, two along y and one along x give the result.
    const IrradiancePoint z00 = lerp(at(0, 0, 0), at(0, 0, 1), tz);
    const IrradiancePoint z10 = lerp(at(0, 1, 0), at(0, 1, 1), tz);
    const IrradiancePoint z01 = lerp(at(1, 0, 0), at(1, 0, 1), tz);
    const IrradiancePoint z11 = lerp(at(1, 1, 0), at(1, 1, 1), tz);
    return lerp(lerp(z00, z10, ty), lerp(z01, z11, ty), tx);
}
