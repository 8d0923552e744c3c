#pragma once
// The loaded level. The gameplay state makes one World per level, calls Load once a frame until
// it answers 1 (each call runs one of 25 stages, so the loading screen keeps refreshing), starts
// it, and drives it every frame with Update and PrepareRender. The world owns the level's object
// manager, scene databases, physical map, path-finding grids and pools; deleting it releases all
// of them.
//
// A stage that meets a missing or damaged file makes Load answer kLoadFailed, with one logged
// line naming the file (LoadError()); the caller then deletes the world, which releases what
// the stages before had made.
#include "Effects/BulletTraceManager.h"
#include "Effects/ShadowManager.h"
#include "Level/CurtainManager.h"
#include "Level/LevelStats.h"
#include "Level/WorldQueries.h"
#include "Level/WorldMusic.h"
#include "Scene/Rooms/PhysicalMap.h"
#include "World/WorldScene.h"

#include "audex/core/Handle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AwarenessManager;
class ObjectiveEngine;
class Character;
class CustomSceneManager;
class GameObject;
class GameObjectPool;
class IterationCondition;
class SceneRoom;
class GameObjectManager;
class GraphicalPool;
class Gameplay;
class IterationConditionMetatype;
class LevelManagers;
class LightManager;
class LightSwitch;
class MusicEmitters;
class WorldCheckPoint;
class WorldEnvironment;
class PathFinding;
class PhysicalMap;
class SpawnPointHost;
class WorldMatchRole;
class SpawnPointMP;
class PathFindingGrid;
class WorldDescriptor;

// The device and game settings the load and update read.
struct WorldSettings {
    bool nullDriver = true;
    bool weather = true;
    bool highDetail = false;
    bool shadows = false;
    bool curtains = false;
    bool stepSounds = false;
    bool effects = false;
    bool postEffects = false;
    float lodFactor = 1.0f;
    float lodFactorMP = 1.0f;
};

class World {
public:
    static constexpr int kLoadFailed = -1;
    static constexpr int kLoadStages[] = {313, 332, 344, 367, 413, 432, 439, 527, 546, 574, 599, 636, 678,
                                          687, 727, 788, 838, 848, 938, 944, 973, 991, 1003, 1029, 1091};
    static constexpr int kReserveMetatype = 1631;
    static constexpr int kStartPointMetatype = 1630;
    // The level object a takedown from behind plays on, found by this name when the level's
    // objects are initialised (story levels only: a match has no takedowns).
    static constexpr char const* kTakedownRigName = "takedown_rig";
    static constexpr int kPooledMinimum = 8;
    static constexpr int kFollowerSlots = 32;
    static constexpr float kStepMs = 33.333332f;

    World(WorldScene& scene, WorldSettings const& settings = {}, Gameplay* gameplay = nullptr);
    virtual ~World();
    World(World const&) = delete;
    World& operator=(World const&) = delete;

    // The next load stage: 0 while stages remain, 1 once loaded (and on every later call),
    // kLoadFailed when a stage failed (and on every later call).
    int Load(WorldDescriptor const& descriptor, bool fromCheckpoint);
    std::string const& LoadError() const { return m_loadError; }
    int LoadStep() const { return m_loadStep; }

