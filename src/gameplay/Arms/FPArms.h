#pragma once
// The main character's first-person body: a game object of type 10 carrying the arms-and-hands
// model, the first-person and cutscene camera, the iron-sight camera of weapons without their
// own, and the kill camera. Every frame the rig follows its owner (or, in cutscenes and warps,
// the owner follows the rig), decides what is drawn (arms, second hand, weapon, the owner's own
// model), composes its camera from the base rotation and the effects (CameraEffects) and plays
// the owner's footsteps. It answers a few state conditions and the cutscene instructions.
//
// The rig's scene side (its model's nodes, the scene manager) is bound by BindScene; without it
// the rig keeps its place, timers and fields of view and skips what needs nodes.
#include "Arms/CameraEffects.h"
#include "Characters/Equipment/CharacterArms.h"
#include "World/Objects/GameObject.h"

#include <lumora/core/quaternion.h>
#include <lumora/core/vector2d.h>

#include <functional>

class Character;
class CharacterContext;
class CustomSceneManager;
class Weapon;

namespace lumora::scene {
class ICameraSceneNode;
class ISceneNode;
} // namespace lumora::scene

namespace Structs {
struct FPArms;
}

class FPArms : public GameObject, public CharacterArms {
public:
    static constexpr float kRespawnPitch = -0.10471976f;  // -6 degrees
    static constexpr float kDefaultFov = 0.8f;
    static constexpr int kKillCamCooldown = 80000;
    static constexpr int kKillCamStreakWindow = 5000;
    static constexpr float kKillCamMinDistance = 900.0f;
    static constexpr float kJumpWarpDistance = 1500.0f;
    static constexpr int kDefaultWarpTime = 500;
    // Sounds of the kill camera's start and zoom-out.
    static constexpr int kSoundKillCamStart = 654;
    static constexpr int kSoundKillCamEnd = 655;
    static constexpr int kPostEffectKillCam = 3;

    // The kill camera's timing: the world's custom values set by scripts, or the default.
    struct KillCamTiming {
        bool custom = false;
        float fov = 0.275f;
        int zoomIn = 200, hold = 950, zoomOut = 50;
        int speedPercent = 55;
    };
    // What the HUD tells the rig each frame (the game fills it; tests set it).
    struct HudState {
        lumora::core::vector2df reticle;  // the reticle's offset from the screen centre, pixels
        bool ironSightToggling = false;   // an iron-sight toggle is in progress
        bool toggleSecondFlag = false;
        bool cutsceneMode = false;        // set by the rig, with the flag it was entered with
        bool cutsceneHudFlag = false;
        int armourState = 0;              // set by the rig
        bool quickTimeTapped = false;     // set by the rig
        lumora::core::vector2df viewOffset;  // cleared by the rig's death view
    };

    FPArms(int type, GameObject* owner, World* world, CharacterContext* context = nullptr);
    ~FPArms() override;
    // The world's object loader makes arms rigs of type 10 records.
    static void RegisterObjectMaker();

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void LoadData(Structs::FPArms const& record);
    // The rig's model tree (its named nodes and cameras are looked up) and the scene manager
    // whose active camera the rig drives; either may be null.
    void BindScene(lumora::scene::ISceneNode* model, CustomSceneManager* scene);
    // Binds the tree of the rig's own 3D object when it has one (the game's scene layer), at
    // initialisation and whenever the model changes.
    void BindToModel();
    void Initialize() override;
    void On3dObjectChanged() override;
    void Respawn() override;
    void Update(int ms) override;
    void Synchronize3dObject() override;
    void GetDependencies(GameObject** out, int& count) override;
    int ProcessScriptInstruction(int opcode, int arg) override;
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    // An interaction state plays the owner's interaction zone's interaction.
    void SA_OnFocusGain(StateAutomat::State& state) override;

    // ---- owner ----
    Character* GetOwnerCharacter() const;
    Weapon* GetCurrentWeapon() const;
    CharacterContext& Context() const;
    // The player toggled the sight with the HUD's button and the view's blend still runs.
    bool IsIronSightToggling() const;
    HudState& Hud() { return m_hud; }

