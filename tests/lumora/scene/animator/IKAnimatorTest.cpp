/*
 * Checks the inverse-kinematics animator, which turns the joints of a bone chain so that its tip
 * reaches a target. A test builds a skeleton, asks its animator for a solver on a tip bone, gives
 * that solver a target, weight and limits, and then calls animateNode, which solves and writes the
 * bone rotations. World positions are read back afterwards to judge the result. A solver has no
 * effect until its weight is raised above zero, so the tests that expect movement set it first.
 */
#include "lumora/scene/node/NodeTestSupport.h"

#include "lumora/scene/animator/CIKSolver.h"
#include "lumora/scene/animator/CSceneNodeAnimatorCCDIK.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::scene;
using core::quaternion;
using core::vector3df;
using nodetest::makeNode;
using nodetest::TestNode;

namespace {

using IKPtr = boost::intrusive_ptr<CSceneNodeAnimatorCCDIK>;
using SolverPtr = boost::intrusive_ptr<CIKSolver>;

// skeleton -> b0 -> b1 -> ... -> b<count-1>, each one unit above its parent along +Y.
struct Skeleton {
    // The bend goes on each bone but b0, so b0 keeps the identity rotation. Unbent, five bones put
    // the tip at (0, 4, 0).
    explicit Skeleton(int count, const quaternion& bend = quaternion())
    {
        Root = makeNode("skeleton");
        ISceneNode* parent = Root.get();
        for (int i = 0; i < count; ++i) {
            auto bone = makeNode(("b" + std::to_string(i)).c_str());
            bone->setPosition(i == 0 ? vector3df(0, 0, 0) : vector3df(0, 1, 0));
            if (i > 0)
                bone->setRotation(bend);
            parent->addChild(bone);
            Bones.push_back(bone);
            parent = bone.get();
        }
        // Positions and rotations above are local; tip() reads world positions, so these must be
        // computed once the whole chain is linked.
        Root->updateAbsolutePosition(true);
        Animator = new CSceneNodeAnimatorCCDIK(Root);
    }
    ~Skeleton()
    {
        // Solvers link back to their animator, so the links are cut here before the pointers are
        // released. A test may already have removed them, so a second call has to be harmless.
        Animator->removeIKSolvers();
    }
    vector3df tip() const { return Bones.back()->getAbsolutePosition(); }

    boost::intrusive_ptr<TestNode> Root;
    std::vector<boost::intrusive_ptr<TestNode>> Bones;
    IKPtr Animator;
};

// A little bent, as animated skeletons are: a straight chain pointing past its target has
// every joint aligned with it and cannot fold.
const quaternion Bend(0.1f, 0.05f, -0.15f);

float rotationAngle(const quaternion& q)
{
    // q and -q are the same rotation, hence the absolute value: W = -1 gives an angle of 0, not a
    // full turn. The cap at 1 keeps a W rounded slightly above it from making acos return NaN.
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.W)));
}

// One solve: where the tip should go, which end of the chain the solver starts from, whether the
// target is a node or a plain point, and the bend of the starting pose.
struct ReachCase {
    const char* name;
    vector3df target;
    bool fromTail;
    bool targetNode;
    quaternion bend;
};

class CCDReach : public testing::TestWithParam<ReachCase> {};

