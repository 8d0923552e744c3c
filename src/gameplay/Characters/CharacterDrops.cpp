// What a character leaves in the level: bullet impacts on its surroundings, its blood, the
// grenade a dying match player drops and the weapon a dead soldier lets fly.
#include "Characters/Character.h"

#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterGrenadeInfo.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "World/WorldScene.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <cmath>

// Gets objects from the level's pool and puts them to use: a function looks up a free one by
// metatype (impacts may reuse the oldest), sets its place, then respawns it there. A null return
// means that nothing was left in the level, because no world, object or weapon was to be had or a
// condition failed. Objects that fly are handed to Throw with this character as owner, and
// HAS_OWNED_OBJECTS is set on the character. The last three functions only read state, to decide
// whether an interaction zone may be used now.
GameObject* Character::SpawnImpact(int metatype, vec3 const& hit, vec3 const& a, vec3 const& b, vec3 const& c)
{
    if (!m_world)
        return nullptr;
    GameObject* impact = m_world->GetAvailableOrOldestObject(metatype);
    if (!impact)
        return nullptr;
    // The normal of the hit triangle, so the order of the corners decides which side it points to:
    // a=(0,0,0), b=(1,0,0), c=(0,0,1) gives (0,-1,0), and swapping b and c gives (0,1,0).
    vec3 n = (b - a).crossProduct(c - a);
    float const len = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
    // A triangle without area has no normal; n then stays zero and the impact sits exactly on the
    // hit point instead of one unit off the surface.
    if (len > 0.0f)
        n /= len;
    impact->SetPosition(hit + n);
    impact->SetDirection(n, 0.0f);
    impact->Respawn();
    return impact;
}

GameObject* Character::DropGrenadeUponDeath(int metatype)
{
    GameObject* grenade = m_world ? m_world->GetAvailableObject(metatype) : nullptr;
    // The cast of a null pointer is null too, so this one test covers a missing world, no free
    // object and an object that is not a grenade.
    auto* info = dynamic_cast<CharacterGrenadeInfo*>(grenade);
    if (!info)
        return nullptr;
    grenade->m_owner = this;
    m_status |= HAS_OWNED_OBJECTS;
    grenade->SetPosition(m_position);
    grenade->Respawn();
    // Driven by the match on every machine, as a thrown one.
    grenade->m_flags |= REMOTE_PLAYER;
    grenade->UpdateRoom(false);
    // A zero throw vector lets the grenade go where the character died, with the grenade's own
    // default fuse.
    info->Throw(this, vec3(), info->GetDefaultExplodeTime());
    grenade->Activate(this, true);
    return grenade;
}

GameObject* Character::TossWeapon(GameObject const& killer)
{
    GameObject* weapon = GetCurrentWeapon();
    // The weapon does not fly by itself: a throwable carrier starts at the weapon's position and
    // takes it along, attached to its root.
    GameObject* carrier = weapon && m_world ? m_world->GetAvailableObject(kWeaponCarrierMetatype) : nullptr;
    auto* info = dynamic_cast<CharacterGrenadeInfo*>(carrier);
    if (!info)
        return nullptr;
    carrier->SetPosition(weapon->GetPosition());
    carrier->Respawn();
    carrier->UpdateRoom(false);
    weapon->AttachToObject(carrier, LevelSceneObject::kRootNode);
    vec3 away = m_position - killer.GetPosition();
    float const length = std::sqrt(away.X * away.X + away.Y * away.Y + away.Z * away.Z);
    // Scales the direction away from the killer to kTossSpeed; (3,0,4) has length 5 and becomes
    // 0.6 and 0.8 of it. With killer and victim on the same spot there is no direction, and the
    // weapon only goes up.
    away = length > 0.0f ? away * (kTossSpeed / length) : vec3();
    away.Y += kTossSpeed;
    info->Throw(this, away, 0);
    carrier->m_owner = this;
    m_status |= HAS_OWNED_OBJECTS;
    return carrier;
}

