/*
 * Runs a mounted gun whose ammunition count follows barrel heat and whose aim is held against the
 * turning of whatever carries it. Shoot restarts a shot timer; Update passes the frame time to
 * UpdateHeat, which turns that timer into heat and the heat into rounds. On a carrier,
 * UpdateCarried feeds the carrier's turn into RotateTurret, and the resulting yaw and pitch become
 * the master node rotation that Synchronize3dObject hands to the model. Heat, carrying and the
 * node rotation advance only while the owner is the main character. Smoke object and carrier are
 * plain pointers, dropped in OnObjectDeleted.
 */
#include "Vehicles/Turret.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"
#include "Sound/SoundManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include <algorithm>
#include <cmath>

namespace {

// Time since the last shot never needs to grow past this.
constexpr int kLongAgo = 1 << 30;

} // namespace

Turret::Turret(int type, GameObject* owner, World* world, CharacterContext* context)
    : Weapon(type, owner, world, context)
{
}

Turret::~Turret() = default;

void Turret::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypeTurret, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new Turret(type, parent, world);
    });
}

void Turret::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The cast comes before the move because the move empties record. LoadTurret then reads
    // through this plain pointer, so it relies on Weapon::Load keeping the record alive.
    auto const* turret = dynamic_cast<Structs::Turret const*>(record.get());
    Weapon::Load(std::move(record));
    if (turret)
        LoadTurret(*turret);
}

void Turret::LoadTurret(Structs::Turret const& r)
{
    // The first three values are degrees and the next three percentages: 20 becomes about 0.349
    // rad, 30 becomes 0.3.
    m_pitchDown = static_cast<float>(r.values[0]) * kDegToRad;
    m_yawLimit = static_cast<float>(r.values[1]) * kDegToRad;
    m_pitchUp = static_cast<float>(r.values[2]) * kDegToRad;
    m_carryDamping = static_cast<float>(r.values[3]) / 100.0f;
    m_carryCoupling = static_cast<float>(r.values[4]) / 100.0f;
    m_carryFriction = static_cast<float>(r.values[5]) / 100.0f;
    m_hasMasterNode = MasterNode() > LevelSceneObject::kRootNode;
    // The overheat hiss must be ready the moment the barrel reaches full heat.
    if (SoundManager::s_instance)
        SoundManager::s_instance->LoadSound(kOverheatSound, false);
}

void Turret::Initialize()
{
    Weapon::Initialize();
    m_firstFrame = true;
}

void Turret::Shoot()
{
    ++m_ammo;
    Weapon::Shoot();
    m_timeSinceShot = 0;
}

void Turret::RotateTurret(vec3 const& delta)
{
    // Limits come from level data: crossed ones pin the gun instead of giving an empty range.
    float const yawLimit = std::max(0.0f, m_yawLimit);
    // m_pitchDown is an amount below level, hence the sign change. With 10 down and -20 up (in
    // degrees) both bounds become -10, which keeps the lower bound from exceeding the upper one,
    // as std::clamp requires.
    float const lowest = -m_pitchDown;
    m_yaw = std::clamp(m_yaw + delta.Y, -yawLimit, yawLimit);
    m_pitch = std::clamp(m_pitch + delta.X, lowest, std::max(lowest, m_pitchUp));
}

void Turret::Return()
{
    // Only the target moves; Update eases m_turnOffset towards it. The target is not wrapped, so
    // two calls add a full turn instead of cancelling out.
    m_turnTarget += kPi;
}

float Turret::GetTurretRotationY() const
{
    return m_rotation.Y + m_yaw + m_turnOffset;
}

void Turret::ResetTurretRotation()
{
    // m_previousAngles keeps its old values, so the next UpdateCarried counts this jump as the
    // gun's own turning and spends stored rotation on it.
    m_pitch = m_yaw = m_roll = 0.0f;
}

