/*
 * Runs the first-person rig: keeps it and its owner character in step, shows or hides the hands,
 * turns the cameras, and handles cutscenes, the kill camera, scripted instructions and the
 * player's footsteps. BindScene caches the model's nodes, and Update then works through drawing,
 * placement, camera rotation, field of view and footsteps in that order. Placement has a leader:
 * the owner leads in normal play, while the rig leads in most cutscene frames, when attached and
 * when warped. The kill camera borrows cutscene state and the field of view, so its start and stop
 * must stay paired. Synchronize3dObject finally writes the rotation to the model.
 */
#include "Arms/FPArms.h"

#include "Arms/ArmsOpcodes.h"
#include "Characters/Character.h"
#include "Characters/CharacterConditionIds.h"
#include "Characters/CharacterOpcodes.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/AngleFunctions.h"
#include "Level/WorldQueries.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneNodeSearch.h"
#include "Scene/Objects/SceneObject.h"
#include "Vehicles/Vehicle.h"
#include "Weapons/Weapon.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/States/InteractionState.h"
#include "World/States/ObjectOpcodes.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/ObjectConditionSet.h"
#include "World/GameplayHud.h"
#include "World/World.h"
#include "World/WorldScene.h"
#include "World/Zones/InteractionZone.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <cmath>

using lumora::scene::ICameraSceneNode;
using lumora::scene::ISceneNode;

namespace {

ISceneNode* FindNode(ISceneNode* root, char const* name)
{
    return SceneObject::FindNodeByNameInThisLSDBOnly(root, name);
}

// Accepts null because the nodes are looked up by name and a model may lack some of them.
void ShowNode(ISceneNode* node, bool on)
{
    if (node)
        node->setVisible(on);
}

// The offset (a, 0, b) turned by yaw.
GameObject::vec3 Turned(float a, float b, float yaw)
{
    // At a yaw of 90 degrees the offset (a, 0, b) becomes (-b, 0, a); the height is left to the
    // caller.
    return {a * std::cos(yaw) - b * std::sin(yaw), 0.0f, a * std::sin(yaw) + b * std::cos(yaw)};
}

} // namespace

// The effects are bound once, here, to the given context or the default one. Context() looks again
// at each call, so it can still find the owner's context when none was passed.
FPArms::FPArms(int type, GameObject* owner, World* world, CharacterContext* context)
    : GameObject(type, owner, world), m_context(context), m_effects(context ? *context : CharacterContext::Default())
{
}

FPArms::~FPArms() = default;

void FPArms::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypeFPArms, [](int type, GameObject* parent, World* world) -> GameObject* {
        // A parent that is not a character gives a null context, and Context() then falls back to
        // its own lookup.
        auto* owner = Character::Cast(parent);
        return new FPArms(type, parent, world, owner ? &owner->Context() : nullptr);
    });
}

bool FPArms::IsIronSightToggling() const
{
    return m_hud.ironSightToggling || Context().ironSightToggle;
}

CharacterContext& FPArms::Context() const
{
    if (m_context)
        return *m_context;
    if (Character* owner = GetOwnerCharacter())
        return owner->Context();
    return CharacterContext::Default();
}

Character* FPArms::GetOwnerCharacter() const
{
    return Character::Cast(m_owner);
}

Weapon* FPArms::GetCurrentWeapon() const
{
    Character* owner = GetOwnerCharacter();
    return owner ? dynamic_cast<Weapon*>(owner->GetCurrentWeapon()) : nullptr;
}

int FPArms::WorldTimeNow() const
{
    return m_world ? m_world->GetTime() : 0;
}

bool FPArms::InMatch() const
{
    return Context().inMatch || (m_world && m_world->IsMultiplayer());
}

// ---- loading ----

void FPArms::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The typed pointer is taken before the move, which empties the record variable. Its use
    // afterwards relies on the base class keeping the record it was handed.
    auto const* arms = dynamic_cast<Structs::FPArms const*>(record.get());
    GameObject::Load(std::move(record));
    if (arms)
        LoadData(*arms);
}

void FPArms::LoadData(Structs::FPArms const& r)
{
    // A record value of 30 gives a scale of 0.7, so type 0 shakes lose 30 percent of their
    // amplitude.
    m_effects.SetHitShakeScale(static_cast<float>(100 - r.values[0]) / 100.0f);
    m_runStepDistance = r.values[1];
    m_runStepVolume = r.values[2];
    m_sprintStepDistance = r.values[3];
    m_sprintStepVolume = r.values[4];
    m_stepInterval = r.values[5];
}

void FPArms::BindScene(ISceneNode* model, CustomSceneManager* scene)
{
    // Runs at initialisation and again when the 3D object changes, so the cached node pointers are
    // replaced together; one left out would still point into the former model.
    m_model = model;
    m_scene = scene;
    m_cutsceneNode = FindNode(model, "FPSCamCutscene");
    m_cutsceneDummy = FindNode(model, "FPSCamCutscene_Dummy");
    m_camera = FirstCameraIn(m_cutsceneNode);
    if (m_camera) {
        if (scene) {
            m_camera->setNearValue(scene->GetNearClip());
            m_camera->setFarValue(scene->GetFarClip());
        }
        // The rotation the camera was loaded with. UpdateCameraRotation starts from it each frame,
        // so the effects do not pile up from one frame to the next.
        m_cameraBaseRotation = m_camera->getRotation();
    }
    m_cameraUpNode = FindNode(model, "UpVector");
    m_weaponCamera = FirstCameraIn(FindNode(model, "FPSCamWeapon"));
    if (m_weaponCamera && scene) {
        m_weaponCamera->setNearValue(scene->GetNearClip());
        m_weaponCamera->setFarValue(scene->GetFarClip());
    }
    m_spineNode = FindNode(model, "Bip01_Spine");
    // Kept as the fixed origin for the crouch offset, which UpdatePlacement adds to it anew each
    // frame.
    if (m_spineNode)
        m_spineBasePosition = m_spineNode->getPosition();
    m_handsNode = FindNode(model, "fp_hands");
    m_secondHandNode = FindNode(model, "fp_hands_02");
    m_gunHoldNode = FindNode(model, "HandGunHold");
    // Drawn over the level, unless a cutscene shows the arms in the world.
    Character* owner = GetOwnerCharacter();
    SetOverlay(!(owner && owner->IsInCutscene()));
}