    virtual void Update(int dt);
    virtual void PrepareRender();
    virtual void PrepareRenderForCameraDependentObjects();
    // The player's arms and then his current weapon follow the frame's final camera: they live
    // above the world, so the gameplay state installs it.
    void SetUpdateAfterProcessedCamera(std::function<void()> update) { m_updateAfterProcessedCamera = std::move(update); }
    // The world's part of the scene's thermal vision: the sun glow's switch goes the other
    // way, and the sky box (unless batched) is lit or unlit with it.
    void OnThermalVision(bool on);
    bool IsSunGlowEnabled() const { return m_sunGlowEnabled; }
    void Start();
    void UpdateControls(int dt);
    void UpdateFollowers();
    // Followers the world moves each frame (at most kFollowerSlots; more are refused, logged).
    void AddFollower(GameObject* follower);
    void RemoveFollower(GameObject* follower);
    // An unspawned pooled object of the metatype, or null.
    GameObject* GetAvailableObject(int metatype) const;
    // How many unspawned pooled objects of the metatype are free.
    int CountAvailableObjects(int metatype) const;
    // What the objects made since the last call need in the pools, each reporting once.
    void CollectGameObjectPool(GameObjectPool& pool);
    // Every object's base animations are loaded into its model's set (interaction zones load
    // theirs on the actors they drive), then each model learns its animation usage.
    void PreloadAnims();
    // A free pooled object of the metatype, else the one spawned longest ago, unspawned for
    // reuse with its particles gone (decals and piles that may run out); null when the level has none.
    GameObject* GetAvailableOrOldestObject(int metatype);
    // The spawned object of one of the metatypes farthest behind the active camera (its offset
    // from the eye points away from the view); null without a camera or such an object.
    GameObject* GetFarthestBehindObject(int const* metatypes, int count);
    // The grenade destination marker, shown while the player aims a grenade by hand: taken from
    // its pools (on) or put back (off); moved under a screen point (pixels) through the camera.
    void ActivateGrenadeDest(bool on);
    void UpdateGrenadeDestPos(int x, int y);
    // Where the shown marker stands; false while none is shown.
    bool GetGrenadeDestination(lumora::core::vector3df& position) const;
    // The cutscene that plays (0 none) and the object that started it.
    void SetCutscene(int id, GameObject* starter)
    {
        m_cutsceneId = id;
        m_cutsceneObject = starter;
    }
    int GetCutsceneId() const { return m_cutsceneId; }
    void SetCutsceneId(int id) { m_cutsceneId = id; }
    GameObject* GetCutsceneObject() const { return m_cutsceneObject; }
    // Each frame, paused or not: the level's music follows the fighting and ends one-shot tracks.
    void UpdateAmbientMusic();
    WorldMusic* GetMusic() const { return m_music.get(); }
    // The room look following the camera; made by the first camera-dependent preparation over
    // the game scene's rooms (m_roomScene), null before.
    WorldEnvironment* GetEnvironment() const { return m_environment.get(); }
    // The level's checkpoint file and restart in place (campaign levels read and write it during
    // the load).
    WorldCheckPoint& GetCheckPoint() const { return *m_checkPoint; }
    // The level's queries and the state they keep (character lists, the objects that keep rooms
    // active, the kill camera's values): one for the world's life, the one a restart resets.
    WorldQueries& GetQueries() const { return *m_queries; }
    // Restarts the level in place from its checkpoint; false (LoadError) when the objects could
    // not be made again.
    bool ReloadCheckpoint(WorldDescriptor const& descriptor);
    // A checkpoint inside the level at the object's place (null: the player's), or a level-start
    // record that carries the player's kit into the next section. Nothing is written while the
    // cooldown holds or when the game keeps no settings (no saved game). Outside a match the
    // local profile's credits are then settled (an add of 0 cuts a stored excess to the limit).
    // force writes through the cooldown.
    bool SaveCheckPoint(bool levelStart, GameObject* at, bool force = false);
    // The camera-bound scene objects of the level, null when it has none.
    LevelSceneObject* GetSkyBox() const { return m_skyBox.get(); }
    LevelSceneObject* GetWeatherBox() const { return m_weatherBox.get(); }
    LevelSceneObject* GetSunGlow() const { return m_sunGlow.get(); }
    // The camera-bound objects made from a scene database (the load's sky, sun and weather
    // stages); false, with the load's error, when the database does not load.
    bool AddSkyBox(int model, int angle);
    bool AddWeatherBox(int model, int angle);
    bool AddSunGlow(int model, int angle);
    // The sun glow's "sunGlow" and "lensFlare" nodes, null when it has none.
    lumora::scene::ISceneNode* GetSunGlowNode() const { return m_sunGlowNode; }
    lumora::scene::ISceneNode* GetLensFlareNode() const { return m_lensFlareNode; }
    // The portals' curtains, made with the level's managers when the curtain setting is on and
    // the scene has rooms.
    CurtainManager* GetCurtainManager() const { return m_curtainManager.get(); }
    // The level's bullet tracers and blob shadows, drawn from the scene's always-drawn node; made
    // with the level's managers when the scene has rooms (shadows only when their setting is
    // on), null before.
    BulletTraceManager* GetBulletTraceManager() const { return m_bulletTraceManager.get(); }
    ShadowManager* GetShadowManager() const { return m_shadowManager.get(); }
    // The blend between the level's two light sets, made by the last load stage.
    LightSwitch* GetLightSwitch() const { return m_lightSwitch.get(); }
    // The game scene's light manager (null without the scene layer's rooms).
    LightManager* GetLightManager() const;
    // A point light at the node for this frame: the update drops every light first, so objects
    // register theirs each frame.
    void RegisterPointLight(lumora::scene::ISceneNode const* node, lumora::core::vector3df const& colour);
    // The voices the level's music plays through (the sound engine's unless a test gives others).
    void SetMusicEmitters(std::unique_ptr<MusicEmitters> emitters);
    void FailMission(bool failed, int textId);
    void SetFailTextId(int index) { m_failTextId = index; }
    // The text id of the current mission-failed reason, -1 for none.
    int GetFailTextId() const;