void Turret::UpdateHeat(int ms)
{
    int const t = m_timeSinceShot;
    float const step = static_cast<float>(ms) / 2500.0f;
    // A shot heats the barrel for as long as the timer is at most 99 ms. With 33 ms frames that is
    // four frames (0, 33, 66, 99), adding about 0.0106; steady fire needs 12.5 s to go from cold
    // to full.
    if (t <= 99) {
        bool const wasOverheated = m_heat >= 1.0f;
        m_heat += static_cast<float>(ms) / 12500.0f;
        if (m_heat >= 1.0f) {
            m_heat = 1.0f;
            // Reaching full heat is one event: the sound and the statistic once, not every frame.
            if (!wasOverheated) {
                Context().PlaySound(kOverheatSound, false);
                Context().MarkTurretOverheated();
            }
            // This sits outside the once-only check, so if no smoke object was available, the next
            // frame of firing at full heat tries again.
            Character const* owner = GetOwnerCharacter();
            if (owner && owner->IsMain() && !m_smokeObject && m_world) {
                if (GameObject* smoke = m_world->GetAvailableObject(kSmokeMetatype)) {
                    smoke->SetPosition(m_position);
                    smoke->Respawn();
                    smoke->m_attachObject = this;
                    smoke->m_attachNodeName = "Turretcanon";
                    m_smokeObject = smoke;
                }
            }
        }
    } else if (m_heat >= 1.0f) {
        // A full barrel holds its heat for about four seconds after the last shot. The first step
        // down takes it below 1, and the branch below then carries on the cooling, 2.5 s for the
        // whole range.
        if (static_cast<long long>(t) + ms > 4000 && t > 1500)
            m_heat = std::max(0.0f, m_heat - step);
    } else if (m_ammo < m_magazineSize && t > 200) {
        m_heat = std::max(0.0f, m_heat - step);
    }
    // Rounds are derived from heat and truncated: a magazine of 50 at heat 0.25 gives 37. This
    // overwrites whatever Shoot left in the count.
    m_ammo = static_cast<int>((1.0f - m_heat) * static_cast<float>(m_magazineSize));
    m_timeSinceShot = static_cast<int>(std::min<long long>(kLongAgo, static_cast<long long>(t) + std::max(ms, 0)));
}

void Turret::AttachToNode(GameObject* object, int node)
{
    Weapon::AttachToNode(object, node);
    m_carrier = IsAttached() ? object : nullptr;
    // Making both rotations equal gives a zero carrier turn on the next update, so attaching does
    // not jerk the gun.
    m_carrierNow = m_carrierRotation = ComputeAttachmentRotation();
}

void Turret::AttachToCarrier(GameObject* carrier, vec3 const& attachmentRotation)
{
    m_carrier = carrier;
    m_attachObject = carrier;
    m_carrierNow = attachmentRotation;
    m_carrierRotation = attachmentRotation;
}

void Turret::UpdateCarried(int ms)
{
    vec3 const a = m_carrierNow;
    if (!m_firstFrame) {
        float const dPitch = GetAngleDeltaRad(m_carrierRotation.X, a.X);
        float const dYaw = GetAngleDeltaRad(m_carrierRotation.Y, a.Y);
        float const s = static_cast<float>(ms) / 1000.0f;
        // The stored rotation is used up by the gun's own turning, grows with the carrier's turn
        // and is let go a little each second.
        auto axis = [&](float& stored, float own, float previous, float delta) {
            // Capping at the stored amount keeps friction from pushing it past zero. Example:
            // stored 0.2, friction 0.1 and own turn 0.5 leave 0.15; a carrier turn of 0.1 at
            // coupling 0.5 makes 0.2; damping 1 over 50 ms releases 0.01, so the gun turns by 0.01
            // - 0.1 = -0.09.
            float const used = std::min(std::fabs(stored), m_carryFriction * std::fabs(own - previous));
            stored -= std::copysign(used, stored);
            stored += delta * m_carryCoupling;
            float const release = s * m_carryDamping * stored;
            stored -= release;
            return release;
        };
        float const release1 = axis(m_carried.X, m_pitch, m_previousAngles.X, dPitch);
        float const release2 = axis(m_carried.Y, m_yaw, m_previousAngles.Y, dYaw);
        float const release3 = s * m_carryDamping * m_carried.Z;
        m_carried.Z -= release3;
        RotateTurret(vec3(release1 - dPitch, release2 - dYaw, release3));
    }
    m_firstFrame = false;
    m_carrierRotation = a;
    // Taken after RotateTurret, so the correction just applied is not mistaken next frame for the
    // gun's own turning.
    m_previousAngles = vec3(m_pitch, m_yaw, m_roll);
}

