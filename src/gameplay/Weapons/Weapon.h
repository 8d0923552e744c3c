#pragma once
// The game object of one gun held by a character: its magazine and timed reload, the trace and
// impact cycles of its bullets, its muzzle flash, and the numbers of a shot (accuracy cone,
// recoil, AI hit chance, damage and its multipliers). The character fires; the weapon answers.
//
// A weapon keeps what it needs of its level record in LoadData, which checks the record first: a
// record that would make the weapon read past a table or use an impossible value is refused
// (logged) and the weapon keeps its previous numbers.
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "World/Objects/GameObject.h"
#include "World/States/GameObjectStateAnimId.h"

#include <lumora/core/quaternion.h>
#include <lumora/core/vector2d.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Character;
class CharacterArms;
class CharacterContext;
class CustomSceneManager;
class DataStream;
class WeaponAttachment;

namespace Structs {
struct Weapon;
}
namespace lumora::scene {
class ICameraSceneNode;
class ISceneNode;
} // namespace lumora::scene

class Weapon : public GameObject, public CharacterWeaponInfo {
public:
    enum WeaponClass {
        CLASS_PISTOL = 1,
        CLASS_ASSAULT = 2,
        CLASS_SHOTGUN = 3,
        CLASS_SUBMACHINE = 4,
        CLASS_HEAVY = 5,
        CLASS_RPG = 6,
        CLASS_SNIPER = 7,
        CLASS_TURRET = 8,
        CLASS_GRENADE_LAUNCHER = 9,
    };
    static constexpr int kStances = 4;
    static constexpr int kConeEntries = 9;
    static constexpr int kMaxPellets = 16;
    static constexpr int kAmmoTypes = 8;
    static constexpr int kMaxAttachments = 4;
    static constexpr int kRedDotFadeMs = 300;
    static constexpr int kShotgunTraces = 6;

    using ConeTable = std::array<int, kConeEntries>;

    Weapon(int type, GameObject* owner, World* world, CharacterContext* context = nullptr);
    ~Weapon() override;
    // The world's object loader makes weapons of type 11 records.
    static void RegisterObjectMaker();

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    // Keeps the record's values; false (logged, nothing changed) for a record the weapon cannot
    // use: short cone tables, more than three movement accuracies, pellets outside 1..16, an
    // ammunition type outside 0..7 or a negative magazine.
    bool LoadData(Structs::Weapon const& record);
    void Update(int ms) override;
    void Respawn() override;
    void SetOwner(Character* owner);
    Character* GetOwnerCharacter() const;

    // ---- identity ----
    int GetWeaponClass() const override { return m_weaponClass; }
    int GetWeaponId() const override { return m_weaponId; }
    std::string const& GetWeaponName() const { return m_name; }
    std::string GetWeaponClassName() const override;
    // The HUD may lock targets with a weapon whose lock-on count is 1 or more (the record's
    // homing value, which its rockets also take).
    int GetLockOnCount() const { return m_rocketHoming; }
    bool IsLockOnWeapon() const { return GetLockOnCount() >= 1; }
    bool IsPistol() const { return m_weaponClass == CLASS_PISTOL; }
    bool IsAssault() const { return m_weaponClass == CLASS_ASSAULT; }
    bool IsShotgun() const { return m_weaponClass == CLASS_SHOTGUN; }
    bool IsSubMachine() const { return m_weaponClass == CLASS_SUBMACHINE; }
    bool IsHeavy() const { return m_weaponClass == CLASS_HEAVY; }
    bool IsRPG() const override { return m_weaponClass == CLASS_RPG; }
    bool IsSniper() const { return m_weaponClass == CLASS_SNIPER; }
    bool IsTurret() const { return m_weaponClass == CLASS_TURRET; }
    bool IsGrenadeLauncher() const override { return m_weaponClass == CLASS_GRENADE_LAUNCHER; }

    // ---- the character's view ----
    int MagazineAmmo() const override { return m_ammo; }
    int AmmoType() const override { return m_ammoType; }
    bool AllowsLastStand() const override { return m_moveAnimVariant; }
    int FireMode() const override { return m_fireMode; }
    int ReloadKind() const override { return m_reloadKind; }
    bool HasMoveAnimVariant() const override { return m_moveAnimVariant; }
    bool WaitsForTriggerRelease() const override { return m_triggerReleaseCondition; }