    bool IsStarted() const { return m_scene.HasActiveCamera(); }
    bool IsReallyStarted() const { return IsStarted() && m_frameCount > 2; }
    // The gameplay state that loaded the world; null for a world of its own.
    Gameplay* GetGameplay() const { return m_gameplay; }
    // That state's objectives; null without one.
    ObjectiveEngine* GetObjectiveEngine() const;

    GameObjectManager* GetGameObjectManager() const { return m_gameObjectManager.get(); }
    // A new, empty object manager in place of any earlier one (whose objects go with it, and
    // every pointer the world kept to them).
    GameObjectManager& CreateGameObjectManager();
    // The checkpoint's restart: pooled objects unspawned and kept, the others deleted.
    void RestartObjects();
    // The level's objects made again as the load makes them, from the checkpoint's first object
    // file on, the pools' objects kept: a restart in place. False (LoadError) when a file is
    // missing or damaged.
    bool ReloadObjects(WorldDescriptor const& descriptor);
    WorldScene& GetScene() const { return m_scene; }
    int PathFindingGridCount() const { return static_cast<int>(m_pathFindingGrids.size()); }
    PathFindingGrid const* GetPathFindingGrid(int floor) const;
    PathFinding* GetPathFinding() const { return m_pathFinding.get(); }
    // Made with the level's managers; null before.
    AwarenessManager* GetAwarenessManager() const { return m_awareness.get(); }
    // A new awareness manager in place of any earlier one (the load makes the level's).
    AwarenessManager& CreateAwarenessManager();
    // Made with the level's managers when the game installed their maker; null before.
    LevelManagers* GetLevelManagers() const { return m_levelManagers.get(); }
    // The grids of the level's floors (null: no grid on that floor) and the path finder over them.
    void SetPathFindingGrids(std::vector<std::unique_ptr<PathFindingGrid>> grids, int maxStep);
    // The physical map's floor meshes when the scene layer has them; floor tests then fall back
    // to the grids only where the meshes miss.
    PhysicalMap const* GetFloorMap() const { return m_floorMap; }
    void SetFloorMap(PhysicalMap const* map) { m_floorMap = map; }
    // Instances of a shared model in the graphical pool.
    int SharedInstanceCount(int model) const;
    // Registers a shared model: one more instance a call, up to count.
    void AddShared3DObject(int model, int count, int renderFlags = 0, bool flag = false);
    // Lends an instance of a shared model to user, taken from a less important user when none
    // is free; null when the model is not shared (or only the player uses it).
    LevelSceneObject* GetShared3DObject(int model, GameObject* user);
    // Gives back what user borrowed of the model.
    void Release3DObject(int model, GameObject* user);
    GraphicalPool& GetGraphicalPool() { return *m_graphicalPool; }
    // A level object's own 3D object of a model.
    std::unique_ptr<LevelSceneObject> Add3DObject(int model) { return m_scene.Add3DObject(model); }
    // ---- rooms of the level's objects (WorldRooms.cpp) ----
    // Puts every spawned object that keeps a room into the room at its place.
    void InitRooms();
    // The object joins the room at its place (a roomless object none).
    void InitRoom(GameObject& object);
    // Moves an object into a room (null or its own room: nothing). A room's objects stay
    // together in the object list, from the room's first object on.
    void ChangeRoom(GameObject& object, SceneRoom* room);
    // The rooms forget their objects (before the objects go).
    void ForgetRoomObjects();
    // Drops every pointer the world keeps to its objects, before they go.
    void ForgetObjects();
    // The cached list of pooled objects of a metatype; null when none is cached.
    IterationConditionMetatype* GetMetatypeCondition(int metatype) const;
    // With coverZones, the spawned cover, interaction and jump-down zones go there in list order,
    // gathered in the same walk.
    void CacheMetatypeConditions(std::vector<GameObject*>* coverZones = nullptr);
    void ClearMetatypeConditions();

