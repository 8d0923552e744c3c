/*
 * Finds the tetrahedron that holds a 3D point and the point's four barycentric coordinates in it.
 * Volumes come in through add(), followed by build() to sort them into a uniform grid, or together
 * with a finished grid through load(). With cells present, get() looks up one cell and
 * interpolates coordinates stored for the corners of the grid's bounds; without cells it solves
 * for the volumes one by one.
 */
#include "lumora/collada/animation/CBarycentricGrid3d.h"

#include "lumora/collada/file/File.h"
#include "lumora/core/barycentric.h"
#include "lumora/os/Printer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumora::collada {

const core::vector4df VolumeDefaultWeights[4] = {core::vector4df(1, 0, 0, 0), core::vector4df(0, 1, 0, 0),
                                                 core::vector4df(0, 0, 1, 0), core::vector4df(0, 0, 0, 1)};

namespace {

core::vector4df lerp(const core::vector4df& a, const core::vector4df& b, float t)
{
    return a + (b - a) * core::vector4df(t);
}

bool holds(const core::vector4df& b) { return b.X >= 0.0f && b.Y >= 0.0f && b.Z >= 0.0f && b.W >= 0.0f; }

} // namespace

core::vector4df CBarycentricGrid3d::SVolume::getBarycentricCoord(const core::vector3df& p) const
{
    return core::getBarycentricCoordinates(p, Vertices[0], Vertices[1], Vertices[2], Vertices[3]);
}

// Blends the coordinates stored for the eight corners of the grid's bounds: along X by u, then Y
// by v, then Z by w. Barycentric coordinates change linearly with position, so this matches the
// direct solution up to rounding, without solving again. With v and w at 0 and u at 0.5, the
// result is the mean of Corners[0] and Corners[1]. Corners must be filled first, by build() or
// load().
core::vector4df CBarycentricGrid3d::SVolume::getBarycentricCoord(float u, float v, float w) const
{
    const core::vector4df a = lerp(lerp(Corners[0], Corners[1], u), lerp(Corners[2], Corners[3], u), v);
    const core::vector4df b = lerp(lerp(Corners[4], Corners[5], u), lerp(Corners[6], Corners[7], u), v);
    return lerp(a, b, w);
}

// One sixth of the triple product of the edges that meet at the last vertex. The absolute value
// makes the vertex order irrelevant; the edges (1, 0, 0), (0, 1, 0) and (0, 0, 1) give 1/6.
float CBarycentricGrid3d::SVolume::getVolume() const
{
    const core::vector3df& d = Vertices[3];
    return std::fabs((Vertices[0] - d).dotProduct((Vertices[1] - d).crossProduct(Vertices[2] - d))) / 6.0f;
}

// The corner coordinates start as zero and the cells are not touched, so once a grid exists, a new
// volume cannot be found until build() runs again.
void CBarycentricGrid3d::add(const SAnimationVolume& volume, const core::vector3df& v0, const core::vector3df& v1,
                             const core::vector3df& v2, const core::vector3df& v3)
{
    SVolume s{};
    s.Volume = volume;
    s.Vertices[0] = v0;
    s.Vertices[1] = v1;
    s.Vertices[2] = v2;
    s.Vertices[3] = v3;
    Volumes.push_back(s);
}

// Returns -1 outside the grid and leaves u, v and w alone then; otherwise they are fractions of
// the whole extent. X runs fastest, then Y, then Z: with 4 cells per axis, i = 1.5, j = 2.2 and k
// = 3.9 give 1 + 4 * (2 + 4 * 3) = 57.
int CBarycentricGrid3d::getCellID(const core::vector3df& p, float& u, float& v, float& w) const
{
    const core::vector3df d = p - Min;
    if (!(d.X >= 0.0f) || !(d.Y >= 0.0f) || !(d.Z >= 0.0f))
        return -1;
    // Compared before truncating so that huge quotients (or, from a damaged record, a negative
    // cell size) cannot overflow.
    const float i = d.X / CellSize.X, j = d.Y / CellSize.Y, k = d.Z / CellSize.Z;
    if (!(i >= 0.0f && i < static_cast<float>(Counts[0])) || !(j >= 0.0f && j < static_cast<float>(Counts[1])) ||
        !(k >= 0.0f && k < static_cast<float>(Counts[2])))
        return -1;
    u = d.X / Extent.X;
    v = d.Y / Extent.Y;
    w = d.Z / Extent.Z;
    return static_cast<int>(i) + Counts[0] * (static_cast<int>(j) + Counts[1] * static_cast<int>(k));
}

