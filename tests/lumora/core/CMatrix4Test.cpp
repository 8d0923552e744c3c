/*
 * Checks the 4x4 matrix against a double-precision reference, exact element comparisons and
 * hand-worked cases. Elements are stored column by column, so element 4c + r is row r, column c,
 * and each matrix also carries a flag saying it is known to be the identity. Much of the code
 * follows that flag: element writes clear it, a successful isIdentity sets it, and products of
 * flagged matrices copy instead of computing. The random tests use fixed seeds, so a failure
 * repeats on the next run. The last two tests cover where matrices made with new get their memory.
 */
#include "lumora/core/CMatrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "MathReference.h"
#include "lumora/memory/Pools.h"

using lumora::core::CMatrix4;
using lumora::core::IdentityMatrix;
using lumora::core::vector3df;
using lumora::core::vector4df;
using M4 = CMatrix4<float>;

namespace {

// Draws from the caller's engine, so successive calls with one rng give different matrices while
// the whole sequence stays repeatable.
M4 randomMatrix(std::mt19937& rng, float range = 4.0f)
{
    std::uniform_real_distribution<float> d(-range, range);
    // This mode gives no flag to start from, and the loop sets all sixteen elements before
    // anything reads them.
    M4 m(M4::EM4CONST_NOTHING);
    for (int i = 0; i < 16; ++i)
        m[i] = d(rng);
    return m;
}

// A matrix with determinant 1e-9: diagonal (1e-3, 1e-3, 1e-3, 1) with off-diagonal terms that
// leave the determinant unchanged (upper triangular).
M4 tinyDeterminant()
{
    M4 m;
    // Element 15 keeps the 1 from default construction. The matrix is triangular, so its
    // determinant is the product of the diagonal: 1e-3 * 1e-3 * 1e-3 * 1 = 1e-9.
    m[0] = m[5] = m[10] = 1e-3f;
    m[4] = 2.0f;  // row 0, column 1
    m[13] = 5.0f; // row 1, column 3
    return m;
}

// Compares elements with ==, so a NaN fails even against itself and +0 matches -0. The identity
// flag is not compared; tests that depend on it check it separately.
void expectBitwiseEqual(const M4& a, const M4& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], b[i]) << "element " << i;
}

} // namespace

TEST(CMatrix4, DefaultConstructionIsFlaggedIdentity)
{
    M4 m;
    EXPECT_TRUE(m.getDefinitelyIdentityMatrix());
    // Indices 0, 5, 10 and 15 form the diagonal, which are exactly the multiples of 5 below 16.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    EXPECT_TRUE(IdentityMatrix.getDefinitelyIdentityMatrix());
    EXPECT_EQ(IdentityMatrix[15], 1.0f);
}

TEST(CMatrix4, ConstructionWithoutSourceInModesZeroAndOneClearsTheFlag)
{
    // Only the flag is checked for these two modes, since without a source matrix there are no
    // element values to expect.
    EXPECT_FALSE(M4(M4::EM4CONST_NOTHING).getDefinitelyIdentityMatrix());
    EXPECT_FALSE(M4(M4::EM4CONST_COPY).getDefinitelyIdentityMatrix());
    for (auto mode : {M4::EM4CONST_IDENTITY, M4::EM4CONST_TRANSPOSED, M4::EM4CONST_INVERSE,
                      M4::EM4CONST_INVERSE_TRANSPOSED}) {
        M4 m(mode);
        EXPECT_TRUE(m.getDefinitelyIdentityMatrix()) << mode;
        EXPECT_EQ(m[5], 1.0f);
    }
}

