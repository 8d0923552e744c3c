// The barycentric triangle grid: cell look-ups against a brute-force search, building, the
// overlap test, degenerate regions and grids read from database records.
#include "AnimationFixture.h"
#include "lumora/collada/animation/CBarycentricGrid2d.h"
#include "vntools/LsdbBuilder.h"

#include <gtest/gtest.h>

#include <random>

namespace animtest {
namespace {

using Grid = CBarycentricGrid2d<SAnimationSurface>;
using V2 = core::vector2df;

// A positive margin asks for a point clearly inside, a negative one forgives rounding at the
// edges. Coordinates that are NaN fail every comparison and so are never held.
bool Holds(const core::vector3df& b, float margin)
{
    return b.X >= margin && b.Y >= margin && b.Z >= margin;
}

// A jittered lattice of columns x rows quads, two triangles each, over [x0, x1] x [y0, y1].
void Triangulate(Grid& grid, int columns, int rows, float x0, float x1, float y0, float y1, unsigned seed)
{
    // The same seed gives the same lattice on each call, which lets a test build two equal grids
    // and compare their answers.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    std::vector<V2> points;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            // Only inner points move, so the outline stays the exact rectangle that was asked for.
            // With at most 0.3 of a column of jitter each, neighbours in a row keep at least 0.4
            // of a column between them.
            const bool inner = r > 0 && r < rows && c > 0 && c < columns;
            const float dx = inner ? jitter(random) : 0.0f, dy = inner ? jitter(random) : 0.0f;
            points.emplace_back(x0 + (x1 - x0) * (static_cast<float>(c) + dx) / static_cast<float>(columns),
                                y0 + (y1 - y0) * (static_cast<float>(r) + dy) / static_cast<float>(rows));
        }
    }
    // Points are stored row by row with columns + 1 in each row: with 7 columns, point (2, 1) has
    // index 1 * 8 + 2 = 10.
    auto at = [&](int c, int r) { return points[static_cast<std::size_t>(r * (columns + 1) + c)]; };
    int index = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            SAnimationSurface s;
            // ParamIndex numbers the triangles in the order they are added, 0 to 69 for 7 x 5
            // quads. It identifies a triangle across grids, where element addresses differ. Both
            // triangles of a quad share the diagonal from (c, r) to (c + 1, r + 1).
            s.ParamIndex = index++;
            grid.add(s, at(c, r), at(c + 1, r), at(c + 1, r + 1));
            s.ParamIndex = index++;
            grid.add(s, at(c, r), at(c + 1, r + 1), at(c, r + 1));
        }
    }
}

TEST(BarycentricGrid, CellLookUpAgreesWithBruteForce)
{
    Grid grid;
    Triangulate(grid, 7, 5, -1.0f, 3.0f, 2.0f, 5.0f, 11);
    // This copy is never built, so it has no cells and its get takes the linear scan.
    Grid linear;
    Triangulate(linear, 7, 5, -1.0f, 3.0f, 2.0f, 5.0f, 11);
    grid.build();
    ASSERT_TRUE(grid.hasCells());
    EXPECT_GT(grid.getCellsAcross() * grid.getCellsDown(), 8);

    std::mt19937 random(5);
    // The sampled rectangle reaches half a unit past the grid on every side, so misses are tested
    // as well as hits.
    std::uniform_real_distribution<float> x(-1.5f, 3.5f), y(1.5f, 5.5f);
    int found = 0;
    for (int i = 0; i < 5000; ++i) {
        const V2 p(x(random), y(random));
        core::vector3df b;
        const Grid::SCellElement* e = grid.get(p, b);
        // Brute force: every triangle's exact coordinates.
        const Grid::SCellElement* clear = nullptr;
        // `clear` stays null for a point on or very near a shared edge. There either neighbour is
        // a fair answer, so the checks that demand one particular triangle are skipped.
        for (const auto& t : grid.getElements())
            if (Holds(t.getBarycentricCoord(p), 1e-4f)) {
                clear = &t;
                break;
            }
        if (e) {
            ++found;
            // The look-up may return a triangle that misses the point by rounding alone, hence the
            // slightly negative margin.
            ASSERT_TRUE(Holds(e->getBarycentricCoord(p), -1e-4f)) << p.X << ", " << p.Y;
            ASSERT_NEAR(b.X, e->getBarycentricCoord(p).X, 1e-4f);
            ASSERT_NEAR(b.Y, e->getBarycentricCoord(p).Y, 1e-4f);
            if (clear) {
                ASSERT_EQ(e, clear) << "a point well inside one triangle is in no other";
            }
        } else {
            // A miss is acceptable only when no triangle clearly holds the point.
            ASSERT_EQ(clear, nullptr) << "missed " << p.X << ", " << p.Y;
        }
        // Without cells the linear scan of exact coordinates answers.
        core::vector3df lb;
        const Grid::SCellElement* l = linear.get(p, lb);
        if (clear) {
            ASSERT_NE(l, nullptr);
            ASSERT_EQ(l->Surface.ParamIndex, clear->Surface.ParamIndex);
        }
    }
    // The grid covers 4 x 3 = 12 of the 5 x 4 = 20 units sampled, so about 3000 of the 5000 points
    // should hit. The bound keeps the loop from passing on misses alone.
    EXPECT_GT(found, 2500);
}

