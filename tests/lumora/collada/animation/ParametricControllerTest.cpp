// Two-dimensional blend spaces: projections onto the plane or the sphere, the clips and
// weights at points of the triangles (against barycentric coordinates computed here), the
// azimuth seam, and controller records that do not fit their data.
#include "../file/DatabaseFixture.h"
#include "lumora/collada/animation/CPlanarParametricController2d.h"
#include "lumora/collada/animation/CSphericalParametricController2d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace lumora;
using namespace lumora::collada;
using core::vector2df;
using core::vector3df;

// Checks two-dimensional blend spaces with planar and spherical projections. A query point is
// projected to two coordinates, the triangle holding them is looked up, and its corner weights are
// blended by barycentric coordinates. Bary and Expected compute the same answer apart from the
// grid, and ExpectWeights compares the two. Fill loads the shared Square triangles and calls
// setup() only on request, so the lookup is tested with and without cells. The last test builds
// both controller types from blocks that do not fit.
constexpr float Eps = 1e-5f;

// Barycentric coordinates of p in (a, b, c), solved here independently of the grid.
vector3df Bary(vector2df p, vector2df a, vector2df b, vector2df c)
{
    // This is twice the signed area of the triangle. Its sign cancels in the quotients below, so
    // either winding works, but a triangle without area would divide by zero.
    const double det = double(b.X - a.X) * (c.Y - a.Y) - double(c.X - a.X) * (b.Y - a.Y);
    const double l1 = (double(p.X - a.X) * (c.Y - a.Y) - double(c.X - a.X) * (p.Y - a.Y)) / det;
    const double l2 = (double(b.X - a.X) * (p.Y - a.Y) - double(p.X - a.X) * (b.Y - a.Y)) / det;
    // For (0.2, 0.3) in the first triangle of Square, det is 1, l1 is 0.2 and l2 is 0.3, which
    // leaves 0.5 for a.
    return vector3df(float(1.0 - l1 - l2), float(l1), float(l2));
}

struct Triangle {
    int Animations[3];
    int Clips[3];
    vector2df Corners[3];
    // Row i says how corner i spreads its weight over the triangle's three clips; an identity
    // matrix gives a corner to its own clip.
    vector3df Weights[3];
};

