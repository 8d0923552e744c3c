/*
 * Turns static mesh nodes into floors and answers where a vertical line meets them. The
 * constructors collect the meshes through AddFloors, and each Floor makes a collision node of its
 * own in the scene manager, which therefore has to outlive the map. CollideFloor and
 * CollideHighestFloor probe from scratch, while RetestFloor starts from an earlier result and
 * tries the cheap plane test of VerticalHit before a scene collision query. Given a tile grid,
 * probes are first shifted by OffsetGridEdge.
 */
#include "Scene/Rooms/PhysicalMap.h"

#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Objects/SceneObject.h"

#include "Core/Sys.h"

#include "lumora/core/line3d.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/scene/manager/CSceneManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

using lumora::core::triangle3df;
using lumora::core::vector3df;

namespace {

// Where the vertical line through probe meets the triangle's plane, when it does inside it.
bool VerticalHit(triangle3df const& t, vector3df const& probe, vector3df const& dir, float& along)
{
    // A degenerate triangle leaves n at zero, so d is zero too and the test below rejects it along
    // with upright triangles, before the division.
    vector3df n = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
    if (n.getLength() != 0.0f)
        n.normalize();
    float const d = n.dotProduct(dir);
    if (std::fabs(d) <= 0.000001f)
        return false;
    // along counts in lengths of dir, not in world units, and is negative when the plane lies
    // behind the probe.
    along = -(n.dotProduct(probe) - n.dotProduct(t.pointA)) / d;
    return t.isPointInside(probe + dir * along);
}

} // namespace

PhysicalMap::Floor::Floor(lumora::scene::ISceneNode* meshNode, lumora::scene::CSceneManager* sceneManager)
    : m_box(meshNode->getTransformedBoundingBox()), m_sceneManager(sceneManager)
{
    m_collisionNode = sceneManager->addSceneNode("empty", nullptr);
    if (!m_collisionNode)
        return;
    m_collisionNode->setName("FloorCollision");
    // The node is made with a null parent, so it takes the mesh's absolute transform as its
    // relative one. Its own absolute transform is updated before the node is handed to the
    // selector.
    m_collisionNode->setRelativeTransformation(meshNode->getAbsoluteTransformation());
    m_collisionNode->updateAbsolutePosition(false);
    m_collisionNode->setTriangleSelector(scenekinds::MeshOctTreeSelector(meshNode, m_collisionNode.get()));
}

PhysicalMap::Floor::~Floor()
{
    if (m_collisionNode)
        m_collisionNode->remove();
}

bool PhysicalMap::Floor::Collide(vector3df const& probe, float& distance, triangle3df& triangle, bool retest) const
{
    // The probe ends 10 units below the floor's box, so a surface at the very bottom is still
    // crossed. With a box bottom at 0 and a probe at 50, down is -60; a retested surface at 20
    // gives along = 0.5 and a distance of 30.
    vector3df const down(0.0f, m_box.MinEdge.Y - probe.Y - 10.0f, 0.0f);
    float along = 0.0f;
    if (retest && VerticalHit(triangle, probe, down, along)) {
        distance = (down * along).getLength();
        return true;
    }
    if (!m_collisionNode || !m_collisionNode->getTriangleSelector())
        return false;
    auto* collision = m_sceneManager->getSceneCollisionManager();
    vector3df point;
    triangle3df hit;
    // distance and triangle are written only on a hit; a miss leaves the caller's values as they
    // were.
    if (!collision || !collision->getCollisionPoint(lumora::core::line3df(probe, probe + down), m_collisionNode->getTriangleSelector(), point, hit))
        return false;
    distance = (point - probe).getLength();
    triangle = hit;
    return true;
}

PhysicalMap::PhysicalMap(lumora::scene::ISceneNode* root, lumora::scene::CSceneManager* sceneManager)
    : m_sceneManager(sceneManager)
{
    if (root)
        AddFloors(root);
}