    // ---- ammunition ----
    int GetAmmo() const { return m_ammo; }
    void SetAmmo(int ammo) { m_ammo = ammo; }
    int GetMaxAmmo() const;
    int GetAmmoType() const { return m_ammoType; }
    int GetRocketType() const { return m_rocketType; }
    int GetPellets() const { return m_pellets; }
    // Advances a timed reload; when it ends, the missing bullets come from the owner's reserve.
    void UpdateReloadTimer(int ms) override;
    void StartReloadTimer() override;
    bool IsReloadComplete() const override;
    // The local profile owns the extended magazine of this weapon's class (single player only).
    void SetExtendedMagazine(bool owned) { m_extendedMagazine = owned; }

    // ---- traces and impacts ----
    void ResetTraceCycle() { m_shotCounter = -1; }
    int GetTraceCycle() const { return m_traceCycle; }
    bool ShouldNextBulletTrace() const;
    bool ShouldNextBulletImpact() const;
    // The end points of the traces one shot draws from start along direction: one for most
    // weapons, six spread within 25 units around the point 300 units ahead for a shotgun.
    std::vector<vec3> BulletTraceEnds(vec3 const& start, vec3 const& direction) const;
    // Starts those traces in the world's tracers, flying from the muzzle (the model without
    // one) with the weapon's trace width and length; nothing without a model or tracers.
    void PlayBulletTrace(vec3 const& start, vec3 const& direction);

    // ---- attachments ----
    // Mounts in the first free slot (false when all four are taken) and respawns the part.
    bool AddAttachment(WeaponAttachment* attachment);
    // A free pooled part of the type (29 and 40 may be overridden by the record).
    bool AddAttachment(int objectType);
    void RemoveAttachment(WeaponAttachment* attachment);
    void RemoveAllAttachments();
    WeaponAttachment* GetAttachment(int slot) const;
    // The attachments stand in the weapon's room.
    void UpdateRoomAttachments() override;
    // Every mounted part takes the weapon's place and finds its room.
    void UpdateAttachmentPos();
    // The model's "attCam" dummy while a part is mounted; none otherwise.
    lumora::scene::ISceneNode* GetAttachCamNode() const { return m_attachCamNode; }
    // In a match, for a weapon not held by the local player, the loadout marks count.
    bool HasSilencer(bool loadoutOnly) const;
    // What the characters hear: the rule above with the loadout marks only where they count.
    bool HasSilencer() const override { return HasSilencer(false); }
    int AimTimeMs() const override { return m_aimTime; }
    int RecordField(int index) const override { return index == 0 || index == 1 ? m_recordFields[index] : 0; }
    // ---- checkpoint ----
    void SetMagazineAmmo(int rounds) override { m_ammo = rounds; }
    bool IsLauncher() const override { return IsRPG() || IsGrenadeLauncher(); }
    bool HasFlashHider(bool loadoutOnly) const;
    bool HasInfra() const;
    float GetIronsightFOV() const;

    // ---- the numbers of a shot ----
    int GetOwnerCharacterStance() const;
    void UpdateConeRadius(int ms);
    virtual void Turn(lumora::core::vector2df const& delta);
    virtual void Shoot();
    float GetConeRadius() const { return m_coneRadius; }
    void SetConeRadius(float radius) { m_coneRadius = radius; }
    ConeTable const& GetConeTable(int stance) const { return m_coneTables[static_cast<std::size_t>(stance & 3)]; }
    // (yaw, pitch) kick of one shot in radians.
    lumora::core::vector2df GetRecoil(bool crouched) const;
    float GetRecoilAtt() const;
    float GetIronSightRecoilAtt() const;
    float GetRecoilRecovery() const { return m_recoilRecovery; }
    float GetDistanceToTarget() const;
    float GetAccuracy() const;
    float GetAccuracyBonus() const;
    int GetDamage() const;
    int GetMCDamage() const;
    int GetMCDamageMin() const;
    float GetDamageMultiplierFromDistance(GameObject const& victim) const;
    float GetDamageMultiplierFromOrientation(GameObject const& victim) const;
    float GetHitZoneDamageScale(int zone) const;
    float GetPenetration() const { return m_penetration; }
    bool HeadshotDamageType() const { return m_headshotDamageType; }

