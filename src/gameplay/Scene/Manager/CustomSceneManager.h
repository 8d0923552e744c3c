#pragma once
// The game's scene manager, made by the game's engine factory whenever the engine asks for one:
// one instance for the application's life. It keeps everything the engine's manager keeps and
// adds the level being played, the LOD distance factor, the interpolation camera and the node
// drawn whenever a camera room exists, the camera direction and interpolation state, the clip
// distances of the level's mode and the first-person overlay's field-of-view scale.
//
// Per level: SetLongDistanceClipValues (the level's setting), InitWorld, ... ; leaving the
// level: clear. Main thread only.
#include "Scene/Rooms/PortalViewFrustum.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/line2d.h"
#include "lumora/core/line3d.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/video/image/SColor.h"
#include "lumora/core/vector3d.h"
#include "lumora/scene/manager/CSceneManager.h"

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class BatchSegmentGroup;
class DataStream;
class GraphicalPool;
class LightManager;
class WaterManager;
class ManualBatchSceneNode;
class SceneObject;
class SceneRoom;
class RoomObjects;
class PortalCurtains;
namespace Structs {
struct RoomDescriptor;
}
class SceneRoomMap;
class ScenePortal;
class World;

// A room reached by the frame's portal walk and the frustums it was seen through.
struct SCollectedRoom {
    SceneRoom* room = nullptr;
    SPortalViewFrustumList frustums;
};

namespace lumora::scene {
class ICameraSceneNode;
}
namespace lumora::video {
class ITexture;
}
namespace lumora::ps {
class IParticleSystemSceneNode;
}
namespace lumora::collada {
class CSceneNodeAnimatorSet;
}

class CustomSceneManager : public lumora::scene::CSceneManager {
public:
    static constexpr float k_defaultLODFactor = 1.0f;
    static constexpr float k_nearClip = 20.0f;
    static constexpr float k_farClip = 80000.0f;
    static constexpr float k_longDistanceNearClip = 70.0f;
    static constexpr float k_longDistanceFarClip = 45000.0f;

    CustomSceneManager(boost::intrusive_ptr<lumora::video::IVideoDriver> const& driver,
                       boost::intrusive_ptr<lumora::io::IFileSystem> const& fileSystem,
                       boost::intrusive_ptr<lumora::gui::ICursorControl> const& cursorControl,
                       boost::intrusive_ptr<lumora::scene::IMeshCache> const& meshCache,
                       boost::intrusive_ptr<lumora::gui::IGUIEnvironment> const& guiEnvironment);
    ~CustomSceneManager() override;

    // The manager the game's objects hang their models under: the last one made that still
    // exists (there is one for the application's life).
    static CustomSceneManager* Get() { return s_current; }
    // A manager made for a tool's work beside the game's own gives the current place back.
    static void MakeCurrent(CustomSceneManager* manager) { s_current = manager; }

    // Once at the application's start: the light and water managers and the normal cube map.
    void Init();
    LightManager* GetLightManager() const { return m_lightManager.get(); }

    // The level's start: its world and LOD factor, a fresh interpolation camera
    // ("interpolated_cam") with the mode's clip distances, no active camera, and the
    // "AlwaysRenderNode" under the root.
    void InitWorld(World* world, float const* lodFactor);
    // The level's end: every level object goes, the clip values return to normal.
    void clear() override;
    // Only stores the values: they reach the interpolation camera at the next InitWorld.
    void SetLongDistanceClipValues(bool on);

