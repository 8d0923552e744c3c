// Turning: instant and timed turns toward objects, the display yaw that smooths the model's
// turn, the dead player's turn toward its killer, and the upper body's pitch.
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Core/MathConstants.h"

#include "Core/AngleFunctions.h"
#include "World/States/AnimScript.h"
#include "World/WorldScene.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this pitch (rad) the spine is left in its animated pose.
constexpr float kUpperBodyStill = 0.01f;

}  // namespace

// A positive speed only sets up a turn that UpdateTimedTurn then carries out step by step; zero or
// less turns the character here and now. Both drop the steer point as a goal.
void Character::FaceObject(GameObject* object, int degPerSecond)
{
    m_faceObjective = false;
    if (degPerSecond > 0) {
        // Degrees per second become radians per millisecond: 180 gives about 0.00314, so a 33 ms
        // update turns by about 0.104 rad, or 6 degrees.
        m_turnRate = static_cast<float>(degPerSecond) / 1000.0f * kPi / 180.0f;
        m_turnTime = 0;
        // Null is accepted here: UpdateTimedTurn then turns to a heard sound, or ends the turn if
        // there is none.
        m_turnObject = object;
        return;
    }
    if (!object)
        return;
    m_rotation.Y = YawTo(m_position, object->m_position);
    if (CharacterArms* arms = CharacterArms::Of(m_fpArms))
        arms->ResetPitchAndSnap();
}

bool Character::IsFacingTarget() const
{
    // The exact comparison relies on the yaw having been assigned from YawTo, as FaceObject and
    // the last step of UpdateTimedTurn do. A yaw that is merely close, or a target that has moved
    // since, gives false.
    return m_target && m_rotation.Y == YawTo(m_position, m_target->m_position);
}

// Turns toward the first goal that is set: the turn object, then the steer point, then the heard
// sound. With none of them the turn ends.
void Character::UpdateTimedTurn(int dt)
{
    vec3 point;
    if (m_turnObject)
        point = m_turnObject->m_position;
    else if (m_faceObjective)
        point = m_steerPoint;
    else if (m_soundHeard)
        point = m_soundPos;
    else {
        m_turnRate = 0.0f;
        m_faceObjective = false;
        return;
    }
    float step = m_turnRate * static_cast<float>(dt);
    if (HasFlag(CF_EASED_TURNS) && m_turnTime < 500) {
        // The time is advanced before it scales the step, so the first update already moves. With
        // 50 ms updates the steps are 10%, 20%, 30% of full speed and so on, until 500 ms have
        // passed.
        m_turnTime = std::min(500, m_turnTime + dt);
        step *= static_cast<float>(m_turnTime) / 500.0f;
    }
    float const target = YawTo(m_position, point);
    float const e = GetAngleDeltaRad(m_rotation.Y, target);
    float const r = std::fabs(e) > step ? std::fabs(e) / step : 1.0f;
    if (std::fabs(e) > step)
        m_rotation.Y += e > 0.0f ? step : -step;
    else
        m_rotation.Y = target;
    // The ratio is 1 or less once the step covers the whole remaining angle, which means the yaw
    // has arrived and the turn is over.
    if (r <= 1.0f)
        m_turnRate = 0.0f;
    // Must come after the stop above: while steering to a point the rate never falls below 0.001
    // rad/ms, so the character keeps following it even after arriving. Until then the rate decays
    // with time; a 33 ms update leaves 88.45% of it.
    if (m_faceObjective)
        m_turnRate = std::max(0.001f, m_turnRate * (100.0f - static_cast<float>(dt) * 350.0f / 1000.0f) / 100.0f);
}

void Character::UpdateKillCamTurn()
{
    if (!m_hasKillCamTarget || IsAlive())
        return;
    // Uses the place the killer had when OnDeath ran, so the view does not chase a killer who
    // walks on.
    float const e = GetAngleDeltaRad(m_rotation.Y, YawTo(m_position, m_killCamTargetPosition));
    // The limits are 4 degrees per call while a warp is under way and 8 otherwise, not scaled by
    // time. A killer 90 degrees off is faced after 23 or 12 calls.
    float const limit = m_warpElapsed >= 0 ? 0.06981317f : 0.13962634f;
    m_rotation.Y += std::clamp(e, -limit, limit);
    // The view is the rig's: without the turn, a kill camera zooms on wherever he last faced.
    if (m_fpArms)
        m_fpArms->m_rotation.Y = m_rotation.Y;
}

