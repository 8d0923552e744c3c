/*
 * Shows one level of detail out of a tree of representations. A record holds a main node that
 * represents it as a whole, plus extra nodes and child records that take over at finer levels.
 * updateLODNodes attaches all these nodes as children; after that, onAnimate asks the selector for
 * a level and, when it changes, switches visibility down the tree and rebuilds Box from the nodes
 * shown. The next selection measures that Box.
 */
#include "lumora/scene/lod/CLODSceneNode.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"

#include <boost/pool/object_pool.hpp>

#include <limits>

namespace lumora::scene {

namespace {

using LodNodePool = boost::object_pool<CLODSceneNode::SLodNode>;

// Records of every LOD node come from one pool growing in blocks of 32; never destroyed, so a
// node released by a static destructor still finds it.
LodNodePool& lodNodePool()
{
    static LodNodePool* pool = new LodNodePool(32);
    return *pool;
}

core::aabbox3df emptyBox()
{
    // Inverted, so that the first box added replaces it: growing it by a box from 2 to 5 gives
    // exactly 2 to 5.
    const float m = std::numeric_limits<float>::max();
    return core::aabbox3df(m, m, m, -m, -m, -m);
}

} // namespace

CLODSceneNode::CLODSceneNode(const boost::intrusive_ptr<ILODSelector>& selector, int id)
    : ISceneNode(id), Selector(selector), Box(emptyBox())
{
}

CLODSceneNode::~CLODSceneNode()
{
    // The child records hold references to whole representation subtrees: give them back.
    releaseRecords(Root);
}

// Uses a work list instead of recursion, so a deep tree costs no stack. A record's children are
// queued before it is destroyed, since its list goes with it. The root is not from the pool and is
// only emptied.
void CLODSceneNode::releaseRecords(SLodNode& root)
{
    std::vector<SLodNode*> pending(root.Children.begin(), root.Children.end());
    root.Children.clear();
    while (!pending.empty()) {
        SLodNode* record = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), record->Children.begin(), record->Children.end());
        lodNodePool().destroy(record);
    }
}

// A null parent means the root record. The tree owns the returned record and gives it back to the
// pool in releaseRecords, so callers must not free it.
CLODSceneNode::SLodNode* CLODSceneNode::addChildRecord(SLodNode* parent)
{
    if (parent == nullptr)
        parent = &Root;
    SLodNode* record = lodNodePool().construct();
    record->Parent = parent;
    parent->Children.push_back(record);
    return record;
}

// Needed after records are added or filled in, because addChildRecord attaches no node to the
// scene by itself.
void CLODSceneNode::updateLODNodes()
{
    removeAll();
    updateLODNodes(Root);
    Box = Root.MainNode ? Root.MainNode->getTransformedBoundingBox() : emptyBox();
}

void CLODSceneNode::updateLODNodes(const SLodNode& record)
{
    if (record.MainNode)
        addChild(record.MainNode);
    for (const auto& extra : record.ExtraNodes) {
        if (extra)
            addChild(extra);
    }
    for (const SLodNode* child : record.Children)
        updateLODNodes(*child);
}

std::uint32_t CLODSceneNode::getLOD() const
{
    CSceneManager* manager = getSceneManager();
    if (manager == nullptr || !manager->getActiveCamera() || !Selector)
        return 0;
    boost::intrusive_ptr<const ICameraSceneNode> camera = manager->getActiveCamera();
    return Selector->selectLOD(camera, Box, CurrentLevel);
}

void CLODSceneNode::updateLOD()
{
    const std::uint32_t tick = os::Timer::getTickCount();
    // Limits the work to one update per tick, however often the node is animated.
    if (LastUpdateTick == tick)
        return;
    // Measured with the Box of the level shown so far, so this has to come before Box is emptied
    // below.
    const std::uint32_t level = getLOD();
    if (level == CurrentLevel) {
        LastUpdateTick = tick;
        return;
    }
    const std::uint32_t count = Selector ? Selector->getLODCount() : 1;
    Box = emptyBox();
    for (auto& child : getChildren())
        const_cast<ISceneNode&>(child).setVisible(false);
    // Level numbers fall from the root down: with 3 levels the root is 2 and its grandchildren are
    // 0. Target 1 shows the root's extra nodes, then the main node of each child record, and goes
    // no deeper.
    updateLOD(count - 1, level, Root);
    CurrentLevel = level;
    LastUpdateTick = tick;
}

void CLODSceneNode::updateLOD(std::uint32_t level, std::uint32_t target, const SLodNode& record)
{
    if (level == target) {
        if (record.MainNode) {
            record.MainNode->setVisible(true);
            Box.addInternalBox(record.MainNode->getTransformedBoundingBox());
        }
        return;
    }
    for (const auto& extra : record.ExtraNodes) {
        if (!extra)
            continue;
        extra->setVisible(true);
        Box.addInternalBox(extra->getTransformedBoundingBox());
    }
    // A tree shallower than the selector's level count simply ends here.
    if (level == 0)
        return;
    for (const SLodNode* child : record.Children)
        updateLOD(level - 1, target, *child);
}

bool CLODSceneNode::onRegisterSceneNodeCompile(const void*)
{
    // Takes no account of the current level: all representations are made visible.
    for (auto& child : getChildren())
        const_cast<ISceneNode&>(child).setVisible(true);
    return true;
}

void CLODSceneNode::onAnimate(float timeMs)
{
    // Levels are switched first, so the base class already runs with the new visibility.
    updateLOD();
    ISceneNode::onAnimate(timeMs);
}

void CLODSceneNode::render(void*) {}

void CLODSceneNode::getRenderTree(SRenderTree* tree)
{
    if (tree == nullptr)
        return;
    getRenderTree(tree, Root);
}

// Each record becomes a LOD group with two children: first the main node's tree, then a group with
// the extra nodes followed by the child records. A null node still leaves an empty entry, so
// positions keep matching the record: child j sits at ExtraNodes.size() + j.
void CLODSceneNode::getRenderTree(SRenderTree* tree, const SLodNode& record)
{
    tree->Kind = SRenderTree::EK_LOD_GROUP;
    SRenderTree* coarse = SRenderTree::allocate();
    if (record.MainNode)
        record.MainNode->getRenderTree(coarse);
    tree->Children.push_back(coarse);
    SRenderTree* group = SRenderTree::allocate();
    group->Kind = SRenderTree::EK_GROUP;
    for (const auto& extra : record.ExtraNodes) {
        SRenderTree* r = SRenderTree::allocate();
        if (extra)
            extra->getRenderTree(r);
        group->Children.push_back(r);
    }
    for (const SLodNode* child : record.Children) {
        SRenderTree* r = SRenderTree::allocate();
        getRenderTree(r, *child);
        group->Children.push_back(r);
    }
    tree->Children.push_back(group);
}

} // namespace lumora::scene
