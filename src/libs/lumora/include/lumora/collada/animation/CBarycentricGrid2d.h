#pragma once
// The triangles of a two-dimensional blend space, and which one holds a point. The region the
// triangles cover is cut into a regular grid of cells, roughly square and about one mean
// triangle in area; each cell lists the triangles that overlap it. Each triangle keeps its
// barycentric coordinates at the region's corners, from which those at any point follow by
// bilinear interpolation (they are affine in the point).
//
// A grid is built in memory from added triangles, or read ready-made from a database record;
// a record whose counts or cell indices do not fit its data is refused with a logged error and
// leaves the grid empty. A degenerate region (no width, no height, or triangles without area)
// gets a single cell; the cell counts are capped so a sliver cannot ask for millions of cells.
#include "lumora/collada/file/Ref.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace lumora::res {
class File;
}

namespace lumora::collada {

// One triangle of a blend space: the index of its parameter set and, per corner, the weights of
// its three clips.
struct SAnimationSurface {
    std::int32_t ParamIndex = 0;
    core::vector3df Weights[3] = {core::vector3df(1, 0, 0), core::vector3df(0, 1, 0), core::vector3df(0, 0, 1)};
};
static_assert(sizeof(SAnimationSurface) == 40 && std::is_trivially_copyable_v<SAnimationSurface>);

namespace parametric_animation_set {

// A grid as a database stores it (pointers are references into the image).
struct SBarycentricGrid2D {
    std::int32_t CellsAcross;
    std::int32_t CellsDown;
    float MinX, MinY, MaxX, MaxY;
    std::int32_t ElementCount;
    res::Ref<std::uint8_t> Elements; // ElementCount x 112-byte elements
    std::uint32_t Unused32;
    res::Ref<std::uint8_t> Cells;    // CellsAcross x CellsDown x {count, reference to indices}
};
static_assert(sizeof(SBarycentricGrid2D) == 40);

} // namespace parametric_animation_set

template <class T>
class CBarycentricGrid2d : public IReferenceCounted {
public:
    struct SCellElement {
        T Surface;
        core::vector2df Corners[3];
        // Coordinates at (min.x, min.y) and (min.x, max.y), and their change to max.x.
        core::vector3df B00, B01, D0, D1;

        // Exact coordinates from the corners.
        core::vector3df getBarycentricCoord(const core::vector2df& p) const
        {
            const core::vector2df& c0 = Corners[0];
            const core::vector2df& c1 = Corners[1];
            const core::vector2df& c2 = Corners[2];
            const float den = (c1.Y - c2.Y) * (c0.X - c2.X) + (c2.X - c1.X) * (c0.Y - c2.Y);
            const float l0 = ((c1.Y - c2.Y) * (p.X - c2.X) + (c2.X - c1.X) * (p.Y - c2.Y)) / den;
            const float l1 = ((c2.Y - c0.Y) * (p.X - c2.X) + (c0.X - c2.X) * (p.Y - c2.Y)) / den;
            return core::vector3df(l0, l1, 1.0f - l0 - l1);
        }
        // From the coefficients, at (u, v) the point's position as a fraction of the extent.
        core::vector3df getBarycentricCoord(float u, float v) const
        {
            const core::vector3df r0 = B00 + D0 * u;
            const core::vector3df r1 = B01 + D1 * u;
            return r0 + (r1 - r0) * v;
        }
        float getArea() const
        {
            const core::vector2df a = Corners[0] - Corners[2];
            const core::vector2df b = Corners[1] - Corners[2];
            return std::fabs(a.X * b.Y - a.Y * b.X) * 0.5f;
        }
    };

    static constexpr int MaxCellsPerAxis = 64;

    CBarycentricGrid2d() = default;
    // A grid read from a database record (of `file`); see load().
    CBarycentricGrid2d(const res::File& file, const parametric_animation_set::SBarycentricGrid2D& record)
    {
        load(file, record);
    }

    // Reads a record: counts, region, the elements with their stored coefficients, the cell
    // lists as stored. False, logged, with the grid left empty, when it does not fit its data.
    bool load(const res::File& file, const parametric_animation_set::SBarycentricGrid2D& record);

    void add(const T& surface, const core::vector2df& c0, const core::vector2df& c1, const core::vector2df& c2)
    {
        SCellElement e{};
        e.Surface = surface;
        e.Corners[0] = c0;
        e.Corners[1] = c1;
        e.Corners[2] = c2;
        Elements.push_back(e);
    }

    void clear()
    {
        Elements.clear();
        Cells.clear();
    }

    void build();

    // The first triangle (in its cell's list) whose coordinates at p are all >= 0, or null.
    // `barycentric` holds the last coordinates computed, also when null is returned.
    const SCellElement* get(const core::vector2df& p, core::vector3df& barycentric) const;

    // Cell of p, with u and v its position as fractions of the extent; -1 outside the grid.
    int getCellID(const core::vector2df& p, float& u, float& v) const;

    int getCellsAcross() const { return CellsAcross; }
    int getCellsDown() const { return CellsDown; }
    const core::vector2df& getMin() const { return Min; }
    const core::vector2df& getMax() const { return Max; }
    const core::vector2df& getCellSize() const { return CellSize; }
    const std::vector<SCellElement>& getElements() const { return Elements; }
    bool hasCells() const { return !Cells.empty(); }
    const std::vector<std::uint32_t>& getCell(int id) const { return Cells[static_cast<std::size_t>(id)]; }

protected:
    int CellsAcross = 0;
    int CellsDown = 0;
    core::vector2df Min{0.0f, 0.0f};
    core::vector2df Max{0.0f, 0.0f};
    core::vector2df Extent{0.0f, 0.0f};
    core::vector2df CellSize{0.0f, 0.0f};
    std::vector<SCellElement> Elements;
    std::vector<std::vector<std::uint32_t>> Cells;
};

bool triangleRectangle2DOverlappingTest(const core::vector2df& a, const core::vector2df& b, const core::vector2df& c,
                                        const core::vector2df& rectMin, const core::vector2df& rectMax);


extern template class CBarycentricGrid2d<SAnimationSurface>;

static_assert(sizeof(CBarycentricGrid2d<SAnimationSurface>::SCellElement) == 112);

} // namespace lumora::collada
