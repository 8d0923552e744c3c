/*
 * Simulates a thrown grenade from the hand to the explosion test. Throw sets velocity, spin,
 * thrower and fuse; Update then moves the grenade, casts a ray along the step and passes hits to
 * Bounce, which reflects, stops or sticks it. These steps leave their results in shared flags such
 * as m_atRest, m_landed and m_explodeNow, which ShouldExplode reads when the state machine asks
 * through SA_CheckCondition. Respawn must come before a pooled grenade is used again, because it
 * clears the thrower and the running timer, which Throw leaves alone.
 */
#include "Weapons/Grenade.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Characters/Context/CharacterContext.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Weapons/GrenadeScriptIds.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "Weapons/ProjectileRay.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/World.h"
#include "World/Zones/TriggerZone.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using vec3 = GameObject::vec3;

// Matched exactly against object names in Initialize; each index is also the slot in m_elevators.
constexpr char const* kElevatorNames[Grenade::kElevators] = {"M6ElevatorA_01", "M6ElevatorB_01", "M9ElevatorA_01"};

// A new spin component of up to 0.5, turning the other way than before.
float ReversedSpin(float old, int roll)
{
    // The roll's last two digits set the size: 250 gives 50, so 0.25, and an old spin of 0.1
    // becomes -0.25. An old spin of zero counts as not positive and gets a positive one.
    float const magnitude = static_cast<float>(roll % 100) * 0.01f * 0.5f;
    return old > 0.0f ? -magnitude : magnitude;
}

} // namespace

Grenade::Grenade(int type, GameObject* owner, World* world, CharacterContext* context)
    : GameObject(type, owner, world), m_context(context)
{
}

void Grenade::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypeGrenade, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new Grenade(type, parent, world);
    });
}

CharacterContext& Grenade::Context() const
{
    // The thrower goes before the owner because Throw clears the owner.
    return CharacterContext::Of(m_context, m_thrower ? m_thrower : m_owner);
}

void Grenade::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The typed pointer must be taken before the record is moved away. The reads below then rely
    // on the base object keeping the record alive.
    auto const* r = dynamic_cast<Structs::Grenade const*>(record.get());
    GameObject::Load(std::move(record));
    if (!r)
        return;
    // A negative size would turn the flight's ray back on itself.
    m_radius = std::max(0.0f, static_cast<float>(r->values[0]) * 0.5f);
    m_isSticky = r->values[1] != 0;
    // The record's fuse is kept apart from the current one, since Throw may replace the latter for
    // a single throw and Respawn puts it back.
    m_defaultExplodeTime = m_explodeTime = r->values[2];
    m_gravity = static_cast<float>(r->values[3]);
    m_stopSpeed = static_cast<float>(r->values[4]);
}

void Grenade::Initialize()
{
    GameObject::Initialize();
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    // Each slot is emptied before the search, so a second call keeps no old pointer. The first
    // object with the name wins, and a level without that lift leaves the slot null, which Update
    // skips.
    for (int i = 0; i < kElevators; ++i) {
        m_elevators[i] = nullptr;
        for (GameObject* o = manager ? manager->Head() : nullptr; o && !m_elevators[i]; o = o->m_next)
            if (o->m_name == kElevatorNames[i])
                m_elevators[i] = o;
    }
}

void Grenade::OnObjectDeleted(GameObject* object)
{
    GameObject::OnObjectDeleted(object);
    if (m_thrower == object)
        m_thrower = nullptr;
    // The lifts are held as plain pointers and Update asks them for their box in flight, so a
    // deleted one must be dropped here.
    for (GameObject*& e : m_elevators)
        if (e == object)
            e = nullptr;
}

void Grenade::Respawn()
{
    if (m_metatype == GrenadeMetatype::kSticky)
        SetGlow(false);
    m_atRest = true;
    m_landed = m_explodeNow = false;
    m_travelled = 0.0f;
    // With no thrower left, the next Throw counts as a first throw and not as a rethrow.
    m_thrower = nullptr;
    m_explodeTimer = 0;
    m_explodeTime = m_defaultExplodeTime;
    m_leftPlatform = false;
    GameObject::Respawn();
    // The base respawn restores the record's flags: the grenade waits deactivated for its thrower.
    Activate(nullptr, false);
    m_bounceSounds = 0;
}

