/*
 * Walks a scene graph from a start node and calls onRegisterSceneNode for what the active camera's
 * frustum can see. A node's whole box is tested first: outside drops the subtree, inside registers
 * the subtree with no more tests, and anything between goes on to the node's pieces of culling
 * data and then its children. One SCullPass, shared by reference between the rule and its
 * consumer, carries the frustum in and the counts out, so it must outlive both.
 */
#include "lumora/scene/culling/CSceneGraphCuller.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/SceneNodeTraversals.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/scene/culling/SFrustumBoxTest.h"

#include <cfloat>

namespace lumora::scene {

namespace {

// Whole nodes and single pieces of data are counted alike, and a dropped subtree adds just 1 to
// Culled. Frustum must be set before the first test, which dereferences it.
struct SCullPass {
    const SViewFrustum* Frustum = nullptr;
    std::uint32_t CullTests = 0;
    std::uint32_t Culled = 0;

    E_CULL_RESULT test(const core::aabbox3df& box, int type)
    {
        ++CullTests;
        return SFrustumBoxTest::test(box, Frustum->Planes, Frustum->BoundingBox, type);
    }
};

// For nodes whose box meets the frustum and nodes without a culling type: each piece of
// culling data is tested again with its own box.
class STestingConsumer : public ICullingDataConsumer {
public:
    explicit STestingConsumer(SCullPass& pass) : Pass(pass) {}

    void consume(ISceneNode* node, const void* data) override
    {
        if (!node->isVisible(data))
            return;
        const int type = static_cast<int>(node->getAutomaticCulling(data));
        if (type != EAC_OFF) {
            core::aabbox3df box(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
            node->getTransformedBoundingBox(data, box);
            if (Pass.test(box, type) == ECR_OUTSIDE) {
                ++Pass.Culled;
                return;
            }
        }
        if (node->isVisible(data))
            node->onRegisterSceneNode(data);
    }

private:
    SCullPass& Pass;
};

// Inside a subtree that lies wholly in the frustum: no tests.
class SRegisteringConsumer : public ICullingDataConsumer {
public:
    void consume(ISceneNode* node, const void* data) override
    {
        if (node->isVisible(data))
            node->onRegisterSceneNode(data);
    }
};

// Lying inside the frustum does not make a node visible, so a hidden node still cuts off its
// subtree here.
struct SRegisterInsideRule : STraversalNoLeave {
    SRegisteringConsumer Consumer;

    EWalkStep reach(ISceneNode* node)
    {
        if (!isEffectivelyVisible(node->getFlags()))
            return EWalkStep::Skip;
        node->getCullingData(Consumer);
        return EWalkStep::Visit;
    }
};

struct SCullRule : STraversalNoLeave {
    SCullPass& Pass;
    STestingConsumer Testing;
    SRegisterInsideRule Inside;

    explicit SCullRule(SCullPass& pass) : Pass(pass), Testing(pass) {}

    EWalkStep reach(ISceneNode* node)
    {
        const std::uint32_t flags = node->getFlags();
        if (!isEffectivelyVisible(flags))
            return EWalkStep::Skip;
        // The masked bits are used as the type with no shift, so the flags must hold the enum
        // values as they are.
        const int type = static_cast<int>(flags & ISceneNode::EF_CULLING_MASK);
        if (type == EAC_OFF) {
            node->getCullingData(Testing);
            return EWalkStep::Visit;
        }
        switch (Pass.test(node->getTransformedBoundingBox(), type)) {
        // The children are not looked at after this, so a node's box has to enclose all its
        // descendants or they would vanish with it.
        case ECR_OUTSIDE:
            ++Pass.Culled;
            return EWalkStep::Skip;
        case ECR_INSIDE: {
            // A leaf needs no walk of its own.
            if (node->getChildren().empty()) {
                node->getCullingData(Inside.Consumer);
                return EWalkStep::Skip;
            }
            // The nested walk takes in this node too, so its data is not registered here. Skip
            // then keeps the outer walk from registering the children a second time.
            walkSubtree(node, Inside);
            return EWalkStep::Skip;
        }
        default:
            node->getCullingData(Testing);
            return EWalkStep::Visit;
        }
    }
};

} // namespace

void CSceneGraphCuller::start(CSceneManager* sceneManager, const boost::intrusive_ptr<ISceneNode>& node)
{
    // Cleared before the early returns, so a start without manager or camera reports zeros and not
    // the last walk's counts.
    TraversedNodeCount = CullTestCount = CulledCount = 0;
    if (!sceneManager)
        return;
    // Held for the walk: a node's registration may drop the last other reference to either.
    const boost::intrusive_ptr<ISceneNode> start = node ? node : boost::intrusive_ptr<ISceneNode>(sceneManager->getRootSceneNode());
    const boost::intrusive_ptr<ICameraSceneNode> camera = sceneManager->getActiveCamera();
    if (!start || !camera)
        return;
    SCullPass pass;
    pass.Frustum = &camera->getViewFrustum();
    SCullRule rule(pass);
    TraversedNodeCount = static_cast<std::uint32_t>(walkSubtree(start.get(), rule));
    CullTestCount = pass.CullTests;
    CulledCount = pass.Culled;
}

void CSceneGraphCuller::start(CSceneManager* sceneManager, const std::vector<boost::intrusive_ptr<ISceneNode>>& nodes)
{
    // The single-node start resets the members on each call, so totals are gathered here: entries
    // with 7 and 5 tests leave 12. A null entry walks from the root, and an empty list leaves
    // zeros.
    std::uint32_t traversed = 0, tests = 0, culled = 0;
    for (const boost::intrusive_ptr<ISceneNode>& node : nodes) {
        start(sceneManager, node);
        traversed += TraversedNodeCount;
        tests += CullTestCount;
        culled += CulledCount;
    }
    TraversedNodeCount = traversed;
    CullTestCount = tests;
    CulledCount = culled;
}

} // namespace lumora::scene