    // Names of the update's steps in the order they ran, when a test asks for them (null: none).
    void SetTrace(std::vector<char const*>* trace) { m_trace = trace; }
    void TraceStep(char const* step) const
    {
        if (m_trace)
            m_trace->push_back(step);
    }

    // ---- state read by the gameplay state and the objects ----
    // The main character, once the level's player is made (null before and in a world of its own).
    GameObject* GetPlayer() const { return m_player; }
    void SetPlayer(GameObject* player) { m_player = player; }
    // ---- rays through rooms (WorldRays.cpp) ----
    // What a ray from start along ray (its length the ray's) meets first: room geometry or a
    // closed portal (kind 1), nothing beyond an open portal (kind 2), or a level object that
    // condition accepts (kind 3; null condition: objects are not tested). The walk starts in
    // from's room (a room-less object's picked room; no object: the camera's room).
    PhysicalMap::CollisionResult CollideRay(GameObject* from, lumora::core::vector3df const& start,
                                            lumora::core::vector3df const& ray, IterationCondition* condition,
                                            int* hitIndex, bool testGeometry);
    PhysicalMap::CollisionResult CollideRayRooms(SceneRoom* room, lumora::core::vector3df const& start,
                                                 lumora::core::vector3df const& ray, IterationCondition* condition,
                                                 int* hitIndex, bool followPortals, bool testGeometry);
    // The game scene's rooms, room picking and camera room (null: rays meet nothing).
    CustomSceneManager* GetRoomScene() const { return m_roomScene; }
    // The level is played in thermal vision (its descriptor's infraVision).
    bool IsInfraVision() const { return m_infraVision; }
    // The level-of-detail factor the room scene weighs distances by (set at the rooms' staging).
    void SetLodFactor(float factor) { m_lodFactor = factor; }
    void SetRoomScene(CustomSceneManager* rooms) { m_roomScene = rooms; }
    // Counts ray queries; a room remembers the last one that visited it. A walk through rooms
    // that starts outside CollideRay takes a new id first.
    int GetRayId() const { return m_rayId; }
    void NewRayId() { ++m_rayId; }
    // The character side's part in spawning (null: points spawn without it).
    SpawnPointHost* GetSpawnPointHost() const { return m_spawnPointHost; }
    void SetSpawnPointHost(SpawnPointHost* host) { m_spawnPointHost = host; }
    // The running match's side (null outside a match or before its synchronizer exists).
    WorldMatchRole* GetMatchRole() const { return m_matchRole; }
    void SetMatchRole(WorldMatchRole* role) { m_matchRole = role; }
    // A match's rule event of a character (flags, zones, the bomb, kill streaks, C4), or of a
    // level script without one: false outside a match or when the rules refuse it.
    bool GameplayEventMP(Character* character, int id, GameObject* object);
    bool GameplayEventMP(int id, GameObject* object);
    bool ScriptGameplayEventMP(GameObject& source, int id);
    // Stops the game modes' sounds (the defuse loop and the flag announcements).
    void StopMpSounds();
    // Makes the level ready for a match: at the level's start and at every restart of the match.
    void StartMP();
    // The level keeps its characters' models whole: no motion filter.
    bool IsMotionFilterSuppressed() const { return m_motionFilterSuppressed; }
    void SetMotionFilterSuppressed(bool suppressed) { m_motionFilterSuppressed = suppressed; }
    // The level's reserve object, made and unspawned by the load (null before).
    GameObject* GetReserveObject() const { return m_reserveObject; }
    // The rig a scripted takedown plays on (a model with a root bone; see kTakedownRigName);
    // none on most levels.
    GameObject* GetTakedownRig() const { return m_takedownRig; }
    void SetTakedownRig(GameObject* rig) { m_takedownRig = rig; }
    // The first of a match's pooled copies of the other players (-1: the level has none); the
    // copy of slot n has this metatype plus n.
    int GetSlaveMetatypeMP() const { return m_slaveMetatypeMP; }
    void SetSlaveMetatypeMP(int metatype) { m_slaveMetatypeMP = metatype; }
    // The level's cover zones (each adds itself as it loads).
    std::vector<GameObject*> const& GetCoverZones() const { return m_coverZones; }
    void AddCoverZone(GameObject* zone) { m_coverZones.push_back(zone); }
    // A team's start points (team 0 or 1).
    std::vector<GameObject*> const& GetStartPoints(int team) const { return m_startPoints[team]; }
    void SetStartPoints(int team, std::vector<GameObject*> points) { m_startPoints[team] = std::move(points); }
    // The level's multiplayer spawn points in load order (each adds itself as it loads).
    static constexpr int kMaxSpawnPointsMP = 128;
    std::vector<SpawnPointMP*> const& GetSpawnPointsMP() const { return m_spawnPointsMP; }
    void AddSpawnPointMP(SpawnPointMP* point);
    void RemoveSpawnPointMP(SpawnPointMP const* point) { std::erase(m_spawnPointsMP, point); }
    // The level's perk objects (the charges a match's players place).
    std::vector<GameObject*> const& GetPerks() const { return m_perks; }
    void AddPerk(GameObject* perk) { m_perks.push_back(perk); }
    // The level's mission-failed texts; the fail text index picks the current one.
    std::vector<std::int32_t> const& GetFailTexts() const { return m_failTexts; }
    void SetFailTexts(std::vector<std::int32_t> texts) { m_failTexts = std::move(texts); }
    int GetFailTextIndex() const { return m_failTextId; }
    bool IsMissionFailed() const { return m_missionFailed; }
    void SetMissionFailed(bool failed) { m_missionFailed = failed; }
    // A level script put up the air strike's selector: the HUD's displays offer air strikes.
    bool IsAirStrikeSelectorShown() const { return m_airStrikeSelector; }
    void SetAirStrikeSelectorShown(bool shown) { m_airStrikeSelector = shown; }
    // Recorded by the end-of-mission instruction: the chapter has a mission after this one.
    bool NextMissionExists() const { return m_nextMissionExists; }
    void SetNextMissionExists(bool exists) { m_nextMissionExists = exists; }
    // The level's heights for walkers (world units): the deepest drop taken without falling and
    // the two heights a fall is tested between.
    int GetJumpDownHeight() const { return m_jumpDownHeight; }
    void SetJumpDownHeight(int height) { m_jumpDownHeight = height; }
    int GetFallTestHeight1() const { return m_fallTestHeight1; }
    void SetFallTestHeight1(int height) { m_fallTestHeight1 = height; }
    int GetFallTestHeight2() const { return m_fallTestHeight2; }
    void SetFallTestHeight2(int height) { m_fallTestHeight2 = height; }
    // The level's highest step a walker takes without a jump (world units).
    int GetStepHeight() const { return m_stepHeight; }
    void SetStepHeight(int height) { m_stepHeight = height; }
    // The level's title text id.
    int GetTitleText() const { return m_titleText; }
    // The voice mask of a team's barks in a match (team 0 or 1).
    int GetTeamBarks(int team) const { return team == 1 ? m_teamBarks1 : m_teamBarks0; }
    void SetTeamBarks(int team, int mask) { (team == 1 ? m_teamBarks1 : m_teamBarks0) = mask; }
    // The game time of the last update in ms (the frame's time scaled by the speed factor).
    int GetFrameTime() const { return m_frameTime; }
    void SetFrameTime(int ms) { m_frameTime = ms; }
    // The level's time in ms: each update adds the frame's time (scaled by the speed factor).
    int GetTime() const { return m_time; }
    void SetTime(int ms) { m_time = ms; }
    // The level's time before the last update.
    int GetPreviousTime() const { return m_previousTime; }
    void SetPreviousTime(int ms) { m_previousTime = ms; }
    // Updates run since the start.
    int GetFrameCount() const { return m_frameCount; }
    void SetFrameCount(int frames) { m_frameCount = frames; }
    // The next render preparation runs even when the level's time has not moved.
    void ForgetLastPreparation() { m_lastPreparedTime = -1; }
    // The speed the world's speed factor moves toward (slow motion below 1).
    float GetSpeedFactorTarget() const { return m_speedFactorTarget; }
    void SetSpeedFactorTarget(float factor) { m_speedFactorTarget = factor; }
    // The world's speed now (1 normal, below 1 slow motion): each update moves it toward the target.
    float GetSpeedFactor() const { return m_speedFactor; }
    void SetSpeedFactor(float factor) { m_speedFactor = factor; }
    // The player skips the cutscene that plays.
    bool IsSkippingCutscene() const { return m_skippingCutscene; }
    void SetSkippingCutscene(bool skipping) { m_skippingCutscene = skipping; }
    // Quick-time event: the player's answer (1 success, 0 failure, -1 none) and whether one runs.
    int GetQteResult() const { return m_qteResult; }
    void SetQteResult(int result) { m_qteResult = result; }
    bool IsQteActive() const { return m_qteActive; }
    void SetQteActive(bool active) { m_qteActive = active; }
    WorldGrenadeMarker& GetGrenadeMarker() { return m_grenadeMarker; }
    // Updates the loading screen still stays up over the settling scene (after a restart, a
    // checkpoint, or as a level script asks).
    int GetHiddenFrames() const { return m_hiddenFrames; }
    void SetHiddenFrames(int frames) { m_hiddenFrames = frames; }
    // The level's checkpoint index: the checkpoint whose object files the load starts from.
    int GetCheckPointIndex() const { return m_checkPointIndex; }
    void SetCheckPointIndex(int index) { m_checkPointIndex = index; }
    // Updates before the next checkpoint may be written.
    int GetCheckPointCooldown() const { return m_checkPointCooldown; }
    void SetCheckPointCooldown(int updates) { m_checkPointCooldown = updates; }
    // The objective a checkpoint restored, shown once the level runs again (-1 none).
    int GetPendingObjectiveId() const { return m_pendingObjectiveId; }
    void SetPendingObjectiveId(int id) { m_pendingObjectiveId = id; }
    // Shared by every soldier: the 10-second event timer and the grenade timer, in ms and
    // running while above 0, keep the soldiers from acting all at once.
    int GetEventTimer() const { return m_aiTimer1; }
    void SetEventTimer(int ms) { m_aiTimer1 = ms; }
    int GetGrenadeTimer() const { return m_aiTimer2; }
    void SetGrenadeTimer(int ms) { m_aiTimer2 = ms; }
    static constexpr int kGrenadeTimerMs = 2000;
    // The follower slots (null: free) and how many are in use.
    GameObject* const* GetFollowers() const { return m_followers; }
    int GetFollowerCount() const { return m_followerCount; }
    // An object going away: its own slot is freed and the followers of it stop following.
    void ForgetFollowerObject(GameObject const& object);
    // The level is a match's map.
    bool IsMultiplayer() const { return m_isMultiplayer; }
    void SetMultiplayer(bool multiplayer) { m_isMultiplayer = multiplayer; }
    // The level's lightmap and sun factors (three each), read by the room look.
    float const* GetLightmapFactor() const { return m_lightmapFactor; }
    float const* GetSunFactor() const { return m_sunFactor; }
    void SetLightmapFactor(int axis, float factor) { m_lightmapFactor[axis] = factor; }
    void SetSunFactor(int axis, float factor) { m_sunFactor[axis] = factor; }
    // The nuke's white-out: its level rises at the rate (per second) to a peak, then falls; the
    // factor the effect draws with is the level cut at 1.
    float GetNukeEffectLevel() const { return m_nukeEffectLevel; }
    float GetNukeEffectRate() const { return m_nukeEffectRate; }
    float GetNukeFactor() const { return m_nukeFactor; }
    void SetNukeEffect(float level, float rate)
    {
        m_nukeEffectLevel = level;
        m_nukeEffectRate = rate;
    }
    void StartNukeEffect() { SetNukeEffect(0.0f, 0.8f); }
    // The nuke's white-out stops at once (its fade-out ends here too).
    void EndNukeEffect();
    // How often the update's parts ran (tests count them).
    int GetPrepareCount() const { return m_prepareCount; }
    int GetAmbientMusicUpdates() const { return m_ambientMusicUpdates; }
    int GetControlUpdates() const { return m_controlUpdates; }
    // Level services: the statistics, the escorted ally's health and the music state.
    LevelStats& GetLevelStats() { return m_levelStats; }
    WorldAllyState& GetAllyState() { return m_allyState; }
    WorldMusicState& GetMusicState() { return m_musicState; }
    WorldShotState& GetShotState() { return m_shotState; }

