#pragma once
// The base of every level object. An object is built from its typed record (the record stays
// with it), sits in at most one GameObjectList through its two links, carries its flags (m_flags,
// with the initial copy) and status bits (m_status), and answers its own state machine: it reads
// its state records, plays each state's animation and runs its instruction when the state gains
// focus, and answers the conditions of the machine's transitions. Objects name each other by
// target names and keywords, signal each other through 32 trigger bits, follow and warp to each
// other, and draw through a 3D object borrowed from the world's pool (or their own). Subclasses
// for the fighting classes, zones and spawns add their behaviour; a character here answers its
// faction and character flags from its record.
#include "StateMachine/StateAutomat.h"
#include "Scene/Rooms/PhysicalMap.h"
#include "World/LevelData/LevelObjectRecords.h"

#include <lumora/core/aabbox3d.h>
#include <lumora/core/vector3d.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SceneRoom;
class ScenePortal;
class World;
class GameObjectState;
class LevelSceneObject;
class AnimScript;
class GameObjectPool;

class GameObject : public StateAutomat::Interface {
public:
    using vec3 = lumora::core::vector3df;
    using box3 = lumora::core::aabbox3df;

    // Object flags (m_flags, m_initialFlags).
    enum Flags : std::uint32_t {
        ACTIVE = 0x1,
        VISIBLE = 0x2,
        OBSTRUCT = 0x4,
        NO_LIGHTING = 0x8,
        FACE_CAMERA = 0x10,
        PLAYER_OWNED = 0x20,
        SHINE = 0x40,
        SHINE_MODE = 0x80,
        ROOMLESS = 0x100,
        SOUND_2D = 0x200,
        FREE_ROOM = 0x400,
        ACTIVATE_ROOMS = 0x800,
        GAME_DATA_64 = 0x1000,
        KILL_PARTICLES = 0x2000,
        NO_FOG = 0x4000,
        RAY_TRANSPARENT = 0x8000,
        FLASHABLE = 0x10000,
        RAY_TARGET = 0x20000, // hit by the rays of bullets, grenades and rockets
        ANIMATORS = 0x80000,
        ANIMATORS_EXTRA = 0x100000,
        FORCE_INTERPOLATION = 0x200000,
        SNAP_TO_FLOOR = 0x800000,
        INTERACTABLE = 0x1000000, // the player may use it (a rack offering its weapons, a free turret)
        CHARACTER_MOTION = 0x2000000,
        CASTS_SHADOW = 0x4000000,
        UNIQUE_MODEL = 0x8000000,
        NETWORK_OBJECT = 0x10000000,
        REMOTE_PLAYER = 0x20000000,
    };
    // Run-time status bits (m_status).
    enum Status : std::uint32_t {
        UNSPAWNED = 0x1,
        INITIALIZED = 0x2,
        OWNS_3D_OBJECT = 0x4,
        MODEL_RELEASED = 0x8,
        DIRTY = 0x10,
        RESPAWN_PENDING = 0x20,
        UNSPAWN_PENDING = 0x40,
        FORCE_SYNC = 0x80,
        NEW = 0x100,
        POOLED = 0x200,
        RENDERED = 0x400,
        HAS_OWNED_OBJECTS = 0x800,
    };
    enum {
        kTypeObject = 0,
        kTypeTriggerZone = 1,
        kTypeWeaponRack = 2,
        kTypeGrenadeRack = 3,
        kTypeDroppedWeapon = 4,
        kTypeCoverZone = 5,
        kTypeSpawnPoint = 6,
        kTypeSpawnGroup = 7,
        kTypeCharacter = 8,
        kTypeVehicle = 9,
        kTypeFPArms = 10,
        kTypeWeapon = 11,
        kTypeTurret = 12,
        kTypeGrenade = 13,
        kTypeRocket = 14,
        kTypeSpawnPointMP = 15,
        kTypePickable = 16,
        kTypeInteractionZone = 17,
        kTypeJumpDownZone = 18,
        kTypeWeaponAttachment = 21,
    };
    // Owned objects a respawn moves along; entries of a wildcard target list.
    static constexpr int kMaxOwned = 32;
    static constexpr int kMaxWildcardTargets = 128;
    // Longest wildcard or numbered target name.
    static constexpr int kMaxTargetName = 255;

