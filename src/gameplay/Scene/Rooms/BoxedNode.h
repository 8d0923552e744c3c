#pragma once
// A scene node with the bounding box it had when the level was built: the common part of rooms
// and portals. Without a node (bypass portals) the position is the origin and the box the unit
// box around it.
#include "lumora/core/aabbox3d.h"
#include "lumora/core/vector3d.h"

#include <boost/intrusive_ptr.hpp>

class CustomSceneManager;
class BatchSegmentGroup;
class ManualBatchSceneNode;

namespace lumora::scene {
class ISceneNode;
}

class BoxedNode {
public:
    BoxedNode(boost::intrusive_ptr<lumora::scene::ISceneNode> const& node, CustomSceneManager* sceneManager);
    virtual ~BoxedNode();
    BoxedNode(BoxedNode const&) = delete;
    BoxedNode& operator=(BoxedNode const&) = delete;

    // Claims the node's group in the room batch, with one level-of-detail group for each node
    // that has "l0_" children (looked for below the node's children).
    virtual void InitSegmentGroup(ManualBatchSceneNode* batchNode);
    void InitSegmentGroupLODs(ManualBatchSceneNode* batchNode, lumora::scene::ISceneNode* node);
    void InitSegmentGroupLOD(ManualBatchSceneNode* batchNode, lumora::scene::ISceneNode* node);
    // Null before the batch is compiled and for a node that produced no batch geometry.
    BatchSegmentGroup* GetSegmentGroup() const { return m_segmentGroup; }
    void ResetSegmentGroup() { m_segmentGroup = nullptr; }
    virtual void FreeSceneNode();

    lumora::scene::ISceneNode* GetNode() const { return m_node.get(); }
    lumora::core::vector3df const& GetPosition() const { return m_position; }
    lumora::core::aabbox3df const& GetBox() const { return m_box; }
    // The node's name, "unnamed" without a node.
    char const* GetName() const;

protected:
    CustomSceneManager* m_sceneManager;
    boost::intrusive_ptr<lumora::scene::ISceneNode> m_node;
    BatchSegmentGroup* m_segmentGroup = nullptr;
    lumora::core::vector3df m_position{0.0f, 0.0f, 0.0f};
    lumora::core::aabbox3df m_box{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
};