PhysicalMap::PhysicalMap(int resourceId, lumora::scene::CSceneManager* sceneManager) : m_sceneManager(sceneManager)
{
    // This scene object lives only until the constructor returns. Floor copies the box and
    // transform and keeps no pointer to the mesh node.
    SceneObject floors(resourceId, true);
    if (floors.GetRootNode())
        AddFloors(floors.GetRootNode());
}

PhysicalMap::~PhysicalMap() = default;

void PhysicalMap::AddFloors(lumora::scene::ISceneNode* root)
{
    // The Floor constructor reads the meshes' absolute transforms and world boxes, so these have
    // to be current first.
    root->updateAbsolutePosition(true);
    std::vector<lumora::scene::ISceneNode*> meshes;
    scenekinds::CollectStaticMeshNodes(root, meshes);
    for (lumora::scene::ISceneNode* mesh : meshes) {
        if (m_numFloors == k_maxFloors) {
            sys::println("floor map: more than %d floors, the rest left out", k_maxFloors);
            break;
        }
        m_floors[static_cast<std::size_t>(m_numFloors++)] = std::make_unique<Floor>(mesh, m_sceneManager);
    }
}

int PhysicalMap::CountFloors(lumora::scene::ISceneNode* root)
{
    if (!root)
        return 0;
    std::vector<lumora::scene::ISceneNode*> meshes;
    scenekinds::CollectStaticMeshNodes(root, meshes);
    // Clamped like AddFloors, so the count agrees with the floors a map would hold.
    return std::min(static_cast<int>(meshes.size()), k_maxFloors);
}

void PhysicalMap::GetBoundingBox(lumora::core::aabbox3df& out) const
{
    out = lumora::core::aabbox3df(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < m_numFloors; ++i) {
        // The first box replaces the zero box; adding to it instead would stretch the result to
        // the origin.
        if (i == 0)
            out = GetFloor(i)->GetBox();
        else
            out.addInternalBox(GetFloor(i)->GetBox());
    }
}

PhysicalMap::CollisionResult PhysicalMap::CollideFloor(vector3df const& position, int floor, TileGrid* tiles) const
{
    CollisionResult result;
    vector3df probe = position;
    vector3df winner = position;
    int first = 0;
    int last = m_numFloors - 1;
    if (floor >= 0) {
        if (floor >= m_numFloors)
            return result;
        // With a floor named, the height of position is ignored and the probe starts just above
        // that floor's box.
        probe.Y = GetFloor(floor)->GetBox().MaxEdge.Y + 10.0f;
        first = last = floor;
    }
    for (int i = first; i <= last; ++i) {
        if (tiles != nullptr) {
            // Each floor has its own tiles, so the shift made for the previous floor must be
            // undone first.
            probe.X = position.X;
            probe.Z = position.Z;
            OffsetGridEdge(probe, i, *tiles);
        }
        float d = 0.0f;
        triangle3df t;
        if (!GetFloor(i)->Collide(probe, d, t, false))
            continue;
        // All probes share one height, which makes their distances comparable. At equal distances
        // the lower floor index stays.
        if (result.m_type == CollisionResult::k_none || result.m_distance > d) {
            result.m_distance = d;
            result.m_type = CollisionResult::k_floor;
            result.m_floor = i;
            result.m_triangle = t;
            winner = probe;
        }
    }
    // By now probe carries the shift of the last floor tried, so X and Z come from the winning
    // probe.
    if (result.m_type != CollisionResult::k_none)
        result.m_position = vector3df(winner.X, probe.Y - result.m_distance, winner.Z);
    return result;
}