    GameObject(int type, GameObject* owner, World* world);
    virtual ~GameObject();
    // A level's objects come and go together with its load.
    static void* operator new(std::size_t size) { return level::LoadArenaAllocate(size); }
    static void operator delete(void* block) noexcept { level::LoadArenaFree(block); }
    // ---- pooled objects it needs (GameObjectPools.cpp) ----
    // A model that rays are tested against wants room for the impacts on it.
    virtual void CollectGameObjectPool(GameObjectPool& pool);
    static constexpr int kModelImpactMetatype = 80;
    static constexpr int kModelImpactPool = 8;
    GameObject(GameObject const&) = delete;
    GameObject& operator=(GameObject const&) = delete;

    // ---- state machine answers ----
    Structs::SA_State* SA_CreateStateData(int type, DataStream& stream) override;
    StateAutomat::State* SA_CreateState(StateAutomat& machine, Structs::SA_State const& record) override;
    int SA_CheckCondition(StateAutomat::State const& state, int condition) override;
    void SA_OnFocusGain(StateAutomat::State& state) override;
    void SA_OnUpdate(StateAutomat::State& state, int dt) override;
    void SA_RecycleState(StateAutomat& machine, StateAutomat::State& state) override;
    // The state's animation at focus gain: chosen, switched unless it already plays unfinished,
    // looping unless a transition waits for its end.
    void SA_AnimOnFocusGain(StateAutomat::State& state);
    bool SA_OnEnterAnimCanLoop(StateAutomat::State& state);
    // A weapon state's pick follows the weapon's class (without a weapon it has none).
    int GetStateAnim(GameObjectState const& state, float& weight, float& weight2, GameObject* weapon = nullptr);
    // The current weapon whose class picks a weapon state's animations: a character's own, the
    // first-person arms' owner's; null for other objects.
    GameObject* GetStateWeapon() const;
    // Every state's animations resolved for this object's 3D object.
    virtual void ResolveStateAnims();
    // The base animation's resources loaded into the 3D object, and its index found.
    virtual void PreloadBaseAnimations();

    // ---- lifecycle ----
    // Takes the record's fields and keeps the record.
    virtual void Load(std::unique_ptr<Structs::GameObjectBasic> record);
    virtual void Initialize();
    virtual void Update(int dt);
    virtual void Synchronize3dObject();
    virtual void Unspawn(bool keepState);
    virtual void Respawn();
    virtual void PreDelete();
    // Objects that must be initialised before this one; count is in/out (room given, found).
    virtual void GetDependencies(GameObject** out, int& count) { count = 0; (void)out; }
    virtual void Activate(GameObject* user, bool on);
    virtual void OnObjectCreated(GameObject*) {}
    virtual void OnCharacterSpawned(GameObject* character);
    virtual void OnObjectDeleted(GameObject* object);