TEST_P(CCDReach, FourBoneChainReachesAReachableTarget)
{
    const ReachCase& c = GetParam();
    // b4 is the tip, b0 the unturned base.
    Skeleton s(5, c.bend);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    // The count leaves out the tip: b3, b2, b1 and the base b0 make four.
    ASSERT_EQ(solver->getBoneCount(), 4);
    solver->setPrecision(0.01f);
    solver->setMaxIterations(30);
    solver->setStartFromTail(c.fromTail);
    solver->setWeight(1.0f, 0.0f);
    boost::intrusive_ptr<TestNode> target = makeNode("target");
    if (c.targetNode) {
        target->setPosition(c.target);
        // The target node's world position has to be current before the solve; it has no parent,
        // so it equals the local one.
        target->updateAbsolutePosition(false);
        solver->setTarget(target);
    } else {
        solver->setTarget(c.target);
    }
    // No node is passed, because the animator works on the skeleton it was constructed with.
    s.Animator->animateNode(nullptr, 16.0f);
    // The limit is the solver's precision of 0.01 plus 0.001 for rounding.
    EXPECT_LE(s.tip().getDistanceFrom(c.target), 0.011f) << s.tip().X << " " << s.tip().Y << " " << s.tip().Z;
    // The base never turns; bone lengths are kept.
    EXPECT_EQ(s.Bones[0]->getRotation(), quaternion());
    EXPECT_EQ(s.Bones[4]->getRotation(), c.bend) << "the tip never turns";
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(s.Bones[i]->getAbsolutePosition().getDistanceFrom(s.Bones[i - 1]->getAbsolutePosition()), 1.0f,
                    1e-4f);
}

