/*
 * Shapes in which particles are born or against which positions are tested: point, line, box,
 * cylinder, cone, sphere and Gaussian blob. Constructors work out squared radii, inverse lengths
 * and a basis once, so that within() and generate() stay cheap per particle. transform() moves a
 * shape by a matrix with its translation in elements 12 to 14. Of the generate() methods here,
 * only the box's uses the fraction argument.
 */
#include "lumora/particles/emission/PDomain.h"

#include <algorithm>
#include <cmath>

namespace lumora::ps {

namespace {

constexpr float kPi = 3.1415927f;

// u and v perpendicular to the unit axis n and to each other.
void basis(const core::vector3df& n, core::vector3df& u, core::vector3df& v)
{
    // X serves as the reference unless n nearly lies along it, where the subtraction below would
    // leave almost nothing to normalize. For n = (0, 1, 0) this gives u = (1, 0, 0) and v = (0, 0,
    // -1).
    const core::vector3df ref = std::fabs(n.X) > 0.999f ? core::vector3df(0, 1, 0) : core::vector3df(1, 0, 0);
    u = ref - n * ref.dotProduct(n);
    u.normalize();
    v = core::vector3df(n.Y * u.Z - n.Z * u.Y, n.Z * u.X - n.X * u.Z, n.X * u.Y - n.Y * u.X);
}

// Returns 0 for a zero vector instead of dividing by zero, so a shape with no length gets t = 0 in
// within().
float invLengthSq(const core::vector3df& a)
{
    const float sq = a.getLengthSQ();
    return sq != 0.0f ? 1.0f / sq : 0.0f;
}

} // namespace

bool PDPoint::within(const core::vector3df& p) const { return p.X == Point.X && p.Y == Point.Y && p.Z == Point.Z; }

void PDPoint::transform(const core::matrix4& m) { Point += core::vector3df(m[12], m[13], m[14]); }

PDLine::PDLine(const core::vector3df& p0, const core::vector3df& p1) : P0(p0), Offset(p1 - p0), Direction(p1 - p0)
{
    Direction.normalize();
    Length = Offset.getLength();
}

bool PDLine::within(const core::vector3df& p) const
{
    if (Length == 0.0f)
        return false;
    const core::vector3df d = p - P0;
    // The projection on Direction equals the distance from P0 only when p is P0 or lies straight
    // ahead of it, so the difference shows how far p strays from that direction.
    return std::fabs(d.dotProduct(Direction) - d.getLength()) / Length < 1e-7f;
}

core::vector3df PDLine::generate(PSRandom& random, float) const { return P0 + Offset * random.Randf(); }

void PDLine::transform(const core::matrix4& m)
{
    P0 = transformPoint(m, P0);
    Offset = transformDirection(m, Offset);
    Direction = transformDirection(m, Direction);
}

PDBox::PDBox(const core::vector3df& a, const core::vector3df& b)
{
    setup(core::vector3df(std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)),
          core::vector3df(std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)));
}

PDBox::PDBox(float width, float height, float depth)
{
    const core::vector3df half(width / 2.0f, height / 2.0f, depth / 2.0f);
    setup(-half, half);
    Extent = Dimensions = core::vector3df(width, height, depth);
}

void PDBox::setup(const core::vector3df& min, const core::vector3df& max)
{
    Min = min;
    Max = max;
    Extent = Dimensions = max - min;
    EdgeX = core::vector3df(Dimensions.X, 0, 0);
    EdgeY = core::vector3df(0, Dimensions.Y, 0);
    EdgeZ = core::vector3df(0, 0, Dimensions.Z);
    Size = Dimensions.X + Dimensions.Y + Dimensions.Z;
    // A box never transformed would otherwise spread the births of one update from the origin
    // towards the box, outside it (local-space emitters are never transformed).
    PrevMin = Min;
}

bool PDBox::within(const core::vector3df& p) const
{
    return p.X >= Min.X && p.X <= Max.X && p.Y >= Min.Y && p.Y <= Max.Y && p.Z >= Min.Z && p.Z <= Max.Z;
}

core::vector3df PDBox::generate(PSRandom& random, float fraction) const
{
    const float r1 = random.Randf();
    const float r2 = random.Randf();
    const float r3 = random.Randf();
    // The corner slides from its previous place to the present one, spreading the births of one
    // update along the path. From X = 0 to 10, a fraction of 0.25 puts it at 2.5.
    return PrevMin + (Min - PrevMin) * fraction + EdgeX * r1 + EdgeY * r2 + EdgeZ * r3;
}