TEST(CMatrix4, DirectElementWritesClearTheFlag)
{
    M4 a;
    // Element 3 already holds 0, so the matrix is still an identity by value. The flag falls
    // because of the write, not because of a comparison; b and c below repeat this for the other
    // two ways to write.
    a[3] = 0.0f;
    EXPECT_FALSE(a.getDefinitelyIdentityMatrix());
    M4 b;
    b(1, 2) = 0.0f;
    EXPECT_FALSE(b.getDefinitelyIdentityMatrix());
    M4 c;
    // The matrix cannot see a store made through a raw pointer, so the flag has to be dropped when
    // pointer() hands it out.
    c.pointer()[0] = 1.0f;
    EXPECT_FALSE(c.getDefinitelyIdentityMatrix());
    M4 d;
    d.setTranslation(vector3df(1, 2, 3));
    EXPECT_FALSE(d.getDefinitelyIdentityMatrix());
    EXPECT_EQ(d[12], 1.0f);
    EXPECT_EQ(d[14], 3.0f);
    EXPECT_EQ(d(2, 3), 3.0f); // row 2, column 3 is element 14
}

TEST(CMatrix4, IsIdentityToleranceAndFlag)
{
    struct Case {
        int index;
        float value;
        bool identity;
    };
    // Offsets of up to 1e-6 from the identity pass and offsets of 2e-6 fail, on the diagonal and
    // off it, in both directions. A NaN must fail too, which a check written as "reject if the
    // difference is too large" would miss, because comparisons with NaN are false.
    const Case cases[] = {
        {0, 1.0000009f, true},  {0, 1.000002f, false}, {10, 0.9999991f, true},
        {15, 0.999998f, false}, {4, 1e-6f, true},      {4, -1e-6f, true},
        {7, 2e-6f, false},      {12, -2e-6f, false},   {3, NAN, false},
        {5, NAN, false},
    };
    for (const Case& c : cases) {
        M4 m;
        m[c.index] = c.value;
        EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
        // Calling through a const reference shows that isIdentity records a positive answer in the
        // flag even on a const matrix. The flag was false just before, so its new value can only
        // come from that call.
        const M4& cm = m;
        EXPECT_EQ(cm.isIdentity(), c.identity) << c.index << " " << c.value;
        EXPECT_EQ(cm.getDefinitelyIdentityMatrix(), c.identity);
    }
}

TEST(CMatrix4, ProductAfterTrueIsIdentityTakesTheShortcut)
{
    M4 nearly;
    nearly[0] = 1.0000009f;
    M4 b;
    b[0] = 3.0f;
    b[1] = 0.5f;

    // Without the flag the product is really computed: 3 * 1.0000009 is about 3.000003, several
    // float steps away from 3.
    const M4 computed = nearly * b;
    EXPECT_NE(computed[0], 3.0f);

    // This call changes later results: it sets the flag on nearly, so the next product copies b
    // exactly and drops the small scale. The copy also takes b's cleared flag.
    ASSERT_TRUE(nearly.isIdentity());
    const M4 shortcut = nearly * b;
    expectBitwiseEqual(shortcut, b);
    EXPECT_FALSE(shortcut.getDefinitelyIdentityMatrix());
}

TEST(CMatrix4, ProductMatchesDoubleReference)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 200; ++n) {
        const M4 a = randomMatrix(rng), b = randomMatrix(rng);
        const M4 p = a * b;
        const mathref::Mat ref = mathref::multiply(mathref::fromMatrix(a), mathref::fromMatrix(b));
        EXPECT_FALSE(p.getDefinitelyIdentityMatrix());
        // Elements lie within 4 of zero, so a product element is a sum of four terms of at most 16
        // each, or 64 in magnitude. The tolerance is a relative 1e-5 of that bound.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(p[i], ref[i], 1e-5 * 64) << n << " " << i;
        // The in-place form must round exactly as the binary operator does, hence the comparison
        // without a tolerance.
        M4 q = a;
        q *= b;
        expectBitwiseEqual(q, p);
    }
}