void Grenade::Throw(GameObject* thrower, vec3 const& velocity, int fuseMs)
{
    m_owner = nullptr;
    m_atRest = m_landed = m_bounced = false;
    m_velocity = velocity;
    // Thrown from a moving platform, it carries the platform's speed.
    if (thrower && thrower->m_followObject)
        m_velocity += thrower->GetLastVelocity();
    // Must be read before the new thrower is stored: a thrower still set means someone threw this
    // grenade since its last respawn.
    m_wasRethrown = m_thrower != nullptr;
    m_thrower = thrower;
    m_travelled = 0.0f;
    // An impact grenade starts level and tumbles about an axis taken from its heading: a Y
    // rotation of 0 gives a spin of (-0.25, 0, 0). Update does not damp this spin, so it lasts
    // until a bounce changes it.
    if (m_metatype == GrenadeMetatype::kImpact) {
        m_rotation.X = m_rotation.Z = 0.0f;
        m_spin = vec3(-0.25f * std::cos(m_rotation.Y), 0.0f, -0.25f * std::sin(m_rotation.Y));
    } else {
        // Fetched only now, so that the context is looked up with the new thrower. Each spin
        // component runs from 0.1 down to -0.098; a roll of 50 gives 0.
        CharacterContext& context = Context();
        m_spin.X = 0.1f - 0.2f * static_cast<float>(context.Rand() % 100) / 100.0f;
        m_spin.Z = 0.1f - 0.2f * static_cast<float>(context.Rand() % 100) / 100.0f;
        m_spin.Y = 0.0f;
    }
    // Zero or a negative fuse from the caller means the record's own.
    m_explodeTime = fuseMs > 0 ? fuseMs : m_defaultExplodeTime;
    m_bounceSounds = 0;
}

void Grenade::Hold()
{
    // A grenade picked up in flight would otherwise fall and bounce from the hand each frame.
    m_atRest = true;
    m_velocity = vec3();
    m_spin = vec3();
}

bool Grenade::ThrownByPlayerCharacter() const
{
    return m_thrower && m_thrower->IsAPlayerCharacter();
}

bool Grenade::ThrownByNonPlayer() const
{
    return m_thrower && m_thrower->IsCharacter() && !m_thrower->IsMainCharacter();
}

GameObject::CollisionResult Grenade::CastRay(vec3 const& start, vec3 const& ray, IterationCondition* condition)
{
    return ProjectileCastRay(*this, start, ray, condition);
}