    // ---- 3D object ----
    // A shared instance of the model when one is free, else the object's own; null when the
    // model is missing.
    LevelSceneObject* CreateAndAddMesh(int meshId);
    LevelSceneObject* Validate3DObject();
    void Invalidate3DObject();
    LevelSceneObject* Get3DObject() const { return m_3dObject; }
    // A new 3D object (made or borrowed again): its modules chosen, its place given.
    virtual void On3dObjectChanged();
    // The model back in the pose and animation it was loaded with, its particles restarted at
    // the object's place.
    void Reset3dObjectToInitialState();
    // The model's animation usage learns the animators the object's flags will ask for; run
    // once the level's animations are preloaded.
    void InitAnimationUsage();
    // The resolved module word with bits 12-27 rebuilt: the nibble of bits 4-7 twice, then the
    // nibble of bits 8-11 twice.
    static int ModuleWord(int resolved);
    // -1 stops; the animation script follows the new animation. Animation 2 plays the node of
    // the target's model named by GetCutsceneNodeName (the object follows that node); leaving it
    // keeps the place and facing the cutscene left.
    void SwitchAnim(int animId, int blendMs);
    void SwitchAnimToCutsceneObject(GameObject* object, char const* nodeName);
    // Arms play "Bip01"; a character with the alternate bones overrides it with "Bip02".
    virtual char const* GetCutsceneNodeName() const;
    // Only characters have the alternate-bone switch.
    virtual void SetAlternateBone(bool on) { (void)on; }
    // The animation event sheet of the 3D model: "<model>dope" for a model of one animation,
    // else named after the folder of its animations; -1 when there is none.
    int GetDopeFileId() const;
    void InitAnimScripts();
    // Fires the script's events up to the animation's time (looped: it wrapped round).
    void AdvanceAnimScript(bool looped);
    AnimScript* GetAnimScript() const { return m_animScript.get(); }
    // The events of a remote player's leg animation, which plays under the main one.
    AnimScript* GetBackgroundAnimScript() const { return m_backgroundAnimScript.get(); }

    // ---- attachment and dummies (GameObjectAttachment.cpp) ----
    // A dummy of the object's 3D model (LevelSceneObject::kRootNode for no name); -1: none.
    int FindDummy(char const* name) const;
    // Follows a node of another object's 3D model (detached first; -1 only detaches).
    virtual void AttachToNode(GameObject* object, int node);
    // The object updates after the one it is attached to. By name: its dummy, or its root
    // without a name; false when there is no such dummy.
    bool AttachToObject(GameObject* object, int node);
    bool AttachToObject(GameObject* object, char const* dummyName);
    void Detach();
    // Every object owned by this one lets go of whatever it is attached to.
    void DetachOwnedObjects();
    virtual void On3dObjectLost();
    bool IsAttached() const { return m_attachNode >= 0 && m_attachObject; }
    // (pitch, yaw, 0) of the forward axis of the node attached to.
    vec3 ComputeAttachmentRotation() const;
    // The place of the node attached to taken each update: its position, its yaw, and (for
    // objects other than characters) its pitch spread over x and z by the yaw.
    void UpdateAttachment();
    // FACE_CAMERA: the yaw turned toward the active camera.
    void FaceCamera();
    int m_attachNode = -1;
    // Some object was attached to this one: its deletion lets them go.
    bool m_hasAttachments = false;

    // ---- sounds (GameObjectSounds.cpp) ----
    // Through the game's sound manager; nothing plays while a cutscene is skipped. 2-D objects
    // and the main character's own play without position, others at the object.
    static constexpr int kTPStepSound = 6789;
    void PlaySound(int soundId, bool loop, bool topPriority, int fadeInMs, float pitch);
    // At an offset scaled by the object's scale and turned by its yaw.
    void PlaySoundOffset(int soundId, vec3 const& offset, bool loop, bool topPriority, int fadeInMs, float pitch);
    void StopSound(int soundId, int fadeOutMs);
    // A remote human player's step, heard from its animation.
    void PlayTPStepSound();
    // A character that makes no noise (its steps are not heard).
    virtual bool IsSilent() const { return false; }
    // A trigger zone or a kind of one (as a cast to it answers, without the cast's cost).
    virtual bool IsTriggerZone() const { return false; }
    // A human character of another device in a match (not a network object).
    bool IsNetworkPlayerSlaveMP() const
    {
        return IsHuman() && !(m_initialFlags & NETWORK_OBJECT) && (m_flags & REMOTE_PLAYER);
    }
    // A shared object of a running match: its master lives on the host, its copies elsewhere.
    bool IsNetworkObjectMP() const;
    bool IsNetworkObjectMasterMP() const;
    bool IsNetworkObjectSlaveMP() const;
    // A human character of this device (not a network object, not a remote player): outside a
    // match every human character is one.
    bool IsNetworkPlayerMasterMP() const
    {
        return IsHuman() && !(m_initialFlags & NETWORK_OBJECT) && !(m_flags & REMOTE_PLAYER);
    }
    // The state a match last carried for this object; null when it keeps none (plain objects'
    // states are written from their place as they are sent).
    virtual std::uint8_t const* GetSyncStateMP() const { return nullptr; }

