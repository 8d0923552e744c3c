/*
 * Finds the triangle that holds a 2D point and the point's barycentric coordinates in it. A
 * uniform grid over the triangles' bounds stores, per cell, the indices of the triangles that may
 * cover it, so a query tests one cell's list instead of the whole set. The grid is either computed
 * from the elements by build() or copied ready-made from a file by load(). While there are no
 * cells, get() falls back to a scan of the elements, so queries work before either has run.
 */
#include "lumora/collada/animation/CBarycentricGrid2d.h"

#include "lumora/collada/file/File.h"
#include "lumora/os/Printer.h"

#include <algorithm>
#include <cstring>

namespace lumora::collada {

namespace {

float cross(const core::vector2df& a, const core::vector2df& b)
{
    return a.X * b.Y - a.Y * b.X;
}

// Solves for the weights of a and b and takes the third as the rest to 1. Dividing by the signed
// den makes the winding irrelevant. For a (0, 0), b (4, 0), c (0, 4) and p (1, 1), den is 16 and
// the weights are 0.5, 0.25 and 0.25. A triangle with den 0 gives infinities or NaN, which fail
// the tests, so it contains nothing.
bool inside(const core::vector2df& a, const core::vector2df& b, const core::vector2df& c, const core::vector2df& p)
{
    const float den = (b.Y - c.Y) * (a.X - c.X) + (c.X - b.X) * (a.Y - c.Y);
    const float l0 = ((b.Y - c.Y) * (p.X - c.X) + (c.X - b.X) * (p.Y - c.Y)) / den;
    const float l1 = ((c.Y - a.Y) * (p.X - c.X) + (a.X - c.X) * (p.Y - c.Y)) / den;
    return l0 >= 0.0f && l1 >= 0.0f && 1.0f - l0 - l1 >= 0.0f;
}

// Solves p0 + t * r = q0 + u * s; the segments meet when both t and u lie in 0 to 1, end points
// included. For (0, 0)-(2, 2) against (0, 2)-(2, 0), den is -8 and both cross products are -4, so
// t and u are 0.5.
bool segmentsCross(const core::vector2df& p0, const core::vector2df& p1, const core::vector2df& q0,
                   const core::vector2df& q1)
{
    const core::vector2df r = p1 - p0;
    const core::vector2df s = q1 - q0;
    const float den = cross(r, s);
    if (den > -1e-6f && den < 1e-6f)
        return false; // parallel
    const core::vector2df d = q0 - p0;
    const float t = cross(d, s) / den;
    const float u = cross(d, r) / den;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

// Cells along an axis for a wanted count f (>= 0): trunc(f) + 1, within 1 and the cap; a count
// that is not a finite number gives 1.
int cellCount(float f, int cap)
{
    // The negated tests also catch NaN, which fails both comparisons and ends as 1. A value at or
    // above the cap is answered here, before the cast to int could overflow.
    if (!(f >= 0.0f) || !(f < static_cast<float>(cap)))
        return f >= static_cast<float>(cap) ? cap : 1;
    return static_cast<int>(f) + 1 > cap ? cap : static_cast<int>(f) + 1;
}

} // namespace

// Tries three cases in turn: a rectangle corner inside the triangle, a triangle corner inside the
// rectangle, and crossing edges. The last is needed for shapes like a long thin triangle that
// passes right through the rectangle with no corner of one inside the other. Touching counts as
// overlap.
bool triangleRectangle2DOverlappingTest(const core::vector2df& a, const core::vector2df& b, const core::vector2df& c,
                                        const core::vector2df& rectMin, const core::vector2df& rectMax)
{
    const core::vector2df corners[4] = {{rectMin.X, rectMin.Y},
                                        {rectMax.X, rectMin.Y},
                                        {rectMin.X, rectMax.Y},
                                        {rectMax.X, rectMax.Y}};
    for (const core::vector2df& p : corners)
        if (inside(a, b, c, p))
            return true;
    for (const core::vector2df* p : {&a, &b, &c})
        if (rectMin.X <= p->X && p->X <= rectMax.X && rectMin.Y <= p->Y && p->Y <= rectMax.Y)
            return true;
    // The corners are stored row by row, so the outline has to visit them as 0, 1, 3, 2; going 0,
    // 1, 2, 3 would follow the diagonals.
    const core::vector2df edges[4][2] = {{corners[0], corners[1]},
                                         {corners[1], corners[3]},
                                         {corners[3], corners[2]},
                                         {corners[2], corners[0]}};
    const core::vector2df* triangle[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (const auto& t : triangle)
        for (const auto& e : edges)
            if (segmentsCross(*t[0], *t[1], e[0], e[1]))
                return true;
    return false;
}

// Returns the cell index, or -1 outside the grid, and sets u and v to the point's fractions of the
// whole extent, not of the cell. On -1 they stay untouched. With Min (0, 0), cells of 2 by 2 and a
// grid 3 across and 2 down, the point (5, 3) gives column 2 and row 1, hence cell 2 + 1 * 3 = 5.
template <class T>
int CBarycentricGrid2d<T>::getCellID(const core::vector2df& p, float& u, float& v) const
{
    const core::vector2df d = p - Min;
    if (!(d.X >= 0.0f) || !(d.Y >= 0.0f))
        return -1;
    // Compared before truncating, so that huge quotients (or a zero or, from a damaged record,
    // negative cell size) cannot overflow.
    const float column = d.X / CellSize.X;
    if (!(column >= 0.0f && column < static_cast<float>(CellsAcross)))
        return -1;
    const float row = d.Y / CellSize.Y;
    if (!(row >= 0.0f && row < static_cast<float>(CellsDown)))
        return -1;
    u = d.X / Extent.X;
    v = d.Y / Extent.Y;
    return static_cast<int>(column) + static_cast<int>(row) * CellsAcross;
}

// The first element in list order whose coordinates are all non-negative wins, so a point on a
// shared edge goes to the earlier one. The barycentric output is overwritten by each attempt and
// is meaningful only when the result is not null.
template <class T>
auto CBarycentricGrid2d<T>::get(const core::vector2df& p, core::vector3df& barycentric) const -> const SCellElement*
{
    auto holds = [](const core::vector3df& b) { return b.X >= 0.0f && b.Y >= 0.0f && b.Z >= 0.0f; };
    if (!Cells.empty()) {
        float u = 0.0f, v = 0.0f;
        const int id = getCellID(p, u, v);
        if (id < 0)
            return nullptr;
        // A degenerate region has one cell and no meaningful fractions: use the exact form.
        const bool exact = !(Extent.X > 0.0f) || !(Extent.Y > 0.0f);
        for (std::uint32_t index : Cells[static_cast<std::size_t>(id)]) {
            const SCellElement& e = Elements[index];
            barycentric = exact ? e.getBarycentricCoord(p) : e.getBarycentricCoord(u, v);
            if (holds(barycentric))
                return &e;
        }
        return nullptr;
    }
    for (const SCellElement& e : Elements) {
        barycentric = e.getBarycentricCoord(p);
        if (holds(barycentric))
            return &e;
    }
    return nullptr;
}

template <class T>
void CBarycentricGrid2d<T>::build()
{
    if (Elements.empty())
        return;
    Min = Max = Elements.front().Corners[0];
    float area = 0.0f;
    for (const SCellElement& e : Elements) {
        for (const core::vector2df& c : e.Corners) {
            if (c.X < Min.X)
                Min.X = c.X;
            else if (c.X > Max.X)
                Max.X = c.X;
            if (c.Y < Min.Y)
                Min.Y = c.Y;
            else if (c.Y > Max.Y)
                Max.Y = c.Y;
        }
        area += e.getArea();
    }
    Extent = Max - Min;
    const float mean = area / static_cast<float>(Elements.size());
    if (Extent.X > 0.0f && Extent.Y > 0.0f && mean > 0.0f) {
        // Picks cells that are roughly square and about as many as mean-sized triangles fit into
        // the bounds. For an extent of 4 by 2 and a mean area of 0.5, ratio is 0.5 and f is
        // sqrt(16 / 0.5) = 5.66, which gives 6 cells across and, from 2.83, 3 down, if the cap
        // allows.
        const float ratio = Extent.Y / Extent.X;
        const float f = std::sqrt((Extent.X * Extent.Y / mean) / ratio);
        CellsAcross = cellCount(f, MaxCellsPerAxis);
        CellsDown = cellCount(ratio * f, MaxCellsPerAxis);
    } else {
        CellsAcross = 1;
        CellsDown = 1;
    }
    // A zero extent still maps its one line or point to the single cell.
    CellSize = core::vector2df(Extent.X > 0.0f ? Extent.X / static_cast<float>(CellsAcross) : 1.0f,
                               Extent.Y > 0.0f ? Extent.Y / static_cast<float>(CellsDown) : 1.0f);
    // Replacing the lists also drops the indices of an earlier build, so build() can run again
    // after the elements change.
    Cells.assign(static_cast<std::size_t>(CellsAcross) * static_cast<std::size_t>(CellsDown), {});
    const core::vector2df corners[4] = {Min, {Min.X, Max.Y}, {Max.X, Min.Y}, Max};
    for (std::size_t j = 0; j < Elements.size(); ++j) {
        SCellElement& e = Elements[j];
        // Stores the coordinates at the two Min.X corners of the bounds, and in D0 and D1 their
        // change on the way to Max.X. They depend on Min and Max, so they have to be computed
        // after the bounds are final.
        e.B00 = e.getBarycentricCoord(corners[0]);
        e.B01 = e.getBarycentricCoord(corners[1]);
        e.D0 = e.getBarycentricCoord(corners[2]) - e.B00;
        e.D1 = e.getBarycentricCoord(corners[3]) - e.B01;
        // Only cells that reach the triangle's bounds can overlap it (one more on each side
        // for those that touch them).
        int first[2], last[2];
        for (int axis = 0; axis < 2; ++axis) {
            const float lo = std::min({axis ? e.Corners[0].Y : e.Corners[0].X, axis ? e.Corners[1].Y : e.Corners[1].X,
                                       axis ? e.Corners[2].Y : e.Corners[2].X});
            const float hi = std::max({axis ? e.Corners[0].Y : e.Corners[0].X, axis ? e.Corners[1].Y : e.Corners[1].X,
                                       axis ? e.Corners[2].Y : e.Corners[2].X});
            const float origin = axis ? Min.Y : Min.X;
            const float size = axis ? CellSize.Y : CellSize.X;
            const int count = axis ? CellsDown : CellsAcross;
            const float a = (lo - origin) / size - 1.0f;
            const float b = (hi - origin) / size + 1.0f;
            // The limits are clamped as floats before the cast. With 5 cells of size 2 from origin
            // 0, a triangle spanning 4 to 5 has a = 1 and b = 3.5, so cells 1 to 3 are tested. A
            // triangle beyond the grid gets an empty range.
            first[axis] = a > 0.0f ? (a < static_cast<float>(count) ? static_cast<int>(a) : count) : 0;
            last[axis] = b >= 0.0f ? (b < static_cast<float>(count - 1) ? static_cast<int>(b) : count - 1) : -1;
            if (!(a == a) || !(b == b)) { // NaN corners: test every cell
                first[axis] = 0;
                last[axis] = count - 1;
            }
        }
        for (int row = first[1]; row <= last[1]; ++row) {
            for (int column = first[0]; column <= last[0]; ++column) {
                const core::vector2df lo(Min.X + static_cast<float>(column) * CellSize.X,
                                         Min.Y + static_cast<float>(row) * CellSize.Y);
                const core::vector2df hi(Min.X + static_cast<float>(column + 1) * CellSize.X,
                                         Min.Y + static_cast<float>(row + 1) * CellSize.Y);
                if (triangleRectangle2DOverlappingTest(e.Corners[0], e.Corners[1], e.Corners[2], lo, hi))
                    Cells[static_cast<std::size_t>(column + row * CellsAcross)].push_back(
                        static_cast<std::uint32_t>(j));
            }
        }
    }
}

template <class T>
bool CBarycentricGrid2d<T>::load(const res::File& file, const parametric_animation_set::SBarycentricGrid2D& record)
{
    clear();
    CellsAcross = CellsDown = 0;
    auto fail = [&](const char* why) {
        os::Printer::logf(ELL_ERROR, "Barycentric grid: %s", why);
        clear();
        CellsAcross = CellsDown = 0;
        Min = Max = Extent = CellSize = core::vector2df(0.0f, 0.0f);
        return false;
    };
    if (record.CellsAcross < 1 || record.CellsDown < 1 || record.CellsAcross > MaxCellsPerAxis ||
        record.CellsDown > MaxCellsPerAxis)
        return fail("cell counts out of range");
    if (record.ElementCount < 0)
        return fail("negative element count");
    const std::size_t count = static_cast<std::size_t>(record.ElementCount);
    auto elements = file.get(record.Elements, static_cast<std::int64_t>(count * sizeof(SCellElement)));
    if (count != 0 && elements.empty())
        return fail("elements lie outside the file");
    // Layout of one cell in the file: the number of indices, then a reference to them.
    struct CellRecord {
        std::int32_t Count;
        res::Ref<std::uint32_t> Indices;
    };
    // Widened before multiplying. Both counts are at least 1 by now, so an empty span below can
    // only mean a failed read.
    const std::int64_t cellCountTotal = static_cast<std::int64_t>(record.CellsAcross) * record.CellsDown;
    auto cells = file.get(record.Cells.as<CellRecord>(), cellCountTotal);
    if (cells.empty())
        return fail("cells lie outside the file");
    Elements.resize(count);
    // The elements are taken over byte for byte, including the corner values that build() would
    // compute, so SCellElement must keep the layout used in the file.
    if (count != 0)
        std::memcpy(static_cast<void*>(Elements.data()), elements.data(), count * sizeof(SCellElement));
    Cells.resize(static_cast<std::size_t>(cellCountTotal));
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (cells[k].Count < 0)
            return fail("negative cell size");
        auto indices = file.get(cells[k].Indices, cells[k].Count);
        if (cells[k].Count != 0 && indices.empty())
            return fail("cell indices lie outside the file");
        for (std::uint32_t index : indices) {
            // get() indexes Elements without a check of its own, so a bad index has to be refused
            // here.
            if (index >= count)
                return fail("cell names an element that does not exist");
            Cells[k].push_back(index);
        }
    }
    // The counts and bounds are set last, once the cell lists have passed their checks.
    CellsAcross = record.CellsAcross;
    CellsDown = record.CellsDown;
    Min = core::vector2df(record.MinX, record.MinY);
    Max = core::vector2df(record.MaxX, record.MaxY);
    Extent = Max - Min;
    CellSize = core::vector2df(Extent.X / static_cast<float>(CellsAcross), Extent.Y / static_cast<float>(CellsDown));
    return true;
}

// The member templates are defined in this source file, so another element type needs its own
// instantiation here.
template class CBarycentricGrid2d<SAnimationSurface>;

} // namespace lumora::collada
