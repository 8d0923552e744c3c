// Culling: the walk of the scene-graph culler under a real camera: culled subtrees, subtrees wholly inside that
// register untested, the second test of culling data, invisible starts and the counters.
#include "SceneManagerTestSupport.h"

#include "lumora/scene/camera/CCameraSceneNode.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace scenetest;

namespace {

// ---- the walk ----

// A node whose culling data has a box of its own (as a batch segment has).
class DataBoxNode : public TestNode {
public:
    using TestNode::TestNode;
    void getTransformedBoundingBox(const void* context, core::aabbox3df& out) const override
    {
        if (HasDataBox)
            out = DataBox;
        else
            TestNode::getTransformedBoundingBox(context, out);
    }
    E_CULLING_TYPE getAutomaticCulling(const void* context) const override
    {
        return DataType >= 0 ? static_cast<E_CULLING_TYPE>(DataType) : TestNode::getAutomaticCulling(context);
    }
    bool HasDataBox = false;
    core::aabbox3df DataBox;
    int DataType = -1;
};

class CullingWalk : public ::testing::Test, public SceneManagerFixture {
protected:
    void SetUp() override
    {
        // At the origin looking down +Z: near 1, far 3000.
        camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100), false);
        root()->addChild(camera);
        Manager->setActiveCamera(camera);
    }
    void TearDown() override { Manager->setActiveCamera(nullptr); }

    boost::intrusive_ptr<DataBoxNode> node(const char* name, ISceneNode* parent, core::vector3df at,
                                           E_CULLING_TYPE type)
    {
        boost::intrusive_ptr<DataBoxNode> n(new DataBoxNode(name, &Log));
        n->setPosition(at);
        n->setAutomaticCulling(type);
        (parent ? parent : root())->addChild(n);
        return n;
    }

    void frame(const boost::intrusive_ptr<ISceneNode>& start = nullptr)
    {
        Log.Registered.clear();
        Manager->update(0.0f, false);
        Manager->drawAll(start);
    }

    boost::intrusive_ptr<CCameraSceneNode> camera;
};

TEST_F(CullingWalk, SubtreeBehindTheCameraIsCulledWhole)
{
    auto behind = node("behind", nullptr, {0, 0, -50}, EAC_FRUSTUM_BOX);
    node("child", behind.get(), {0, 0, 100}, EAC_OFF);
    frame();
    EXPECT_EQ(Log.Registered, std::vector<std::string>{});
    EXPECT_EQ(Manager->getCulledCount(), 1u);
    EXPECT_EQ(Manager->getCullTestCount(), 1u);
}

TEST_F(CullingWalk, NodesWithoutCullingTypeRegisterUntested)
{
    node("a", nullptr, {0, 0, -50}, EAC_OFF);
    node("b", nullptr, {0, 0, 50}, EAC_OFF);
    frame();
    EXPECT_EQ(Log.Registered, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Manager->getCullTestCount(), 0u);
    EXPECT_EQ(Manager->getCulledCount(), 0u);
    // Root, camera, a, b.
    EXPECT_EQ(Manager->getTraversedCount(), 4u);
}

TEST_F(CullingWalk, WhollyInsideParentRegistersEveryVisibleDescendantUntested)
{
    auto inside = node("inside", nullptr, {0, 0, 100}, EAC_BOX);
    // Placed far outside the frustum, yet registered with its inside parent.
    node("outsideChild", inside.get(), {0, 0, -500}, EAC_FRUSTUM_BOX);
    auto hidden = node("hiddenChild", inside.get(), {0, 0, 0}, EAC_OFF);
    node("underHidden", hidden.get(), {0, 0, 0}, EAC_OFF);
    hidden->setVisible(false);
    frame();
    EXPECT_EQ(Log.Registered, (std::vector<std::string>{"inside", "outsideChild"}));
    EXPECT_EQ(Manager->getCullTestCount(), 1u);
    // Root, camera, the inside subtree counted once.
    EXPECT_EQ(Manager->getTraversedCount(), 3u);
}