void Grenade::Update(int dt)
{
    GameObject::Update(dt);
    // Counted before the rest check below, so a held or stopped grenade still burns its fuse. A
    // sticky one counts only while it is active.
    if (m_metatype != GrenadeMetatype::kSticky || (m_flags & ACTIVE))
        m_explodeTimer += dt;

    GameObject* player = m_world ? m_world->GetPlayer() : nullptr;
    // Also placed before the rest check, so a grenade that has stopped still warns.
    // AddGrenadeInProximity stands last in the chain so that it is called only for a landed
    // grenade in range, and the event plays only when it answers true.
    if (m_landed && m_metatype != kCarrierMetatype && player && m_position.getDistanceFrom(player->GetPosition()) < kProximityRange &&
        Context().AddGrenadeInProximity(this))
        Context().PlayCustomEvent(kProximityEvent);
    if (m_atRest)
        return;

    // Velocity is updated first and the step uses the new value. With dt 20 and gravity -500, a
    // grenade with no vertical speed gets -10 and moves down by 0.2. Gravity must be negative in
    // the record to pull down.
    float const s = static_cast<float>(dt) * 0.001f;
    m_velocity.Y += s * m_gravity;
    if (m_metatype != GrenadeMetatype::kImpact)
        m_spin *= 0.95f;
    vec3 const step = m_velocity * s;
    vec3 const from = m_position;
    m_position += step;
    m_travelled += step.getLength();
    m_rotation += m_spin;
    m_status |= DIRTY;

    // A soldier's grenade leaves its hand without meeting the soldier or the cover in front.
    if (ThrownByNonPlayer() && m_travelled <= kGraceDistance) {
        // The move has already been made and only the collision tests are skipped, so the room
        // must still be followed from the old position.
        FollowPortals(*this, from);
        return;
    }
    // Grenades that reach a moving lift explode inside it rather than ride along (the player
    // riding one himself excepted).
    if (m_thrower && m_thrower->IsMainCharacter() && !m_thrower->m_followObject) {
        // The boxes are asked for again on each update because the lifts move. Moving the grenade
        // to the centre puts the explosion inside the lift, and m_explodeNow lets ShouldExplode
        // answer without waiting for the fuse.
        for (GameObject* elevator : m_elevators) {
            if (!elevator)
                continue;
            box3 box;
            elevator->GetBoundingVolume(box);
            if (box.isPointInside(m_position)) {
                m_position = box.getCenter();
                m_explodeNow = true;
                return;
            }
        }
    }

    // A step of no length has no direction, and dividing by it below would fail.
    float const length = step.getLength();
    if (length <= 0.0f)
        return;
    // The ray reaches one radius past the step so that the surface of the grenade meets the wall,
    // not its centre: a step of 20 with radius 5 gives a ray of 25.
    vec3 const ray = step + step * (m_radius / length);
    // Grenades outside these kinds test for kGrenadeTarget alone, so what carries only RAY_TARGET
    // does not stop them.
    bool const hitsCharacters = m_metatype == GrenadeMetatype::kSticky || m_metatype == GrenadeMetatype::kImpact || m_isSticky;
    IterationConditionFlag condition(hitsCharacters ? RAY_TARGET | kGrenadeTarget : kGrenadeTarget);
    CollisionResult hit;
    {
        // Until the first bounce off the level, the thrower's own body is left out, or the grenade
        // could hit him as it leaves his hand. The braces end the exclusion right after the ray,
        // before Bounce runs.
        ProjectileRayExclusion const passThrower(hitsCharacters && !m_bounced ? ProjectileRayBody(m_thrower) : nullptr);
        hit = CastRay(from, ray, &condition);
    }
    // Only a distance above zero is a hit. Whatever is not an object reaches Bounce as null, which
    // there means level geometry.
    if (hit.m_distance > 0.0f) {
        GameObject* object = hit.m_type == CollisionResult::k_object ? static_cast<GameObject*>(hit.m_owner) : nullptr;
        Bounce(hit, object);
    }
    // Comes after Bounce, which may have moved the grenade back to the surface.
    FollowPortals(*this, from);
}

void Grenade::Bounce(CollisionResult const& hit, GameObject* object)
{
    CharacterContext& context = Context();
    if (object && object->IsCharacter()) {
        if (m_isSticky)
            m_explodeNow = true;
        // A character with this flag takes the damage and the grenade flies on, its velocity and
        // position untouched. Other characters go on to the bounce below.
        if (object->m_flags & kGrenadeTarget) {
            if (Character* c = Character::Cast(object))
                c->DamageHealth(this, static_cast<float>(kCharacterDamage), Character::DAMAGE_BULLET);
            return;
        }
    } else if (object) {
        if (m_metatype == GrenadeMetatype::kImpact)
            m_target = object;
    }
    if (!object) {
        // Only the carrier's sounds are limited; the counter starts again at each throw or
        // respawn.
        bool const audible = m_metatype != kLimbMetatype && (m_metatype != kCarrierMetatype || m_bounceSounds < 3);
        if (audible) {
            context.PlaySound(kBounceSound, false);
            ++m_bounceSounds;
        }
        m_bounced = true;
    }

    // An object is treated as a surface facing the flight, so the grenade comes straight back from
    // it. Level geometry uses its real normal.
    vec3 n = object ? -m_velocity : HitNormal(hit, m_velocity);
    n.normalize();
    // Any object counts as a landing, but level geometry only when it tilts less than about 45
    // degrees. A wall therefore does not set off a grenade that explodes on landing.
    if (n.Y > kLandingSlope || object) {
        m_landed = true;
        if (m_metatype == GrenadeMetatype::kType3 || m_metatype == GrenadeMetatype::kMarker)
            SnapOnFloor(true);
    }
    // The centre is set one radius off the surface, so the next step starts clear of it.
    if (!object)
        m_position = hit.m_position + n * m_radius;

    if (m_metatype == GrenadeMetatype::kSticky) {
        AttachGrenade(object, false);
        return;
    }
    // Mirrors the velocity about the normal and keeps 0.4 of it: (30, -100, 0) on a flat floor
    // becomes (12, 40, 0). The stop test uses the reduced speed, so with a stop speed of 50 this
    // one, at about 42, comes to rest.
    vec3 const v = m_velocity;
    m_velocity = (v - n * (2.0f * v.dotProduct(n))) * kBounceFactor;
    m_spin.X = ReversedSpin(m_spin.X, context.Rand());
    m_spin.Z = ReversedSpin(m_spin.Z, context.Rand());
    if (m_velocity.getLength() < m_stopSpeed) {
        m_velocity = vec3();
        m_spin = vec3();
        m_atRest = true;
    }
}