    // ---- evading (characters answer) ----
    // The way the last attacker's hit travelled; false without a last attacker.
    virtual bool GetLastHitDirection(vec3& direction) const
    {
        (void)direction;
        return false;
    }
    // The character's local obstructors marked on the path grid (on) or taken off again.
    virtual void SetEvadeObstructors(bool on) { (void)on; }
    // The evade state's direction in the object's own frame (x to the side, z ahead): away
    // along the last hit, turned by quarter turns to walkable floor; without a hit, ahead.
    vec3 GetEvadeDirection();

    // ---- script ----
    // One instruction of the level designers' set; an opcode the set does not define is logged
    // and does nothing. The result is not used.
    virtual int ProcessScriptInstruction(int opcode, int arg);

    // ---- targets and triggers ----
    virtual void SetTarget(GameObject* target) { m_target = target; }
    virtual void Trigger(GameObject* user, int bit, GameObject* triggerer);
    void SetTargetByName(char const* name);
    GameObject* GetTargetByName(char const* name);
    GameObject* GetTargetListObject(int i) const;
    GameObject* GetFirstTarget() const;
    GameObject* GetRandomTarget() const;
    void CopyTargetList(GameObject** objects, int count);
    void SetUser(GameObject* user);
    bool TriggeredAny();
    bool Triggered(int bit);
    void ClearTriggers() { m_triggers = 0; }

    // ---- following and warps ----
    void SetFollowObject(GameObject* followed, int keepTurnPercent);
    void UpdateFollower();
    // A point of this object's space in the world, and back (its place turned by its yaw).
    vec3 GetAbsolutePosition(vec3 const& local) const;
    vec3 GetLocalPosition(vec3 const& world) const;
    // The same in the space of a node of its model (a dummy index; the root, or none, as above).
    vec3 GetAbsolutePosition(vec3 const& local, int node) const;
    vec3 GetLocalPosition(vec3 const& world, int node) const;
    // The main character's first-person side while he rides: how far his crouch lowers him
    // (0 standing), and his arms put back at him and drawn there.
    virtual float FollowCrouchDrop() const { return 0.0f; }
    // A cutscene has the object (its place is the cutscene's, not what it follows).
    virtual bool IsInCutscene() const { return false; }
    // A character whose own motion (a scripted leap) goes where it takes it, past the grid.
    virtual bool MovesFreeOfGrid() const { return false; }
    virtual void SnapArmsToThis() {}
    virtual void WarpToObject(GameObject* object, int durationMs, bool withRotation);
    virtual void UpdateWarpTo(int dt);
    // At once onto the dummy of object's model named by this object's m_attachNodeName (its
    // root without a name); a model without that dummy leaves the place as it is.
    void WarpToObjectNode(GameObject* object);

