#pragma once
// A mounted gun that a character takes over in place of its own weapon. Its gun aims within
// limits of its own, counter-turns when the thing carrying it turns, can make a smoothed half
// turn, and runs on heat instead of ammunition: firing heats the barrel, the magazine shows what
// is left of the capacity, and an overheated turret smokes until it has cooled down.
//
// Invariants: heat stays within 0..1 and the magazine is (1 - heat) x the record's magazine size
// after every heat update; yaw stays within the yaw limit, pitch within -pitchDown..pitchUp.
#include "Characters/Equipment/CharacterTurretWeapon.h"
#include "Weapons/Weapon.h"

#include <lumora/core/quaternion.h>

namespace Structs {
struct Turret;
}

class Turret : public Weapon, public CharacterTurretWeapon {
public:
    static constexpr int kOverheatSound = 75;
    static constexpr int kSmokeMetatype = 1676;
    static constexpr int kSmokeTrigger = 2;

    Turret(int type, GameObject* owner, World* world, CharacterContext* context = nullptr);
    ~Turret() override;
    // The world's object loader makes turrets of type 12 records.
    static void RegisterObjectMaker();

    bool IsWeaponTurret() const override { return true; }
    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    // The turret's six values after the weapon's (degrees and percents converted).
    void LoadTurret(Structs::Turret const& record);
    void Initialize() override;
    void Update(int ms) override;
    void Synchronize3dObject() override;
    void Respawn() override;
    void Unspawn(bool keepState) override;
    void OnObjectDeleted(GameObject* object) override;
    // One more bullet, then the weapon's shot: firing never empties the magazine itself.
    void Shoot() override;

    // delta.x turns the pitch, delta.y the yaw, delta.z the roll (radians), each within limits.
    void RotateTurret(vec3 const& delta);
    void Return() override;
    float GetTurretRotationY() const;
    void ResetTurretRotation() override;
    float GetMaxTotalSideRotation() const override { return m_yawLimit; }
    void UpdateHeat(int ms) override;
    void SetHeat(float heat) override { m_heat = heat; }
    float GetHeat() const override { return m_heat; }

    // The game object's attachment, then the node's angles now become the carrier's previous
    // ones.
    void AttachToNode(GameObject* object, int node) override;
    // The carrier (a vehicle's node) the turret hangs on and its attachment angles now; the
    // game object's attachment keeps the place, the turret only needs the angles each frame.
    void AttachToCarrier(GameObject* carrier, vec3 const& attachmentRotation);
    void SetCarrierRotation(vec3 const& attachmentRotation) { m_carrierNow = attachmentRotation; }
    void Detach()
    {
        GameObject::Detach();
        m_carrier = nullptr;
    }

    // ---- values of the record ----
    float m_pitchDown = 0.0f, m_yawLimit = 0.0f, m_pitchUp = 0.0f;
    float m_carryDamping = 0.0f, m_carryCoupling = 0.0f, m_carryFriction = 0.0f;

    // ---- state ----
    float m_pitch = 0.0f, m_yaw = 0.0f, m_roll = 0.0f;
    float m_turnOffset = 0.0f, m_turnTarget = 0.0f;
    float m_heat = 0.0f;
    int m_timeSinceShot = 1;
    GameObject* m_carrier = nullptr;
    vec3 m_carrierNow;
    vec3 m_carrierRotation;         // the carrier's angles in the previous frame
    vec3 m_carried;                 // stored rotation per axis
    vec3 m_previousAngles;          // pitch, yaw, roll of the previous frame
    bool m_firstFrame = true;
    GameObject* m_smokeObject = nullptr;
    lumora::core::quaternion m_masterRotation;  // of the "MasterTurret" node
    bool m_hasMasterNode = false;
    int m_masterNode = -1;                       // in m_masterModel
    LevelSceneObject const* m_masterModel = nullptr;
    bool m_modelRootVisible = true;
    float m_modelRootYaw = 0.0f;                // the model root's turn on a carrier

private:
    void ForgetSmoke();
    // The "MasterTurret" dummy of the present 3D object (found again when the model changes).
    int MasterNode();
    void UpdateCarried(int ms);
};
