/*
 * Gives a room its collision, answers ray and portal queries against it, and settles its light and
 * weather record. Collision sits on a node of its own as a triangle selector: Init builds it from
 * meshes when nothing renders, InitSegmentGroup replaces it from the batch otherwise, and
 * CollideRay reads whichever is there. The portal visibility masks rest on those rays, so
 * collision has to exist before they are computed. Portals fill the array densely from slot 0, and
 * their order is also the order of the saved masks.
 */
#include "Scene/Rooms/SceneRoom.h"

#include "Scene/Manager/BatchSegmentGroup.h"
#include "Scene/Manager/ManualBatchSceneNode.h"

#include "Scene/Rooms/CustomOctTreeTriangleSelector.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneNodeChildren.h"
#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Manager/SceneSettings.h"
#include "Scene/Rooms/ScenePortal.h"

#include "Core/Sys.h"
#include "Data/DataStream.h"

#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/core/line3d.h"
#include "lumora/scene/collision/CMetaTriangleSelector.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <cstring>
#include <string>

using lumora::core::vector3df;
using lumora::scene::ISceneNode;

SceneRoom::SceneRoom(boost::intrusive_ptr<ISceneNode> const& node, CustomSceneManager* sceneManager)
    : BoxedNode(node, sceneManager)
{
}

// Defined here, where ScenePortal is a complete type: the header only forward-declares it, and the
// array of unique_ptr could not delete its portals from there.
SceneRoom::~SceneRoom() = default;

void SceneRoom::InitSegmentGroup(ManualBatchSceneNode* batchNode)
{
    // Runs first because the child groups below are hung on m_segmentGroup; when that is still
    // null afterwards, the room keeps the collision it had.
    BoxedNode::InitSegmentGroup(batchNode);
    if (!batchNode || !m_segmentGroup)
        return;
    // Dynamic nodes without the room-batched flag are passed over, as are nodes for which the
    // batch node reserves no group.
    for (ISceneNode* node : m_dynamicNodes)
        if (SceneObject::GetGameData(node) & SceneObject::k_gameDataRoomBatched)
            if (BatchSegmentGroup* group = batchNode->ReserveSegmentGroup(node, nullptr))
                m_segmentGroup->AddChild(group);
    // Collision read from meshes (the room-map builder's) or from an earlier compile gives way
    // to this batch's.
    InitCollisionFromBatch(*batchNode);
}

void SceneRoom::InitCollisionFromBatch(ManualBatchSceneNode& batchNode)
{
    // The groups are read, not adopted: they stay where the batch node keeps them.
    std::vector<BatchSegmentGroup const*> groups;
    // A node that was not batched has no group and is skipped, so the list can end up holding the
    // secondaries alone, or nothing.
    if (ISceneNode* mesh = FindCollisionMesh())
        if (BatchSegmentGroup const* group = batchNode.GetSegmentGroup(mesh))
            groups.push_back(group);
    if (m_node) {
        std::vector<boost::intrusive_ptr<ISceneNode>> secondaries;
        FindCollisionSecondaryMeshes(m_node.get(), secondaries);
        for (auto const& col : secondaries)
            if (BatchSegmentGroup const* group = batchNode.GetSegmentGroup(col.get()))
                groups.push_back(group);
    }
    if (groups.empty())
        return;
    // The new node is complete before it replaces m_collisionNode, so either early return leaves
    // the previous collision in place.
    boost::intrusive_ptr<ISceneNode> node = m_sceneManager->addSceneNode("empty", nullptr);
    if (!node)
        return;
    node->setName("RoomCollision");
    node->setTriangleSelector(new CustomOctTreeTriangleSelector(batchNode.getBatchMesh(), groups));
    m_collisionNode = node;
    // Tells FreeSceneNode to keep this collision, which does not depend on the room's mesh nodes.
    m_batchCollision = true;
}

void SceneRoom::FreeSceneNode()
{
    BoxedNode::FreeSceneNode();
    // Collision read from meshes points at the nodes just freed; the batch's stays.
    if (!m_batchCollision)
        m_collisionNode.reset();
    for (int i = 0; i < m_numPortals; ++i)
        m_portals[static_cast<std::size_t>(i)]->FreeSceneNode();
}

