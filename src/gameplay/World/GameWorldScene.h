#pragma once
// The world's scene layer on the game's scene manager: a level's scene databases become scene
// objects hung under the manager's root, the main scene's rooms and portals become the
// manager's rooms, and the level is drawn from the player's eyes. The player's view is a
// camera of its own at the player's place and heading, eye height above the floor, until the
// first-person camera takes it over. Level objects' models are drawn whatever room they stand in.
#include "Scene/Manager/RoomObjects.h"
#include "World/WorldScene.h"

#include <boost/intrusive_ptr.hpp>

class CustomSceneManager;
class SceneObject;

namespace lumora::scene {
class CCameraSceneNode;
}

// A level's scene database (or a level object's model) as a scene object.
class SceneLevelObject : public LevelSceneObject {
public:
    SceneLevelObject(int resId, std::unique_ptr<SceneObject> object);
    ~SceneLevelObject() override;

    void SetPlace(Place const& place) override;
    SceneObject& Object() const { return *m_object; }

private:
    std::unique_ptr<SceneObject> m_object;
};

class GameWorldScene : public WorldScene, public RoomObjects {
public:
    static constexpr float kEyeHeight = 160.0f;

    explicit GameWorldScene(CustomSceneManager& manager);
    ~GameWorldScene() override;

    std::unique_ptr<LevelSceneObject> LoadSceneObject(int resId, char const* what, std::string& error) override;
    bool InitWorld(World& world, float lodFactor, std::string& error) override;
    bool CreateRoomsAndPortalsFromFile(LevelSceneObject& mainScene, int roomId, std::string& error) override;
    // The dynamic model's "dynamic_" nodes join their rooms, which play their tracks when drawn.
    void CreateRoomsDynamic(LevelSceneObject& dynamicModel) override;
    bool CreateRoomsDescriptors(int wmapId, std::string& error) override;
    void CompileBatch() override;
    void FreeRoomSceneNodes() override;
    // The floors' collision scene is loaded but never drawn.
    std::unique_ptr<LevelSceneObject> CreatePhysicalMap(int floorId, std::string& error) override;
    // With rooms, a level object's model is drawn by the walk of the room the object stands in;
    // without, it hangs under the manager's always-drawn node.
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override;
    // The spawned objects of a room, each not attached or batched, with a model of this layer.
    void RegisterRoomObjects(SceneRoom& room, Sink& sink) override;
    void SetLongDistanceClipValues(bool on) override;
    void SetActiveCamera(bool on) override;
    bool Draw() override;
    // The manager, once the main scene gave it rooms.
    CustomSceneManager* GetRoomScene() const override { return m_hasRooms ? &m_manager : nullptr; }
    void Clear() override;

    CustomSceneManager& Manager() const { return m_manager; }
    lumora::scene::CCameraSceneNode* PlayerCamera() const { return m_camera.get(); }

private:
    // The camera at the player's eyes (none without a player).
    void PlaceCamera();

    CustomSceneManager& m_manager;
    float m_lodFactor = 1.0f;
    bool m_hasRooms = false;
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> m_camera;
};
