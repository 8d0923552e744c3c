#pragma once
// A region of the level with its own scene node, collision, slice of the world's game objects
// and the portals that lead out of it (owned by the room, at most k_maxPortals). The scene
// manager builds rooms from the level's "room_" and "multi_" nodes and walks them through their
// portals every frame.
#include "Scene/Rooms/BoxedNode.h"
#include "Scene/Rooms/RoomDescriptor.h"

#include "lumora/core/triangle3d.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DataStream;
class GameObject;
class SceneObject;
class ScenePortal;

namespace lumora::scene {
class ISceneNode;
}
namespace lumora::collada {
class CAnimationFilter;
class CSceneNodeAnimatorSet;
} // namespace lumora::collada

class SceneRoom : public BoxedNode {
public:
    static constexpr int k_maxPortals = 64;
    enum Type { k_room = 0, k_multiRoom = 1 };

    SceneRoom(boost::intrusive_ptr<lumora::scene::ISceneNode> const& node, CustomSceneManager* sceneManager);
    ~SceneRoom() override;

    virtual int GetType() const { return k_room; }
    void FreeSceneNode() override;
    // The room's group, then one child group for each of its batched dynamic nodes; then the
    // room's collision from the batch.
    void InitSegmentGroup(ManualBatchSceneNode* batchNode) override;

    // Right after construction: with the null driver the room's collision from its collision
    // meshes (a rendering driver gives it from the batch, in InitSegmentGroup); "HD" nodes are
    // hidden on devices that are not of the high-detail class.
    void Init();
    // A collision node whose meta selector holds an oct-tree over the collision mesh and one
    // over each mesh below the "col_" nodes.
    void InitCollisionFromMeshes();
    // An oct-tree over the batch segments of the room's collision mesh and "col_" nodes, in
    // place of any collision the room had; nothing changes when none of them was batched.
    void InitCollisionFromBatch(ManualBatchSceneNode& batchNode);
    // The first mesh child of the room's "<name>_PIVOT" node (or of the room node); none for a
    // multi-room object.
    lumora::scene::ISceneNode* FindCollisionMesh() const;
    // The "col_" nodes below node, depth first, not descending into them.
    static void FindCollisionSecondaryMeshes(lumora::scene::ISceneNode* node,
                                             std::vector<boost::intrusive_ptr<lumora::scene::ISceneNode>>& out);
    // The segment start..start+direction against the room's collision: the distance (not
    // squared) to the nearest hit, the hit triangle and point, and the collision material of
    // the surface hit (-1 when the collision does not know it).
    bool CollideRay(lumora::core::vector3df const& start, lumora::core::vector3df const& direction, float& distance,
                    lumora::core::triangle3df* triangle = nullptr, lumora::core::vector3df* hit = nullptr,
                    int* material = nullptr) const;
    lumora::scene::ISceneNode* GetCollisionNode() const { return m_collisionNode.get(); }
    // The room's collision as one oct-tree over every triangle its collision holds now (the
    // form the room batch gives rooms).
    void BuildCollisionOctTree();

    // A "dynamic_" node of the level's dynamic model that belongs to this room (not owned).
    void AddDynamicNode(lumora::scene::ISceneNode* node) { m_dynamicNodes.push_back(node); }
    std::vector<lumora::scene::ISceneNode*> const& GetDynamicNodes() const { return m_dynamicNodes; }
    // The level's dynamic-model animator, one for every room: the room drives only the tracks
    // whose target names hold its tag, "_" and the second "_" piece of its node's name
    // ("room_K" drives the targets with "_K").
    void InitDynamicNodeAnimator(boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> const& animator);
    // Animates the dynamic model at timeMs with this room's tracks only; nothing when the room
    // has no animator or no track of its own.
    void AnimateDynamicNode(lumora::scene::ISceneNode* node, float timeMs);
    bool HasDynamicTracks() const { return m_dynamicAnimFilter != nullptr; }

    // False (and a log line) when the room already holds k_maxPortals.
    bool AddPortal(std::unique_ptr<ScenePortal> portal);
    ScenePortal* GetPortal(int i) const { return m_portals[static_cast<std::size_t>(i)].get(); }
    int GetNumPortals() const { return m_numPortals; }
    GameObject* GetFirst() const { return m_firstObject; }
    void SetFirst(GameObject* object) { m_firstObject = object; }

    ScenePortal* FindClosestPortal(lumora::core::vector3df const& p, float& distanceSQ) const;
    ScenePortal* PickPortal(lumora::core::vector3df const& p) const;
    bool IsAdjacent(SceneRoom const* room, int depth) const;
    void Activate(GameObject*) { m_active = true; }
    void Desactivate() { m_active = false; }
    bool IsActive() const { return m_active; }

    // One int32 per ordinary portal, in portal order.
    void LoadPortalToPortalMask(DataStream& in);
    void SavePortalToPortalMask(DataStream& out) const;
    // Computes every ordinary portal's mask by rays through this room's neighbours; answers the
    // number of portal pairs found invisible.
    int ComputePortalToPortalMask();
    // Whether some ray between the 7 x 7 interior samples of p and x misses this room's collision.
    bool ComputePortalVisibilityFrom(ScenePortal const& p, ScenePortal const& x) const;

    // Adopts a record read for this room: its default words take the level's; a weather
    // animation given by id is resolved through the weather box when there is one.
    void InitDescriptor(Structs::RoomDescriptor const& descriptor, Structs::RoomDescriptor const& defaults, SceneObject* weatherBox);
    // Points the room at the level's defaults (not owned).
    void InitToDefaultDescriptor(Structs::RoomDescriptor const* defaults);
    Structs::RoomDescriptor const* GetDescriptor() const { return m_descriptor; }
    // Blends the light and fog words, a at t = 1 and b at t = 0; the weather animation comes from
    // the nearer side and the curtain colours of out stay.
    static void InterpolateDescriptor(Structs::RoomDescriptor& out, Structs::RoomDescriptor const& a,
                                      Structs::RoomDescriptor const& b, float t);

    int m_visitStamp = -1;
    int m_visibilityIndex = -1;
    int m_rayTestStamp = -1;

protected:
    GameObject* m_firstObject = nullptr;
    std::array<std::unique_ptr<ScenePortal>, k_maxPortals> m_portals;
    int m_numPortals = 0;
    std::vector<lumora::scene::ISceneNode*> m_dynamicNodes;
    boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> m_dynamicAnimator;
    boost::intrusive_ptr<lumora::collada::CAnimationFilter> m_dynamicAnimFilter;
    boost::intrusive_ptr<lumora::scene::ISceneNode> m_collisionNode;
    // The collision reads the room batch rather than the room's mesh nodes.
    bool m_batchCollision = false;
    bool m_active = false;
    Structs::RoomDescriptor const* m_descriptor = nullptr;
    std::unique_ptr<Structs::RoomDescriptor> m_ownDescriptor;
};

// A room built from a "multi_" node, reachable only through bypass portals.
class MultiRoomObject : public SceneRoom {
public:
    using SceneRoom::SceneRoom;
    int GetType() const override { return k_multiRoom; }
};