ISceneNode* SceneRoom::FindCollisionMesh() const
{
    // Init reaches this virtual GetType call, which is why it runs after construction: inside the
    // SceneRoom constructor a multi-room object would still answer k_room and be given a collision
    // mesh.
    if (GetType() != k_room || !m_node)
        return nullptr;
    // A room node named "room_3" is searched for "room_3_PIVOT". Without a pivot the room node
    // itself is the parent; in both cases only direct children are looked at.
    std::string const pivotName = std::string(GetName()) + "_PIVOT";
    boost::intrusive_ptr<ISceneNode> pivot = m_sceneManager->getSceneNodeFromName(pivotName.c_str(), m_node.get());
    ISceneNode* parent = pivot ? pivot.get() : m_node.get();
    for (auto const& child : ChildrenOf(parent))
        if (scenekinds::IsStaticMeshNode(child.get()))
            return child.get();
    return nullptr;
}

// The node passed in is tested too, so a room node whose own name began with "col_" would be the
// single result. The prefix match is case-sensitive, and an unnamed node is simply descended into.
void SceneRoom::FindCollisionSecondaryMeshes(ISceneNode* node, std::vector<boost::intrusive_ptr<ISceneNode>>& out)
{
    char const* name = node->getName();
    if (name && std::strncmp(name, "col_", 4) == 0) {
        out.emplace_back(node);
        // Stopping here keeps a "col_" node nested in another from being listed as well;
        // InitCollisionFromMeshes gathers the meshes below each listed node, so its triangles
        // would otherwise be added twice.
        return;
    }
    for (auto const& child : ChildrenOf(node))
        FindCollisionSecondaryMeshes(child.get(), out);
}

void SceneRoom::Init()
{
    if (m_node && !SceneSettings::Get().highDetail)
        SceneObject::HideNodesWithSubStr(m_node.get(), "HD");
    // A rendering driver batches the level, and the rooms take their collision from the batch.
    lumora::video::IVideoDriver const* driver = m_sceneManager->getVideoDriver();
    if (!driver || driver->getDriverType() == lumora::video::EDT_NULL)
        InitCollisionFromMeshes();
}

// The meta selector is attached while still empty and filled afterwards through the shared
// pointer. A room with no collision meshes therefore still gets a collision node, one that no ray
// hits.
void SceneRoom::InitCollisionFromMeshes()
{
    m_collisionNode = m_sceneManager->addSceneNode("empty", nullptr);
    if (!m_collisionNode)
        return;
    m_collisionNode->setName("RoomCollision");
    boost::intrusive_ptr<lumora::scene::CMetaTriangleSelector> meta(new lumora::scene::CMetaTriangleSelector());
    m_collisionNode->setTriangleSelector(meta);
    if (ISceneNode* mesh = FindCollisionMesh()) {
        // The main mesh's selector is tied to the collision node instead of the mesh, so that node
        // must take over the mesh's world transform, and its absolute transform is refreshed
        // before the selector is built. The secondary selectors below are tied to their own mesh
        // nodes and need no such step.
        m_collisionNode->setRelativeTransformation(mesh->getAbsoluteTransformation());
        m_collisionNode->updateAbsolutePosition(false);
        if (auto selector = scenekinds::MeshOctTreeSelector(mesh, m_collisionNode.get()))
            meta->addTriangleSelector(selector);
    }
    if (m_node) {
        std::vector<boost::intrusive_ptr<ISceneNode>> secondaries;
        FindCollisionSecondaryMeshes(m_node.get(), secondaries);
        for (auto const& col : secondaries) {
            std::vector<ISceneNode*> meshes;
            scenekinds::CollectStaticMeshNodes(col.get(), meshes);
            for (ISceneNode* mesh : meshes)
                if (auto selector = scenekinds::MeshOctTreeSelector(mesh, mesh))
                    meta->addTriangleSelector(selector);
        }
    }
}

// The length of direction limits the ray: from the origin with direction (0, 0, 10), a surface at
// z = 4 gives distance 4 and one at z = 12 is missed. On a miss, distance, triangle and hit are
// left as the caller set them, so read them only after true.
bool SceneRoom::CollideRay(vector3df const& start, vector3df const& direction, float& distance,
                           lumora::core::triangle3df* triangle, vector3df* hit, int* material) const
{
    if (!m_collisionNode || !m_collisionNode->getTriangleSelector())
        return false;
    vector3df point;
    lumora::core::triangle3df tri;
    lumora::core::line3df const segment(start, start + direction);
    // The room's own oct-tree answers by itself; any other selector through the engine.
    if (auto* tree = dynamic_cast<CustomOctTreeTriangleSelector*>(m_collisionNode->getTriangleSelector().get())) {
        if (!tree->getOneTriangle(segment, point, tri, material))
            return false;
    } else {
        lumora::scene::ISceneCollisionManager* collision = m_sceneManager->getSceneCollisionManager();
        if (!collision || !collision->getCollisionPoint(segment, m_collisionNode->getTriangleSelector(), point, tri))
            return false;
        if (material)
            *material = -1;
    }
    distance = (point - start).getLength();
    if (triangle)
        *triangle = tri;
    if (hit)
        *hit = point;
    return true;
}