    // Objects taken out of the list during the load (a match client's spawn points): nothing
    // uses them any more, and the world deletes them with the level.
    void AdoptRemovedObject(GameObject* object);

    // Worlds alive now (tests check that a level leaves none behind).
    static int LiveCount();
    // Kept across worlds: the campaign context at the last load.
    static bool skipCheckPointReset;
    static int chapter;
    static int section;

private:
    using StageFunction = bool (World::*)(WorldDescriptor const&, bool);
    struct Stage {
        int label;
        bool refresh;
        StageFunction run;
    };
    static Stage const s_stages[];

    bool Fail(std::string message);
    int DerivedId(char const* suffix) const;
    std::unique_ptr<LevelSceneObject> LoadSceneDatabase(int id, char const* what);

    // A camera-bound object (sky, weather, sun): marked for the renderer by its game-data bits,
    // lit by nothing of its own, turned about the vertical axis by angle degrees, its first
    // animation running when animate, drawn whatever room the camera is in.
    void SetUpBox(LevelSceneObject& box, int angle, bool animate, int gameData);
    // The sun glow's "sunGlow" and "lensFlare" nodes; its meshes draw in the layer behind all.
    void BindSunGlow();
    bool UsesCheckPointFile() const;
    // Gives the checkpoint what it saves and resets besides the world.
    void LinkCheckPoint();
    void UpdateBoxes(int dt);
    // Hangs a node of the level's own under the scene's always-drawn node.
    void AddAlwaysDrawn(lumora::scene::ISceneNode* node) const;
    bool StageStart(WorldDescriptor const& d, bool fromCheckpoint);
    bool StageMainScene(WorldDescriptor const& d, bool);
    bool StageRooms(WorldDescriptor const& d, bool);
    bool StageLightScene(WorldDescriptor const& d, bool);
    bool StageDynamicScene(WorldDescriptor const& d, bool);
    bool StageWeatherBox(WorldDescriptor const& d, bool);
    bool StageRoomDescriptors(WorldDescriptor const& d, bool);
    bool StageIrradiance(WorldDescriptor const& d, bool);
    bool StageSharedObjects(WorldDescriptor const& d, bool);
    bool StageBatching(WorldDescriptor const& d, bool);
    bool StagePhysicalMap(WorldDescriptor const& d, bool);
    bool StagePathFinding(WorldDescriptor const& d, bool);
    bool StageCheckpointIndex(WorldDescriptor const& d, bool fromCheckpoint);
    bool StageObjects(WorldDescriptor const& d, bool fromCheckpoint);
    bool StagePlayer(WorldDescriptor const& d, bool);
    bool StagePools(WorldDescriptor const& d, bool);
    bool StageAnimations(WorldDescriptor const& d, bool);
    bool StageInitialisation(WorldDescriptor const& d, bool);
    bool StageSkyBox(WorldDescriptor const& d, bool);
    bool StageSunGlow(WorldDescriptor const& d, bool);
    bool StageSettings(WorldDescriptor const& d, bool);
    bool StageSounds(WorldDescriptor const& d, bool);
    bool StageEffectSounds(WorldDescriptor const& d, bool);
    bool StageManagers(WorldDescriptor const& d, bool fromCheckpoint);
    bool StageFinish(WorldDescriptor const& d, bool fromCheckpoint);

