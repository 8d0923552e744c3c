// Animation sets over generated databases: libraries, track merging, the mismatch rule,
// bindings, the packed value layout and the pose size limit.
#include "AnimationSetFixture.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace animtest {
namespace {

// Without nodes the database has no rest values to offer, so a library made from it can supply a
// track only through its own animations. Tests that need rest values pass nodes.
Db WithAnimations(std::vector<Anim> animations, std::vector<SceneNodeDesc> nodes = {})
{
    Db db = SceneOf(std::move(nodes));
    db.Animations = std::move(animations);
    db.DefaultClip = {"all", 0, 1000};
    return db;
}

Anim Position(const std::string& id, const std::string& target) { return KeyedAnimation(id, target, 1, 3, 0, 1); }
// Kind 5 carries four floats, 16 bytes per key; any other kind passed here gets a single float.
Anim Rotation(const std::string& id, const std::string& target, int kind = 5)
{
    return KeyedAnimation(id, target, kind, kind == 5 ? 4 : 1, 0, 1);
}

using SetTest = AnimationSetTest;

// The set recognises a database whether it arrives as an object, by name or as a copy, and returns
// the index of the library it already has.
TEST_F(SetTest, SameDatabaseTwiceIsOneLibrary)
{
    CColladaDatabase a = Open("a.lsdb", WithAnimations({Position("p", "n")}));
    ASSERT_TRUE(a.isLoaded());
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    EXPECT_EQ(set->addAnimationLibrary(a), 0);
    EXPECT_EQ(set->addAnimationLibrary("a.lsdb"), 0);
    EXPECT_EQ(set->addAnimationLibrary(CColladaDatabase(a)), 0);
    EXPECT_EQ(set->getLibraryCount(), 1);
}

// A failed load adds nothing and returns the unchanged count minus one: -1 for an empty set, but 1
// when two libraries are present. The sign alone therefore does not reveal the failure; the
// library count does.
TEST_F(SetTest, FailedUrlReturnsCountMinusOne)
{
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    EXPECT_EQ(set->addAnimationLibrary("missing.lsdb"), -1);
    EXPECT_EQ(set->getLibraryCount(), 0);
    set->addAnimationLibrary(Open("a.lsdb", WithAnimations({Position("p", "n")})));
    set->addAnimationLibrary(Open("b.lsdb", WithAnimations({Position("p", "m")})));
    EXPECT_EQ(set->addAnimationLibrary("missing.lsdb"), 1);
    EXPECT_EQ(set->getLibraryCount(), 2);
}

// Compiling without libraries succeeds and leaves every list empty, so callers need no special
// case for an empty set.
TEST_F(SetTest, EmptySetCompilesToNothing)
{
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    EXPECT_TRUE(set->compile());
    EXPECT_EQ(set->getTrackCount(), 0);
    EXPECT_TRUE(set->getValueSizes().empty());
    EXPECT_TRUE(set->getValueOffsets().empty());
    EXPECT_TRUE(set->getBindings().empty());
    EXPECT_TRUE(set->getLengths().empty());
}

// Which channels of two libraries become one track.
struct MergeCase {
    const char* name;
    Anim first;
    Anim second;
    int tracks;
};

// Target and kind are the same for every morph animation made here, which leaves the sub-index as
// the one property that can separate two tracks.
Anim Morph(const std::string& id, std::uint8_t sub)
{
    Anim a = KeyedAnimation(id, "morph", 18, 1, 0, 1);
    a.SubIndex = sub;
    return a;
}
// As with Morph, target and kind are fixed, so the parameter name decides whether two animations
// share a track.
Anim Parameter(const std::string& id, const std::string& name)
{
    Anim a = KeyedAnimation(id, "mat", 114, 4, 0, 1);
    a.Parameter = name;
    return a;
}

// Puts one animation in each of two libraries and counts the tracks. One track means the set
// treats both as the same property of the same target; two means it keeps them apart.
class SetMergeTest : public AnimationSetTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(SetMergeTest, TracksByProperty)
{
    const MergeCase& c = GetParam();
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    // The databases have no nodes, so in the two-track cases neither library can supply the
    // other's track. Dropping mismatches would remove those tracks and hide whether the channels
    // had been merged.
    set->setMismatchBehavior(EMB_KEEP_CHANNEL);
    set->addAnimationLibrary(Open("a.lsdb", WithAnimations({c.first})));
    set->addAnimationLibrary(Open("b.lsdb", WithAnimations({c.second})));
    ASSERT_TRUE(set->compile());
    EXPECT_EQ(set->getTrackCount(), c.tracks);
    if (c.tracks == 1) {
        // Both libraries play their own animation on the shared track.
        EXPECT_EQ(set->getBinding(0, 0).kind, CAnimationSet::EBK_ANIMATION);
        EXPECT_EQ(set->getBinding(1, 0).kind, CAnimationSet::EBK_ANIMATION);
        EXPECT_NE(set->getBinding(0, 0).data, set->getBinding(1, 0).data);
    }
}

// Kinds need not be equal to merge: rotation kinds 5 and 6 share a track, and so do a whole
// position (kind 1, three floats) and a single component (kind 2, one float). Position and scale
// on one node stay separate.
INSTANTIATE_TEST_SUITE_P(
    Merge, SetMergeTest,
    ::testing::Values(MergeCase{"same_rotation", Rotation("r", "n"), Rotation("r", "n"), 1},
                      MergeCase{"compatible_rotation_kind", Rotation("r", "n"), Rotation("r", "n", 6), 1},
                      MergeCase{"position_and_component", Position("p", "n"), KeyedAnimation("x", "n", 2, 1, 0, 1), 1},
                      MergeCase{"rotation_other_node", Rotation("r", "n"), Rotation("r", "m"), 2},
                      MergeCase{"position_and_scale", Position("p", "n"), KeyedAnimation("s", "n", 10, 3, 0, 1), 2},
                      MergeCase{"morph_same_sub", Morph("w", 1), Morph("w", 1), 1},
                      MergeCase{"morph_other_sub", Morph("w", 0), Morph("w", 1), 2},
                      MergeCase{"parameter_same_name", Parameter("m", "diffuse"), Parameter("m", "diffuse"), 1},
                      MergeCase{"parameter_other_name", Parameter("m", "diffuse"), Parameter("m", "specular"), 2}),
    [](const auto& info) { return vntest::CaseName(info.param.name); });

// Both libraries animate "n", so that track survives either way. For "m" the first library has
// neither an animation nor a node to take a rest value from, and the behavior setting decides
// whether the track exists.
TEST_F(SetTest, MismatchDropsOrKeepsAChannelOneLibraryCannotSupply)
{
    // The second library animates "m", which the first neither animates nor holds.
    for (E_MISMATCH_BEHAVIOR behavior : {EMB_DROP_CHANNEL, EMB_KEEP_CHANNEL}) {
        SCOPED_TRACE(behavior);
        boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
        set->setMismatchBehavior(behavior);
        set->addAnimationLibrary(Open("a.lsdb", WithAnimations({Position("p", "n")}, {NodeDesc("n")})));
        set->addAnimationLibrary(
            Open("b.lsdb", WithAnimations({Position("p", "n"), Position("q", "m")}, {NodeDesc("n"), NodeDesc("m")})));
        ASSERT_TRUE(set->compile());
        if (behavior == EMB_DROP_CHANNEL) {
            ASSERT_EQ(set->getTrackCount(), 1);
            EXPECT_STREQ(set->getTargetName(0), "n");
        } else {
            ASSERT_EQ(set->getTrackCount(), 2);
            EXPECT_STREQ(set->getTargetName(1), "m");
            // The arguments are library, then track. A kept track that a library cannot supply is
            // bound as EBK_NONE with null data, so whoever reads bindings has to check the kind
            // before the data.
            EXPECT_EQ(set->getBinding(0, 1).kind, CAnimationSet::EBK_NONE);
            EXPECT_EQ(set->getBinding(0, 1).data, nullptr);
            EXPECT_EQ(set->getBinding(1, 1).kind, CAnimationSet::EBK_ANIMATION);
        }
    }
}

// Each library animates one node and merely holds the other. Because a node's rest value can stand
// in for an animation, neither track is a mismatch and both stay without changing the mismatch
// behavior.
TEST_F(SetTest, RestValueOfANodeTheLibraryDoesNotAnimate)
{
    SceneNodeDesc m = NodeDesc("m");
    m.Position[0] = 7;
    m.Position[1] = 8;
    m.Position[2] = 9;
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    set->addAnimationLibrary(Open("a.lsdb", WithAnimations({Position("p", "n")}, {NodeDesc("n"), m})));
    set->addAnimationLibrary(Open("b.lsdb", WithAnimations({Position("q", "m")}, {NodeDesc("m"), NodeDesc("n")})));
    ASSERT_TRUE(set->compile());
    ASSERT_EQ(set->getTrackCount(), 2);
    // Track 1 is "m", first seen in the second library. Library 0 does not animate it, so its
    // binding points at the rest position 7, 8, 9 of its own node record.
    const CAnimationSet::SBinding& rest = set->getBinding(0, 1);
    ASSERT_EQ(rest.kind, CAnimationSet::EBK_CONSTANT);
    float value[3];
    std::memcpy(value, rest.data, sizeof value);
    EXPECT_EQ(value[0], 7.0f);
    EXPECT_EQ(value[2], 9.0f);
    EXPECT_EQ(set->getBinding(1, 0).kind, CAnimationSet::EBK_CONSTANT);
    EXPECT_EQ(set->getBinding(1, 1).kind, CAnimationSet::EBK_ANIMATION);
}

// Values are packed in track order without gaps, so each offset is the sum of the sizes before it:
// 0, then 12, then 12 + 16 = 28, and the pose ends at 28 + 4 = 32.
TEST_F(SetTest, LayoutAndTimes)
{
    Db first = WithAnimations({Position("p", "n"), Rotation("r", "n"), Morph("w", 0)}, {NodeDesc("n")});
    // The start and end times come from this clip, one entry per library, and the length is their
    // difference: 1600 - 100 = 1500.
    first.DefaultClip = {"all", 100, 1600};
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    set->setMismatchBehavior(EMB_KEEP_CHANNEL);
    set->addAnimationLibrary(Open("a.lsdb", first));
    ASSERT_TRUE(set->compile());
    ASSERT_EQ(set->getTrackCount(), 3);
    EXPECT_EQ(set->getValueSizes(), (std::vector<std::uint8_t>{12, 16, 4}));
    EXPECT_EQ(set->getValueOffsets(), (std::vector<std::uint16_t>{0, 12, 28}));
    EXPECT_EQ(set->getPoseSize(), 32u);
    EXPECT_EQ(set->getStartTimes(), (std::vector<float>{100}));
    EXPECT_EQ(set->getEndTimes(), (std::vector<float>{1600}));
    EXPECT_EQ(set->getLengths(), (std::vector<float>{1500}));
}

// addAnimation returns the track index, or -1 when the animation cannot become a track. The
// refused kind 31 uses up no index, so the position that follows it still gets track 0.
TEST_F(SetTest, AnimationWithoutApplicatorIsNoTrack)
{
    Anim unknown = KeyedAnimation("u", "n", 31, 1, 0, 1);
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    CColladaDatabase a = Open("a.lsdb", WithAnimations({unknown, Position("p", "n")}, {NodeDesc("n")}));
    set->addAnimationLibrary(a);
    EXPECT_EQ(set->addAnimation(a.getAnimation(0)), -1);
    EXPECT_EQ(set->addAnimation(a.getAnimation(1)), 0);
    EXPECT_EQ(set->addAnimation(a.getAnimation(1)), 0) << "found, not added twice";
    // A valid record, but one that lies in no database of the set, so the set has no library to
    // bind it to.
    static const SAnimation stray{};
    EXPECT_EQ(set->addAnimation(&stray), -1) << "a record of no library";
    EXPECT_EQ(set->addAnimation(nullptr), -1);
}

// Sizes are 8-bit and offsets 16-bit: a pose past 65535 bytes is refused whole.
struct PoseCase {
    const char* name;
    int rotations; // 16 bytes each
    bool accepted;
};

// Builds a pose of the given number of rotations to test both sides of the size limit.
class SetPoseTest : public AnimationSetTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(SetPoseTest, PoseLimit)
{
    const PoseCase& c = GetParam();
    std::vector<Anim> animations;
    // Every rotation gets its own target, because rotations of one node would merge into one track
    // and the pose would not grow.
    for (int i = 0; i < c.rotations; ++i)
        animations.push_back(Rotation("r" + std::to_string(i), "n" + std::to_string(i)));
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    set->setMismatchBehavior(EMB_KEEP_CHANNEL);
    set->addAnimationLibrary(Open("big.lsdb", WithAnimations(std::move(animations))));
    EXPECT_EQ(set->compile(), c.accepted);
    if (c.accepted) {
        ASSERT_EQ(set->getTrackCount(), c.rotations);
        EXPECT_EQ(set->getValueOffsets().back(), 16 * (c.rotations - 1));
        EXPECT_EQ(set->getPoseSize(), 16u * static_cast<unsigned>(c.rotations));
    } else {
        // A refused compile leaves no partial layout behind: tracks, offsets and bindings are all
        // empty, and the reason goes to the log as an error.
        EXPECT_EQ(set->getTrackCount(), 0);
        EXPECT_TRUE(set->getValueOffsets().empty());
        EXPECT_TRUE(set->getBindings().empty());
        EXPECT_TRUE(Log->has(ELL_ERROR, "does not fit"));
    }
}

// 4095 rotations take 4095 * 16 = 65520 bytes, within 65535; one more makes 65536. The last offset
// would then be 65520 and still fit 16 bits, so it is the total size, not an offset, that causes
// the refusal.
INSTANTIATE_TEST_SUITE_P(Pose, SetPoseTest,
                         ::testing::Values(PoseCase{"largest_pose_fits", 4095, true},
                                           PoseCase{"one_track_more_is_refused", 4096, false}),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

} // namespace
} // namespace animtest