// The targets lie within the four units the chain can span from b0. The farthest, (-1, 3, 0.5), is
// about 3.2 away.
const ReachCase ReachCases[] = {
    {"sideways", {2, 2, 0}, false, false, Bend},
    {"forward_and_down", {0, 1.5f, 2}, false, false, Bend},
    {"diagonal_from_the_tail", {1, 2.5f, 1}, true, false, Bend},
    {"target_node", {-1.5f, 2, 1}, false, true, Bend},
    {"strongly_bent", {1.5f, 1.5f, -1}, false, false, quaternion(0.3f, 0.2f, -0.4f)},
    {"strongly_bent_from_the_tail", {-1, 3, 0.5f}, true, false, quaternion(0.3f, 0.2f, -0.4f)},
};
INSTANTIATE_TEST_SUITE_P(IK, CCDReach, testing::ValuesIn(ReachCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

TEST(CCD, ZeroLimitsFreezeAJoint)
{
    Skeleton s(5, Bend);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    solver->setPrecision(0.01f);
    solver->setWeight(1.0f, 0.0f);
    solver->setTarget(vector3df(2, 2, 0));
    solver->addDof("b2", {0, 0, 0}, {0, 0, 0});
    s.Animator->animateNode(nullptr, 16.0f);
    // With both limits at zero the joint keeps its posed bend exactly; it is not pulled back to
    // the identity rotation.
    EXPECT_EQ(s.Bones[2]->getRotation(), Bend);
    EXPECT_NE(s.Bones[1]->getRotation(), Bend);
    EXPECT_NE(s.Bones[3]->getRotation(), Bend);
    // With a joint frozen, full reach is not asked for. The tip must only end nearer than that of
    // a straight chain, which is about 2.83 from the target.
    EXPECT_LT(s.tip().getDistanceFrom({2, 2, 0}), vector3df(0, 4, 0).getDistanceFrom({2, 2, 0}));
}

TEST(CCD, LimitsOfAnUnknownBoneChangeNothing)
{
    Skeleton s(5);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    solver->addDof("nobody", {0, 0, 0}, {0, 0, 0});
    // The base is no chain bone either.
    solver->addDof("b0", {0, 0, 0}, {0, 0, 0});
    // The default limit is half a turn, pi, so an entry that had wrongly taken the zero limits
    // would show up here.
    for (const SBoneNode& bone : s.Animator->getBones())
        EXPECT_NEAR(bone.MaxAngles.X, 3.14159265f, 1e-6f);
}

TEST(CCD, TheLargestStepBoundsEachTurn)
{
    Skeleton s(5);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    solver->setWeight(1.0f, 0.0f);
    solver->setMaxIterations(1);
    solver->setMaxAngleSteps(0.01f);
    solver->setTarget(vector3df(3, 1, 0));
    s.Animator->animateNode(nullptr, 16.0f);
    // One pass of four steps and the closing step, which turns the top joint a second time.
    for (int i = 1; i < 4; ++i) {
        // The skeleton starts straight, so a bone's angle is the sum of its turns: twice 0.01 for
        // b1, once for b2 and b3. The extra 0.0001 absorbs float error, which acos magnifies for W
        // close to 1.
        EXPECT_LE(rotationAngle(s.Bones[i]->getRotation()), i == 1 ? 0.0201f : 0.0101f) << i;
        EXPECT_GT(rotationAngle(s.Bones[i]->getRotation()), 0.0f) << i;
    }
}

TEST(CCD, SiblingsFollowTheBoneRotation)
{
    Skeleton s(5, Bend);
    auto twin = makeNode("twin");
    twin->setPosition({0, 1, 0});
    twin->setRotation(Bend);
    s.Bones[1]->addChild(twin); // beside b2
    // The twin was added after the constructor had computed the world transforms, so they are
    // computed again.
    s.Root->updateAbsolutePosition(true);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    EXPECT_TRUE(solver->addSiblingBone("b2", "twin"));
    EXPECT_FALSE(solver->addSiblingBone("b2", "nobody"));
    EXPECT_FALSE(solver->addSiblingBone("nobody", "twin"));
    solver->setPrecision(0.01f);
    solver->setWeight(1.0f, 0.0f);
    solver->setTarget(vector3df(2, 2, 0));
    s.Animator->animateNode(nullptr, 16.0f);
    // Both bones start with the same bend, so the comparison below would pass without any solving
    // if b2 had not moved.
    ASSERT_NE(s.Bones[2]->getRotation(), Bend);
    const quaternion a = s.Bones[2]->getRotation();
    const quaternion b = twin->getRotation();
    EXPECT_NEAR(std::fabs(a.dotProduct(b)), 1.0f, 1e-5f);
}

// The fade is in seconds, while the steps are milliseconds as passed to animateNode.
struct WeightCase {
    const char* name;
    float target, fade;
    std::vector<float> steps;
    float expected;
};

class SolverWeight : public testing::TestWithParam<WeightCase> {};

TEST_P(SolverWeight, FadesOverTheGivenSeconds)
{
    const WeightCase& c = GetParam();
    Skeleton s(5);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    solver->setTarget(vector3df(2, 2, 0));
    solver->setWeight(c.target, c.fade);
    for (float ms : c.steps)
        s.Animator->animateNode(nullptr, ms);
    EXPECT_NEAR(solver->getWeight(), c.expected, 1e-5f);
}

// The share counts all the time since the fade began, so the second of two_steps uses 750 of 1000
// ms. In done, 1100 ms have passed and the weight stops at its target without overshooting.
const WeightCase WeightCases[] = {
    {"at_once", 1.0f, 0.0f, {16}, 1.0f},
    {"half_way", 1.0f, 1.0f, {500}, 0.5f},
    // Each step moves by the elapsed share of the fade: 0.25, then 0.25 + 0.75 x 0.75.
    {"two_steps", 1.0f, 1.0f, {250, 500}, 0.8125f},
    {"done", 1.0f, 1.0f, {500, 600}, 1.0f},
    {"never_set", 0.0f, 0.0f, {16, 16}, 0.0f},
};
INSTANTIATE_TEST_SUITE_P(IK, SolverWeight, testing::ValuesIn(WeightCases),
                         [](const auto& info) { return vntest::CaseName(info.param.name); });

// The weight is never set here, so this also pins its starting value: a target alone moves
// nothing.
TEST(CCD, WithoutWeightThePoseIsLeftAlone)
{
    Skeleton s(5);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    solver->setTarget(vector3df(2, 2, 0));
    s.Animator->animateNode(nullptr, 16.0f);
    for (const auto& bone : s.Bones)
        EXPECT_EQ(bone->getRotation(), quaternion());
}

TEST(CCD, HalfWeightLandsBetweenPoseAndSolution)
{
    Skeleton full(5), half(5);
    for (Skeleton* s : {&full, &half}) {
        SolverPtr solver = s->Animator->addIKSolver(s->Bones[4], 4, EIKST_CCD);
        solver->setPrecision(0.01f);
        solver->setTarget(vector3df(2, 2, 0));
        solver->setWeight(s == &full ? 1.0f : 0.5f, 0.0f);
        s->Animator->animateNode(nullptr, 16.0f);
    }
    const float fullAngle = rotationAngle(full.Bones[1]->getRotation());
    const float halfAngle = rotationAngle(half.Bones[1]->getRotation());
    // Both skeletons start unrotated, so blending halfway towards the same solution gives b1 half
    // the angle.
    EXPECT_NEAR(halfAngle, fullAngle / 2.0f, 1e-3f);
}

TEST(Chains, AShortTipGetsAShorterChainThatStaysInItsOwnEntries)
{
    Skeleton s(3, Bend); // b2 has only b1, b0 and the skeleton root above it
    SolverPtr longer = s.Animator->addIKSolver(s.Bones[2], 10, EIKST_CCD);
    // Ten bones are asked for, but the walk up the parents ends after b1, b0 and the skeleton
    // root.
    EXPECT_EQ(longer->getBoneCount(), 3);
    SolverPtr next = s.Animator->addIKSolver(s.Bones[1], 1, EIKST_CCD);
    // The first chain takes four entries, its three bones and the tip, so the next begins at index
    // 4. That one adds two, making six.
    EXPECT_EQ(next->getFirstBone(), 4);
    EXPECT_EQ(s.Animator->getBones().size(), 6u);
    longer->setWeight(1.0f, 0.0f);
    longer->setPrecision(0.01f);
    longer->setMaxIterations(30);
    longer->setTarget(vector3df(-0.5f, 1.0f, 0.3f));
    next->setWeight(1.0f, 0.0f);
    // This chain's single bone is its base, so the unreachable target must not disturb the longer
    // chain's result.
    next->setTarget(vector3df(5, 5, 5));
    s.Animator->animateNode(nullptr, 16.0f);
    EXPECT_LE(s.tip().getDistanceFrom({-0.5f, 1.0f, 0.3f}), 0.011f);
}

// Three solvers that cannot work: a tip without a parent, an arm with one bone instead of three,
// and a null tip, which gets -1 as its first entry. They still come back as objects, and setting
// and animating them must leave the pose alone.
TEST(Chains, ALoneNodeAndAnArmWithoutThreeBonesDoNothing)
{
    Skeleton s(2);
    auto lone = makeNode("lone");
    SolverPtr none = s.Animator->addIKSolver(lone, 4, EIKST_CCD);
    EXPECT_EQ(none->getBoneCount(), 0);
    SolverPtr arm = s.Animator->addIKSolver(s.Bones[1], 1, EIKST_CUSTOM_3BONES_ARM);
    EXPECT_EQ(arm->getBoneCount(), 1);
    SolverPtr nothing = s.Animator->addIKSolver(nullptr, 3, EIKST_CCD);
    EXPECT_EQ(nothing->getFirstBone(), -1);
    for (const SolverPtr& solver : {none, arm, nothing}) {
        solver->setWeight(1.0f, 0.0f);
        solver->setTarget(vector3df(1, 0, 0));
    }
    s.Animator->animateNode(nullptr, 16.0f);
    for (const auto& bone : s.Bones)
        EXPECT_EQ(bone->getRotation(), quaternion());
}

// anchor -> shoulder -> elbow -> hand, bones of length 1 along +Y.
struct Arm : Skeleton {
    Arm() : Skeleton(4) {}
};

TEST(ArmSolver, ReachesTheTargetAndTakesItsOrientation)
{
    // Each goal is within two units of the shoulder at (0, 1, 0), the length of both arm bones;
    // the last is about 1.58 away. A fresh arm is built per goal, so that no solve starts from the
    // previous pose.
    for (const vector3df goal : {vector3df(1.2f, 1.5f, 0.3f), vector3df(-0.5f, 1.0f, 1.0f), vector3df(0.0f, 2.5f, 0.5f)}) {
        Arm s;
        SolverPtr solver = s.Animator->addIKSolver(s.Bones[3], 3, EIKST_CUSTOM_3BONES_ARM);
        solver->setWeight(1.0f, 0.0f);
        solver->setPrecision(0.001f);
        boost::intrusive_ptr<TestNode> target = makeNode("target");
        target->setPosition(goal);
        target->setRotation(quaternion(0.3f, -0.4f, 0.2f));
        target->updateAbsolutePosition(false);
        solver->setTarget(target);
        s.Animator->animateNode(nullptr, 16.0f);
        EXPECT_LE(s.tip().getDistanceFrom(goal), 0.01f) << goal.X << " " << goal.Y << " " << goal.Z;
        // The hand's world rotation is the target's.
        const core::matrix4& hand = s.Bones[3]->getAbsoluteTransformation();
        const core::matrix4& want = target->getAbsoluteTransformation();
        // These indices are the 3x3 rotation part of the matrix. The translation is covered by the
        // distance check above.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            EXPECT_NEAR(hand[i], want[i], 1e-3f) << i;
    }
}

TEST(ArmSolver, APointTargetReachesWithoutTurningTheHand)
{
    Arm s;
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[3], 3, EIKST_CUSTOM_3BONES_ARM);
    solver->setWeight(1.0f, 0.0f);
    solver->setTarget(vector3df(1.0f, 1.0f, 1.0f));
    s.Animator->animateNode(nullptr, 16.0f);
    EXPECT_LE(s.tip().getDistanceFrom({1, 1, 1}), 0.01f);
    // A point carries no orientation, so the hand keeps its local rotation exactly, unlike with a
    // target node.
    EXPECT_EQ(s.Bones[3]->getRotation(), quaternion());
}

TEST(Animator, RunsFromTheSceneManagerUpdateAndCannotBeCloned)
{
    // Declared before the manager that receives its address, so it is destroyed after it.
    nodetest::Journal journal;
    auto manager = nodetest::makeManager(&journal);
    Skeleton s(5, Bend);
    manager->getRootSceneNode()->addChild(s.Root);
    s.Root->updateAbsolutePosition(true);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    solver->setWeight(1.0f, 0.0f);
    solver->setPrecision(0.01f);
    solver->setMaxIterations(30);
    solver->setTarget(vector3df(2, 2, 0));
    manager->registerCCDIKAnimator(s.Animator);
    // No direct animateNode call here: registering the animator is what makes the manager's update
    // run the solve.
    manager->update(16.0f);
    EXPECT_LE(s.tip().getDistanceFrom({2, 2, 0}), 0.011f);
    EXPECT_FALSE(s.Animator->clone());
    manager->clear();
}

TEST(Animator, RemovingSolversBreaksTheCycle)
{
    Skeleton s(5);
    SolverPtr solver = s.Animator->addIKSolver(s.Bones[4], 4, EIKST_CCD);
    s.Animator->removeIKSolvers();
    // The solver outlives its animator link; its calls do nothing.
    solver->addDof("b2", {0, 0, 0}, {0, 0, 0});
    // Both names exist in the skeleton, so the refusal comes from the missing animator link.
    EXPECT_FALSE(solver->addSiblingBone("b2", "b3"));
    solver->setWeight(1.0f, 0.0f);
    s.Animator->animateNode(nullptr, 16.0f);
    EXPECT_EQ(s.Bones[1]->getRotation(), quaternion());
    // Removing solvers does not shrink the bone list: the four chain bones and the tip keep their
    // entries.
    EXPECT_EQ(s.Animator->getBones().size(), 5u);
}

} // namespace