    // Milliseconds of the first shoot animation; 1 without one (the model's animations set it
    // once their lengths are known).
    int GetShootAnimLength() const override;
    // The fire sound of the weapon's shot event (the silenced one with a silencer), taken from
    // its shoot animation's events, else from any of its animations' events; -1 without one.
    // loop, when given, says whether it is a continuous fire loop.
    int GetFireSound(bool* loop = nullptr) const;
    // ---- animations (WeaponScene.cpp): the model's "Shoot" and "Idle" animations ----
    // Resolves both tables by the animation prefix and measures the first shoot animation.
    void ResolveWeaponAnims();
    bool IsInShootAnim() const override;
    // The first shoot animation from its start at normal speed; nothing without one.
    void SwitchToShootAnim() override;
    bool IsShootAnimOver() const override;
    // The first idle animation; without one, the first frame of the shoot animation held.
    void SwitchToDefaultAnim() override;
    GameObjectStateAnimId const& ShootAnims() const { return m_shootAnims; }

    // ---- muzzle ----
    int GetMuzzleFlashTime() const { return m_muzzleFlashTime; }
    int GetMuzzleQuarter() const { return m_muzzleQuarter; }
    float GetMuzzleScale() const { return m_muzzleScale; }
    float GetMuzzleTurn() const { return m_muzzleTurn; }

    // ---- scene side (WeaponScene.cpp) ----
    // The weapon's model tree and the scene manager: finds the iron-sight camera (the model's
    // own, else the owner's arms' weapon camera for the main character), its up node, the muzzle
    // flash and light nodes, and switches the flash's lighting off. Either may be null.
    void BindScene(lumora::scene::ISceneNode* model, CustomSceneManager* scene);
    // Binds the tree of the weapon's own 3D object when it has one (the game's scene layer);
    // a weapon whose model has no tree keeps what it was bound to.
    void BindToModel();
    void Initialize() override;
    void On3dObjectChanged() override;
    void On3dObjectLost() override;
    // A shared model taken back by the pool leaves no binding to a tree that now serves another
    // object: the weapon binds the model it has now, or none.
    void KeepModelBinding();
    void UnbindModel();
    // Hung in its owner's hand, the model follows the hand: only its visibility is the object's.
    void Synchronize3dObject() override;
    lumora::scene::ISceneNode* GetModelNode() const { return m_model; }
    lumora::scene::ICameraSceneNode* GetCamera() const { return m_camera; }
    lumora::scene::ISceneNode* GetMuzzleNode() const { return m_muzzleNode; }
    // The active camera is the weapon's (iron sight).
    bool HasCameraFocus() const;
    bool IsUsingFPArmWeaponCamera() const;
    // ---- iron sight (WeaponIronSight.cpp) ----
    bool RequiresIronSight() const override { return m_alwaysIronSight; }
    bool HasIronSightDOF() const override { return m_ironSightDof; }
    bool SwitchIronSightCamera(bool enter, int ms) override;
    void MoveToLeftHandForSight(int ms);
    // The weapon whose sight is always held at the left hand's grip.
    static constexpr int kGripSightWeaponId = 17;
    // The blend times of the record: into the sight (60 ms more when above 1) and back out.
    int IronSightEnterMs() const { return m_animBlendIronSight > 1 ? m_animBlendIronSight + 60 : m_animBlendIronSight; }
    int IronSightExitMs() const { return m_animBlendHip; }
    static constexpr int kEnterSightSound = 358;
    static constexpr int kExitSightSound = 359;
    // Points the arms' weapon camera along the arms' camera with the weapon's up node.
    void UpdateAfterProcessedCamera();
    // Where bullets leave: the muzzle node, else the weapon's place.
    vec3 ComputeBulletOrigin() const;
    // Hangs the model under the node of that name in its target's model: the attach target, else
    // the owner's arms while they hold the view (weapons of other owners wait for their model).
    bool AttachToOwner(char const* node);
    bool IsAttached() const { return m_attached; }
    // The muzzle flash shown while its time runs (turned and scaled as the last shot drew it),
    // its light registered with the world for the frame; hidden on others' weapons with a flash
    // hider.
    void UpdateMuzzle();
    bool IsMuzzleLightOn() const { return m_muzzleLightOn; }
    // The sights of the player's weapon: the red dots shown in iron sight and whenever no camera
    // blend runs; entering iron sight with a thermal scope keeps its overlay opaque for 0.2 s,
    // then fades it out over 0.1 s and switches thermal vision on; leaving fades it back in
    // over 0.1 s and switches thermal vision off. A launcher's red dot fades in from 0.4 or out
    // over 0.3 s.
    void StartIronSightTransition(bool entering);
    void UpdateSights(int ms);
    bool IsInIronSightTransition() const override { return m_infraFadeTime >= 0 || m_redDotFadeTime >= 0; }
    float GetInfraOpacity() const { return m_infraOpacity; }
    // The player's weapon shows its fine level (0) once the view's zoom into the sight passes
    // the record's switch point and its coarse level (1) once the zoom out passes the other;
    // its attachments follow. Other owners' weapons keep the levels their distance gives.
    void SelectLOD(int level);
    // The model's level, else the first attachment's; -1 without levels.
    int GetLOD() const;
    lumora::scene::ISceneNode* GetRedDotNode() const { return m_redDotNode; }
    lumora::scene::ISceneNode* GetInfraNode() const { return m_infraNode; }

