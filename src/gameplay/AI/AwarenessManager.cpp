/*
 * Owns a fixed set of awareness records, lends them to characters and drives them from Update.
 * Record 0 is kept for the player, and the others go to characters on request, taken first from
 * missing or dead owners. Update counts the timers down and calls UpdateAwareness, which moves a
 * character between awareness levels by distance and sight while its AwarenessInfo does the
 * looking. Past the player's record, at most one full update runs per call, which spreads the cost
 * over frames. Owner and record point at each other, so both links have to change together.
 */
#include "AI/AwarenessManager.h"

#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Zones/SpawnPoint.h"
#include "World/World.h"
#include "World/WorldMatchRole.h"

#include <cstdlib>

namespace {

// Null and objects that are not aware characters count as dead, so a record with such an owner can
// be taken.
bool Dead(GameObject* o)
{
    AwarenessCharacter* a = Aware(o);
    return a == nullptr || a->GetHealth() <= 0;
}

// Pinned reactions: who may react, and how far a grenade must fly.
constexpr float kPinnedRangeSQ = 2.5e7f;
// Squared units: a grenade needs a distance above 500, since 500 times 500 is 250000.
constexpr float kGrenadeMinSQ = 250000.0f;
constexpr float kGrenadeMaxSQ = 9e8f;

// Squared distances that choose a calm or suspicious character's next level.
constexpr float kAlertSQ = 1e8f;
// 20000 squared, equal to AwarenessInfo::kRangeSQ. The 8e8 that CheckEnemiesInRange returns for no
// enemies lies above it.
constexpr float kSuspiciousSQ = 4e8f;

} // namespace

AwarenessManager::AwarenessManager(World& world) : m_world(world)
{
    for (auto& record : m_records)
        record = std::make_unique<AwarenessInfo>(&world);
    // Without a player at this point, record 0 stays unowned until GetAwarenessInfo is called for
    // the player.
    if (AwarenessCharacter* player = Aware(world.GetPlayer())) {
        m_records[0]->SetOwner(world.GetPlayer());
        player->SetAwarenessRecord(m_records[0].get());
    }
}

AwarenessManager::~AwarenessManager() = default;

AwarenessInfo* AwarenessManager::GetAwarenessInfo(int index) const
{
    return index >= 0 && index < kRecords ? m_records[index].get() : nullptr;
}

// The owner's pointer is cut before ResetAll, which forgets who the owner was.
void AwarenessManager::ClearInfo(int index)
{
    AwarenessInfo* record = GetAwarenessInfo(index);
    if (record == nullptr)
        return;
    if (AwarenessCharacter* owner = Aware(record->GetOwner()))
        owner->SetAwarenessRecord(nullptr);
    record->ResetAll();
}

void AwarenessManager::ClearInfos()
{
    for (int i = 0; i < kRecords; ++i)
        ClearInfo(i);
}

// Gives the character a record, taking one from another owner if need be. Returns null for objects
// that are not aware and, in a match, for characters that do not take part on this device.
AwarenessInfo* AwarenessManager::GetAwarenessInfo(GameObject* character)
{
    AwarenessCharacter* c = Aware(character);
    if (c == nullptr || !TakesPartMP(character))
        return nullptr;
    if (character == m_world.GetPlayer()) {
        m_records[0]->SetOwner(character);
        c->SetAwarenessRecord(m_records[0].get());
        return m_records[0].get();
    }
    int chosen = -1;
    for (int i = 1; i < kRecords && chosen < 0; ++i) {
        GameObject* owner = m_records[i]->GetOwner();
        if (owner == nullptr || Dead(owner))
            chosen = i;
    }
    // Reached only when each record past 0 has a living owner, so the owners can be read below
    // without null tests.
    if (chosen < 0) {
        // The owner longest without an update gives its record up.
        for (int i = 1; i < kRecords; ++i)
            if (chosen < 0 || m_records[i]->GetOwner()->m_lastUpdateTime < m_records[chosen]->GetOwner()->m_lastUpdateTime)
                chosen = i;
    }
    // Cuts the former owner's link and empties the slots, so the new owner inherits no enemies.
    ClearInfo(chosen);
    m_records[chosen]->SetOwner(character);
    c->SetAwarenessRecord(m_records[chosen].get());
    return m_records[chosen].get();
}

// Forgets the character in each record that holds it in a slot. A record the character owns itself
// is left as it is.
void AwarenessManager::RemoveFromProximityLists(GameObject* character)
{
    for (auto& record : m_records)
        record->RemoveVisibleCharacter(character, true);
}