float Character::SlavePitchFromNibble(int nibble)
{
    // Reads the nibble as a signed 4-bit number: 0 to 7 stay, 8 to 15 become -8 to -1.
    int const v = nibble >= 8 ? nibble - 16 : nibble;
    // Fifteen steps of 10 degrees, starting at -80: nibble 0 gives level, 7 gives 70 up, 8 gives
    // -80 and 15 gives -10. The clamp holds input outside the nibble range to the same limits.
    float const a = static_cast<float>(v + 8) * 2.6179938f / 15.0f - 1.3962634f;
    return std::clamp(a, -1.3962634f, 1.2217305f);
}

void Character::UpdateUpperBody(int dt)
{
    if (!m_hasSpineBone)
        return;
    float wanted = 0.0f;
    auto elevation = [this](GameObject const& o) {
        vec3 const d = o.m_position - m_position;
        return std::atan2(d.Y, std::sqrt(d.X * d.X + d.Z * d.Z));
    };
    // A remote copy takes the pitch sent to it and ignores its own targets. Without a source the
    // wanted pitch stays 0, so the body eases back upright.
    if (IsRemoteCopy())
        wanted = SlavePitchFromNibble(m_slavePitchNibble);
    else if (m_lookAtHolder && m_lookAtHolder->GetTarget())
        wanted = 3.0f * elevation(*m_lookAtHolder->GetTarget());
    else if (m_shootTarget)
        wanted = elevation(*m_shootTarget);
    // Closes a fifth of the gap per 33.3 ms: from 0 toward 0.5 rad the first such update gives
    // 0.1, the next 0.18. The cap at 1 keeps a long frame from overshooting.
    m_upperBodyPitch += std::min(1.0f, static_cast<float>(dt) / 33.333332f * 0.2f) * (wanted - m_upperBodyPitch);
    BoneNodes const& bones = Bones();
    if (bones.spine1 < 0 || std::fabs(m_upperBodyPitch) <= kUpperBodyStill)
        return;
    // Half the pitch about the body's side axis and half about its forward axis, on top of the pose.
    LevelSceneObject* model = Get3DObject();
    // Kept before the bend is applied, because RestoreUpperBodyBeforeSwitchAnim puts this rotation
    // back.
    m_spineRotation = model->GetNodeRotation(bones.spine1);
    lumora::core::quaternion const bend(0.0f, -m_upperBodyPitch / 2, -m_upperBodyPitch / 2);
    model->SetNodeRotation(bones.spine1, m_spineRotation * bend);
}

void Character::RestoreUpperBodyBeforeSwitchAnim()
{
    BoneNodes const& bones = Bones();
    // The same bone and pitch tests as in UpdateUpperBody, so the saved rotation is used when a
    // bend was laid on the spine. Change both together.
    if (bones.spine1 >= 0 && std::fabs(m_upperBodyPitch) > kUpperBodyStill)
        Get3DObject()->SetNodeRotation(bones.spine1, m_spineRotation);
}

// A player running or sprinting past is followed faster than a standing one.
bool Character::TargetPlayerOnTheRun() const
{
    Character const* target = Cast(m_shootTarget);
    return target && target->IsMain() && (target->IsRunning() || target->IsSprinting());
}

void Character::Synchronize3dObject()
{
    UpdateDismemberment();
    // The yaw is only borrowed to place the model: the display yaw goes into m_rotation while the
    // base class synchronizes, then the logical one returns. Leaving early in between would let
    // the smoothed yaw leak into aiming and movement.
    float const logical = m_rotation.Y;
    // There are three cases: no display object shows the character's own yaw, another object turns
    // the model toward it, and the character itself as display object shows the logical yaw
    // unchanged.
    if (!m_displayFaceObject) {
        m_rotation.Y += m_displayYawOffset;
        // A deployed gun shows itself turned to what it shoots at.
        if ((m_metatype == 48 || m_metatype == 49) && IsPerformingAction_Shoot() && m_shootTarget)
            m_rotation.Y = YawTo(m_position, m_shootTarget->m_position);
        // The first condition that holds picks the share of the remaining angle covered per call,
        // whatever the frame time. At 0.2 a turn of 90 degrees goes 18, then 14.4; at 1.0 the
        // model follows at once.
        if (HasFlag(CF_SMOOTH_YAW)) {
            float fraction = 0.2f;
            if (HasFlag(CF_AIMS_DIRECTLY))
                fraction = 1.0f;
            else if (InMoveState())
                fraction = 0.1f;
            else if (m_faceObjective)
                fraction = 0.5f;
            else if (TargetPlayerOnTheRun())
                fraction = 0.35f;
            else if (m_action == ACTION_SHOOT)
                fraction = 0.15f;
            m_displayYaw += fraction * GetAngleDeltaRad(m_displayYaw, m_rotation.Y);
            m_rotation.Y = m_displayYaw;
        }
    } else if (m_displayFaceObject != this) {
        float const want = YawTo(m_position, m_displayFaceObject->m_position) - m_displayYawOffset;
        m_displayYaw += 0.1f * GetAngleDeltaRad(m_displayYaw, want);
        m_rotation.Y = m_displayYaw;
    }
    m_modelYaw = m_rotation.Y;
    GameObject::Synchronize3dObject();
    m_rotation.Y = logical;
    m_modelSynchronized = true;
}

