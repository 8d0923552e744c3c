/*
 * Supplies the per-node step of walks over the scene tree: reach handles one node and answers with
 * an EWalkStep that tells the walker how to go on. The update steps pass time on and refresh
 * absolute positions, leaving out some hidden nodes. The searches for a single node stop at the
 * first match, while those for several nodes collect matches and go on. Results and the log depth
 * live in the traversal object, so they carry over from node to node.
 */
#include "lumora/scene/node/SceneNodeTraversals.h"

#include "vnf/console/Console.h"
#include "vnf/text/String.h"

namespace lumora::scene {

namespace {

// A null text matches nothing, not even another null, so nodes without a name are not found by a
// null search.
bool sameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && vnf::Stricmp(a, b) == 0;
}

// ESNT_ANY accepts whatever node comes first, so a single search for it ends at once.
bool typeMatches(const ISceneNode* node, E_SCENE_NODE_TYPE sought)
{
    return sought == ESNT_ANY || node->getType() == sought;
}

// Result is written only on a match; after a failed search it still holds what it had before the
// walk.
EWalkStep found(ISceneNode*& result, ISceneNode* node)
{
    result = node;
    return EWalkStep::Stop;
}

// With a null output the walk still runs to its end but gathers nothing.
void collect(SceneNodeArray* output, ISceneNode* node)
{
    if (output != nullptr)
        output->emplace_back(node);
}

EWalkStep updatePosition(ISceneNode* node)
{
    // The flag is only raised here, when the position update returns true; a false return does not
    // clear it.
    if (node->updateAbsolutePositionInternal())
        node->setFlag(ISceneNode::EF_TRANSFORM_CHANGED, true);
    return EWalkStep::Visit;
}

// Being hidden is not enough: a node without EF_SKIP_WHEN_HIDDEN is still animated and moved.
bool skippedWhileHidden(const ISceneNode* node)
{
    return node->hasFlag(ISceneNode::EF_SKIP_WHEN_HIDDEN) && !node->isVisible();
}

} // namespace

EWalkStep SUpdateTimeTraversal::reach(ISceneNode* node)
{
    if (!node->isVisible())
        return EWalkStep::Skip;
    node->onUpdateTime(Time);
    return EWalkStep::Visit;
}

EWalkStep SAnimateAndUpdateAbsolutePositionTraversal::reach(ISceneNode* node)
{
    if (skippedWhileHidden(node))
        return EWalkStep::Skip;
    // Animation comes first, so that a movement it makes reaches the absolute position in the same
    // pass.
    node->onAnimate(Time);
    return updatePosition(node);
}

EWalkStep SUpdateAbsolutePositionTraversal::reach(ISceneNode* node)
{
    // Unlike the animating traversal, this one also passes over nodes whose animation is disabled.
    if (skippedWhileHidden(node) || !node->hasFlag(ISceneNode::EF_ANIMATION_ENABLED))
        return EWalkStep::Skip;
    return updatePosition(node);
}

EWalkStep SSetAsShadowCasterTraversal::reach(ISceneNode* node)
{
    node->setAsShadowCaster(Value);
    return EWalkStep::Visit;
}

EWalkStep SGetSceneNodeFromIDTraversal::reach(ISceneNode* node)
{
    return node->getID() == Sought ? found(Result, node) : EWalkStep::Visit;
}

EWalkStep SGetSceneNodeFromTypeTraversal::reach(ISceneNode* node)
{
    return typeMatches(node, Sought) ? found(Result, node) : EWalkStep::Visit;
}

EWalkStep SGetSceneNodeFromNameTraversal::reach(ISceneNode* node)
{
    return sameText(node->getName(), Sought) ? found(Result, node) : EWalkStep::Visit;
}

EWalkStep SGetSceneNodeFromUIDTraversal::reach(ISceneNode* node)
{
    return sameText(node->getUID(), Sought) ? found(Result, node) : EWalkStep::Visit;
}

EWalkStep SGetSceneNodeFromScopeIDTraversal::reach(ISceneNode* node)
{
    return sameText(node->getScopeID(), Sought) ? found(Result, node) : EWalkStep::Visit;
}

EWalkStep SGetSceneNodesFromIDTraversal::reach(ISceneNode* node)
{
    if (node->getID() == Sought)
        collect(Output, node);
    return EWalkStep::Visit;
}

EWalkStep SGetSceneNodesFromTypeTraversal::reach(ISceneNode* node)
{
    if (typeMatches(node, Sought))
        collect(Output, node);
    return EWalkStep::Visit;
}

EWalkStep SGetSceneNodesFromNameTraversal::reach(ISceneNode* node)
{
    if (sameText(node->getName(), Sought))
        collect(Output, node);
    return EWalkStep::Visit;
}

EWalkStep SGetSceneNodesFromUIDTraversal::reach(ISceneNode* node)
{
    if (sameText(node->getUID(), Sought))
        collect(Output, node);
    return EWalkStep::Visit;
}

EWalkStep SGetSceneNodesFromScopeIDTraversal::reach(ISceneNode* node)
{
    if (sameText(node->getScopeID(), Sought))
        collect(Output, node);
    return EWalkStep::Visit;
}

EWalkStep SLogTreeTraversal::reach(ISceneNode* node)
{
    // Depth starts the indentation and the limit alike: with MaxDepth 2, nodes at depths 0 and 1
    // are printed.
    if (Depth >= MaxDepth)
        return EWalkStep::Skip;
    for (int i = 0; i < Depth; ++i)
        vnf::Console::Print(" ");
    const std::uint32_t type = node->getType();
    // The type is printed as four characters, lowest byte first: 0x64636261 would appear as
    // "abcd".
    vnf::Console::Println("uid=%s name=%s scope=%s type=%c%c%c%c", node->getUID(), node->getName(), node->getScopeID(),
                          static_cast<signed char>(type & 0xFF), static_cast<signed char>((type >> 8) & 0xFF),
                          static_cast<signed char>((type >> 16) & 0xFF), static_cast<signed char>((type >> 24) & 0xFF));
    // Depth grows only for a printed node, so the Skip above leaves it unchanged.
    ++Depth;
    return EWalkStep::Visit;
}

} // namespace lumora::scene
