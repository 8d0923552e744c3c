#pragma once
// The game object of every thrown or launched grenade (hand grenades of the seven types, sticky
// and launcher grenades, and the level's other thrown carriers): it flies under its own gravity,
// spins, bounces off floors and walls or sticks to what it hits, counts its fuse, warns the
// player when it lands near him and tells its state machine when to explode. The explosion
// itself belongs to the state machine and the objects its states spawn.
//
// Grenades are pooled: the world makes them from type 13 records and hands free ones out. A
// grenade at rest (in a hand, stopped or stuck) does not move; its timer counts from respawn, so
// a grenade thrown back keeps counting toward its fuse.
#include "Characters/Equipment/CharacterGrenadeInfo.h"
#include "World/Objects/GameObject.h"

class CharacterContext;
class IterationCondition;
class TriggerZone;

class Grenade : public GameObject, public CharacterGrenadeInfo {
public:
    static constexpr float kProximityRange = 1000.0f;
    static constexpr float kThrowBackRange = 500.0f;
    static constexpr float kGraceDistance = 50.0f;
    static constexpr float kMarkRayLength = 50.0f;
    static constexpr float kBounceFactor = 0.4f;
    static constexpr float kLandingSlope = 0.7f;   // normal y above it is a floor
    static constexpr int kBounceSound = 97;
    static constexpr int kProximityEvent = 6592;
    static constexpr int kCarrierMetatype = 219;   // a tossed weapon's carrier: three bounce sounds
    static constexpr int kLimbMetatype = 119;      // a cut limb's carrier: silent
    static constexpr int kCharacterDamage = 10;
    static constexpr int kElevators = 3;
    // Below a grenade left by a platform, a floor farther than this down is no floor to lie on.
    static constexpr float kPlatformDrop = 300.0f;
    // Object flag bit the flight's rays test besides RAY_TARGET.
    static constexpr std::uint32_t kGrenadeTarget = 1u << 30;

    Grenade(int type, GameObject* owner, World* world, CharacterContext* context = nullptr);
    bool IsGrenade() const override { return true; }
    // The world's object loader makes grenades of type 13 records.
    static void RegisterObjectMaker();

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Initialize() override;
    void Respawn() override;
    void Update(int dt) override;
    void OnObjectDeleted(GameObject* object) override;
    // 342 a fuse is set, 343 it should explode, 344 it has a thrower.
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    // 245 alert enemies, 381 leave a mark, 382 ask the match server to detonate.
    int ProcessScriptInstruction(int opcode, int arg) override;

    // ---- the character's view ----
    void Throw(GameObject* thrower, vec3 const& velocity, int fuseMs) override;
    // The kill is the thrower's, with the grenade's own damage type.
    void IncKills(GameObject* victim, bool killFlag, bool damageType2, int damageType) override;
    GameObject* GetThrower() const override { return m_thrower; }
    float GetGravity() const override { return m_gravity; }
    int GetDefaultExplodeTime() const override { return m_defaultExplodeTime; }
    int GetExplodeTime() const override { return m_explodeTime; }
    int GetExplodeTimer() const override { return m_explodeTimer; }
    void Hold() override;
    // The player's grenade in hand is drawn over the level with his arms.
    void SetFirstPerson(bool on) override;

    // Sticks to the target (none: to the level's geometry) and stops.
    void AttachGrenade(GameObject* target, bool fromNetwork);
    // The explosion test; a grenade that left the platform its thrower rides stops asking how it
    // lies to that platform.
    bool ShouldExplode();
    // The world's player within 1000 units (the character asked about is not used), and within
    // 500 outside a match for a throw-back.
    bool IsInCharacterRange(GameObject const* character) const;
    bool IsInCharacterThrowBackRange(GameObject const* character) const;
    // The thrower's enemies hear the explosion (single player).
    void MakeDetectableSound();
    // A decal of the metatype on the floor just below, where one may lie.
    GameObject* TrySpawnMark(int metatype);
    GameObject* SpawnMark(int metatype, CollisionResult const& hit);

    // A stuck sticky grenade glows on its model until it is respawned.
    void SetGlow(bool on);
    // The ray the flight and the marks test (the world's rooms and objects).
    virtual CollisionResult CastRay(vec3 const& start, vec3 const& ray, IterationCondition* condition);
    CharacterContext& Context() const;

    // ---- record ----
    int m_defaultExplodeTime = 0;
    bool m_isSticky = false;
    float m_gravity = 0.0f, m_radius = 0.0f, m_stopSpeed = 0.0f;
    // ---- flight ----
    int m_explodeTime = 0;
    int m_explodeTimer = 0;
    float m_travelled = 0.0f;
    bool m_atRest = true, m_landed = false, m_explodeNow = false, m_bounced = false;
    vec3 m_velocity, m_spin;
    GameObject* m_thrower = nullptr;
    bool m_wasRethrown = false;
    bool m_leftPlatform = false;
    GameObject* m_elevators[kElevators] = {};
    int m_bounceSounds = 0;
    bool m_glow = false;          // a stuck sticky grenade glows
    bool m_firstPerson = false;   // drawn with the player's first-person view

private:
    void Bounce(CollisionResult const& hit, GameObject* object);
    // Thrown from a moving trigger zone: 1 to explode now, 0 to leave it to the fuse.
    int PlatformRule(TriggerZone const& platform);
    bool ThrownByPlayerCharacter() const;
    bool ThrownByNonPlayer() const;

    CharacterContext* m_context;
};
