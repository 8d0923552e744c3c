/*
 * Pins down how a scene node handles transforms, visibility, parent links, animators,
 * serialisation, cloning and look-ups. The transform tests build small trees, update them and
 * compare world points or matrix elements with hand-computed numbers, or bit for bit where two
 * routes must give the same result. The notice tests share one Journal among nodes, culler and
 * animators, clear it after the set-up and compare the remaining lines as a whole, so a missing,
 * extra or misplaced notice fails. The culler is told of changes through the scene manager, which
 * is why some tests create one and others deliberately go without.
 */
#include "NodeTestSupport.h"

#include "lumora/io/CAttributes.h"
#include "lumora/scene/node/SceneNodeTraversals.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace lumora;
using namespace lumora::scene;
using namespace nodetest;

namespace {

constexpr float Pi = 3.14159265358979f;

// Reads the world matrix as it stands and does not ask for an update, so a caller that has moved
// the node must call updateAbsolutePosition first.
core::vector3df worldPoint(const ISceneNode& node, const core::vector3df& local)
{
    core::vector3df out;
    node.getAbsoluteTransformation().transformVect(out, local);
    return out;
}

void expectNear(const core::vector3df& actual, const core::vector3df& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// Compares component by component. A quaternion and its negation describe the same rotation but
// would fail here, so the expected value needs the matching sign.
void expectNear(const core::quaternion& actual, const core::quaternion& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
    EXPECT_NEAR(actual.W, expected.W, tolerance);
}

struct TransformCase {
    const char* Name;
    core::vector3df ParentPosition;
    core::vector3df ParentEuler; // radians
    core::vector3df ParentScale;
    core::vector3df ChildPosition;
    core::vector3df ChildEuler;
    core::vector3df ChildScale;
    core::vector3df Local;
    core::vector3df ExpectedWorld;
};

class TransformTable : public testing::TestWithParam<TransformCase> {};

TEST_P(TransformTable, ChildWorldMatrixComposesParentAndLocalTransform)
{
    const TransformCase& c = GetParam();
    auto parent = makeNode("parent");
    auto child = makeNode("child");
    parent->setPosition(c.ParentPosition);
    parent->setRotation(core::quaternion(c.ParentEuler.X, c.ParentEuler.Y, c.ParentEuler.Z));
    parent->setScale(c.ParentScale);
    child->setPosition(c.ChildPosition);
    child->setRotation(core::quaternion(c.ChildEuler.X, c.ChildEuler.Y, c.ChildEuler.Z));
    child->setScale(c.ChildScale);
    // The child is linked after both transforms are set, so the single recursive update below has
    // to settle parent and child together. The two flag checks at the end confirm that it left
    // neither of them marked as changed.
    parent->addChild(child);

    parent->updateAbsolutePosition(true);

    expectNear(worldPoint(*child, c.Local), c.ExpectedWorld);
    EXPECT_FALSE(parent->hasFlag(ISceneNode::EF_TRANSFORM_CHANGED));
    EXPECT_FALSE(child->hasFlag(ISceneNode::EF_TRANSFORM_CHANGED));
}

// The order is child scale, turn and position, then the same for the parent. In the fourth row the
// local point (1,0,0) is scaled by 3 to (3,0,0) and moved to (4,0,0); the parent doubles it to
// (8,0,0), its quarter turn about Y takes it to (0,0,-8), and its position lifts it to (0,5,-8).
const TransformCase TransformCases[] = {
    {"translated_child_of_identity_parent", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 2, 3}},
    {"parent_turned_90_about_y", {0, 0, 0}, {0, Pi / 2, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, -1}},
    {"parent_scaled_and_moved", {10, 0, 0}, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {12, 0, 0}},
    {"rotated_scaled_parent_scaled_child", {0, 5, 0}, {0, Pi / 2, 0}, {2, 2, 2}, {1, 0, 0}, {0, 0, 0}, {3, 3, 3}, {1, 0, 0}, {0, 5, -8}},
    {"child_turned_90_about_x", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {Pi / 2, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}},
    {"non_uniform_parent_scale", {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 2, 3}},
};

// The row's Name becomes part of the test's name, and GoogleTest demands distinct names within a
// suite, so a new row needs a Name of its own.
INSTANTIATE_TEST_SUITE_P(SceneNode, TransformTable, testing::ValuesIn(TransformCases),
                         [](const testing::TestParamInfo<TransformCase>& info) { return vntest::CaseName(info.param.Name); });

TEST(SceneNode, NewNodeHasDefaultsAndWorldMatrixFromItsArguments)
{
    const core::quaternion rotation(0.0f, Pi / 2, 0.0f);
    TestNode node("n", nullptr, 7, {1, 2, 3}, rotation, {2, 2, 2});
    EXPECT_TRUE(node.isVisible());
    EXPECT_EQ(node.getAutomaticCulling(), EAC_OFF);
    EXPECT_FALSE(node.isDebugObject());
    EXPECT_EQ(node.getType(), ESNT_UNKNOWN);
    // The number is pinned beside the symbolic name, so giving the constant another value fails
    // here even though the line above would still pass.
    EXPECT_EQ(node.getType(), 0x6E6B6E75u);
    EXPECT_STREQ(node.getUID(), "");
    EXPECT_STREQ(node.getScopeID(), "");
    EXPECT_EQ(node.getID(), 7);
    // The two masked flags are left out of the comparison because they tell how far the matrices
    // and the box have been computed, not what the defaults are. The tests below check them on
    // their own.
    EXPECT_EQ(node.getFlags() & ~static_cast<std::uint32_t>(ISceneNode::EF_COMPONENTS_CHANGED | ISceneNode::EF_BOX_STALE),
              0x3118u);
    EXPECT_EQ(node.getAbsoluteTransformation(), node.getRelativeTransformation());
    // No update is called here, so the constructor itself must have produced the world matrix. The
    // point (1,0,0) doubles to (2,0,0), turns to (0,0,-2) and moves by (1,2,3) to (1,2,1).
    expectNear(worldPoint(node, {1, 0, 0}), {1, 2, 1});
    EXPECT_TRUE(node.definitelyHaveAbsoluteTransformation());
}

// Nodes made at the origin skip the first matrix update: they must end up exactly where one
// would have left them, and still follow later moves.
TEST(SceneNode, NodeMadeAtTheOriginIsAsIfItsMatricesHadBeenComputed)
{
    TestNode fresh("fresh");
    // Starts away from the origin and is then brought back, so its matrices go through the real
    // computation. That makes it the reference for the node that took the shortcut.
    TestNode reset("reset", nullptr, -1, {1, 2, 3}, core::quaternion(0.0f, Pi / 2, 0.0f), {2, 2, 2});
    reset.setPosition({0, 0, 0});
    reset.setRotation(core::quaternion());
    reset.setScale({1, 1, 1});
    reset.updateAbsolutePosition(false);

    EXPECT_EQ(fresh.getFlags(), reset.getFlags());
    EXPECT_EQ(fresh.getRelativeTransformation(), reset.getRelativeTransformation());
    EXPECT_EQ(fresh.getAbsoluteTransformation(), reset.getAbsoluteTransformation());
    EXPECT_EQ(fresh.definitelyHaveRelativeTransformation(), reset.definitelyHaveRelativeTransformation());
    EXPECT_EQ(fresh.definitelyHaveAbsoluteTransformation(), reset.definitelyHaveAbsoluteTransformation());
    // Checks the elements against a default matrix with exact equality, because two nodes that
    // were wrong in the same way would still pass the comparisons above.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(fresh.getAbsoluteTransformation()[i], core::matrix4()[i]) << i;

    // A node that skipped the computation must not go on treating its matrices as identity. The
    // first move gives (1,0,0) + (1,2,3) = (2,2,3), and adding the turn and the doubling gives
    // (1,2,1).
    fresh.setPosition({1, 2, 3});
    fresh.updateAbsolutePosition(false);
    expectNear(worldPoint(fresh, {1, 0, 0}), {2, 2, 3});
    fresh.setRotation(core::quaternion(0.0f, Pi / 2, 0.0f));
    fresh.setScale({2, 2, 2});
    fresh.updateAbsolutePosition(false);
    expectNear(worldPoint(fresh, {1, 0, 0}), {1, 2, 1});
}

// A negative zero in the start rotation is not the plain origin: the matrices are computed.
TEST(SceneNode, NodeMadeWithANegativeZeroRotationComputesItsMatrices)
{
    // In C++ -0.0f == 0.0f holds, so a shortcut decided by plain float comparison would also
    // accept this rotation. The cleared EF_COMPONENTS_CHANGED flag below shows that the matrix was
    // really built.
    TestNode node("n", nullptr, -1, {0, 0, 0}, core::quaternion(-0.0f, 0.0f, 0.0f, 1.0f), {1, 1, 1});
    EXPECT_FALSE(node.hasFlag(ISceneNode::EF_COMPONENTS_CHANGED));
    EXPECT_TRUE(node.hasFlag(ISceneNode::EF_BOX_STALE));
    expectNear(worldPoint(node, {1, 2, 3}), {1, 2, 3});
}

TEST(SceneNode, PositionOnlyChangeKeepsRotationWhileRotationChangeRebuildsIt)
{
    auto node = makeNode("n");
    node->setRotation(core::quaternion(0.0f, Pi / 2, 0.0f));
    node->setScale({2, 2, 2});
    // This has to be a copy. The getter hands out a reference to the node's own matrix, which
    // follows later changes, so a reference kept here would compare the matrix with itself.
    core::matrix4 before = node->getRelativeTransformation();
    node->setPosition({5, 6, 7});
    const core::matrix4& after = node->getRelativeTransformation();
    // Elements 0 to 11 carry the turn and the scale, 12 to 14 the translation. The equality is
    // exact because a change of position alone must leave the first group untouched, without even
    // a rounding difference.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(after[12], 5.0f);
    EXPECT_EQ(after[13], 6.0f);
    EXPECT_EQ(after[14], 7.0f);

    node->setRotation(core::quaternion());
    const core::matrix4& rebuilt = node->getRelativeTransformation();
    // Without the turn the diagonal holds the plain scale of 2 again, and element 2, which had
    // size 2 under the quarter turn, falls back to 0. The position set earlier has to survive the
    // rebuild.
    EXPECT_FLOAT_EQ(rebuilt[0], 2.0f);
    EXPECT_FLOAT_EQ(rebuilt[2], 0.0f);
    EXPECT_FLOAT_EQ(rebuilt[10], 2.0f);
    EXPECT_EQ(rebuilt[12], 5.0f);
}

TEST(SceneNode, NonRecursiveUpdateRecomputesTheNodeAndOnlyMarksItsChildren)
{
    auto root = makeNode("root");
    auto child = makeNode("child");
    auto grandChild = makeNode("grandChild");
    root->addChild(child);
    child->addChild(grandChild);
    root->setPosition({10, 0, 0});
    root->updateAbsolutePosition(true);

    child->setPosition({0, 1, 0});
    child->updateAbsolutePosition(false);
    // The child is at (10,0,0) + (0,1,0). The grandchild still reports the old (10,0,0) although
    // its parent has moved up; the flag is what makes a later update bring it to (10,1,0). Code
    // that updates without recursion must not read descendants' world positions before that.
    expectNear(child->getAbsolutePosition(), {10, 1, 0});
    EXPECT_TRUE(grandChild->hasFlag(ISceneNode::EF_TRANSFORM_CHANGED));
    expectNear(grandChild->getAbsolutePosition(), {10, 0, 0});
}

TEST(SceneNode, TransformedBoxOfTurnedAndMovedNode)
{
    auto node = makeNode("n");
    node->setRotation(core::quaternion(0.0f, Pi / 4, 0.0f));
    node->setPosition({10, 0, 0});
    node->updateAbsolutePosition(false);
    const core::aabbox3df& box = node->getTransformedBoundingBox();
    // Turned by 45 degrees about Y, the cube reaches cos 45 + sin 45 = 1.414 along X and Z and
    // stays at 1 along Y. Moving it by 10 along X gives 8.586 to 11.414.
    expectNear(box.MinEdge, {8.586f, -1.0f, -1.414f}, 1e-3f);
    expectNear(box.MaxEdge, {11.414f, 1.0f, 1.414f}, 1e-3f);

    // Only a recomputed world matrix makes the box stale again.
    node->Box = core::aabbox3df(0, 0, 0, 0, 0, 0);
    expectNear(node->getTransformedBoundingBox().MinEdge, {8.586f, -1.0f, -1.414f}, 1e-3f);
}

TEST(SceneNode, RelativeMatrixSetterRoundTripsThroughComponents)
{
    auto source = makeNode("source");
    source->setRotation(core::quaternion(0.3f, -1.1f, 0.7f));
    source->setScale({2, 3, 4});
    source->setPosition({1, -2, 3});
    const core::matrix4 m = source->getRelativeTransformation();

    auto node = makeNode("n");
    node->setRelativeTransformation(m);
    // The matrix must come back exactly as it was given, while position and scale are derived from
    // it and so are compared with a tolerance.
    EXPECT_EQ(node->getRelativeTransformation(), m);
    expectNear(node->getPosition(), {1, -2, 3});
    expectNear(node->getScale(), {2, 3, 4});
}

TEST(SceneNode, AbsoluteMatrixSetterKeepsTheWorldMatrixUnderATurnedScaledParent)
{
    auto parent = makeNode("parent");
    parent->setRotation(core::quaternion(0.0f, 0.8f, 0.2f));
    // The scale is uniform on purpose. Under a turned parent with unequal scales, the child's
    // relative matrix could contain a shear, which position, rotation and scale cannot express,
    // and the rebuild below would not return the wanted matrix.
    parent->setScale({2, 2, 2});
    parent->setPosition({3, 4, 5});
    auto child = makeNode("child");
    parent->addChild(child);
    parent->updateAbsolutePosition(true);

    // A node without a parent serves as a matrix maker: its world matrix is a plain combination of
    // scale, turn and position, so a correct answer in components exists for the child.
    auto target = makeNode("target");
    target->setRotation(core::quaternion(0.5f, 0.1f, -0.4f));
    target->setScale({1, 2, 1});
    target->setPosition({-7, 8, 9});
    target->updateAbsolutePosition(false);
    const core::matrix4 wanted = target->getAbsoluteTransformation();

    // To keep the wanted world matrix, the child's relative part has to come out as that matrix
    // with the parent's transform undone. The setters below feed the derived components back in,
    // so an error in deriving them shows up in the world matrix.
    child->setAbsoluteTransformation(wanted);
    // Rebuilding from the derived components gives the same world matrix back.
    child->setPosition(child->getPosition());
    child->setRotation(child->getRotation());
    child->setScale(child->getScale());
    child->updateAbsolutePosition(false);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(child->getAbsoluteTransformation()[i], wanted[i], 1e-4f) << i;
}

TEST(SceneNode, AbsoluteMatrixSetterUnderASingularParentKeepsTheMatrix)
{
    auto parent = makeNode("parent");
    // A scale of zero leaves the parent's matrix without an inverse, so no relative matrix could
    // reproduce the wanted one. The expected position (4,0,0) shows that the given matrix then
    // serves as the relative one unchanged.
    parent->setScale({0, 0, 0});
    auto child = makeNode("child");
    parent->addChild(child);
    parent->updateAbsolutePosition(true);
    core::matrix4 m;
    m[12] = 4.0f;
    child->setAbsoluteTransformation(m);
    // Nothing updates the tree between the setter and this check: multiplying by the parent's zero
    // scale would collapse the child to a point and lose the matrix.
    EXPECT_EQ(child->getAbsoluteTransformation(), m);
    expectNear(child->getPosition(), {4, 0, 0});
    // The world box follows the matrix that was set.
    expectNear(child->getTransformedBoundingBox().MinEdge, {3, -1, -1});
}

// A node keeps its relative matrix only once asked for it (or given one whole); without it the
// matrix is built from the components where it is used. Twin trees take the same steps, one
// child asked for its matrix first: every world matrix, hint, flag word and later relative
// matrix must come out the same, bit for bit.
struct KeptCase {
    const char* Name;
    // A plain function pointer is enough because the lambdas capture nothing. Both twins run the
    // same steps, so a step should depend on nothing but the node it is given.
    void (*Steps)(ISceneNode& child);
};

core::matrix4 shearMatrix()
{
    core::matrix4 m;
    m[0] = 1.5f;
    // The first two rows, (1.5, 0, 0) and (0.75, -2, 0), have a dot product of 1.125, whereas a
    // scale followed by a turn keeps the rows perpendicular.
    m[4] = 0.75f; // not a rotation times a scale: its components cannot make it
    m[5] = -2.0f;
    m[9] = 0.25f;
    m[10] = 0.5f;
    m[12] = 3.0f;
    m[13] = -4.0f;
    m[14] = 0.125f;
    return m;
}

const KeptCase KeptCases[] = {
    {"at_rest_then_moved", [](ISceneNode& c) { c.setPosition({1, -2, 3}); }},
    {"turned_scaled_then_moved_alone",
     [](ISceneNode& c) {
         c.setRotation(core::quaternion(0.3f, -1.1f, 0.7f));
         c.setScale({2, 3, 0.5f});
         // Settles the turn and the scale first, so the move that follows reaches the next update
         // as the only change. Without this call the case would test a full rebuild instead.
         c.updateAbsolutePosition(false);
         c.setPosition({7, 8, -9});
     }},
    {"negative_zero_turn", [](ISceneNode& c) { c.setRotation(core::quaternion(-0.0f, 0.0f, -0.0f, 1.0f)); }},
    {"sheared_matrix_then_moved_alone",
     [](ISceneNode& c) {
         // The position changes afterwards while the shear must stay. Rebuilding this matrix from
         // the node's components would lose it, so the node has to replace the translation alone.
         c.setRelativeTransformation(shearMatrix());
         c.updateAbsolutePosition(false);
         c.setPosition({-1, 0, 2});
     }},
    {"identity_hint_matrix_set", [](ISceneNode& c) { c.setRelativeTransformation(core::IdentityMatrix); }},
    {"world_matrix_set_under_the_parent",
     [](ISceneNode& c) {
         core::matrix4 world = shearMatrix();
         world[1] = 0.1f;
         c.setAbsoluteTransformation(world);
     }},
};

class KeptRelativeTable : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptRelativeTable, ANodeThatKeepsItsRelativeMatrixAndOneThatBuildsItAgree)
{
    // Compares raw bytes because == treats -0.0f and 0.0f as equal and would hide a difference in
    // sign. The identity hint is not one of the sixteen floats and is compared separately.
    const auto bitsEqual = [](const core::matrix4& a, const core::matrix4& b) {
        return std::memcmp(a.pointer(), b.pointer(), 16 * sizeof(float)) == 0 &&
               a.getDefinitelyIdentityMatrix() == b.getDefinitelyIdentityMatrix();
    };
    boost::intrusive_ptr<TestNode> parents[2], children[2];
    for (int k = 0; k < 2; ++k) {
        parents[k] = makeNode("parent");
        children[k] = makeNode("child");
        parents[k]->setRotation(core::quaternion(0.0f, 0.8f, 0.2f));
        parents[k]->setScale({2, 2, 2});
        parents[k]->setPosition({3, 4, 5});
        parents[k]->addChild(children[k]);
        parents[k]->updateAbsolutePosition(true);
    }
    // This request is the one difference between the twins and must come before the steps. Asking
    // children[1] here as well would make both nodes keep their matrix and leave nothing to
    // compare.
    const core::matrix4* kept = &children[0]->getRelativeTransformation();
    for (const auto& child : children)
        GetParam().Steps(*child);
    for (const auto& parent : parents) {
        // The first update applies the steps. Then the parent alone moves, so the second one has
        // to combine the child's unchanged relative transform with a new parent matrix, whether
        // that transform is kept or built on the spot.
        parent->updateAbsolutePosition(true);
        parent->setPosition({-6, 1, 2});
        parent->updateAbsolutePosition(true);
    }
    EXPECT_EQ(children[0]->getFlags(), children[1]->getFlags());
    EXPECT_EQ(children[0]->definitelyHaveRelativeTransformation(), children[1]->definitelyHaveRelativeTransformation());
    EXPECT_TRUE(bitsEqual(children[0]->getAbsoluteTransformation(), children[1]->getAbsoluteTransformation()));
    // A copy keeps what its source had, kept or not.
    boost::intrusive_ptr<ISceneNode> copy = children[1]->clone();
    // The copy goes under the same parent as its source, so equal world matrices mean equal
    // relative transforms, including a shear that the components cannot describe.
    parents[1]->addChild(copy);
    parents[1]->updateAbsolutePosition(true);
    EXPECT_TRUE(bitsEqual(copy->getAbsoluteTransformation(), children[1]->getAbsoluteTransformation()));
    core::matrix4 scratch;
    // Has to run before the next line: relativeMatrix is tried while children[1] has not yet been
    // asked for its matrix, and getRelativeTransformation makes the node keep one from then on.
    EXPECT_TRUE(bitsEqual(children[1]->relativeMatrix(scratch), children[0]->getRelativeTransformation()));
    EXPECT_TRUE(bitsEqual(children[1]->getRelativeTransformation(), children[0]->getRelativeTransformation()));
    // The reference handed out first stays the node's matrix and follows its changes (particle
    // forces hold it).
    EXPECT_EQ(kept, &children[0]->getRelativeTransformation());
    children[0]->setPosition({0.5f, 0.25f, 0.125f});
    // The result is dropped on purpose. The call brings the stored matrix up to date after the
    // move, so the pointer taken at the start can be read below.
    children[0]->getRelativeTransformation();
    EXPECT_EQ((*kept)[12], 0.5f);
    EXPECT_EQ((*kept)[14], 0.125f);
}