TEST(CMatrix4, ProductFollowsColumnVectorConvention)
{
    // T * S applied to a point scales first, then translates.
    M4 t;
    t.setTranslation(vector3df(10, 20, 30));
    M4 s;
    s[0] = 2.0f;
    s[5] = 3.0f;
    s[10] = 4.0f;
    // The point (1, 1, 1) is scaled to (2, 3, 4) and then moved to (12, 23, 34). The opposite
    // order would give (22, 63, 124), so the test tells the two conventions apart.
    vector3df p(1, 1, 1);
    (t * s).transformVect(p);
    EXPECT_EQ(p, vector3df(12, 23, 34));
}

TEST(CMatrix4, ProductShortcutsCopyTheOtherOperandWithItsFlag)
{
    std::mt19937 rng(1);
    const M4 a = randomMatrix(rng);
    const M4 id;

    M4 p = id * a;
    expectBitwiseEqual(p, a);
    EXPECT_FALSE(p.getDefinitelyIdentityMatrix());
    p = a * id;
    expectBitwiseEqual(p, a);
    EXPECT_TRUE((id * id).getDefinitelyIdentityMatrix());

    M4 x = a;
    x *= id;
    expectBitwiseEqual(x, a);
    // y starts as a flagged identity. It has to take over a's cleared flag along with the
    // elements, or later products would treat y as an identity and skip it.
    M4 y;
    y *= a;
    expectBitwiseEqual(y, a);
    EXPECT_FALSE(y.getDefinitelyIdentityMatrix());

    // A computed product of two exact identities without flags has no flag.
    M4 u(M4::EM4CONST_NOTHING), v(M4::EM4CONST_NOTHING);
    for (int i = 0; i < 16; ++i)
        u[i] = v[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    EXPECT_FALSE((u * v).getDefinitelyIdentityMatrix());
}

TEST(CMatrix4, SelfProductIsSafe)
{
    std::mt19937 rng(3);
    const M4 a = randomMatrix(rng);
    // The expected value goes to a separate object. In the cases below the destination is also
    // both operands, so storing results before all inputs are read would corrupt later elements.
    const M4 expected = a * a;
    M4 b = a;
    b *= b;
    expectBitwiseEqual(b, expected);
    M4 c = a;
    c.setbyproduct(c, c);
    expectBitwiseEqual(c, expected);
}

TEST(CMatrix4, InverseMatchesDoubleReference)
{
    std::mt19937 rng(11);
    int checked = 0;
    for (int n = 0; n < 300; ++n) {
        const M4 a = randomMatrix(rng);
        mathref::Mat ref;
        ASSERT_TRUE(mathref::invert(mathref::fromMatrix(a), ref));
        // Skip badly conditioned draws: float cannot be expected to match there.
        double norm = 0;
        for (double v : ref)
            norm = std::max(norm, std::fabs(v));
        // norm is the largest absolute element of the reference inverse; large values mean a
        // nearly singular matrix, where small rounding errors grow.
        if (norm > 50)
            continue;
        ++checked;
        M4 inv(M4::EM4CONST_NOTHING);
        ASSERT_TRUE(a.getInverse(inv));
        EXPECT_FALSE(inv.getDefinitelyIdentityMatrix());
        // The allowed error grows with the inverse: 5e-3 at the cutoff of 50, and never less than
        // 1e-4.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(inv[i], ref[i], 1e-4 * std::max(1.0, norm)) << n << " " << i;
        // A * A^-1 is the identity in either order.
        const mathref::Mat p = mathref::multiply(mathref::fromMatrix(a), mathref::fromMatrix(inv));
        // The product is formed in double, so the float multiplication adds no error of its own to
        // this check.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(p[i], i % 5 == 0 ? 1.0 : 0.0, 1e-3);
    }
    // Guards against the filter above discarding so many draws that the test proves little.
    EXPECT_GT(checked, 200);
}

TEST(CMatrix4, SingularInverseFailsAndLeavesOutputUntouched)
{
    M4 rankDeficient;
    for (int c = 0; c < 4; ++c) {
        rankDeficient(0, c) = float(c + 1);
        rankDeficient(1, c) = float(2 * (c + 1)); // row 1 = 2 x row 0
    }
    M4 nanMatrix;
    nanMatrix[6] = NAN;
    M4 infMatrix;
    infMatrix[0] = INFINITY;
    const M4 zero = [] {
        M4 z;
        for (int i = 0; i < 16; ++i)
            z[i] = 0.0f;
        return z;
    }();

    // A determinant of 1e-9 is not zero but still counts as singular, and NaN or infinite elements
    // must be refused as well.
    for (const M4& m : {tinyDeterminant(), rankDeficient, zero, nanMatrix, infMatrix}) {
        M4 out(M4::EM4CONST_NOTHING);
        // Sixteen distinct values, 42 to 57, so that even a partial write or a swap of elements
        // would show.
        for (int i = 0; i < 16; ++i)
            out[i] = 42.0f + i;
        out.setDefinitelyIdentityMatrix(false);
        EXPECT_FALSE(m.getInverse(out));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[i], 42.0f + i);

        M4 copy = m;
        EXPECT_FALSE(copy.makeInverse());
        // An unchanged NaN does not equal itself, so two NaNs in the same place are accepted as a
        // match.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(copy[i] == m[i] || (std::isnan(copy[i]) && std::isnan(m[i])));
    }
}

