#pragma once
// The world's scene layer on the game's scene manager: a level's scene databases become scene
// objects hung under the manager's root, the main scene's rooms and portals become the
// manager's rooms, and the level is drawn from the player's eyes. The player's view is a
// camera of its own at the player's place and heading, eye height above the floor, until the
// first-person camera takes it over. Level objects' models are drawn whatever room they stand in.
#include "Scene/Manager/PortalCurtains.h"
#include "Scene/Manager/RoomObjects.h"
#include "World/WorldScene.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <vector>

class CustomSceneManager;
class PhysicalMap;
class SceneObject;

namespace lumora::scene {
class CCameraSceneNode;
class ICameraSceneNode;
}

// A level's scene database (or a level object's model) as a scene object.
class SceneLevelObject : public LevelSceneObject {
public:
    SceneLevelObject(int resId, std::unique_ptr<SceneObject> object);
    ~SceneLevelObject() override;

    void SetPlace(Place const& place) override;
    SceneObject& Object() const { return *m_object; }
    // As a floor collision scene: its floors, counted when it was loaded as one.
    int GetNumFloors() const override { return m_floors >= 0 ? m_floors : LevelSceneObject::GetNumFloors(); }
    void SetNumFloors(int floors) { m_floors = floors; }

    // ---- the model's animations, over the scene object's (SceneLevelObject.cpp) ----
    int FindAnim(int animResId) const override;
    int GetNumAnims() const override;
    int GetAnimResId(int anim) const override;
    int FindAndLoadAnim(int animResId) override;
    int FindMixedAnim(int a, int b) override;
    int GetAnimLength(int anim) const override;
    void SwitchAnim(int anim, int blendMs) override;
    void SwitchAnimToNode(LevelSceneObject const* model, int node) override;
    bool Update(int dt) override;
    void ResetToInitialState() override;
    void EnableHeat(bool on) override;
    bool HasParticles() const override;
    void ResetAllParticlesForNewPosition() override;
    void KillAllParticles() override;
    bool CollideRay(lumora::core::vector3df const& start, lumora::core::vector3df const& direction,
                    lumora::core::vector3df& point, lumora::core::triangle3df& triangle) override;
    void RegisterOrphanParticles() override;
    void UnregisterOrphanParticles() override;
    // The weights of the two animations of a mixed animation now playing.
    void SetMixedAnimWeight(float w0, float w1);
    // The legs under the main animation: background trees made on first use.
    void SwitchBackgroundAnim(int anim, int blendMs) override;
    void SetBackgroundMixedAnimWeight(float w0, float w1) override;
    bool UpdateBackgroundAnim(float dt) override;
    void SetMotionFilterEnabled(bool on) override;
    void CompileFilter(char const* const* bones, int count) override;
    void EnableAnimate(bool on) override;

    // ---- set-up ----
    bool HasSegmentGroup() const override;
    void SetLighting(bool on) override;
    void SetFog(bool on) override;
    void EnableGameData(int bits) override;
    void DisableGameData(int bits) override;
    void EnableGlow(bool on, bool effectOnly) override;
    void InitCollisionMesh(char const* node) override;
    void InitLOD(bool enabled, std::vector<float> const& distances) override;
    void UpdateLOD() override;
    bool SelectLOD(int level) override;
    int GetLOD() const override;
    void InitAnimators(bool on, bool extra) override;
    void SetTransitionBlendingMaxDistance(float d) override;
    void ForceInterpolation(bool on) override;
    int ResolveModules(int mask) const override;
    void UpdateModules(int word) override;

