#pragma once
// The game object of a fired rocket: it flies straight at its speed, steers toward a locked-on
// target once it has flown its homing start distance, and stops when its ray meets something;
// its state machine then plays the explosion. Rockets are pooled like grenades (type 14
// records); a rocket without a thrower is inactive.
#include "World/Objects/GameObject.h"

class CharacterContext;
class IterationCondition;

class Rocket : public GameObject {
public:
    static constexpr float kRadius = 2.0f;
    static constexpr float kMaxTravel = 40000.0f;
    static constexpr float kGraceDistance = 50.0f;
    static constexpr float kTargetReachedSQ = 5625.0f;  // 75 units
    static constexpr float kFullHoming = 1000.0f;

    Rocket(int type, GameObject* owner, World* world, CharacterContext* context = nullptr);
    bool IsRocket() const override { return true; }
    // The world's object loader makes rockets of type 14 records.
    static void RegisterObjectMaker();

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Initialize() override;
    void Respawn() override;
    void Unspawn(bool keep) override;
    void Update(int dt) override;
    void OnObjectDeleted(GameObject* object) override;
    // 345: the rocket has hit something.
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    // 245: the shooter's enemies hear the launch.
    int ProcessScriptInstruction(int opcode, int arg) override;

    // Starts the flight along direction (kept as it is when zero) at the rocket's speed.
    void Throw(GameObject* thrower, vec3 const& direction);
    void LaunchFrom(GameObject* shooter, vec3 const& direction) override { Throw(shooter, direction); }
    // The kill is the shooter's.
    void IncKills(GameObject* victim, bool killFlag, bool damageType2, int damageType) override;
    GameObject* GetThrower() const override { return m_thrower; }
    void MakeDetectableSound();
    // The ray the flight tests (the world's rooms and objects).
    virtual CollisionResult CastRay(vec3 const& start, vec3 const& ray, IterationCondition* condition);
    CharacterContext& Context() const;

    float m_radius = kRadius;
    float m_speed = 0.0f;
    bool m_inheritVelocity = false;
    float m_travelled = 0.0f;
    bool m_hasHit = false;
    vec3 m_velocity;
    GameObject* m_thrower = nullptr;
    float m_homingStrength = 0.0f;
    int m_homingStartDistance = 0;
    // The smoke trail is handed to the scene to fade on its own while the rocket is unspawned.
    bool m_particlesOrphaned = false;

private:
    CharacterContext* m_context;
};