INSTANTIATE_TEST_SUITE_P(SceneNode, KeptRelativeTable, testing::ValuesIn(KeptCases),
                         [](const testing::TestParamInfo<KeptCase>& info) { return vntest::CaseName(info.param.Name); });

TEST(SceneNode, ReparentingMovesTheChildAndNotifiesOldThenNewParent)
{
    Journal log;
    auto manager = makeManager(&log);
    auto oldParent = makeNode("old", &log);
    auto newParent = makeNode("new", &log);
    auto child = makeNode("child", &log);
    auto sibling = makeNode("sibling", &log);
    oldParent->setSceneManager(manager.get());
    newParent->setSceneManager(manager.get());
    oldParent->addChild(child);
    // The sibling gives the new parent an earlier child, so the check on back() proves that the
    // moved child is appended rather than put first.
    newParent->addChild(sibling);
    log.Lines.clear();

    newParent->addChild(child);

    EXPECT_TRUE(oldParent->getChildren().empty());
    ASSERT_EQ(newParent->getChildren().size(), 2u);
    EXPECT_EQ(&newParent->getChildren().back(), child.get());
    EXPECT_EQ(child->getParent(), newParent.get());
    EXPECT_EQ(child->getSceneManager(), manager.get());
    // There is no "manager child" line because both parents share one manager and the child
    // already has it. A parent with another manager, or none, would need a different expectation.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"hierarchy old child", "hierarchy new child"}));
    // Two references: the test's and the new list's.
    EXPECT_EQ(child->getReferenceCount(), 2);
}