    World* GetWorld() const { return m_world; }
    float GetLODFactor() const { return *m_lodFactor; }
    lumora::scene::ISceneNode* GetAlwaysRenderNode() const { return m_alwaysRenderNode.get(); }
    lumora::scene::ICameraSceneNode* GetInterpolationCamera() const { return m_interpolationCamera.get(); }
    int GetNewFrameId() { return ++m_frameId; }
    void EnableBatching(bool on) { m_batchingEnabled = on; }
    bool IsBatchingEnabled() const { return m_batchingEnabled; }
    float GetNearClip() const { return m_nearClip; }
    float GetFarClip() const { return m_farClip; }
    float GetOverlayFovScale() const { return m_overlayFovScale; }
    void SetOverlayFovScale(float scale) { m_overlayFovScale = scale; }
    lumora::core::vector3df const& GetCameraDirection() const { return m_cameraDirection; }
    bool IsInterpolationComplete() const { return m_interpolationTo == nullptr; }
    bool IsInterpolationFOVComplete() const { return m_fovProgress >= 1.0f; }
    bool IsInterpolationPositionComplete() const { return m_positionProgress >= 1.0f; }
    float GetFovProgress() const { return m_fovProgress; }
    bool IsThermalVision() const { return m_thermalVision; }
    void SetCameraAttachNode(lumora::scene::ISceneNode* node) { m_cameraAttachNode = node; }
    void SetCameraAttached(bool on) { m_cameraAttached = on; }

    // The squared distance from the active camera to a point, for detail levels; -1 without a
    // camera or for a point behind it. A narrow field of view counts points as nearer; with
    // applyLodFactor the result is multiplied by the level's LOD factor.
    float GetDistanceSQForLOD(lumora::core::vector3df const& point, bool applyLodFactor) const;