void Grenade::AttachGrenade(GameObject* target, bool fromNetwork)
{
    CharacterContext& context = Context();
    if (context.inMatch && !fromNetwork) {
        // Only the local player's sticks are told to the others; theirs arrive by the network.
        if (!m_thrower || !m_thrower->IsMainCharacter()) {
            Unspawn(false);
            return;
        }
        context.AttachStickyGrenade(this, target);
    }
    // Only a human gets an attachment. On any other target, or none, the grenade just stops where
    // it is. On the main character it is hidden and tied to the first-person arms, or to the
    // character when there are none.
    if (Character* c = Character::Cast(target); c && c->IsHuman()) {
        if (c->IsMain()) {
            SetVisible(false);
            m_attachObject = c->GetFPArms() ? c->GetFPArms() : c;
            m_attachNodeName.clear();
        } else {
            m_attachObject = c;
            m_attachNodeName = "sticky_hold";
        }
    }
    SetGlow(true);
    m_velocity = vec3();
    m_atRest = true;
}

void Grenade::SetFirstPerson(bool on)
{
    m_firstPerson = on;
    LevelSceneObject* model = Get3DObject();
    if (model && on)
        model->EnableGameData(SceneObject::k_gameDataOverlay);
    else if (model)
        model->DisableGameData(SceneObject::k_gameDataOverlay);
}

void Grenade::SetGlow(bool on)
{
    m_glow = on;
    if (LevelSceneObject* model = Get3DObject())
        model->EnableGlow(on, on && (m_flags & SHINE_MODE));
}

bool Grenade::ShouldExplode()
{
    // A negative default fuse means explode on landing, and nothing else is considered, neither
    // the timer nor m_explodeNow.
    if (m_defaultExplodeTime < 0)
        return m_landed;
    if (ThrownByPlayerCharacter()) {
        if (m_explodeNow)
            return true;
        // The cast gives null when the thrower follows nothing or something other than a trigger
        // zone. The call can set m_leftPlatform, so this test changes state, and once that is set
        // the platform is not asked again.
        auto const* platform = dynamic_cast<TriggerZone const*>(m_thrower->m_followObject);
        if (platform && !m_leftPlatform && PlatformRule(*platform) == 1)
            return true;
    }
    return m_explodeTimer >= m_explodeTime;
}

int Grenade::PlatformRule(TriggerZone const& platform)
{
    box3 const& zone = platform.GetBox(0);
    // Only X and Z are compared here, so any height above or below the zone counts as over it.
    bool const over = m_position.X > zone.MinEdge.X && m_position.X < zone.MaxEdge.X && m_position.Z > zone.MinEdge.Z &&
                      m_position.Z < zone.MaxEdge.Z;
    if (over || (platform.HasTriggerIndex() && m_position.Y >= zone.MaxEdge.Y)) {
        // On the platform: the player's grenade goes off once it is no higher than his floor.
        auto const* thrower = Character::Cast(m_thrower);
        CharacterArms const* arms = thrower && thrower->IsMain() ? CharacterArms::Of(thrower->GetFPArms()) : nullptr;
        return arms && arms->GetFollowFloorY() >= m_position.Y ? 1 : 0;
    }
    // Left behind by a platform still moving, or by one whose path it cannot follow.
    LevelSceneObject const* model = platform.Get3DObject();
    int const anim = model ? model->GetCurrentAnim() : -1;
    // A missing model also gives -1 and leaves before the model is used. An animation of length
    // 2000 counts as still moving while its time is below 1999.
    if (anim < 0 || model->GetAnimTime() < model->GetAnimLength(anim) - 1)
        return 1;
    std::uint32_t tile = 0;
    CollisionResult const floor = CollideGridFloor(m_position, tile, -1);
    if (floor.m_distance <= 0.0f || floor.m_floor < 0 || std::fabs(m_position.Y - floor.m_position.Y) > kPlatformDrop)
        return 1;
    // The platform has stopped and there is a floor within reach, so from here on the fuse alone
    // decides.
    m_leftPlatform = true;
    return 0;
}