// A node just made, linked outside any scene by the caller that knows it may be, ends up as
// addChild leaves it: last in its parent's list, held by that list alone, its inherited
// visibility taken from the visible parent and marked moved; nothing is told.
TEST(SceneNode, AFreshChildLinkedOutsideASceneEndsAsAddChildLeavesIt)
{
    struct SCase {
        const char* Name;
        std::uint32_t ClearedFlags; // taken from the child before the link
        bool EarlierChild;          // the parent holds a child already
    };
    const SCase cases[] = {
        {"visible", 0, false},
        {"behind an earlier child", 0, true},
        {"hidden itself", ISceneNode::EF_VISIBLE_SELF, false},
        {"hidden and inheriting nothing", ISceneNode::EF_VISIBLE_MASK, true},
        {"already marked neither moved nor inheriting", ISceneNode::EF_VISIBLE_MASK | ISceneNode::EF_TRANSFORM_CHANGED, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Journal log;
        struct SSide {
            boost::intrusive_ptr<TestNode> Parent;
            // A raw pointer, because the parent's list is to hold the sole reference; a smart
            // pointer here would raise the count that the test expects to be 1. It stays valid as
            // long as Parent does.
            TestNode* Child;
        };
        SSide sides[2];
        for (SSide& side : sides) {
            side.Parent = makeNode("parent", &log);
            if (c.EarlierChild)
                side.Parent->addChild(makeNode("earlier", &log));
            side.Child = new TestNode("child", &log);
            side.Child->setFlag(c.ClearedFlags, false);
        }
        // One side takes the shortcut and the other the full addChild, from the same starting
        // state. The checks below hold both to the same result, then compare the complete flag
        // words of children and parents.
        sides[0].Parent->linkFreshChildOutsideScene(sides[0].Child);
        sides[1].Parent->addChild(NodePtr(sides[1].Child));
        EXPECT_TRUE(log.Lines.empty());
        for (const SSide& side : sides) {
            EXPECT_EQ(side.Child->getParent(), side.Parent.get());
            EXPECT_EQ(&side.Parent->getChildren().back(), side.Child);
            EXPECT_EQ(side.Parent->getChildren().size(), c.EarlierChild ? 2u : 1u);
            EXPECT_EQ(side.Child->getReferenceCount(), 1);
            // Both bits must be set whatever the child had before. The last row clears them in
            // advance, so it fails if linking merely leaves the flags as they were.
            const std::uint32_t marks = ISceneNode::EF_TRANSFORM_CHANGED | ISceneNode::EF_VISIBLE_INHERITED;
            EXPECT_EQ(side.Child->getFlags() & marks, marks);
        }
        EXPECT_EQ(sides[0].Child->getFlags(), sides[1].Child->getFlags());
        EXPECT_EQ(sides[0].Parent->getFlags(), sides[1].Parent->getFlags());
    }
}

TEST(SceneNode, AttachingUnderAManagedNodeHandsTheManagerToTheWholeSubtree)
{
    Journal log;
    auto manager = makeManager(&log);
    auto root = makeNode("root", &log);
    root->setSceneManager(manager.get());
    auto a = makeNode("a", &log);
    auto b = makeNode("b", &log);
    // b is linked before a joins the managed root, so b can get the manager only if attaching a
    // walks down its subtree.
    a->addChild(b);
    log.Lines.clear();

    root->addChild(a);

    EXPECT_EQ(b->getSceneManager(), manager.get());
    // The nodes are told from the top down, then the culler hears of the manager once, for the top
    // of the subtree, and the new link is reported last. By then the whole subtree already has its
    // manager.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"manager a", "manager b", "culler manager a", "hierarchy root a"}));
}

TEST(SceneNode, NullAndSelfChildrenAreIgnoredAndRemovingAStrangerFails)
{
    auto node = makeNode("n");
    node->addChild(nullptr);
    // A node in its own child list would hold a reference to itself, and its count could never
    // reach zero.
    node->addChild(node);
    EXPECT_TRUE(node->getChildren().empty());
    EXPECT_EQ(node->getParent(), nullptr);
    auto stranger = makeNode("stranger");
    EXPECT_FALSE(node->removeChild(stranger));
    EXPECT_FALSE(node->removeChild(nullptr));
}

// root(managed) - a - b(hidden) - c ; a - d - e
struct VisibilityTree {
    // The order of the members matters. The journal is constructed before the manager and nodes
    // that take its address and is destroyed after them, so a callback made while they are torn
    // down still finds it alive.
    Journal Log;
    boost::intrusive_ptr<CSceneManager> Manager = makeManager(&Log);
    boost::intrusive_ptr<TestNode> Root = makeNode("root", &Log);
    boost::intrusive_ptr<TestNode> A = makeNode("a", &Log);
    boost::intrusive_ptr<TestNode> B = makeNode("b", &Log);
    boost::intrusive_ptr<TestNode> C = makeNode("c", &Log);
    boost::intrusive_ptr<TestNode> D = makeNode("d", &Log);
    boost::intrusive_ptr<TestNode> E = makeNode("e", &Log);

    VisibilityTree()
    {
        Root->setSceneManager(Manager.get());
        Root->addChild(A);
        A->addChild(B);
        B->addChild(C);
        A->addChild(D);
        D->addChild(E);
        // Hidden after c is attached and the manager is set, so the change travels down to c. The
        // lines it causes are dropped, and each test starts with an empty journal.
        B->setVisible(false);
        Log.Lines.clear();
    }
};

TEST(SceneNode, HidingPropagatesDownToHiddenDescendantsAndShowingRestores)
{
    VisibilityTree t;
    t.A->setVisible(false);

    // b is missing because its own bit already hid it: its inherited bit changes, but what can be
    // seen of it does not. The culler gets a single notice, for the node that was switched, and
    // has to account for the descendants itself.
    EXPECT_EQ(t.Log.Lines, (std::vector<std::string>{"visibility d off", "visibility e off", "culler visibility a"}));
    EXPECT_TRUE(t.A->hasFlag(ISceneNode::EF_VISIBLE_INHERITED));
    EXPECT_FALSE(t.B->hasFlag(ISceneNode::EF_VISIBLE_INHERITED));
    // c was already invisible through b: the walk stopped at b.
    EXPECT_FALSE(t.C->hasFlag(ISceneNode::EF_VISIBLE_INHERITED));
    EXPECT_FALSE(t.D->isVisible());
    EXPECT_FALSE(t.E->isVisible());

    t.Log.Lines.clear();
    t.A->setVisible(true);
    EXPECT_EQ(t.Log.Lines, (std::vector<std::string>{"visibility d on", "visibility e on", "culler visibility a"}));
    // b is given its inherited bit back and still stays hidden by its own. The two bits are
    // separate, so showing a parent does not undo what was hidden on purpose further down.
    EXPECT_TRUE(t.B->hasFlag(ISceneNode::EF_VISIBLE_INHERITED));
    EXPECT_FALSE(t.B->isVisible());
    EXPECT_TRUE(t.E->isVisible());
}

TEST(SceneNode, HidingUnderAHiddenParentChangesOnlyTheOwnBit)
{
    VisibilityTree t;
    // c is already invisible through b, so its effective visibility does not change and neither
    // the node nor the culler is told.
    t.C->setVisible(false);
    EXPECT_TRUE(t.Log.Lines.empty());
    EXPECT_FALSE(t.C->hasFlag(ISceneNode::EF_VISIBLE_SELF));
}

TEST(SceneNode, WithoutManagerVisibilityChangesOnlyTheOwnBitUntilChildrenAreAttached)
{
    Journal log;
    auto parent = makeNode("parent", &log);
    auto child = makeNode("child", &log);
    parent->addChild(child);
    parent->setVisible(false);
    // With no manager the change does not travel down, and the existing child still counts as
    // visible. A child attached later reads the parent's state at that moment, so late starts out
    // hidden and is told so.
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(log.Lines.empty());

    auto late = makeNode("late", &log);
    parent->addChild(late);
    EXPECT_FALSE(late->hasFlag(ISceneNode::EF_VISIBLE_INHERITED));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"visibility late off"}));
}

