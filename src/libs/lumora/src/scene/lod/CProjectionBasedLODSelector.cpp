/*
 * Chooses a level of detail from the area a box covers after projection. The eye's position
 * relative to the box picks, through a table, the four or six corners of its outline; these are
 * projected, and the area of their polygon is compared with thresholds that must run from large to
 * small, level 0 being the largest. Thresholds and Hysteresis are kept equal in length, because
 * selection reads both with one index.
 */
#include "lumora/scene/lod/CProjectionBasedLODSelector.h"

#include "lumora/core/vector4d.h"
#include "lumora/io/IWriteFile.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/lod/LODSelectorIO.h"

namespace lumora::scene {

namespace {

// Outline corners of the box as seen from each region code, in drawing order; last byte: count.
// Codes with no row (inside, on a plane, or impossible combinations) have count 0.
struct SOutline {
    std::uint8_t Code;
    std::uint8_t Corners[6];
    std::uint8_t Count;
};

// One bit in the code means one visible face and 4 corners; two or three bits give 6. With three
// faces the corner nearest the eye falls inside the outline: code 21 (1 + 4 + 16) leaves out
// corner 4. The order of the corners decides the sign of the area.
constexpr SOutline Outlines[] = {
    {1, {0, 4, 7, 3}, 4},           {2, {1, 2, 6, 5}, 4},           {4, {0, 1, 5, 4}, 4},
    {5, {0, 1, 5, 4, 7, 3}, 6},     {6, {0, 1, 2, 6, 5, 4}, 6},     {8, {2, 3, 7, 6}, 4},
    {9, {0, 4, 7, 6, 2, 3}, 6},     {10, {1, 2, 3, 7, 6, 5}, 6},    {16, {4, 5, 6, 7}, 4},
    {17, {0, 4, 5, 6, 7, 3}, 6},    {18, {1, 2, 6, 7, 4, 5}, 6},    {20, {0, 1, 5, 6, 7, 4}, 6},
    {21, {0, 1, 5, 6, 7, 3}, 6},    {22, {0, 1, 2, 6, 7, 4}, 6},    {24, {2, 3, 7, 4, 5, 6}, 6},
    {25, {0, 4, 5, 6, 2, 3}, 6},    {26, {1, 2, 3, 7, 4, 5}, 6},    {32, {0, 3, 2, 1}, 4},
    {33, {0, 4, 7, 3, 2, 1}, 6},    {34, {0, 3, 2, 6, 5, 1}, 6},    {36, {0, 3, 2, 1, 5, 4}, 6},
    {37, {1, 5, 4, 7, 3, 2}, 6},    {38, {0, 3, 2, 6, 5, 4}, 6},    {40, {0, 3, 7, 6, 2, 1}, 6},
    {41, {0, 4, 7, 6, 2, 1}, 6},    {42, {0, 3, 7, 6, 5, 1}, 6},
};

// Spreads the list over one row for each 6-bit code, so a lookup needs no search. Rows not listed
// stay zero, count included.
struct SIndexTable {
    std::uint8_t Rows[64][7] = {};
    constexpr SIndexTable()
    {
        for (const SOutline& o : Outlines) {
            for (int i = 0; i < 6; ++i)
                Rows[o.Code][i] = o.Corners[i];
            Rows[o.Code][6] = o.Count;
        }
    }
};

constexpr SIndexTable INDEX_LUT;

} // namespace

CProjectionBasedLODSelector::CProjectionBasedLODSelector(const float* thresholds, const float* hysteresis,
                                                         unsigned count)
{
    // Otherwise both lists stay empty, and selectLOD then answers 0 for any box.
    if (count != 0 && thresholds != nullptr && hysteresis != nullptr) {
        Thresholds.assign(thresholds, thresholds + count);
        Hysteresis.assign(hysteresis, hysteresis + count);
    }
}

CProjectionBasedLODSelector::CProjectionBasedLODSelector(const std::vector<float>& thresholds,
                                                         const std::vector<float>& hysteresis)
{
    if (thresholds.size() != hysteresis.size())
        return;
    for (float t : thresholds) {
        // Written as a negation so that NaN is refused too. One bad value drops the whole set.
        if (!(t < AreaLimit))
            return;
    }
    Thresholds = thresholds;
    Hysteresis = hysteresis;
}

// Sets one bit for each face plane the eye lies beyond. An eye below min X and above max Y gives 1
// + 8 = 9. The comparisons are strict, so an eye exactly on a plane sets no bit for it.
std::uint32_t CProjectionBasedLODSelector::getRegionCode(const core::vector3df& e, const core::aabbox3d<float>& box)
{
    std::uint32_t code = 0;
    if (e.X < box.MinEdge.X)
        code |= 1;
    if (e.X > box.MaxEdge.X)
        code |= 2;
    if (e.Y < box.MinEdge.Y)
        code |= 4;
    if (e.Y > box.MaxEdge.Y)
        code |= 8;
    if (e.Z > box.MaxEdge.Z)
        code |= 16;
    if (e.Z < box.MinEdge.Z)
        code |= 32;
    return code;
}

core::vector3df CProjectionBasedLODSelector::getCorner(const core::aabbox3d<float>& box, std::uint32_t corner)
{
    // 0..3 go round the near (min z) face starting at the minimum corner, 4..7 the far face.
    const bool maxX = corner == 1 || corner == 2 || corner == 5 || corner == 6;
    const bool maxY = corner == 2 || corner == 3 || corner == 6 || corner == 7;
    const bool maxZ = corner >= 4;
    return core::vector3df(maxX ? box.MaxEdge.X : box.MinEdge.X, maxY ? box.MaxEdge.Y : box.MinEdge.Y,
                           maxZ ? box.MaxEdge.Z : box.MinEdge.Z);
}

std::uint32_t CProjectionBasedLODSelector::getOutline(std::uint32_t code, const std::uint8_t*& corners)
{
    // The mask keeps any code within the 64 rows.
    const std::uint8_t* row = INDEX_LUT.Rows[code & 63];
    corners = row;
    return row[6];
}

float CProjectionBasedLODSelector::calcProjectionArea(const ICameraSceneNode& camera, const core::aabbox3d<float>& box)
{
    const core::vector3df eye = camera.getAbsolutePosition();
    const std::uint8_t* corners = nullptr;
    const std::uint32_t n = getOutline(getRegionCode(eye, box), corners);
    if (n == 0)
        return -1.0f;
    const core::matrix4& view = camera.getViewMatrix();
    const core::matrix4& projection = camera.getProjectionMatrix();
    float x[6];
    float y[6];
    for (std::uint32_t i = 0; i < n; ++i) {
        const core::vector3df c = getCorner(box, corners[i]);
        core::vector4d<float> p(c.X, c.Y, c.Z, 1.0f);
        view.transformVect(p);
        projection.transformVect(p);
        // A corner on the eye plane has no projection; keep it finite rather than divide by 0.
        const float w = p.W != 0.0f ? p.W : 1e-30f;
        x[i] = p.X / w;
        y[i] = p.Y / w;
    }
    // Shoelace sum, starting with the edge that closes the polygon. Counter-clockwise corners give
    // a positive area: (0,0), (1,0), (1,1), (0,1) add up to 2, halved to 1.
    float e = (x[n - 1] - x[0]) * (y[n - 1] + y[0]);
    for (std::uint32_t j = 0; j + 1 < n; ++j)
        e += (x[j] - x[j + 1]) * (y[j] + y[j + 1]);
    return e * 0.5f;
}

std::uint32_t CProjectionBasedLODSelector::selectLOD(const boost::intrusive_ptr<const ICameraSceneNode>& camera,
                                                     const core::aabbox3d<float>& box,
                                                     std::uint32_t currentLevel) const
{
    const float m = camera ? calcProjectionArea(*camera, box) : 0.0f;
    const std::uint32_t count = static_cast<std::uint32_t>(Thresholds.size());
    std::uint32_t k = 0;
    // Stops at the first threshold the area exceeds: with 0.5 and 0.1, an area of 0.3 gives level
    // 1 and 0.05 gives 2. A NaN area runs through to the last level.
    while (k < count && !(m > Thresholds[k]))
        ++k;
    // A finer level must beat its threshold by the hysteresis, while a coarser one is taken at
    // once. With threshold 0.1 and hysteresis 0.05, level 2 holds at area 0.12 and yields to level
    // 1 at 0.2.
    if (k < currentLevel && k < count && m - Hysteresis[k] < Thresholds[k])
        return k + 1;
    return k;
}

void CProjectionBasedLODSelector::serialize(io::IWriteFile* file) const
{
    writeLODFloats(file, Thresholds);
    writeLODFloats(file, Hysteresis);
}

// Level i reaches from its own threshold up to the one before it, or to AreaLimit for level 0. An
// index past the end leaves both outputs untouched, so callers need to preset them.
void CProjectionBasedLODSelector::getProjectionArea(std::uint32_t i, float& lower, float& upper) const
{
    if (i >= Thresholds.size())
        return;
    lower = Thresholds[i];
    upper = i == 0 ? AreaLimit : Thresholds[i - 1];
}

} // namespace lumora::scene
