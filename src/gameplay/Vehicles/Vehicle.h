#pragma once
// A scripted, AI-driven vehicle (car, truck, armed vehicle). It is a character so that it shares
// objectives, path following, health, shooting and the state machine, and adds its own driving:
// a throttle and steering that follow the objective, a speed integrator with a top speed and a
// slower hard turn, braking to a stop at its last objective, three springs that tilt its body with
// acceleration, turning and drift, engine, speed and skid sounds, an automatic gun and a timed
// chain of explosions.
//
// Speeds are world units per ms, scaled by the base speed: the character's movement speed, which
// is negative for a vehicle that drives backwards. Spring positions and targets stay within -1..1.
#include "Characters/Character.h"
#include "Vehicles/VehicleSoundEmitter.h"
#include "Vehicles/VehicleSoundOutput.h"

namespace Structs {
struct Vehicle;
}

class Vehicle : public Character {
public:
    static constexpr int kExplosionMetatype = 165;
    static constexpr int kExplosionIntervalMs = 400;
    static constexpr int kGunSound = 303;
    static constexpr int kSkidSound = 6867;
    static constexpr int kArmedMetatype = 224;
    static constexpr std::uint32_t kAnimAtFullSpeed = 1u << 25;
    static constexpr std::uint32_t kSkids = 1u << 27;

    // A damped spring that tilts the body by up to its angle.
    struct Spring {
        float maxAngle = 0.0f;  // radians
        float stiffness = 0.0f;
        float damping = 0.0f;
        float dampingStopped = 0.0f;
        float target = 0.0f;
        float position = 0.0f;
        float velocity = 0.0f;
        void Update(int ms, bool stopped);
        void Impulse(float value) { velocity += value; }
        void Reset() { target = position = velocity = 0.0f; }
        float Angle() const { return maxAngle * position; }
    };

    Vehicle(int type, GameObject* owner, World* world, CharacterContext* context = nullptr);
    ~Vehicle() override;
    // The world's object loader makes vehicles of type 9 records.
    static void RegisterObjectMaker();

    using Character::Load;
    // The character's record, then the vehicle's 27 values when the record is a vehicle's.
    void Load(Structs::Character const& record) override;
    void LoadVehicle(Structs::Vehicle const& record);
    void SA_OnUpdate(StateAutomat::State& state, int dt) override;
    void Update(int ms) override;
    void Synchronize3dObject() override;
    void On3dObjectChanged() override;
    int ProcessScriptInstruction(int opcode, int arg) override;
    void Unspawn(bool alsoOwned) override;
    void Respawn() override;
    // Within reach, or passed; at the last objective with a brake throttle it first brakes and
    // answers true only once stopped.
    bool IsObjectiveReached() const override;

    float BaseSpeed() const { return m_moveSpeed; }
    float TopSpeed() const { return m_maxSpeedFactor * BaseSpeed(); }
    void UpdateDrivingAI(int ms);
    void UpdatePhysics(int ms);
    // The steps of Update after the character's, in order.
    void UpdateAutoFire(int ms);
    void UpdateBody(int ms);
    void UpdateTerrain();
    void UpdateExplosion(int ms);
    void UpdateSound(int ms);
    void StopAndExplode();
    void StopSound();
    void StopShootSound();

    // ---- values of the record ----
    float m_accel = 0.0f;
    float m_brakeThrottle = 0.0f, m_initialBrakeThrottle = 0.0f;
    float m_hitPitchImpulse = 0.0f, m_hitRollImpulse = 0.0f;
    float m_decel = 0.0f;
    int m_engineSound = -1;
    int m_soundRange = 25;
    bool m_enginePitchLocked = false;
    float m_maxSteer = 0.0f;
    float m_turnSpeedFactor = 0.0f;
    int m_engine2Sound = -1;
    float m_reachDistance = 0.0f, m_passDistance = 0.0f;
    float m_maxSpeedFactor = 0.0f;
    float m_steerReturnRate = 0.0f, m_steerOutRate = 0.0f;
    Spring m_drift, m_pitchSpring, m_rollSpring;

    // ---- state ----
    float m_throttle = 0.0f;
    float m_steer = 0.0f;
    float m_speed = 0.0f;
    float m_actualSpeed = 0.0f;
    float m_previousSpeed = 0.0f;
    float m_previousYaw = 0.0f;
    bool m_hasBody = false;
    bool m_hasBodyNode = false;
    bool m_hasWheels = false;
    vec3 m_wheelA, m_wheelB;        // the wheel dummies in the model
    int m_bodyNode = -1;            // "DummyBody" of the 3D object
    vec3 m_bodyRotation;            // of the body node: -pitch angle about X, -roll angle about Z
    bool m_exploding = false;
    bool m_driving = false;
    int m_explosionTimer = 0;
    mutable bool m_braking = false;
    mutable vec3 m_brakeObjective;
    bool m_hardTurn = false;
    // Heard through the game's sound manager when one runs at construction; otherwise the
    // emitters only keep what they were told.
    VehicleSoundOutput m_soundOutput;
    VehicleSoundEmitter m_engineEmitter, m_speedEmitter, m_skidEmitter, m_gunEmitter;
    int m_engineRestartTimer = 0;
    float m_enginePitch = 1.0f;
    float m_engine2Gain = 0.0f;
    float m_engine2Smooth = 0.0f;
    bool m_soundEnabled = true;
    int m_autoFireInterval = -1;
    int m_autoFireTimer = 0;

private:
    // The body node (tilting bodies only) and the wheel dummies of the present model.
    void FindModelNodes();
    // The objective is the last point of the target list (or there is none).
    bool AtLastObjective() const;
    bool IsShooting() const;
};
