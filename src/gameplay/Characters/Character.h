#pragma once
// The fighting actor of a level: the player's own character (the main character), soldiers,
// allies, neutral characters and the other players of a match. A character is a game object of
// type 8 built from its Structs::Character record; it keeps its health, hit reactions and death,
// its stance and speeds, its current action and the timers its update advances. Most of its
// state is private to its own steps (the Character*.cpp files, the inventory and the shot); the
// HUD, the arms, the weapons, the managers and tests go through the accessors.
//
// Invariants: a character with health 0 or less is dead until Respawn; the death type only rises
// during one death; one action runs at a time (0 none).
#include "Characters/Combat/FireSoundEmitters.h"
#include "Level/CheckPointPlayer.h"
#include "Level/LevelCharacter.h"
#include "World/States/ScriptedCharacter.h"
#include "World/Zones/AreaEffectTarget.h"
#include "AI/AwarenessInfo.h"
#include "World/Zones/CoverZone.h"
#include "World/Objects/GameObject.h"

#include "lumora/core/quaternion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AwarenessManager;
struct Path;
class CharacterContext;
class CharacterLimbModel;
class CharacterLimbs;
class CharacterWeaponInfo;
class InteractionZone;
class MoveState;
class SpawnPoint;

namespace Structs {
struct Character;
}