    // ---- place ----
    virtual void SetPosition(vec3 const& position) { m_position = position; }
    virtual void SetRotation(vec3 const& rotation) { m_rotation = rotation; }
    virtual vec3 GetRotation() const { return m_rotation; }
    virtual void SetScale(vec3 const& scale) { m_scale = scale; }
    virtual char const* GetBaseAnim() const { return m_baseAnim.empty() ? nullptr : m_baseAnim.c_str(); }
    virtual int GetBaseAnimId() const { return m_baseAnimId; }
    vec3 const& GetPosition() const { return m_position; }
    vec3 const& GetInitialPosition() const { return m_initialPosition; }
    vec3 const& GetLastRotation() const { return m_lastRotation; }
    vec3 const& GetInitialRotation() const { return m_initialRotation; }
    vec3 const& GetPositionDelta() const { return m_positionDelta; }
    vec3 const& GetScale() const { return m_scale; }
    // Objects keep no turning speed.
    static int GetDegreesPerSeconds() { return 0; }
    vec3 GetDirection() const;
    void SetDirection(vec3 const& direction, float pitchOffset);
    vec3 GetLastMovement() const { return m_position - m_lastPosition; }
    // That movement in units per second over the world's last frame; none without a frame time.
    vec3 GetLastVelocity() const;
    // The local box's extent times the scale.
    vec3 GetSize() const;
    int GetLifeTime() const;
    int GetTimeSinceLastUpdate() const;
    bool WasUpdatedLastFrame() const;
    void Rename(char const* name)
    {
        m_name = name ? name : "";
        NameChanged();
    }
    bool IsOrIsOwnedByMainCharacter() const;
    // Whether the object lies within maxAngle (radians) of this one's front, right, left or back.
    bool IsObjInFront(GameObject const& object, float maxAngle) const { return IsObjAt(object, 0.0f, maxAngle); }
    bool IsObjRight(GameObject const& object, float maxAngle) const { return IsObjAt(object, kHalfPi, maxAngle); }
    bool IsObjLeft(GameObject const& object, float maxAngle) const { return IsObjAt(object, -kHalfPi, maxAngle); }
    bool IsObjBehind(GameObject const& object, float maxAngle) const { return IsObjAt(object, 2 * kHalfPi, maxAngle); }
    void SetVisible(bool on);
    void SetObstruct(bool on);
    // A pooled object of the metatype placed and respawned; null when none is free.
    GameObject* SpawnObject(int metatype, vec3 const* position, vec3 const* rotation);
    // The ally of the character (not itself, spawned, health not below 0) nearest to this object,
    // with its squared distance truncated; the first found wins a tie. Null and -1 when none.
    GameObject* GetClosestAlly(GameObject* character, int& outDistanceSq);

    // ---- floor, collision and motion (GameObjectFloor.cpp) ----
    using CollisionResult = PhysicalMap::CollisionResult;
    // The highest grid floor under p at or below it (floor -1: every floor), or the given
    // floor's at any height; tileOut takes the tile found.
    CollisionResult CollideGridFloor(vec3 const& p, std::uint32_t& tileOut, int floor) const;
    // The same over a world's grids, for what asks without an object (null world: a miss).
    static CollisionResult CollideGridFloor(World const* world, vec3 const& p, std::uint32_t& tileOut, int floor);
    // The floor meshes first (a previous hit retested while its height changes less than the
    // step limit), the grids where the meshes miss.
    CollisionResult CollideSafeFloor(vec3 const& p, CollisionResult const* previous, int floor, bool meshFlag) const;
    void InitFloor();
    void UpdateFloor(bool follow);
    // ---- rooms (GameObjectRooms.cpp) ----
    // Joins the room at its place (a roomless object none).
    void InitRoom();
    // The room of the object after it moved: characters and free-room objects find it from their
    // place, objects standing in a portal take the room the camera sees them from, arms, weapons,
    // turrets and attachments (and every object when ownerOnly) their owner's.
    void UpdateRoom(bool ownerOnly);
    // Moves the object into room (null or its own: nothing).
    void ChangeRoom(SceneRoom* room);
    // Out of its doorway portal and that portal's counterpart.
    void LeavePortal();
    // The draw registered the object's model (the first time since it changed).
    void OnRegisteredForRendering();
    // Characters whose first-person arms hold the camera stand in the camera's room.
    virtual bool HasArmsCameraFocus() const { return false; }
    // A weapon's attachments follow it into its room.
    virtual void UpdateRoomAttachments() {}
    bool SnapOnFloor(bool force);
    // The part of a movement along one axis that stops 2 units short of the next tile edge.
    float GetTileEdge(float coordinate, float delta) const;
    static float TileEdge(int tileSize, float coordinate, float delta);
    // The correction that keeps the object 25 units from unwalkable neighbour tiles.
    vec3 GetSafeWallDist(vec3 const& newPosition, vec3 const& oldPosition) const;
    // Marks (and frees) the path-finding tiles under the object's obstruct box.
    void UpdateObstruction();
    virtual void GetObstructBox(box3& box) const;
    virtual void GetBoundingVolume(box3& box) const;
    // The segment from "from" along direction against the bounding volume.
    CollisionResult CollideSelf(vec3 const& from, vec3 const& direction) const;
    // Whether a floor hit has floor within 40 units all round it (four short rays from above).
    bool CanSpawnOnFloor(CollisionResult const& hit);
    // The bounding volume's corners on the screen: valid with two or more projected corners.
    struct ScreenRect {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool valid = false;
    };
    virtual ScreenRect CalculateScreenBoundingBox() const;
    // One step of motion; false when the grids refuse it.
    virtual bool MoveFromAnimationMotion(vec3 const& delta, int dt);
    // A character's ledge: whether the player's refused move walks off one, and the jump down
    // it then starts (objects have none).
    // A character takes its own obstruction off the grid (and puts its local obstructors on)
    // while it tests the tiles it moves onto; objects have none.
    virtual void ApplyLocalObstructors() {}
    virtual void UnApplyLocalObstructors() {}
    virtual bool CanJumpDown() { return false; }
    virtual void StartJumpDown(vec3 const& velocity) { (void)velocity; }
    // The player in cover pushing into its wall is held there, the push noted for the vault
    // over it (objects never are).
    virtual bool HeldAtCoverFront() { return false; }
    // A motion applied, sliding along tile edges when refused.
    void ApplyMotion(vec3 const& motion, int dt);
    // The root motion of an update: the move the model's animation made (or the player's
    // input), applied with sliding, and the model's turn added to the yaw.
    void MoveFromAnimationMotion(int dt);
    // The move of this update in the world; false when the object is not moved by it (replicas
    // whose master moves them). Objects turn the model's own motion by their yaw.
    virtual bool GetRootMotion(int dt, vec3& motion);
    // v turned about y by yaw (x' = x cos - z sin, z' = x sin + z cos): a model's forward +z
    // becomes the way an object of that yaw faces.
    static vec3 TurnedByYaw(vec3 const& v, float yaw);