TEST(SceneNode, ShownNodeIsRecomputedAfterItsParentMovedWhileItWasHidden)
{
    auto root = makeNode("root");
    auto child = makeNode("child");
    root->addChild(child);
    SAnimateAndUpdateAbsolutePositionTraversal(0.0f).traverse(root.get());
    child->setVisible(false);
    root->setPosition({5, 0, 0});
    SAnimateAndUpdateAbsolutePositionTraversal(0.0f).traverse(root.get());
    // The traversal skipped the hidden child, so it still reports the place it had before the root
    // moved by 5.
    expectNear(child->getAbsolutePosition(), {0, 0, 0});

    child->setVisible(true);
    SAnimateAndUpdateAbsolutePositionTraversal(0.0f).traverse(root.get());
    // The child itself has not moved since the first traversal. Being shown again has to be enough
    // to have it recomputed, or it would appear at the old place.
    expectNear(child->getAbsolutePosition(), {5, 0, 0});
}

TEST(SceneNode, SerialisedVisibilityIsTheEffectiveOne)
{
    VisibilityTree t;
    auto attributes = boost::intrusive_ptr<io::CAttributes>(new io::CAttributes());
    t.C->serializeAttributes(attributes.get(), nullptr);
    // c was never hidden itself, only b above it. The stored value becomes the own bit of the node
    // that reads it, so a node saved under a hidden parent is hidden in its own right once loaded.
    EXPECT_FALSE(attributes->getBool("Visible"));

    auto copy = makeNode("copy");
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_FALSE(copy->hasFlag(ISceneNode::EF_VISIBLE_SELF));
    EXPECT_STREQ(copy->getName(), "c");
}