void PDBox::transform(const core::matrix4& m)
{
    // Saved for generate() before Min changes. The corners are then rebuilt from Dimensions
    // centred on the origin, so repeated calls don't accumulate: a width of 4 moved by 10 on X
    // spans 8 to 12.
    PrevMin = Min;
    const core::vector3df half = Dimensions / 2.0f;
    Min = transformPoint(m, -half);
    Max = transformPoint(m, half);
    EdgeX = transformDirection(m, core::vector3df(Dimensions.X, 0, 0));
    EdgeY = transformDirection(m, core::vector3df(0, Dimensions.Y, 0));
    EdgeZ = transformDirection(m, core::vector3df(0, 0, Dimensions.Z));
    Extent = Max - Min;
}

PDCylinder::PDCylinder(const core::vector3df& p0, const core::vector3df& p1, float radius0, float radius1)
    : P0(p0), Axis(p1 - p0)
{
    RadOuter = std::max(radius0, radius1);
    RadInner = std::min(radius0, radius1);
    RadOuterSqr = RadOuter * RadOuter;
    RadInnerSqr = RadInner * RadInner;
    RadDiff = RadOuter - RadInner;
    AxisLenInvSqr = invLengthSq(Axis);
    basis(Axis * std::sqrt(AxisLenInvSqr), U, V);
    // Equal radii leave a shell with no thickness, so Size is then a surface area; otherwise it is
    // the volume between the radii.
    Thin = RadInner == RadOuter;
    const float len = Axis.getLength();
    Size = Thin ? 2.0f * kPi * len * RadOuter : kPi * (RadOuterSqr - RadInnerSqr) * len;
}

// The canonical form runs along the Y axis, centred on the origin and solid from the axis out. It
// keeps CanonicalHeight, from which transform() rebuilds it.
PDCylinder::PDCylinder(float height, float radius)
    : P0(0, -height / 2.0f, 0), Axis(0, height, 0), RadOuter(radius), RadInner(0.0f), RadOuterSqr(radius * radius),
      RadInnerSqr(0.0f), RadDiff(radius), CanonicalHeight(height), Thin(false), Canonical(true)
{
    AxisLenInvSqr = invLengthSq(Axis);
    basis(Axis * std::sqrt(AxisLenInvSqr), U, V);
    Size = kPi * radius * radius * std::fabs(height);
}

bool PDCylinder::within(const core::vector3df& p) const
{
    const core::vector3df d = p - P0;
    // Position along the axis, 0 at P0 and 1 at the other end. With Axis (0, 4, 0) and d (1, 1,
    // 0), t is 4 / 16 = 0.25 and the sideways remainder is (1, 0, 0), whose squared length is
    // tested below.
    const float t = d.dotProduct(Axis) * AxisLenInvSqr;
    if (t < 0.0f || t > 1.0f)
        return false;
    const float r = (d - Axis * t).getLengthSQ();
    return r >= RadInnerSqr && r <= RadOuterSqr;
}

core::vector3df PDCylinder::generate(PSRandom& random, float) const
{
    const float t = random.Randf();
    const float theta = 2.0f * random.Randf() * kPi;
    const float rad = RadInner + random.Randf() * RadDiff;
    return P0 + Axis * t + U * (rad * std::cos(theta)) + V * (rad * std::sin(theta));
}

void PDCylinder::transform(const core::matrix4& m)
{
    // A cylinder from two points has no canonical form to rebuild from: it stays put.
    if (!Canonical)
        return;
    const float h = CanonicalHeight;
    P0 = core::vector3df(0, -h / 2.0f, 0);
    Axis = core::vector3df(0, h, 0);
    AxisLenInvSqr = h != 0.0f ? 1.0f / (h * h) : 0.0f;
    basis(Axis * std::sqrt(AxisLenInvSqr), U, V);
    P0 = transformPoint(m, P0);
    Axis = transformDirection(m, Axis);
    // generate() spans the disc with U and V, so they must turn together with the axis.
    U = transformDirection(m, U);
    V = transformDirection(m, V);
}

PDCone::PDCone(const core::vector3df& apex, const core::vector3df& baseCentre, float radius0, float radius1)
    : P0(apex), Axis(baseCentre - apex)
{
    RadOuter = std::max(radius0, radius1);
    RadInner = std::min(radius0, radius1);
    RadOuterSqr = RadOuter * RadOuter;
    RadInnerSqr = RadInner * RadInner;
    RadDiff = RadOuter - RadInner;
    AxisLenInvSqr = invLengthSq(Axis);
    basis(Axis * std::sqrt(AxisLenInvSqr), U, V);
    Thin = RadInner == RadOuter;
    const float lenSq = Axis.getLengthSQ();
    const float len = std::sqrt(lenSq);
    Size = Thin ? kPi * RadOuter * std::sqrt(lenSq + RadOuterSqr)
                : (kPi / 3.0f) * RadOuterSqr * len - (kPi / 3.0f) * RadInnerSqr * len;
}