void Turret::Update(int ms)
{
    Weapon::Update(ms);
    Character const* owner = GetOwnerCharacter();
    bool const mainOwner = owner && owner->IsMain();
    if (mainOwner)
        UpdateHeat(ms);
    if (mainOwner) {
        // A full magazine means the barrel has cooled. Clearing the pointer lets the next overheat
        // fetch a new smoke object.
        if (m_smokeObject && m_ammo >= m_magazineSize) {
            m_smokeObject->Trigger(this, kSmokeTrigger, this);
            m_smokeObject = nullptr;
        }
        if (m_carrier)
            UpdateCarried(ms);
        // Pitch and roll act about the axes the yaw has turned.
        float const c = std::cos(m_yaw), sn = std::sin(m_yaw);
        // At yaw 0 pitch acts about X alone; at 90 degrees it goes wholly into the Z rotation.
        lumora::core::quaternion const qY(0.0f, -m_yaw, 0.0f);
        lumora::core::quaternion const qZ(0.0f, 0.0f, -(m_roll * c + m_pitch * sn));
        lumora::core::quaternion const qX(-(m_pitch * c - m_roll * sn), 0.0f, 0.0f);
        m_masterRotation = qY * qZ * qX;
    } else if (owner) {
        m_rotation = owner->GetRotation();
    }
    // A long frame lands on the target rather than past it.
    float const k = std::min(1.0f, static_cast<float>(ms) / 33.333332f * 0.1f);
    // A 33.3 ms frame covers a tenth of the remaining angle; from about 333 ms the factor is
    // capped at 1.
    m_turnOffset += k * (m_turnTarget - m_turnOffset);
}

int Turret::MasterNode()
{
    LevelSceneObject const* model = Get3DObject();
    // The node is looked up by name only when the model pointer changes.
    if (model != m_masterModel) {
        m_masterModel = model;
        m_masterNode = model ? model->FindNode("MasterTurret") : -1;
    }
    return m_masterNode;
}

void Turret::Synchronize3dObject()
{
    if (!m_carrier) {
        Weapon::Synchronize3dObject();
    } else {
        Validate3DObject();
        m_modelRootVisible = (m_flags & VISIBLE) != 0;
        m_modelRootYaw = -m_turnOffset;
        // The model hangs where the attachment put the turret; the half turn is the root's own.
        float const yaw = m_rotation.Y;
        m_rotation.Y -= m_modelRootYaw;
        Weapon::Synchronize3dObject();
        // Restored because GetTurretRotationY adds m_turnOffset itself and would otherwise count
        // it twice.
        m_rotation.Y = yaw;
        m_status &= ~static_cast<std::uint32_t>(DIRTY);
    }
    // The gun's body aims by the master node.
    if (LevelSceneObject* model = Get3DObject(); model && MasterNode() > LevelSceneObject::kRootNode)
        model->SetNodeTurn(m_masterNode, m_masterRotation);
}

void Turret::ForgetSmoke()
{
    if (m_smokeObject)
        m_smokeObject->Unspawn(false);
    m_smokeObject = nullptr;
}

void Turret::Respawn()
{
    ForgetSmoke();
    Weapon::Respawn();
}

void Turret::Unspawn(bool keepState)
{
    ForgetSmoke();
    Weapon::Unspawn(keepState);
}

void Turret::OnObjectDeleted(GameObject* object)
{
    Weapon::OnObjectDeleted(object);
    if (m_smokeObject == object)
        m_smokeObject = nullptr;
    if (m_carrier == object)
        m_carrier = nullptr;
}