    // ---- match weapon settings ----
    // The length in ms of this weapon's animation prefix + suffix ("shoot_lsdb", "reload_lsdb")
    // on its model; 0 when it has none. Sender and receiver each measure their own.
    int GetSettingsAnimLength(char const* suffix) const;
    void EncodeWeaponSettings(DataStream& out, int shootAnimLength, int reloadAnimLength) const;
    // Reads the block after the weapon id and applies it. 0 when applied; MatchError::WEAPON_SETTINGS_MISMATCH
    // when the sender's animation lengths differ from ours (given); -1 when the block is short or
    // holds values the weapon cannot use (then nothing is applied).
    int DecodeWeaponSettings(DataStream& in, int shootAnimLength, int reloadAnimLength);

    // ---- values of the record ----
    int m_recordFields[2] = {0, 0};  // its first two ints as read
    float m_dampIronSightYawScale = 0.0f, m_dampYawSpeedMax = 0.0f, m_dampYawSpeedMin = 0.0f;
    int m_dampTime = 0;
    float m_dampIronSightTiltScale = 0.0f, m_dampTiltSpeedMax = 0.0f, m_dampTiltSpeedMin = 0.0f;
    int m_accuracyRunning = 100, m_accuracyWalking = 100, m_accuracyCrouched = 100;
    int m_farDistance = 0, m_nearDistance = 0, m_accuracyNear = 0, m_accuracyFar = 0;
    int m_aimTime = 0;
    int m_ammoType = 0;
    int m_pickupTypeOther = -1, m_pickupType = -1;
    std::string m_attachTargetName;
    bool m_autoAim = false;
    float m_backDamageScale = 1.0f;
    int m_traceLength = 1;
    float m_penetration = 1.0f;
    int m_traceWidth = 1;
    float m_turnPenaltyHip = 0.0f, m_turnPenaltyIronSight = 0.0f;
    int m_damageNear = 0, m_damageFar = 0;
    float m_deathImpulseScale = 1.0f;
    int m_fireMode = 0;
    bool m_armsVisibleOnReload = false, m_sightAnimVariant = false, m_armsStateFlag = false;
    int m_lockRangeHip = 0, m_lockRangeIronSight = 0;
    std::vector<float> m_hitZoneDamageScale;
    int m_rocketHoming = 0, m_rocketHoming2 = 0, m_reserved = 0;
    int m_impactCycle = 0;
    int m_ironSightBonusDamage = 0;
    float m_ironSightSway = 0.0f, m_ironSightFov = 0.0f;
    bool m_alwaysIronSight = false;
    float m_ironSightRecoil = 1.0f, m_shakeIronSightScale = 0.0f;
    bool m_ironSightDof = true;
    int m_animBlendIronSight = 0, m_animBlendHip = 0;
    bool m_moveAnimVariant = false, m_thirdWeapon = false;
    float m_lodSwitchIronSight = 0.0f, m_lodSwitchHip = 0.0f;
    int m_damage = 0, m_falloffStart = -1, m_falloffEnd = -1, m_damageMin = 0;
    int m_pellets = 1;
    int m_magazineSize = 0;
    int m_recoilYawCrouch = 0, m_recoilPitchMaxCrouch = 0, m_recoilYawStand = 0, m_recoilPitchMaxStand = 0;
    int m_maxRange = 0;
    int m_recoilPitchMinCrouch = 0, m_recoilPitchMinStand = 0;
    int m_attachmentOverride29 = -1, m_attachmentOverride40 = -1;
    vec3 m_muzzleLightColor;  // red, green, blue in 0..1
    float m_muzzleSpin = 0.0f;
    bool m_triggerReleaseCondition = false;
    int m_iconFrame = 0;
    float m_recoilRecovery = 0.0f;
    int m_reloadKind = 0, m_reloadTime = 0, m_settleTime = 0;
    int m_rocketType = -1;
    bool m_silencer = false;
    float m_movePenalty = 0.0f;
    int m_traceCycle = 1;
    bool m_headshotDamageType = true;
    int m_weaponClass = 0, m_weaponId = 0;
    std::string m_name;