void FPArms::BindToModel()
{
    LevelSceneObject* model = Get3DObject();
    lumora::scene::ISceneNode* root = model ? model->GetSceneNode() : nullptr;
    if (root)
        BindScene(root, m_world ? m_world->GetScene().GetSceneManager() : nullptr);
}

void FPArms::Initialize()
{
    GameObject::Initialize();
    BindToModel();
}

void FPArms::On3dObjectChanged()
{
    GameObject::On3dObjectChanged();
    BindToModel();
}

void FPArms::GetDependencies(GameObject** out, int& count)
{
    // count carries the room in the array on entry and the number written on return. Null entries
    // are skipped, and those beyond the room are dropped without notice.
    int const room = count;
    count = 0;
    Character* owner = GetOwnerCharacter();
    if (!owner)
        return;
    auto put = [&](GameObject* o) {
        if (o && count < room)
            out[count++] = o;
    };
    for (GameObject* w : owner->GetWeapons())
        put(w);
    put(owner->GetTurretWeapon());
}

void FPArms::Respawn()
{
    GameObject::Respawn();
    SetFov(m_defaultFov);
    m_killCamTime = 0;
    // Starting with a full cooldown lowers the chance of a kill camera soon after a respawn; the
    // last kill time of -1 makes the next kill open a new streak.
    m_killCamCooldown = kKillCamCooldown;
    m_killCamKillCount = 0;
    m_killCamLastKill = -1;
    m_effects.ResetSprintFOV();
    m_armourTimer = -1;
    m_pitch = kRespawnPitch;
}

// ---- cameras ----

float FPArms::GetFov() const
{
    return m_camera ? m_camera->getFOV() : m_fovWithoutCamera;
}

void FPArms::SetFov(float fov)
{
    // Remembered as well, so that GetFov has an answer while no camera is bound.
    m_fovWithoutCamera = fov;
    if (m_camera)
        m_camera->setFOV(fov);
}

bool FPArms::HasCameraFocus() const
{
    if (!m_scene)
        return true;  // without a scene the rig is the only view there is
    Weapon const* weapon = GetCurrentWeapon();
    // The weapon may hold the focus with its own camera, and that still counts as the first-person
    // view.
    return (weapon && weapon->HasCameraFocus()) || m_scene->getActiveCamera().get() == m_camera;
}

void FPArms::ResetCamera()
{
    if (m_scene && m_scene->getActiveCamera())
        AimCamera(*m_scene->getActiveCamera(), m_cameraBaseRotation);
}

bool FPArms::IsRightHandOnScreen() const
{
    if (!m_gunHoldNode || !m_scene || !m_scene->getActiveCamera())
        return false;
    // Brought up to date first, because the screen test reads the absolute position.
    m_gunHoldNode->updateAbsolutePosition(false);
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    if (!ScreenPoint(m_gunHoldNode->getAbsolutePosition(), x, y, w, h))
        return false;
    // A tenth of the screen is allowed on each side: at a width of 1000 an x from -100 to 1100
    // passes, so the hand does not vanish right at the edge.
    return x >= -0.1f * w && x <= 1.1f * w && y >= -0.1f * h && y <= 1.1f * h;
}

void FPArms::SetOverlay(bool on)
{
    if (m_model)
        SceneObject::EnableGameData(m_model, SceneObject::k_gameDataOverlay, on);
}

float FPArms::GetFollowFloorY() const
{
    Character* owner = GetOwnerCharacter();
    float y = m_position.Y;
    // The offset is zero or negative, so subtracting it undoes the lowering done in
    // SnapThisToOwner: a rig at 50 with offset -50 gives 100.
    if (owner && owner->IsCrouched())
        y -= static_cast<float>(m_effects.CrouchOffset());
    return y;
}

bool FPArms::ScreenPoint(vec3 const& world, float& x, float& y, float& w, float& h) const
{
    if (!m_scene || !m_scene->getActiveCamera() || !m_scene->getVideoDriver())
        return false;
    lumora::video::IRenderTarget const* target = m_scene->getVideoDriver()->getCurrentRenderTarget();
    if (!target)
        return false;
    w = static_cast<float>(target->getViewport().getWidth());
    h = static_cast<float>(target->getViewport().getHeight());
    lumora::core::vector2df const at = m_scene->GetScreenPosition(world, false);
    // The scene's answer of (-1, -1) is taken as no screen position, and x and y are then left
    // untouched.
    if (at.X == -1.0f && at.Y == -1.0f)
        return false;
    x = at.X;
    y = at.Y;
    return true;
}

GameObject::vec3 FPArms::KillCamTargetPoint() const
{
    // A character's head, else the object's body.
    if (Character const* c = Character::Cast(m_killCamTarget))
        return c->GetHeadPosition();
    return m_killCamTarget ? m_killCamTarget->GetPosition() : vec3();
}

void FPArms::AimCamera(ICameraSceneNode& camera, lumora::core::quaternion const& rotation)
{
    // The order matters: the forward and up axes are read from the absolute matrix, which shows
    // the new rotation only after the update.
    camera.setRotation(rotation);
    camera.updateAbsolutePosition(false);
    // Cameras look at their target: put it ahead along the turned forward axis.
    lumora::core::matrix4 const& m = camera.getAbsoluteTransformation();
    float const* e = m.pointer();
    lumora::core::vector3df const forward(e[8], e[9], e[10]);
    lumora::core::vector3df const up(e[4], e[5], e[6]);
    camera.setTarget(camera.getAbsolutePosition() + forward * 100.0f);
    camera.setUpVector(up);
}

// ---- update ----

