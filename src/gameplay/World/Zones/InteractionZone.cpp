/*
 * Offers an interaction to characters who stand in the zone's box. While the zone is active,
 * Update tests either the player alone or the characters on the zone's side, records this zone in
 * those who qualify and withdraws it from those who no longer do. ExecuteInteraction raises
 * m_execute, and the state machine consumes it through SA_CheckCondition. That flag belongs to the
 * zone, not to a character.
 */
#include "World/Zones/InteractionZone.h"

#include "Core/AngleFunctions.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <cmath>

namespace {

// Side masks: 1 good characters, 2 bad ones, anything else every character.
bool OnSide(int sideMask, GameObject const& character, GameObject const* player)
{
    if (sideMask != 1 && sideMask != 2)
        return true;
    // The player's faction is the good side.
    int const good = player != nullptr ? player->GetFaction() : 0;
    // Without a player, faction 0 counts as the good side.
    bool const isGood = character.GetFaction() == good;
    return sideMask == 1 ? isGood : !isGood;
}

} // namespace

InteractionZone::InteractionZone(int type, GameObject* owner, World* world) : CoverZone(type, owner, world)
{
    m_useModelBounds = false;
}

void InteractionZone::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The record stays with the object: its fields are read where they are after the load.
    auto const* fields = Structs::RecordAs<Structs::InteractionZone const>(record.get());
    CoverZone::Load(std::move(record));
    m_mustFace = fields != nullptr && fields->mustFace != 0;
    m_zoneFlag = fields != nullptr && fields->zoneFlag != 0;
    m_animFlag = fields != nullptr && fields->animFlag != 0;
    // The names live in fixed text fields of 32 and 256 bytes.
    if (fields != nullptr) {
        m_animName.assign(fields->interactionAnim, 0, kMaxAnimLength);
        m_interactionName.assign(fields->interactionName, 0, kMaxNameLength);
    } else {
        m_animName.clear();
        m_interactionName.clear();
    }
    // This box is taken once, at load, and is separate from m_zoneBox, which CoverZone's own tests
    // use.
    GetBoundingVolume(m_box);
}

bool InteractionZone::TestInZone(vec3 const& p) const
{
    return m_box.MinEdge.X < p.X && p.X < m_box.MaxEdge.X && m_box.MinEdge.Z < p.Z && p.Z < m_box.MaxEdge.Z;
}

bool InteractionZone::TestFacing(GameObject const* object) const
{
    // The limit is 30 degrees either way: a difference of 0.4 radians passes, 0.6 does not.
    return std::fabs(GetAngleDeltaRad(m_rotation.Y, object->GetRotation().Y)) < kFacingAngle;
}

// This hides CoverZone::TestInZone rather than overriding it, so the player handling in
// CoverZone::Update still uses the base test.
bool InteractionZone::TestInZone(GameObject* object) const
{
    return object != nullptr && !object->IsUnspawned() && TestInZone(object->GetPosition()) &&
           (!m_mustFace || TestFacing(object)) && FloorIndex(object) == FloorIndex(this);
}

void InteractionZone::PreloadAnimations(GameObject* actor)
{
    if (actor)
        m_interactionAnim.ResolveAnims(m_animName.c_str(), *actor);
}

bool InteractionZone::CanInteract(GameObject*)
{
    return true;
}

int InteractionZone::SA_CheckCondition(StateAutomat::State const& state, int condition)
{
    if (condition == kConditionExecute) {
        // Reading the request clears it, so a second check gets 0 until ExecuteInteraction is
        // called again.
        bool const fired = m_execute;
        m_execute = false;
        return fired ? 1 : 0;
    }
    return CoverZone::SA_CheckCondition(state, condition);
}

void InteractionZone::Update(int dt)
{
    CoverZone::Update(dt);
    if ((m_flags & ACTIVE) == 0 || m_world == nullptr || m_world->GetGameObjectManager() == nullptr)
        return;
    GameObject* player = m_world->GetPlayer();
    auto consider = [&](GameObject* candidate) {
        CoverZoneUser* user = User(candidate);
        if (user == nullptr)
            return;
        if (m_playerExcluded && candidate == player)
            return;
        // A character already interacting keeps its zone even if it moves out of the box. The
        // player is considered only by zones reserved for him.
        if (user->IsInInteractionState() || (candidate == player && !m_playerOnly))
            return;
        if (TestInZone(candidate) && CanInteract(candidate)) {
            // A character new to the zone must not fire a request left from earlier; one already
            // attached keeps a pending request.
            if (user->GetUsedInteractionZone() != this)
                m_execute = false;
            user->SetUsedInteractionZone(this);
            GameObject* target = candidate->GetTarget();
            if (target != nullptr && TestInZone(target->GetPosition()))
                user->SetWPReached();
        } else if (user->GetUsedInteractionZone() == this) {
            user->SetUsedInteractionZone(nullptr);
            m_execute = false;
        }
    };
    // The side mask is not consulted for the player here.
    if (m_playerOnly) {
        if (player != nullptr)
            consider(player);
        return;
    }
    for (GameObject* o = m_world->GetGameObjectManager()->Head(); o != nullptr; o = o->m_next)
        if (o->IsCharacter() && OnSide(m_sideMask, *o, player))
            consider(o);
}

void InteractionZone::OnObjectDeleted(GameObject* object)
{
    // Only a link to this zone is dropped; a character using another zone keeps it.
    if (object != nullptr && object->IsCharacter())
        if (CoverZoneUser* user = User(object); user != nullptr && user->GetUsedInteractionZone() == this)
            user->SetUsedInteractionZone(nullptr);
    CoverZone::OnObjectDeleted(object);
}