    // ---- area effects (GameObjectAreaEffects.cpp) ----
    static constexpr int kCanBeFlashed = 0x10000;
    static constexpr int kCanBeStunned = 0x20000;
    // Damage to every character in range, falling off linearly over the outer half of the range
    // (a character's box widens the range); the main character last.
    void DamageCharactersInRange(int damage, int radius);
    void ApplyRangeDamageToCharacter(int& kills, int damage, int radius, GameObject* character, GameObject* source);
    // The damage a character at distance d takes where range is the radius plus its box: full
    // inside half the range, none at or beyond it, at least 1 between.
    static int RangeDamage(int damage, float range, float d);
    // A kill this object made: the player's kills of people and vehicles reach the level's
    // statistics (flashed victims counted apart). Grenades and rockets credit their thrower.
    virtual void IncKills(GameObject* victim, bool killFlag, bool damageType2, int damageType);
    // A hit this object dealt: a grenade's or rocket's goes to its thrower first; in a match the
    // statistics count hits between objects of this device (a victim of metatype 1561 always).
    virtual void IncHits(GameObject* victim, float amount);
    static constexpr int kAlwaysCountedVictim = 1561;
    // Who threw or shot this object (grenades and rockets); null for anything else.
    virtual GameObject* GetThrower() const { return nullptr; }
    // The damage type of the object's metatype.
    int GetDamageType() const;
    // ---- air drops (GameObjectBombs.cpp) ----
    // A rocket of the metatype from a dummy of this object's model, aimed at what this object
    // shoots at (or its target), spread 250 up or down; aimless, it falls forward and down.
    // atTarget: it homes on the aim; else, with a target, it respawns in the target's room unseen.
    void DropBomb(int rocketMetatype, char const* dummyName, bool atTarget, bool spread);
    // A pattern of drops: planes scatter bombs ahead of them, helicopters drop one below, others
    // fire from the guns the pattern's bits name (none: one from the muzzle).
    void DropBomb(int pattern, bool atTarget);
    // What a character is shooting at now (null for other objects).
    virtual GameObject* GetShootingTarget() const { return nullptr; }
    // Sends a projectile off along direction on behalf of the shooter (rockets fly; others ignore it).
    virtual void LaunchFrom(GameObject* shooter, vec3 const& direction) { (void)shooter, (void)direction; }
    void StunCharactersInRange(int radius);
    void FlashCharactersInRange(int radius);