void FPArms::Update(int ms)
{
    GameObject::Update(ms);
    // Cleared each frame and set again by UpdatePlacement in the cases where the rig's angles
    // should reach the model; Synchronize3dObject reads it.
    m_rotationApply = false;
    Character* owner = GetOwnerCharacter();

    // Above zero the timer is running and -1 means idle, so the armour is put on once, in the
    // frame the timer runs out.
    if (m_armourTimer > 0) {
        m_armourTimer -= ms;
        if (m_armourTimer <= 0) {
            m_armourTimer = -1;
            m_hud.armourState = 101;
            if (m_context)
                m_context->WearNextArmor();
        }
    }

    // Comes before the placement, because SnapThisToOwner adds this frame's crouch offset to the
    // height.
    if (owner)
        m_effects.UpdateCrouchOffset(ms, owner->IsSliding(), owner->IsCrouched(), owner->IsSprinting());
    UpdateDrawing();
    UpdatePlacement(ms);
    m_killCamCooldown = std::max(m_killCamCooldown - ms, 0);
    UpdateCameraRotation(ms);
    m_effects.UpdateRotationCheck(m_pitch, m_rotation.Y);
    // Both the kill camera and the sprint transition set the field of view, so one of them runs
    // per frame. The sprint clock stands still meanwhile.
    if (m_killCamTime > 0) {
        UpdateKillCam(ms);
    } else {
        float fov = 0.0f;
        if (m_effects.UpdateSprintFOV(ms, fov))
            SetFov(fov);
    }
    // Stored after the placement has used the old values; storing them earlier would make the sway
    // input zero.
    m_previousPitch = m_pitch;
    m_previousYaw = m_rotation.Y;
    // UpdateFootsteps uses the owner without a null check and depends on this test.
    if (owner && owner->IsMain())
        UpdateFootsteps(ms);
}

bool FPArms::ReloadKeepsArms() const
{
    Character* owner = GetOwnerCharacter();
    Weapon* weapon = GetCurrentWeapon();
    return owner && weapon && owner->IsPerformingAction_Reload() && weapon->m_armsVisibleOnReload;
}

void FPArms::ShowHands(bool hands, bool secondHand, bool weapon)
{
    ShowNode(m_handsNode, hands);
    m_handsShown = hands;
    ShowNode(m_secondHandNode, secondHand);
    if (Weapon* w = GetCurrentWeapon())
        w->SetVisible(weapon);
}

void FPArms::UpdateDrawing()
{
    Character* owner = GetOwnerCharacter();
    if (!owner)
        return;
    // At a turret both the rig and the body are hidden, except while the grabbing action still
    // plays and needs the hands.
    if (owner->GetTurretWeapon() && owner->GetCurrentWeapon() == owner->GetTurretWeapon() &&
        owner->CurrentAction() != Character::ACTION_GRAB_TURRET) {
        SetVisible(false);
        owner->SetVisible(false);
        return;
    }
    // Another camera has the view, so the owner's body is shown in place of the rig.
    if (!HasCameraFocus()) {
        SetVisible(false);
        owner->SetVisible(true);
        return;
    }
    bool const knife = (owner->GetKnife() && (owner->GetKnife()->m_flags & VISIBLE)) ||
                       (owner->GetKnifeR() && (owner->GetKnifeR()->m_flags & VISIBLE));
    bool const reloadKeeps = ReloadKeepsArms();
    // The hands are wanted when there is something for them to do: a reload that keeps them, an
    // unlocked weapon, a cutscene or a visible knife.
    bool const needed = reloadKeeps || owner->UnlockedWeaponCount() > 0 || owner->IsInCutscene() || knife;
    if (needed) {
        SetVisible(true);
        // The second hand is drawn when the gun hold is near the screen, and without that test in
        // cutscenes and during a reload that keeps the arms.
        bool const second = IsRightHandOnScreen() || owner->IsInCutscene() || reloadKeeps;
        ShowHands(true, second, true);
        if (m_killCamTime > 0)
            ShowHands(false, false, false);
    } else {
        ShowHands(false, false, false);
    }
    owner->SetVisible(false);
}

float FPArms::ForwardOffset(float pitch)
{
    // At pitch 0 this is -23.9 and at a pitch of 90 degrees 61.8, so the rig shifts along the
    // facing direction as the view tilts.
    return 61.8f * std::sin(pitch) - 23.9f * std::cos(pitch);
}

void FPArms::SnapThisToOwner()
{
    Character* owner = GetOwnerCharacter();
    if (!owner)
        return;
    float const yaw = owner->m_rotation.Y;
    if (owner->IsInCutscene())
        m_position = owner->GetPosition();
    else
        m_position = owner->GetPosition() + Turned(-5.0f, ForwardOffset(m_pitch), yaw);
    m_floor = owner->m_floor;
    // An owner who follows an object, or has no floor below (a negative distance), keeps the
    // height taken from its own position.
    if (!owner->m_followObject && owner->SnapsToFloor() && m_floor.m_distance >= 0.0f)
        m_position.Y = m_floor.m_position.Y;
    // Added after the floor height, which would otherwise overwrite it.
    m_position.Y += static_cast<float>(m_effects.CrouchOffset());
    m_rotation.Y = yaw;
    m_status |= DIRTY;
}

void FPArms::SnapOwnerToThis()
{
    Character* owner = GetOwnerCharacter();
    if (!owner)
        return;
    // The owner stands behind the rig, on the rig's floor, facing its way.
    owner->SnapToFPArm(Turned(4.7f, ForwardOffset(m_pitch), owner->m_rotation.Y));
}