    WorldScene& m_scene;
    WorldSettings m_settings;
    std::function<void()> m_updateAfterProcessedCamera;
    std::vector<char const*>* m_trace = nullptr;
    int m_loadStep = 0;
    int m_rayId = 0;
    SpawnPointHost* m_spawnPointHost = nullptr;
    bool m_motionFilterSuppressed = false;
    GameObject* m_reserveObject = nullptr;
    GameObject* m_takedownRig = nullptr;
    int m_slaveMetatypeMP = -1;
    std::vector<GameObject*> m_coverZones;
    std::vector<GameObject*> m_startPoints[2];
    std::vector<GameObject*> m_perks;
    std::vector<std::int32_t> m_failTexts;
    int m_failTextCount = 0;
    int m_failTextId = 0;
    bool m_airStrikeSelector = false;
    bool m_nextMissionExists = false;
    int m_jumpDownHeight = 0, m_fallTestHeight1 = 0, m_fallTestHeight2 = 0;
    int m_extraHeight = 0;
    int m_titleText = 0;
    int m_teamBarks0 = 0, m_teamBarks1 = 0;
    int m_pooledMetatype = -1;
    int m_lastPreparedTime = -1;
    float m_speedFactor = 1.0f;
    int m_pendingObjectiveId = -1;
    int m_aiTimer1 = -1, m_aiTimer2 = -1;
    GameObject* m_followers[kFollowerSlots] = {};
    // Slots of m_followers in use: while 0, an object going away skips the walk over them.
    int m_followerCount = 0;
    bool m_infraVision = false;
    float m_lightmapFactor[3] = {};
    float m_sunFactor[3] = {};
    float m_nukeEffectLevel = 0;
    float m_nukeEffectRate = 0;
    float m_nukeFactor = 0;
    int m_prepareCount = 0;
    int m_ambientMusicUpdates = 0;
    int m_controlUpdates = 0;
    GameObject* m_player = nullptr;
    CustomSceneManager* m_roomScene = nullptr;
    WorldMatchRole* m_matchRole = nullptr;
    LevelStats m_levelStats;
    int m_time = 0;
    int m_frameCount = 0;
    float m_speedFactorTarget = 1.0f;
    bool m_skippingCutscene = false;
    bool m_isMultiplayer = false;
    bool m_missionFailed = false;
    int m_qteResult = -1;
    bool m_qteActive = false;
    int m_checkPointIndex = 0;
    int m_checkPointCooldown = 4;
    int m_stepHeight = 0;
    int m_frameTime = 0;
    int m_previousTime = 0;
    int m_hiddenFrames = 0;
    WorldMusicState m_musicState;
    WorldAllyState m_allyState;
    WorldShotState m_shotState;
    WorldGrenadeMarker m_grenadeMarker;
    int m_cutsceneId = 0;
    GameObject* m_cutsceneObject = nullptr;
    std::vector<SpawnPointMP*> m_spawnPointsMP;
    Gameplay* m_gameplay;
    std::string m_prefix;
    std::string m_loadError;
    bool m_loadFailed = false;