// Looks up the four mixes of a forward or backward cycle with one of the two side cycles, which
// GetSlaveMoveAnim later chooses from. Without a model only the stride is set.
void Character::SlaveStance::Init(LevelSceneObject* model, int fwd, int back, int sideA, int sideB, int strideLength)
{
    stride = strideLength;
    if (!model)
        return;
    int const f = model->FindAnim(fwd), b = model->FindAnim(back);
    int const a = model->FindAnim(sideA), s = model->FindAnim(sideB);
    fwdA = model->FindMixedAnim(f, a);
    fwdB = model->FindMixedAnim(f, s);
    backA = model->FindMixedAnim(b, a);
    backB = model->FindMixedAnim(b, s);
}

char const* const Character::kUpperBodyBones[kUpperBodyBoneCount] = {
    "Bip01_Spine1",     "Bip01_Neck",       "Bip01_Head",      "Bip01_HeadNub",   "Bip01_L_Clavicle",
    "Bip01_L_UpperArm", "Bip01_L_Forearm",  "Bip01_L_Hand",    "HandLeftGunHold", "Bip01_R_Clavicle",
    "Bip01_R_UpperArm", "Bip01_R_Forearm",  "Bip01_R_Hand",    "HandGunHold",
};

void Character::InitRemoteModel()
{
    // Runs before the model check, so the stance table has its full size even when there is no
    // model.
    InitSlaveStances();
    LevelSceneObject* model = Get3DObject();
    if (!model)
        return;
    // The filter names the bones from the spine up; UpdateSlaveLegAnim switches it on while the
    // legs play their own cycle.
    model->CompileFilter(kUpperBodyBones, kUpperBodyBoneCount);
    // The legs play under the main animation: their events need a cursor of their own.
    if (!m_backgroundAnimScript)
        if (int const id = GetDopeFileId(); id != -1)
            m_backgroundAnimScript = std::make_unique<AnimScript>(id, *this);
}

void Character::InitSlaveStances()
{
    m_slaveStances.assign(kSlaveStances, SlaveStance{});
    for (int i = 0; i < kSlaveStances; ++i) {
        int const* row = kSlaveStanceTable[i];
        m_slaveStances[static_cast<std::size_t>(i)].Init(Get3DObject(), row[0], row[1], row[2], row[3], row[4]);
    }
    // Starts the distance measurement here; otherwise the first UpdateSlaveLegAnim would take the
    // way from an old position as one huge step.
    m_lastSlavePos = m_position;
}

int Character::SlaveStanceIndex() const
{
    std::uint8_t const flags = m_syncState[7];
    // The shift binds before the mask, so this is bits 2 to 4 of the byte, a value from 0 to 7.
    int const activity = m_syncState[6] >> 2 & 7;
    // Bit 4 of the flags wins over activity 6, and bit 5 only chooses between 0 and 1 when neither
    // applies. The weapon variant moves the result to 4 to 7: bit 5 alone with the variant gives
    // 5.
    int stance = (flags & 0x10) ? 2 : activity == 6 ? 3 : (flags >> 5 & 1);
    if (m_weaponMoveVariant)
        stance += 4;
    return stance;
}