TEST(SceneNode, SerialisationRoundTripsTheNodeAttributes)
{
    auto node = makeNode("Door", nullptr, 42);
    node->setPosition({1, 2, 3});
    node->setRotation(core::quaternion(0.1f, 0.2f, 0.3f));
    node->setScale({4, 5, 6});
    node->setAutomaticCulling(EAC_FRUSTUM_BOX);
    node->setIsDebugObject(true);
    node->setCameraOffset(2.5f);
    node->setRenderingLayer(-3);
    io::SAttributeReadWriteOptions options;
    // Lets Camera Offset and Rendering Layer take part. The same options go to both calls, because
    // reading depends on them just as writing does.
    options.Flags = 2;
    auto attributes = boost::intrusive_ptr<io::CAttributes>(new io::CAttributes());
    node->serializeAttributes(attributes.get(), &options);
    EXPECT_EQ(attributes->getString("Type"), "unkn");
    EXPECT_EQ(attributes->getEnum("AutomaticCulling"), std::string("frustum_box"));

    auto copy = makeNode("copy");
    copy->deserializeAttributes(attributes.get(), &options);
    EXPECT_STREQ(copy->getName(), "Door");
    EXPECT_EQ(copy->getID(), 42);
    expectNear(copy->getPosition(), {1, 2, 3});
    expectNear(copy->getRotation(), node->getRotation());
    expectNear(copy->getScale(), {4, 5, 6});
    EXPECT_EQ(copy->getAutomaticCulling(), EAC_FRUSTUM_BOX);
    EXPECT_TRUE(copy->isDebugObject());
    EXPECT_FLOAT_EQ(copy->getCameraOffset(), 2.5f);
    EXPECT_EQ(copy->getRenderingLayer(), -3);
    // The world matrix follows at once.
    expectNear(copy->getAbsolutePosition(), {1, 2, 3});

    // Without the option the sorting values are neither written nor read.
    auto plain = boost::intrusive_ptr<io::CAttributes>(new io::CAttributes());
    node->serializeAttributes(plain.get(), nullptr);
    EXPECT_FALSE(plain->existsAttribute("Camera Offset"));
    EXPECT_FALSE(plain->existsAttribute("Rendering Layer"));
}