void FPArms::UpdatePlacement(int ms)
{
    Character* owner = GetOwnerCharacter();
    if (!owner)
        return;
    if (owner->IsInCutscene()) {
        // In a cutscene the kill camera leaves the owner where it is and turns the rig, instead of
        // letting the rig move the owner.
        if (m_killCamTime > 0) {
            // Keep the victim in the middle of the view.
            float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
            if (m_killCamTarget && ScreenPoint(KillCamTargetPoint(), x, y, w, h)) {
                // A victim 100 pixels right of the middle turns the yaw by 0.01 radians. The step
                // is per frame, so the view drifts toward the target and does not snap to it.
                m_rotation.Y += (x - 0.5f * w) / 10000.0f;
                m_pitch -= (y - 0.5f * h) / 10000.0f;
            }
            // The model turns by the rig's pitch as well as its yaw.
            m_rotation.X = m_pitch;
            m_position = owner->GetPosition();
            m_rotationApply = true;
        } else {
            // Here the rig's movement is the one that counts and the owner is carried along.
            // m_rotationApply stays false, so Synchronize3dObject does not write the rig's angles.
            SnapOwnerToThis();
            if (owner->GetActiveCommand() == 7) {
                m_rotation.X = m_pitch;
                // The spine follows the reticle as in play, without sway.
                float const yawTurn = m_hud.reticle.X * 3e-4f, pitchTurn = m_hud.reticle.Y * -3e-4f;
                if (m_spineNode)
                    m_spineNode->setRotation(lumora::core::quaternion(-pitchTurn, -yawTurn, 0.0f));
            }
        }
        return;
    }
    // When attached, the position comes from the attachment and the owner follows it, though the
    // yaw is still the owner's.
    if (m_attachObject) {
        m_rotation.Y = owner->m_rotation.Y;
        SnapOwnerToThis();
    } else {
        SnapThisToOwner();
    }
    m_rotation.X = m_pitch;
    m_rotation.Z = 0.0f;
    m_rotationApply = true;

    Weapon* weapon = GetCurrentWeapon();
    // Includes the weapon test because the weapon is read through this flag below; in.ironSight
    // carries the owner's state alone.
    bool const ironSight = owner->IsInIronSight() && weapon;
    CameraEffects::SpineInput in;
    // A plain difference, which can jump by a full circle where the yaw wraps; UpdateSpine takes
    // care of that.
    in.yawChange = m_rotation.Y - m_previousYaw;
    in.pitchChange = m_pitch - m_previousPitch;
    in.sway = ironSight ? weapon->m_ironSightSway : 1.0f;
    in.ironSight = owner->IsInIronSight();
    in.sniperInIronSight = ironSight && weapon->IsSniper();
    in.reticle = m_hud.reticle;
    in.toggling = IsIronSightToggling();
    in.toggleSecondFlag = m_hud.toggleSecondFlag;
    CameraEffects::SpineOffset const spine = m_effects.UpdateSpine(ms, in);
    if (m_spineNode) {
        m_spineNode->setPosition(m_spineBasePosition + spine.move);
        m_spineNode->setRotation(lumora::core::quaternion(-spine.pitchTurn, -spine.yawTurn, 0.0f));
    }
}

CameraEffects::Sight FPArms::Sight() const
{
    CameraEffects::Sight sight;
    Character* owner = GetOwnerCharacter();
    Weapon* weapon = GetCurrentWeapon();
    sight.ironSight = owner && owner->IsInIronSight();
    sight.hasWeapon = weapon != nullptr;
    sight.weaponShakeScale = weapon ? weapon->m_shakeIronSightScale : 1.0f;
    return sight;
}

void FPArms::UpdateCameraRotation(int ms)
{
    Character* owner = GetOwnerCharacter();
    bool const inAir = owner && owner->IsJumpingDown();
    // The three effects advance even when no camera is bound, so their clocks keep running and end
    // on time.
    lumora::core::quaternion const shake = m_effects.UpdateShake(ms);
    float const bounce = m_effects.UpdateJumpDownBounce(ms, inAir);
    lumora::core::quaternion const damping = m_effects.UpdateShootingDamping(ms);
    // Base first, then each effect on top of what came before.
    m_cameraRotation = m_cameraBaseRotation * shake * lumora::core::quaternion(bounce, 0.0f, 0.0f) * damping;
    // The active camera may be another one, such as the weapon's. It gets the same rotation, and
    // the comparison avoids aiming the rig's own camera twice.
    if (m_scene && m_scene->getActiveCamera() && m_scene->getActiveCamera().get() != m_camera)
        AimCamera(*m_scene->getActiveCamera(), m_cameraRotation);
    if (m_camera)
        AimCamera(*m_camera, m_cameraRotation);
}

void FPArms::Synchronize3dObject()
{
    GameObject::Synchronize3dObject();
    // The game's angles turn the other way round from the engine's.
    if (m_rotationApply && m_model)
        m_model->setRotation(lumora::core::quaternion(-m_rotation.X, -m_rotation.Y, -m_rotation.Z));
}

// ---- placement ----

void FPArms::WarpToObject(GameObject* target, int ms, bool withRotation)
{
    if (!target)
        return;
    vec3 const to = target->GetPosition();
    // Squared distances are compared, which spares a square root; a target exactly at the limit
    // still glides.
    if (to.getDistanceFromSQ(m_position) > kJumpWarpDistance * kJumpWarpDistance) {
        // Too far to glide: jump there at once.
        m_position = to;
        m_rotation = target->GetRotation();
        // The floor is looked up at the new place before snapping to it, and the owner is moved
        // last so that it follows the final position.
        UpdateFloor(false);
        SnapOnFloor(true);
        m_pitch = 0.0f;
        SnapOwnerToThis();
        if (m_scene)
            m_scene->ResetCameraRoom();
        m_status |= DIRTY;
        return;
    }
    // A time of 0 stands for the default glide time, not for an instant move.
    GameObject::WarpToObject(target, ms == 0 ? kDefaultWarpTime : ms, withRotation);
}

void FPArms::UpdateWarpTo(int ms)
{
    GameObject::UpdateWarpTo(ms);
    // The owner is brought along at each step of the glide, so it does not stay behind at the old
    // place.
    SnapOwnerToThis();
}

// ---- cutscenes ----