// Flattens whatever selector is present into one triangle list. Afterwards CollideRay takes its
// oct-tree branch instead of going through the engine's collision manager.
void SceneRoom::BuildCollisionOctTree()
{
    if (!m_collisionNode || !m_collisionNode->getTriangleSelector())
        return;
    auto const& selector = m_collisionNode->getTriangleSelector();
    std::vector<lumora::core::triangle3df> triangles(static_cast<std::size_t>(selector->getTriangleCount()));
    int count = 0;
    selector->getTriangles(triangles.data(), static_cast<int>(triangles.size()), count, nullptr);
    // The buffer was sized from the selector's own count; trimming it to the number actually
    // written keeps default-constructed triangles out of the tree.
    triangles.resize(static_cast<std::size_t>(std::max(0, count)));
    m_collisionNode->setTriangleSelector(new CustomOctTreeTriangleSelector(std::move(triangles)));
}

// The room takes ownership in either case: a portal refused for lack of space is destroyed on
// return, so the caller must not keep a raw pointer to it. The portal must not be null, since the
// loops over the array dereference each slot below m_numPortals unchecked.
bool SceneRoom::AddPortal(std::unique_ptr<ScenePortal> portal)
{
    if (m_numPortals >= k_maxPortals) {
        sys::println("room %s: more than %d portals, one left out", GetName(), k_maxPortals);
        return false;
    }
    m_portals[static_cast<std::size_t>(m_numPortals++)] = std::move(portal);
    return true;
}

// Bypass portals are not considered. On equal distances the earlier portal wins, and distanceSQ is
// written only when a portal is found.
ScenePortal* SceneRoom::FindClosestPortal(vector3df const& p, float& distanceSQ) const
{
    ScenePortal* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < m_numPortals; ++i) {
        ScenePortal* portal = GetPortal(i);
        if (portal->GetType() != ScenePortal::k_portal)
            continue;
        float const d = portal->GetDistanceSQFromPosition(p);
        if (!best || d < bestDistance) {
            best = portal;
            bestDistance = d;
        }
    }
    if (best)
        distanceSQ = bestDistance;
    return best;
}

// Tests the portal's box, not its quad, so a point near the opening counts. Where boxes overlap,
// the lowest index wins.
ScenePortal* SceneRoom::PickPortal(vector3df const& p) const
{
    for (int i = 0; i < m_numPortals; ++i) {
        ScenePortal* portal = GetPortal(i);
        if (portal->GetType() == ScenePortal::k_portal && portal->GetBox().isPointInside(p))
            return portal;
    }
    return nullptr;
}

// Depth counts the rooms allowed in between: with A leading to B and B to C, A finds C at depth 1
// but not at depth 0. Bypass portals count as links. Visited rooms are not marked, so twin portals
// lead back and forth and depth alone ends the recursion; the cost multiplies by the portal count
// with each level.
bool SceneRoom::IsAdjacent(SceneRoom const* room, int depth) const
{
    for (int i = 0; i < m_numPortals; ++i) {
        SceneRoom const* next = GetPortal(i)->GetRoom();
        if (next == room)
            return true;
        if (depth > 0 && next && next->IsAdjacent(room, depth - 1))
            return true;
    }
    return false;
}

// The stream carries no count or index here, and bypass portals take no value from it. The portals
// must all be added already, in the same order and of the same kinds as when the masks were saved,
// or the values land on the wrong portals.
void SceneRoom::LoadPortalToPortalMask(DataStream& in)
{
    for (int i = 0; i < m_numPortals; ++i) {
        ScenePortal* portal = GetPortal(i);
        if (portal->GetType() == ScenePortal::k_portal)
            portal->SetPortalToPortalMask(static_cast<std::uint32_t>(in.ReadInt()));
    }
}

void SceneRoom::SavePortalToPortalMask(DataStream& out) const
{
    for (int i = 0; i < m_numPortals; ++i) {
        ScenePortal const* portal = GetPortal(i);
        if (portal->GetType() == ScenePortal::k_portal)
            out.WriteInt(static_cast<int>(portal->GetPortalToPortalMask()));
    }
}