    // Where a world point lands on the screen through the active camera (pixels from the top
    // left of the render target's viewport, or of the alternative size when asked and set):
    // false behind the camera or without one. The vector form gives (-1, -1) then.
    bool GetScreenPosition(lumora::core::vector3df const& world, lumora::core::vector2d<int>& out, bool useAlternativeSize) const;
    lumora::core::vector2d<float> GetScreenPosition(lumora::core::vector3df const& world, bool useAlternativeSize) const;
    // A screen size published in place of the render target's (0 x 0: none).
    void SetAlternativeScreenSize(int width, int height) { m_alternativeWidth = width; m_alternativeHeight = height; }
    // ---- camera switching (CustomSceneManagerCameras.cpp) ----
    // Switches at once: running blends stop where they are (a pending destination is still
    // switched to at the next update).
    void setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode> const& camera);
    // Blends position, target and field of view from the active camera to camera over ms, through
    // the interpolation camera; camera is active once the blend ends.
    void setActiveCameraWithInterpolation(lumora::scene::ICameraSceneNode* camera, int ms);
    // camera is active at once, its field of view running from the old camera's to targetFov
    // over ms.
    void setActiveCameraWithFOVInterpolation(lumora::scene::ICameraSceneNode* camera, int ms, float targetFov);
    // The camera that is active once the running blend ends.
    boost::intrusive_ptr<lumora::scene::ICameraSceneNode> getFinalActiveCamera() const;
    bool IsWeaponCameraActive() const { return m_weaponCameraActive; }
    void SetWeaponCameraActive(bool on) { m_weaponCameraActive = on; }
    // The sight's depth of field (the weapon's setting while its camera is used).
    void SetIronSightDOF(bool on) { m_ironSightDOF = on; }

    // destination takes source's target, absolute position and field of view.
    static void CloneCamera(lumora::scene::ICameraSceneNode* destination, lumora::scene::ICameraSceneNode const* source);

    // Debug primitives of one frame: queued by anyone, drawn and dropped by the flushes (the 3D
    // queue after the scene, the 2D queue over it).
    struct SDebugListItem {
        enum Type { k_box = 0, k_rect = 1, k_line = 2 };
        int type = k_line;
        lumora::core::aabbox3df box{0, 0, 0, 0, 0, 0};
        lumora::core::vector3df lineStart{0.0f, 0.0f, 0.0f};
        lumora::core::vector3df lineEnd{0.0f, 0.0f, 0.0f};
        lumora::video::SColor colour;
    };
    // A flat rectangle lying in the plane y = its minimum y.
    struct rect3df {
        lumora::core::vector3df minimum;
        lumora::core::vector3df maximum;
    };
    void RenderDebug(lumora::core::line2d<float> const& line, lumora::video::SColor colour);
    void RenderDebug(lumora::core::rect<float> const& rect, lumora::video::SColor colour);
    void RenderDebug(lumora::core::line3df const& line, lumora::video::SColor colour);
    // A cross of two lines 10 long in the x-y plane.
    void RenderDebug(lumora::core::vector3df const& point, lumora::video::SColor colour);
    void RenderDebug(rect3df const& rect, lumora::video::SColor colour);
    void RenderDebug(lumora::core::aabbox3df const& box, lumora::video::SColor colour);
    void FlushRenderDebug();
    void FlushRenderDebug2D();
    std::vector<SDebugListItem> const& GetDebugItems3D() const { return m_debugItems3D; }
    std::vector<SDebugListItem> const& GetDebugItems2D() const { return m_debugItems2D; }

    // Rooms and portals. The level's room model has "room_", "multi_" and "portal_" nodes
    // directly under its root; the "_room" resource (outside input) holds the room map and the
    // portal masks: a damaged one is refused with a log line and the level keeps its rooms,
    // found by their boxes, with every portal mask open.
    bool CreateRoomsAndPortalsFromFile(lumora::scene::ISceneNode* root, DataStream& roomFile);
    bool CreateRoomsAndPortalsFromFile(lumora::scene::ISceneNode* root, int roomResourceId);
    // The level tool's path: the room map and portal masks computed from the rooms' collision.
    void CreateRoomsAndPortalsToExport(lumora::scene::ISceneNode* root, int tileSize);
    // The "_room" layout of the current map and masks.
    void ExportRoomFile(DataStream& out) const;
    // Each "_wmap" record goes to the room it names (a record naming no room is skipped with a
    // log line); rooms without a record take a copy of the defaults the manager keeps. A
    // damaged resource gives every room the defaults and false.
    bool CreateRoomsDescriptors(DataStream* wmap, Structs::RoomDescriptor const& defaults, SceneObject* weatherBox);
    bool CreateRoomsDescriptors(int wmapResourceId, Structs::RoomDescriptor const& defaults, SceneObject* weatherBox);
    // The "dynamic_[HD_][wind_]<room>" children of the dynamic model's root join their rooms
    // ("HD_" ones only on high-detail devices; "wind_" ones sway). An animator of positive
    // length is bound to the root on the scene's timeline and given to every room, which plays
    // its own tracks of it when drawn.
    void CreateRoomsDynamic(lumora::scene::ISceneNode* dynamicRoot,
                            boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> const& animator);
    void CreateRoomsDynamic(lumora::scene::ISceneNode* dynamicRoot);
    // The same for a loaded dynamic model, with the animator its database builds.
    void CreateRoomsDynamic(SceneObject& dynamicModel);
    void CreateRooms(lumora::scene::ISceneNode* root);
    void CreatePortals(lumora::scene::ISceneNode* root);
    void RemoveRoomAndPortalNodes();
    static int WalkRooms(lumora::scene::ISceneNode* root, std::vector<lumora::scene::ISceneNode*>* out);
    static bool CompareRooms(SceneRoom const* a, SceneRoom const* b);
    static bool IsRoom(lumora::scene::ISceneNode const* node);
    static bool IsMultiRoomObject(lumora::scene::ISceneNode const* node);
    static bool IsPortal(lumora::scene::ISceneNode const* node);
    SceneRoom* PickRoomByName(char const* name) const;
    int GetNumRooms() const { return static_cast<int>(m_rooms.size()); }
    std::vector<std::unique_ptr<SceneRoom>> const& GetRooms() const { return m_rooms; }
    SceneRoom* GetRoom(int i) const;
    int GetRoomIndex(SceneRoom const* room) const;
    SceneRoomMap const* GetRoomMap() const { return m_roomMap.get(); }
    void FreeRooms();

    SceneRoom* PickRoom(lumora::core::vector3df const& position, bool searchNeighbours) const;
    SceneRoom* UpdateRoom(lumora::core::vector3df const& position, SceneRoom* current) const;
    SceneRoom* UpdateRoomByPortal(lumora::core::vector3df const& from, lumora::core::vector3df const& to,
                                  SceneRoom* current) const;
    void SnapBetweenRoomTiles(lumora::core::vector3df& position, lumora::core::vector3df const& direction) const;
    lumora::core::aabbox3df GetGlobalBox() const;

    // The frame's portal walk from the camera room: every room the camera sees through open
    // portals, once each, with up to four frustums. The active camera gives the frustum.
    std::vector<SCollectedRoom> const& CollectVisibleRooms(SceneRoom* cameraRoom);
    void CollectSceneRoom(SceneRoom* room, SPortalViewFrustum const& frustum, std::uint32_t portalMask, bool recurse);
    void CollectScenePortal(ScenePortal* portal, SPortalViewFrustum const& frustum, bool recurse);
    // The curtains of a portal the walk passes through between rooms of different curtain
    // levels, by the camera's distance (and, towards light, the portal's visibility).
    void RegisterPortalCurtain(ScenePortal* portal);
    // Who draws the curtains and answers their ray tests (null: no curtains).
    void SetPortalCurtains(PortalCurtains* curtains) { m_portalCurtains = curtains; }
    std::vector<SCollectedRoom> const& GetCollectedRooms() const { return m_collectedRooms; }
    SceneRoom* GetCameraRoom() const { return m_cameraRoom; }
    // For the debug line: empty without a camera room, "unnamed" for a room without a node.
    char const* GetCameraRoomName() const;

    // ---- the room batch ----
    // Merges the rooms' static geometry (and their extra nodes holding only skinned meshes)
    // into one batch node; rooms then draw as segments of it. pool may be null: its batched
    // instances are not part of this build of the game yet, so it is not read.
    // The rooms' geometry and the pooled objects' models given (their pool's instances marked
    // for batching) merged into one batch.
    void CompileBatch(GraphicalPool* pool, std::vector<SceneObject*> const& pooled = {});
    static bool QualifiesNodeForRoomBatching(lumora::scene::ISceneNode* node);
    static void HideAnnoyingNodesBeforeBatching(lumora::scene::ISceneNode* root);
    static bool _HideNodesByPrefix(lumora::scene::ISceneNode* node, void* prefix);
    int GetVBOSize() const;
    void EnableFogOnBatch(bool on);
    ManualBatchSceneNode* GetBatchNode() const { return m_batchNode.get(); }
    // Every room's node goes once the batch holds its geometry.
    void FreeRoomSceneNodes();

    // ---- the frame ----
    // dt in milliseconds; -123456 takes the engine timer's time. Advances the camera blends;
    // animation runs only for what registers.
    void update(float dt = -123456.0f, bool timeOnly = false) override;
    void registerSceneNodes(boost::intrusive_ptr<lumora::scene::ISceneNode> const& root) override;
    lumora::core::matrix4 ManuallyRegisterCameraPre();
    void ManuallyRegisterCameraPost(lumora::core::matrix4 const& m);
    void ManuallyUpdateNodeRecursively(lumora::scene::ISceneNode* node);
    void ResetCameraRoom() { m_cameraRoom = nullptr; }
    SPortalViewFrustum const& GetCameraFrustum() const { return m_cameraFrustum; }

    // ---- registration per frustum (frustums carried, not tested: rooms are culled by the
    // portal walk, nodes by the engine) ----
    // Mask bit 0: light-only nodes may register.
    template <class Frustums>
    bool ManuallyRegisterSceneNode(lumora::scene::ISceneNode* node, Frustums const& frustums, int mask, int depth);
    template <class Frustums>
    void ManuallyRegisterSceneRoom(SceneRoom* room, Frustums const& frustums, int mask);
    // A game object's model: its root node, then, batched, its own segments of the batch.
    template <class Frustums>
    bool ManuallyRegisterGameObject(SceneObject& model, Frustums const& frustums, int mask);
    // Who answers for the objects standing in rooms (null: rooms draw no objects).
    void SetRoomObjects(RoomObjects* objects) { m_roomObjects = objects; }
    template <class Frustums>
    void ManuallyRegisterSegmentGroup(BatchSegmentGroup* group, Frustums const& frustums, int mask, int depth);
    // Particle systems that outlived their owner: they emit nothing more, show their last
    // particles until these die, then leave the list. Only the newer systems ('daeg') stay.
    void AddOrphanParticleSystemSceneNode(lumora::ps::IParticleSystemSceneNode* ps);
    void RemoveOrphanParticleSystemSceneNode(lumora::ps::IParticleSystemSceneNode* ps);
    void ManuallyRegisterOrphanParticleSystemSceneNode(SPortalViewFrustum const& cameraFrustum);
    std::size_t GetOrphanParticleSystemCount() const { return m_orphanParticleSystems.size(); }
    // Registered rooms of the last frame (for the draw statistics).
    int GetRegisteredRoomCount() const { return m_registeredRooms; }

    // ---- the draw ----
    enum ESpecialLayer {
        ESL_OVERLAY = 0,
        ESL_LAYER_1 = 1,
        ESL_OVERLAY_DISTORTION = 2,
        ESL_DISTORTION = 3,
        ESL_POST_DISTORTION = 4,
        ESL_COUNT = 5
    };
    // Parts of the frame drawn (0x1 sky, 0x2 solid, 0x4 transparent, 0x10 and 0x20 overlay
    // solid and transparent).
    static int s_drawMask;
    bool registerNode(lumora::scene::ISceneNode* node, void const* cullingContext,
                      boost::intrusive_ptr<lumora::video::CMaterial> const& material, void* renderData,
                      lumora::scene::E_SCENE_NODE_RENDER_PASS pass, lumora::core::vector3df const* position,
                      int layer) override;
    void drawAll(boost::intrusive_ptr<lumora::scene::ISceneNode> const& root = nullptr, bool skipRegistration = false,
                 bool clearLists = true) override;
    using lumora::scene::CSceneManager::drawAll;
    bool hasSpecialLayerSolid(int l) const { return !m_solidLayers[l].empty(); }
    bool hasSpecialLayerTrans(int l) const { return !m_transparentLayers[l].empty(); }
    void clearSpecialLayerSolid(int l) { m_solidLayers[l].clear(); }
    void clearSpecialLayerTrans(int l) { m_transparentLayers[l].clear(); }
    void drawSpecialLayerSolid(int l);
    void drawSpecialLayerTrans(int l);
    bool IsOverlayDOF() const { return m_overlayDepthOfField; }

    // ---- material parameters, thermal vision ----
    void SetupMaterialParameters(lumora::video::CMaterial* material, lumora::scene::ISceneNode* node);
    void SetupMaterialParameters(lumora::scene::ISceneNode* node);
    void EnableThermalVision(bool on);
    // The world's own steps of a thermal-vision switch (its sun glow's switch, its sky box's
    // lighting): the world sits above the scene, so it hands them in.
    using ThermalVisionHook = std::function<void(bool on)>;
    void SetThermalVisionHook(ThermalVisionHook hook) { m_thermalVisionHook = std::move(hook); }
    // Only on devices whose profile has the overlay's depth of field.
    void EnableOverlayDOF(bool on);
    // The "normal_cube" texture: each texel the unit direction through it.
    void InitNormalCubeTexture();
    static void GenerateNormalCubeTextureFace(std::uint32_t* pixels, int rowPitchInPixels, lumora::core::vector3df a,
                                              lumora::core::vector3df b, lumora::core::vector3df c);
    lumora::video::ITexture* GetNormalCubeTexture() const { return m_normalCubeTexture.get(); }