void FPArms::StartCutscene(bool hudFlag, bool keepState, bool motionNode)
{
    // Has to come before the cutscene marks are set: outside a match StopKillCam calls
    // EndCutscene, which would clear them again.
    if (!keepState && m_killCamTime > 0)
        StopKillCam();
    m_pitch = 0.0f;
    m_rotation.X = m_rotation.Z = 0.0f;
    m_motionNodeOn = motionNode;
    Character* owner = GetOwnerCharacter();
    if (owner) {
        // Cover is left before standing up. With keepState the crouch, the iron sight and a
        // running kill camera are left as they are.
        if (!keepState && owner->IsCrouched()) {
            owner->DropCoverForCutscene();
            owner->Stand();
        }
        owner->CancelAction_Reload();
        owner->ResetSlide();
        // Remembered for the RESTORE_CUTSCENE_WEAPON instruction, which switches back to this
        // slot.
        m_savedWeaponSlot = owner->GetCurrentWeaponIndex();
        if (!keepState)
            owner->ExitIronSight(-1);
    }
    // The HUD is told before the owner is marked: a cutscene over a running one ends that one.
    m_hud.cutsceneMode = true;
    m_hud.cutsceneHudFlag = hudFlag;
    TellHudCutsceneStarts(hudFlag);
    if (owner)
        owner->SetInCutscene(true);
    m_effects.StopShootingDamping();
}

void FPArms::TellHudCutsceneStarts(bool showSkip)
{
    m_hudCutscene = true;
    if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
        hud->OnStartCutscene(showSkip);
}

void FPArms::EndCutscene(bool snapOwner)
{
    m_motionNodeOn = false;
    Character* owner = GetOwnerCharacter();
    if (owner && owner->IsInCutscene()) {
        // The owner is snapped while still marked as in the cutscene, so it goes on from where the
        // rig ended.
        if (snapOwner)
            SnapOwnerToThis();
        owner->SetInCutscene(false);
        owner->EndAction();
        owner->SetFollowObject(owner->m_followObject, static_cast<int>(owner->m_followYawRatio));
    }
    ShowNode(m_cutsceneNode, true);
    m_hud.cutsceneMode = false;
    TellHudCutsceneEnds();
}

void FPArms::TellHudCutsceneEnds()
{
    // Only a HUD told of a start is told of the end (a kill camera ends as a cutscene).
    if (m_hudCutscene) {
        m_hudCutscene = false;
        if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
            hud->OnEndCutscene();
    }
}

bool FPArms::IsInCutscene() const
{
    Character* owner = GetOwnerCharacter();
    if (owner && owner->IsInCutscene())
        return true;
    // Also counts as a cutscene while the model plays animation 2 or a kill camera runs, even if
    // the owner is not marked.
    LevelSceneObject* model = Get3DObject();
    return (model && model->GetCurrentAnim() == 2) || m_killCamTime > 0;
}

bool FPArms::MoveFromAnimationMotion(vec3 const& delta, int dt)
{
    Character* owner = GetOwnerCharacter();
    if (!owner || owner->GetActiveCommand() != 7 || (delta.X == 0.0f && delta.Y == 0.0f && delta.Z == 0.0f))
        return GameObject::MoveFromAnimationMotion(delta, dt);
    vec3 const turned = TurnedByYaw(delta, owner->m_rotation.Y);
    // Just the larger horizontal part is kept: a turned motion of (3, 1, -2) moves the rig by (3,
    // 1, 0). Equal parts go to X.
    if (std::fabs(turned.X) >= std::fabs(turned.Z))
        m_position += vec3(turned.X, delta.Y, 0.0f);
    else
        m_position += vec3(0.0f, delta.Y, turned.Z);
    return true;
}

// ---- kill camera ----

void FPArms::TryStartKillCam(Character* victim, bool eligible)
{
    if (InMatch() || !victim || !victim->HasHeadBone() || IsIronSightToggling())
        return;
    int const now = WorldTimeNow();
    // Counted before the streak test, which sets it back to 1 for a first kill. Two kills within
    // the window thus give 2, the least that can start the camera.
    ++m_killCamKillCount;
    bool const restart = m_killCamLastKill < 0 || now - m_killCamLastKill > kKillCamStreakWindow;
    // The kill that restarts a streak is its first: its time counts for the next one.
    m_killCamLastKill = now;
    if (restart) {
        m_killCamKillCount = 1;
        return;
    }
    Weapon* weapon = GetCurrentWeapon();
    if ((weapon && weapon->IsSniper()) || !eligible || m_killCamKillCount < 2)
        return;
    Character* owner = GetOwnerCharacter();
    if (owner && victim->GetPosition().getDistanceFromSQ(owner->GetPosition()) < kKillCamMinDistance * kKillCamMinDistance)
        return;
    int const c = m_killCamCooldown;
    // Works out to 100 - c / 400: a spent cooldown gives 100, 20000 ms left gives 50, and 40000 ms
    // or more gives 0 or less.
    int const chance = static_cast<int>(-100.0f * static_cast<float>(c) / 80000.0f +
                                        (8000000.0f - 100.0f * static_cast<float>(c)) / 80000.0f);
    if (chance >= Context().Percent() && m_killCamAllowed) {
        if (owner)
            owner->SwitchSprintMode(false);
        // Cleared before the start, so that timing left by a script is not used for this camera.
        m_killCamTiming.custom = false;
        StartKillCam(victim);
    }
}

void FPArms::StartKillCam(GameObject* target)
{
    Context().PlaySound(kSoundKillCamStart, false);
    m_killCamTarget = target;
    Character* owner = GetOwnerCharacter();
    Weapon* weapon = GetCurrentWeapon();
    bool const ironSight = owner && owner->IsInIronSight() && weapon;
    // In iron sight the weapon's own value is saved, because StopKillCam gives the view back to
    // the weapon's camera when it has one.
    m_killCamSavedFov = ironSight ? weapon->GetIronsightFOV() : GetFov();
    float speed = 0.55f;
    if (m_killCamTiming.custom) {
        m_killCamTime = m_killCamTiming.zoomIn + m_killCamTiming.hold + m_killCamTiming.zoomOut;
        speed = static_cast<float>(m_killCamTiming.speedPercent) / 100.0f;
    } else {
        KillCamTiming const standard;
        m_killCamTime = standard.zoomIn + standard.hold + standard.zoomOut;
    }
    m_killCamSoundPlayed = false;
    if (m_world) {
        WorldQueries(*m_world).SetSpeedFactor(speed);
        m_world->GetLevelStats().IncKillCams(InMatch());
    }
    // A sniper's kill camera outside a match is run as a cutscene: the owner is marked below, and
    // UpdatePlacement then turns the rig toward the victim.
    if (!InMatch() && weapon && weapon->IsSniper()) {
        Context().StopPostEffect();
        m_hud.cutsceneMode = true;
    }
    // The kill camera shows the cutscene's bars, without a skip.
    TellHudCutsceneStarts(false);
    if (!InMatch() && weapon && weapon->IsSniper() && owner)
        owner->SetInCutscene(true);
    if (m_scene)
        m_scene->SetCameraAttached(false);
    Context().StartPostEffect(kPostEffectKillCam);
}