PhysicalMap::CollisionResult PhysicalMap::CollideHighestFloor(vector3df const& position) const
{
    if (m_numFloors == 0)
        return CollisionResult();
    float top = GetFloor(0)->GetBox().MaxEdge.Y;
    for (int i = 1; i < m_numFloors; ++i)
        top = std::max(top, GetFloor(i)->GetBox().MaxEdge.Y);
    // Starting above every box makes the nearest hit the highest surface: with surfaces at 0 and
    // 300 that top their boxes, the probe at 310 measures 310 and 10, and the second wins.
    return CollideFloor(vector3df(position.X, top + 10.0f, position.Z), -1);
}

PhysicalMap::CollisionResult PhysicalMap::RetestFloor(vector3df const& position, CollisionResult const& previous,
                                                      TileGrid* tiles) const
{
    CollisionResult result = previous;
    // Without a usable earlier floor there is nothing to retest, and the index must be in range
    // before GetFloor uses it.
    if (previous.m_type != CollisionResult::k_floor || previous.m_floor < 0 || previous.m_floor >= m_numFloors)
        return CollideFloor(position, -1, tiles);
    vector3df probe = position;
    if (tiles != nullptr)
        OffsetGridEdge(probe, previous.m_floor, *tiles);
    float along = 0.0f;
    // The direction has length 1, so along is a signed distance. A probe at 98 under a surface at
    // 100 gives -2, which puts the position at 100 with a distance of 2: a point that sank
    // slightly is lifted back.
    if (VerticalHit(previous.m_triangle, probe, vector3df(0.0f, -1.0f, 0.0f), along)) {
        result.m_position = vector3df(probe.X, probe.Y - along, probe.Z);
        result.m_distance = std::fabs(along);
        return result;
    }
    if (GetFloor(previous.m_floor)->Collide(probe, result.m_distance, result.m_triangle, false)) {
        result.m_position = vector3df(probe.X, probe.Y - result.m_distance, probe.Z);
    } else {
        // Only the type and distance are reset; floor, position and triangle still describe the
        // previous hit, so callers have to look at m_type first. Other floors are not tried here.
        result.m_type = CollisionResult::k_none;
        result.m_distance = -1.0f;
    }
    return result;
}

namespace {

// One axis of OffsetGridEdge: c is the coordinate, along reads the tile at c moved by a step.
template <class ReadAt>
void OffsetAxis(float& c, float tileSize, std::uint32_t own, ReadAt readAt)
{
    float const g = std::fabs(std::fmod(c, tileSize));
    float m = 0.0f;
    float edge = 0.0f;
    if (g < 2.0f) {
        m = c > 0.0f ? -1.0f : 1.0f;
        edge = tileSize * std::trunc(c / tileSize);
    } else if (tileSize - g < 2.0f) {
        m = c > 0.0f ? 1.0f : -1.0f;
        edge = tileSize * (std::trunc(c / tileSize) + m);
    } else {
        return;
    }
    std::uint32_t const neighbour = readAt(2.0f * m);
    if (((own ^ neighbour) & 1u) == 0)
        return;
    // The probe ends up in the tile with bit 0 set. With tiles of 50 and c = 101, the edge is 100
    // and m is -1: if the own tile has the bit, c becomes 102, otherwise 98.
    float const h = (own & 1u) != 0 ? -1.0f : 1.0f;
    c = edge + 2.0f * m * h;
}

float AwayFromZero(float c)
{
    return c > 0.0f ? c + 1.0f : c - 1.0f;
}

} // namespace

void PhysicalMap::OffsetGridEdge(vector3df& position, int floor, TileGrid& tiles)
{
    float const size = static_cast<float>(tiles.GetTileSize());
    // OffsetAxis divides by the size, so a grid without a positive one leaves the probe unmoved.
    if (!(size > 0.0f))
        return;
    std::uint32_t const own = tiles.GetTile(floor, AwayFromZero(position.X), AwayFromZero(position.Z));
    OffsetAxis(position.X, size, own, [&](float step) { return tiles.GetTile(floor, position.X + step, position.Z); });
    OffsetAxis(position.Z, size, own, [&](float step) { return tiles.GetTile(floor, position.X, position.Z + step); });
}
