#pragma once
// What the world asks of the game's scene layer while it loads, runs and unloads a level: the
// scene databases, rooms and portals, room looks, irradiance, batching, the physical map, the
// active camera and the per-frame lights. This base class is the least such layer: it checks
// that each named resource is there and readable and keeps a handle for it, so a level's files
// are proven before the real layer draws them. The game's scene layer derives from it.
#include <memory>
#include <string>

class World;

// A loaded scene database (or physical map) the world holds while the level lives.
class LevelSceneObject {
public:
    explicit LevelSceneObject(int resId);
    virtual ~LevelSceneObject();
    LevelSceneObject(LevelSceneObject const&) = delete;
    LevelSceneObject& operator=(LevelSceneObject const&) = delete;

    int ResId() const { return m_resId; }
    // Floors of a physical map.
    virtual int GetNumFloors() const { return 1; }
    // Merged into a batch: lighting and fog are the batch's.
    bool m_batched = false;
    bool m_lighting = true;
    bool m_fog = false;

    static int LiveCount();

private:
    int m_resId;
};

class WorldScene {
public:
    WorldScene() = default;
    virtual ~WorldScene();
    WorldScene(WorldScene const&) = delete;
    WorldScene& operator=(WorldScene const&) = delete;

    // Each operation that reads a file gives null or false, with error naming the file, when the
    // file is missing or damaged.
    virtual std::unique_ptr<LevelSceneObject> LoadSceneObject(int resId, char const* what, std::string& error);
    virtual bool InitWorld(World& world, float lodFactor, std::string& error);
    // A room file of -1 gives the level one room.
    virtual bool CreateRoomsAndPortalsFromFile(LevelSceneObject& mainScene, int roomId, std::string& error);
    virtual void CreateRoomsDynamic(LevelSceneObject&) {}
    // A "_wmap" of -1 gives every room the default look.
    virtual bool CreateRoomsDescriptors(int wmapId, std::string& error);
    virtual bool LoadIrradiance(int id, std::string& error);
    virtual void CompileBatch() { m_batchCompiled = true; }
    virtual void FreeRoomSceneNodes() {}
    virtual std::unique_ptr<LevelSceneObject> CreatePhysicalMap(int floorId, std::string& error);
    virtual void SetLongDistanceClipValues(bool on) { m_longDistanceClip = on; }
    virtual void SetActiveCamera(bool on) { m_activeCamera = on; }
    virtual bool HasActiveCamera() const { return m_activeCamera; }
    virtual void UnregisterAllLights() {}
    // Drops everything the level put into the scene.
    virtual void Clear();

    bool m_longDistanceClip = false;
    bool m_batchCompiled = false;
    bool m_activeCamera = false;
    World* m_world = nullptr;
};
