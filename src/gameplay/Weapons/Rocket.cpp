/*
 * Flies a pooled rocket from launch to impact. Throw sets the velocity and thrower; Update then
 * steers, moves, tests the step with a ray and sets m_hasHit, which the state machine reads
 * through condition 345. m_thrower doubles as the active switch: Respawn clears it, so Throw must
 * follow Respawn, and deleting the thrower halts the flight. After a hit the rocket stays put
 * until Respawn clears the flag.
 */
#include "Weapons/Rocket.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "Weapons/ProjectileRay.h"
#include "World/World.h"

#include <utility>

Rocket::Rocket(int type, GameObject* owner, World* world, CharacterContext* context)
    : GameObject(type, owner, world), m_context(context)
{
}

void Rocket::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypeRocket, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new Rocket(type, parent, world);
    });
}

CharacterContext& Rocket::Context() const
{
    // Throw clears m_owner, so the thrower is preferred and the owner serves before the launch.
    return CharacterContext::Of(m_context, m_thrower ? m_thrower : m_owner);
}

void Rocket::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    auto const* r = dynamic_cast<Structs::Rocket const*>(record.get());
    GameObject::Load(std::move(record));
    if (!r)
        return;
    m_inheritVelocity = r->values[0] != 0;
    m_speed = static_cast<float>(r->values[1]);
}

void Rocket::Initialize()
{
    GameObject::Initialize();
    m_radius = kRadius;
}

void Rocket::OnObjectDeleted(GameObject* object)
{
    GameObject::OnObjectDeleted(object);
    if (m_thrower == object)
        m_thrower = nullptr;
}

void Rocket::Respawn()
{
    m_hasHit = false;
    GameObject::Respawn();
    m_thrower = nullptr;
    m_travelled = 0.0f;
    Synchronize3dObject();
    if (LevelSceneObject* model = Get3DObject())
        model->UnregisterOrphanParticles();
    m_particlesOrphaned = false;
}

void Rocket::Unspawn(bool keep)
{
    // The state is tested before the base call so that a repeated Unspawn does not register the
    // particles again.
    if (!IsUnspawned()) {
        if (LevelSceneObject* model = Get3DObject())
            model->RegisterOrphanParticles();
        m_particlesOrphaned = true;
    }
    GameObject::Unspawn(keep);
}

void Rocket::Throw(GameObject* thrower, vec3 const& direction)
{
    m_owner = nullptr;
    vec3 unit = direction;
    if (unit.getLength() > 0.0f)
        unit.normalize();
    m_velocity = unit * m_speed;
    // The last movement becomes units per second: 5 units in a 20 ms frame add 250. The frame time
    // test prevents a division by zero.
    if (m_inheritVelocity && thrower && m_world && m_world->GetFrameTime() > 0)
        m_velocity += thrower->GetLastMovement() / static_cast<float>(m_world->GetFrameTime()) * 1000.0f;
    m_thrower = thrower;
}

GameObject::CollisionResult Rocket::CastRay(vec3 const& start, vec3 const& ray, IterationCondition* condition)
{
    return ProjectileCastRay(*this, start, ray, condition);
}

void Rocket::Update(int dt)
{
    GameObject::Update(dt);
    if (!m_thrower || m_hasHit)
        return;

    if (GameObject* target = m_target; target && m_travelled > static_cast<float>(m_homingStartDistance)) {
        if (Character* c = Character::Cast(target)) {
            float const h = m_homingStrength;
            // Strength counts in thousandths: at 250, an offset of (800, 0, 0) and a velocity of
            // (0, 0, 400) blend to (200, 0, 300), which is then scaled to m_speed. The offset is
            // not normalised, so a distant target pulls harder.
            m_velocity = (c->GetTorsoPosition() - m_position) * (h * 0.001f) + m_velocity * ((kFullHoming - h) * 0.001f);
        } else {
            m_velocity = target->GetPosition() - m_position;
        }
        if (m_velocity.getLength() > 0.0f)
            m_velocity.normalize();
        m_velocity *= m_speed;
        // Close in, it flies on straight rather than circle the target.
        if (m_position.getDistanceFromSQ(target->GetPosition()) <= kTargetReachedSQ)
            m_target = nullptr;
    }

    // Velocity is per second and dt in milliseconds: a speed of 3000 over 20 ms moves 60 units.
    vec3 const step = m_velocity * (static_cast<float>(dt) * 0.001f);
    vec3 const from = m_position;
    m_position += step;
    m_travelled += step.getLength();
    m_status |= DIRTY;
    if (m_travelled > kMaxTravel) {
        Unspawn(false);
        return;
    }
    // A soldier's rocket cannot meet its own cover in the first stretch.
    bool const grace = m_thrower->IsCharacter() && !m_thrower->IsMainCharacter() && m_travelled <= kGraceDistance;
    // The room is followed even without a ray test, or the first ray after this stretch would
    // start from a stale room.
    if (grace) {
        FollowPortals(*this, from);
        return;
    }

    IterationConditionFlag condition(RAY_TARGET);
    CollisionResult hit;
    {
        // The rocket or its thrower could otherwise stop the ray at once. The braces end both
        // guards right after the cast, which restores the flags.
        ProjectileRayExclusion const self(this);
        ProjectileRayExclusion const thrower(ProjectileRayBody(m_thrower));
        hit = CastRay(from, step, &condition);
    }
    // A step can end within the struck object's bounding box although the distance test below
    // fails; that counts as a hit too.
    bool inside = false;
    if (hit.m_type == CollisionResult::k_object && hit.m_owner) {
        box3 box;
        static_cast<GameObject*>(hit.m_owner)->GetBoundingVolume(box);
        inside = box.isPointInside(m_position);
    }
    // The radius extends the test past the step: 60 units travelled with radius 2 accept distances
    // below 62. A distance of zero does not count by itself.
    float const reach = step.getLength() + m_radius;
    if ((hit.m_distance > 0.0f && hit.m_distance < reach) || inside) {
        m_hasHit = true;
        // Against level geometry the rocket is set back from the surface by its radius; after
        // hitting an object it stays at the end of its step.
        if (hit.m_type != CollisionResult::k_object) {
            m_position = hit.m_position + HitNormal(hit, step) * m_radius;
        }
    } else {
        m_hasHit = false;
    }
    // The next ray starts in the room the rocket is in.
    FollowPortals(*this, from);
}

void Rocket::MakeDetectableSound()
{
    Character* thrower = Character::Cast(m_thrower);
    if (Context().inMatch || !thrower || !thrower->IsHuman() || !(thrower->m_flags & FLASHABLE))
        return;
    AlertThrowerEnemies(*thrower, *this);
}

int Rocket::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    return id == 345 ? m_hasHit : GameObject::SA_CheckCondition(state, id);
}

int Rocket::ProcessScriptInstruction(int opcode, int arg)
{
    if (opcode == 245) {
        MakeDetectableSound();
        return 0;
    }
    return GameObject::ProcessScriptInstruction(opcode, arg);
}

void Rocket::IncKills(GameObject* victim, bool killFlag, bool, int)
{
    if (!m_thrower)
        return;
    if (m_thrower->IsMainCharacter() && m_world)
        m_world->GetLevelStats().ClearKillsWithOneMagazine();
    m_thrower->IncKills(victim, killFlag, false, 0);
}