bool PDCone::within(const core::vector3df& p) const
{
    const core::vector3df d = p - P0;
    const float t = d.dotProduct(Axis) * AxisLenInvSqr;
    if (t < 0.0f || t > 1.0f)
        return false;
    const float r = (d - Axis * t).getLengthSQ();
    // The radii grow linearly from the apex: halfway along, an outer radius of 2 allows a distance
    // of 1. generate() scales its radius by t in the same way.
    return r >= (t * RadInner) * (t * RadInner) && r <= (t * RadOuter) * (t * RadOuter);
}

core::vector3df PDCone::generate(PSRandom& random, float) const
{
    const float t = random.Randf();
    const float theta = 2.0f * random.Randf() * kPi;
    const float rad = (RadInner + random.Randf() * RadDiff) * t;
    return P0 + Axis * t + U * (rad * std::cos(theta)) + V * (rad * std::sin(theta));
}

PDSphere::PDSphere(const core::vector3df& centre, float radius0, float radius1) : Centre(centre)
{
    RadOuter = std::max(radius0, radius1);
    RadInner = std::min(radius0, radius1);
    RadOuterSqr = RadOuter * RadOuter;
    RadInnerSqr = RadInner * RadInner;
    RadDiff = RadOuter - RadInner;
    Thin = RadInner == RadOuter;
    Size = Thin ? 4.0f * kPi * RadOuterSqr
                : (4.0f * kPi / 3.0f) * (RadOuterSqr * RadOuter - RadInnerSqr * RadInner);
}

bool PDSphere::within(const core::vector3df& p) const
{
    const float d = (p - Centre).getLengthSQ();
    return d >= RadInnerSqr && d <= RadOuterSqr;
}

core::vector3df PDSphere::generate(PSRandom& random, float) const
{
    core::vector3df d;
    // Points of the cube that fall outside the ball of radius 0.5 are drawn again; normalizing
    // them too would favour the directions of the corners.
    do {
        d.X = random.Randf() - 0.5f;
        d.Y = random.Randf() - 0.5f;
        d.Z = random.Randf() - 0.5f;
    } while (d.getLengthSQ() > 0.25f);
    d.normalize();
    const float radius = Thin ? RadOuter : RadInner + random.Randf() * RadDiff;
    return Centre + d * radius;
}

// The centre is replaced, not shifted, so repeated calls don't accumulate; rotation and scale have
// no effect.
void PDSphere::transform(const core::matrix4& m) { Centre = core::vector3df(m[12], m[13], m[14]); }

PDBlob::PDBlob(const core::vector3df& centre, float deviation) : Centre(centre), Deviation(deviation)
{
    // The tiny addition keeps a deviation of 0 from dividing by zero. A deviation of 2 gives a
    // ScaleExp of -1/8.
    const float s = deviation + 1e-12f;
    ScaleExp = -1.0f / (2.0f * s * s);
    ScaleGauss = 1.0f / s * 0.3989423f;
}

bool PDBlob::within(const core::vector3df& p) const
{
    const float density = std::exp((p - Centre).getLengthSQ() * ScaleExp) * ScaleGauss;
    // Membership is random: the density at p is compared with a fresh random number, so asking
    // twice about one point can give different answers.
    return density > static_cast<float>(PSRand15::next()) / 32767.0f;
}

core::vector3df PDBlob::generate(PSRandom& random, float) const
{
    float u1, u2, q;
    do {
        u1 = 2.0f * random.Randf() - 1.0f;
        u2 = 2.0f * random.Randf() - 1.0f;
        q = u1 * u1 + u2 * u2;
    } while (q > 1.0f || q == 0.0f);
    // Polar method: a point inside the unit disc gives two independent normal values. The loop
    // rejects q = 0 because of the logarithm and division here. For u1 = u2 = 0.5, q is 0.5, k
    // about 1.665 and gx about 0.833.
    float k = std::sqrt(-2.0f * std::log(q) / q);
    const float gx = u1 * k;
    const float gy = u2 * k;
    do {
        u1 = 2.0f * random.Randf() - 1.0f;
        u2 = 2.0f * random.Randf() - 1.0f;
        q = u1 * u1 + u2 * u2;
    } while (q > 1.0f || q == 0.0f);
    k = std::sqrt(-2.0f * std::log(q) / q);
    // The third coordinate takes a second round, whose other value is discarded.
    const float gz = u1 * k;
    return Centre + core::vector3df(gx, gy, gz) * Deviation;
}

void PDBlob::transform(const core::matrix4& m) { Centre = core::vector3df(m[12], m[13], m[14]); }

} // namespace lumora::ps