GameObject* Character::DropGift()
{
    // In a match only a victim last hit by the main character leaves a gift; no attacker on record
    // means no gift.
    if (m_context->inMatch && !(m_lastAttacker && m_lastAttacker->IsMainCharacter()))
        return nullptr;
    GameObject* gift = GetCurrentWeapon();
    if (!m_context->inMatch && gift) {
        // The last-stand weapon stays; the first slot's is given instead.
        auto const* info = dynamic_cast<CharacterWeaponInfo const*>(gift);
        if (info && info->AllowsLastStand())
            gift = m_weapons.empty() ? nullptr : m_weapons.front();
    }
    if (!gift || !CanDropGift())
        return nullptr;
    GameObject* rack = CharacterContext::FindGiftRack(m_world, gift, GetTeam());
    if (!rack)
        return nullptr;
    // Between the feet; a model without feet gives its place, a little above the floor it
    // stands on so that floor is found.
    vec3 right, left;
    vec3 const at = GetFeetPositions(right, left) ? (right + left) * 0.5f : m_position + vec3(0.0f, 1.0f, 0.0f);
    rack->SetPosition(at);
    CollisionResult const floor = CollideSafeFloor(at, nullptr, -1, true);
    // The rack is respawned only with floor found below it and nearer than kGiftFloorReach; a
    // distance of 0 or less counts as no floor.
    if (!(floor.m_distance > 0.0f && floor.m_distance < kGiftFloorReach))
        return nullptr;
    // It lies where it fell: no snapping onto the floor while it respawns.
    std::uint32_t const flags = rack->m_initialFlags;
    rack->m_initialFlags &= ~static_cast<std::uint32_t>(SNAP_TO_FLOOR);
    rack->Respawn();
    // The flags go back at once, so the change holds for this one respawn and not for later uses
    // of the same rack.
    rack->m_initialFlags = flags;
    return rack;
}

GameObject* Character::StartBlood(bool head)
{
    if (!HasFlag(CF_BLEEDS) || !m_world || !m_context->IsBloodOn())
        return nullptr;
    GameObject* blood = m_world->GetAvailableObject(head ? 59 : 57);
    if (!blood)
        return nullptr;
    // A quarter turn on from the yaw gives the level side axis: yaw 0 gives (1,0,0).
    float const a = m_rotation.Y + 1.5707964f;
    vec3 const side(std::sin(a), 0.0f, std::cos(a));
    if (head) {
        blood->SetPosition(GetHeadPosition() + side);
    } else {
        float const r1 = static_cast<float>(m_context->Rand() % 40 - 20);
        float const r2 = static_cast<float>(m_context->Rand() % 40 - 20);
        blood->SetPosition(GetTorsoPosition() + side * r1 + vec3(0.0f, r2, 0.0f));
    }
    blood->Respawn();
    return blood;
}

bool Character::IsInInteractionState() const
{
    StateAutomat const* machine = GetStateMachine();
    return machine && machine->GetCurrentStateType() == 19;
}

bool Character::IsThereCharacterInRange(float range) const
{
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    for (GameObject* o = manager ? manager->Head() : nullptr; o; o = o->m_next) {
        Character const* c = o != this ? Cast(o) : nullptr;
        if (!c || c->IsUnspawned() || c->IsDead())
            continue;
        vec3 const d = c->m_position - m_position;
        // Compares squares to spare the root: range 100 tests against 10000, height difference
        // included, and someone at exactly 100 is out of range.
        if (d.X * d.X + d.Y * d.Y + d.Z * d.Z < range * range)
            return true;
    }
    return false;
}

bool Character::ShouldInteractWithZone() const
{
    if (!m_interactionZone || m_interactionDone || IsInInteractionState())
        return false;
    // A zone that has a target has to wait until no other living character is within 100 units;
    // one without a target can be used at once.
    if (m_interactionZone->GetTarget())
        return !IsThereCharacterInRange(100.0f);
    return true;
}
