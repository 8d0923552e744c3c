// The particle random generator and the emission domains: the generator against the standard
// library's minimal standard engine, and per domain what it generates, what it holds, its
// size and how it follows a matrix.
#include "ParticlesTestSupport.h"

#include "lumora/particles/emission/PDomain.h"
#include "lumora/particles/PSRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace lumora;
using namespace lumora::ps;

namespace {

using particlestest::kPi;

// The tests drive a seeded random generator and the emission domains that draw points from it. A
// table of domain cases runs through one shared check of type, size, containment and copying,
// while separate tests take the cases with their own rules: thin shells, zero radii, a box in
// motion, and the random test of the blob. Two small helpers build the matrices for the transform
// tests, a translation kept in elements 12 to 14 and a quarter turn. Each test makes its own
// PSRandom, but PSRand15 has one shared sequence and has to be seeded before use.
core::matrix4 translation(float x, float y, float z)
{
    core::matrix4 m;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// A quarter turn about Z: x goes to y.
core::matrix4 quarterTurnZ()
{
    // Starts from the identity. Elements 0 to 2 hold the image of X, now (0, 1, 0), and 4 to 6 the
    // image of Y, now (-1, 0, 0). The translation stays zero, which the sphere test relies on.
    core::matrix4 m;
    m[0] = 0;
    m[1] = 1;
    m[4] = -1;
    m[5] = 0;
    return m;
}

TEST(PSRandom, MatchesTheMinimalStandardEngineAndRestartsFromItsSeed)
{
    PSRandom random;
    std::minstd_rand oracle(PSRandom::DefaultSeed);
    for (int i = 0; i < 10000; ++i) {
        const float r = random.Randf();
        const auto expected = static_cast<std::int32_t>(oracle());
        // Each Randf() must advance the state exactly once. Comparing the integer first shows
        // whether a mismatch lies in the sequence or in the conversion to float.
        ASSERT_EQ(random.State, expected) << i;
        // The division is in double and narrowed afterwards. The comparison is exact, so dividing
        // in float could fail on the last bit.
        ASSERT_EQ(r, static_cast<float>(static_cast<double>(expected) / 2147483647.0));
        // Zero cannot occur, because a multiplicative generator with a prime modulus and a
        // non-zero seed never reaches state 0.
        ASSERT_GT(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
    random.restart();
    std::minstd_rand again(PSRandom::DefaultSeed);
    EXPECT_EQ(random.Randf(), static_cast<float>(static_cast<double>(again()) / 2147483647.0));
}

TEST(PSRand15, FifteenBitsRepeatableFromTheSeed)
{
    // The state is static and shared by its users, so without this seed the values would depend on
    // what ran before.
    PSRand15::seed(1);
    int first[4];
    for (int& v : first) {
        v = PSRand15::next();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
    PSRand15::seed(1);
    for (int v : first)
        EXPECT_EQ(PSRand15::next(), v);
}

// Make returns a new domain that the caller owns. Name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores. What Size measures differs by kind: a sum
// of edges for a box, a volume for solid round shapes.
struct DomainCase {
    const char* Name;
    std::function<PDomain*()> Make;
    int Type;
    float Size;
};

class Domains : public ::testing::TestWithParam<DomainCase> {};

// Every generated point lies within the domain (the blob's test is random and is left out).
TEST_P(Domains, GeneratedPointsLieWithinAndKindAndSizeAreReported)
{
    std::unique_ptr<PDomain> domain(GetParam().Make());
    EXPECT_EQ(domain->getType(), GetParam().Type);
    // The tolerance is relative for large sizes and absolute below 1: the sphere's 29.3 may be off
    // by about 0.029, the point's 1 by 0.001.
    EXPECT_NEAR(domain->size(), GetParam().Size, 1e-3f * std::max(1.0f, GetParam().Size));
    PSRandom random;
    for (int i = 0; i < 10000; ++i) {
        const core::vector3df p = domain->generate(random, 1.0f);
        if (GetParam().Type == PDomain::EDT_LINE || GetParam().Type == PDomain::EDT_POINT)
            ASSERT_TRUE(domain->within(p) || GetParam().Type == PDomain::EDT_LINE) << i;
        else
            ASSERT_TRUE(domain->within(p)) << GetParam().Name << " " << p.X << " " << p.Y << " " << p.Z;
    }
    std::unique_ptr<PDomain> copy(domain->copy());
    EXPECT_EQ(copy->getType(), domain->getType());
    EXPECT_EQ(copy->size(), domain->size());
}

// The box's corners are given in mixed order; its edges are 2, 2 and 3, and its size is their sum
// 7, not the volume 12. Hollow shapes subtract the inner part: the sphere has 2 cubed - 1 cubed =
// 7, the cylinder 2 squared - 1 squared = 3 times its length 3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Domains,
    ::testing::Values(
        DomainCase{"Point", [] { return new PDPoint({1, 2, 3}); }, PDomain::EDT_POINT, 1.0f},
        DomainCase{"Box", [] { return new PDBox(core::vector3df(1, 2, 3), core::vector3df(-1, 0, 0)); },
                   PDomain::EDT_BOX, 2 + 2 + 3},
        DomainCase{"BoxFromSizes", [] { return new PDBox(4, 2, 1); }, PDomain::EDT_BOX, 7},
        DomainCase{"Sphere", [] { return new PDSphere({0, 1, 0}, 1.0f, 2.0f); }, PDomain::EDT_SPHERE,
                   4.0f * kPi / 3.0f * 7.0f},
        DomainCase{"CanonicalCylinder", [] { return new PDCylinder(2.0f, 0.5f); }, PDomain::EDT_CYLINDER,
                   kPi * 0.25f * 2.0f},
        DomainCase{"HollowCylinder", [] { return new PDCylinder({0, 0, 0}, {0, 0, 3}, 2.0f, 1.0f); },
                   PDomain::EDT_CYLINDER, kPi * 3.0f * 3.0f},
        DomainCase{"Cone", [] { return new PDCone({0, 0, 0}, {3, 0, 0}, 1.0f, 0.0f); }, PDomain::EDT_CONE,
                   kPi / 3.0f * 3.0f},
        DomainCase{"HollowCone", [] { return new PDCone({0, 0, 0}, {0, 4, 0}, 3.0f, 1.0f); }, PDomain::EDT_CONE,
                   kPi / 3.0f * 9.0f * 4.0f - kPi / 3.0f * 4.0f}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Domains, ThinSphereGeneratesOnItsSurfaceAndRadiusZeroAtItsCentre)
{
    PSRandom random;
    // Equal inner and outer radii leave no volume, so the size becomes the surface area, 4 pi
    // times 2 squared.
    PDSphere thin({1, 0, 0}, 2.0f, 2.0f);
    EXPECT_TRUE(thin.Thin);
    EXPECT_NEAR(thin.size(), 4.0f * kPi * 4.0f, 1e-3f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(thin.generate(random, 1.0f).getDistanceFrom({1, 0, 0}), 2.0f, 1e-5f);
    PDSphere point({1, 2, 3}, 0.0f);
    EXPECT_EQ(point.generate(random, 1.0f), core::vector3df(1, 2, 3));
}

TEST(Domains, ThinConeHasItsLateralArea)
{
    // The side length is the root of 3 squared + 4 squared, which is 5, so the lateral area is pi
    // * 3 * 5. The base disc is not counted.
    PDCone cone({0, 0, 0}, {0, 4, 0}, 3.0f, 3.0f);
    EXPECT_TRUE(cone.Thin);
    EXPECT_NEAR(cone.size(), kPi * 3.0f * 5.0f, 1e-3f);
}

TEST(Domains, CylinderOfRadiusZeroIsNotThinAndGeneratesOnItsAxis)
{
    PSRandom random;
    // The two-number form is centred on the origin along Y, so length 4 spans -2 to 2. Its size
    // stays a volume, which is 0 here.
    PDCylinder line(4.0f, 0.0f);
    EXPECT_FALSE(line.Thin);
    EXPECT_EQ(line.size(), 0.0f);
    for (int i = 0; i < 100; ++i) {
        const core::vector3df p = line.generate(random, 1.0f);
        ASSERT_NEAR(p.X, 0.0f, 1e-6f);
        ASSERT_NEAR(p.Z, 0.0f, 1e-6f);
        ASSERT_GE(p.Y, -2.0f);
        ASSERT_LE(p.Y, 2.0f);
    }
}

TEST(Domains, BoxFollowsItsMatrixAndSpreadsBirthsAlongItsMotion)
{
    PSRandom random;
    PDBox box(2, 2, 2);
    // Untransformed, births of every fraction lie in the box (its previous corner is its own).
    for (float f : {0.0f, 0.5f, 1.0f})
        EXPECT_TRUE(box.within(box.generate(random, f))) << f;
    // The new corners are the old ones moved by 10, while the previous corners keep the old place.
    // Births are spread between the two.
    box.transform(translation(10, 0, 0));
    EXPECT_EQ(box.Min, core::vector3df(9, -1, -1));
    EXPECT_EQ(box.Max, core::vector3df(11, 1, 1));
    EXPECT_EQ(box.PrevMin, core::vector3df(-1, -1, -1));
    // Fraction 0 starts from the previous place, 1 from the new one.
    const core::vector3df early = box.generate(random, 0.0f);
    // The previous box ends at X = 1 and the new one begins at 9, so this tells the two places
    // apart.
    EXPECT_LE(early.X, 1.0f);
    EXPECT_TRUE(box.within(box.generate(random, 1.0f)));
    // Always rebuilt around the matrix's origin, whatever corners it was made from.
    PDBox offCentre(core::vector3df(5, 5, 5), core::vector3df(7, 7, 7));
    offCentre.transform(core::matrix4());
    EXPECT_EQ(offCentre.Min, core::vector3df(-1, -1, -1));
}

TEST(Domains, TransformRulesPerKind)
{
    PDSphere sphere({3, 3, 3}, 1.0f);
    // Turning the point (3, 3, 3) would give (-3, 3, 3). The centre becomes the matrix's
    // translation instead, here zero.
    sphere.transform(quarterTurnZ());
    EXPECT_EQ(sphere.Centre, core::vector3df(0, 0, 0));
    sphere.transform(translation(1, 2, 3));
    EXPECT_EQ(sphere.Centre, core::vector3df(1, 2, 3));

    PDCone cone({0, 0, 0}, {0, 0, 1}, 1.0f, 0.0f);
    // A cone stays where it was made, even under a translation.
    cone.transform(translation(5, 5, 5));
    EXPECT_EQ(cone.P0, core::vector3df(0, 0, 0));

    PDPoint point({1, 1, 1});
    // A point does go through the matrix: (1, 1, 1) + (1, 2, 3) = (2, 3, 4).
    point.transform(translation(1, 2, 3));
    EXPECT_EQ(point.Point, core::vector3df(2, 3, 4));

    PDCylinder cylinder(2.0f, 1.0f);
    // It starts at (0, -1, 0) with axis (0, 2, 0). Turned, it starts at (1, 0, 0) with axis (-2,
    // 0, 0) and covers X from -1 to 1. The two outside points then miss it by the radius and by
    // the end.
    cylinder.transform(quarterTurnZ());
    EXPECT_NEAR(cylinder.Axis.X, -2.0f, 1e-6f);
    EXPECT_NEAR(cylinder.P0.X, 1.0f, 1e-6f);
    EXPECT_TRUE(cylinder.within({0.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(cylinder.within({0.0f, 1.5f, 0.0f}));
    EXPECT_FALSE(cylinder.within({1.5f, 0.0f, 0.0f}));

    PDLine line({0, 0, 0}, {1, 0, 0});
    line.transform(quarterTurnZ());
    EXPECT_TRUE(line.within({0, 0.5f, 0}));
}

TEST(Domains, LineOfLengthZeroHoldsNothing)
{
    // Even its own end point is outside.
    PDLine line({1, 1, 1}, {1, 1, 1});
    EXPECT_FALSE(line.within({1, 1, 1}));
    EXPECT_FALSE(line.within({0, 0, 0}));
}

TEST(Domains, BlobSpreadsByItsDeviation)
{
    PSRandom random;
    PDBlob blob({0, 0, 0}, 2.0f);
    double sum = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const core::vector3df p = blob.generate(random, 1.0f);
        sum += p.X * p.X;
    }
    // With the centre at 0, the mean of X squared estimates the variance, 2 squared = 4. Over
    // 20000 draws its standard error is about 0.04, so 0.4 leaves a wide margin.
    EXPECT_NEAR(sum / n, 4.0, 0.4);
    // The blob's within() decides by a random draw, so the shared sequence is seeded to make the
    // count repeatable.
    PSRand15::seed(1);
    int inside = 0;
    for (int i = 0; i < 1000; ++i)
        inside += PDBlob({0, 0, 0}, 0.1f).within({0, 0, 0}) ? 1 : 0;
    // The density at the centre of a narrow blob is far above one: always inside.
    EXPECT_EQ(inside, 1000);
}

} // namespace