    // ---- cameras ----
    lumora::scene::ISceneNode* GetModelNode() const override { return m_model; }
    lumora::scene::ICameraSceneNode* GetCamera() const override { return m_camera; }
    lumora::scene::ICameraSceneNode* GetWeaponCamera() const override { return m_weaponCamera; }
    lumora::scene::ISceneNode* GetCameraUpNode() const override { return m_cameraUpNode; }
    bool HasCameraFocus() const override;
    void ResetCamera() override;
    void ResetAimOffset() override { m_effects.ResetSway(); }
    bool IsRightHandOnScreen() const;
    float GetFollowFloorY() const override;
    // The field of view of the rig's camera (the default without a camera).
    float GetFov() const;
    void SetFov(float fov);

    // ---- placement ----
    void ResetPitchAndSnap() override
    {
        m_pitch = 0.0f;
        SnapThisToOwner();
    }
    void SetOverlay(bool on) override;
    void SnapThisToOwner();
    void SnapToOwner() override
    {
        SnapThisToOwner();
        Synchronize3dObject();
    }
    float CrouchDrop() const override { return static_cast<float>(m_effects.CrouchOffset()); }
    void SnapOwnerToThis();
    void WarpToObject(GameObject* target, int ms, bool withRotation) override;
    void UpdateWarpTo(int ms) override;
    float GetPitch() const { return m_pitch; }
    void SetPitch(float pitch) { m_pitch = pitch; }
    // The forward offset of the rig from its owner for the pitch.
    static float ForwardOffset(float pitch);

    // ---- cutscenes ----
    void StartCutscene(bool hudFlag, bool keepState, bool motionNode);
    void EndCutscene(bool snapOwner);
    bool IsInCutscene() const override;
    // Vaulting out of cover to the front, the rig goes straight over it: the step, turned by the
    // owner's yaw, keeps only its larger horizontal part (and its height).
    bool MoveFromAnimationMotion(vec3 const& delta, int dt) override;
    using GameObject::MoveFromAnimationMotion;

    // ---- kill camera ----
    void TryStartKillCam(Character* victim, bool eligible) override;
    void StartKillCam(GameObject* target);
    void StopKillCam();
    // The dead player's view moved beside its killer when the killer's head is in sight; false
    // (nothing done) otherwise.
    bool DeathView();
    bool IsKillCamRunning() const { return m_killCamTime > 0; }
    int CameraTransitionCounter() const override { return m_killCamTime; }
    int KillCamTime() const { return m_killCamTime; }
    int KillCamCooldown() const { return m_killCamCooldown; }
    void SetKillCamCooldown(int ms) { m_killCamCooldown = ms; }
    int KillCamStreak() const { return m_killCamKillCount; }
    KillCamTiming& KillCamSettings() { return m_killCamTiming; }

    // ---- state ----
    bool IsInInteractionState() const;
    bool IsInDeadState() const;
    bool ShouldInteractWithZone() const;

    // ---- footsteps ----
    void PlayMCStepSound(float volume);
    // The owner treads silently (a skill of the game's choosing).
    bool m_ownerSilent = false;
    // The level mutes the player's steps; the device allows floor-material steps.
    bool m_stepsMuted = false;
    bool m_materialSteps = true;
    // The collision material of the first floor hit between two points, -1 for none (the game's
    // floor lookup; without one every step sounds the generic step).
    std::function<int(vec3 const& from, vec3 const& to)> m_floorMaterialProbe;
    float m_lastStepVolume = 0.0f;

    // ---- camera effects (CharacterArms) ----
    bool Shake(int type, float intensity) override;
    bool Shake(int type, float intensity, float directionDeg) override;
    void StopAllCameraShake() override { m_effects.StopAllCameraShake(); }
    void StartShootingDamping(float yawMin, float yawMax, float tiltMin, float tiltMax, int time) override
    {
        m_effects.StartShootingDamping(yawMin, yawMax, tiltMin, tiltMax, time);
    }
    void StopShootingDamping() override { m_effects.StopShootingDamping(); }
    bool IsShootingDampingActive() const override { return m_effects.IsShootingDampingActive(); }
    void StartCameraRecoil() override;
    float GetCameraRecoil() const;
    void StartJumpDownBounce() override { m_effects.StartJumpDownBounce(); }
    void StopJumpDownBounce() override { m_effects.StopJumpDownBounce(); }
    void StartSprintFOV() override;
    void StopSprintFOV() override { m_effects.StopSprintFOV(); }
    void RotationCheck(bool on) override { m_effects.RotationCheck(on, m_pitch, m_rotation.Y); }
    int GetTotalXRotation() const override { return m_effects.GetTotalXRotation(); }
    int GetTotalYRotation() const override { return m_effects.GetTotalYRotation(); }
    void AllowKillCam() override { m_killCamAllowed = true; }
    CameraEffects& Effects() { return m_effects; }
    CameraEffects const& Effects() const { return m_effects; }
    // The camera rotation of the last update (base and effects).
    lumora::core::quaternion const& CameraRotation() const { return m_cameraRotation; }