    CollisionResult m_floor;
    // Where the object stood when InitFloor last found m_floor: a later test from there finds
    // the same floor.
    vec3 m_floorTestedFrom;
    // The room the object stands in (null: none); a room's objects follow each other in the
    // object list from the room's first.
    SceneRoom* m_room = nullptr;
    // The portal an object placed in a doorway stands in (null: none).
    ScenePortal* m_portal = nullptr;
    bool m_obstructing = false;
    box3 m_obstructBox{0, 0, 0, 0, 0, 0};
    int m_obstructFloor = -1;
    bool m_useModelBounds = true;
    bool m_blockedByWall = false;

    // ---- identity ----
    bool IsCharacter() const { return m_type == kTypeCharacter || m_type == kTypeVehicle; }
    bool IsZone() const
    {
        return m_type == kTypeTriggerZone || m_type == kTypeWeaponRack || m_type == kTypePickable;
    }
    bool IsUnspawned() const { return (m_status & UNSPAWNED) != 0; }
    // A character whose character flags have bit 0.
    bool IsMainCharacter() const { return IsCharacter() && (GetCharacterFlags() & 1) != 0; }
    // Character answers (0 and false for other objects): a vehicle is a character that is not
    // human.
    int GetCharacterFlags() const;
    // A character's answers to the turret conditions of the objects it uses.
    virtual bool IsUsingTurret() const { return false; }
    virtual bool TurretExitRequested() const { return false; }
    virtual int CurrentAction() const { return 0; }
    virtual int MatchTeam() const { return -1; }
    int GetFaction() const;
    static constexpr int kGoodFaction = 1;
    static constexpr int kBadFaction = 2;
    static constexpr int kNeutralFaction = 3;
    bool IsHuman() const { return m_type == kTypeCharacter; }
    // The main character or the character of a remote human player.
    bool IsAPlayerCharacter() const { return IsMainCharacter() || IsNetworkPlayerSlaveMP(); }
    // A human character of the bad or of the good side (characters answer).
    virtual bool IsEnemyCharacter() const { return false; }
    virtual bool IsAllyCharacter() const { return false; }
    // Kind tests: the weapons, turrets, rockets and grenades answer true for theirs.
    virtual bool IsRPG() const { return false; }
    virtual bool IsGrenadeLauncher() const { return false; }
    virtual bool IsRocket() const { return false; }
    virtual bool IsGrenade() const { return false; }
    virtual bool IsWeaponTurret() const { return false; }
    // The weapons a weapon state sorts its animations by: a character's, in the order it
    // carries them (none for other objects).
    virtual void GetStateWeapons(std::vector<GameObject*>& out) const { (void)out; }
    // As a weapon: the text the names of its class's animations hold, and its return to its
    // idle animation.
    virtual std::string GetWeaponClassName() const { return {}; }
    virtual void SwitchToDefaultAnim() {}
    GameObject* GetOwner() const { return m_owner; }
    GameObject* GetTarget() const { return m_target; }
    StateAutomat* GetStateMachine() const { return m_stateMachine.get(); }
    GameObjectState* GetCurrentState() const;
    bool IsPlayingAnim() const;

    Structs::GameObjectBasic const* Record() const { return m_record.get(); }
    char const* GetName() const { return m_name.empty() ? nullptr : m_name.c_str(); }

    // Objects alive now, and objects loaded since the count was last reset (the load index of
    // the next object).
    static int LiveCount();
    static int s_loadedObjectsCount;
    // Counts names given through Load and Rename to objects a list's name index holds (the
    // index watches it; objects it has not taken in yet are taken in with their new names).
    static inline std::uint32_t s_nameChanges = 0;
    void NameChanged()
    {
        if (m_inNameIndex)
            ++s_nameChanges;
    }