TEST(SceneNode, RotationGivenAsEulerDegreesBecomesAQuaternion)
{
    auto attributes = boost::intrusive_ptr<io::CAttributes>(new io::CAttributes());
    attributes->addVector3d("Rotation", {90, 0, 0});
    auto node = makeNode("n");
    node->deserializeAttributes(attributes.get(), nullptr);
    // The attribute is in degrees, unlike the quaternion constructor, which takes radians. A
    // quarter turn about X gives X = sin 45 = 0.7071 and W = cos 45 = 0.7071.
    expectNear(node->getRotation(), {0.7071f, 0.0f, 0.0f, 0.7071f});
    // Attributes left out keep their values.
    EXPECT_TRUE(node->isVisible());
    expectNear(node->getScale(), {1, 1, 1});
}

TEST(SceneNode, NullAttributeSetsAreIgnored)
{
    auto node = makeNode("n");
    node->serializeAttributes(nullptr, nullptr);
    node->deserializeAttributes(nullptr, nullptr);
    EXPECT_STREQ(node->getName(), "n");
}

TEST(SceneNode, EveryCullingTypeIsStoredAndReported)
{
    auto node = makeNode("n");
    for (E_CULLING_TYPE type : {EAC_OFF, EAC_BOX, EAC_FRUSTUM_BOX, EAC_FRUSTUM_SPHERE, EAC_FRUSTUM_BOX_3}) {
        // The node goes straight from one type to the next, so each step also shows that the
        // previous value is replaced completely and that visibility is left alone.
        node->setAutomaticCulling(nullptr, type);
        EXPECT_EQ(node->getAutomaticCulling(), type);
        EXPECT_TRUE(node->isVisible());
    }
}