// Two triangles of the unit square; the second mixes its corners' clips.
const Triangle Square[2] = {
    {{0, 1, 2}, {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{1, 3, 2}, {0, 2, 1}, {{1, 0}, {1, 1}, {0, 1}}, {{1, 0, 0}, {0.5f, 0.5f, 0}, {0, 0, 1}}},
};

template <class C>
void Fill(C& controller, bool cells)
{
    for (const Triangle& t : Square) {
        // addSurface gets a local copy, so the constant table that Expected reads stays as
        // written.
        vector2df corners[3] = {t.Corners[0], t.Corners[1], t.Corners[2]};
        controller.addSurface(t.Animations, t.Clips, corners, t.Weights);
    }
    if (cells)
        controller.setup();
}

// The expected answer at p: the first triangle holding it, its clips and blended weights.
int Expected(vector2df p, SAnimationWeight* out)
{
    for (const Triangle& t : Square) {
        const vector3df b = Bary(p, t.Corners[0], t.Corners[1], t.Corners[2]);
        // A point on an edge may come out slightly negative through rounding and still counts as
        // inside. On the diagonal shared by both triangles the first one therefore wins.
        if (b.X < -Eps || b.Y < -Eps || b.Z < -Eps)
            continue;
        // At (0.9, 0.7) the second triangle gives coordinates 0.3, 0.6 and 0.1. Its middle corner
        // splits its 0.6 between two clips, so animations 1, 3 and 2 get 0.6, 0.3 and 0.1.
        const vector3df w = t.Weights[0] * b.X + t.Weights[1] * b.Y + t.Weights[2] * b.Z;
        const float ws[3] = {w.X, w.Y, w.Z};
        for (int c = 0; c < 3; ++c)
            out[c] = {t.Animations[c], t.Clips[c], ws[c]};
        return 3;
    }
    return 0;
}

void ExpectWeights(int n, const SAnimationWeight* got, int wantN, const SAnimationWeight* want)
{
    // The count is asserted first because the loop reads that many entries of both arrays. A
    // failed assertion leaves this helper but not the calling test.
    ASSERT_EQ(n, wantN);
    for (int c = 0; c < n; ++c) {
        EXPECT_EQ(got[c].Animation, want[c].Animation) << "corner " << c;
        EXPECT_EQ(got[c].Clip, want[c].Clip) << "corner " << c;
        EXPECT_NEAR(got[c].Weight, want[c].Weight, 1e-4f) << "corner " << c;
    }
}

TEST(PlanarController, ProjectsOntoItsAxesAsGiven)
{
    struct Case {
        vector3df A, B, Point;
        vector2df Projected;
        vector3df Back;
    };
    // Projection is a plain dot product with either axis. In the last row (1, 2, 3) gives 3 and 2,
    // and going back gives 3 * (1, 1, 0) + 2 * (0, 1, 0) = (3, 5, 0), so the way back is an
    // inverse only for orthonormal axes and points in their plane.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {2, 5, 3}, {2, 3}, {2, 0, 3}}, // the height has no effect
        {{2, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0}, {4, 0, 0}}, // not normalised
        {{1, 1, 0}, {0, 1, 0}, {1, 2, 3}, {3, 2}, {3, 5, 0}}, // not made orthogonal
    };
    for (const Case& c : cases) {
        CPlanarParametricController2d planar(c.A, c.B);
        EXPECT_EQ(planar.getType(), EPCT_2D);
        EXPECT_EQ(planar.convert3DCoordTo2DCoord(c.Point), c.Projected);
        EXPECT_EQ(planar.convert2DCoordTo3DCoord(c.Projected), c.Back);
    }
}

// Points of the plane y = 0 (axes x and z), with and without the grid's cells.
TEST(PlanarController, WeightsAreTheCornersBlendedByBarycentricCoordinates)
{
    // The first eight points lie in the square and the last three outside. None sits on the
    // square's maximum edge, where a grid with cells and one without would differ.
    const vector2df points[] = {{0.2f, 0.3f}, {0.0f, 0.0f}, {0.1f, 0.85f}, {0.9f, 0.7f},
                                {0.75f, 0.75f}, {0.95f, 0.98f}, {0.5f, 0.25f}, {0.99f, 0.02f},
                                {-0.1f, 0.5f}, {0.5f, 1.2f}, {2.0f, 2.0f}};
    for (bool cells : {false, true}) {
        CPlanarParametricController2d planar({1, 0, 0}, {0, 0, 1});
        Fill(planar, cells);
        for (const vector2df& p : points) {
            SCOPED_TRACE(testing::Message() << "cells " << cells << " at " << p.X << ", " << p.Y);
            SAnimationWeight want[3], got[3];
            const int wantN = Expected(p, want);
            const SAnimationWeight untouched{-7, -7, -7.0f};
            got[0] = got[1] = got[2] = untouched;
            // The second plane coordinate goes into Z to match the axes, and the height of 9 must
            // have no influence.
            const int n = planar.getAnimationWeights(vector3df(p.X, 9.0f, p.Y), got);
            ExpectWeights(n, got, wantN, want);
            if (wantN == 0) {
                EXPECT_EQ(got[0].Animation, -7) << "left untouched";
            }
        }
    }
}