void FPArms::UpdateKillCam(int ms)
{
    m_killCamTime -= ms;
    Character* owner = GetOwnerCharacter();
    Weapon* weapon = GetCurrentWeapon();
    bool const ironSight = owner && owner->IsInIronSight() && weapon;
    KillCamTiming timing = m_killCamTiming;
    if (!timing.custom) {
        timing = KillCamTiming();
        timing.fov = ironSight ? 0.115f : 0.275f;
    }
    float const saved = m_killCamSavedFov;
    float fov = timing.fov;
    int const t = m_killCamTime;
    // The time left counts down through three phases. With 200, 500 and 300 ms the zoom in lasts
    // until 800 is left, the hold until 300 and the zoom out to 0; at 900 the view is halfway in.
    if (t > timing.hold + timing.zoomOut) {
        int const elapsed = timing.zoomIn + timing.hold + timing.zoomOut - t;
        float const share = timing.zoomIn > 0 ? static_cast<float>(elapsed) / static_cast<float>(timing.zoomIn) : 1.0f;
        fov = saved + (timing.fov - saved) * share;
    } else if (t <= timing.zoomOut) {
        // The flag makes the closing sound play once, in the first frame of the zoom out.
        if (!m_killCamSoundPlayed) {
            Context().PlaySound(kSoundKillCamEnd, false);
            m_killCamSoundPlayed = true;
        }
        // Limiting the time to zero makes a frame that overshoots the end land exactly on the
        // saved view.
        float const share = timing.zoomOut > 0 ? static_cast<float>(std::max(t, 0)) / static_cast<float>(timing.zoomOut) : 0.0f;
        fov = saved + (timing.fov - saved) * share;
    }
    ICameraSceneNode* camera = ViewCamera();
    if (camera && camera != m_camera)
        camera->setFOV(fov);
    else
        SetFov(fov);
    // Comes before the end test, because StopKillCam shows the hands again and must have the last
    // word.
    ShowHands(false, false, false);
    if (m_killCamTime <= 0)
        StopKillCam();
}

ICameraSceneNode* FPArms::ViewCamera() const
{
    Character* owner = GetOwnerCharacter();
    Weapon* weapon = GetCurrentWeapon();
    // In iron sight the weapon's camera carries the view if it has one; otherwise the rig's camera
    // is given, which may be null.
    if (owner && owner->IsInIronSight() && weapon && weapon->GetCamera())
        return weapon->GetCamera();
    return m_camera;
}

void FPArms::StopKillCam()
{
    m_killCamTime = 0;
    // A value of zero or less means no view was saved; it is set to -1 below so that a second stop
    // does not restore it again.
    if (m_killCamSavedFov > 0.0f) {
        ICameraSceneNode* camera = ViewCamera();
        if (camera && camera != m_camera)
            camera->setFOV(m_killCamSavedFov);
        else
            SetFov(m_killCamSavedFov);
    }
    ShowHands(true, true, true);
    if (m_world)
        WorldQueries(*m_world).SetSpeedFactor(1.0f);
    m_killCamSavedFov = -1.0f;
    // Restarting the cooldown and the streak lowers the chance of the next kill camera and asks
    // for two new kills first.
    m_killCamCooldown = kKillCamCooldown;
    m_killCamKillCount = 0;
    m_killCamLastKill = -1;
    m_killCamTarget = nullptr;
    // A match's kill camera shows the cutscene's bars too but leaves the owner's cutscene alone:
    // only the HUD is given back.
    if (!InMatch())
        EndCutscene(false);
    else
        TellHudCutsceneEnds();
    Character* owner = GetOwnerCharacter();
    Weapon* weapon = GetCurrentWeapon();
    if (m_scene && owner && owner->IsInIronSight() && weapon && weapon->IsUsingFPArmWeaponCamera())
        m_scene->SetCameraAttached(true);
}

bool FPArms::DeathView()
{
    Character* owner = GetOwnerCharacter();
    Character* killer = owner ? Character::Cast(owner->GetLastAttacker()) : nullptr;
    // Refused without a killer, for self-inflicted deaths, while kill cameras are not allowed, and
    // for last hit kinds other than 0 and 1.
    if (!killer || killer == owner || !m_killCamAllowed || (owner->GetLastHitKindMP() != 0 && owner->GetLastHitKindMP() != 1))
        return false;
    if (!killer->IsHuman() && killer->m_type != kTypeVehicle)
        return false;
    vec3 const head = killer->GetHeadPosition();
    vec3 place = head;
    if (!killer->GetSafeKillCamPosition(place))
        return false;
    vec3 const eye = owner->GetHeadPosition();
    PhysicalMap::CollisionResult sight;
    // The line from the dead owner's head to the killer's head has to be clear, otherwise the
    // owner stays where it is.
    if (!owner->TestLineOfSight(killer, head - eye, eye, sight))
        return false;
    // The dead player looks back at the killer from beside it.
    owner->WarpToPos(place, owner->m_rotation, 150, true, false);
    // Taken from both the owner and the rig, so that neither is pulled from the chosen place down
    // to the floor.
    owner->m_flags &= ~static_cast<std::uint32_t>(SNAP_TO_FLOOR);
    m_flags &= ~static_cast<std::uint32_t>(SNAP_TO_FLOOR);
    m_hud.viewOffset = lumora::core::vector2df(0.0f, 0.0f);
    if (owner->IsSprinting())
        owner->SwitchSprintMode(false);
    return true;
}