TEST(BarycentricGrid, PointsOutsideTheRegionGiveNull)
{
    Grid grid;
    Triangulate(grid, 3, 3, 0.0f, 3.0f, 0.0f, 3.0f, 1);
    grid.build();
    core::vector3df b;
    float u, v;
    EXPECT_EQ(grid.get(V2(-0.001f, 1.0f), b), nullptr);
    EXPECT_EQ(grid.get(V2(1.0f, -0.001f), b), nullptr);
    EXPECT_EQ(grid.get(V2(NAN, 1.0f), b), nullptr);
    // A cell number computed from 1e30 or infinity does not fit an int, so such points have to be
    // turned away before any conversion.
    EXPECT_EQ(grid.getCellID(V2(1e30f, 1.0f), u, v), -1);
    EXPECT_EQ(grid.getCellID(V2(1.0f, INFINITY), u, v), -1);
    // The minimum corner belongs to the grid: it is in cell 0, with both u and v at 0.
    EXPECT_EQ(grid.getCellID(grid.getMin(), u, v), 0);
    EXPECT_EQ(u, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST(BarycentricGrid, InvertedBoundsFindNoCell)
{
    // What a damaged record can hold: the corners swapped, so the cell size is negative.
    struct Inverted : Grid {
        // Deriving from Grid gives access to its bounds. The build comes first so that cells
        // exist, then the swap makes Extent (-4, -4) and CellSize (-2, -2).
        Inverted()
        {
            Triangulate(*this, 2, 2, 0.0f, 4.0f, 0.0f, 4.0f, 3);
            build();
            std::swap(Min, Max);
            Extent = Max - Min;
            CellSize = Extent / 2.0f;
        }
    } grid;
    float u = 0.0f, v = 0.0f;
    core::vector3df b;
    // With Min now at 4, the point 5 gives (5 - 4) / -2 = -0.5, which a plain conversion to int
    // would turn into column 0. The expected answer is no cell at all.
    for (const V2 p : {V2(5.0f, 5.0f), V2(1e30f, 5.0f), V2(5.0f, 1e30f)}) {
        EXPECT_EQ(grid.getCellID(p, u, v), -1) << p.X << " " << p.Y;
        EXPECT_EQ(grid.get(p, b), nullptr) << p.X << " " << p.Y;
    }
}

TEST(BarycentricGrid, EmptyBuildChangesNothingAndClearDropsCells)
{
    Grid grid;
    grid.build();
    EXPECT_FALSE(grid.hasCells());
    EXPECT_EQ(grid.getCellsAcross(), 0);
    Triangulate(grid, 2, 2, 0.0f, 1.0f, 0.0f, 1.0f, 3);
    grid.build();
    const int across = grid.getCellsAcross();
    grid.clear();
    EXPECT_FALSE(grid.hasCells());
    grid.build();
    // clear drops the triangles and the cell lists but leaves the cell counts, and a build with no
    // triangles does not touch them either.
    EXPECT_EQ(grid.getCellsAcross(), across) << "an empty build keeps the layout it had";
    core::vector3df b;
    EXPECT_EQ(grid.get(V2(0.5f, 0.5f), b), nullptr);
}

TEST(BarycentricGrid, DegenerateGridGetsASingleCell)
{
    struct Case {
        const char* name;
        V2 a, b, c;
    };
    // None of these triangles has a usable area: three are flat or collapsed and one has a NaN
    // corner. Each grid must still end up with exactly one cell.
    const Case cases[] = {
        {"collinear", {0, 0}, {1, 1}, {2, 2}},
        {"no_height", {0, 1}, {1, 1}, {2, 1}},
        {"one_point", {3, 3}, {3, 3}, {3, 3}},
        {"nan_corner", {0, 0}, {NAN, 1}, {1, 0}},
    };
    for (const Case& c : cases) {
        Grid grid;
        grid.add(SAnimationSurface{}, c.a, c.b, c.c);
        grid.build();
        EXPECT_EQ(grid.getCellsAcross() * grid.getCellsDown(), 1) << c.name;
        core::vector3df b;
        grid.get(c.a, b); // must not fault
    }
    // A sliver far thinner than the region asks for many cells: capped.
    Grid sliver;
    // Each triangle is 1000 long and about 0.001 wide, and the two follow opposite diagonals of
    // the same region.
    sliver.add(SAnimationSurface{}, V2(0, 0), V2(1000, 1000), V2(1000, 1000.001f));
    sliver.add(SAnimationSurface{}, V2(0, 1000), V2(1000, 0), V2(1000, 0.001f));
    sliver.build();
    EXPECT_LE(sliver.getCellsAcross(), Grid::MaxCellsPerAxis);
    EXPECT_LE(sliver.getCellsDown(), Grid::MaxCellsPerAxis);
}

TEST(BarycentricGrid, TrianglesAreListedInTheCellsTheyOverlap)
{
    // A 4 x 4 region cut into 2 x 2 cells by two big triangles.
    Grid grid;
    // The first two triangles split the square along the line from (4, 0) to (0, 4). The third has
    // index 2 and lies within 1.2 to 1.8 on both axes, while cell 0 spans 0 to 2.
    grid.add(SAnimationSurface{}, V2(0, 0), V2(4, 0), V2(0, 4));
    grid.add(SAnimationSurface{}, V2(4, 0), V2(4, 4), V2(0, 4));
    grid.add(SAnimationSurface{}, V2(1.2f, 1.2f), V2(1.8f, 1.2f), V2(1.2f, 1.8f)); // inside cell 0
    grid.build();
    ASSERT_EQ(grid.getCellsAcross(), 2);
    ASSERT_EQ(grid.getCellsDown(), 2);
    int listed = 0;
    for (int id = 0; id < 4; ++id)
        for (std::uint32_t e : grid.getCell(id))
            if (e == 2)
                ++listed;
    // The count runs over all four cells, so a small triangle also listed in a neighbouring cell
    // would fail here.
    EXPECT_EQ(listed, 1);
    // The big triangles touch every cell, on an edge or a corner at least.
    for (int id = 0; id < 4; ++id) {
        // Cell 3 spans (2, 2) to (4, 4) and meets triangle 0 only at (2, 2), on its edge x + y =
        // 4. Contact alone is enough to be listed, and triangle 0 comes first in each list.
        EXPECT_EQ(grid.getCell(id).front(), 0u) << "cell " << id;
    }
}

TEST(BarycentricGrid, OverlapTestCases)
{
    struct Case {
        const char* name;
        V2 a, b, c;
        bool overlap;
    };
    const V2 lo(0, 0), hi(1, 1);
    // The rectangle includes its border, so a triangle that shares only the point (1, 1) overlaps.
    // A triangle collapsed to a point outside does not.
    const Case cases[] = {
        {"rectangle_corner_inside", {-1, -1}, {2, -1}, {-1, 2}, true},
        {"triangle_corner_inside", {0.5f, 0.5f}, {5, 5}, {5, 6}, true},
        {"edges_cross", {-1, 0.5f}, {2, 0.5f}, {0.5f, 5}, true},
        {"touching_corner", {1, 1}, {2, 1}, {2, 2}, true},
        {"disjoint", {2, 2}, {3, 2}, {2, 3}, false},
        {"beside", {-2, 0}, {-1, 0}, {-1, 1}, false},
        {"degenerate_disjoint", {2, 2}, {2, 2}, {2, 2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(triangleRectangle2DOverlappingTest(c.a, c.b, c.c, lo, hi), c.overlap) << c.name;
}

// ---- grids read from a database record

struct RecordImage {
    // Record points into Image, so it can be used only as long as this object lives.
    std::string Bytes;
    res::File Image;
    const parametric_animation_set::SBarycentricGrid2D* Record = nullptr;
};

// Writes the grid as a database record, cell lists as built; `damage` may change the words.
void WriteGrid(const Grid& grid, RecordImage& out, int badIndexCell = -1, std::int32_t countOverride = 0)
{
    using vntools::lsdb::Builder;
    Builder b;
    b.alloc(Builder::Body, Builder::RootSize);
    // The record takes 40 bytes: cell counts at 0 and 4, the minimum at 8, the maximum at 16, the
    // element count at 24, and references to the elements at 28 and to the cells at 36.
    const vntools::lsdb::Pos record = b.alloc(Builder::Body, 40);
    // A countOverride of 0 keeps the real column count. Only this field changes; the cell lists
    // below still follow the grid's own counts.
    b.put32(record, static_cast<std::uint32_t>(countOverride ? countOverride : grid.getCellsAcross()));
    b.put32(Builder::at(record, 4), static_cast<std::uint32_t>(grid.getCellsDown()));
    b.putF(Builder::at(record, 8), grid.getMin().X);
    b.putF(Builder::at(record, 12), grid.getMin().Y);
    b.putF(Builder::at(record, 16), grid.getMax().X);
    b.putF(Builder::at(record, 20), grid.getMax().Y);
    const auto& elements = grid.getElements();
    b.put32(Builder::at(record, 24), static_cast<std::uint32_t>(elements.size()));
    // Elements are copied as raw memory, 112 bytes each, so this depends on the in-memory element
    // having exactly the record's layout.
    const vntools::lsdb::Pos e = b.alloc(Builder::Body, static_cast<std::uint32_t>(elements.size() * 112));
    b.putBytes(e, std::string_view(reinterpret_cast<const char*>(elements.data()), elements.size() * 112));
    b.ref(Builder::at(record, 28), e);
    const int cells = grid.getCellsAcross() * grid.getCellsDown();
    const vntools::lsdb::Pos c = b.alloc(Builder::Body, static_cast<std::uint32_t>(8 * cells));
    for (int k = 0; k < cells; ++k) {
        const auto& list = grid.getCell(k);
        const vntools::lsdb::Pos cell = Builder::at(c, static_cast<std::uint32_t>(8 * k));
        // A cell takes 8 bytes, its list length and a reference to the indices. An empty list gets
        // no reference.
        b.put32(cell, static_cast<std::uint32_t>(list.size()));
        if (list.empty())
            continue;
        const vntools::lsdb::Pos indices = b.alloc(Builder::Body, static_cast<std::uint32_t>(4 * list.size()));
        // In the damaged cell every index becomes the element count, the first value out of range:
        // with 8 triangles the valid indices are 0 to 7 and 8 is written.
        for (std::size_t i = 0; i < list.size(); ++i)
            b.put32(Builder::at(indices, static_cast<std::uint32_t>(4 * i)),
                    k == badIndexCell ? static_cast<std::uint32_t>(elements.size()) : list[i]);
        b.ref(Builder::at(cell, 4), indices);
    }
    b.ref(Builder::at(record, 36), c);
    out.Bytes = b.finish();
    // A failed ASSERT leaves only this function, which has to return void for that reason; the
    // calling test carries on.
    ASSERT_EQ(lsdbtest::LoadImage(out.Image, out.Bytes), 0);
    out.Record = out.Image.get(res::Ref<parametric_animation_set::SBarycentricGrid2D>{b.fileOffset(record)});
    ASSERT_NE(out.Record, nullptr);
}

TEST(BarycentricGridRecord, ReadGridAnswersAsTheBuiltOne)
{
    Grid built;
    Triangulate(built, 4, 4, 0.0f, 2.0f, 0.0f, 2.0f, 9);
    built.build();
    RecordImage image;
    WriteGrid(built, image);
    Grid read(image.Image, *image.Record);
    ASSERT_TRUE(read.hasCells());
    EXPECT_EQ(read.getCellsAcross(), built.getCellsAcross());
    std::mt19937 random(2);
    std::uniform_real_distribution<float> d(-0.2f, 2.2f);
    for (int i = 0; i < 1000; ++i) {
        const V2 p(d(random), d(random));
        core::vector3df b1, b2;
        const auto* e1 = built.get(p, b1);
        const auto* e2 = read.get(p, b2);
        ASSERT_EQ(e1 == nullptr, e2 == nullptr);
        if (e1) {
            ASSERT_EQ(e1->Surface.ParamIndex, e2->Surface.ParamIndex);
            // Exact equality is intended: bounds and elements are stored bit for bit, so both
            // grids compute from the same numbers.
            ASSERT_EQ(b1, b2);
        }
    }
}

TEST(BarycentricGridRecord, DamagedRecordsAreRefused)
{
    Grid built;
    Triangulate(built, 2, 2, 0.0f, 1.0f, 0.0f, 1.0f, 4);
    built.build();
    struct Case {
        const char* name;
        int badCell;
        std::int32_t across;
    };
    const Case cases[] = {{"index_past_the_elements", 0, 0}, {"zero_columns", -1, -5}, {"huge_columns", -1, 65}};
    for (const Case& c : cases) {
        RecordImage image;
        WriteGrid(built, image, c.badCell, c.across);
        // Capturing starts after WriteGrid, so the single error counted below comes from load.
        lsdbtest::LogCapture log;
        Grid read;
        EXPECT_FALSE(read.load(image.Image, *image.Record)) << c.name;
        EXPECT_EQ(log->at(ELL_ERROR).size(), 1u) << c.name;
        // A refused load has to leave the grid empty, not half filled.
        EXPECT_FALSE(read.hasCells()) << c.name;
        EXPECT_TRUE(read.getElements().empty()) << c.name;
    }
}

} // namespace
} // namespace animtest