TEST_F(CullingWalk, IntersectingNodeWhoseDataIsOutsideIsNotRegisteredButItsChildrenAre)
{
    // Straddles the near plane: intersecting for the walk.
    auto straddling = node("straddling", nullptr, {0, 0, 0}, EAC_FRUSTUM_BOX);
    straddling->Box = core::aabbox3df(-5, -5, -5, 5, 5, 5);
    straddling->HasDataBox = true;
    straddling->DataBox = core::aabbox3df(-1, -1, -60, 1, 1, -50);
    node("child", straddling.get(), {0, 0, 50}, EAC_FRUSTUM_BOX);
    frame();
    EXPECT_EQ(Log.Registered, (std::vector<std::string>{"child"}));
    // Walk and consumer for each: straddling twice, child's inside answer once.
    EXPECT_EQ(Manager->getCullTestCount(), 3u);
    EXPECT_EQ(Manager->getCulledCount(), 1u);
}

TEST_F(CullingWalk, SphereTypeIsNeverCulledHere)
{
    node("sphere", nullptr, {0, 0, -500}, EAC_FRUSTUM_SPHERE);
    frame();
    EXPECT_EQ(Log.Registered, (std::vector<std::string>{"sphere"}));
    EXPECT_EQ(Manager->getCulledCount(), 0u);
}

TEST_F(CullingWalk, ConsumerAppliesTheThreePlaneTypeItsDataReports)
{
    // Below the frustum but inside far, left and right: the three-plane test lets it through.
    auto low = node("low", nullptr, {0, -2000, 2500}, EAC_OFF);
    low->DataType = EAC_FRUSTUM_BOX_3;
    auto gone = node("gone", nullptr, {0, 0, -500}, EAC_OFF);
    gone->DataType = EAC_FRUSTUM_BOX_3;
    frame();
    EXPECT_EQ(Log.Registered, (std::vector<std::string>{"low"}));
}

TEST_F(CullingWalk, InvisibleStartRegistersNothingAndCountsOne)
{
    auto hidden = node("hidden", nullptr, {0, 0, 50}, EAC_OFF);
    node("under", hidden.get(), {0, 0, 50}, EAC_OFF);
    hidden->setVisible(false);
    frame(hidden);
    EXPECT_TRUE(Log.Registered.empty());
    EXPECT_EQ(Manager->getTraversedCount(), 1u);
}

TEST_F(CullingWalk, ListStartSumsTheCounters)
{
    auto a = node("a", nullptr, {0, 0, -50}, EAC_FRUSTUM_BOX);
    auto b = node("b", nullptr, {0, 0, -60}, EAC_FRUSTUM_BOX);
    auto c = node("c", nullptr, {0, 0, 60}, EAC_OFF);
    Manager->update(0.0f, false);
    Manager->drawAll(CSceneManager::NodeList{a, b, c});
    EXPECT_EQ(Manager->getCulledCount(), 2u);
    EXPECT_EQ(Manager->getCullTestCount(), 2u);
    EXPECT_EQ(Manager->getTraversedCount(), 3u);
    EXPECT_EQ(Log.Registered, (std::vector<std::string>{"c"}));
}

TEST_F(CullingWalk, TurningTheCameraCullsWhatIsNowBehindIt)
{
    node("north", nullptr, {0, 0, 100}, EAC_FRUSTUM_BOX);
    node("south", nullptr, {0, 0, -100}, EAC_FRUSTUM_BOX);
    frame();
    EXPECT_EQ(Log.Registered, (std::vector<std::string>{"north"}));
    camera->setTarget(core::vector3df(0, 0, -100));
    frame();
    EXPECT_EQ(Log.Registered, (std::vector<std::string>{"south"}));
}

} // namespace