TEST(SceneNode, AnimatorsAreBoundUnboundAndNotified)
{
    Journal log;
    auto manager = makeManager(&log);
    auto node = makeNode("n", &log);
    node->setSceneManager(manager.get());
    boost::intrusive_ptr<ISceneNodeAnimator> a(new RecordingAnimator(&log, "a"));
    boost::intrusive_ptr<ISceneNodeAnimator> b(new RecordingAnimator(&log, "b"));
    log.Lines.clear();

    node->addAnimator(a);
    node->addAnimator(b);
    node->addAnimator(nullptr);
    node->onUpdateTime(5.0f);
    node->onAnimate(7.0f);
    node->removeAnimator(a);
    node->removeAnimator(a);
    // Each successful add or remove is followed by a hierarchy notice with no parent given. The
    // null animator and the second removal of a leave no line at all, so a failed request does not
    // disturb the culler.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"bind a n", "hierarchy null n", "bind b n", "hierarchy null n",
                                                   "time a 5", "time b 5", "animate a n 7", "animate b n 7",
                                                   "unbind a n", "hierarchy null n"}));

    log.Lines.clear();
    // b is still attached at this point, so the empty journal shows that the flag stops both the
    // animate and the time calls.
    node->setFlag(ISceneNode::EF_ANIMATION_ENABLED, false);
    node->onAnimate(1.0f);
    node->onUpdateTime(1.0f);
    EXPECT_TRUE(log.Lines.empty());
}

TEST(SceneNode, RemovingAllAnimatorsNotifiesEvenWithoutAnimators)
{
    Journal log;
    auto manager = makeManager(&log);
    auto node = makeNode("n", &log);
    node->setSceneManager(manager.get());
    log.Lines.clear();
    node->removeAnimators();
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"hierarchy null n"}));
}