// Returns the first volume in list order whose four coordinates are non-negative, so a shared face
// belongs to the earlier one. After a null result, barycentric may hold the values of a failed
// attempt. The pointer refers into Volumes, so adding volumes can invalidate it.
auto CBarycentricGrid3d::get(const core::vector3df& p, core::vector4df& barycentric) const -> const SVolume*
{
    if (!Cells.empty()) {
        float u = 0.0f, v = 0.0f, w = 0.0f;
        const int id = getCellID(p, u, v, w);
        if (id < 0)
            return nullptr;
        for (std::uint32_t index : Cells[static_cast<std::size_t>(id)]) {
            const SVolume& s = Volumes[index];
            barycentric = s.getBarycentricCoord(u, v, w);
            if (holds(barycentric))
                return &s;
        }
        return nullptr;
    }
    for (const SVolume& s : Volumes) {
        barycentric = s.getBarycentricCoord(p);
        if (holds(barycentric))
            return &s;
    }
    return nullptr;
}

void CBarycentricGrid3d::build()
{
    if (Volumes.empty())
        return;
    Min = Max = core::vector3df(0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    for (const SVolume& s : Volumes) {
        for (const core::vector3df& v : s.Vertices) {
            Min = core::vector3df(std::min(Min.X, v.X), std::min(Min.Y, v.Y), std::min(Min.Z, v.Z));
            Max = core::vector3df(std::max(Max.X, v.X), std::max(Max.Y, v.Y), std::max(Max.Z, v.Z));
        }
        total += s.getVolume();
    }
    Extent = Max - Min;
    // Emptied before the early return below, since get() takes an empty list as the sign to solve
    // exactly.
    Cells.clear();
    const float mean = total / static_cast<float>(static_cast<unsigned>(Volumes.size()));
    // May come out infinite or NaN when mean is zero; the check that follows catches both before
    // the value is used.
    const float cells = std::pow((Extent.Z * (Extent.X * Extent.Y)) / mean, 0.33333334f);
    // No volume at all (or a flat box): no cells; queries solve exactly.
    if (!(mean > 0.0f) || !std::isfinite(cells) || !(Extent.X > 0.0f) || !(Extent.Y > 0.0f) || !(Extent.Z > 0.0f)) {
        os::Printer::logf(ELL_WARNING, "Barycentric grid: volumes without volume get no cells");
        Counts[0] = Counts[1] = Counts[2] = 0;
        CellSize = core::vector3df(0.0f, 0.0f, 0.0f);
        return;
    }
    // The cube root of box volume over mean volume, cut to a whole number, plus one. A 4 by 4 by 4
    // box with a mean of 2 gives the cube root of 32, about 3.17, so 4 cells per axis if the cap
    // allows. The inner minimum keeps the cast to int in range.
    const int n = std::min(static_cast<int>(std::min(cells, static_cast<float>(MaxCellsPerAxis))) + 1, MaxCellsPerAxis);
    Counts[0] = Counts[1] = Counts[2] = n;
    CellSize = Extent / static_cast<float>(n);
    Cells.assign(static_cast<std::size_t>(n) * n * n, {});
    for (std::size_t j = 0; j < Volumes.size(); ++j) {
        SVolume& s = Volumes[j];
        core::vector3df lo = s.Vertices[0], hi = s.Vertices[0];
        for (const core::vector3df& v : s.Vertices) {
            lo = core::vector3df(std::min(lo.X, v.X), std::min(lo.Y, v.Y), std::min(lo.Z, v.Z));
            hi = core::vector3df(std::max(hi.X, v.X), std::max(hi.Y, v.Y), std::max(hi.Z, v.Z));
        }
        // Bit 0 of c selects the X side, bit 1 the Y side and bit 2 the Z side. The interpolation
        // in getBarycentricCoord(u, v, w) depends on this order.
        for (int c = 0; c < 8; ++c) {
            const core::vector3df corner((c & 1) ? Max.X : Min.X, (c & 2) ? Max.Y : Min.Y, (c & 4) ? Max.Z : Min.Z);
            s.Corners[c] = s.getBarycentricCoord(corner);
        }
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const core::vector3df cellMin = Min + CellSize * core::vector3df(static_cast<float>(x),
                                                                                     static_cast<float>(y),
                                                                                     static_cast<float>(z));
                    const core::vector3df cellMax = cellMin + CellSize;
                    // Compares bounding boxes only, so a cell may list a volume that does not
                    // reach it. That costs an extra test in get(), which checks the coordinates
                    // anyway. Touching boxes count, so a volume on a cell border is listed on both
                    // sides.
                    if (lo.X <= cellMax.X && hi.X >= cellMin.X && lo.Y <= cellMax.Y && hi.Y >= cellMin.Y &&
                        lo.Z <= cellMax.Z && hi.Z >= cellMin.Z)
                        Cells[static_cast<std::size_t>(x + n * (y + n * z))].push_back(static_cast<std::uint32_t>(j));
                }
    }
}