TEST(CMatrix4, InverseConstructionOfSingularMatrixIsZero)
{
    for (auto mode : {M4::EM4CONST_INVERSE, M4::EM4CONST_INVERSE_TRANSPOSED}) {
        // A constructor has no return value to report failure with, so a singular source yields an
        // unflagged matrix of zeros, where getInverse returns false and leaves its output alone.
        const M4 m(tinyDeterminant(), mode);
        EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], 0.0f) << mode << " " << i;
    }
}

TEST(CMatrix4, DeterminantJustAboveThresholdStillInverts)
{
    // det = 1e-6: well above 1e-8.
    M4 m;
    // Elements 10 and 15 stay 1, so the determinant is 1e-3 * 1e-3 = 1e-6, and the inverse holds 1
    // / 1e-3 = 1000 in the two scaled places.
    m[0] = m[5] = 1e-3f;
    M4 inv(M4::EM4CONST_NOTHING);
    ASSERT_TRUE(m.getInverse(inv));
    EXPECT_NEAR(inv[0], 1000.0f, 1e-2f);
    EXPECT_NEAR(inv[5], 1000.0f, 1e-2f);
    EXPECT_EQ(inv[10], 1.0f);
}

TEST(CMatrix4, InverseOfFlaggedIdentityIsFlaggedIdentity)
{
    // The output starts without a flag, so a flag found afterwards was set by getInverse.
    M4 out(M4::EM4CONST_NOTHING);
    ASSERT_TRUE(IdentityMatrix.getInverse(out));
    EXPECT_TRUE(out.getDefinitelyIdentityMatrix());
    expectBitwiseEqual(out, IdentityMatrix);
    EXPECT_TRUE(M4(IdentityMatrix, M4::EM4CONST_INVERSE).getDefinitelyIdentityMatrix());
    EXPECT_TRUE(M4(IdentityMatrix, M4::EM4CONST_INVERSE_TRANSPOSED).getDefinitelyIdentityMatrix());
}

TEST(CMatrix4, InverseAndTransposedConstructionModes)
{
    std::mt19937 rng(5);
    const M4 a = randomMatrix(rng);
    M4 inv(M4::EM4CONST_NOTHING);
    ASSERT_TRUE(a.getInverse(inv));

    // The constructor must give the same bits as getInverse, and the combined mode must be that
    // same inverse with rows and columns swapped.
    expectBitwiseEqual(M4(a, M4::EM4CONST_INVERSE), inv);
    const M4 it(a, M4::EM4CONST_INVERSE_TRANSPOSED);
    const M4 t(a, M4::EM4CONST_TRANSPOSED);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(it(r, c), inv(c, r));
            EXPECT_EQ(t(r, c), a(c, r));
        }
    expectBitwiseEqual(M4(a, M4::EM4CONST_COPY), a);
    // This mode ignores the source's elements and yields a flagged identity even from a random
    // matrix.
    EXPECT_TRUE(M4(a, M4::EM4CONST_IDENTITY).getDefinitelyIdentityMatrix());
}

