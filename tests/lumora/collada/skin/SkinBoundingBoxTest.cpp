#include "lumora/collada/skin/SkinBoundingBox.h"
#include "lumora/core/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lumora;
using namespace lumora::collada;

namespace {

void expectBox(const core::aabbox3d<float>& box, float x0, float y0, float z0, float x1, float y1, float z1)
{
    EXPECT_NEAR(box.MinEdge.X, x0, 1e-4f);
    EXPECT_NEAR(box.MinEdge.Y, y0, 1e-4f);
    EXPECT_NEAR(box.MinEdge.Z, z0, 1e-4f);
    EXPECT_NEAR(box.MaxEdge.X, x1, 1e-4f);
    EXPECT_NEAR(box.MaxEdge.Y, y1, 1e-4f);
    EXPECT_NEAR(box.MaxEdge.Z, z1, 1e-4f);
}

// A joint turned 45 degrees about z: the box of a unit cube must hold all eight turned corners,
// which two opposite corners alone do not give.
TEST(SkinBoundingBox, HoldsEveryCornerOfARotatedJointBox)
{
    const float boxes[6] = {0, 0, 0, 1, 1, 1};
    SSkinData skin;
    skin.JointCount = 1;
    skin.JointBoxes = boxes;
    core::matrix4 joint;
    const float c = std::sqrt(0.5f);
    joint[0] = c, joint[1] = c;   // x axis to (c, c)
    joint[4] = -c, joint[5] = c;  // y axis to (-c, c)
    joint[12] = 10.0f;
    SSkinCache cache;
    cache.Joints = {&joint};
    const core::aabbox3d<float> box = computeSkinBoundingBox(skin, cache);
    // Corners (1,0) -> (c,c), (0,1) -> (-c,c), (1,1) -> (0, 2c).
    expectBox(box, 10.0f - c, 0.0f, 0.0f, 10.0f + c, 2 * c, 1.0f);
}

TEST(SkinBoundingBox, AnIdentityJointAddsItsBoxUnchangedAndMissingJointsNothing)
{
    const float boxes[12] = {-1, -2, -3, 1, 2, 3, 50, 50, 50, 60, 60, 60};
    SSkinData skin;
    skin.JointCount = 2;
    skin.JointBoxes = boxes;
    core::matrix4 identity;
    SSkinCache cache;
    cache.Joints = {&identity, nullptr};
    expectBox(computeSkinBoundingBox(skin, cache), -1, -2, -3, 1, 2, 3);
}

// Without joint boxes every joint's position counts, past the 255th too.
TEST(SkinBoundingBox, CountsEveryJointOfALargeSkin)
{
    const std::uint32_t joints = 256;
    std::vector<core::matrix4> matrices(joints);
    SSkinData skin;
    skin.JointCount = joints;
    SSkinCache cache;
    for (std::uint32_t j = 0; j < joints; ++j) {
        matrices[j][12] = static_cast<float>(j);
        cache.Joints.push_back(&matrices[j]);
    }
    expectBox(computeSkinBoundingBox(skin, cache), 0, 0, 0, 255, 0, 0);
}

TEST(SkinBoundingBox, IsEmptyWithoutJoints)
{
    SSkinData skin;
    SSkinCache cache;
    const core::aabbox3d<float> box = computeSkinBoundingBox(skin, cache);
    EXPECT_GT(box.MinEdge.X, box.MaxEdge.X);
}

} // namespace
