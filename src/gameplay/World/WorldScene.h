#pragma once
// What the world asks of the game's scene layer while it loads, runs and unloads a level: the
// scene databases, rooms and portals, room looks, irradiance, batching, the physical map, the
// active camera and the per-frame lights. This base class is the least such layer: it checks
// that each named resource is there and readable and keeps a handle for it, so a level's files
// are proven before the real layer draws them. The game's scene layer derives from it.
#include <lumora/core/CMatrix4.h>
#include <lumora/core/aabbox3d.h>
#include <lumora/core/quaternion.h>
#include <lumora/core/triangle3d.h>
#include <lumora/core/vector3d.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CustomSceneManager;
class PhysicalMap;
class World;

namespace lumora::scene {
class ISceneNode;
}

// A loaded scene database (or physical map) the world holds while the level lives; as a level
// object's 3D object it also plays animations and carries the object's place. The stand-in
// knows no animation (none loads) and keeps the place it is given; the game's scene layer
// answers with its own 3D objects.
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

    // ---- as a level object's 3D object ----
    // Animations a model holds at most.
    static constexpr int kMaxAnims = 4096;
    // The index of an animation resource already in the model, or -1.
    virtual int FindAnim(int animResId) const { (void)animResId; return -1; }
    virtual int GetNumAnims() const { return 0; }
    // The resource of an animation of the model, or -1.
    virtual int GetAnimResId(int anim) const { (void)anim; return -1; }
    // The index of the animation of a resource, loaded on first use; -1 when it cannot be.
    virtual int FindAndLoadAnim(int animResId) { (void)animResId; return -1; }
    // The blended mix of two animations, or -1.
    virtual int FindMixedAnim(int a, int b) { (void)a; (void)b; return -1; }
    // Whether the model has a node (a bone) of that name.
    virtual bool HasNode(char const* name) const { (void)name; return false; }
    // Length in ms of an animation (0 when unknown).
    virtual int GetAnimLength(int anim) const { (void)anim; return 0; }
    // Switches to an animation (-1 stops), looping until told otherwise.
    virtual void SwitchAnim(int anim, int blendMs);
    // Animation 2 plays the animation of a node of a cutscene object's model.
    static constexpr int kCutsceneAnim = 2;
    virtual void SwitchAnimToNode(LevelSceneObject const* model, int node)
    {
        (void)model, (void)node;
        SwitchAnim(kCutsceneAnim, 0);
    }
    // The heading the root motion has turned the model by (radians).
    virtual float GetMotionNodeRotation() const { return 0.0f; }
    // Root motion: whether a motion node was found, how far it moved and turned over the last
    // update (the owner moves by that instead of the model) and where it rests (its height
    // stands the model on the floor). The stand-in has no motion node.
    virtual bool HasMotionNode() const { return false; }
    // Its heat signature in thermal vision (the scene object's; nothing without one).
    virtual void EnableHeat(bool on) { (void)on; }
    virtual lumora::core::vector3df GetMotionDeltaPosition() const { return {}; }
    virtual float GetMotionDeltaHeading() const { return 0.0f; }
    virtual lumora::core::vector3df GetMotionNodePosition() const { return {}; }
    // Advances the animation by dt ms; true when it wrapped round.
    virtual bool Update(int dt);
    // Back to the pose of the load with no animation playing.
    virtual void ResetToInitialState() { LevelSceneObject::SwitchAnim(-1, 0); }
    virtual bool HasParticles() const { return false; }
    // The word telling which animators play the model's animations (bit 2: its own trees, bit
    // 1: with the extra blenders), or null for a model that keeps none.
    virtual unsigned* AnimationUsage() { return nullptr; }
    // Particles already out restart from where the model stands now.
    virtual void ResetAllParticlesForNewPosition() {}
    // Every particle the model's emitters sent out goes at once.
    virtual void KillAllParticles() {}
    // The model's collision mesh met by the segment from start along direction: the nearest
    // point and its triangle; false without a collision mesh (the stand-in has none).
    virtual bool CollideRay(lumora::core::vector3df const& start, lumora::core::vector3df const& direction,
                            lumora::core::vector3df& point, lumora::core::triangle3df& triangle)
    {
        (void)start, (void)direction, (void)point, (void)triangle;
        return false;
    }
    // The model's particle systems handed to the scene to show their last particles on their own
    // (the model's owner went), or taken back.
    virtual void RegisterOrphanParticles() {}
    virtual void UnregisterOrphanParticles() {}
    int GetCurrentAnim() const { return m_currentAnim; }
    bool HasAnimSet() const { return m_currentAnim >= 0; }
    int GetAnimTime() const { return m_animTime; }
    int GetBlendTime() const { return m_blendTime; }
    bool IsAnimLooping() const { return m_animLoop; }
    void SetAnimLoopEnabled(bool on) { m_animLoop = on; }
    // A non-looping animation that reached its end (or no animation).
    bool IsAnimFinished() const;
    // The background animation plays under the main one with its own time (a remote player's
    // legs); while the motion filter is on the main animation moves only the upper body.
    // -1 stops it; its time carries over a switch so that a change of walk cycle keeps the step.
    virtual void SwitchBackgroundAnim(int anim, int blendMs);
    int GetCurrentBackgroundAnim() const { return m_backgroundAnim; }
    int GetBackgroundBlendTime() const { return m_backgroundBlendTime; }
    // The weights of the two animations of a mixed background animation.
    virtual void SetBackgroundMixedAnimWeight(float w0, float w1)
    {
        m_backgroundWeights[0] = w0;
        m_backgroundWeights[1] = w1;
    }
    float GetBackgroundMixedAnimWeight(int input) const { return m_backgroundWeights[input != 0 ? 1 : 0]; }
    // Advances the background animation by dt ms (a fraction too); true when it wrapped round.
    virtual bool UpdateBackgroundAnim(float dt);
    float GetBackgroundAnimTime() const { return m_backgroundAnimTime; }
    virtual void SetMotionFilterEnabled(bool on) { m_motionFilter = on; }
    bool IsMotionFilterEnabled() const { return m_motionFilter; }
    // The bones the motion filter keeps animating (by default the motion node's).
    virtual void CompileFilter(char const* const* bones, int count)
    {
        m_setup.filterBones.assign(bones, bones + (bones && count > 0 ? count : 0));
    }
    // Whether the model animates at all this frame.
    virtual void EnableAnimate(bool on) { m_animate = on; }
    bool IsAnimateEnabled() const { return m_animate; }
    // The root node's place: rotation in radians (pitch, yaw, roll); scale only with model bounds.
    struct Place {
        float position[3] = {};
        float rotation[3] = {};
        float scale[3] = {1, 1, 1};
        bool visible = true;
    };
    virtual void SetPlace(Place const& place) { m_place = place; }
    // The module word of a choice of modules, and the modules shown.
    virtual int ResolveModules(int mask) const { return mask; }
    virtual void UpdateModules(int word) { m_modules = word; }
    int GetModules() const { return m_modules; }
    Place const& GetPlace() const { return m_place; }

    // ---- what a level object sets on its model (the stand-in keeps it in m_setup) ----
    struct Setup {
        bool lodEnabled = false;
        std::vector<float> lodDistances;
        int lodUpdates = 0;
        int gameData = 0;  // game data bits enabled on the root node
        bool glow = false, glowEffectOnly = false;
        std::string collisionMesh;
        bool animators = false, animatorsExtra = false;
        float transitionBlendingMaxDistance = 0.0f;
        bool forceInterpolation = false;
        std::string motionNode;  // empty: no motion
        bool motionExtractsHeading = false;
        float motionHeadingOffset = 0.0f;
        std::vector<std::string> filterBones;
    };
    // A model merged from segments keeps its own lighting and fog.
    virtual bool HasSegmentGroup() const { return false; }
    virtual void SetLighting(bool on) { m_lighting = on; }
    virtual void SetFog(bool on) { m_fog = on; }
    virtual void EnableGameData(int bits) { m_setup.gameData |= bits; }
    virtual void DisableGameData(int bits) { m_setup.gameData &= ~bits; }
    virtual void EnableGlow(bool on, bool effectOnly) { m_setup.glow = on, m_setup.glowEffectOnly = effectOnly; }
    virtual void InitCollisionMesh(char const* node) { m_setup.collisionMesh = node ? node : ""; }
    // Detail levels chosen by distance; without distances the levels' defaults.
    virtual void InitLOD(bool enabled, std::vector<float> const& distances)
    {
        m_setup.lodEnabled = enabled;
        m_setup.lodDistances = distances;
    }
    virtual void UpdateLOD() { ++m_setup.lodUpdates; }
    // A detail level chosen by the game (models of more than one level); the level shown, -1
    // for a model of one level.
    virtual bool SelectLOD(int level) { return (void)level, false; }
    virtual int GetLOD() const { return -1; }
    virtual void InitAnimators(bool on, bool extra) { m_setup.animators = on, m_setup.animatorsExtra = extra; }
    virtual void SetTransitionBlendingMaxDistance(float d) { m_setup.transitionBlendingMaxDistance = d; }
    virtual void ForceInterpolation(bool on) { m_setup.forceInterpolation = on; }
    // Root motion taken from a node: its heading extracted or not, turned by the offset.
    virtual void InitMotion(char const* node, bool extractHeading, float headingOffset)
    {
        m_setup.motionNode = node ? node : "";
        m_setup.motionExtractsHeading = extractHeading;
        m_setup.motionHeadingOffset = headingOffset;
    }
    Setup const& GetSetup() const { return m_setup; }

    // ---- dummies: named nodes of the model ----
    using matrix4 = lumora::core::CMatrix4<float>;
    static constexpr int kRootNode = 0;
    // A dummy by name (the root for a null or empty name); -1 when the model has none of it.
    virtual int FindNode(char const* name) const;
    // The last dummy whose name starts with prefix (the root for a null or empty one); -1 for none.
    virtual int FindNodeByPrefix(char const* prefix) const;
    // A node's transform in the world: the root's place (its position, turned by its yaw so that
    // yaw 0 faces +z) times the node's transform relative to the root.
    virtual matrix4 GetNodeAbsolute(int node) const;
    // The drawn model's box in world space; false when there is none (the stand-in has none).
    virtual bool GetWorldBox(lumora::core::aabbox3df& box) const
    {
        (void)box;
        return false;
    }
    // Adds a dummy, or moves the one of that name, relative to the root (an animation moves its
    // dummies this way).
    void SetNode(char const* name, matrix4 const& local);
    // A node's transform relative to the model's root (identity for the root or no node).
    virtual matrix4 GetNodeRelative(int node) const;
    // Turns a node by `turn` from its rest rotation (as loaded); the identity puts it back. The
    // stand-in keeps the turn apart from the node's transform.
    virtual void SetNodeTurn(int node, lumora::core::quaternion const& turn);
    virtual lumora::core::quaternion GetNodeTurn(int node) const;
    // A node's own rotation as it is now (after the animation posed it), and setting it until the
    // animation poses it again. The stand-in has no pose: its rotation is the turn.
    virtual lumora::core::quaternion GetNodeRotation(int node) const { return GetNodeTurn(node); }
    virtual void SetNodeRotation(int node, lumora::core::quaternion const& rotation) { SetNodeTurn(node, rotation); }
    // The engine node of the model's root, for the objects that drive its nodes themselves; null
    // for the stand-in.
    virtual lumora::scene::ISceneNode* GetSceneNode() const { return nullptr; }