TEST(CMatrix4, TransposeCopiesTheFlag)
{
    M4 out(M4::EM4CONST_NOTHING);
    IdentityMatrix.getTransposed(out);
    EXPECT_TRUE(out.getDefinitelyIdentityMatrix());
    std::mt19937 rng(2);
    M4 a = randomMatrix(rng);
    const M4 orig = a;
    // Source and destination are the same object. A plain element-by-element copy would overwrite
    // (0, 1) before it was read for (1, 0).
    a.getTransposed(a); // aliasing
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(a(r, c), orig(c, r));
    EXPECT_FALSE(a.getDefinitelyIdentityMatrix());
}

TEST(CMatrix4, TransformVect4UsesAllComponentsAndIgnoresFlag)
{
    M4 m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1);
    // Set after the loop, because each element write clears the flag.
    m.setDefinitelyIdentityMatrix(true); // a wrong flag must not be trusted here
    vector4df v(1, 2, 3, 4);
    // The sums come to 90, 100, 110 and 120. Honouring the flag would leave the vector at (1, 2,
    // 3, 4).
    m.transformVect(v);
    // row r: sum over c of M[4c + r] v[c]
    EXPECT_EQ(v.X, 1 * 1 + 5 * 2 + 9 * 3 + 13 * 4);
    EXPECT_EQ(v.Y, 2 * 1 + 6 * 2 + 10 * 3 + 14 * 4);
    EXPECT_EQ(v.Z, 3 * 1 + 7 * 2 + 11 * 3 + 15 * 4);
    EXPECT_EQ(v.W, 4 * 1 + 8 * 2 + 12 * 3 + 16 * 4);
}

TEST(CMatrix4, TransformsPointsAndDirections)
{
    M4 m = mathref::toMatrix(mathref::rotation(0, 0, mathref::kPi / 2));
    m.setTranslation(vector3df(5, 0, 0));
    vector3df p(1, 0, 0);
    // A quarter turn about Z takes (1, 0, 0) to (0, 1, 0), and the translation then gives (5, 1,
    // 0). rotateVect below applies the turn alone.
    m.transformVect(p);
    EXPECT_NEAR(p.X, 5.0f, 1e-6f);
    EXPECT_NEAR(p.Y, 1.0f, 1e-6f);
    vector3df d(1, 0, 0);
    m.rotateVect(d);
    EXPECT_NEAR(d.X, 0.0f, 1e-6f);
    EXPECT_NEAR(d.Y, 1.0f, 1e-6f);
}

TEST(CMatrix4, RotationDegreesSpecialCases)
{
    M4 m;
    // This is a turn of -90 degrees about Z, which must be reported as 270 because angles are kept
    // in [0, 360).
    m[0] = 0.0f;
    m[1] = -1.0f;
    m[4] = 1.0f;
    m[5] = 0.0f;
    const vector3df r = m.getRotationDegrees();
    EXPECT_FLOAT_EQ(r.X, 0.0f);
    EXPECT_FLOAT_EQ(r.Y, 0.0f);
    EXPECT_FLOAT_EQ(r.Z, 270.0f);

    // Y = 90 degrees: gimbal lock, X is reported as 0.
    M4 g;
    // With the cosine of Y at zero, X and Z turn about the same axis and only their combination is
    // determined, so one of them can be fixed at 0.
    g[0] = 0.0f;
    g[2] = -1.0f;
    g[8] = 1.0f;
    g[10] = 0.0f;
    const vector3df gr = g.getRotationDegrees();
    EXPECT_EQ(gr.X, 0.0f);
    EXPECT_NEAR(gr.Y, 90.0f, 1e-4f);

    // Slightly outside [-1, 1] through rounding: clamped, no NaN.
    M4 o = g;
    // The arcsine of a value beyond 1 is NaN, so one float step too far would spoil the angles
    // without the clamp.
    o[2] = -1.0000001f;
    const vector3df orr = o.getRotationDegrees();
    EXPECT_FALSE(std::isnan(orr.X) || std::isnan(orr.Y) || std::isnan(orr.Z));
    EXPECT_NEAR(orr.Y, 90.0f, 1e-4f);

    EXPECT_EQ(IdentityMatrix.getRotationDegrees(), vector3df(0, 0, 0));
}