// ---- camera effects ----

bool FPArms::Shake(int type, float intensity)
{
    return m_effects.Shake(type, intensity, Sight(), WorldTimeNow());
}

bool FPArms::Shake(int type, float intensity, float directionDeg)
{
    return m_effects.Shake(type, intensity, directionDeg, Sight(), WorldTimeNow());
}

void FPArms::StartSprintFOV()
{
    m_effects.StartSprintFOV(GetFov(), InMatch(), IsIronSightToggling());
}

void FPArms::StartCameraRecoil()
{
    // The recoil is measured on the cutscene dummy node. Without that node nothing is recorded and
    // GetCameraRecoil answers 0.
    if (m_cutsceneDummy)
        m_effects.StartCameraRecoil(CameraEffects::ComputeElevationAngle(m_cutsceneDummy->getRotation()));
}

float FPArms::GetCameraRecoil() const
{
    if (!m_cutsceneDummy)
        return 0.0f;
    return m_effects.GetCameraRecoil(CameraEffects::ComputeElevationAngle(m_cutsceneDummy->getRotation()));
}

// ---- state ----

bool FPArms::IsInInteractionState() const
{
    StateAutomat const* machine = GetStateMachine();
    return machine && machine->GetCurrentStateType() == 19;
}

bool FPArms::IsInDeadState() const
{
    StateAutomat const* machine = GetStateMachine();
    return machine && machine->GetCurrentStateType() == 18;
}

bool FPArms::ShouldInteractWithZone() const
{
    Character* owner = GetOwnerCharacter();
    if (!owner || !owner->GetInteractionZone() || owner->IsInteractionDone() || IsInInteractionState())
        return false;
    // A zone without a target needs no further test; one with a target also asks that no character
    // is within 100 units of the owner.
    return !owner->GetInteractionZone()->GetTarget() || !owner->IsThereCharacterInRange(100.0f);
}

void FPArms::SA_OnFocusGain(StateAutomat::State& state)
{
    Character* owner = GetOwnerCharacter();
    InteractionZone* zone = owner ? owner->GetUsedInteractionZone() : nullptr;
    if (zone && static_cast<GameObjectState const&>(state).Data().type == GameObjectState::kInteraction) {
        // The zone turns the rig the way its interaction was made, when it asks for it.
        if (zone->AnimFlag())
            m_rotation.Y = zone->GetRotation().Y;
        // An empty name leaves the state's own animation in place. The animation is set before the
        // base call at the end, which may already use it.
        if (auto* interaction = dynamic_cast<InteractionState*>(&state); interaction && !zone->AnimName().empty())
            interaction->SetInteractionAnim(zone->InteractionAnim());
        zone->ExecuteInteraction();
        // Once per stay in the zone: the owner must leave it to interact again.
        owner->SetInteractionDone(true);
    }
    GameObject::SA_OnFocusGain(state);
}

int FPArms::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    Character* owner = GetOwnerCharacter();
    switch (id) {
    case ArmsCond::ANIMATION_DONE:
        // Both the weapon's animation and the rig's own must have ended; without an owner the
        // answer is false.
        return (owner ? owner->SA_CheckCondition(state, CharacterCond::WEAPON_ANIMATION_ENDED) : 0) &&
               GameObject::SA_CheckCondition(state, ArmsCond::ANIMATION_DONE);
    case ObjectConditionSet::WARP_DONE:
    case ObjectConditionSet::TARGET_PLAYING_ANIM:
    case ObjectConditionSet::ALWAYS:
    case ObjectConditionSet::STATE_DONE: return GameObject::SA_CheckCondition(state, id);
    case ArmsCond::THIRD_WEAPON_PENDING: return owner && owner->IsThirdWeaponLockPending() && !owner->IsPerformingAction_Reload();
    case ArmsCond::WEAPON_ARMS_STATE: return GetCurrentWeapon() && GetCurrentWeapon()->m_armsStateFlag;
    case ArmsCond::SHOULD_INTERACT: return ShouldInteractWithZone();
    case ArmsCond::KILL_CAM_RUNNING: return m_killCamTime > 0;
    default: break;
    }
    // Trigger conditions belong to the rig itself; ids not claimed by now are asked of the owner,
    // and give 0 when there is none.
    if (id >= ObjectConditionSet::TRIGGERED_ANY && id <= ObjectConditionSet::TRIGGERED_LAST)
        return GameObject::SA_CheckCondition(state, id);
    return owner ? owner->SA_CheckCondition(state, id) : 0;
}