TEST(SceneNode, LastReleaseUnbindsAnimatorsAndReleasesChildren)
{
    Journal log;
    boost::intrusive_ptr<ISceneNodeAnimator> animator(new RecordingAnimator(&log, "a"));
    boost::intrusive_ptr<TestNode> child = makeNode("child", &log);
    {
        // This scope holds the only reference to the node, so the closing brace destroys it while
        // the test still holds the animator and the child.
        auto node = makeNode("n", &log);
        node->addAnimator(animator);
        node->addChild(child);
        log.Lines.clear();
    }
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"unbind a n"}));
    // The child outlives its parent here, so its link back must be cleared or it would point to a
    // destroyed node. The counts of 1 show that the node gave up its references as well.
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1);
    EXPECT_EQ(animator->getReferenceCount(), 1);
}

TEST(SceneNode, CloneIsADeepCopyWithFreshAnimatorsAndNoManager)
{
    Journal log;
    auto manager = makeManager(&log);
    auto node = makeNode("n", &log, 3);
    node->setSceneManager(manager.get());
    auto first = makeNode("first", &log);
    auto second = makeNode("second", &log);
    auto deep = makeNode("deep", &log);
    node->addChild(first);
    node->addChild(second);
    first->addChild(deep);
    node->addAnimator(boost::intrusive_ptr<ISceneNodeAnimator>(new RecordingAnimator(&log, "a")));
    node->setPosition({1, 2, 3});
    node->setAutomaticCulling(EAC_BOX);
    node->setIsDebugObject(true);
    // Settles the matrices before cloning, so the copy can be expected to report the world
    // position (1,2,3) without an update of its own.
    node->updateAbsolutePosition(false);
    log.Lines.clear();

    NodePtr copy = node->clone();

    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getSceneManager(), nullptr);
    // The stale mark of the box is left out because it tells only whether a cached box is current,
    // and source and copy may differ in that.
    EXPECT_EQ(copy->getFlags() & ~static_cast<std::uint32_t>(ISceneNode::EF_BOX_STALE),
              node->getFlags() & ~static_cast<std::uint32_t>(ISceneNode::EF_BOX_STALE));
    EXPECT_EQ(copy->getID(), 3);
    expectNear(copy->getAbsolutePosition(), {1, 2, 3});
    ASSERT_EQ(copy->getChildren().size(), 2u);
    const ISceneNode& copyFirst = copy->getChildren().front();
    EXPECT_STREQ(copyFirst.getName(), "first");
    EXPECT_NE(&copyFirst, first.get());
    EXPECT_STREQ(copy->getChildren().back().getName(), "second");
    ASSERT_EQ(copyFirst.getChildren().size(), 1u);
    EXPECT_STREQ(copyFirst.getChildren().front().getName(), "deep");
    EXPECT_NE(&copyFirst.getChildren().front(), deep.get());
    ASSERT_EQ(copy->getAnimators().size(), 1u);
    EXPECT_NE(copy->getAnimators().front(), node->getAnimators().front());
    // The prime shows that the copy received a cloned animator rather than the source's own, and
    // "n" is the name the copy took over. With no manager on the copy, linking its children and
    // adding the animator reach no culler.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"bind a' n"}));
    // The source keeps its own children.
    EXPECT_EQ(node->getChildren().size(), 2u);
}

TEST(SceneNode, LookUpsSearchTheSubtreeIgnoringCase)
{
    auto root = makeNode("Root");
    auto a = makeNode("Alpha");
    auto b = makeNode("beta");
    root->addChild(a);
    a->addChild(b);
    EXPECT_EQ(root->getSceneNodeFromName("BETA").get(), b.get());
    EXPECT_EQ(root->getSceneNodeFromName("gamma").get(), nullptr);
    EXPECT_EQ(root->getSceneNodeFromType(ESNT_ANY).get(), root.get());
    // The search covers the node itself and what lies below it, and does not climb to the parent.
    EXPECT_EQ(a->getSceneNodeFromName("root").get(), nullptr);
    std::vector<NodePtr> found;
    root->getSceneNodesFromType(ESNT_UNKNOWN, found);
    EXPECT_EQ(found.size(), 3u);
    // One reference each for the local pointer, a's child list and the found vector. The pointer
    // returned by the name search above was a temporary and has already let go.
    EXPECT_EQ(b->getReferenceCount(), 3);
}

TEST(SceneNode, RenderTreeStartsEachGroupWithALeafForItsNode)
{
    auto root = makeNode("root");
    auto a = makeNode("a");
    auto b = makeNode("b");
    root->addChild(a);
    a->addChild(b);
    SRenderTree* tree = SRenderTree::allocate();
    root->getRenderTree(tree);
    EXPECT_EQ(tree->Kind, SRenderTree::EK_GROUP);
    // A group holds the leaf of its own node first and then one group per child: root gives [leaf
    // root, group a], and group a gives [leaf a, group b].
    ASSERT_EQ(tree->Children.size(), 2u);
    EXPECT_EQ(tree->Children[0]->Kind, SRenderTree::EK_LEAF);
    EXPECT_EQ(tree->Children[0]->Node, root.get());
    const SRenderTree* groupA = tree->Children[1];
    EXPECT_EQ(groupA->Kind, SRenderTree::EK_GROUP);
    ASSERT_EQ(groupA->Children.size(), 2u);
    EXPECT_EQ(groupA->Children[0]->Node, a.get());
    EXPECT_EQ(groupA->Children[1]->Children[0]->Node, b.get());
    // Releases the whole tree through its top group, so groupA must not be used after this line.
    SRenderTree::release(tree);
    root->getRenderTree(nullptr);
}

} // namespace