private:
    struct Dummy {
        std::string name;
        matrix4 local;
        lumora::core::quaternion turn;
    };

    Setup m_setup;
    std::vector<Dummy> m_nodes;
    int m_resId;
    int m_currentAnim = -1;
    int m_animTime = 0;
    int m_blendTime = 0;
    bool m_animLoop = true;
    int m_backgroundAnim = -1;
    int m_backgroundBlendTime = 0;
    float m_backgroundAnimTime = 0.0f;
    float m_backgroundWeights[2] = {1.0f, 0.0f};
    bool m_motionFilter = false;
    bool m_animate = true;
    int m_modules = 0;
    Place m_place;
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
    // Batched geometry keeps the look of the rooms it came from: fogged.
    virtual void EnableFogOnBatch(bool on) { m_batchFog = on; }
    virtual void FreeRoomSceneNodes() {}
    virtual std::unique_ptr<LevelSceneObject> CreatePhysicalMap(int floorId, std::string& error);
    // A level object's own 3D object of a model; null (logged) when the model is missing.
    virtual std::unique_ptr<LevelSceneObject> Add3DObject(int meshId);
    // A camera-bound object (sky, weather, sun) is drawn whatever room the camera is in.
    virtual void AddCameraBound(LevelSceneObject& box) { (void)box; }
    virtual void SetLongDistanceClipValues(bool on) { m_longDistanceClip = on; }
    virtual void SetActiveCamera(bool on) { m_activeCamera = on; }
    virtual bool HasActiveCamera() const { return m_activeCamera; }
    // The active camera's place in the world; false without one.
    virtual bool GetActiveCameraPosition(lumora::core::vector3df& position) const
    {
        position = m_cameraPosition;
        return m_activeCamera;
    }
    // A model's squared distance from the active camera as its detail levels weigh it; -1 when
    // it is not seen (no camera). The stand-in measures from its camera position to the model's place.
    virtual float GetDistanceSQForLOD(LevelSceneObject const& model) const;
    // Forgets the point lights registered in the last frame (objects register theirs again in
    // their update): those of the rooms' scene, else of the level's scene manager.
    virtual void UnregisterAllLights();
    // Draws the level as the active camera sees it; false when this layer draws nothing (the
    // stand-in), and the game scene's rooms are drawn from its active camera instead.
    virtual bool Draw() { return false; }
    // The game scene's rooms, portals and camera room once CreateRoomsAndPortalsFromFile made
    // them; null when this layer keeps none (the level's objects then have no rooms).
    virtual CustomSceneManager* GetRoomScene() const { return nullptr; }
    // The scene manager level objects' models live in, for the objects that bind cameras and
    // nodes of their models; null for the stand-in.
    virtual CustomSceneManager* GetSceneManager() const { return nullptr; }
    // The floor meshes of a map CreatePhysicalMap loaded, when this layer reads them.
    virtual PhysicalMap const* GetFloorMap(LevelSceneObject const& map) const
    {
        (void)map;
        return nullptr;
    }
    // Drops everything the level put into the scene.
    virtual void Clear();

    bool m_longDistanceClip = false;
    bool m_batchCompiled = false;
    bool m_batchFog = false;
    bool m_activeCamera = false;
    lumora::core::vector3df m_cameraPosition;
    World* m_world = nullptr;
};