    // ---- list links (GameObjectList) ----
    GameObject* m_prev = nullptr;
    GameObject* m_next = nullptr;
    bool m_inNameIndex = false; // set once a list's name index took the object in

    int m_type;
    int m_metatype = -1;
    std::string m_name;
    std::uint32_t m_flags = 0;
    std::uint32_t m_initialFlags = 0;
    std::uint32_t m_status = NEW;
    std::uint32_t m_triggers = 0;
    std::string m_targetName;
    std::string m_collisionMeshName;
    box3 m_localBox{0, 0, 0, 0, 0, 0};
    int m_loadIndex = -1;
    int m_lastUpdateTime = -1;
    int m_spawnTime = 0;
    int m_updateCount = 0;  // updates since the object was made
    GameObject* m_owner;
    GameObject* m_instigator = nullptr;
    GameObject* m_target = nullptr;
    // The target list (m_targetCount entries; the storage may hold more).
    std::unique_ptr<GameObject*[]> m_targetList;
    int m_targetCapacity = 0;
    int m_targetCount = 0;
    int m_targetIndex = 0;
    bool m_targetListWraps = false;
    GameObject* m_user = nullptr;
    GameObject* m_triggerer = nullptr;
    World* m_world;

    std::string m_animPrefix;
    std::string m_baseAnim;
    int m_baseAnimId = -1;
    int m_moduleMask = 0;
    std::string m_attachNodeName;
    GameObject* m_attachObject = nullptr;
    int m_scriptValue = 0;
    int m_scriptArg = 0;
    int m_damage = 0;
    int m_publicValue = 0;
    int m_currentAnim = -1;
    float m_animSpeed = 1.0f;
    float m_motionScale = 1.0f;
    int m_sizeWidth = -1, m_sizeDepth = -1, m_sizeHeight = -1;
    int m_movementType = 0;
    bool m_localObstructor = false;
    bool m_stateUpdating = false;

    vec3 m_position;
    vec3 m_initialPosition;
    vec3 m_lastPosition;
    vec3 m_positionDelta;
    vec3 m_rotation;
    vec3 m_initialRotation;
    vec3 m_lastRotation;
    vec3 m_scale;

    GameObject* m_followObject = nullptr;
    float m_followYawRatio = 100.0f;
    float m_followYawSpeed = 0.0f;
    float m_followYawLag = 0.0f;
    bool m_smoothFollow = false;
    // The node of the followed object's model that is followed (the root when none is named).
    int m_followNode = -1;
    vec3 m_followLocalPosition;
    vec3 m_followWorldPosition;

    vec3 m_warpFromPosition, m_warpFromRotation, m_warpToPosition, m_warpToRotation;
    int m_warpElapsed = -1;
    int m_warpDuration = 0;
    bool m_warpRotates = false;

private:
    static constexpr float kHalfPi = 1.57079632679f;
    bool IsOwnedByMain() const;
    // The record's detail levels and the flags' lighting, fog, game data, glow and collision
    // mesh set on a new model.
    void SetUpModel(Structs::GameObjectBasic const& r);
    // Animators, interpolation and root motion of the model at initialisation.
    void InitModelMotion();
    bool IsObjAt(GameObject const& object, float offset, float maxAngle) const;
    void MoveOwnedOnRespawn();
    // Refills the target list from a numbered pattern; the entry at the cursor.
    GameObject* ResolveNumberedTargets(char const* pattern);
    GameObject* ResolveWildcardTargets(char const* pattern);
    void SetTargetListSize(int count);

    std::unique_ptr<Structs::GameObjectBasic> m_record;
    std::unique_ptr<StateAutomat> m_stateMachine;
    LevelSceneObject* m_3dObject = nullptr;
    std::unique_ptr<LevelSceneObject> m_own3dObject;
    std::unique_ptr<AnimScript> m_animScript;
    int m_meshId = -1;

protected:
    std::unique_ptr<AnimScript> m_backgroundAnimScript;

private:
    bool m_respawning = false;
};

// The object flag of characters seen along rays.
inline constexpr std::uint32_t kRayVisible = GameObject::FLASHABLE;
