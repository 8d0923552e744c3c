// Which channel kinds address one property and may share a track.
#include "lumora/collada/animation/ISceneNodeAnimatorChannelType.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using lumora::collada::detail::ISceneNodeAnimatorChannelType;

// Two channel kinds and whether they may share a track. The order of a and b carries no meaning,
// since the test asks the question both ways round.
struct Pair {
    const char* name;
    int a, b;
    bool compatible;
};

// The rows probe members and borders of the groups. A kind inside the table is compatible with
// itself, even kind 0, but 120 against 120 is false because it lies outside the table, and a
// negative kind must be refused rather than used as an index.
const Pair kPairs[] = {
    {"PositionAndItsZ", 1, 4, true},     {"PositionZAndScale", 4, 10, false},
    {"QuaternionAndAngle", 5, 9, true},  {"RotationAndScale", 9, 10, false},
    {"ScaleComponents", 11, 13, true},   {"TextureTransformEnds", 115, 119, true},
    {"MaterialParameterSelf", 114, 114, true}, {"MaterialParameterAndTransform", 114, 115, false},
    {"KindZeroSelf", 0, 0, true},        {"KindZeroAndPosition", 0, 1, false},
    {"GroupOfFive", 25, 29, true},       {"AcrossGroupsOfFive", 103, 104, false},
    {"ParticleKindsApart", 59, 60, false}, {"OutsideTheTable", 120, 120, false},
    {"Negative", -1, 1, false},
};

class Compatibility : public ::testing::TestWithParam<Pair> {};

TEST_P(Compatibility, FollowsTheGroups)
{
    const Pair& p = GetParam();
    EXPECT_EQ(ISceneNodeAnimatorChannelType::compatible(p.a, p.b), p.compatible);
    EXPECT_EQ(ISceneNodeAnimatorChannelType::compatible(p.b, p.a), p.compatible);
}

INSTANTIATE_TEST_SUITE_P(Cases, Compatibility, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(Compatibility, TableIsSymmetricAndReflexive)
{
    // Row a is a bit set in which bit b says that kinds a and b are compatible.
    const auto* table = ISceneNodeAnimatorChannelType::CompatibilityTable;
    // Fatal, because the loops below index the table directly.
    ASSERT_NE(table, nullptr);
    int pairs = 0;
    for (int a = 0; a < ISceneNodeAnimatorChannelType::KindCount; ++a) {
        EXPECT_TRUE(table[a].test(static_cast<std::size_t>(a))) << a;
        for (int b = 0; b < ISceneNodeAnimatorChannelType::KindCount; ++b) {
            EXPECT_EQ(table[a].test(static_cast<std::size_t>(b)), table[b].test(static_cast<std::size_t>(a)));
            // The comparison yields 0 or 1 and is added as a number. Leaving out a == b keeps the
            // diagonal, already checked above, out of the total.
            pairs += a != b && table[a].test(static_cast<std::size_t>(b));
        }
    }
    // Ordered pairs of distinct kinds: groups of 4, 5, 4 and five groups of 5.
    EXPECT_EQ(pairs, 4 * 3 + 5 * 4 + 4 * 3 + 5 * (5 * 4));
}

} // namespace