TEST(PlanarController, AtACornerTheClipOfThatCornerHasTheWholeWeight)
{
    CPlanarParametricController2d planar({1, 0, 0}, {0, 1, 0});
    Fill(planar, false); // a point on the region's maximum is outside the cells
    SAnimationWeight got[3];
    // The point (0, 1) is the last corner of both triangles and stands for animation 2 in both, so
    // slot 2 is right whichever triangle answers.
    ASSERT_EQ(planar.getAnimationWeights(vector3df(0, 1, 0), got), 3);
    EXPECT_FLOAT_EQ(got[2].Weight, 1.0f);
    EXPECT_EQ(got[2].Animation, 2);
    EXPECT_FLOAT_EQ(got[0].Weight + got[1].Weight, 0.0f);
    // The mixed corner of the second triangle.
    ASSERT_EQ(planar.getAnimationWeights(vector3df(1, 1, 0), got), 3);
    // This corner's row is (0.5, 0.5, 0), so even exactly at a corner two clips can share the
    // weight.
    EXPECT_FLOAT_EQ(got[0].Weight, 0.5f);
    EXPECT_FLOAT_EQ(got[1].Weight, 0.5f);
}

TEST(SphericalController, DirectionsAndAnglesConvertBothWays)
{
    CSphericalParametricController2d sphere({0, 0, 2}, {0, 3, 0}); // normalised
    EXPECT_EQ(sphere.getForward(), vector3df(0, 0, 1));
    EXPECT_EQ(sphere.getUp(), vector3df(0, 1, 0));
    // The side vector is up cross forward; the opposite order would give (-1, 0, 0) and mirror the
    // azimuths.
    EXPECT_EQ(sphere.getSide(), vector3df(1, 0, 0));
    struct Case {
        vector3df Direction;
        vector2df Angles;
    };
    const float pi = 3.14159265f;
    // The first angle is the azimuth from forward towards side, the second the angle down from up.
    // Straight up and straight down have no azimuth of their own and are expected to give 0.
    const Case cases[] = {
        {{0, 0, 1}, {0, pi / 2}},           {{1, 0, 0}, {pi / 2, pi / 2}}, {{0, 0, -1}, {pi, pi / 2}},
        {{-1, 0, 0}, {-pi / 2, pi / 2}},    {{0, 1, 0}, {0, 0}},           {{0, -2, 0}, {0, pi}},
        {{1, 1, 0}, {pi / 2, pi / 4}},      {{0, -1, 1}, {0, 3 * pi / 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Direction.X << ", " << c.Direction.Y << ", " << c.Direction.Z);
        const vector2df a = sphere.convert3DCoordTo2DCoord(c.Direction);
        EXPECT_NEAR(a.X, c.Angles.X, Eps);
        EXPECT_NEAR(a.Y, c.Angles.Y, Eps);
        // The angles do not keep the length, so the way back yields a unit vector and the input
        // must be normalised before comparing.
        vector3df unit = c.Direction;
        unit.normalize();
        const vector3df back = sphere.convert2DCoordTo3DCoord(a);
        EXPECT_NEAR(back.X, unit.X, Eps);
        EXPECT_NEAR(back.Y, unit.Y, Eps);
        EXPECT_NEAR(back.Z, unit.Z, Eps);
    }
}

TEST(SphericalController, TrianglesAcrossTheSeamAreFoundFromBothSides)
{
    CSphericalParametricController2d sphere({0, 0, 1}, {0, 1, 0});
    const int animations[3] = {4, 5, 6}, clips[3] = {0, 0, 0};
    // The azimuths 3.0 and -3.0 are close together across the back, though their plain difference
    // is 6.
    vector2df corners[3] = {{3.0f, 1.0f}, {-3.0f, 1.0f}, {2.9f, 2.0f}};
    sphere.addSurface(animations, clips, corners, SurfaceDefaultWeights);
    // This reference is used again after setup(), so setup() must leave the stored elements where
    // they are.
    const auto& stored = sphere.getGrid().getElements().at(0).Corners;
    EXPECT_FLOAT_EQ(stored[0].X, 3.0f);
    // A full turn is added to bring the corner next to the others: -3 becomes about 3.283, and the
    // triangle spans about 0.383 in azimuth.
    EXPECT_FLOAT_EQ(stored[1].X, -3.0f + 6.2831855f);
    EXPECT_FLOAT_EQ(stored[2].X, 2.9f);
    sphere.setup();
    // Directions just either side of straight back, between the first two corners' heights.
    for (float azimuth : {3.12f, -3.12f}) {
        SCOPED_TRACE(azimuth);
        const vector2df p(azimuth, 1.2f);
        SAnimationWeight got[3];
        // Going through a direction makes the controller derive the azimuth itself, which for the
        // second case is negative and outside the stored triangle's range.
        ASSERT_EQ(sphere.getAnimationWeights(sphere.convert2DCoordTo3DCoord(p), got), 3);
        // The reference needs the same shift as the stored corner: -3.12 becomes about 3.163,
        // between 2.9 and 3.283.
        const vector2df q(azimuth < 0 ? azimuth + 6.2831855f : azimuth, 1.2f);
        const vector3df b = Bary(q, stored[0], stored[1], stored[2]);
        EXPECT_EQ(got[1].Animation, 5);
        EXPECT_NEAR(got[0].Weight, b.X, 1e-3f);
        EXPECT_NEAR(got[1].Weight, b.Y, 1e-3f);
        EXPECT_NEAR(got[2].Weight, b.Z, 1e-3f);
    }
    SAnimationWeight got[3];
    EXPECT_EQ(sphere.getAnimationWeights(vector3df(0, 0, 1), got), 0) << "forward is in no triangle";
    // A zero vector has no angles to look up, so it must answer 0 instead of landing in some
    // triangle.
    EXPECT_EQ(sphere.getAnimationWeights(vector3df(0, 0, 0), got), 0) << "no direction";
}

// Controller records read from a database: a record whose block does not fit gives a logged
// error and an empty blend space that answers 0.
class ControllerRecordTest : public lsdbtest::CacheTest {};

TEST_F(ControllerRecordTest, RecordsThatDoNotFitGiveAnEmptyBlendSpace)
{
    auto words = [](std::initializer_list<std::uint32_t> w) {
        std::string out;
        for (std::uint32_t v : w)
            out.append(reinterpret_cast<const char*>(&v), 4);
        return out;
    };
    struct Case {
        const char* Name;
        std::string Block;
    };
    // A full block has 14 words: projection, parameter reference, triangle count and reference,
    // then ten words of grid starting with the cell counts. The count 0xffffffff reads as -1 when
    // signed.
    const Case cases[] = {
        {"no block", ""},
        {"triangles outside the file", words({0, 0, 1, 0x7ffffff0u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"negative triangle count", words({0, 0, 0xffffffffu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"a grid without cells", words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"a short block", words({0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        vntools::lsdb::Database d;
        vntools::lsdb::ParametricSet set;
        set.Id = "aim";
        set.Controllers.push_back({"ctl", 0, {}, c.Block});
        d.ParametricSets.push_back(set);
        const std::string name = std::string("p") + std::to_string(&c - cases) + ".lsdb";
        Write(name, d);
        CColladaDatabase db(name.c_str());
        ASSERT_TRUE(db.isLoaded());
        const SParametricAnimationSet* record = db.getParametricAnimationSet(0);
        ASSERT_NE(record, nullptr);
        auto controllers = db.get(record->Controllers);
        ASSERT_EQ(controllers.size(), 1u);
        const SAnimationClipID ids[1] = {{0, 0}};
        // Messages from opening the file are dropped, so the error expected below comes from
        // building the controllers.
        Log->Lines.clear();
        CPlanarParametricController2d planar(db, controllers[0], ids, 1);
        // The same record goes to both controller types, since both must cope with a block that
        // does not fit.
        CSphericalParametricController2d sphere(db, controllers[0], ids, 1);
        EXPECT_FALSE(Log->at(ELL_ERROR).empty());
        EXPECT_STREQ(planar.getId(), "ctl");
        EXPECT_TRUE(planar.getParams().empty());
        SAnimationWeight out[3];
        EXPECT_EQ(planar.getAnimationWeights(vector3df(0, 0, 0), out), 0);
        EXPECT_EQ(sphere.getAnimationWeights(vector3df(0, 0, 1), out), 0);
        EXPECT_EQ(sphere.getForward(), vector3df(0, 0, 1)) << "the default frame stays";
    }
}

} // namespace