    std::unique_ptr<GameObjectManager> m_gameObjectManager;
    std::unique_ptr<LevelManagers> m_levelManagers;
    std::unique_ptr<MusicEmitters> m_musicEmitters;
    std::unique_ptr<WorldMusic> m_music;
    std::unique_ptr<WorldEnvironment> m_environment;
    std::unique_ptr<WorldQueries> m_queries;
    std::unique_ptr<WorldCheckPoint> m_checkPoint;
    boost::intrusive_ptr<CurtainManager> m_curtainManager;
    boost::intrusive_ptr<BulletTraceManager> m_bulletTraceManager;
    boost::intrusive_ptr<ShadowManager> m_shadowManager;
    std::unique_ptr<LightSwitch> m_lightSwitch;
    // The scene manager keeps a pointer to the level-of-detail factor.
    float m_lodFactor = 1.0f;
    CustomSceneManager* m_environmentScene = nullptr;
    std::unique_ptr<LevelSceneObject> m_mainScene;
    std::unique_ptr<LevelSceneObject> m_dynamicScene;
    std::unique_ptr<LevelSceneObject> m_lightScene;
    std::unique_ptr<LevelSceneObject> m_physicalMap;
    std::vector<std::unique_ptr<PathFindingGrid>> m_pathFindingGrids;
    std::unique_ptr<PathFinding> m_pathFinding;
    std::unique_ptr<AwarenessManager> m_awareness;
    PhysicalMap const* m_floorMap = nullptr;
    std::unique_ptr<LevelSceneObject> m_skyBox;
    std::unique_ptr<LevelSceneObject> m_sunGlow;
    // Off while the scene is in thermal vision: no sun then.
    bool m_sunGlowEnabled = true;
    lumora::scene::ISceneNode* m_sunGlowNode = nullptr;
    lumora::scene::ISceneNode* m_lensFlareNode = nullptr;
    std::unique_ptr<LevelSceneObject> m_weatherBox;
    std::unique_ptr<GraphicalPool> m_graphicalPool;
    std::map<int, std::unique_ptr<IterationConditionMetatype>> m_metatypeConditions;
    std::vector<std::unique_ptr<GameObject>> m_removedObjects;
};
