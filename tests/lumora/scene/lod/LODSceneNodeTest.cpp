// The level-of-detail node: which representations are shown per level, one evaluation per
// engine tick, visibility touched only on a level change, compile registration, the render tree,
// and the references its records hold.
#include "lumora/scene/node/NodeTestSupport.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/lod/CLODSceneNode.h"
#include "lumora/scene/lod/CRangedBasedLODSelector.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::scene;
using nodetest::TestNode;

namespace {

// Counts how often it is asked.
class CountingSelector : public CRangedBasedLODSelector {
public:
    CountingSelector(const std::vector<float>& t, const std::vector<float>& h) : CRangedBasedLODSelector(t, h) {}
    std::uint32_t selectLOD(const boost::intrusive_ptr<const ICameraSceneNode>& camera, const core::aabbox3d<float>& box,
                            std::uint32_t current) const override
    {
        ++Calls;
        return CRangedBasedLODSelector::selectLOD(camera, box, current);
    }
    // Mutable because selectLOD is const.
    mutable int Calls = 0;
};

// Makes one representation, shifted along x so that the parts have different extents and the union
// of their boxes shows which of them are visible.
boost::intrusive_ptr<TestNode> part(const char* name, float x)
{
    boost::intrusive_ptr<TestNode> n(new TestNode(name));
    n->setPosition({x, 0.0f, 0.0f});
    n->updateAbsolutePosition(false);
    return n;
}

// Three levels: the root's "coarse"; one level finer "extra" plus the record "middle"; the
// finest level "middle"'s extra "fineB" plus its child record "fineA".
struct Fixture {
    // Two thresholds separate three levels. The parts are built by their member initialisers
    // before this body runs, so they can be put into the records here.
    explicit Fixture(std::vector<float> thresholds = {10.0f, 30.0f}, std::vector<float> hysteresis = {1.0f, 1.0f})
        : manager(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
          selector(new CountingSelector(thresholds, hysteresis)),
          lod(new CLODSceneNode(selector, 7))
    {
        manager.getRootSceneNode()->addChild(lod);
        CLODSceneNode::SLodNode& root = lod->getRoot();
        root.MainNode = coarse;
        root.ExtraNodes.push_back(extra);
        // Each record replaces its parent's main node one level finer, so the chain root, mid,
        // fine covers levels 2, 1 and 0.
        CLODSceneNode::SLodNode* mid = lod->addChildRecord(&root);
        mid->MainNode = middle;
        mid->ExtraNodes.push_back(fineB);
        CLODSceneNode::SLodNode* fine = lod->addChildRecord(mid);
        fine->MainNode = fineA;
        // Must come after the records are filled, because it takes the representations from them
        // and makes them children of the node.
        lod->updateLODNodes();
        coarse->Box = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    }
    // Puts a new camera on the x axis, facing the origin, and makes it the active one. The node
    // picks it up at its next evaluation, so a tick and onAnimate have to follow.
    void look(float x)
    {
        camera = new CCameraSceneNode(-1, {x, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false);
        camera->updateAbsolutePosition(false);
        manager.setActiveCamera(camera);
    }
    std::string shown() const
    {
        std::string s;
        // A fixed order, independent of the child list, keeps the expected strings stable.
        for (const auto* n : {coarse.get(), extra.get(), middle.get(), fineA.get(), fineB.get()}) {
            if (n->isVisible())
                s += std::string(s.empty() ? "" : " ") + n->getName();
        }
        return s;
    }

    CSceneManager manager;
    boost::intrusive_ptr<CountingSelector> selector;
    boost::intrusive_ptr<CLODSceneNode> lod;
    boost::intrusive_ptr<TestNode> coarse = part("coarse", 0.0f);
    boost::intrusive_ptr<TestNode> extra = part("extra", 0.5f);
    boost::intrusive_ptr<TestNode> middle = part("middle", -0.5f);
    boost::intrusive_ptr<TestNode> fineA = part("fineA", -0.5f);
    boost::intrusive_ptr<TestNode> fineB = part("fineB", -0.25f);
    boost::intrusive_ptr<CCameraSceneNode> camera;
};

struct LevelCase {
    const char* Name;
    float CameraX;
    std::uint32_t Level;
    const char* Shown;
};

class LODLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(LODLevels, ShowsTheRepresentationsOfTheLevel)
{
    const LevelCase& c = GetParam();
    Fixture f;
    ASSERT_EQ(f.lod->getChildren().size(), 5u) << "every representation is a child";
    f.look(c.CameraX);
    // The node evaluates once per tick, so the clock has to advance before it is animated.
    os::Timer::tick();
    f.lod->onAnimate(0.0f);
    EXPECT_EQ(f.lod->getCurrentLevel(), c.Level);
    EXPECT_EQ(f.shown(), c.Shown);
}

// Level 0 is the finest. At 60 the root shows its main node. At 20 that node gives way to the
// root's extra node and its child record, which shows middle. At 3 the same step happens inside
// the child record: middle gives way to fineB and to the record of fineA, while extra stays.
INSTANTIATE_TEST_SUITE_P(Table, LODLevels,
                         testing::Values(LevelCase{"near", 3.0f, 0, "extra fineA fineB"},
                                         LevelCase{"middle", 20.0f, 1, "extra middle"},
                                         LevelCase{"far", 60.0f, 2, "coarse"}),
                         [](const testing::TestParamInfo<LevelCase>& i) { return vntest::CaseName(i.param.Name); });

TEST(LODSceneNode, EvaluatesOncePerTickAndKeepsOutsideVisibilityBetweenChanges)
{
    Fixture f;
    f.look(60.0f);
    os::Timer::tick();
    f.lod->onAnimate(0.0f);
    f.lod->onAnimate(0.0f);
    EXPECT_EQ(f.selector->Calls, 1) << "two animations in one tick ask once";
    EXPECT_EQ(f.shown(), "coarse");

    // Hidden from outside while the level stays: stays hidden.
    f.coarse->setVisible(false);
    os::Timer::tick();
    f.lod->onAnimate(0.0f);
    // The selector was asked again and gave the same level, which must not touch the visibility
    // set from outside.
    EXPECT_EQ(f.selector->Calls, 2);
    EXPECT_EQ(f.shown(), "");

    // A level change resets every representation.
    f.look(3.0f);
    os::Timer::tick();
    f.lod->onAnimate(0.0f);
    EXPECT_EQ(f.shown(), "extra fineA fineB");
    // The box is the union of what is shown.
    EXPECT_FLOAT_EQ(f.lod->getBoundingBox().MaxEdge.X, 1.5f);
    EXPECT_FLOAT_EQ(f.lod->getBoundingBox().MinEdge.X, -1.5f);
}

TEST(LODSceneNode, WithoutCameraOrThresholdsShowsTheFinestAndRootLevels)
{
    Fixture noCamera;
    os::Timer::tick();
    noCamera.lod->onAnimate(0.0f);
    // The node stays at the finest level, although the range selector by itself treats a missing
    // camera as infinitely far away and would answer 2.
    EXPECT_EQ(noCamera.lod->getCurrentLevel(), 0u);
    EXPECT_EQ(noCamera.shown(), "extra fineA fineB");

    // Empty arrays leave a single level, which is the finest and the coarsest at once, so the
    // distance of 1000 makes no difference.
    Fixture oneLevel({}, {});
    oneLevel.look(1000.0f);
    os::Timer::tick();
    oneLevel.lod->onAnimate(0.0f);
    EXPECT_EQ(oneLevel.lod->getCurrentLevel(), 0u);
    EXPECT_EQ(oneLevel.shown(), "coarse") << "one level: the root's main node";
}

TEST(LODSceneNode, CompileRegistrationShowsEverything)
{
    Fixture f;
    f.look(60.0f);
    os::Timer::tick();
    f.lod->onAnimate(0.0f);
    // At this distance just coarse was visible; registration makes the other levels visible too,
    // so that they can be compiled before they are first needed. A null list is accepted.
    EXPECT_TRUE(f.lod->onRegisterSceneNodeCompile(nullptr));
    EXPECT_EQ(f.shown(), "coarse extra middle fineA fineB");
    EXPECT_EQ(f.lod->getType(), 0x5F646F6Cu);
    EXPECT_FALSE(f.lod->clone());
}

TEST(LODSceneNode, RenderTreeHasCoarseThenFinerReplacement)
{
    Fixture f;
    // A null tree must be tolerated.
    f.lod->getRenderTree(nullptr);
    SRenderTree* tree = SRenderTree::allocate();
    f.lod->getRenderTree(tree);
    EXPECT_EQ(tree->Kind, SRenderTree::EK_LOD_GROUP);
    // A level-of-detail group holds two children: index 0 is the coarse form and index 1 what
    // replaces it when finer. The size is asserted first because the children are indexed below.
    ASSERT_EQ(tree->Children.size(), 2u);
    // The coarse record is what the main node makes of it: a group led by the node.
    ASSERT_FALSE(tree->Children[0]->Children.empty());
    EXPECT_EQ(tree->Children[0]->Children[0]->Node, f.coarse.get());
    // The replacement is a plain group with the extra nodes first and then the child records, each
    // of which is again a level-of-detail group. This nesting repeats down to the finest record.
    const SRenderTree* finer = tree->Children[1];
    EXPECT_EQ(finer->Kind, SRenderTree::EK_GROUP);
    ASSERT_EQ(finer->Children.size(), 2u) << "one extra node, one child record";
    EXPECT_EQ(finer->Children[0]->Children[0]->Node, f.extra.get());
    const SRenderTree* mid = finer->Children[1];
    EXPECT_EQ(mid->Kind, SRenderTree::EK_LOD_GROUP);
    ASSERT_EQ(mid->Children.size(), 2u);
    EXPECT_EQ(mid->Children[0]->Children[0]->Node, f.middle.get());
    ASSERT_EQ(mid->Children[1]->Children.size(), 2u) << "fineB, then the record of fineA";
    EXPECT_EQ(mid->Children[1]->Children[0]->Children[0]->Node, f.fineB.get());
    const SRenderTree* fine = mid->Children[1]->Children[1];
    EXPECT_EQ(fine->Kind, SRenderTree::EK_LOD_GROUP);
    EXPECT_EQ(fine->Children[0]->Children[0]->Node, f.fineA.get());
    // The finest record has neither extra nodes nor child records, yet its second child is still
    // present, just empty.
    EXPECT_TRUE(fine->Children[1]->Children.empty());
    SRenderTree::release(tree);
}

TEST(LODSceneNode, DestructionReleasesEveryRecordsNodes)
{
    Fixture f;
    // Held by the fixture and by its record (and as a child of the node).
    EXPECT_GT(f.fineB->getReferenceCount(), 2);
    EXPECT_GT(f.middle->getReferenceCount(), 2);
    // Detaches the node from the root of the scene, which holds a reference too; the reset below
    // would not destroy it otherwise.
    f.lod->remove();
    f.lod.reset();
    // The fixture's own pointer is left, so both the record and the child list have let go.
    EXPECT_EQ(f.fineB->getReferenceCount(), 1) << "child records give their nodes back";
    EXPECT_EQ(f.middle->getReferenceCount(), 1);
    EXPECT_EQ(f.coarse->getReferenceCount(), 1);
}

} // namespace