int SceneRoom::ComputePortalToPortalMask()
{
    int invisible = 0;
    for (int i = 0; i < m_numPortals; ++i) {
        ScenePortal* portal = GetPortal(i);
        if (portal->GetType() == ScenePortal::k_portal)
            invisible += portal->ComputeOtherRoomPortalMask();
    }
    return invisible;
}

// The loops cast up to 49 x 49 = 2401 rays and stop at the first unblocked one, so a hidden pair
// costs the most. Without collision the first ray already misses and the pair counts as visible.
bool SceneRoom::ComputePortalVisibilityFrom(ScenePortal const& p, ScenePortal const& x) const
{
    auto sample = [](ScenePortal const& portal, int a, int b) {
        auto const& c = portal.GetCorners();
        // Steps along the two edges that meet at corner 0, at 1/8 to 7/8 of each: a = 0, b = 6
        // lies 1/8 along one and 7/8 along the other. No sample touches the border, where
        // surrounding walls could block it.
        return c[0] + (c[1] - c[0]) * (static_cast<float>(a + 1) / 8.0f) + (c[3] - c[0]) * (static_cast<float>(b + 1) / 8.0f);
    };
    for (int pa = 0; pa < 7; ++pa)
        for (int pb = 0; pb < 7; ++pb)
            for (int xa = 0; xa < 7; ++xa)
                for (int xb = 0; xb < 7; ++xb) {
                    vector3df const from = sample(p, pa, pb);
                    float distance = 0.0f;
                    // The direction is the full vector between the samples, so geometry behind x
                    // cannot block the ray.
                    if (!CollideRay(from, sample(x, xa, xb) - from, distance))
                        return true;
                }
    return false;
}

void SceneRoom::InitDescriptor(Structs::RoomDescriptor const& descriptor, Structs::RoomDescriptor const& defaults,
                               SceneObject* weatherBox)
{
    using Structs::RoomDescriptor;
    // Works on a copy and installs it last, so descriptor may even be the record this room already
    // owns.
    auto own = std::make_unique<RoomDescriptor>(descriptor);
    for (int w = 0; w < RoomDescriptor::k_weatherAnim; ++w)
        if (own->words[static_cast<std::size_t>(w)] == RoomDescriptor::k_default)
            own->words[static_cast<std::size_t>(w)] = defaults.words[static_cast<std::size_t>(w)];
    std::int32_t& anim = own->words[RoomDescriptor::k_weatherAnim];
    // The weather animation marks its default with -1 instead of k_default, hence its place
    // outside the loop. The default is filled in before the lookup, so an inherited id is resolved
    // too; 0 skips the lookup.
    if (anim == -1)
        anim = defaults.words[RoomDescriptor::k_weatherAnim];
    if (weatherBox && anim != 0)
        anim = weatherBox->FindAndLoadAnim(anim);
    m_ownDescriptor = std::move(own);
    m_descriptor = m_ownDescriptor.get();
}

void SceneRoom::InitToDefaultDescriptor(Structs::RoomDescriptor const* defaults)
{
    // Any record of the room's own is dropped; defaults is merely pointed at and must outlive its
    // use here.
    m_ownDescriptor.reset();
    m_descriptor = defaults;
}

void SceneRoom::InterpolateDescriptor(Structs::RoomDescriptor& out, Structs::RoomDescriptor const& a,
                                      Structs::RoomDescriptor const& b, float t)
{
    using Structs::RoomDescriptor;
    auto blend = [&](int w) {
        auto const k = static_cast<std::size_t>(w);
        // The difference in 64 bits: extreme words must not overflow.
        double const d = static_cast<double>(static_cast<std::int64_t>(b.words[k]) - a.words[k]);
        // With a = 100, b = 200 and t = 0.75 this gives 100 + 0.25 * 100 = 125. The cast below
        // drops the fraction, and the clamp keeps a t outside 0 to 1 from leaving the 32-bit
        // range.
        double const v = static_cast<double>(a.words[k]) + (1.0 - static_cast<double>(t)) * d;
        out.words[k] = static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    for (int w = RoomDescriptor::k_ambientA; w <= RoomDescriptor::k_ambientB; ++w)
        blend(w);
    for (int w = RoomDescriptor::k_fogA; w <= RoomDescriptor::k_skyBoxHeight; ++w)
        blend(w);
    // An id cannot be blended, so one side is taken whole: a when t is above one half, b at
    // exactly one half and below.
    out.words[RoomDescriptor::k_weatherAnim] = t > 1.0f - t ? a.words[RoomDescriptor::k_weatherAnim] : b.words[RoomDescriptor::k_weatherAnim];
}