    // ---- record values ----
    int m_runStepDistance = 0, m_runStepVolume = 0;
    int m_sprintStepDistance = 0, m_sprintStepVolume = 0;
    int m_stepInterval = 0;

    // ---- state ----
    float m_pitch = kRespawnPitch;
    float m_previousPitch = 0.0f, m_previousYaw = 0.0f;
    bool m_rotationApply = false;
    bool m_handsShown = true;
    bool m_killCamAllowed = true;
    int m_killCamTime = -1;
    bool m_killCamSoundPlayed = false;
    float m_killCamSavedFov = -1.0f;
    int m_killCamLastKill = -1;
    int m_killCamKillCount = 0;
    int m_killCamCooldown = 0;
    GameObject* m_killCamTarget = nullptr;
    int m_savedWeaponSlot = -1;
    vec3 m_lastStepPosition;
    int m_stepTimer = 0;
    int m_stepMaterial = -1;
    int m_armourTimer = -1;
    float m_defaultFov = kDefaultFov;
    bool m_motionNodeOn = false;

private:
    void UpdateDrawing();
    void UpdatePlacement(int ms);
    void UpdateCameraRotation(int ms);
    void UpdateKillCam(int ms);
    void UpdateFootsteps(int ms);
    void ShowHands(bool hands, bool secondHand, bool weapon);
    CameraEffects::Sight Sight() const;
    // The camera the kill camera and the sprint view change: the weapon's in iron sight.
    lumora::scene::ICameraSceneNode* ViewCamera() const;
    // The owner holds a weapon whose reload keeps the arms drawn, and reloads it.
    bool ReloadKeepsArms() const;
    // Turns a camera node to the rotation (its target follows: cameras look at their target).
    static void AimCamera(lumora::scene::ICameraSceneNode& camera, lumora::core::quaternion const& rotation);
    int WorldTimeNow() const;
    bool InMatch() const;
    // A world point on the screen (pixels from the top left) and the viewport's size.
    bool ScreenPoint(vec3 const& world, float& x, float& y, float& w, float& h) const;
    vec3 KillCamTargetPoint() const;

    CharacterContext* m_context;
    CameraEffects m_effects;
    HudState m_hud;
    // The HUD was told of a cutscene (or kill camera) that has not ended yet.
    bool m_hudCutscene = false;
    void TellHudCutsceneStarts(bool showSkip);
    void TellHudCutsceneEnds();
    KillCamTiming m_killCamTiming;
    lumora::core::quaternion m_cameraRotation;

    // ---- scene side ----
    CustomSceneManager* m_scene = nullptr;
    lumora::scene::ISceneNode* m_model = nullptr;
    lumora::scene::ICameraSceneNode* m_camera = nullptr;
    lumora::core::quaternion m_cameraBaseRotation;
    lumora::scene::ICameraSceneNode* m_weaponCamera = nullptr;
    lumora::scene::ISceneNode* m_cameraUpNode = nullptr;
    lumora::scene::ISceneNode* m_cutsceneNode = nullptr;
    lumora::scene::ISceneNode* m_cutsceneDummy = nullptr;
    lumora::scene::ISceneNode* m_spineNode = nullptr;
    vec3 m_spineBasePosition;
    lumora::scene::ISceneNode* m_handsNode = nullptr;
    lumora::scene::ISceneNode* m_secondHandNode = nullptr;
    lumora::scene::ISceneNode* m_gunHoldNode = nullptr;
    float m_fovWithoutCamera = kDefaultFov;
};