    // ---- nodes: a dummy is the first node of its name in this model's own tree ----
    bool HasNode(char const* name) const override;
    int FindNode(char const* name) const override;
    int FindNodeByPrefix(char const* prefix) const override;
    matrix4 GetNodeAbsolute(int node) const override;
    bool GetWorldBox(lumora::core::aabbox3df& box) const override;
    matrix4 GetNodeRelative(int node) const override;
    void SetNodeTurn(int node, lumora::core::quaternion const& turn) override;
    lumora::core::quaternion GetNodeTurn(int node) const override;
    lumora::core::quaternion GetNodeRotation(int node) const override;
    void SetNodeRotation(int node, lumora::core::quaternion const& rotation) override;
    lumora::scene::ISceneNode* GetSceneNode() const override;
    // The engine node of a dummy FindNode gave (the root for kRootNode); null for any other.
    lumora::scene::ISceneNode* NodeOf(int node) const;
    // Root motion over the model's own animation (GameWorldSceneMotion.cpp): the motion node's
    // movement of each update is handed to the owner, the node stays at the origin.
    void InitMotion(char const* node, bool extractHeading, float headingOffset) override;
    float GetMotionNodeRotation() const override;
    bool HasMotionNode() const override;
    lumora::core::vector3df GetMotionDeltaPosition() const override;
    float GetMotionDeltaHeading() const override;
    lumora::core::vector3df GetMotionNodePosition() const override;

private:
    struct Dummy {
        boost::intrusive_ptr<lumora::scene::ISceneNode> node;
        lumora::core::quaternion rest;
        lumora::core::quaternion turn;
    };

    // The dummy index of a node of the model (registered on first use), -1 for none.
    int DummyOf(lumora::scene::ISceneNode* node) const;

    std::unique_ptr<SceneObject> m_object;
    // Dummies found so far; FindNode's answers index it from 1 and stay valid for the model's life.
    mutable std::vector<Dummy> m_dummies;
    // The part of a millisecond of background time the scene object has not been given yet.
    float m_backgroundCarry = 0.0f;
    int m_floors = -1;
};

class GameWorldScene : public WorldScene, public RoomObjects, public PortalCurtains {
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
    void EnableFogOnBatch(bool on) override;
    void FreeRoomSceneNodes() override;
    // The floors' collision scene is loaded but never drawn; its meshes are the level's floors.
    std::unique_ptr<LevelSceneObject> CreatePhysicalMap(int floorId, std::string& error) override;
    PhysicalMap const* GetFloorMap(LevelSceneObject const& map) const override;
    // With rooms, a level object's model is drawn by the walk of the room the object stands in;
    // without, it hangs under the manager's always-drawn node.
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override;
    // The spawned objects of a room with a model of this layer, but for one hung in another
    // model's tree and not batched (its carrier draws it).
    void RegisterRoomObjects(SceneRoom& room, Sink& sink) override;
    // A model whose root hangs under another model's node (drawn with that model).
    bool HangsInAnotherModel(SceneObject const& model) const;
    // The world's curtain manager draws the portals' curtains (none without one).
    void RegisterCurtain(PortalCurtains::Type type, lumora::core::vector3df const* corners,
                         lumora::video::SColor const& colour) override;
    bool CollideRay(lumora::core::vector3df const& eye, lumora::core::vector3df const& ray,
                    lumora::core::triangle3df& hit) override;
    void AddCameraBound(LevelSceneObject& box) override;
    void SetLongDistanceClipValues(bool on) override;
    void SetActiveCamera(bool on) override;
    // Where the camera drawing the level stands (the player's eyes, the arms' or a cutscene's).
    bool GetActiveCameraPosition(lumora::core::vector3df& position) const override;
    bool Draw() override;
    // A model of this layer answers as its scene object weighs its detail levels.
    float GetDistanceSQForLOD(LevelSceneObject const& model) const override;
    CustomSceneManager* GetSceneManager() const override { return &m_manager; }
    // The manager, once the main scene gave it rooms.
    CustomSceneManager* GetRoomScene() const override { return m_hasRooms ? &m_manager : nullptr; }
    void Clear() override;


private:
    // The camera at the player's eyes (none without a player).
    void PlaceCamera();
    // The camera of the player's first-person arms, or null.
    lumora::scene::ICameraSceneNode* ArmsCamera() const;

    CustomSceneManager& m_manager;
    float m_lodFactor = 1.0f;
    bool m_hasRooms = false;
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> m_camera;
    // The floor collision over the floors' scene, while that scene is loaded.
    std::unique_ptr<PhysicalMap> m_floorMap;
    LevelSceneObject const* m_floorScene = nullptr;
};
