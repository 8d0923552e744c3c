/*
 * Answers world queries about the running match by fetching the synchronizer and the match lists
 * from the derived class on every call and forwarding to them. Nothing is cached here, so a match
 * that starts or ends between two calls is noticed at once. While either is missing, queries give
 * a neutral answer (false, -1 or null) and kill reports are dropped, but a spawn still happens, on
 * this device alone.
 */
#include "Multiplayer/Match/MatchRoleObjects.h"

#include "Characters/Character.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "World/Objects/GameObject.h"

bool MatchRoleObjects::IsMatchHost() const
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync != nullptr && sync->IsServer();
}

int MatchRoleObjects::ConquestZoneTeam(GameObject const* zone) const
{
    WorldSynchronizer const* sync = Synchronizer();
    WorldMatchWorld const* match = MatchObjects();
    if (!sync || !match || !zone)
        return -1;
    // The place in the level's list is the zone number the synchronizer uses: a zone found third
    // is asked for as zone 2. An object that is not in the list falls through to -1, the same
    // answer as a zone nobody owns.
    for (int i = 0, n = match->ModeObjectCount(MatchObjectKind::ConquestZone); i < n; ++i)
        if (match->GetModeObject(MatchObjectKind::ConquestZone, i) == zone)
            return sync->GetModes().GetConquestZoneTeam(i);
    return -1;
}

GameObject* MatchRoleObjects::GetFlag(int team) const
{
    WorldMatchWorld const* match = MatchObjects();
    return match ? match->GetFlag(team) : nullptr;
}

GameObject* MatchRoleObjects::GetPickableBomb() const
{
    WorldMatchWorld const* match = MatchObjects();
    return match ? match->GetPickableBomb() : nullptr;
}

GameObject* MatchRoleObjects::GetSlotCharacter(int slot) const
{
    WorldMatchWorld const* match = MatchObjects();
    return match ? match->GetCharacter(slot) : nullptr;
}

GameObject* MatchRoleObjects::GetSensorZone(int index) const
{
    WorldMatchWorld const* match = MatchObjects();
    return match ? match->GetModeObject(MatchObjectKind::SensorZone, index) : nullptr;
}

void MatchRoleObjects::SpawnNetworkObject(GameObject& object, GameObject* owner)
{
    WorldSynchronizer* sync = Synchronizer();
    WorldMatchWorld* match = MatchObjects();
    int const id = match ? match->NetworkIdOf(&object) : -1;
    // Saved before the request, because the spawn may clear it; it is put back below only if the
    // object ends up with none.
    GameObject* const instigator = object.m_instigator;
    // Without match lists the id is -1, so this branch also keeps the later use of match from
    // meeting a null pointer.
    if (!sync || id < WorldSynchronizer::kFirstObjectId) {
        // Not one the match replicates: it comes into play on this device alone.
        object.m_owner = owner;
        object.Respawn();
        return;
    }
    MatchPosition const at{object.m_position.X, object.m_position.Y, object.m_position.Z};
    sync->RequestSpawnNetworkObject(match->NetworkIdOf(owner), id, at);
    // An owner who is no player has no name on the wire; the object keeps who it answers to.
    if (!object.m_instigator)
        object.m_instigator = instigator;
}

void MatchRoleObjects::CountKill(GameObject* killer, GameObject* victim, bool headshot)
{
    WorldSynchronizer* sync = Synchronizer();
    WorldMatchWorld const* match = MatchObjects();
    // Stays -1 without match lists, so the check below also guards the use of match for the
    // killer's slot.
    int const dead = match ? match->SlotOf(victim) : -1;
    // Only players' deaths are scored; a killer who is no player scores nothing.
    if (sync && dead >= 0)
        sync->CountKill(match->SlotOf(killer), dead, headshot);
}

void MatchRoleObjects::BeginBatchKills()
{
    if (WorldSynchronizer* sync = Synchronizer())
        sync->BeginBatchKills();
}

void MatchRoleObjects::EndBatchKills()
{
    if (WorldSynchronizer* sync = Synchronizer())
        sync->EndBatchKills();
}