// Raises the character's group to the given level and never lowers a member. The character's own
// level is left to the caller.
void AwarenessManager::UpdateGroupAwareness(GameObject* character, int level)
{
    AwarenessCharacter* c = Aware(character);
    SpawnGroup* group = c ? c->GetSpawnGroup() : nullptr;
    if (group == nullptr || (m_world.GetMatchRole() && !IsDrivenHereMP(character)))
        return;
    group->m_alerted = true;
    if (level > AwarenessCharacter::ALERTED)
        group->m_combat = true;
    GameObjectManager* manager = m_world.GetGameObjectManager();
    if (manager == nullptr)
        return;
    for (GameObject* o = manager->Head(); o != nullptr; o = o->m_next) {
        AwarenessCharacter* ally = Aware(o);
        if (ally == nullptr || o == character || ally->GetSpawnGroup() != group || c->IsEnemyWith(o))
            continue;
        // Only members that are raised take over the sighted target; those already at the level
        // keep theirs.
        if (ally->GetAwarenessLevel() < level) {
            ally->SetAwarenessLevel(level);
            ally->SetSightedTarget(c->GetSightedTarget());
            // A group's combat alarms its members as a dead ally does.
            if (level > AwarenessCharacter::ALERTED)
                ally->SetNoticedDeadAlly();
        }
    }
}

bool AwarenessManager::IsDrivenHereMP(GameObject const* character)
{
    return character->IsNetworkObjectMasterMP() || character->IsNetworkPlayerSlaveMP();
}

bool AwarenessManager::TakesPartMP(GameObject const* character) const
{
    return m_world.GetMatchRole() == nullptr || character == m_world.GetPlayer() || IsDrivenHereMP(character);
}

bool AwarenessManager::IsPlayerEnemy(GameObject const* character) const
{
    AwarenessCharacter const* player = dynamic_cast<AwarenessCharacter const*>(m_world.GetPlayer());
    return player != nullptr && character != m_world.GetPlayer() && player->IsEnemyWith(character);
}

// Holds one pinned character per side, so a later call for the same side replaces the earlier one
// until the next pass over reactions.
void AwarenessManager::AddPinDownChar(GameObject* character)
{
    if (character == nullptr)
        return;
    if (IsPlayerEnemy(character))
        m_pinnedEnemy = character;
    else
        m_pinnedAlly = character;
}

void AwarenessManager::UpdatePinnedReactions()
{
    if (m_pinnedEnemy != nullptr)
        UpdatePinnedReactions(m_pinnedEnemy);
    m_pinnedEnemy = nullptr;
    if (m_pinnedAlly != nullptr)
        UpdatePinnedReactions(m_pinnedAlly);
    m_pinnedAlly = nullptr;
}

// Gives at most one character a reaction: the nearest of those whose roll succeeds.
void AwarenessManager::UpdatePinnedReactions(GameObject* pinned)
{
    GameObjectManager* manager = m_world.GetGameObjectManager();
    if (manager == nullptr || pinned == nullptr)
        return;
    // The other side reacts: the player's enemies to a pinned ally, his side to a pinned enemy.
    bool const pinnedIsAlly = !IsPlayerEnemy(pinned);
    AwarenessCharacter* chosen = nullptr;
    bool rush = false;
    float best = 0.0f;
    for (GameObject* o = manager->Head(); o != nullptr; o = o->m_next) {
        AwarenessCharacter* c = Aware(o);
        // For a pinned ally pinnedIsAlly is true and only the player's enemies pass; for a pinned
        // enemy only the others do.
        if (c == nullptr || o == pinned || IsPlayerEnemy(o) != pinnedIsAlly)
            continue;
        if (o->IsUnspawned() || c->GetHealth() < 0 || o == m_world.GetPlayer() || c->IsInBlockingState())
            continue;
        // Someone already reacts to this one, so the search ends and a candidate chosen so far is
        // dropped.
        if (c->GetReactionTarget() == pinned)
            return;
        if (!c->CanStartAssault())
            continue;
        float const d = o->GetPosition().getDistanceFromSQ(pinned->GetPosition());
        // Tested before the dice, so a character farther away than the present choice does not
        // roll at all.
        if (!(d < kPinnedRangeSQ) || (chosen != nullptr && !(d < best)))
            continue;
        // The roll gives 0 to 99, so a chance of 0 never succeeds and 100 always does. The grenade
        // is rolled only after a failed rush: with both chances at 50, about a quarter of the
        // tries pass the grenade roll.
        if (std::rand() % 100 < c->GetRushChance()) {
            chosen = c;
            rush = true;
            best = d;
        } else if (std::rand() % 100 < c->GetGrenadeChance() && c->GetNumGrenades() > 0 && d > kGrenadeMinSQ && d < kGrenadeMaxSQ) {
            chosen = c;
            rush = false;
            best = d;
        }
    }
    if (chosen != nullptr)
        chosen->SetReaction(pinned, rush, !rush);
}

// Stops at the first dead ally that is near enough and in front, since the notice is a single
// flag.
void AwarenessManager::NoticeDeadAlly(GameObject const& owner, AwarenessCharacter& aware)
{
    GameObjectManager* manager = m_world.GetGameObjectManager();
    if (!manager)
        return;
    for (GameObject* o = manager->Head(); o != nullptr; o = o->m_next) {
        AwarenessCharacter const* ally = Aware(o);
        if (!ally || o == &owner || aware.IsEnemyWith(o) || ally->GetHealth() > 0 || o->IsUnspawned())
            continue;
        if (owner.GetPosition().getDistanceFromSQ(o->GetPosition()) < kDeadAllySQ &&
            owner.IsObjInFront(*o, kDeadAllyAngle)) {
            aware.SetNoticedDeadAlly();
            return;
        }
    }
}