int Character::GetSlaveMoveAnim(vec3 const& d, float& wFwd, float& wSide, int& stride) const
{
    // Dividing by the sum makes the weights add up to 1: a step 30 degrees to the side (x 0.5, z
    // 0.87) gives about 0.63 forward and 0.37 sideways.
    float const sum = std::fabs(d.Z) + std::fabs(d.X);
    wFwd = sum > 0.0f ? std::fabs(d.Z) / sum : 0.0f;
    wSide = sum > 0.0f ? std::fabs(d.X) / sum : 0.0f;
    int const index = SlaveStanceIndex();
    // Also catches a stance table not yet filled; the stride of 0 and index of -1 make
    // UpdateSlaveLegAnim stop before it divides by the stride.
    if (static_cast<std::size_t>(index) >= m_slaveStances.size()) {
        stride = 0;
        return -1;
    }
    SlaveStance const& set = m_slaveStances[static_cast<std::size_t>(index)];
    stride = set.stride;
    if (d.Z > 0.0f)
        return d.X > 0.0f ? set.fwdA : set.fwdB;
    return d.X > 0.0f ? set.backA : set.backB;
}

void Character::UpdateSlaveLegAnim()
{
    vec3 const previous = m_lastSlavePos;
    // Stored before any early return, so movement during a pause in the leg animation is not added
    // to the first step after it.
    m_lastSlavePos = m_position;
    LevelSceneObject* model = Get3DObject();
    if (!model)
        return;
    std::uint8_t const* state = GetSyncStateMP();
    int const activity = state ? state[6] >> 2 & 7 : 0;
    bool const moving = state && (state[7] & 0x08) != 0;
    if (!state || !IsAlive() || !moving || activity == kSlaveSlidingActivity) {
        model->SetMotionFilterEnabled(false);
        // Only the first update after the legs stop gets past this test; later ones find no
        // background animation and leave the main one alone.
        if (model->GetCurrentBackgroundAnim() >= 0) {
            model->SwitchBackgroundAnim(-1, 0);
            if (GetBaseAnimId() >= 0)
                SwitchAnim(GetBaseAnimId(), kSlaveLegBlendMs);
        }
        return;
    }
    bool forceSwitch = false;
    // A full-body animation would hold the legs too, so it is taken off, and the leg cycle is
    // started anew even if its index has not changed.
    if (model->HasAnimSet() && model->GetAnimResId(model->GetCurrentAnim()) == kSlaveFullBodyAnimRes) {
        SwitchAnim(-1, 0);
        forceSwitch = true;
    }
    float const dx = m_position.X - previous.X, dz = m_position.Z - previous.Z;
    float const distance = std::sqrt(dx * dx + dz * dz);
    int const playing = model->GetCurrentBackgroundAnim();
    model->SetMotionFilterEnabled(true);
    // Without a step there is no direction: the cycle that plays stays where it is.
    if (distance <= 0.0f && playing >= 0 && !forceSwitch)
        return;
    // The step in the copy's own frame: x > 0 to its right, z > 0 ahead.
    float const angle = distance > 0.0f ? m_rotation.Y - YawTo(previous, m_position) : 0.0f;
    float wFwd = 0.0f, wSide = 0.0f;
    int stride = 0;
    int const legs = GetSlaveMoveAnim(vec3(std::sin(angle), 0.0f, std::cos(angle)), wFwd, wSide, stride);
    if (legs != playing || forceSwitch)
        model->SwitchBackgroundAnim(legs, kSlaveLegBlendMs);
    model->SetBackgroundMixedAnimWeight(wFwd, wSide);
    if (legs < 0 || stride <= 0)
        return;
    // One cycle covers one stride.
    float const advance = distance / static_cast<float>(stride) * static_cast<float>(model->GetAnimLength(legs));
    // Distance drives the cycle instead of time, which keeps the feet in step with the ground:
    // with stride 200 and length 1000, moving 10 units advances it by 50.
    bool const wrapped = model->UpdateBackgroundAnim(advance);
    // Without a script of their own the legs share the main one while no main animation runs.
    if (AnimScript* script = GetBackgroundAnimScript())
        script->AdvanceTo(legs, static_cast<int>(model->GetBackgroundAnimTime()), wrapped);
    else if (GetAnimScript() && !model->HasAnimSet())
        GetAnimScript()->AdvanceTo(legs, static_cast<int>(model->GetBackgroundAnimTime()), wrapped);
}

bool Character::HasArmsCameraFocus() const
{
    CharacterArms const* arms = CharacterArms::Of(m_fpArms);
    return arms && arms->HasCameraFocus();
}

char const* Character::GetCutsceneNodeName() const
{
    return m_alternateBone ? "Bip02" : GameObject::GetCutsceneNodeName();
}