class Character : public GameObject, public AwarenessCharacter, public CoverZoneUser, public LevelCharacter,
                  public CheckPointPlayer, public AreaEffectTarget, public ScriptedCharacter {
public:
    enum DamageType {
        DAMAGE_BULLET = 0,
        DAMAGE_HEADSHOT = 1,
        DAMAGE_MELEE = 2,
        DAMAGE_SCRIPT = 3,
        DAMAGE_GRENADE_215 = 4,
        DAMAGE_GRENADE_221 = 5,
        DAMAGE_GRENADE_222 = 6,
        DAMAGE_GRENADE_211 = 7,
        DAMAGE_GRENADE_217 = 8,
        DAMAGE_NETWORK_8 = 9,
        DAMAGE_AIRSTRIKE = 10,
        DAMAGE_TURRET = 11,
        DAMAGE_HELICOPTER = 12,
        DAMAGE_BOMBER = 13,
        DAMAGE_NUKE = 14,
        DAMAGE_CLAYMORE = 15,
        DAMAGE_CHARGE = 16,
    };
    enum DeathType {
        DEATH_UNSPAWNED = -1,
        DEATH_NONE = 0,
        DEATH_NORMAL = 1,
        DEATH_HARDER = 2,
        DEATH_BLOWN_AWAY = 3,
        DEATH_HEADSHOT = 4,
        DEATH_WALL = 5,
        DEATH_FALL = 6,
        DEATH_FALL_2 = 7,
        DEATH_RAILING = 8,
    };
    enum FlinchType {
        FLINCH_NONE = 0,
        FLINCH_SMALL = 1,
        FLINCH_MEDIUM = 2,
        FLINCH_BIG = 3,
        FLINCH_MELEE = 4,
        FLINCH_LONG = 5,
        FLINCH_LAST_STAND = 6,
    };
    // Character flag bits (m_characterFlags).
    enum CharacterFlag : std::uint32_t {
        CF_MAIN = 1u << 0,
        CF_KEEP_CROUCHED = 1u << 1,
        CF_KEEP_STANDING = 1u << 2,
        CF_MAY_CROUCH = 1u << 3,
        CF_NO_RUN = 1u << 4,
        CF_CROUCH_WALK = 1u << 5,
        CF_PUSHED_BY_ENEMIES = 1u << 6,
        CF_VULNERABLE = 1u << 7,
        CF_SMOOTH_YAW = 1u << 9,
        CF_FACE_PLAYER = 1u << 10,
        CF_FREE_MOTION = 1u << 11,
        CF_NAME_TAG = 1u << 12,
        CF_NEAREST_COVER = 1u << 13,
        CF_DROPS_GIFT = 1u << 14,
        CF_MOVE_SHOOT = 1u << 15,
        CF_WEAPON_LAST_STAND = 1u << 16,
        CF_BLEEDS = 1u << 18,
        CF_PERCEPTION = 1u << 21,
        CF_EASED_TURNS = 1u << 22,
        CF_AIMS_DIRECTLY = 1u << 23,
    };
    // Actions (the numbering is shared with state conditions, scripts and the match state).
    enum Action {
        ACTION_NONE = 0,
        ACTION_SHOOT = 1,
        ACTION_MELEE = 2,
        ACTION_KICK = 3,
        ACTION_THROW_JAMMER = 4,
        ACTION_THROW_CLAYMORE = 5,
        ACTION_THROW_EXPLOSIVE = 6,
        ACTION_THROW_SENSOR = 7,
        ACTION_RELOAD = 8,
        ACTION_GENERIC = 9,         // 9..12
        ACTION_PICK_WEAPON = 13,    // 13..15
        ACTION_SWAP_CURRENT_WEAPON = 16,
        ACTION_GRAB_GRENADE = 17,
        ACTION_RELEASE_GRENADE = 18,
        ACTION_THROW_GRENADE = 19,
        ACTION_SWITCH_NEXT = 20,
        ACTION_SWITCH_PREVIOUS = 21,
        ACTION_SWITCH_TO = 22,
        ACTION_SWAP_WEAPON = 23,
        ACTION_SWAP_GRENADE = 24,
        ACTION_RECEIVE_WEAPON = 25,
        ACTION_SWITCH_HAND = 26,
        ACTION_DROP_CURRENT_WEAPON = 27,
        ACTION_GRAB_TURRET = 28,
        ACTION_RELEASE_TURRET = 29,
    };

    static constexpr int kGrenadeTypes = 7;
    static constexpr int kPathTileSlots = 10;
    static constexpr int kSkills = 16;
    static constexpr int kSkillDropGrenade = 11;  // a match skill: a live grenade falls at death
    static constexpr int kTeamNone = -1;
    // Multiplayer hit kind (what a hit request carries) to the damage type it stands for.
    static constexpr int kHitKindToDamageType[16] = {0, 1, 4, 5, 7, 8, 0, 2, 9, 10, 11, 12, 13, 14, 15, 16};
    // The spawn-protection skill by upgrade level: health bonus, speed bonus, duration (ms).
    struct SpawnSkillBonus {
        float health;
        float speed;
        int durationMs;
    };
    static constexpr SpawnSkillBonus s_spawnSkillBonuses[2] = {{0.25f, 0.2f, 10000}, {0.5f, 0.4f, 20000}};
    // By difficulty 0..3.
    static constexpr int kDifficultyHelpStart[4] = {15000, 10000, 5000, 0};
    static constexpr int kDifficultyHelpLimit[4] = {15000, 3500, 2500, 0};
    static constexpr int kRegenPerSecond[4] = {35, 35, 25, 20};
    static constexpr int kRegenDelay[4] = {2500, 2500, 3500, 4500};
    static constexpr int kSprintRampMs = 500;

    Character(int type, GameObject* parent, World* world, CharacterContext* context = nullptr);
    ~Character() override;
    // Makes the level's character records (type 8) into characters.
    static void RegisterObjectMaker();

    // ---- kinds ----
    // The object as a character, or null.
    static Character* Cast(GameObject* object)
    {
        return object && object->IsCharacter() ? dynamic_cast<Character*>(object) : nullptr;
    }
    // A vehicle never; else a model with a head bone, or the main character.
    bool IsHuman() const;
    bool IsAlive() const { return m_health > 0.0f; }
    bool IsDead() const { return m_health <= 0.0f; }
    bool IsAlly() const { return IsHuman() && m_faction == kGoodFaction; }
    bool IsEnemy() const override { return IsHuman() && m_faction == kBadFaction; }
    bool IsAllyCharacter() const override { return IsAlly(); }
    bool IsEnemyCharacter() const override { return IsEnemy(); }
    bool IsEnemyWith(Character const& other) const;
    bool IsEnemyWith(GameObject const* other) const override;
    bool IsRemoteCopy() const { return (m_flags & (NETWORK_OBJECT | REMOTE_PLAYER)) != 0; }
    // The side in a match; -1 outside one.
    int GetTeam() const;
    int GetOpponentTeam() const;
    bool HasFlag(std::uint32_t flag) const { return (m_characterFlags & flag) != 0; }
    void SetCharacterFlag(std::uint32_t flag, bool on) override { m_characterFlags = on ? m_characterFlags | flag : m_characterFlags & ~flag; }
    bool IsMain() const { return HasFlag(CF_MAIN); }
    bool MovesFreeOfGrid() const override { return HasFlag(CF_FREE_MOTION); }
    // The main character of a match (his inventory is his armory loadout).
    bool IsMatchPlayer() const;
    bool HasSkill(int skill) const { return skill >= 0 && skill < 32 && (m_skillMask >> skill & 1u) != 0; }
    int SkillLevel(int skill) const;
    // The skill's value at the character's upgrade level (the armory's table).
    int SkillValue(int skill) const;
    bool HasCamouflage(bool always) const override { return HasSkill(4) && (always || SkillLevel(4) > 0); }
    char const* GetCharacterName() const { return m_characterName.empty() ? nullptr : m_characterName.c_str(); }
    void SetCharacterName(char const* name) { m_characterName = name ? name : ""; }
    int GetSyncStateSizeMP() const { return 10; }
    CharacterContext& Context() const { return *m_context; }
    int Difficulty() const;

    // ---- loading and spawning ----
    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    // The character's own fields of its record (the head is already loaded).
    virtual void Load(Structs::Character const& record);
    void Initialize() override;
    void GetDependencies(GameObject** out, int& count) override;
    void OnObjectDeleted(GameObject* object) override;
    void OnCharacterSpawned(GameObject* character) override;
    void Unspawn(bool alsoOwned) override;
    // Each update: the weapon's room, and the room of an alerted soldier within its chase depth
    // of the player's room kept active.
    void UpdateRooms();
    void Respawn() override;
    void ResetAll();
    // A match player enters unseen, waiting for its first real spawn.
    void FirstSpawnMP();
    bool IsWaitingForFirstSpawnMP() const { return m_firstSpawnMP; }
    // A match: to the start point of the character's team for its model slot (startPoint), else
    // to a spawn point the match chooses; false when there is none.
    bool GoToSpawnPoint(bool startPoint, int modelSlot = 0);
    // The spawn point's values for this life: its character flags, the behaviour values it
    // overrides, its linked object and its special target.
    void TakeSpawnPointValues(SpawnPoint const& point);
    void ResolveStateAnims() override;
    // The main character's arms leave the first-person overlay while a cutscene shows them.
    void SetInCutscene(bool on);
    void SetRotation(vec3 const& rotation) override { m_rotation.Y = rotation.Y; }
    // The first unlocked slot from the chosen start (main character or a single weapon: 0, else
    // rand() % (count - 1)); -1 when no slot is unlocked.
    int ChooseStartWeapon();

    // ---- model ----
    // Looks the bones up again in the new model.
    void On3dObjectChanged() override;

    // ---- update ----
    void SA_OnUpdate(StateAutomat::State& state, int dt) override;
    void Update(int dt) override;
    void Synchronize3dObject() override;

    // ---- health ----
    // The main character's health does not change in god mode.
    void SetHealthPoints(float health);
    float GetHealthPoints() const { return m_health; }
    int GetMaxHealthPoints() const;
    void SetMaxHealthPoints(int health) { m_maxHealth = health; }
    // The record's maximum, before a match's and the skills' changes.
    int GetBaseMaxHealthPoints() const { return m_maxHealth; }
    void ResetHP();
    virtual void UpdateHealth(int dt);
    float GetHealthRegen() const;
    // 0 normal, 1 low, 2 critical for the health now.
    int HealthWarningLevel() const;
    vec3 GetTorsoPosition() const;
    // The eye for a character with an arms rig (the active camera), else the point 10 units
    // along the head bone's x axis; a model without a head bone has it 40 above the torso.
    vec3 GetHeadPosition() const override;
    vec3 GetBellyPosition() const override;
    // The model's feet (knees: calves), right then left; false, the outputs untouched, unless
    // the model has both.
    bool GetFeetPositions(vec3& right, vec3& left) const;
    bool GetKneesPositions(vec3& right, vec3& left) const;

    // ---- damage ----
    int DamageHealth(GameObject* attacker, float damage, DamageType type);
    // Who a hit in a match is blamed on and the hit kind it carries (the type may change with the
    // attacker's metatype); false when the hit is refused as friendly fire.
    bool BlameInMatch(GameObject* attacker, DamageType& type, int& hitKind, GameObject*& blamed) const;
    int DamageAllHealth(GameObject* attacker) override { return DamageHealth(attacker, m_health, DAMAGE_BULLET); }
    int Flash(GameObject* attacker, int ms, bool strong);
    int Stun(GameObject* attacker, int ms);
    // Explosions, flashes, stuns and killing zones around the character: true when the damage
    // killed it.
    bool DamageFromArea(GameObject* source, int damage, int damageType) override;
    // Counts a hit this character dealt, then the match's count.
    void IncHits(GameObject* victim, float amount) override;
    GameObject* GetShootingTarget() const override { return m_shootTarget; }
    void StunFromArea(GameObject* source, int ms) override { Stun(source, ms); }
    void FlashFromArea(GameObject* source, int ms, bool facing) override { Flash(source, ms, facing); }
    int GetFlashTime() const override { return m_flashTimer; }
    int GetStunTime() const { return m_stunTime; }
    // The time left blinded or slowed as it stands, without a flash's or a stun's rules.
    void SetFlashTime(int ms) { m_flashTimer = ms; }
    void SetStunTime(int ms) { m_stunTime = ms; }
    void ReceivedCloseBullet(Character* shooter);
    void SetFlinchType(int type);
    void StopFlinch();
    bool ShouldFlinch() const { return m_flinchType > 0; }
    bool ShouldFlinchSmall() const { return m_flinchType == FLINCH_SMALL; }
    bool ShouldFlinchMedium() const { return m_flinchType == FLINCH_MEDIUM; }
    bool ShouldFlinchBig() const { return m_flinchType == FLINCH_BIG; }
    bool ShouldFlinchMelee() const { return m_flinchType == FLINCH_MELEE; }
    bool ShouldFlinchLong() const { return m_flinchType == FLINCH_LONG; }
    bool ShouldFlinchLastStand() const { return m_flinchType == FLINCH_LAST_STAND; }
    void SetAwarenessLevel(int level) override { m_awarenessLevel = level; }
    // False when five attackers are stored already.
    bool AddAttacker(GameObject* attacker);

    // ---- awareness (CharacterAwareness.cpp) ----
    static constexpr int kMaxAttackers = 5;
    int GetHealth() const override { return static_cast<int>(m_health); }
    int GetAwarenessLevel() const override { return m_awarenessLevel; }
    int GetAwarenessTimer() const override { return m_awarenessTimer; }
    // The player's record is refreshed every 100 ms whatever is asked.
    void SetAwarenessTimer(int ms) override { m_awarenessTimer = IsMain() ? 100 : ms; }
    AwarenessInfo* GetAwarenessRecord() const override { return m_awarenessInfo; }
    void SetAwarenessRecord(AwarenessInfo* record) override { m_awarenessInfo = record; }
    bool IsDetectableBy(GameObject const* asker) const override;
    // Half the vision cone (radians), twice as wide once alerted.
    float GetVisibilityAngle() const override;
    // Negative: no range limit.
    float GetVisibilityDistSQ() const override;
    float GetSpeedFactor() const override;
    GameObject* GetSightedTarget() const override { return m_detectedEnemy; }
    void SetSightedTarget(GameObject* target) override { m_detectedEnemy = target; }
    GameObject* GetAssignedEnemy() const override { return m_assignedEnemy; }
    void SetAssignedEnemy(GameObject* enemy) override { m_assignedEnemy = enemy; }
    GameObject* GetLastShootTarget() const override { return m_lostEnemy; }
    void SetLastShootTarget(GameObject* enemy) override { m_lostEnemy = enemy; }
    GameObject* GetAttackFocus() const override { return m_namedTarget; }
    void ClearAttackFocus() override { m_namedTarget = nullptr; }
    void OnEnemySeen() override { m_reactRollTimer = -1; }
    // A soldier keeping pace with its shoot target (movement type 3) looks out for dead allies;
    // one seen alarms it.
    int GetMotionMode() const override { return m_movementType; }
    bool HasNoticedDeadAlly() const override { return m_alarmed; }
    void SetNoticedDeadAlly() override { m_alarmed = true; }
    bool IsSpotted() const override { return m_spotted; }
    void SetSpotted() override { m_spotted = true; }
    bool HoldsRocketLauncher() const override;
    bool HasNeedsTwoPointsFlag() const override { return false; }
    bool HasArmsCameraFocus() const override;
    // With the alternate-bone switch a cutscene plays on the target's "Bip02".
    char const* GetCutsceneNodeName() const override;
    void SetAlternateBone(bool on) override { m_alternateBone = on; }
    float GetCloseShootDistance() const override { return m_closeShootDistance; }
    SpawnGroup* GetSpawnGroup() const override { return m_spawnGroup; }
    void SetSpawnGroup(SpawnGroup* group) { m_spawnGroup = group; }
    void ClearAttackers() override { m_attackers.clear(); }
    bool IsInBlockingState() const override;
    GameObject* GetReactionTarget() const override { return m_pinnedTarget; }
    bool CanStartAssault() const override;
    int GetRushChance() const override { return m_rushChance; }
    int GetGrenadeChance() const override { return m_grenadeChance; }
    int GetNumGrenades() const override;
    void SetReaction(GameObject* pinned, bool rush, bool grenade) override;
    void AddDetectedEnemy(Character* enemy);
    // kind: 0 a shot, 1 running footsteps, 2 a quieter noise, 3 an explosion.
    void AddDetectedSound(vec3 const& pos, float distSq, int kind) override;
    // The victim of the attacker's hit, and the characters near it, learn of the attacker.
    void TestDetectEnemy(Character* attacker);
    // The perceiving enemies of the attacker that hear the hit or see this victim learn of it.
    void AlertWitnesses(AwarenessManager const& awareness, Character* attacker);
    bool ShouldRingAlarm() const;
    // Every perception record forgets this character.
    void LeaveProximityLists();
    // Leaving or re-entering the game: its perception record starts empty. A soldier's goes back
    // to the manager (handed out again when it perceives once more); the player's is the one
    // record kept for him, so he keeps it.
    void DropAwarenessRecord();
    // A perceiving character without a record takes one (after a respawn, or a freed record).
    void TakeAwarenessRecord();
    int GetNumAttackers() const { return static_cast<int>(m_attackers.size()); }
    GameObject* GetAttacker(int i) const
    {
        return i >= 0 && i < GetNumAttackers() ? m_attackers[static_cast<std::size_t>(i)] : nullptr;
    }
    bool IsAttacked() const { return false; }
    GameObject* GetVisibleEnemy(int slot) const;
    int GetNumVisibleEnemies() const;
    bool IsInVisibles(GameObject const* c) const;
    int GetNumVisiblePoints(GameObject const* c) const;
    GameObject* GetClosestVisibleEnemy(float range, bool anyTeam) const;
    GameObject* GetRandomVisibleEnemy(float range) const;
    // Every other character of the world that is (or is not) an enemy of this one, in list order.
    std::vector<Character*> GetCharacters(bool enemies) const;

    // ---- state machine conditions (CharacterConditions.cpp) ----
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    // The path tile that far to the right (negative: left) is walkable and free.
    bool IsTileFreeAside(float side) const;
    // Where the last hit came from in the character's frame: 0 front, 1 back, 2 and 3 the sides.
    int HitSide() const;
    // A melee target seen from behind, with room for the takedown behind it.
    bool CanTakedownFromBehind() const;
    // The enemy to rush (shoot target, lost, detected; the target when asked) is within range.
    bool RushEnemyInRange(bool targetToo) const;
    // Decided on the stay timer and the stay chance; a preferred cover decides at once.
    bool ShouldChangeCover();
    // Hit this frame from outside its front half: it lets the turret go (and forgets it).
    bool ShouldReleaseTurret();
    // The player close behind a soldier that sees nobody else: the moment for a silent opening.
    bool IsStealthOpening() const;
    // The player lags: far enough, and ahead of none of the waypoints still to go.
    bool IsEscortWaiting() const;
    // The lost enemy is in sight only through a character or vehicle that is not an enemy.
    bool IsLostEnemyBlockedByFriend() const;
    // Hit this frame by an object of the kind: true once (the hit is consumed).
    bool ConsumeHitBy(int objectType, bool sameFactionOwner);
    int GetRushRangeSq() const { return m_rushRangeSq; }
    void SetRushRangeSq(int value) { m_rushRangeSq = value; }
    void SetStayInCoverChance(int value) { m_stayInCoverChance = value; }
    void SetAimedAtReactChance(int value) { m_aimedAtReactChance = value; }
    void SetShotAtReactChance(int value) { m_shotAtReactChance = value; }
    // Whether to react to the player's fire now (rolled at most every 3 s).
    bool ReactsToPlayerFire();
    void SetWarpedToCover(bool value) { m_warpedToCover = value; }
    bool IsWantFrontCover() const { return m_wantFrontCover; }
    void SetWantFrontCover(bool value) { m_wantFrontCover = value; }
    bool IsChangeCover() const { return m_changeCover; }
    void SetChangeCover(bool value) { m_changeCover = value; }

    // ---- script instructions (CharacterScript.cpp) ----
    // The instructions a character answers, one row per opcode in opcode order; an opcode with
    // no row goes on to the game object's set.
    struct ScriptRow {
        int first;
        int last;
        char const* name;
        void (*run)(Character& self, int opcode, int arg);
    };
    // The row of an opcode, or null when the game object's set answers it.
    static ScriptRow const* FindScriptRow(int opcode);
    static ScriptRow const* ScriptRows(int& count);
    int ProcessScriptInstruction(int opcode, int arg) override;
    void SA_OnFocusGain(StateAutomat::State& state) override;
    void SetRushDuration(int value) { m_rushDuration = value; }

    // ---- line of sight and shooting on the move (CharacterLineOfSight.cpp) ----
    // The segment from..from+offset is clear; result keeps what blocked it for a cheap re-test.
    bool TestLineOfSight(GameObject* target, vec3 const& offset, vec3 const& from, PhysicalMap::CollisionResult& result);
    // How many of the points (tested in order) are exposed: count - first clear index, 0 when none.
    int TestLineOfSight(GameObject* target, vec3 const* offsets, int count, vec3 const& from,
                        PhysicalMap::CollisionResult* results) override;
    // A dry run of a shot at the target: both bodies posed as they will be shown, then the
    // lines from the head to the target's belly and head. Nothing is decided by it: always 0.
    int SimulateShot(GameObject* target, bool unused);
    // The visible enemy nearest the facing direction within 30 degrees.
    GameObject* PickMoveShootTarget() const;
    // The fire decision of a soldier on the move: true when it should fire at its shoot target
    // now (the weapon then plays its shoot animation).
    bool UpdateMoveAutoShoot(int now);
    // A random value in [lo, hi), lo when the range is empty.
    int RollBetween(int lo, int hi) const;
    void SetMoveShootChance(int value) { m_moveShootChance = value; }
    int GetLastMoveShotTime() const { return m_lastMoveShotTime; }
    void SetLastMoveShotTime(int value) { m_lastMoveShotTime = value; }

    // ---- objectives and waypoints (CharacterObjective.cpp) ----
    static constexpr int kMaxLocalObstructors = 16;
    void SelectGoToPosition(vec3 const& pos);
    // The floor point at an offset from the character, turned by its yaw (dodges, steps back).
    vec3 PointOnFloorAt(vec3 const& local) const;
    void StopGoTo();
    void StopMove() { StopGoTo(); }
    bool IsObjectiveReachable() const { return m_reachability != 0; }
    // The yaw is exactly the one towards the steer point.
    bool IsFacingObjective() const { return m_rotation.Y == m_objectiveYaw; }
    virtual bool IsObjectiveReached() const;
    // The horizontal distance from this frame's swept segment to pos is within radius.
    bool IsPositionInTrajectory(vec3 const& pos, float radius) const;
    bool IsPositionInRange(vec3 const& pos, float range) const;
    int GetActiveCommand() const { return m_activeCommand; }
    // The waypoint reached: on along the target list.
    void SetWPReached() override;
    // False when the list is full.
    bool AddLocalObstructor(GameObject* object) override;
    void RemoveLocalObstructor(GameObject* object) override;
    // While the character plans: it stops blocking its own path and its obstructors block.
    void ApplyLocalObstructors() override;
    void UnApplyLocalObstructors() override;
    void SetLocalObstructors(bool on);
    // Evading (CharacterEvade.cpp): away along the last attacker's hit, obstructors marked.
    bool GetLastHitDirection(vec3& direction) const override;
    void SetEvadeObstructors(bool on) override;
    // The path grid floor the character stands on, -1 off the floors.
    int CurrentFloor() const { return FloorOf(*this); }
    static int FloorOf(GameObject const& object);
    // The path status (2 complete, odd: ends short of the goal, 0 none); empty off the grids.
    int ComputePathTo(float x, float z, int floor, Path* path, bool useTileCost);
    void RefreshObjectivePosition();
    // A lost enemy is chased in this character's room and up to m_roomChaseDepth rooms on.
    bool ChasesLostEnemy() const;
    int GetRoomChaseDepth() const { return m_roomChaseDepth; }
    void SetRoomChaseDepth(int value) { m_roomChaseDepth = value; }
    bool RefreshPathFinding();
    // The move update's refresh: in full when the target is the one the path was made for,
    // when forced, for the player, without a steer point or once the steer point is passed;
    // otherwise only the yaw is re-aimed at it (true).
    bool RefreshObjectivePositionAndPathfinding(bool force);
    // Whether the objective (the object's, or the bare position for null) can be reached now.
    bool TestReachability(GameObject* object);
    bool GoTo(vec3 const& pos, int floor, float speed);
    vec3 GetObjectivePos() const { return m_objectivePos; }
    void SetObjectivePos(vec3 value) { m_objectivePos = value; }
    void SetObjectiveFloor(int value) { m_objectiveFloor = value; }
    bool HasSteerPoint() const { return m_hasSteerPoint; }
    void SetHasSteerPoint(bool value) { m_hasSteerPoint = value; }
    int GetReachability() const { return m_reachability; }
    void SetReachability(int value) { m_reachability = value; }
    float GetPathLength() const { return m_pathLength; }
    void SetPathLength(float value) { m_pathLength = value; }
    int GetNumLocalObstructors() const { return m_numLocalObstructors; }
    GameObject* GetLocalObstructor(int i) const
    {
        return i >= 0 && i < m_numLocalObstructors ? m_localObstructors[i] : nullptr;
    }

    // ---- cover search and use (CharacterCover.cpp) ----
    static constexpr int kMaxCoverCandidates = 16;
    void LoadCoverRecord(Structs::Character const& r);
    // Starts or continues the search: one passing zone per call, the choice at the end.
    void FindCover();
    bool TestCoverPosition(CoverZone* zone, bool inFront);
    // The position test, except that the forced or preferred cover under test is kept anyway
    // (the character then advances firing).
    bool CoverPositionValid(CoverZone* zone, bool inFront);
    bool WallCoverValid(CoverZone* zone);
    bool ShouldRunCover() const;
    bool ShouldRunBlindCover();
    bool ShouldUseAltPose() const;
    // Time to slide into the spot: 350 to 380 units of path before a cover ahead.
    bool SlideIntoCoverNow() const;
    bool IsExitingCover() const { return m_activeCommand == 6 || m_activeCommand == 7; }
    bool IsFacingCoverZone() const;
    // Its cover zone is its target and it does not advance firing (it runs and faces its way).
    bool GoesToOwnCover() const { return m_coverZone && m_target == m_coverZone && !m_advanceFiring; }
    bool IsNearFrontCoverZone() const;
    // The player's moves into and out of cover.
    void TakeCover();
    void EndTakeCover();
    void ExitCover();
    bool CanExitCoverFront() const;
    // In cover, against its wall and pushing on into it: the cover move state becomes 1 (the
    // vault over it is open) or 3 (it is not) and the move is refused.
    bool HeldAtCoverFront() override;
    void StartExitCoverFront();
    void EndExitCover();
    // At least 15 units from every path tile edge.
    void MoveAwayFromEdge();
    // Leaves the held zone's spot and forgets the zone.
    void ReleaseCover();
    // The zone becomes the held cover and the target (the spot of a zone left behind is freed).
    void OccupyCover(CoverZone* zone);
    void ResetCoverSearch();
    // A deleted zone leaves no candidate, best or left cover behind.
    void ForgetDeletedCover(GameObject const* object);
    // Advance firing, blind run and slide, rolled when a spot is taken (direct: a forced or
    // preferred cover, whose side spots are never slid into).
    void DecideCoverArrival(bool direct);
    CoverZone* GetCover() const { return AsCoverZone(m_coverZone); }
    static CoverZone* AsCoverZone(GameObject* object);
    // CoverZoneUser
    CoverZone* GetCoverZone() const override { return GetCover(); }
    void SetCoverZone(CoverZone* zone) override;
    void SetForcedCover(CoverZone* zone) override { m_forcedCover = zone; }
    // The forced cover and the held one as whatever object they are (the conditions compare
    // them as they stand; a shot reads whether any cover is held). Setting the held one keeps
    // the spot marks, where SetCoverZone clears one.
    void SetForcedCoverObject(GameObject* object) { m_forcedCover = object; }
    GameObject* GetCoverObject() const { return m_coverZone; }
    void SetCoverObject(GameObject* object) { m_coverZone = object; }
    // A cutscene takes the crouched player out of cover: the held zone is forgotten, its spot
    // and the spot marks left as they are.
    void DropCoverForCutscene() { m_coverZone = nullptr; }
    bool IsInCoverSpot() const override { return m_inCoverSpot; }
    void SetIsInCoverSpot(bool on) override;
    bool HasJustEnteredCover() const override { return m_enteredCoverZone; }
    void SetJustEnteredCover(bool on) override { m_enteredCoverZone = on; }
    int GetCoverSide() const override { return m_faction; }
    InteractionZone* GetUsedInteractionZone() const override;
    void SetUsedInteractionZone(InteractionZone* zone) override;
    GameObject* GetLeftCover() const { return m_leftCover; }
    CoverZone* GetFrontCover(int i) const { return i >= 0 && i < kMaxCoverCandidates ? m_frontCovers[i] : nullptr; }
    int GetNumFrontCovers() const { return m_numFrontCovers; }
    CoverZone* GetBestCover() const { return m_bestCover; }
    int GetCoverSearchIndex() const { return m_coverSearchIndex; }
    void SetCoverSearchIndex(int value) { m_coverSearchIndex = value; }
    int GetFrontCoverChance() const { return m_frontCoverChance; }
    void SetFrontCoverChance(int value) { m_frontCoverChance = value; }
    float GetCoverMinEnemyDistSq() const { return m_coverMinEnemyDistSq; }
    float GetAllyCoverMaxDistSq() const { return m_allyCoverMaxDistSq; }
    float GetCoverMaxDistSq() const { return m_coverMaxDistSq; }
    float GetCoverAllySpacingSq() const { return m_coverAllySpacingSq; }
    void SetCoverAllySpacingSq(float value) { m_coverAllySpacingSq = value; }
    float GetCoverEnemyRangeSq() const { return m_coverEnemyRangeSq; }
    bool IsAdvanceFiring() const { return m_advanceFiring; }
    void SetAdvanceFiring(bool value) { m_advanceFiring = value; }
    void SetAdvanceFiringMaxDistSq(int value) { m_advanceFiringMaxDistSq = value; }
    void SetAdvanceFiringMinDistSq(int value) { m_advanceFiringMinDistSq = value; }
    int GetAdvanceFiringChance() const { return m_advanceFiringChance; }
    void SetAdvanceFiringChance(int value) { m_advanceFiringChance = value; }
    bool IsBlindRun() const { return m_blindRun; }
    void SetBlindRun(bool value) { m_blindRun = value; }
    int GetBlindRunChance() const { return m_blindRunChance; }
    void SetBlindRunChance(int value) { m_blindRunChance = value; }
    bool IsNoSlide() const { return m_noSlide; }
    void SetNoSlide(bool value) { m_noSlide = value; }
    bool IsSlideIntoCover() const { return m_slideIntoCover; }
    void SetSlideIntoCover(bool value) { m_slideIntoCover = value; }
    bool IsFaceCover() const { return m_faceCover; }
    void SetFaceCover(bool value) { m_faceCover = value; }
    int GetPlayerCoverMoveState() const { return m_playerCoverMoveState; }
    void SetPlayerCoverMoveState(int value) { m_playerCoverMoveState = value; }
    void SetNearPlayerDistSq(int value) { m_nearPlayerDistSq = value; }
    // the HUD shows its take-cover button while set
    bool IsCoverButtonArmed() const { return m_coverButtonArmed; }

    // ---- targets and aiming (CharacterTargeting.cpp) ----
    static constexpr float kNonHumanNearSQ = 250000.0f;  // 500 units
    // The record's weights, chances and ranges of targeting, cover, rush and objectives.
    void LoadAiRecord(Structs::Character const& r);
    int GetInterestPoints(Character* candidate) const;
    void SelectEnemy();
    void SetShootTarget(GameObject* target);
    void ClearShootTarget() override;
    void AimEnemy();
    void UnaimEnemy() { m_aimDirty = true; }
    virtual void UpdateAim(int dt);
    bool HasEnemyInAim() const { return m_aimCountdown == 0; }
    float GetAttackRange() const;
    GameObject* GetClosestEnemy(bool includeNeutral) const override;
    bool HasEnemyInMelee() const { return m_meleeTarget != nullptr; }
    bool IsAimedByMC() const;
    vec3 GetEnemyPosModifier(Character const& other) const;
    // The sum of the pushes that keep this character out of others' way (flat); may alert a
    // soldier the player walks into.
    vec3 GetEnemiesPosModifier();
    // side-step the approaching player the other way
    void SetDodgeSide(bool value) { m_dodgeSide = value; }

    // ---- death ----
    void OnDeath(GameObject* killer, float damage, DamageType type, bool noReward);
    void SetDeathType(int type)
    {
        if (type > m_deathType)
            m_deathType = type;
    }
    void StopDeath() { m_deathType = DEATH_NONE; }
    int GetDeathType() const { return m_deathType; }
    void SelectDieDir(GameObject* attacker);
    bool ShouldDoWallDeath(GameObject* killer);

    // ---- dismemberment ----
    // Binds the model's limbs (null unbinds); a model that cannot lose limbs gets no state.
    void SetLimbModel(CharacterLimbModel* model);
    void InitDismemberment();
    bool IsDismembermentActive() const override;
    bool IsDismembered() const;
    int ExecuteDismemberment(int mask, int chance, vec3 const& direction) override;
    void UpdateDismemberment();
    void RestoreDismemberment();
    // The limbs a death cuts and the chance of each: mask and percent by death kind and hit zone.
    static void DeathCut(int deathType, int lastHitZone, int& mask, int& chance);

    // ---- drops ----
    // A pooled impact of the metatype on a triangle (corners a, b, c) at the hit point, one unit
    // off the surface and facing out; the oldest one is reused when none is free. Null when the
    // level has none of that metatype.
    GameObject* SpawnImpact(int metatype, vec3 const& hit, vec3 const& a, vec3 const& b, vec3 const& c);
    // A blood puff of a character that bleeds (57 on the body, 59 on the head).
    GameObject* StartBlood(bool head);
    bool CanDropGift() const;
    // A match skill: a free pooled grenade of the metatype falls live from the dying character,
    // on its default fuse; null when none is free.
    GameObject* DropGrenadeUponDeath(int metatype);
    // A dead soldier's weapon flies off on a pooled carrier (metatype 219), pushed away from the
    // killer and up; null when there is no weapon or no free carrier.
    GameObject* TossWeapon(GameObject const& killer);
    // A dead soldier's gift: the pick-up of its weapon (outside a match not the last-stand one:
    // the first slot's) respawns between its feet when a floor lies just below. In a match only
    // the player's victims give one. Answers the pick-up.
    static constexpr float kGiftFloorReach = 100.0f;
    GameObject* DropGift();
    static constexpr int kWeaponCarrierMetatype = 219;
    static constexpr float kTossSpeed = 300.0f;
    // The sound of a ricochet on a collision material (glass, metal, soft, wood, else generic).
    static int RicochetSound(int material);
    // The centre of the path tile holding a coordinate (tile size s).
    static int TileCentre(int coordinate, int tileSize);

    // ---- movement ----
    bool Move(vec3 const& input);
    float GetMovementSpeed(int dt);
    // The player moves by its input at its speed; other humans by their walk turned by the
    // body's yaw.
    bool GetRootMotion(int dt, vec3& motion) override;
    bool IsSprinting() const;
    bool IsRunning() const override;
    bool IsWalking() const override;
    bool IsCrouched() const override { return m_crouched; }
    float FollowCrouchDrop() const override;
    void SnapArmsToThis() override;
    // The stance as a received state or a level's set-up has it, without the stance's
    // animation or sound (Crouch and Stand play them).
    void SetCrouched(bool crouched) { m_crouched = crouched; }
    // A cutscene holds the character (the player's controls and arms give way).
    bool IsInCutscene() const override { return m_inCutscene; }
    // The last that hurt the character (null none).
    GameObject* GetLastAttacker() const { return m_lastAttacker; }
    void SetLastAttacker(GameObject* attacker) { m_lastAttacker = attacker; }
    bool IsStanding() const { return !m_crouched; }
    bool IsCrawling() const { return false; }
    bool ShouldWalk() const;
    bool ShouldRun() const;
    bool ShouldSprint() const;
    bool ShouldWalkCrouch() const;
    bool CanSprint() const;
    bool ShouldDoTransitionStop() const { return IsHuman() && m_transitionStop; }
    bool InMoveState() const;
    bool TargetPlayerOnTheRun() const;
    bool IsMoving() const { return m_moveDir.X != 0.0f || m_moveDir.Y != 0.0f || m_moveDir.Z != 0.0f; }
    void SetMovementType(int type) override;
    void SwitchSprintMode(bool on);
    void ResetSprintManual(bool resetDecay);
    // ---- asked by the level script (CharacterScriptedActions.cpp) ----
    void ChangeCharacterFlags(std::uint32_t bits, bool on) override;
    void StartMeleeVictimBlood(bool head) override;
    int GetScriptAttackRange() const override { return static_cast<int>(GetAttackRange()); }
    int GetHeldWeaponDamage() const override;
    int GetHeldWeaponField(int index) const override;
    int GetHeldWeaponAmmo() const override;
    void AllowArmsKillCam() override;
    void ArmsRotationCheck(bool on) override;
    int GetArmsTotalRotation(bool aboutX) const override;
    void StopSprintFromScript() override;
    void SprintModeFromScript() override;
    void ReceiveWeaponFromScript(int weaponId, bool announced) override;
    void LockThirdWeaponFromScript() override;
    void UnlockAndSwitchWeapon(int index) override;
    void LockWeapon(int index) override;
    void UnlockAllWeapons(bool on) override;
    void AddAmmoForCurrentWeapon(int count) override;
    void Crouch(bool silent) override;
    void Stand() override;
    void SetCanChangeStance(int v) override { m_canChangeStance = v == 2 ? !m_canChangeStance : v != 0; }
    void ResetSlide();
    // A sprint's crouch slides only where the grid ahead along the last step does not climb
    // more than the level's slide limit; otherwise the character just crouches (false).
    bool CanSlideInDirection();
    // The move speed factor of a move-state update for the turn delta (radians) from the model's
    // yaw to the objective, and whether the start ramp applies; writes m_moveAnimSpeed.
    float MoveSpeedFactor(float delta, float stateSpeedPercent);
    // The move state's frame: facing, the directional animation and its playback speed.
    void UpdateMove(MoveState& state);
    float SprintStaminaMax() const;

    // ---- floor tests ----
    bool CanJumpDown() override;
    // 1 or 2 (the first or second fall height) when a fall along dir from pos is a death fall.
    int CanFallInDirection(vec3 const& pos, vec3 const& dir, float nearDist, float farDist) const;
    // The fall chosen for a death: 0 none, else CanFallInDirection's kind with its path.
    int CanDieHeight(vec3& from, vec3& to);
    // A free floor point near pos for a dropped object: in the character's room when one is free,
    // else the first free point of another room (haveFallback), else false.
    bool GetSafeDropPosition(bool& haveFallback, vec3& pos, vec3& fallback, bool tryCentre) const;
    // The side of the character (behind first) from which the kill camera may film.
    bool GetSafeKillCamPosition(vec3& pos) const;

    // ---- ledges, warps and zones ----
    void StartJumpDown(vec3 const& velocity) override;
    bool Land(int height, bool force);
    bool IsJumpingDown() const { return m_jumpingDown; }
    void WarpToPos(vec3 const& position, vec3 const& rotation, int durationMs, bool flag, bool smoothOnly);
    void WarpToObject(GameObject* object, int durationMs, bool flag) override;
    void EnterAntiJumpZone(bool railing) override;
    void ExitAntiJumpZone(bool railing) override;
    void ResetAntiJumpZone(bool railing) override { (railing ? m_antiJumpRailingZones : m_antiJumpZones) = 0; }
    void EnterJammerZone() override;
    void ExitJammerZone() override;
    // Marked by a match's sensor zone the character stands in.
    void SetSensed(bool sensed) override { m_sensed = sensed; }
    bool IsSensed() const { return m_sensed; }
    // The match's VIP, decided at each spawn of a match player (the HUD marks him).
    bool IsVip() const { return m_isVip; }
    void SetVip(bool vip) { m_isVip = vip; }
    void SetInteractionZone(GameObject* zone);
    GameObject* GetInteractionZone() const { return m_interactionZone; }
    bool IsInInteractionZone() const { return m_interactionZone != nullptr; }
    bool IsInInteractionState() const override;
    bool ShouldInteractWithZone() const;
    // Another living character within range (world units).
    bool IsThereCharacterInRange(float range) const;

    // ---- remote players' legs ----
    // One stance's leg animations: four mixed walk cycles and the distance one cycle covers.
    struct SlaveStance {
        int fwdA = -1, fwdB = -1, backA = -1, backB = -1;
        int stride = 0;
        void Init(LevelSceneObject* model, int fwd, int back, int sideA, int sideB, int strideLength);
    };
    static constexpr int kSlaveStances = 8;
    // By stance: forward, backward, side A, side B animation ids and the stride.
    static constexpr int kSlaveStanceTable[kSlaveStances][5] = {
        {853, 851, 857, 855, 255}, {965, 963, 969, 967, 161}, {953, 951, 957, 955, 178}, {864, 860, 868, 866, 330},
        {852, 850, 856, 854, 255}, {964, 962, 968, 966, 161}, {952, 950, 956, 954, 178}, {863, 859, 867, 865, 330}};
    void InitSlaveStances();
    // Script instructions' helpers: an object of the metatype at the belly (a free pooled one,
    // else a new one); the turret in reach as the target; a remote copy animated once now.
    void PlaceObjectAtBelly(int metatype);
    // Entering the interaction state in an interaction zone: the zone's animation, the zone
    // told to interact, a jump down begun there.
    void BeginInteraction(InteractionZone& zone, StateAutomat::State& state);
    void TargetTurret();
    void ForceAnimate();
    // A scripted takedown of the melee target (needs first-person arms, a melee target and the
    // world's rig): both take part, the victim's health goes, the rig stands where the victim
    // stood and this character warps onto the rig's root bone in ms.
    void StartTakedown(int ms);
    bool IsInTakedown() const { return m_inTakedown; }
    void SetInTakedown(bool value) { m_inTakedown = value; }
    static constexpr char const* kTakedownBone = "Bip01";
    // A dead body's 300 ms slide to where it died, turned toward its death look point.
    void DeathWarp();
    static constexpr int kDeathWarpMs = 300;
    // The rotation with the yaw that looks from here to the point (kept when it is straight
    // above or below).
    vec3 FacingFromHere(vec3 const& point) const;
    // The weapon rack (or grenade rack) the character took a swap from hands it over.
    void PerformAction_SwapWeapon();
    void PerformAction_SwapGrenade();
    void EndAction_SwapWeapon();
    void EndAction_ReceiveWeapon();
    // The record's sounds the scripts play (-1 none), and when the spawn slot was given back.
    void SetScriptSoundA(int value) { m_scriptSoundA = value; }
    void SetScriptSoundB(int value) { m_scriptSoundB = value; }
    int GetSpawnReleaseTime() const { return m_spawnReleaseTime; }
    // A remote player's model: the walk cycles of his stances, and the motion filter narrowed
    // to the upper body so that his legs walk under whatever the main animation does.
    void InitRemoteModel();
    static constexpr int kUpperBodyBoneCount = 14;
    static char const* const kUpperBodyBones[kUpperBodyBoneCount];
    // The stance of the match state: 2 crouched, 3 sprinting, else walking (0 or 1); + 4 with the
    // weapon's second movement block.
    int SlaveStanceIndex() const;
    int GetSlaveMoveAnim(vec3 const& localDir, float& wFwd, float& wSide, int& stride) const;
    // A remote player's legs follow the distance it moved since the last update: the walk cycle
    // of its stance and direction under the upper body's animation, or the base animation back
    // when it stands, slides or is dead.
    void UpdateSlaveLegAnim();
    static constexpr int kSlaveLegBlendMs = 132;
    // A full-body animation the legs replace.
    static constexpr int kSlaveFullBodyAnimRes = 495;
    // The match state's activity code of a slide: the legs do not walk through it.
    static constexpr int kSlaveSlidingActivity = 7;

    // ---- facing ----
    void FaceObject(GameObject* object, int degPerSecond);
    bool IsFacingTarget() const;
    // The pitch of the upper body wanted for a 4-bit network value (signed).
    static float SlavePitchFromNibble(int nibble);
    void UpdateUpperBody(int dt);
    // The spine back in its animated pose, so that an animation switch starts from it.
    void RestoreUpperBodyBeforeSwitchAnim();

    // ---- actions ----
    bool IsPerformingAction() const { return m_action != ACTION_NONE; }
    bool IsPerformingAction_Shoot() const override { return m_action == ACTION_SHOOT; }

    // ---- fire sounds ----
    // Fresh emitters for the fire sounds (on construction and loading).
    void InitFireEmitters() { m_fireSounds.Init(); }
    // A shot's sound (-1 none) through the game's sound manager: the player hears his own
    // without position, others' come from where they stand; loop for continuous fire.
    void PlayFireSound(int soundId, bool loop);
    // Every fire sound fades out over 0.2 s.
    void StopFireSound() { m_fireSounds.Stop(); }
    FireSoundEmitters const& GetFireSounds() const { return m_fireSounds; }
    bool IsPerformingAction_Reload() const override { return m_action == ACTION_RELOAD; }
    bool IsPerformingAction_Generic() const override { return m_action >= ACTION_GENERIC && m_action <= ACTION_GENERIC + 3; }
    bool IsPerformingAction_Generic(int n) const override { return m_action == ACTION_GENERIC + n; }
    bool IsPerformingAction_PickWeapon(int n) const override { return m_action == ACTION_PICK_WEAPON + n; }
    bool IsPerformingAction_SwitchWeapon() const override { return m_action >= 20 && m_action <= 22; }
    bool StartAction_Shoot();
    void EndAction_Shoot();
    bool StartAction_Melee();
    bool StartAction_Kick();
    bool StartAction_Reload();
    void CancelAction_Reload() { EndAction(); }
    bool StartAction_Generic(int n);
    // The held weapon moves to the right ("HandGunHold") or left ("HandLeftGunHold") hand.
    void PerformAction_SwitchHand(bool right);
    // Switching hands, dropping the weapon and swapping it are started and ended by script; their
    // Perform steps do the work.
    bool StartAction_SwitchHand();
    void EndAction_SwitchHand(bool right) { (void)right, EndActionIf(ACTION_SWITCH_HAND); }
    bool StartAction_DropCurrentWeapon();
    void EndAction_DropCurrentWeapon() { EndActionIf(ACTION_DROP_CURRENT_WEAPON); }
    bool StartAction_SwapCurrentWeapon(GameObject* weapon);
    void EndAction_SwapCurrentWeapon(GameObject* weapon) { (void)weapon, EndActionIf(ACTION_SWAP_CURRENT_WEAPON); }
    bool StartAction_PickWeapon(int n);
    bool StartAction_SwitchWeapon(bool next);
    bool StartAction_SwitchToWeapon(int index);
    void EndAction_SwitchWeapon();
    // A takedown is over with the strike it began with: left set, a later strike or an object
    // playing a clip at the arms' target would run the takedown's states again.
    void EndAction_Melee()
    {
        m_inTakedown = false;
        EndActionIf(ACTION_MELEE);
    }
    void EndAction_Kick() { EndActionIf(ACTION_KICK); }
    void EndAction_Reload() { EndActionIf(ACTION_RELOAD); }
    void EndAction() override { m_action = ACTION_NONE; }
    void PressTrigger();
    void ReleaseTrigger();
    bool IsPressingTrigger() const { return m_isPressingTrigger; }
    bool IsInIronSight() const override { return m_inIronSight; }
    // The state alone, as a received state has it (EnterIronSight and ExitIronSight move into it).
    void SetIronSightState(bool in) { m_inIronSight = in; }
    bool IsAimingWithOverlayDOF() const override;
    void EnterIronSight(int ms);
    void ExitIronSight(int ms);
    int UnlockedWeaponCount() const;
    GameObject* GetCurrentWeapon() const override;
    CharacterWeaponInfo const* CurrentWeaponInfo() const;

    // ---- melee, kick and slide (CharacterMelee.cpp) ----
    static constexpr int kMeleeCooldownMs = 2000;
    static constexpr int kMeleeCandidates = 24;
    // Chooses the enemy a melee or kick strikes (kept in m_meleeTarget): the last of the visible
    // enemies in reach, in the angle asked and with a clear walk to it; none when none qualifies.
    GameObject* CheckMelee(bool inFront, bool behind) override;
    void PerformAction_Melee();
    void PerformAction_Kick();
    void PerformAction_Slide();
    GameObject* GetLastMeleeTarget() const { return m_lastMeleeTarget; }

    // ---- grenades (CharacterGrenades.cpp) ----
    static constexpr int kGrenadeCooldownMs = 5000;
    static constexpr float kMaxThrowDistance = 1500.0f;
    static constexpr float kLauncherSpeed = 3500.0f;
    // The rack's side of a grenade swap: told the type given up, the type taken and the stock
    // given up, it answers the grenades taken.
    using GrenadeExchange = std::function<int(int oldType, int newType, int oldCount)>;
    // The pooled metatype of a grenade type (any other type: 206), and the type a metatype's
    // throw costs (-1: none; a thrown-back type 0 costs nothing).
    static int GrenadeMetatype(int type, bool player);
    static int GrenadeTypeOfMetatype(int metatype, bool throwBack);
    int GetCurrentGrenadeId() const override { return m_currentGrenade; }
    void SetCurrentGrenadeId(int kind) { m_currentGrenade = kind; }
    // The grenade in the hand while it is being thrown (null none).
    GameObject* GetHeldGrenade() const { return m_heldGrenade; }
    void SetHeldGrenade(GameObject* grenade) { m_heldGrenade = grenade; }
    // The model has "Bip01_Head" (people have one; the radar and headshots go by it).
    bool HasHeadBone() const { return m_hasHeadBone; }
    void SetHasHeadBone(bool has) { m_hasHeadBone = has; }
    int GetNumGrenades(int type) const override;
    // Free to throw a grenade of the type: in a world, no action, not mounted, none in hand, one in stock.
    bool MayThrowGrenade(int type) const;
    void ShowKnife(bool show) override;
    void ShowKnifeR(bool show) override;
    void ShakeArms(int type, float strength) override;
    // Script requests of the player: regeneration on or off, a swap at a rack (or of the id
    // given), every weapon taken away.
    void SetHealthRegenSwitch(bool on) override { m_healthRegenSwitch = on; }
    void SwapWeaponFromScript(GameObject* source, int arg) override;
    void SwapGrenadeFromScript(GameObject* source, int arg) override;
    void RemoveWeapons() override;
    void SetNumGrenades(int count, int type);
    int GetMaxGrenades(int type) const;
    void SetMaxGrenades(int count, int type);
    bool IsFullOfGrenade(int type) const;
    bool AddGrenades(int count, int type);
    int GetNextGrenadeId() const;
    int SwitchGrenade();
    void StartAction_GrabGrenade(int type);
    void PerformAction_GrabGrenade();
    void StartAction_ReleaseGrenade();
    void PerformAction_ReleaseGrenade();
    void ReleaseGrenade();
    bool StartAction_ThrowGrenade(GameObject* grenade, int type);
    void StartAction_ThrowGrenadeFromScreenPos();
    void PerformAction_ThrowGrenade(int strength);
    void EndAction_ThrowGrenade();
    void TakeGrenade(int metatype);
    void TakeGrenade(GameObject* grenade);
    void RemoveGrenade();
    // The held grenade put at the hand it hangs on, as it stands now.
    void PlaceHeldGrenade();
    // A grenade launcher's round; null when the pool has none free or the match refused it.
    GameObject* ShootGrenade();
    void StartAction_SwapGrenade(int type);
    void PerformAction_SwapGrenade(GrenadeExchange const& rack);
    void EndAction_SwapGrenade();
    // A launched projectile (a launcher grenade or a rocket) made ready: owned by this character,
    // placed at the origin and respawned, turned along the aim unless told not to; answers its
    // direction: the first-person view, the shoot target's torso, or the facing.
    vec3 PrepareLaunch(GameObject& projectile, vec3 const& origin, bool turn);
    // The first-person view's direction for a character seen through his arms while they hold
    // the camera; false for everyone else (the view is the player's, not a soldier's).
    bool ArmsViewDirection(vec3& direction) const;
    // The velocity that drops a grenade thrown from `from` onto `to` (gravity negative is down),
    // and the fuse to pass on; false when the target is straight above or below (throw directly).
    struct GrenadeThrow {
        vec3 velocity;
        int fuseMs = -1;
    };
    bool SolveGrenadeThrow(vec3 const& from, vec3 to, float gravity, int defaultFuseMs, Character* target,
                           GrenadeThrow& out);
    int GetGrabbedGrenade() const { return m_grabbedGrenade; }
    bool IsThrowingBack() const { return m_isThrowingBack; }
    GameObject* GetIncomingGrenade() const { return m_incomingGrenade; }
    void SetIncomingGrenade(GameObject* value) { m_incomingGrenade = value; }
    // Time spent near a close shooting enemy, and the limit opcode 188 sets for it (ms).
    int GetCloseThreatTime() const { return m_closeThreatTime; }
    void SetCloseThreatTime(int value) { m_closeThreatTime = value; }
    int GetCloseThreatLimit() const { return m_closeThreatLimit; }
    void SetCloseThreatLimit(int value) { m_closeThreatLimit = value; }
    int GetSwapGrenadeId() const { return m_swapGrenadeId; }
    // the rocket being fired
    GameObject* GetRocket() const { return m_rocket; }
    void SetRocket(GameObject* value) { m_rocket = value; }
    // ---- level services: health and death for the level's queries, the player's weapons and
    // ammunition for its checkpoint (CharacterLevel.cpp) ----
    float GetCurrentHealth() const override { return m_health; }
    float GetFullHealth() const override { return static_cast<float>(GetMaxHealthPoints()); }
    void SetCurrentHealth(float health) override { SetHealthPoints(health); }
    int GetDeathTime() const override { return IsDead() ? m_deathStamp : -1; }
    int GetCorpseOrder() const override;
    int GetAwarenessState() const override { return m_awarenessLevel; }
    int GetSprintTime() const override { return m_sprintMode ? m_sprintTime : 0; }
    // The carried weapons in slot order; the inventory keeps the unlock flags and the weapon
    // index consistent with them.
    std::vector<GameObject*> const& GetWeapons() const { return m_weapons; }
    void SetWeapons(std::vector<GameObject*> weapons) { m_weapons = std::move(weapons); }
    // A weapon added at the list's end, unlocked; the stored unlocked count stays as it was.
    void AddWeapon(GameObject* weapon)
    {
        m_weapons.push_back(weapon);
        m_unlockedWeapons.push_back(true);
    }
    int GetCarriedWeaponCount() const override { return static_cast<int>(m_weapons.size()); }
    void GetStateWeapons(std::vector<GameObject*>& out) const override
    {
        for (GameObject* weapon : m_weapons)
            if (weapon)
                out.push_back(weapon);
    }
    int GetLoadedRoundsAt(int weapon) const override;
    void SetLoadedRoundsAt(int weapon, int rounds) override;
    bool IsLauncherAt(int weapon) const override;
    int GetAmmoTypeAt(int weapon) const override;
    int GetWeaponUnlockedAt(int weapon) const override;
    void SetWeaponUnlockedAt(int weapon, int value) override;
    int GetUnlockedWeaponTotal() const override { return UnlockedWeaponCount(); }
    void SetUnlockedWeaponTotal(int count) override { m_unlockedWeaponCount = count; }
    int GetCurrentWeaponIndex() const override { return m_currentWeapon; }
    void SetCurrentWeaponIndex(int weapon) override;
    int GetGrenadeCount(int kind) const override;
    void SetGrenadeCount(int count, int kind) override;
    int GetReserveAmmo(int type) const override;
    void SetReserveAmmo(int type, int count) override;
    bool CanUseMelee() const override { return m_canMelee; }
    void SetCanUseMelee(bool on) override { m_canMelee = on; }

    // ================= members =================
    CharacterContext* GetContext() const { return m_context; }
    void SetContext(CharacterContext* value) { m_context = value; }

    // identity
    std::uint32_t CurrentCharacterFlags() const { return m_characterFlags; }
    void SetCharacterFlags(std::uint32_t value) { m_characterFlags = value; }
    std::uint32_t GetInitialCharacterFlags() const { return m_initialCharacterFlags; }
    void SetInitialCharacterFlags(std::uint32_t value) { m_initialCharacterFlags = value; }
    int CurrentFaction() const { return m_faction; }
    void SetFaction(int value) { m_faction = value; }
    // the model has "Bip01_Spine1"
    bool HasSpineBone() const { return m_hasSpineBone; }
    void SetHasSpineBone(bool value) { m_hasSpineBone = value; }
    // The bones the body points read, as dummies of the model they were found in (found again
    // when the character's model is another).
    struct BoneNodes {
        LevelSceneObject const* model = nullptr;
        int head = -1, rightFoot = -1, leftFoot = -1, rightCalf = -1, leftCalf = -1, spine1 = -1;
    };
    BoneNodes const& Bones() const;
    bool BonePair(int right, int left, vec3& outRight, vec3& outLeft) const;
    // The character's first-person arms (null when his record names none).
    GameObject* GetFPArms() const { return m_fpArms; }
    void SetFPArms(GameObject* arms) { m_fpArms = arms; }
    // The knives the record's arms hold in the left and right hand (null none), and the
    // character's own turret weapon from its record (null none).
    GameObject* GetKnife() const { return m_knife; }
    GameObject* GetKnifeR() const { return m_knifeR; }
    void SetKnives(GameObject* left, GameObject* right)
    {
        m_knife = left;
        m_knifeR = right;
    }
    GameObject* GetTurretWeapon() const { return m_turretWeapon; }
    // A match player's loadout was given (CharacterInventory::SetMultiPlayerWeaponsAvailable).
    bool MatchLoadoutGiven() const { return m_multiPlayerWeaponsAvailable; }
    void SetMatchLoadoutGiven(bool given) { m_multiPlayerWeaponsAvailable = given; }
    void SetTurretWeapon(GameObject* weapon) { m_turretWeapon = weapon; }
    std::vector<float> const& GetResistances() const { return m_resistances; }
    void SetResistances(std::vector<float> const& value) { m_resistances = value; }
    std::uint32_t GetSkillMask() const { return m_skillMask; }
    void SetSkillMask(std::uint32_t value) { m_skillMask = value; }
    // The upgrade level of each skill (16 entries for players of a match).
    std::vector<std::uint8_t> const& GetSkillLevels() const { return m_skillLevels; }
    void SetSkillLevels(std::vector<std::uint8_t> levels) { m_skillLevels = std::move(levels); }
    // A skill outside the list is left alone.
    void SetSkillLevel(int skill, int level)
    {
        if (skill >= 0 && static_cast<std::size_t>(skill) < m_skillLevels.size())
            m_skillLevels[static_cast<std::size_t>(skill)] = static_cast<std::uint8_t>(level);
    }
    void SetNamedTarget(GameObject* value) { m_namedTarget = value; }
    int GetBehaviourVariant() const { return m_behaviourVariant; }
    void SetBehaviourVariant(int value) { m_behaviourVariant = value; }
    bool HasRolledChance() const { return m_rolledChance; }
    void SetRolledChance(bool value) { m_rolledChance = value; }
    void SetRespawnFlag(bool value) { m_respawnFlag = value; }

    // health
    float GetHealthRegenDelay() const { return m_healthRegenDelay; }
    int GetHealthWarningLevel() const { return m_healthWarningLevel; }
    void SetSpawnPerkTimer(int value) { m_spawnPerkTimer = value; }

    // hits
    bool WasHit() const { return m_wasHit; }
    void SetWasHit(bool value) { m_wasHit = value; }
    void SetLastAttackerWeapon(GameObject* value) { m_lastAttackerWeapon = value; }
    int GetLastHitZone() const { return m_lastHitZone; }
    void SetLastHitZone(int value) { m_lastHitZone = value; }
    int GetLastHitKindMP() const { return m_lastHitKindMP; }
    void SetLastHitKindMP(int value) { m_lastHitKindMP = value; }
    int GetFlinchType() const { return m_flinchType; }
    // The hit reaction as it stands, without SetFlinchType's rules.
    void ForceFlinchType(int value) { m_flinchType = value; }
    int GetFlinchChance() const { return m_flinchChance; }
    void SetFlinchChance(int value) { m_flinchChance = value; }
    int GetInitialLastStandChance() const { return m_initialLastStandChance; }
    int GetLastStandChance() const { return m_lastStandChance; }
    void SetLastStandChance(int value) { m_lastStandChance = value; }
    int GetWeaponLastStandChance() const { return m_weaponLastStandChance; }
    void SetWeaponLastStandChance(int value) { m_weaponLastStandChance = value; }
    int GetWeaponLastStandTimer() const { return m_weaponLastStandTimer; }
    void SetWeaponLastStandTimer(int value) { m_weaponLastStandTimer = value; }
    void SetWeaponLastStandMax(int value) { m_weaponLastStandMax = value; }
    void SetWeaponLastStandMin(int value) { m_weaponLastStandMin = value; }
    int GetSlowMotionTimer() const { return m_slowMotionTimer; }
    int GetDifficultyHelpTimer() const { return m_difficultyHelpTimer; }
    void SetDifficultyHelpTimer(int value) { m_difficultyHelpTimer = value; }
    bool IsDifficultyHelpActive() const { return m_difficultyHelpActive; }
    void SetDifficultyHelpActive(bool value) { m_difficultyHelpActive = value; }
    int GetRevealsOnAttack() const { return m_revealsOnAttack; }
    void SetRevealsOnAttack(int value) { m_revealsOnAttack = value; }
    // kills this character made (IncKills)
    int GetKills() const { return m_kills; }

    // death
    // world time of the death; -1 while alive
    int GetDeathStamp() const { return m_deathStamp; }
    void SetDeathStamp(int value) { m_deathStamp = value; }
    vec3 GetDeathPosition() const { return m_deathPosition; }
    void SetDeathPosition(vec3 value) { m_deathPosition = value; }
    vec3 GetDeathFallTo() const { return m_deathFallTo; }
    // What the body turns to in its death warp: the far end of a chosen fall, else straight
    // ahead of where it died.
    vec3 GetDeathLookPoint() const { return m_deathLookPoint; }
    void SetDeathLookPoint(vec3 value) { m_deathLookPoint = value; }
    bool HasKillCamTarget() const { return m_hasKillCamTarget; }
    GameObject* GetKillCamTarget() const { return m_killCamTarget; }

    // dismemberment

    // equipment
    int GetSwitchToWeapon() const { return m_switchToWeapon; }
    void SetSwitchToWeapon(int value) { m_switchToWeapon = value; }
    // third weapons are locked at the next switch
    bool IsThirdWeaponLockPending() const { return m_lockThirdWeaponPending; }
    void SetThirdWeaponLockPending(bool value) { m_lockThirdWeaponPending = value; }
    // weapon taken from a rack or received
    int GetSwapWeaponIndex() const { return m_swapWeaponIndex; }
    void SetSwapWeaponIndex(int value) { m_swapWeaponIndex = value; }
    // weapon given up for a received one
    int GetReplacedWeaponIndex() const { return m_replacedWeaponIndex; }
    // a turret target (metatype 1505)
    GameObject* GetNearTurret() const { return m_nearTurret; }
    void SetNearTurret(GameObject* value) { m_nearTurret = value; }
    GameObject* GetPreferredCover() const { return m_preferredCover; }
    void SetPreferredCover(GameObject* value) { m_preferredCover = value; }

    // actions (the one in progress: CurrentAction)
    void SetPressingTrigger(bool value) { m_isPressingTrigger = value; }
    bool IsTriggerReleased() const { return m_triggerReleased; }
    // the weapon is held in the right-hand bone
    bool IsRightHand() const { return m_rightHand; }
    void SetRightHand(bool value) { m_rightHand = value; }
    int GetBurstShots() const { return m_burstShots; }
    void SetBurstShots(int value) { m_burstShots = value; }
    int GetBurstLength() const { return m_burstLength; }
    void SetBurstLength(int value) { m_burstLength = value; }
    void SetBurstMax(int value) { m_burstMax = value; }
    void SetBurstMin(int value) { m_burstMin = value; }
    void SetBurstTimeMax(int value) { m_burstTimeMax = value; }
    void SetBurstTimeMin(int value) { m_burstTimeMin = value; }
    int GetBurstTimeLeft() const { return m_burstTimeLeft; }
    void SetBurstTimeLeft(int value) { m_burstTimeLeft = value; }
    // The scatter of the shot's trace and the yaw (0) and pitch (1) kick of the last shot, radians.
    float GetTraceScatter(int axis) const { return m_traceScatter[axis & 1]; }
    void SetTraceScatter(int axis, float value) { m_traceScatter[axis & 1] = value; }
    float GetRecoil(int axis) const { return m_recoil[axis & 1]; }
    void SetRecoil(int axis, float value) { m_recoil[axis & 1] = value; }
    // recoil pitch not yet regained, never below -20 degrees
    float GetRecoilPitch() const { return m_recoilPitch; }
    void SetRecoilPitch(float value) { m_recoilPitch = value; }

    // record values the AI reads
    int GetReactChance() const { return m_reactChance; }
    void SetReactChance(int value) { m_reactChance = value; }
    void SetReactRollPeriod(int value) { m_reactRollPeriod = value; }
    int GetReactRollTimer() const { return m_reactRollTimer; }
    void SetReactRollTimer(int value) { m_reactRollTimer = value; }
    int GetScriptTimer() const { return m_scriptTimer; }
    void SetScriptTimer(int value) { m_scriptTimer = value; }
    int GetCoverStayTimer() const { return m_coverStayTimer; }
    void SetCoverStayTimer(int value) { m_coverStayTimer = value; }
    int GetCoverStayMax() const { return m_coverStayMax; }
    void SetCoverStayMax(int value) { m_coverStayMax = value; }
    int GetCoverStayMin() const { return m_coverStayMin; }
    void SetCoverStayMin(int value) { m_coverStayMin = value; }
    int GetWeaponAttackRange() const { return m_attackRange; }
    void SetWeaponAttackRange(int value) { m_attackRange = value; }
    float GetVisibilityHalfAngle() const { return m_visibilityHalfAngle; }
    void SetVisibilityHalfAngle(float value) { m_visibilityHalfAngle = value; }
    float GetHearingRangeSq() const { return m_hearingRangeSq; }
    void SetHearingRangeSq(float value) { m_hearingRangeSq = value; }
    float GetAlertVisibilityDistSq() const { return m_alertVisibilityDistSq; }
    void SetAlertVisibilityDistSq(float value) { m_alertVisibilityDistSq = value; }
    float GetVisibilityDistSq() const { return m_visibilityDistSq; }
    void SetVisibilityDistSq(float value) { m_visibilityDistSq = value; }
    float GetAimTimeFactor() const { return m_aimTimeFactor; }
    void SetAimTimeFactor(float value) { m_aimTimeFactor = value; }

    // movement
    float GetMoveSpeed() const { return m_moveSpeed; }
    void SetMoveSpeed(float value) { m_moveSpeed = value; }
    vec3 GetMoveDir() const { return m_moveDir; }
    void SetMoveDir(vec3 value) { m_moveDir = value; }
    vec3 GetMoveInput() const { return m_moveInput; }
    void SetMoveInput(vec3 value) { m_moveInput = value; }
    // the yaw toward the objective (path following sets it)
    float GetObjectiveYaw() const { return m_objectiveYaw; }
    void SetObjectiveYaw(float value) { m_objectiveYaw = value; }
    // the running go-to command, -1 none
    void SetActiveCommand(int value) { m_activeCommand = value; }
    int GetMoveStateTime() const { return m_moveStateTime; }
    void SetMoveStateTime(int value) { m_moveStateTime = value; }
    float GetMoveAnimSpeed() const { return m_moveAnimSpeed; }
    float GetModelYaw() const { return m_modelYaw; }
    void SetModelYaw(float value) { m_modelYaw = value; }
    bool IsPreviousCrouched() const { return m_previousCrouched; }
    bool IsStanceChanged() const { return m_stanceChanged; }
    bool CanChangeStance() const { return m_canChangeStance; }
    int GetStanceChangeTimer() const { return m_stanceChangeTimer; }
    void SetStanceChangeTimer(int value) { m_stanceChangeTimer = value; }
    bool IsSliding() const { return m_sliding; }
    void SetSliding(bool value) { m_sliding = value; }
    bool IsSlideRequested() const { return m_slideRequested; }
    void SetSlideRequested(bool value) { m_slideRequested = value; }
    int GetSlideTime() const { return m_slideTime; }
    void SetSlideTime(int value) { m_slideTime = value; }
    bool IsSprintExhausted() const { return m_sprintExhausted; }
    bool IsManualSprint() const { return m_manualSprint; }
    void SetManualSprint(bool value) { m_manualSprint = value; }
    bool IsSprintMode() const { return m_sprintMode; }
    void SetSprintMode(bool value) { m_sprintMode = value; }
    // The main character regenerates outside a match only while a level script leaves this on.
    bool IsHealthRegenSwitch() const { return m_healthRegenSwitch; }
    // How long the sprint has run (GetSprintTime answers 0 outside a sprint).
    int GetSprintElapsed() const { return m_sprintTime; }
    void SetSprintElapsed(int value) { m_sprintTime = value; }
    int GetSprintDecay() const { return m_sprintDecay; }
    void SetSprintDecay(int value) { m_sprintDecay = value; }
    int GetSprintRampTime() const { return m_sprintRampTime; }
    float GetSprintBlend() const { return m_sprintBlend; }
    void SetSprintBlend(float value) { m_sprintBlend = value; }
    float GetSprintStamina() const { return m_sprintStamina; }
    void SetSprintStamina(float value) { m_sprintStamina = value; }
    int GetSprintCooldown() const { return m_sprintCooldown; }
    int GetCampTimer() const { return m_campTimer; }
    // times the camping player was reported pinned down
    int GetPinnedDownReports() const { return m_pinnedDownReports; }

    // ledges, warps and zones
    int GetJumpStartY() const { return m_jumpStartY; }
    void SetJumpStartY(int value) { m_jumpStartY = value; }
    int GetJumpStartFloorY() const { return m_jumpStartFloorY; }
    vec3 GetJumpVelocity() const { return m_jumpVelocity; }
    int GetLandingKind() const { return m_landingKind; }
    bool SnapsToFloor() const { return m_snapToFloor; }
    bool ShouldJumpDown() const { return m_shouldJumpDown; }
    int GetAntiJumpRailingZones() const { return m_antiJumpRailingZones; }
    void SetAntiJumpRailingZones(int value) { m_antiJumpRailingZones = value; }
    int GetJammerZones() const { return m_jammerZones; }
    int GetAntiJumpZones() const { return m_antiJumpZones; }
    void SetAntiJumpZones(int value) { m_antiJumpZones = value; }
    bool IsRadarJammed() const { return m_radarJammed; }
    bool IsInteractionDone() const { return m_interactionDone; }
    void SetInteractionDone(bool value) { m_interactionDone = value; }
    // the floor under the character (set by the floor probe)
    void SetFloorHeight(float value) { m_floorHeight = value; }
    // the room the character stands in
    void SetRoomId(int value) { m_roomId = value; }

    // path-tile marks: the last ten tiles whose cost this character raised
    struct PathTileSlot {
        int grid = -1;
        int x = 0, z = 0;
    };

    // remote players
    // The sync state's bytes as they stand, whether a state was made or not; a byte outside them
    // is left alone.
    std::uint8_t const* GetSyncStateBytes() const { return m_syncState; }
    void SetSyncStateByte(int i, std::uint8_t value)
    {
        if (i >= 0 && i < 10)
            m_syncState[i] = value;
    }
    bool HasSyncState() const { return m_hasSyncState; }
    void SetHasSyncState(bool value) { m_hasSyncState = value; }
    // the held weapon uses the second movement block
    void SetWeaponMoveVariant(bool value) { m_weaponMoveVariant = value; }
    std::vector<SlaveStance> const& GetSlaveStances() const { return m_slaveStances; }
    // A stance outside the list is left alone.
    void SetSlaveStance(int stance, SlaveStance const& value)
    {
        if (stance >= 0 && static_cast<std::size_t>(stance) < m_slaveStances.size())
            m_slaveStances[static_cast<std::size_t>(stance)] = value;
    }
    vec3 GetLastSlavePos() const { return m_lastSlavePos; }

    // timers of the AI and action concerns, counted by the update
    int GetGrenadeCooldown() const { return m_grenadeCooldown; }
    void SetGrenadeCooldown(int value) { m_grenadeCooldown = value; }
    int GetRushTime() const { return m_rushTime; }
    void SetRushTime(int value) { m_rushTime = value; }
    int GetThreatCooldown() const { return m_threatCooldown; }
    int GetSatelliteTimer() const { return m_satelliteTimer; }
    void SetSatelliteTimer(int value) { m_satelliteTimer = value; }
    int GetPathHoldTimer() const { return m_pathHoldTimer; }
    void SetPathHoldTimer(int value) { m_pathHoldTimer = value; }
    int GetBlindRunSide() const { return m_blindRunSide; }
    void SetBlindRunSide(int value) { m_blindRunSide = value; }
    int GetCoverSearchDelay() const { return m_coverSearchDelay; }
    int GetMeleeCooldown() const { return m_meleeCooldown; }
    void SetMeleeCooldown(int value) { m_meleeCooldown = value; }
    GameObject* GetMeleeTarget() const { return m_meleeTarget; }
    void SetMeleeTarget(GameObject* value) { m_meleeTarget = value; }
    // a shot passed close by, a dead ally seen, a group alert
    bool IsAlarmed() const { return m_alarmed; }
    void SetAlarmed(bool value) { m_alarmed = value; }
    // the first character this frame that shoots at this one
    void SetShotAtBy(Character* value) { m_shotAtBy = value; }

    // facing
    float GetTurnRate() const { return m_turnRate; }
    void SetTurnRate(float value) { m_turnRate = value; }
    GameObject* GetTurnObject() const { return m_turnObject; }
    bool IsFaceObjective() const { return m_faceObjective; }
    void SetFaceObjective(bool value) { m_faceObjective = value; }
    vec3 GetSteerPoint() const { return m_steerPoint; }
    void SetSteerPoint(vec3 value) { m_steerPoint = value; }
    bool IsSoundHeard() const { return m_soundHeard; }
    void SetSoundHeard(bool value) { m_soundHeard = value; }
    vec3 GetSoundPos() const { return m_soundPos; }
    void SetSoundPos(vec3 value) { m_soundPos = value; }
    float GetUpperBodyPitch() const { return m_upperBodyPitch; }
    void SetUpperBodyPitch(float value) { m_upperBodyPitch = value; }
    // from the match state of a remote copy
    int GetSlavePitchNibble() const { return m_slavePitchNibble; }
    void SetSlavePitchNibble(int value) { m_slavePitchNibble = value; }
    void SetDisplayYaw(float value) { m_displayYaw = value; }
    GameObject* GetDisplayFaceObject() const { return m_displayFaceObject; }
    float GetDisplayYawOffset() const { return m_displayYawOffset; }
    bool IsModelSynchronized() const { return m_modelSynchronized; }
    void SetModelSynchronized(bool value) { m_modelSynchronized = value; }

    // awareness and targets
    GameObject* GetAlarm() const { return m_alarm; }
    void SetAlarm(GameObject* value) { m_alarm = value; }
    void SetPinnedTarget(GameObject* value) { m_pinnedTarget = value; }
    bool IsPinnedGrenade() const { return m_pinnedGrenade; }
    bool IsPinnedRush() const { return m_pinnedRush; }
    void SetGrenade2Chance(int value) { m_grenade2Chance = value; }
    void SetGrenadeChance(int value) { m_grenadeChance = value; }
    void SetRushChance(int value) { m_rushChance = value; }
    void SetSharedEventChance(int value) { m_sharedEventChance = value; }
    int GetAimCountdown() const { return m_aimCountdown; }
    void SetAimCountdown(int value) { m_aimCountdown = value; }
    bool IsAimDirty() const { return m_aimDirty; }
    void SetAimDirty(bool value) { m_aimDirty = value; }
    int GetUnarmedAttackRange() const { return m_unarmedAttackRange; }
    void SetUnarmedAttackRange(int value) { m_unarmedAttackRange = value; }
    // The HUD's auto-aim at this character: the scale of its pick zone (percent) and the range
    // in which it locks (a maximum of 0 or less: no limit).
    void SetAutoLockDistanceMax(int value) { m_autoLockDistanceMax = value; }
    void SetAutoLockDistanceMin(int value) { m_autoLockDistanceMin = value; }
    void SetAutoLockZoneScale(int value) { m_autoLockZoneScale = value; }
    int GetAutoLockZoneScale() const { return m_autoLockZoneScale; }
    int GetAutoLockDistanceMin() const { return m_autoLockDistanceMin; }
    int GetAutoLockDistanceMax() const { return m_autoLockDistanceMax; }
    // The shot's hit chance without a weapon, by distance, and the AI accuracy factors far off
    // against a target someone else shoots at and against a player the game is helping (percent).
    void SetUnarmedHitFar(int value) { m_unarmedHitFar = value; }
    void SetUnarmedHitNear(int value) { m_unarmedHitNear = value; }
    void SetUnarmedHitChanceFar(int value) { m_unarmedHitChanceFar = value; }
    void SetUnarmedHitChanceNear(int value) { m_unarmedHitChanceNear = value; }
    void SetAccuracyVsPlayerFlag(int value) { m_accuracyVsPlayerFlag = value; }
    void SetAccuracyBusyTarget(int value) { m_accuracyBusyTarget = value; }
    int GetInterestPlayer() const { return m_interestPlayer; }
    void SetInterestPlayer(int value) { m_interestPlayer = value; }
    void SetInterestVisible(int value) { m_interestVisible = value; }
    int GetInterestDistance() const { return m_interestDistance; }
    void SetInterestDistance(int value) { m_interestDistance = value; }
    void SetInterestPlayerAimingAtMe(int value) { m_interestPlayerAimingAtMe = value; }
    void SetInterestAimingAtMe(int value) { m_interestAimingAtMe = value; }
    void SetInterestStanding(int value) { m_interestStanding = value; }
    void SetInterestPerHumanNear(int value) { m_interestPerHumanNear = value; }
    void SetInterestPerAlly(int value) { m_interestPerAlly = value; }
    // the HUD's lock target is this character
    void SetAimedByHud(bool value) { m_isAimedByHud = value; }

    // ---- using turrets (CharacterTurret.cpp) ----
    bool CanGrabTurret() const;
    bool StartAction_GrabTurret(GameObject* turret) override;
    void PerformAction_GrabTurret(int ms);
    void EndAction_GrabTurret();
    // Always true; nothing changes without a turret in use.
    bool StartAction_ReleaseTurret(GameObject* turret, bool snapBack, bool keepUser) override;
    void PerformAction_ReleaseTurret(int ms);
    void EndAction_ReleaseTurret() { EndActionIf(ACTION_RELEASE_TURRET); }
    void ResetTurret() override { m_turret = nullptr; }
    void ReturnTurret() override;
    void SnapToFPArm(vec3 const& offset);
    // A soldier on a turret swings it toward its shoot target as far as the gun turns, and
    // stands behind it.
    void AimTurret();
    // The turret the player left keeps its heat for his return while it cools, unless another
    // takes it over.
    void CoolLastTurret(int dt);
    // The player's way back from a turret: the centre of the 100-unit cell of a coordinate
    // truncated toward zero (a cell of 0 counts as negative).
    static float TurretExitCoordinate(float v);
    GameObject* GetTurret() const { return m_turret; }
    void SetTurret(GameObject* value) { m_turret = value; }
    // the gun points at the shoot target (within pi/16)
    bool IsTurretAligned() const { return m_turretAligned; }
    void SetTurretAligned(bool value) { m_turretAligned = value; }
    GameObject* GetLastTurret() const { return m_lastTurret; }
    void SetLastTurret(GameObject* value) { m_lastTurret = value; }
    vec3 GetTurretExitPos() const { return m_turretExitPos; }
    bool TurretExitRequested() const override { return m_turretExitRequested; }
    // The HUD's exit button: the turret is left at the character's next update.
    void RequestTurretExit() { m_turretExitRequested = true; }
    bool IsUsingTurret() const override { return m_isUsingTurret; }
    // The flag alone: a mount and a release run through the grab and release turret actions.
    void SetUsingTurret(bool on) { m_isUsingTurret = on; }
    int CurrentAction() const override { return m_action; }
    // The action in progress as it stands, without its start or end steps.
    void SetAction(int action) { m_action = action; }
    int MatchTeam() const override { return m_teamMP; }
    // A match gives each player's character his team (0 or 1; -1 outside a match).
    void SetMatchTeam(int team) { m_teamMP = team; }

    // ---- skills, gadgets and kill chains (CharacterSkills.cpp) ----
    // Kill-chain results the world turns into HUD warnings.
    enum KillChainResult { KILLCHAIN_DONE = 0, KILLCHAIN_TURRET_STANDS = 1, KILLCHAIN_NO_OBJECT = 4, KILLCHAIN_NO_PLACE = 5 };
    void SetSkill(int skill);
    int GetSkillUpgradeLevel(int skill) const override { return SkillLevel(skill); }
    // Gadget skills 0-3 start their throw; true when it started (a use is then counted).
    bool UseSkill(int skill);
    bool PerformAction_ThrowClaymore();
    bool PerformAction_ThrowExplosive();
    bool PerformAction_ThrowSensor();
    bool PerformAction_ThrowJammer();
    void EndAction_ThrowClaymore();
    void EndAction_ThrowExplosive();
    void EndAction_ThrowSensor();
    void EndAction_ThrowJammer();
    void StartKillchainSatellite();
    void EndKillchainSatellite() { m_satelliteTimer = 0; }
    int PerformAction_CallAirstrike();
    int PerformAction_ThrowTurret();
    int PerformAction_CallHelico();
    int PerformAction_CallBomber();
    int PerformAction_CallNuke();
    // The floor record names a path-finding floor.
    bool IsStandingOnFloor() const;
    // Uses left per skill category (0 or 1), -1 without a skill there.
    int GetSkillUses(int category) const { return m_skillUses[category & 1]; }
    void SetSkillUses(int category, int uses) { m_skillUses[category & 1] = uses; }

    // ---- multiplayer sync state (CharacterSync.cpp) ----
    static constexpr int kSyncStateSize = 10;
    using SyncStateGameObject = std::uint8_t[kSyncStateSize];
    void CreateSyncStateMP();
    void DestroySyncStateMP() { m_hasSyncState = false; }
    // Null until a state was made for the copy.
    std::uint8_t const* GetSyncStateMP() const override { return m_hasSyncState ? m_syncState : nullptr; }
    void SyncStateToMP(SyncStateGameObject& state) const;
    // False for a state that was never filled (no health during the copy's first second).
    bool SyncStateFromMP(SyncStateGameObject const& state);
    // The signed yaw byte and the signed 4-bit arms pitch of the state, and back.
    static int EncodeSyncYaw(float yaw);
    static float DecodeSyncYaw(int b);
    static int EncodeSyncPitch(float pitch);
    // A remote copy moves this share of the way toward the received position each frame (1 or
    // more: it jumps there as the state arrives).
    float GetSyncInterpolation() const { return m_syncInterpolation; }
    void SetSyncInterpolation(float value) { m_syncInterpolation = value; }
    // The next received position is taken at once (the copy was placed anew), and until then
    // the copy does not drift toward the old one.
    bool IsSyncSnap() const { return m_syncSnap; }
    void SetSyncSnap(bool value) { m_syncSnap = value; }
    // Each frame of a remote copy: the step toward the last received position.
    void BlendTowardSyncState();

protected:
    // The character's services (a vehicle draws its explosion's scatter from them).
    CharacterContext* m_context;
    // Where the character is headed and how it moves there, which a vehicle steers by.
    vec3 m_objectivePos;
    float m_moveSpeed = 0.0f;
    float m_objectiveYaw = 0.0f;
    float m_modelYaw = 0.0f;

private:
    // The inventory keeps the weapon index consistent with the weapon list and unlock flags, and
    // owns the reserves.
    friend class CharacterInventory;
    // A shot sets the target aside and back without restarting the aim.
    friend class CharacterShot;
    // The script rows' handlers (CharacterScript.cpp).
    struct ScriptTable;
    // The arms' knives and the record's turret weapon (the accessors above).
    GameObject* m_knife = nullptr;
    GameObject* m_knifeR = nullptr;
    GameObject* m_turretWeapon = nullptr;
    // What the HUD reads and sets through the accessors above.
    bool m_multiPlayerWeaponsAvailable = false;
    bool m_sensed = false;
    bool m_isVip = false;
    bool m_turretExitRequested = false;
    // The match's first spawn and the blinding and slowing timers (the accessors above).
    bool m_firstSpawnMP = false;
    int m_flashTimer = 0;
    int m_stunTime = 0;
    // Changed only by the character's own steps (tests set up and read some through the accessors
    // above), by topic.
    // state machine conditions:
    int m_reactRoll = 0;
    int m_reactChanceRecord = -1;
    int m_stayInCoverChance = 0;
    int m_shotAtReactChance = 0;
    int m_aimedAtReactChance = 0;
    bool m_changeCover = false;
    bool m_wantFrontCover = false;
    bool m_warpedToCover = false;
    GameObject* m_lostEnemy = nullptr;
    int m_rushRangeSq = 0;
    int m_reactChance = -1;
    int m_reactRollPeriod = -1;
    // Given by its spawn point; kept until the next respawn.
    GameObject* m_assignedEnemy = nullptr;
    // script instructions:
    bool m_noFlinchThisState = false;  // flinches ignored until the next state
    int m_rushDuration = 0;
    // line of sight and shooting on the move:
    bool m_forceMoveShoot = false;
    int m_moveShootChance = 0;
    int m_lastMoveShotTime = 0;
    // objectives and waypoints:
    bool m_obstructsNormally = false;
    GameObject* m_pathTarget = nullptr;
    int m_followDistance = 0;
    int m_roomChaseDepth = 0;
    int m_objectiveFloor = -1;
    int m_reachability = 0;
    float m_pathLength = 0.0f;
    int m_numLocalObstructors = 0;
    bool m_hasSteerPoint = false;
    GameObject* m_localObstructors[kMaxLocalObstructors] = {};
    // cover search and use:
    bool m_inCoverSpot = false, m_wasInCoverSpot = false;
    CoverZone* m_sideCovers[kMaxCoverCandidates] = {};
    int m_bestCoverPathLength = -1;
    bool m_testingCurrentCover = false;
    CoverZone* m_coverKeptAgainstTest = nullptr;  // approached firing once taken
    float m_exitCoverAngle = 0.0f;
    bool m_enteredCoverZone = false;
    int m_numSideCovers = 0;
    int m_seekCoverChance = 0;
    GameObject* m_leftCover = nullptr;
    GameObject* m_coverZone = nullptr;
    GameObject* m_forcedCover = nullptr;    // a cover-zone target
    int m_numFrontCovers = 0;
    CoverZone* m_bestCover = nullptr;
    float m_coverMaxDistSq = 0.0f;
    float m_allyCoverMaxDistSq = 0.0f;
    float m_coverMinEnemyDistSq = 0.0f;
    float m_coverEnemyRangeSq = -1.0f;
    float m_coverAllySpacingSq = 0.0f;
    bool m_advanceFiring = false;
    int m_advanceFiringChance = 0;
    int m_advanceFiringMinDistSq = 0;
    int m_advanceFiringMaxDistSq = 0;
    bool m_blindRun = false;
    int m_blindRunChance = 0;
    bool m_slideIntoCover = false;
    bool m_noSlide = false;
    bool m_faceCover = false;
    int m_playerCoverMoveState = 0;
    int m_nearPlayerDistSq = 0;
    bool m_coverButtonArmed = false;
    int m_coverSearchIndex = 0;
    int m_frontCoverChance = 0;
    // targets and aiming:
    int m_scriptTimerRecord = 0;
    int m_interestCurrentTarget = 0;
    int m_interestRunning = 0;
    int m_interestNamedTarget = 0;
    bool m_dodgeSide = false;
    int m_attackRange = 0;
    // identity:
    std::string m_namedTargetPrefix;  // the record's target name: a character to follow or watch
    std::string m_linkedObjectName;
    int m_behaviourVariantRecord = 0;
    int m_rolledChanceRecord = 0;
    bool m_respawnPending = false;
    GameObject* m_linkedObject = nullptr;
    bool m_hasSpineBone = false;
    std::vector<float> m_resistances;
    int m_behaviourVariant = 1;
    bool m_respawnFlag = false;
    GameObject* m_namedTarget = nullptr;
    bool m_rolledChance = false;
    std::string m_characterName;
    std::uint32_t m_characterFlags = 0;
    int m_faction = 0;
    std::uint32_t m_initialCharacterFlags = 0;
    // skills and shots:
    std::vector<std::uint8_t> m_skillLevels;
    int m_skillUses[2] = {-1, -1};
    float m_traceScatter[2] = {};
    float m_recoil[2] = {};
    // cover candidates and a remote player's state:
    CoverZone* m_frontCovers[kMaxCoverCandidates] = {};
    std::uint8_t m_syncState[10] = {};
    std::vector<SlaveStance> m_slaveStances;
    // hits:
    std::vector<GameObject*> m_attackers;
    bool m_spotted = false;
    int m_hits = 0;                   // hits this character dealt (IncHits)
    bool m_cantFlinchInCover = false; // a cover state refuses small hit reactions
    int m_initialWeaponLastStandChance = 0;
    bool m_wasHit = false;
    GameObject* m_lastAttackerWeapon = nullptr;
    int m_lastHitZone = -1;
    int m_flinchChance = 0;
    int m_lastStandChance = 0;
    int m_initialLastStandChance = 0;
    int m_weaponLastStandChance = 0;
    int m_weaponLastStandTimer = 0;
    int m_weaponLastStandMin = 0;
    int m_weaponLastStandMax = 0;
    int m_slowMotionTimer = 0;
    int m_difficultyHelpTimer = 0;
    bool m_difficultyHelpActive = false;
    int m_revealsOnAttack = 0;
    GameObject* m_detectedEnemy = nullptr;
    int m_kills = 0;
    int m_lastHitKindMP = 0;
    int m_flinchType = 0;
    // death:
    vec3 m_dieDirection, m_dieRotation;
    vec3 m_killCamTargetPosition;
    vec3 m_deathFallFrom;
    vec3 m_deathPosition;
    vec3 m_deathFallTo;
    vec3 m_deathLookPoint;
    bool m_hasKillCamTarget = false;
    int m_deathStamp = -1;
    GameObject* m_killCamTarget = nullptr;
    // dismemberment:
    CharacterLimbModel* m_limbModel = nullptr;
    std::unique_ptr<CharacterLimbs> m_dismemberment;
    mutable BoneNodes m_bones;
    // The limb model of the character's own scene model, when it has a modular mesh.
    std::unique_ptr<CharacterLimbModel> m_sceneLimbs;
    // equipment:
    int m_weaponSlot = 0;                   // the HUD's weapon slot, cycled on every switch
    int m_switchToWeapon = -1;
    int m_replacedWeaponIndex = -1;
    GameObject* m_preferredCover = nullptr;
    bool m_canMelee = true;
    int m_swapWeaponIndex = -1;
    GameObject* m_rocket = nullptr;
    bool m_lockThirdWeaponPending = false;
    // actions:
    FireSoundEmitters m_fireSounds;
    bool m_alternateBone = false; // cutscene animations follow "Bip02"
    bool m_isPressingTrigger = false;
    bool m_triggerReleased = true;
    int m_burstLength = 0;
    int m_burstShots = 0;
    int m_burstMin = 0;
    int m_burstMax = 0;
    int m_burstTimeLeft = 0;
    int m_burstTimeMin = 0;
    int m_burstTimeMax = 0;
    float m_recoilPitch = 0.0f;
    int m_reactRollTimer = -1;
    int m_scriptTimer = 0;
    int m_coverStayMin = -1;
    int m_coverStayMax = -1;
    int m_coverStayTimer = 0;
    float m_visibilityHalfAngle = 0.0f;
    float m_visibilityDistSq = 0.0f;
    float m_alertVisibilityDistSq = 0.0f;
    float m_hearingRangeSq = 0.0f;
    float m_aimTimeFactor = 0.0f;
    bool m_rightHand = false;
    // movement:
    bool m_movementTypeChanged = false;
    bool m_transitionStop = false;
    bool m_motionBlocked = false;     // the last animation move hit a wall
    vec3 m_campSpot;
    bool m_altPose = false;
    int m_altPoseTimer = 0;
    bool m_autoSprint = false;
    bool m_jumpingDown = false;
    int m_moveStateTime = 0;
    float m_moveAnimSpeed = 1.0f;
    bool m_previousCrouched = false;
    bool m_stanceChanged = false;
    int m_stanceChangeTimer = 0;
    bool m_slideRequested = false;
    int m_slideTime = 0;
    bool m_sprintMode = false;
    bool m_manualSprint = false;
    bool m_sprintExhausted = false;
    bool m_healthRegenSwitch = true;
    int m_sprintRampTime = kSprintRampMs;
    int m_sprintDecay = 0;
    float m_sprintBlend = 0.0f;
    float m_sprintStamina = 100.0f;
    int m_sprintCooldown = 0;
    int m_campTimer = 0;
    int m_pinnedDownReports = 0;
    bool m_canChangeStance = true;
    int m_activeCommand = -1;
    bool m_sliding = false;
    vec3 m_moveInput;
    vec3 m_moveDir;
    int m_sprintTime = 0;
    // ledges, warps and zones:
    PathTileSlot m_pathTileSlots[kPathTileSlots];
    int m_pathTileIndex = -1;
    vec3 m_jumpVelocity;
    int m_landingKind = -1;
    bool m_shouldJumpDown = false;
    int m_antiJumpZones = 0;
    int m_jammerZones = 0;
    bool m_radarJammed = false;
    float m_floorHeight = 0.0f;
    int m_roomId = -1;
    int m_jumpStartFloorY = 0;
    int m_jumpStartY = 0;
    int m_antiJumpRailingZones = 0;
    bool m_snapToFloor = true;
    GameObject* m_interactionZone = nullptr;
    bool m_interactionDone = false;
    // facing:
    int m_turnTime = 0;
    GameObject* m_lookAtHolder = nullptr;
    lumora::core::quaternion m_spineRotation;  // the spine's animated rotation under the bend
    float m_displayYawOffset = 0.0f;
    GameObject* m_displayFaceObject = nullptr;
    bool m_rotatedThisFrame = false;
    GameObject* m_turnObject = nullptr;
    bool m_faceObjective = false;
    vec3 m_steerPoint;
    bool m_soundHeard = false;
    vec3 m_soundPos;
    float m_upperBodyPitch = 0.0f;
    int m_slavePitchNibble = 0;
    float m_displayYaw = 0.0f;
    bool m_modelSynchronized = false;
    float m_turnRate = 0.0f;
    // awareness and targets:
    SpawnGroup* m_spawnGroup = nullptr;
    float m_closeShootDistance = 0.0f;
    AwarenessInfo* m_awarenessInfo = nullptr;
    GameObject* m_alarm = nullptr;
    GameObject* m_pinnedTarget = nullptr;
    bool m_pinnedRush = false;
    int m_sharedEventChance = -1;
    int m_aimCountdown = 0;
    int m_unarmedAttackRange = 0;
    int m_autoLockZoneScale = 100;
    int m_autoLockDistanceMin = 0;
    int m_autoLockDistanceMax = 0;
    int m_unarmedHitNear = 0;
    int m_unarmedHitFar = 0;
    int m_unarmedHitChanceNear = 0;
    int m_unarmedHitChanceFar = 0;
    int m_accuracyBusyTarget = 100;
    int m_accuracyVsPlayerFlag = 100;
    int m_interestDistance = 0;
    int m_interestVisible = 0;
    int m_interestPlayer = 0;
    int m_interestStanding = 0;
    int m_interestAimingAtMe = 0;
    int m_interestPlayerAimingAtMe = 0;
    int m_interestPerAlly = 0;
    int m_interestPerHumanNear = 0;
    bool m_isAimedByHud = false;
    int m_awarenessTimer = 0;
    bool m_pinnedGrenade = false;
    int m_rushChance = 0;
    int m_grenadeChance = 0;
    int m_grenade2Chance = -1;
    bool m_aimDirty = true;
    int m_satelliteTimer = 0;
    bool m_alarmed = false;
    int m_awarenessLevel = 0;
    // remote players' legs:
    int m_scriptSoundA = -1;
    int m_scriptSoundB = -1;
    int m_spawnReleaseTime = 0;
    bool m_inTakedown = false;
    // melee, kick and slide:
    GameObject* m_lastMeleeTarget = nullptr;
    int m_meleeCooldown = 500;
    GameObject* m_meleeTarget = nullptr;
    // grenades:
    int m_grabbedGrenade = -1;
    bool m_isThrowingBack = false;
    GameObject* m_incomingGrenade = nullptr;
    int m_closeThreatTime = 0;
    int m_closeThreatLimit = 0;
    int m_swapGrenadeId = -1;
    // health:
    float m_healthRegenDelay = 0.0f;
    int m_healthWarningLevel = 0;
    int m_spawnPerkTimer = 0;
    // remote players:
    bool m_weaponMoveVariant = false;
    vec3 m_lastSlavePos;
    int m_grenadeCooldown = 0;
    int m_rushTime = -1;
    int m_threatCooldown = -1;
    int m_pathHoldTimer = -1;
    int m_blindRunSide = -1;
    int m_coverSearchDelay = 0;
    Character* m_shotAtBy = nullptr;
    bool m_hasSyncState = false;
    // using turrets:
    bool m_turretAligned = false;
    GameObject* m_lastTurret = nullptr;
    vec3 m_turretExitPos;
    GameObject* m_nearTurret = nullptr;
    GameObject* m_turret = nullptr;
    // multiplayer sync state:
    float m_syncInterpolation = 1.0f;
    bool m_syncSnap = false;
    // skills, gadgets and kill chains:
    std::uint32_t m_skillMask = 0;

    GameObject* m_shootTarget = nullptr;
    int m_teamMP = -1;
    float m_health = 0.0f;
    int m_maxHealth = 0;
    int m_deathType = DEATH_NONE;
    int m_currentGrenade = 0;
    GameObject* m_heldGrenade = nullptr;
    bool m_inIronSight = false;
    bool m_hasHeadBone = false;
    bool m_crouched = false;
    bool m_inCutscene = false;
    GameObject* m_lastAttacker = nullptr;
    std::vector<GameObject*> m_weapons;
    // One flag per weapon of the list, and the count kept beside them (CharacterInventory).
    std::vector<bool> m_unlockedWeapons;
    int m_unlockedWeaponCount = 0;
    // Reserve ammunition and its capacity by ammunition type (CharacterInventory).
    int m_ammo[kAmmoTypes] = {};
    int m_maxAmmo[kAmmoTypes] = {};
    // The grenade stock and its capacity by grenade type.
    int m_grenades[kGrenadeTypes] = {};
    int m_maxGrenades[kGrenadeTypes] = {};
    int m_currentWeapon = -1;
    GameObject* m_fpArms = nullptr;
    int m_action = ACTION_NONE;
    bool m_isUsingTurret = false;

    void EndActionIf(int action)
    {
        if (m_action == action)
            m_action = ACTION_NONE;
    }
    void UpdateWarningLevel();
    // The frame's update in its steps, in the order Update runs them.
    void UpdateFrameStart(int dt, int stateType);
    void UpdateStance();
    void UpdateMotionFilter();
    void UpdateTimers(int dt, int stateType);
    // False for a remote copy nobody sees: the rest of its frame is skipped.
    bool UpdateRemoteCopyModel();
    void UpdateCamping(int dt);
    void UpdateObjectPhase(int dt);
    void UpdateMovementPhase(int dt, StateAutomat const* machine);
    void UpdateHealthPhase(int dt);
    void UpdateFacingPhase(int dt);
    void UpdateFrameEnd(int dt, vec3 const& rotationBefore);
    void UpdateStamina(int dt);
    void MarkPathTile();
    // The floor under the character from the path grids; false off the grids.
    bool RefreshFloor();
    void ClearPathTiles();
    void UpdateTimedTurn(int dt);
    void UpdateKillCamTurn();
    void ApplyDifficultyToMainHealth();
    void SetWorldSpeed(float factor);
    int WorldTimeNow() const;
    // Spawns an object of the level's metatypes with this character as parent, placed here; null
    // when the level cannot make it.
    GameObject* SpawnOwnObject(int metatype);
    // The cover and turret the character's target names.
    void TakeTargetRoles();
    // The record-backed defaults restored at every respawn.
    void RestoreInitialValues();
};
