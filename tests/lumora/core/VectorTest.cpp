/*
 * Checks the float vector and quaternion types for memory layout, arithmetic, and rotation
 * direction and order. Simple cases use exact values, while rotations and products are compared
 * with the same formulas worked out in double, over random inputs from fixed seeds so that a
 * failure repeats. Quaternions are also turned into matrices, which shows that they describe the
 * expected rotation and in which order a product applies its factors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MathReference.h"
#include "lumora/core/quaternion.h"
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"

using lumora::core::quaternion;
using lumora::core::vector2df;
using lumora::core::vector3df;
using lumora::core::vector4df;

TEST(Vector3d, StorageIsThreePackedFloats)
{
    // The sizes rule out padding and a virtual table pointer, either of which would break code
    // that reads the objects as raw float arrays.
    static_assert(sizeof(vector3df) == 12);
    static_assert(sizeof(vector2df) == 8);
    static_assert(sizeof(vector4df) == 16);
    static_assert(sizeof(quaternion) == 16);
    const quaternion q(1, 2, 3, 4);
    EXPECT_EQ(reinterpret_cast<const float*>(&q)[3], 4.0f); // W last
}

TEST(Vector3d, ComponentArithmetic)
{
    const vector3df a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, vector3df(5, -3, 9));
    EXPECT_EQ(a - b, vector3df(-3, 7, -3));
    EXPECT_EQ(a * 2.0f, vector3df(2, 4, 6));
    EXPECT_EQ(2.0f * a, vector3df(2, 4, 6));
    // Division works component by component: 4 / 2, -5 / -5 and 6 / 3.
    EXPECT_EQ(b / vector3df(2, -5, 3), vector3df(2, 1, 2));
    EXPECT_EQ(a.dotProduct(b), 4 - 10 + 18);
    // Works out to (27, 6, -13).
    EXPECT_EQ(a.crossProduct(b), vector3df(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
    EXPECT_EQ(-a, vector3df(-1, -2, -3));
}

TEST(Vector3d, DivisionByZeroComponentIsNotGuarded)
{
    // The division follows IEEE rules: 1 / 0 is infinity, -1 / 0 is minus infinity and 0 / 0 is
    // not a number.
    const vector3df q = vector3df(1, -1, 0) / vector3df(0, 0, 0);
    EXPECT_TRUE(std::isinf(q.X) && q.X > 0);
    EXPECT_TRUE(std::isinf(q.Y) && q.Y < 0);
    EXPECT_TRUE(std::isnan(q.Z));
    const vector2df r = vector2df(2, 3) / vector2df(1, 0);
    EXPECT_EQ(r.X, 2.0f);
    EXPECT_TRUE(std::isinf(r.Y));
}

TEST(Vector3d, LengthAndNormalize)
{
    EXPECT_EQ(vector3df(3, 4, 12).getLength(), 13.0f);
    vector3df v(3, 4, 12);
    v.normalize();
    EXPECT_NEAR(v.X, 3.0 / 13, 1e-7);
    EXPECT_NEAR(v.getLength(), 1.0f, 1e-6f);
    // Keeps the direction and replaces the length, so 2 along Z becomes 5 along Z.
    vector3df s(0, 0, 2);
    s.setLength(5);
    EXPECT_EQ(s, vector3df(0, 0, 5));
}

TEST(Vector3d, ZeroVectorStaysZero)
{
    vector3df z(0, 0, 0);
    // A zero vector has no direction, so normalize and setLength leave it alone instead of
    // dividing by a zero length.
    z.normalize();
    EXPECT_EQ(z, vector3df(0, 0, 0));
    z.setLength(3);
    EXPECT_EQ(z, vector3df(0, 0, 0));
    vector2df z2(0, 0);
    z2.normalize();
    EXPECT_EQ(z2, vector2df(0, 0));
    // Tiny but not zero: normalised.
    vector3df t(1e-10f, 0, 0);
    // The squared length is about 1e-20, which a float still holds, so it must not be taken for
    // zero.
    t.normalize();
    EXPECT_NEAR(t.X, 1.0f, 1e-6f);
}

TEST(Vector3d, RotateByQuarterTurns)
{
    vector3df v(1, 0, 0);
    // The angle is in degrees, and a positive one turns X towards Y.
    v.rotateXYBy(90, vector3df(0, 0, 0));
    EXPECT_NEAR(v.X, 0.0f, 1e-6f);
    EXPECT_NEAR(v.Y, 1.0f, 1e-6f);
    EXPECT_EQ(v.Z, 0.0f);

    vector3df w(1, 7, 0);
    // Here a positive angle turns X towards Z, the opposite sense to a right-handed turn about Y.
    w.rotateXZBy(90);
    EXPECT_NEAR(w.X, 0.0f, 1e-6f);
    EXPECT_EQ(w.Y, 7.0f);
    EXPECT_NEAR(w.Z, 1.0f, 1e-6f);

    vector3df u(9, 1, 0);
    // Turns Y towards Z and leaves X untouched.
    u.rotateYZBy(90);
    EXPECT_EQ(u.X, 9.0f);
    EXPECT_NEAR(u.Y, 0.0f, 1e-6f);
    EXPECT_NEAR(u.Z, 1.0f, 1e-6f);
}

TEST(Vector3d, RotateAboutCenterMatchesDoubleReference)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-10, 10);
    for (int n = 0; n < 100; ++n) {
        const vector3df p(d(rng), d(rng), d(rng)), c(d(rng), d(rng), d(rng));
        // Values from -10 to 10 times 36 cover a full turn in either direction.
        const double deg = d(rng) * 36.0;
        const double a = deg * mathref::kPi / 180, cs = std::cos(a), sn = std::sin(a);
        // Widened before subtracting, so the reference does not pick up float rounding.
        const double dx = double(p.X) - c.X, dy = double(p.Y) - c.Y, dz = double(p.Z) - c.Z;

        vector3df xy = p, xz = p, yz = p;
        xy.rotateXYBy(deg, c);
        xz.rotateXZBy(deg, c);
        yz.rotateYZBy(deg, c);
        EXPECT_NEAR(xy.X, cs * dx - sn * dy + c.X, 1e-4);
        EXPECT_NEAR(xy.Y, cs * dy + sn * dx + c.Y, 1e-4);
        // The component outside the plane must be bit-identical, so it is compared without a
        // tolerance, even though the centre has a value there too.
        EXPECT_EQ(xy.Z, p.Z);
        EXPECT_NEAR(xz.X, cs * dx - sn * dz + c.X, 1e-4);
        EXPECT_NEAR(xz.Z, cs * dz + sn * dx + c.Z, 1e-4);
        EXPECT_EQ(xz.Y, p.Y);
        EXPECT_NEAR(yz.Y, cs * dy - sn * dz + c.Y, 1e-4);
        EXPECT_NEAR(yz.Z, cs * dz + sn * dy + c.Z, 1e-4);
        EXPECT_EQ(yz.X, p.X);
    }
}

namespace {

struct Q {
    double x, y, z, w;
};

// Takes radians and works with half angles. For a quarter turn about Z alone the sine and cosine
// of 45 degrees are left, so z and w are both about 0.7071.
Q eulerReference(double x, double y, double z)
{
    const double sr = std::sin(x / 2), cr = std::cos(x / 2);
    const double sp = std::sin(y / 2), cp = std::cos(y / 2);
    const double sy = std::sin(z / 2), cy = std::cos(z / 2);
    return {sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy,
            cr * cp * cy + sr * sp * sy};
}

// Rotation matrix of a unit quaternion, column-vector convention, element order M[4c + r].
mathref::Mat quaternionMatrix(double X, double Y, double Z, double W)
{
    // Starts as all zeros, so the entries not set below, the translation and the bottom row apart
    // from m[15], stay zero.
    mathref::Mat m{};
    m[0] = 1 - 2 * Y * Y - 2 * Z * Z;
    m[1] = 2 * X * Y + 2 * Z * W;
    m[2] = 2 * X * Z - 2 * Y * W;
    m[4] = 2 * X * Y - 2 * Z * W;
    m[5] = 1 - 2 * X * X - 2 * Z * Z;
    m[6] = 2 * Y * Z + 2 * X * W;
    m[8] = 2 * X * Z + 2 * Y * W;
    m[9] = 2 * Y * Z - 2 * X * W;
    m[10] = 1 - 2 * X * X - 2 * Y * Y;
    m[15] = 1;
    return m;
}

} // namespace

TEST(Quaternion, EulerConstructorTakesRadiansAndMatchesReference)
{
    std::mt19937 rng(17);
    // Slightly more than a full turn each way. Half angles therefore pass pi, where the quaternion
    // changes sign though the rotation is the same.
    std::uniform_real_distribution<float> ang(-6.3f, 6.3f);
    for (int n = 0; n < 200; ++n) {
        const float x = ang(rng), y = ang(rng), z = ang(rng);
        const quaternion q(x, y, z);
        const Q r = eulerReference(x, y, z);
        EXPECT_NEAR(q.X, r.x, 1e-6);
        EXPECT_NEAR(q.Y, r.y, 1e-6);
        EXPECT_NEAR(q.Z, r.z, 1e-6);
        EXPECT_NEAR(q.W, r.w, 1e-6);
        // The constructor must give a unit quaternion; the matrix formula below holds only for
        // those.
        EXPECT_NEAR(q.dotProduct(q), 1.0f, 1e-6f);
        // Same rotation as X, then Y, then Z about the fixed axes.
        const mathref::Mat qm = quaternionMatrix(q.X, q.Y, q.Z, q.W);
        const mathref::Mat ref = mathref::rotation(x, y, z);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(qm[i], ref[i], 1e-5);
    }
    const quaternion quarter(0.0f, 0.0f, float(mathref::kPi / 2));
    EXPECT_NEAR(quarter.Z, std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(quarter.W, std::sqrt(0.5), 1e-7);
}

TEST(Quaternion, ProductAppliesTheArgumentAfterThis)
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<float> ang(-3.0f, 3.0f);
    for (int n = 0; n < 100; ++n) {
        const quaternion a(ang(rng), ang(rng), ang(rng));
        const quaternion b(ang(rng), ang(rng), ang(rng));
        quaternion p = a;
        // The argument is the left factor of the Hamilton product, so the rotation already in p
        // acts first. Swapping the factors would give another rotation in general.
        p *= b;
        // Hamilton product b (x) a in double.
        const double W = double(b.W) * a.W - double(b.X) * a.X - double(b.Y) * a.Y - double(b.Z) * a.Z;
        const double X = double(b.W) * a.X + double(b.X) * a.W + double(b.Y) * a.Z - double(b.Z) * a.Y;
        const double Y = double(b.W) * a.Y + double(b.Y) * a.W + double(b.Z) * a.X - double(b.X) * a.Z;
        const double Z = double(b.W) * a.Z + double(b.Z) * a.W + double(b.X) * a.Y - double(b.Y) * a.X;
        EXPECT_NEAR(p.W, W, 1e-6);
        EXPECT_NEAR(p.X, X, 1e-6);
        EXPECT_NEAR(p.Y, Y, 1e-6);
        EXPECT_NEAR(p.Z, Z, 1e-6);
        EXPECT_EQ(a * b, p);
        // As rotations: M(p) = M(b) M(a), a applied first.
        const mathref::Mat ref = mathref::multiply(quaternionMatrix(b.X, b.Y, b.Z, b.W),
                                                   quaternionMatrix(a.X, a.Y, a.Z, a.W));
        const mathref::Mat pm = quaternionMatrix(p.X, p.Y, p.Z, p.W);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(pm[i], ref[i], 1e-5);
    }
}

TEST(Quaternion, ProductDoesNotNormalise)
{
    quaternion a(0, 0, 0, 2);
    // With only W set the product is 2 * 3 = 6. A product that normalised its result would give 1.
    a *= quaternion(0, 0, 0, 3);
    EXPECT_EQ(a, quaternion(0, 0, 0, 6));
    quaternion z(0, 0, 0, 0);
    // As with the vectors, a zero length leaves the quaternion unchanged.
    z.normalize();
    EXPECT_EQ(z, quaternion(0, 0, 0, 0));
}