TEST(CMatrix4, RotationDegreesRebuildTheSameRotation)
{
    // Includes exact and near gimbal lock (Y = +-90 degrees) where X and Z are not unique:
    // the angles are checked by rebuilding the rotation in double precision.
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> ang(-180.0, 180.0);
    const double ys[] = {-90.0, 90.0, -89.99, 89.999, 0.0, 45.0, -30.0};
    for (int n = 0; n < 300; ++n) {
        const double x = ang(rng), z = ang(rng);
        // The first 70 rounds go through the seven special angles ten times each; the rest draw Y
        // from -90 to 90 degrees.
        const double y = n < 70 ? ys[n % 7] : ang(rng) / 2.0;
        const mathref::Mat ref = mathref::rotation(x * mathref::kPi / 180, y * mathref::kPi / 180,
                                                   z * mathref::kPi / 180);
        const vector3df deg = mathref::toMatrix(ref).getRotationDegrees();
        for (float v : {deg.X, deg.Y, deg.Z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        const mathref::Mat back = mathref::rotation(deg.X * mathref::kPi / 180, deg.Y * mathref::kPi / 180,
                                                    deg.Z * mathref::kPi / 180);
        // The tolerance is loose because the sine is flat near 90 degrees: a float step of 6e-8
        // there corresponds to about 3.5e-4 radians.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(back[i], ref[i], 2e-3) << x << " " << y << " " << z << " element " << i;
    }
}

TEST(CMatrix4, RotationDegreesAreBelow360AfterRounding)
{
    // A tiny negative angle plus 360 rounds to 360 in float; it must read 0.
    M4 m;
    // The angle is about -6e-8 degrees, while floats just below 360 are some 3e-5 apart, so adding
    // 360 gives exactly 360.
    m[1] = -1e-9f;
    const vector3df r = m.getRotationDegrees();
    EXPECT_LT(r.Z, 360.0f);
    EXPECT_GE(r.Z, 0.0f);
}

TEST(CMatrix4, NewTakesCellsFromTheMatrixPool)
{
    M4* m = new M4(IdentityMatrix, M4::EM4CONST_COPY);
    EXPECT_TRUE(lumora::memory::Matrix4Pool().is_from(m));
    EXPECT_TRUE(m->getDefinitelyIdentityMatrix());
    delete m;

    // A matrix of doubles does not fit a cell and comes from the general heap.
    auto* d = new CMatrix4<double>();
    EXPECT_FALSE(lumora::memory::Matrix4Pool().is_from(d));
    EXPECT_EQ((*d)[15], 1.0);
    delete d;
}

TEST(CMatrix4, PoolIsSharedSafelyByThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Each thread allocates 2000 matrices and frees its oldest one on every third round,
            // 667 in all, so allocations and frees from four threads interleave and 1333 matrices
            // remain at the end.
            std::vector<M4*> live;
            for (int i = 0; i < 2000; ++i) {
                live.push_back(new M4());
                (*live.back())[12] = float(t);
                if (i % 3 == 0) {
                    delete live.front();
                    live.erase(live.begin());
                }
            }
            for (M4* m : live) {
                // Element 12 holds the owner's number. If the pool gave one cell to two threads at
                // once, one of them could find the other's number here.
                EXPECT_EQ((*m)[12], float(t));
                delete m;
            }
        });
    // Each thread must be joined before the vector goes away, since destroying a joinable
    // std::thread ends the program.
    for (auto& th : threads)
        th.join();
}
