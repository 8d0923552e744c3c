#pragma once
// The walkable floors of a level: each static mesh node of the level's floor scene becomes a
// floor with its own collision, and vertical probes find the floor under a point. At most
// k_maxFloors floors; further mesh nodes are left out with a log line. CollisionResult is the
// hit record of floor probes and of the world's ray tests. Main thread only.
#include "lumora/core/aabbox3d.h"
#include "lumora/core/triangle3d.h"
#include "lumora/core/vector3d.h"

#include <boost/intrusive_ptr.hpp>

#include <array>
#include <cstdint>
#include <memory>

namespace lumora::scene {
class CSceneManager;
class ISceneNode;
} // namespace lumora::scene

class PhysicalMap {
public:
    static constexpr int k_maxFloors = 8;

    struct CollisionResult {
        enum Type { k_none = -1, k_floor = 0, k_room = 1, k_portal = 2, k_object = 3 };
        lumora::core::vector3df m_position{0.0f, 0.0f, 0.0f};
        // Above 0 for a hit; -1 for none.
        float m_distance = -1.0f;
        int m_type = k_none;
        // The floor index of a floor hit, else the owner (room, portal, object).
        int m_floor = 0;
        void* m_owner = nullptr;
        lumora::core::triangle3df m_triangle{};
        // The collision material of a room surface hit (CollisionMaterial ids); -1 unknown.
        int m_material = -1;
    };

    class Floor {
    public:
        Floor(lumora::scene::ISceneNode* meshNode, lumora::scene::CSceneManager* sceneManager);
        ~Floor();
        Floor(Floor const&) = delete;
        Floor& operator=(Floor const&) = delete;
        // One probe straight down to below the floor; with retest, the plane of the given
        // triangle is tried first (the whole vertical line counts).
        bool Collide(lumora::core::vector3df const& probe, float& distance, lumora::core::triangle3df& triangle,
                     bool retest) const;
        lumora::core::aabbox3df const& GetBox() const { return m_box; }

    private:
        boost::intrusive_ptr<lumora::scene::ISceneNode> m_collisionNode;
        lumora::core::aabbox3df m_box;
        lumora::scene::CSceneManager* m_sceneManager;
    };

    // The path-finding tiles over the floors. Probes of moving objects are kept off the edges
    // between tiles whose bit 0 differs, so a foot on a border does not flicker between floors.
    class TileGrid {
    public:
        virtual int GetTileSize() const = 0;
        virtual std::uint32_t GetTile(int grid, float x, float z) = 0;

    protected:
        ~TileGrid() = default;
    };

    // The floors of the scene under root.
    PhysicalMap(lumora::scene::ISceneNode* root, lumora::scene::CSceneManager* sceneManager);
    // The floors of a floor scene resource.
    PhysicalMap(int resourceId, lumora::scene::CSceneManager* sceneManager);
    virtual ~PhysicalMap();

    int GetNumFloors() const { return m_numFloors; }
    // The floors a map over root would have, without building their collision.
    static int CountFloors(lumora::scene::ISceneNode* root);
    Floor* GetFloor(int i) const { return m_floors[static_cast<std::size_t>(i)].get(); }
    void GetBoundingBox(lumora::core::aabbox3df& out) const;
    // The floor under position on floor (-1: on every floor below the point); with tiles, each
    // floor's probe is first moved off the tile edges of that floor.
    CollisionResult CollideFloor(lumora::core::vector3df const& position, int floor, TileGrid* tiles = nullptr) const;
    CollisionResult CollideHighestFloor(lumora::core::vector3df const& position) const;
    // The previous hit's triangle first, then its floor's full test.
    CollisionResult RetestFloor(lumora::core::vector3df const& position, CollisionResult const& previous,
                                TileGrid* tiles = nullptr) const;
    // Moves a probe 2 units into the tile with bit 0 set when it is within 2 units of an edge
    // between a tile with and one without, on each axis.
    static void OffsetGridEdge(lumora::core::vector3df& position, int floor, TileGrid& tiles);

private:
    void AddFloors(lumora::scene::ISceneNode* root);

    std::array<std::unique_ptr<Floor>, k_maxFloors> m_floors;
    int m_numFloors = 0;
    lumora::scene::CSceneManager* m_sceneManager;
};