// Takes a finished grid from the file, so build() is not needed afterwards. Unlike a built grid, a
// loaded one may have a different count on each axis. A failure at any step goes through fail(),
// which calls clear() and zeroes counts and bounds, so no half-read grid stays behind.
bool CBarycentricGrid3d::load(const res::File& file, const parametric_animation_set::SBarycentricGrid3D& record)
{
    clear();
    Counts[0] = Counts[1] = Counts[2] = 0;
    auto fail = [&](const char* why) {
        os::Printer::logf(ELL_ERROR, "Barycentric grid: %s", why);
        clear();
        Counts[0] = Counts[1] = Counts[2] = 0;
        Min = Max = Extent = CellSize = core::vector3df(0.0f, 0.0f, 0.0f);
        return false;
    };
    for (int a = 0; a < 3; ++a)
        if (record.Counts[a] < 1 || record.Counts[a] > MaxCellsPerAxis)
            return fail("cell counts out of range");
    const std::size_t count = record.VolumeCount;
    auto volumes = file.get(record.Volumes, static_cast<std::int64_t>(count * sizeof(SVolume)));
    if (count != 0 && volumes.empty())
        return fail("volumes lie outside the file");
    struct CellRecord {
        std::uint32_t Count;
        res::Ref<std::uint32_t> Indices;
    };
    const std::int64_t total = static_cast<std::int64_t>(record.Counts[0]) * record.Counts[1] * record.Counts[2];
    auto cells = file.get(record.Cells.as<CellRecord>(), total);
    if (cells.empty())
        return fail("cells lie outside the file");
    Volumes.resize(count);
    // A raw copy that brings the stored corner coordinates along; SVolume must therefore match the
    // file's layout.
    if (count != 0)
        std::memcpy(static_cast<void*>(Volumes.data()), volumes.data(), count * sizeof(SVolume));
    Cells.resize(static_cast<std::size_t>(total));
    for (std::size_t k = 0; k < cells.size(); ++k) {
        auto indices = file.get(cells[k].Indices, static_cast<std::int64_t>(cells[k].Count));
        if (cells[k].Count != 0 && indices.empty())
            return fail("cell indices lie outside the file");
        for (std::uint32_t index : indices) {
            // get() uses these indices unchecked, so each must name one of the volumes just read.
            if (index >= count)
                return fail("cell names a volume that does not exist");
            Cells[k].push_back(index);
        }
    }
    std::memcpy(Counts, record.Counts, sizeof Counts);
    Min = core::vector3df(record.Min[0], record.Min[1], record.Min[2]);
    Max = core::vector3df(record.Max[0], record.Max[1], record.Max[2]);
    Extent = Max - Min;
    CellSize = Extent / core::vector3df(static_cast<float>(Counts[0]), static_cast<float>(Counts[1]),
                                        static_cast<float>(Counts[2]));
    return true;
}

} // namespace lumora::collada