bool Grenade::IsInCharacterRange(GameObject const*) const
{
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    return player && m_position.getDistanceFrom(player->GetPosition()) < kProximityRange;
}

bool Grenade::IsInCharacterThrowBackRange(GameObject const*) const
{
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    return !Context().inMatch && player && m_position.getDistanceFrom(player->GetPosition()) < kThrowBackRange;
}

void Grenade::MakeDetectableSound()
{
    Character* thrower = Character::Cast(m_thrower);
    // Needs a thrower that is a character with the kRayVisible flag set; otherwise nobody is
    // alerted.
    if (Context().inMatch || !thrower || !(thrower->m_flags & kRayVisible))
        return;
    AlertThrowerEnemies(*thrower, *this);
}

GameObject* Grenade::TrySpawnMark(int metatype)
{
    IterationConditionFlag condition(RAY_TARGET);
    CollisionResult const hit = CastRay(m_position, vec3(0.0f, -kMarkRayLength, 0.0f), &condition);
    // A mark goes only on level geometry; when an object is the hit, none is left.
    if (hit.m_distance <= 0.0f || hit.m_type == CollisionResult::k_object || !CanSpawnOnFloor(hit))
        return nullptr;
    return SpawnMark(metatype, hit);
}

GameObject* Grenade::SpawnMark(int metatype, CollisionResult const& hit)
{
    // With no free mark the oldest is taken over, so an earlier mark may vanish from its place.
    GameObject* mark = m_world ? m_world->GetAvailableOrOldestObject(metatype) : nullptr;
    if (!mark)
        return nullptr;
    vec3 const n = HitNormal(hit, vec3(0.0f, -1.0f, 0.0f));
    mark->SetPosition(hit.m_position);
    mark->SetDirection(n, 0.0f);
    mark->Respawn();
    mark->Trigger(this, 0, this);
    if (auto* room = hit.m_type == CollisionResult::k_room ? static_cast<SceneRoom*>(hit.m_owner) : nullptr)
        mark->ChangeRoom(room);
    return mark;
}

int Grenade::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    switch (id) {
    // Any fuse but zero counts, including the negative one that means explode on landing.
    case GrenadeCond::FUSE_RUNNING: return m_explodeTime != 0;
    case GrenadeCond::SHOULD_EXPLODE: return ShouldExplode();
    case GrenadeCond::HAS_THROWER: return m_thrower != nullptr;
    default: return GameObject::SA_CheckCondition(state, id);
    }
}

int Grenade::ProcessScriptInstruction(int opcode, int arg)
{
    switch (opcode) {
    case GrenadeOp::MAKE_DETECTABLE_SOUND:
        MakeDetectableSound();
        return 0;
    case GrenadeOp::SPAWN_MARK:
        TrySpawnMark(arg);
        return 0;
    case GrenadeOp::REQUEST_DETONATION: {
        CharacterContext& context = Context();
        // Throw clears the owner, so the request is sent only while a character still owns the
        // grenade, and only by a client.
        if (context.inMatch && !context.isServer && m_owner && m_owner->IsCharacter())
            context.RequestThrowGrenade(m_metatype, m_owner, m_position, vec3(), 1);
        return 0;
    }
    default:
        return GameObject::ProcessScriptInstruction(opcode, arg);
    }
}

void Grenade::IncKills(GameObject* victim, bool killFlag, bool, int damageType)
{
    if (!m_thrower)
        return;
    // A grenade ends the player's streak of kills with one magazine.
    if (m_thrower->IsMainCharacter() && m_world)
        m_world->GetLevelStats().ClearKillsWithOneMagazine();
    // These four kinds replace the caller's damage type with the grenade's own; the others pass it
    // on as it came. Without a thrower the kill is credited to nobody.
    int type = damageType;
    switch (m_metatype) {
    case GrenadeMetatype::kType3:
    case GrenadeMetatype::kType0Player:
    case GrenadeMetatype::kSticky:
    case GrenadeMetatype::kImpact: type = GetDamageType(); break;
    default: break;
    }
    m_thrower->IncKills(victim, killFlag, false, type);
}
