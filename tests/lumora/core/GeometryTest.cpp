/*
 * Checks the boxes, planes, triangles, rectangles, lines and barycentric functions of the geometry
 * headers. The random tests recompute each result in double from the same float inputs and compare
 * within a tolerance, skipping draws so close to degenerate that float and double may rightly
 * differ. The other tests use small hand-picked values, many of them exact in float, to pin down
 * boundaries, argument order and degenerate input. Fixed seeds make every run draw the same data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "lumora/core/aabbox3d.h"
#include "lumora/core/barycentric.h"
#include "lumora/core/dimension2d.h"
#include "lumora/core/line2d.h"
#include "lumora/core/line3d.h"
#include "lumora/core/plane3d.h"
#include "lumora/core/rect.h"
#include "lumora/core/triangle3d.h"

using namespace lumora::core;

namespace {

// Segment-box clipping in double: the parameter interval of start + t (end - start), t in [0, 1],
// inside the box, or an empty interval.
bool referenceSegmentHitsBox(const aabbox3df& b, const vector3df& s, const vector3df& e, double& gap)
{
    // [t0, t1] starts as the whole segment and each axis can only shrink it. For a box from 0 to
    // 10 and a segment from -5 to 15, d is 20 and the axis allows t from 0.25 to 0.75.
    double t0 = 0, t1 = 1;
    const double mn[3] = {b.MinEdge.X, b.MinEdge.Y, b.MinEdge.Z};
    const double mx[3] = {b.MaxEdge.X, b.MaxEdge.Y, b.MaxEdge.Z};
    const double ps[3] = {s.X, s.Y, s.Z};
    const double pe[3] = {e.X, e.Y, e.Z};
    for (int k = 0; k < 3; ++k) {
        const double d = pe[k] - ps[k];
        // A segment parallel to this axis's faces would divide by zero below. It either lies
        // outside the slab for every t, which settles the miss, or puts no limit on t. The gap on
        // this path is a distance to the nearer face, not a difference in t.
        if (d == 0) {
            if (ps[k] < mn[k] || ps[k] > mx[k]) {
                gap = std::min(std::fabs(ps[k] - mn[k]), std::fabs(ps[k] - mx[k]));
                return false;
            }
            continue;
        }
        double a = (mn[k] - ps[k]) / d, c = (mx[k] - ps[k]) / d;
        // When the segment runs towards lower coordinates, d is negative and the far face comes
        // first, so the bounds are put back in order.
        if (a > c)
            std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
    }
    // A value near zero means a narrow hit or a narrow miss, and the caller uses it to leave out
    // such draws.
    gap = std::fabs(t1 - t0);
    return t0 <= t1;
}

} // namespace

TEST(Aabbox3d, EdgesOfBoxFollowTheCornerOrder)
{
    // The three sizes differ, so a mix-up of axes shows. In the index, 4 selects the maximum X, 2
    // the maximum Z and 1 the maximum Y: corner 5 = 4 + 1 is (1, 2, 0).
    const aabbox3df box(vector3df(0, 0, 0), vector3df(1, 2, 3));
    vector3df e[8];
    box.getEdges(e);
    EXPECT_EQ(e[0], vector3df(0, 0, 0));
    EXPECT_EQ(e[1], vector3df(0, 2, 0));
    EXPECT_EQ(e[2], vector3df(0, 0, 3));
    EXPECT_EQ(e[3], vector3df(0, 2, 3));
    EXPECT_EQ(e[4], vector3df(1, 0, 0));
    EXPECT_EQ(e[5], vector3df(1, 2, 0));
    EXPECT_EQ(e[6], vector3df(1, 0, 3));
    EXPECT_EQ(e[7], vector3df(1, 2, 3));
}

TEST(Aabbox3d, SlabAxisCases)
{
    struct Case {
        float bmin, bmax, start, end;
        float enter0, exit0; // incoming interval
        bool hit;
        float enter, exit;
    };
    // The function narrows an incoming interval by one axis. For -5 to 15 against 0 to 10 it
    // enters at 5/20 = 0.25 and leaves at 15/20 = 0.75. In the last row the interval starts at
    // 0.8, so entry 0.8 lies after exit 0.75 and the axis reports a miss.
    const Case cases[] = {
        // start and end inside on this axis: interval unchanged, either direction
        {0, 10, 2, 8, 0.25f, 0.75f, true, 0.25f, 0.75f},
        {0, 10, 8, 2, 0.25f, 0.75f, true, 0.25f, 0.75f},
        {0, 10, 5, 5, 0.0f, 1.0f, true, 0.0f, 1.0f},
        // crossing forward: enters at 0.25, leaves at 0.75
        {0, 10, -5, 15, 0.0f, 1.0f, true, 0.25f, 0.75f},
        // crossing backward
        {0, 10, 15, -5, 0.0f, 1.0f, true, 0.25f, 0.75f},
        // wholly before / after, both directions
        {0, 10, -5, -1, 0.0f, 1.0f, false, 0, 0},
        {0, 10, 11, 20, 0.0f, 1.0f, false, 0, 0},
        {0, 10, -1, -5, 0.0f, 1.0f, false, 0, 0},
        {0, 10, 20, 11, 0.0f, 1.0f, false, 0, 0},
        // a point outside
        {0, 10, 11, 11, 0.0f, 1.0f, false, 0, 0},
        // touching the face counts
        {0, 10, 10, 20, 0.0f, 1.0f, true, 0.0f, 0.0f},
        // incoming interval that this axis empties
        {0, 10, -5, 15, 0.8f, 1.0f, false, 0.8f, 0.75f},
    };
    for (const Case& c : cases) {
        // Copies are passed because the function changes the interval in place.
        float enter = c.enter0, exit = c.exit0;
        const bool hit = aabbox3df::intersectsWithLine_impl_1d(c.bmin, c.bmax, c.start, c.end, enter, exit);
        EXPECT_EQ(hit, c.hit) << c.start << " -> " << c.end;
        // A miss with both expected values at 0 means the interval is not checked. The last row is
        // a miss with expected values, so it is compared.
        if (c.hit || c.enter != 0 || c.exit != 0) {
            EXPECT_FLOAT_EQ(enter, c.enter) << c.start << " -> " << c.end;
            EXPECT_FLOAT_EQ(exit, c.exit) << c.start << " -> " << c.end;
        }
    }
}

TEST(Aabbox3d, SegmentTestMatchesDoubleReference)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> d(-10, 10);
    int hits = 0, misses = 0;
    for (int n = 0; n < 5000; ++n) {
        // The box starts as a single point and grows to hold the second one, so its minimum stays
        // below its maximum whichever way the draws fall.
        aabbox3df box(vector3df(d(rng), d(rng), d(rng)));
        box.addInternalPoint(vector3df(d(rng), d(rng), d(rng)));
        // Every tenth segment below is made level in Y, since random draws would hardly ever reach
        // the parallel case.
        vector3df s(d(rng), d(rng), d(rng)), e(d(rng), d(rng), d(rng));
        if (n % 10 == 0)
            e.Y = s.Y; // parallel to a face on one axis
        double gap;
        const bool ref = referenceSegmentHitsBox(box, s, e, gap);
        if (gap < 1e-4)
            continue; // grazing: float and double may disagree
        EXPECT_EQ(box.intersectsWithLine(s, e), ref) << n;
        EXPECT_EQ(box.intersectsWithLine(line3df(s, e)), ref) << n;
        (ref ? hits : misses)++;
    }
    // Makes sure both outcomes are well represented; otherwise a function that gave one constant
    // answer might pass.
    EXPECT_GT(hits, 500);
    EXPECT_GT(misses, 500);
}

TEST(Aabbox3d, PointsAndBoxes)
{
    aabbox3df box(vector3df(1, 1, 1));
    // Adding (-1, 3, 0) to the point (1, 1, 1) lowers X and Z of the minimum and raises Y of the
    // maximum, so each axis is extended on one side only.
    box.addInternalPoint(vector3df(-1, 3, 0));
    EXPECT_EQ(box.MinEdge, vector3df(-1, 1, 0));
    EXPECT_EQ(box.MaxEdge, vector3df(1, 3, 1));
    EXPECT_EQ(box.getCenter(), vector3df(0, 2, 0.5f));
    EXPECT_EQ(box.getExtent(), vector3df(2, 2, 1));
    EXPECT_TRUE(box.isPointInside(vector3df(1, 3, 1)));  // corner
    EXPECT_TRUE(box.isPointInside(vector3df(0, 2, 0.5f)));
    EXPECT_FALSE(box.isPointInside(vector3df(0, 3.01f, 0.5f)));
    // The boxes share just the corner (1, 3, 1). Faces belong to the box here as they do for
    // points.
    EXPECT_TRUE(box.intersectsWithBox(aabbox3df(vector3df(1, 3, 1), vector3df(5, 5, 5)))); // touching
    EXPECT_FALSE(box.intersectsWithBox(aabbox3df(vector3df(1.1f, 0, 0), vector3df(5, 5, 5))));
    EXPECT_FALSE(box.isEmpty());
    // A box made from one point has equal edges and counts as empty.
    EXPECT_TRUE(aabbox3df(vector3df(2, 2, 2)).isEmpty());
}

TEST(Plane3d, ThroughThreePointsMatchesDoubleReference)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> d(-10, 10);
    for (int n = 0; n < 200; ++n) {
        const vector3df a(d(rng), d(rng), d(rng)), b(d(rng), d(rng), d(rng)), c(d(rng), d(rng), d(rng));
        const plane3df p(a, b, c);
        const double ux = double(b.X) - a.X, uy = double(b.Y) - a.Y, uz = double(b.Z) - a.Z;
        const double vx = double(c.X) - a.X, vy = double(c.Y) - a.Y, vz = double(c.Z) - a.Z;
        // The normal is (b - a) x (c - a), so the order of the points decides which way it faces.
        // Swapping two points would flip it and fail the comparison.
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Nearly collinear points give a tiny cross product whose direction is mostly rounding
        // error.
        if (len < 1e-2)
            continue;
        nx /= len, ny /= len, nz /= len;
        // D is minus the normal times a point on the plane, which makes the distance of q simply n
        // * q + D.
        const double dd = -(nx * a.X + ny * a.Y + nz * a.Z);
        EXPECT_NEAR(p.Normal.X, nx, 1e-5);
        EXPECT_NEAR(p.Normal.Y, ny, 1e-5);
        EXPECT_NEAR(p.Normal.Z, nz, 1e-5);
        EXPECT_NEAR(p.D, dd, 1e-4);
        // Every defining point lies on the plane; a point off it has the reference distance.
        EXPECT_NEAR(p.getDistanceTo(a), 0.0, 1e-4);
        EXPECT_NEAR(p.getDistanceTo(b), 0.0, 1e-4);
        EXPECT_NEAR(p.getDistanceTo(c), 0.0, 1e-4);
        const vector3df q(d(rng), d(rng), d(rng));
        // The distance is signed, so this also checks on which side of the plane q lies.
        EXPECT_NEAR(p.getDistanceTo(q), nx * q.X + ny * q.Y + nz * q.Z + dd, 1e-4);
    }
}

TEST(Plane3d, CollinearPointsLeaveAZeroNormal)
{
    // The cross product of collinear edges is zero. The normal must stay zero rather than become
    // NaN from a division by its length; two equal points, as in q, lead to the same case.
    const plane3df p(vector3df(0, 0, 0), vector3df(1, 1, 1), vector3df(2, 2, 2));
    EXPECT_EQ(p.Normal, vector3df(0, 0, 0));
    EXPECT_EQ(p.D, 0.0f);
    const plane3df q(vector3df(1, 2, 3), vector3df(1, 2, 3), vector3df(5, 5, 5));
    EXPECT_EQ(q.Normal, vector3df(0, 0, 0));
}

TEST(Plane3d, LineIntersection)
{
    // Built from a point and a normal: D = -(5 * 1) = -5.
    const plane3df p(vector3df(0, 0, 5), vector3df(0, 0, 1)); // z = 5
    EXPECT_EQ(p.D, -5.0f);
    vector3df hit;
    // The second argument is a direction, not an end point, and need not have unit length: z = 0 +
    // 2t reaches 5 at t = 2.5.
    ASSERT_TRUE(p.getIntersectionWithLine(vector3df(1, 2, 0), vector3df(0, 0, 2), hit));
    EXPECT_EQ(hit, vector3df(1, 2, 5));
    // A direction at right angles to the normal never crosses the plane, so the call reports
    // false.
    EXPECT_FALSE(p.getIntersectionWithLine(vector3df(1, 2, 0), vector3df(1, 0, 0), hit));
    EXPECT_EQ(p.getMemberPoint(), vector3df(0, 0, 5));
}

TEST(Triangle3d, SameSideCountsPointsOnTheLine)
{
    const triangle3df t(vector3df(0, 0, 0), vector3df(4, 0, 0), vector3df(0, 4, 0));
    const vector3df a(0, 0, 0), b(4, 0, 0);
    // Relative to the line along X, both points have positive Y; in the next check the second has
    // Y = -2 and lies across it.
    EXPECT_TRUE(t.isOnSameSide(vector3df(1, 1, 0), vector3df(3, 2, 0), a, b));
    EXPECT_FALSE(t.isOnSameSide(vector3df(1, 1, 0), vector3df(3, -2, 0), a, b));
    EXPECT_TRUE(t.isOnSameSide(vector3df(2, 0, 0), vector3df(3, -2, 0), a, b)); // on the line
    // Because a point on an edge's line counts as being on either side, edges and corners belong
    // to the triangle.
    EXPECT_TRUE(t.isPointInside(vector3df(1, 1, 0)));
    EXPECT_TRUE(t.isPointInside(vector3df(2, 2, 0))); // on the hypotenuse
    EXPECT_TRUE(t.isPointInside(vector3df(0, 0, 0))); // corner
    EXPECT_FALSE(t.isPointInside(vector3df(3, 3, 0)));
    EXPECT_FALSE(t.isPointInside(vector3df(-0.01f, 1, 0)));
    // The normal is not scaled to unit length: (4, 0, 0) x (0, 4, 0) = (0, 0, 16), twice the area
    // of 8. getPlane does return a unit normal.
    EXPECT_EQ(t.getNormal(), vector3df(0, 0, 16));
    const plane3df p = t.getPlane();
    EXPECT_EQ(p.Normal, vector3df(0, 0, 1));
    EXPECT_EQ(p.D, 0.0f);
}

TEST(Rect, CenterSizeAndInclusiveEdges)
{
    const rectf r(1, 2, 5, 10);
    EXPECT_EQ(r.getCenter(), vector2df(3, 6));
    EXPECT_EQ(r.getWidth(), 4.0f);
    EXPECT_EQ(r.getHeight(), 8.0f);
    const recti ri(0, 0, 3, 3);
    // Integer division drops the half: (0 + 3) / 2 = 1.
    EXPECT_EQ(ri.getCenter(), vector2di(1, 1));
    // Both the lower and the upper corner count as inside, and 4 is the first X beyond the
    // rectangle.
    EXPECT_TRUE(ri.isPointInside(vector2di(3, 3)));
    EXPECT_TRUE(ri.isPointInside(vector2di(0, 0)));
    EXPECT_FALSE(ri.isPointInside(vector2di(4, 0)));
    // Exactly four floats, with no padding or hidden members, so code relying on that layout fails
    // to compile if it changes.
    static_assert(sizeof(rectf) == 16);
}

TEST(Lines, MiddleAndLength)
{
    const line3df l(0, 0, 0, 2, 4, 4);
    EXPECT_EQ(l.getMiddle(), vector3df(1, 2, 2));
    // The differences are 2, 4 and 4, and the root of 4 + 16 + 16 is exactly 6, so no tolerance is
    // needed.
    EXPECT_EQ(l.getLength(), 6.0f);
    EXPECT_EQ(line2df(0, 0, 3, 4).getLength(), 5.0f);
    EXPECT_EQ(dimension2di(3, 4).getArea(), 12);
}

TEST(Barycentric, TriangleCoordinatesRebuildThePoint)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> d(-10, 10);
    for (int n = 0; n < 200; ++n) {
        const vector2df a(d(rng), d(rng)), b(d(rng), d(rng)), c(d(rng), d(rng)), p(d(rng), d(rng));
        // Twice the signed area of the triangle. The weights are divided by this amount, so thin
        // triangles would magnify float error and are skipped.
        const double area = (double(b.X) - a.X) * (double(c.Y) - a.Y) - (double(c.X) - a.X) * (double(b.Y) - a.Y);
        if (std::fabs(area) < 1.0)
            continue;
        // X, Y and Z are the weights of a, b and c in that order. The point may lie outside the
        // triangle, which makes some weights negative, yet the weighted sum still gives the point
        // back.
        const vector3df w = getBarycentricCoordinates(p, a, b, c);
        EXPECT_NEAR(double(w.X) * a.X + double(w.Y) * b.X + double(w.Z) * c.X, p.X, 1e-3);
        EXPECT_NEAR(double(w.X) * a.Y + double(w.Y) * b.Y + double(w.Z) * c.Y, p.Y, 1e-3);
        EXPECT_FLOAT_EQ(w.X + w.Y + w.Z, 1.0f);

        // Third corner at the origin.
        const vector3df o = getBarycentricCoordinates(p, a, b);
        const vector3df o2 = getBarycentricCoordinates(p, a, b, vector2df(0, 0));
        EXPECT_NEAR(o.X, o2.X, 1e-3);
        EXPECT_NEAR(o.Y, o2.Y, 1e-3);
    }
    // A point equal to the first corner puts the whole weight on that corner.
    const vector3df corner = getBarycentricCoordinates(vector2df(1, 0), vector2df(1, 0), vector2df(0, 1),
                                                       vector2df(0, 0));
    EXPECT_EQ(corner, vector3df(1, 0, 0));
}

TEST(Barycentric, TetrahedronWeightsRebuildThePoint)
{
    std::mt19937 rng(37);
    std::uniform_real_distribution<float> d(-10, 10);
    for (int n = 0; n < 200; ++n) {
        const vector3df a(d(rng), d(rng), d(rng)), b(d(rng), d(rng), d(rng)), c(d(rng), d(rng), d(rng)),
            e(d(rng), d(rng), d(rng)), p(d(rng), d(rng), d(rng));
        const vector3df e1 = a - e, e2 = b - e, e3 = c - e;
        // This triple product is six times the volume of the tetrahedron, so nearly flat ones are
        // left out.
        if (std::fabs(e1.dotProduct(e2.crossProduct(e3))) < 10.0f)
            continue;
        // The fourth weight, W, belongs to the last corner e, from which the three edges above are
        // measured.
        const vector4df w = getBarycentricCoordinates(p, a, b, c, e);
        const double x = double(w.X) * a.X + double(w.Y) * b.X + double(w.Z) * c.X + double(w.W) * e.X;
        const double y = double(w.X) * a.Y + double(w.Y) * b.Y + double(w.Z) * c.Y + double(w.W) * e.Y;
        const double z = double(w.X) * a.Z + double(w.Y) * b.Z + double(w.Z) * c.Z + double(w.W) * e.Z;
        // The tolerance is wider than for triangles, because float products of three coordinates
        // are divided by a value that can be as small as 10.
        EXPECT_NEAR(x, p.X, 2e-2);
        EXPECT_NEAR(y, p.Y, 2e-2);
        EXPECT_NEAR(z, p.Z, 2e-2);
    }
    const vector4df at = getBarycentricCoordinates(vector3df(0, 0, 0), vector3df(1, 0, 0), vector3df(0, 1, 0),
                                                   vector3df(0, 0, 1), vector3df(0, 0, 0));
    EXPECT_EQ(at, vector4df(0, 0, 0, 1));
}

TEST(Barycentric, DegenerateTriangleGivesNonFiniteWeights)
{
    // The corners lie on the line y = x, so the area is zero and the division gives no finite
    // weight. Callers that may pass such triangles have to test the result themselves.
    const vector3df w = getBarycentricCoordinates(vector2df(1, 1), vector2df(0, 0), vector2df(1, 1),
                                                  vector2df(2, 2));
    EXPECT_FALSE(std::isfinite(w.X));
}