// Returns 1 when a full update ran and 0 when it was skipped, which Update uses to limit the work
// per call.
int AwarenessManager::UpdateAwareness(AwarenessInfo* record)
{
    GameObject* owner = record ? record->GetOwner() : nullptr;
    AwarenessCharacter* c = Aware(owner);
    if (c == nullptr || owner->IsNetworkPlayerSlaveMP() || owner->IsUnspawned() || c->GetAwarenessTimer() > 0)
        return 0;
    ++m_fullUpdates;
    if (!c->HasNoticedDeadAlly() && c->GetMotionMode() == kDeadAllyMotionMode)
        NoticeDeadAlly(*owner, *c);
    switch (c->GetAwarenessLevel()) {
    case AwarenessCharacter::UNAWARE:
    case AwarenessCharacter::SUSPICIOUS: {
        // These two levels go by distance alone; no line of sight is tested until the character is
        // alerted.
        float const nearest = record->CheckEnemiesInRange();
        if (nearest <= kAlertSQ) {
            c->SetAwarenessLevel(AwarenessCharacter::ALERTED);
            // Gives 200 to 499 ms. The random part keeps characters alerted together from falling
            // due together.
            c->SetAwarenessTimer(200 + std::rand() % 300);
        } else if (nearest <= kSuspiciousSQ) {
            c->SetAwarenessLevel(AwarenessCharacter::SUSPICIOUS);
            c->SetAwarenessTimer(700 + std::rand() % 300);
        } else {
            if (c->GetAwarenessLevel() == AwarenessCharacter::SUSPICIOUS)
                c->SetAwarenessLevel(AwarenessCharacter::UNAWARE);
            c->SetAwarenessTimer(2000 + std::rand() % 1000);
        }
        break;
    }
    case AwarenessCharacter::ALERTED:
        // Fills the slots that the next call looks through.
        record->CheckEnemiesInRange();
        record->TestForDetectedCharacters();
        if (record->GetVisibleCount() > 0)
            c->SetAwarenessLevel(AwarenessCharacter::ENGAGED);
        c->SetAwarenessTimer(200 + std::rand() % 300);
        break;
    case AwarenessCharacter::ENGAGED:
        // Seen enemies are checked first. One lost here no longer has visible points, so the
        // detection below can look for it again in the same update if its timer is below zero.
        record->UpdateVisibles();
        record->CheckEnemiesInRange();
        record->TestForDetectedCharacters();
        c->SetAwarenessTimer(200 + std::rand() % 300);
        // Only characters on the player's side calm down to alerted; his enemies stay engaged.
        if (record->GetVisibleCount() == 0 && c->GetSightedTarget() == nullptr && m_world.GetPlayer() != nullptr &&
            !c->IsEnemyWith(m_world.GetPlayer()))
            c->SetAwarenessLevel(AwarenessCharacter::ALERTED);
        break;
    default:
        break;
    }
    return 1;
}

void AwarenessManager::Update(int dt)
{
    GameObject* player = m_world.GetPlayer();
    if (player != nullptr && !Dead(player) && m_records[0]->GetOwner() != nullptr) {
        UpdateAwareness(m_records[0].get());
        m_records[0]->UpdateTimers(dt);
        // The cast cannot be null, because Dead would have reported a player that is not aware.
        Aware(player)->ClearAttackers();
    }
    if (WorldMatchRole const* match = m_world.GetMatchRole()) {
        // A host of mode 10 (or one playing alone) keeps the player's record over death.
        bool const keepsPlayer = match->GetGameMode() == kKeepPlayerRecordMode && (!match->HasPeers() || match->IsMatchHost());
        GameObject* owner0 = m_records[0]->GetOwner();
        if (!keepsPlayer && owner0 != nullptr && (Dead(owner0) || owner0->IsUnspawned()))
            ClearInfo(0);
        // The host runs the soldiers for every device.
        if (match->HasPeers() && !match->IsMatchHost())
            return;
    }
    UpdatePinnedReactions();
    // Records that are due but not reached keep their expired timer and stay due. The one just
    // served has a new timer, so the next in order gets its turn.
    bool fullDone = false;
    for (int i = 1; i < kRecords; ++i) {
        GameObject* owner = m_records[i]->GetOwner();
        AwarenessCharacter* c = Aware(owner);
        // An unowned record ends the test at the null check, before owner is used.
        if (c == nullptr || owner->IsNetworkPlayerSlaveMP())
            continue;
        c->ClearAttackers();
        m_records[i]->UpdateTimers(dt);
        // Returns the record to the free ones, so GetAwarenessInfo can lend it without evicting a
        // living owner.
        if (c->GetHealth() <= 0 || owner->IsUnspawned()) {
            ClearInfo(i);
            continue;
        }
        if (!fullDone && UpdateAwareness(m_records[i].get()) != 0)
            fullDone = true;
    }
}