private:
    // The overlay's camera set-up for one draw: FOV scaled, its own clip range.
    struct SScaleCameraFOV {
        SScaleCameraFOV(lumora::scene::ICameraSceneNode* camera, float fovScale, float nearValue, float farValue);
        ~SScaleCameraFOV();
        SScaleCameraFOV(SScaleCameraFOV const&) = delete;
        SScaleCameraFOV& operator=(SScaleCameraFOV const&) = delete;
        lumora::scene::ICameraSceneNode* camera;
        float fov;
        float nearValue;
        float farValue;
    };
    // Moves the camera (absolute transformation a) towards or onto the attach node while the
    // camera is attached or its field-of-view blend runs; the offset is captured once per aim.
    void AlignCameraToAttachNode(lumora::scene::ICameraSceneNode& camera, lumora::core::matrix4 const& a);
    template <class Entry>
    void RenderGameList(lumora::scene::E_SCENE_NODE_RENDER_PASS pass, std::vector<Entry>& list);
    void RenderTransparentList();
    void SetupEntryMaterials(lumora::scene::ISceneNode* node, void* renderData);
    void RegisterWholeNode(lumora::scene::ISceneNode* node);

    // Half the screen size and the point's normalised device x and y; false behind the camera.
    bool ProjectToScreen(lumora::core::vector3df const& world, bool useAlternativeSize, int& hw, int& hh, float& x,
                         float& y) const;

    static float const s_defaultLODFactor;
    static CustomSceneManager* s_current;

    World* m_world = nullptr;
    ThermalVisionHook m_thermalVisionHook;
    float const* m_lodFactor = &s_defaultLODFactor;
    boost::intrusive_ptr<lumora::scene::ISceneNode> m_alwaysRenderNode;
    boost::intrusive_ptr<lumora::scene::ISceneNode> m_dynamicRootNode;
    RoomObjects* m_roomObjects = nullptr;
    PortalCurtains* m_portalCurtains = nullptr;
    boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> m_dynamicAnimator;
    int m_frameId = 0;
    boost::intrusive_ptr<lumora::scene::ICameraSceneNode> m_interpolationCamera;
    lumora::scene::ICameraSceneNode* m_interpolationFrom = nullptr;
    lumora::scene::ICameraSceneNode* m_interpolationTo = nullptr;
    lumora::core::vector3df m_cameraDirection{0.0f, 0.0f, -1.0f};
    lumora::core::vector3df m_previousCameraDirection{0.0f, 0.0f, -1.0f};
    float m_fovProgress = 1.0f;
    float m_fovSpeed = 0.0f;
    float m_fovFrom = 0.0f;
    float m_fovTo = 0.0f;
    float m_positionProgress = 1.0f;
    float m_positionSpeed = 0.0f;
    bool m_batchingEnabled = true;
    lumora::core::vector3df m_previousCameraPosition{0.0f, 0.0f, 0.0f};
    bool m_thermalVision = false;
    lumora::scene::ISceneNode* m_cameraAttachNode = nullptr;
    bool m_cameraAttached = false;
    bool m_weaponCameraActive = false;
    bool m_ironSightDOF = false;
    bool m_cameraAttachOffsetCaptured = false;
    lumora::core::vector3df m_cameraAttachOffset{0.0f, 0.0f, 0.0f};
    float m_overlayFovScale = 1.0f;
    float m_nearClip = k_nearClip;
    float m_farClip = k_farClip;
    std::vector<SDebugListItem> m_debugItems3D;
    std::vector<SDebugListItem> m_debugItems2D;
    int m_alternativeWidth = 0;
    int m_alternativeHeight = 0;
    std::vector<std::unique_ptr<SceneRoom>> m_rooms;
    // The defaults rooms without a record point at: a copy, since the caller's may not outlive them.
    std::unique_ptr<Structs::RoomDescriptor> m_defaultDescriptor;
    std::unique_ptr<SceneRoomMap> m_roomMap;
    SceneRoom* m_cameraRoom = nullptr;
    std::vector<SCollectedRoom> m_collectedRooms;
    SPortalViewFrustum m_cameraFrustum;
    SceneRoom* m_lastCameraRoom = nullptr;
    lumora::scene::ISceneNode* m_cameraAncestor = nullptr;
    float m_lastDeltaTime = 0.0f;
    boost::intrusive_ptr<ManualBatchSceneNode> m_batchNode;
    GraphicalPool* m_compilePool = nullptr;
    std::vector<SDefaultNodeEntry> m_solidLayers[ESL_COUNT];
    std::vector<STransparentNodeEntry> m_transparentLayers[ESL_COUNT];
    bool m_overlayDepthOfField = false;
    std::unique_ptr<LightManager> m_lightManager;
    std::unique_ptr<WaterManager> m_waterManager;
    std::vector<boost::intrusive_ptr<lumora::ps::IParticleSystemSceneNode>> m_orphanParticleSystems;
    int m_registeredRooms = 0;
    boost::intrusive_ptr<lumora::video::ITexture> m_normalCubeTexture;
};