int FPArms::ProcessScriptInstruction(int opcode, int arg)
{
    Character* owner = GetOwnerCharacter();
    auto passed = [](int op) {
        static constexpr int kOwnerOps[] = {
            CharacterOp::SET_HEALTH, ObjectOp::PLAY_SOUND, CharacterOp::END_COMMAND_RESTORE_HEIGHT,
            CharacterOp::RELEASE_NEAR_TURRET, CharacterOp::SET_NO_MELEE, CharacterOp::RESPAWN,
            CharacterOp::WAIT_TRIGGER_RELEASE, CharacterOp::CROUCH, CharacterOp::STAND,
            CharacterOp::SHOW_PLAYER_WEAPON, CharacterOp::TAKE_COVER, CharacterOp::LEAVE_COVER,
            CharacterOp::END_EXIT_COVER, CharacterOp::END_COMMAND_AGAIN, CharacterOp::STOP_FLINCH};
        // Passes on the opcodes from 389 to 431, both ends included, and the ones listed above.
        return (op >= 389 && op <= 431) || std::find(std::begin(kOwnerOps), std::end(kOwnerOps), op) != std::end(kOwnerOps);
    };
    // Tried before the rig's own cases. Without an owner the same opcodes fall through to the
    // switch and on to the base class.
    if (owner && passed(opcode))
        return owner->ProcessScriptInstruction(opcode, arg);
    switch (opcode) {
    case ArmsOp::FACE_TARGET:
        if (owner && m_target)
            owner->FaceObject(m_target, arg);
        return 0;
    case ArmsOp::FOLLOWED_VEHICLE_EXPLODES:
        // The ride ends: the vehicle the player follows stops and blows up.
        if (auto* vehicle = owner ? dynamic_cast<Vehicle*>(owner->m_followObject) : nullptr)
            vehicle->StopAndExplode();
        return 0;
    case ArmsOp::WARP_TO_TARGET:
        WarpToObject(m_target, arg, true);
        return 0;
    // The argument is inverted: 0 turns the HUD flag on, and other values turn it off.
    case ArmsOp::START_CUTSCENE_HUD: StartCutscene(arg == 0, false, true); return 0;
    case ArmsOp::START_CUTSCENE: StartCutscene(arg == 0, false, false); return 0;
    case ArmsOp::END_CUTSCENE: EndCutscene(true); return 0;
    case ArmsOp::START_CUTSCENE_UNMARKED:
        StartCutscene(false, false, true);
        if (m_world)
            m_world->SetCutsceneId(-1);
        return 0;
    case ArmsOp::QUICK_TIME_TAP:
        // An argument of 1 just notes the tap for the HUD; other values end the cutscene and snap
        // the owner to the rig.
        if (arg == 1)
            m_hud.quickTimeTapped = true;
        else
            EndCutscene(true);
        return 0;
    case ArmsOp::RESTORE_CUTSCENE_WEAPON:
        if (owner && m_savedWeaponSlot >= 0)
            owner->StartAction_SwitchToWeapon(m_savedWeaponSlot);
        return 0;
    case ArmsOp::ONLINE_TROPHY:
        if (Context().networkActive)
            Context().UnlockTrophy(34);
        return 0;
    case ArmsOp::SHOW_KNIFE:
        if (owner && owner->GetKnife())
            owner->GetKnife()->SetVisible(arg != 0);
        return 0;
    case ArmsOp::SHOW_KNIFE_RIGHT:
        if (owner && owner->GetKnifeR())
            owner->GetKnifeR()->SetVisible(arg != 0);
        return 0;
    case ArmsOp::KILL_CAM: {
        // The rig's target comes first, then the owner's last attacker; the owner itself is
        // refused as a target.
        GameObject* target = m_target ? m_target : (owner ? owner->GetLastAttacker() : nullptr);
        if (target && target != owner && m_killCamAllowed) {
            // Flagged first so the scripted timing is the one the camera runs with.
            m_killCamTiming.custom = true;
            StartKillCam(target);
        }
        return 0;
    }
    case ArmsOp::DEATH_VIEW:
        DeathView();
        return 0;
    case ArmsOp::KILL_CAM_RESET: m_killCamTiming = KillCamTiming(); return 0;
    // Given in thousandths, so 275 means 0.275. Set the phase times before KILL_CAM, because
    // StartKillCam adds them up once for the total.
    case ArmsOp::KILL_CAM_FOV: m_killCamTiming.fov = static_cast<float>(arg) / 1000.0f; return 0;
    case ArmsOp::KILL_CAM_ZOOM_IN: m_killCamTiming.zoomIn = arg; return 0;
    case ArmsOp::KILL_CAM_HOLD: m_killCamTiming.hold = arg; return 0;
    case ArmsOp::KILL_CAM_ZOOM_OUT: m_killCamTiming.zoomOut = arg; return 0;
    case ArmsOp::KILL_CAM_SPEED: m_killCamTiming.speedPercent = arg; return 0;
    default: break;
    }
    return GameObject::ProcessScriptInstruction(opcode, arg);
}

// ---- footsteps ----

void FPArms::UpdateFootsteps(int ms)
{
    Character* owner = GetOwnerCharacter();
    // Movement type 5 doubles the time allowed between two steps but not the distance.
    int const interval = owner->m_movementType == 5 ? 2 * m_stepInterval : m_stepInterval;
    float const d = owner->GetPosition().getDistanceFrom(m_lastStepPosition);
    bool due = false;
    float volume = 0.0f;
    if (!owner->IsInCutscene() && owner->IsMoving() && !owner->IsJumpingDown()) {
        // A step is due by distance or by time, whichever comes first, so slow movement is still
        // heard.
        if (owner->IsRunning() && (d > static_cast<float>(m_runStepDistance) || m_stepTimer > interval)) {
            due = true;
            volume = static_cast<float>(m_runStepVolume) / 100.0f;
        } else if (owner->IsSprinting() && (d > static_cast<float>(m_sprintStepDistance) || m_stepTimer > interval)) {
            due = true;
            volume = static_cast<float>(m_sprintStepVolume) / 100.0f;
        }
    }
    if (!due) {
        // The timer also runs while standing still, so the first step after a long enough pause
        // sounds at once.
        m_stepTimer += ms;
        return;
    }
    // Returns without resetting the timer or the place, so the step stays due and sounds once the
    // owner is no longer silent.
    if (volume <= 0.0f || m_ownerSilent)
        return;
    PlayMCStepSound(volume);
    m_lastStepPosition = owner->GetPosition();
    m_stepTimer = 0;
}

void FPArms::PlayMCStepSound(float volume)
{
    m_lastStepVolume = volume;
    if (m_stepsMuted)
        return;
    m_stepMaterial = -1;
    // The floor is probed from the rig to 100 units below it. Without a probe the material stays
    // -1 and the default sound 6796 plays.
    if (m_materialSteps && m_floorMaterialProbe)
        m_stepMaterial = m_floorMaterialProbe(m_position, m_position - vec3(0.0f, 100.0f, 0.0f));
    int sound = 6796;
    switch (m_stepMaterial) {
    case CollisionMaterial::Concrete: sound = 6790; break;
    case CollisionMaterial::Metal: sound = 6791; break;
    case CollisionMaterial::Wood: sound = 6793; break;
    case CollisionMaterial::Water: sound = 6794; break;
    case CollisionMaterial::Soft: sound = 6795; break;
    default: break;
    }
    Context().PlaySound(sound, false);
}
