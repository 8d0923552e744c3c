#pragma once
// The world's scene layer on the game's scene manager: a level's scene databases become scene
// objects hung under the manager's root, the main scene's rooms and portals become the
// manager's rooms, and the level is drawn from the player's eyes. The player's view is a
// camera of its own at the player's place and heading, eye height above the floor, until the
// first-person camera takes it over. Level objects' models are drawn whatever room they stand in.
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

    // Root motion over the model's own animation (GameWorldSceneMotion.cpp): the motion node's
    // movement of each update is handed to the owner, the node stays at the origin.
    void InitMotion(char const* node, bool extractHeading, float headingOffset) override;
    float GetMotionNodeRotation() const override;
    bool HasMotionNode() const override;
    lumora::core::vector3df GetMotionDeltaPosition() const override;
    float GetMotionDeltaHeading() const override;
    lumora::core::vector3df GetMotionNodePosition() const override;

private:
    std::unique_ptr<SceneObject> m_object;
};

class GameWorldScene : public WorldScene {
public:
    static constexpr float kEyeHeight = 160.0f;

    explicit GameWorldScene(CustomSceneManager& manager);
    ~GameWorldScene() override;

    std::unique_ptr<LevelSceneObject> LoadSceneObject(int resId, char const* what, std::string& error) override;
    bool InitWorld(World& world, float lodFactor, std::string& error) override;
    bool CreateRoomsAndPortalsFromFile(LevelSceneObject& mainScene, int roomId, std::string& error) override;
    bool CreateRoomsDescriptors(int wmapId, std::string& error) override;
    void CompileBatch() override;
    void FreeRoomSceneNodes() override;
    // The floors' collision scene is loaded but never drawn.
    std::unique_ptr<LevelSceneObject> CreatePhysicalMap(int floorId, std::string& error) override;
    // A level object's model hangs under the manager's always-drawn node: the rooms' walk does
    // not register level objects yet.
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override;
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