    // ---- state ----
    int m_ammo = 0;
    int m_reloadTimer = 0;
    int m_shotCounter = -1;
    float m_coneRadius = 0.0f;
    int m_stillTime = 0;
    int m_muzzleFlashTime = 0;
    int m_muzzleQuarter = 0;
    float m_muzzleScale = 1.0f;  // of the muzzle's base scale
    float m_muzzleTurn = 0.0f;   // about the muzzle's X axis, radians
    bool m_ranDry = false;       // the player's last shot emptied the magazine
    int m_shootAnimLength = 1;
    std::array<ConeTable, kStances> m_coneTables{};
    std::array<WeaponAttachment*, kMaxAttachments> m_attachments{};
    bool m_attachmentSightVariant = false, m_attachmentFlashHider = false;
    bool m_loadoutSilencer = false, m_loadoutFlashHider = false;
    bool m_extendedMagazine = false;

protected:
    CharacterContext& Context() const;

private:
    CharacterArms* OwnerArms() const;
    // A part with a model hangs on the weapon's dummy named by the part's attachment node,
    // whose own children (what the part replaces) hide while it is mounted.
    void MountModel(WeaponAttachment& attachment);
    void UnmountModel(WeaponAttachment& attachment);
    bool UsesLoadout(bool loadoutOnly) const;
    int ReserveOf(Character const* holder) const;
    // The character whose reserve feeds the weapon: its owner, or the main character without one.
    Character* AmmoHolder() const;

    CharacterContext* m_context;

    // ---- scene side ----
    lumora::scene::ISceneNode* m_model = nullptr;
    CustomSceneManager* m_scene = nullptr;
    lumora::scene::ICameraSceneNode* m_camera = nullptr;
    lumora::scene::ISceneNode* m_upNode = nullptr;
    lumora::scene::ISceneNode* m_muzzleNode = nullptr;
    lumora::scene::ISceneNode* m_muzzleLightNode = nullptr;
    lumora::scene::ISceneNode* m_redDotNode = nullptr;
    lumora::scene::ISceneNode* m_redDotNode2 = nullptr;
    lumora::scene::ISceneNode* m_launcherRedDotNode = nullptr;
    lumora::scene::ISceneNode* m_infraNode = nullptr;
    lumora::scene::ISceneNode* m_attachCamNode = nullptr;
    int m_infraFadeTime = -1;  // ms into the fade, -1 idle
    int m_redDotFadeTime = -1;
    bool m_ironSightEntering = false;
    float m_infraOpacity = 0.0f;
    float m_launcherRedDotAlpha = 0.0f;
    lumora::core::quaternion m_muzzleBaseRotation;
    vec3 m_muzzleBaseScale;
    GameObject* m_attachTarget = nullptr;  // found by m_attachTargetName
    bool m_attached = false;
    bool m_muzzleLightOn = false;
    bool m_boundToModel = false;  // bound to its own 3D object's tree by BindToModel
    GameObjectStateAnimId m_shootAnims, m_idleAnims;
};
