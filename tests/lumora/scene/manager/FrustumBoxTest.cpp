// The culler's box test per culling type, against planes and the frustum's own box.
#include "lumora/scene/culling/ECullingTypes.h"
#include "lumora/scene/culling/SFrustumBoxTest.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::scene;

namespace {

// ---- the box test ----

// The planes bound the cube [-10, 10]^3 while the frustum's box is [-20, 20]^3, so the
// box-only type and the plane types disagree.
struct BoxFixture {
    // Normals point outwards, so a positive normal · point + D lies outside: for the right plane,
    // x = 12 gives 12 - 10 = 2. Keep the order, as the test receives a bare array and can tell the
    // planes apart only by position.
    core::plane3df Planes[6] = {
        core::plane3df(core::vector3df(0, 0, 1), -10),  // far
        core::plane3df(core::vector3df(0, 0, -1), -10), // near
        core::plane3df(core::vector3df(-1, 0, 0), -10), // left
        core::plane3df(core::vector3df(1, 0, 0), -10),  // right
        core::plane3df(core::vector3df(0, -1, 0), -10), // bottom
        core::plane3df(core::vector3df(0, 1, 0), -10),  // top
    };
    core::aabbox3df Box{-20, -20, -20, 20, 20, 20};
};

struct BoxCase {
    const char* name;
    core::aabbox3df box;
    // Expected answers for EAC_BOX, EAC_FRUSTUM_BOX, EAC_FRUSTUM_SPHERE and EAC_FRUSTUM_BOX_3, in
    // that order. The sphere column is ECR_INTERSECTING in every row, because this test neither
    // culls nor confirms that type.
    E_CULL_RESULT box1, frustumBox2, sphere3, frustumBox3Planes4;
};

class BoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTest, ResultPerCullingType)
{
    const BoxCase& c = GetParam();
    BoxFixture f;
    EXPECT_EQ(SFrustumBoxTest::test(c.box, f.Planes, f.Box, EAC_BOX), c.box1);
    EXPECT_EQ(SFrustumBoxTest::test(c.box, f.Planes, f.Box, EAC_FRUSTUM_BOX), c.frustumBox2);
    EXPECT_EQ(SFrustumBoxTest::test(c.box, f.Planes, f.Box, EAC_FRUSTUM_SPHERE), c.sphere3);
    EXPECT_EQ(SFrustumBoxTest::test(c.box, f.Planes, f.Box, EAC_FRUSTUM_BOX_3), c.frustumBox3Planes4);
}

// Touching counts as intersecting: a box from x = 10 to 11 has its near side at distance 10 - 10 =
// 0 from the right plane, which is not yet outside. The box from x = 15 to 25 splits the types: it
// crosses the frustum box's side at 20, but its nearest point is already 15 - 10 = 5 beyond the
// right plane. The enclosing box is cut by every plane, so no type may report it as inside.
INSTANTIATE_TEST_SUITE_P(
    Table, BoxTest,
    ::testing::Values(
        BoxCase{"WellInside", {0, 0, 0, 1, 1, 1}, ECR_INSIDE, ECR_INSIDE, ECR_INTERSECTING, ECR_INSIDE},
        BoxCase{"BeyondTheRightPlane", {12, 0, 0, 13, 1, 1}, ECR_INSIDE, ECR_OUTSIDE, ECR_INTERSECTING, ECR_OUTSIDE},
        BoxCase{"AboveTheTopPlaneWhichTheThreePlaneTestSkips",
                {0, 12, 0, 1, 13, 1}, ECR_INSIDE, ECR_OUTSIDE, ECR_INTERSECTING, ECR_INSIDE},
        BoxCase{"BeyondTheFarPlane", {0, 0, 12, 1, 1, 13}, ECR_INSIDE, ECR_OUTSIDE, ECR_INTERSECTING, ECR_OUTSIDE},
        BoxCase{"AcrossTheRightPlane", {5, 0, 0, 15, 1, 1}, ECR_INSIDE, ECR_INTERSECTING, ECR_INTERSECTING,
                ECR_INTERSECTING},
        BoxCase{"AcrossTheFrustumBox", {15, 0, 0, 25, 1, 1}, ECR_INTERSECTING, ECR_OUTSIDE, ECR_INTERSECTING,
                ECR_OUTSIDE},
        BoxCase{"FarAway", {30, 30, 30, 31, 31, 31}, ECR_OUTSIDE, ECR_OUTSIDE, ECR_INTERSECTING, ECR_OUTSIDE},
        BoxCase{"TouchingTheRightPlane", {10, 0, 0, 11, 1, 1}, ECR_INSIDE, ECR_INTERSECTING, ECR_INTERSECTING,
                ECR_INTERSECTING},
        BoxCase{"EnclosingTheWholeFrustum", {-30, -30, -30, 30, 30, 30}, ECR_INTERSECTING, ECR_INTERSECTING,
                ECR_INTERSECTING, ECR_INTERSECTING}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return vntest::CaseName(info.param.name); });

} // namespace
