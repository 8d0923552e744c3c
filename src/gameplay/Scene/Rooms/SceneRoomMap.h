#pragma once
// A tile grid over the level's X-Z extent telling which room a point is in without testing room
// boxes. Each tile holds an index into a table of room lists; a list names the rooms stacked over
// the tile with each room's floor height, highest first, so one tile serves several floors.
//
// The map comes from the level's "_room" resource (LoadFromFile; outside input: a damaged file
// is refused as a whole with a log line) or is built from the rooms' collision by the level
// tool's path (LoadFromRooms). It never changes after that. Main thread only.
#include "Scene/Rooms/HierarchicalGridNode.h"

#include "lumora/core/aabbox3d.h"
#include "lumora/core/vector3d.h"

#include <cstdint>
#include <memory>
#include <vector>

class DataStream;

class SceneRoomMap {
public:
    struct RoomId {
        std::int32_t m_roomIndex;
        std::int32_t m_y;
        bool operator==(RoomId const& o) const { return m_roomIndex == o.m_roomIndex && m_y == o.m_y; }
    };
    using RoomIdList = std::vector<RoomId>;

    // Two floors of different rooms closer than this in height share one floor slot.
    static constexpr int k_floorSlotHeight = 250;
    // Cells are bytes and 255 marks an empty tile.
    static constexpr int k_maxLists = 255;
    static constexpr int k_maxListEntries = 127;

    class RoomIndex {
    public:
        // The index of a list compatible with list (merged into it), or of list appended; -1
        // when the index is full (the byte cell could not name a 256th list).
        int FindIndex(RoomIdList list);
        static bool MakeRoomListCompatible(RoomIdList& existing, RoomIdList const& candidate);
        RoomIdList const& GetIdList(int index) const { return m_lists[static_cast<std::size_t>(index)]; }
        int GetCount() const { return static_cast<int>(m_lists.size()); }
        void Append(RoomIdList list) { m_lists.push_back(std::move(list)); }

    private:
        std::vector<RoomIdList> m_lists;
    };

    // What building the map needs of the level's rooms.
    class RoomGeometry {
    public:
        virtual ~RoomGeometry() = default;
        virtual int GetRoomCount() const = 0;
        // Multi-room objects (not ordinary) take no tiles.
        virtual bool IsOrdinaryRoom(int room) const = 0;
        // Whether the segment start..start+dir meets the room's collision, and the distance in
        // world units from start to the first hit.
        virtual bool CollideRay(int room, lumora::core::vector3df const& start, lumora::core::vector3df const& dir,
                                float& distance) const = 0;
    };

    static bool CompareRoomIdY(RoomId const& a, RoomId const& b) { return a.m_y > b.m_y; }
    static bool RoomIdListDoesContain(RoomIdList const& list, int roomIndex);
    static bool RoomIdListDoesContain(RoomIdList const& list, RoomId const& entry);
    static bool RoomIdListDoesContain(RoomIdList const& list, RoomIdList const& other);

    SceneRoomMap();
    ~SceneRoomMap();

    // Sections 1 to 3 of a "_room" resource; false (and an empty map) when damaged. Room
    // indices are checked against roomCount when it is not negative.
    bool LoadFromFile(DataStream& in, int roomCount = -1);
    // The same layout, for the level tool and round trips.
    void Export(DataStream& out) const;

    // Builds index, geometry and grid from the rooms: B is the level's box.
    void LoadFromRooms(int tileSize, lumora::core::aabbox3df const& levelBox, RoomGeometry const& rooms);
    // The cell of a tile from a vertical ray through the whole level: a list index or 255.
    int ComputeTile(int i, int j, float lowY, float highY, RoomGeometry const& rooms);

    // The room index of the highest floor below p, or -1.
    int PickRoomIndex(lumora::core::vector3df const& p, bool searchNeighbours) const;
    void WorldToTilePosition(lumora::core::vector3df const& p, int& i, int& j) const;
    lumora::core::vector3df TileToWorldPosition(int i, int j) const;
    // p moves to the nearest tile boundary along X (or Z): the one on its side of its tile's centre.
    void SnapBetweenTilesX(lumora::core::vector3df& p) const { SnapBetweenTiles(p, true); }
    void SnapBetweenTilesZ(lumora::core::vector3df& p) const { SnapBetweenTiles(p, false); }
    std::uint8_t GetCell(int i, int j) const;

    bool IsLoaded() const { return m_grid != nullptr; }
    RoomIndex const& GetRoomIndex() const { return *m_roomIndex; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetTileSize() const { return m_tileSize; }

private:
    void Clear();
    void SnapBetweenTiles(lumora::core::vector3df& p, bool alongX) const;

    lumora::core::vector3df m_origin{0.0f, 0.0f, 0.0f};
    std::int32_t m_tileSize = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::unique_ptr<HierarchicalGridNode_Quad> m_grid;
    std::unique_ptr<RoomIndex> m_roomIndex;
};
