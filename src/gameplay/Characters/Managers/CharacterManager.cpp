/*
 * Balances the characters reported by the world against a budget set by the open spawn points.
 * Between two Update calls, OnCharacterUpdated fills the frame's list and OnCharacterSpawned
 * counts new arrivals. Update turns these into totals, closes idle points, asks for at most one
 * more ready character, removes surplus ones and finally empties the list. Reports must therefore
 * arrive before the Update that is to count them. Open points, in contrast, stay registered until
 * DecNumOpened or a checkpoint restart.
 */
#include "Characters/Managers/CharacterManager.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Managers/CharacterSpawnSource.h"
#include "World/World.h"

#include <algorithm>

CharacterManager::CharacterManager(World* world, bool large, CharacterContext* context)
    : m_world(world), m_context(context ? context : &CharacterContext::Default()),
      m_maxCharacters(large ? kLargeBudget : kDefaultBudget)
{
}

bool CharacterManager::IncNumOpened(CharacterSpawnSource* point)
{
    if (!point || m_numOpened >= kMaxOpened)
        return false;
    // A point listed twice would add its weight twice, and DecNumOpened would take out just one of
    // the entries.
    if (std::find(m_openedSpawnPoints, m_openedSpawnPoints + m_numOpened, point) != m_openedSpawnPoints + m_numOpened)
        return false;
    m_openedSpawnPoints[m_numOpened++] = point;
    OnSpawnPointListChanged();
    return true;
}

void CharacterManager::DecNumOpened(CharacterSpawnSource* point)
{
    for (int i = 0; i < m_numOpened; ++i) {
        if (m_openedSpawnPoints[i] == point) {
            // The last entry fills the gap, so removing A from A, B, C leaves C, B. Order is not
            // kept, and a loop that is walking the list must look at the same slot again.
            m_openedSpawnPoints[i] = m_openedSpawnPoints[--m_numOpened];
            m_openedSpawnPoints[m_numOpened] = nullptr;
            OnSpawnPointListChanged();
            return;
        }
    }
}

void CharacterManager::OnSpawnPointListChanged()
{
    m_totalSpawnWeight = 0;
    int budget = -1;
    for (int i = 0; i < m_numOpened; ++i) {
        m_totalSpawnWeight += m_openedSpawnPoints[i]->GetSpawnWeight();
        // Weights add up but budgets do not: points allowing 3 and 6 characters give a budget of
        // 6, not 9.
        budget = std::max(budget, m_openedSpawnPoints[i]->GetMaxConcurrentObjects());
    }
    m_maxCharacters = budget == -1 ? kDefaultBudget : budget;
}

bool CharacterManager::OnCharacterUpdated(Character* character)
{
    // Characters that are not tracked also return true, since false is reserved for a full list.
    if (!character || !character->IsHuman() || character->IsUnspawned())
        return true;
    if (m_numUpdated >= kMaxUpdated)
        return false;
    m_updatedCharacters[m_numUpdated++] = character;
    // A death stamp of zero or more marks a dead body; a negative one marks a living character.
    // Bodies stay in the same list, so they take up budget until removed.
    if (character->GetDeathStamp() >= 0)
        ++m_numDead;
    return true;
}

void CharacterManager::OnRestartCheckpoint()
{
    std::fill(std::begin(m_openedSpawnPoints), std::end(m_openedSpawnPoints), nullptr);
    m_numOpened = m_totalSpawnWeight = m_numAlive = m_numReady = m_numUpdated = m_numInCombat = m_numDead = 0;
    m_numSpawnedThisFrame = 0;
    m_maxCharacters = kDefaultBudget;
}

void CharacterManager::UnspawnCharacter(Character& character)
{
    character.Unspawn(false);
}

bool CharacterManager::AskPoint(CharacterSpawnSource& point)
{
    // Room is made before the point is asked. With a budget of 5, 4 counted characters and 1
    // ready, one dead body is removed and the count drops to 3. The point is asked even if no body
    // could be removed.
    if (m_maxCharacters != -1 && m_numAlive + m_numReady >= m_maxCharacters)
        UnspawnDeadCharacter();
    return point.IncReadyObjects();
}

bool CharacterManager::IncReadyObjects()
{
    bool accepted = false;
    for (int i = 0; i < m_numOpened && !accepted; ++i) {
        CharacterSpawnSource& p = *m_openedSpawnPoints[i];
        // A priority point goes first only while partly filled: with a maximum of 3, it qualifies
        // at 1 or 2 ready, but not at 0 or 3.
        if (p.IsPriority() && p.GetReadyCount() > 0 && p.GetReadyCount() < p.GetReadyMax())
            accepted = AskPoint(p);
    }
    // A total weight of zero would make the modulo below divide by zero.
    if (!accepted && m_totalSpawnWeight > 0) {
        int const a = m_context->Rand() % m_totalSpawnWeight;
        int sum = 0;
        for (int i = 0; i < m_numOpened && !accepted; ++i) {
            sum += m_openedSpawnPoints[i]->GetSpawnWeight();
            if (sum < a)
                accepted = AskPoint(*m_openedSpawnPoints[i]);
        }
    }
    // Last resort: points are asked in list order until one accepts, whatever their weight.
    for (int i = 0; i < m_numOpened && !accepted; ++i)
        accepted = AskPoint(*m_openedSpawnPoints[i]);
    if (accepted)
        ++m_numReady;
    return accepted;
}

void CharacterManager::UnspawnDeadCharacter()
{
    if (m_numDead <= 0 || m_numUpdated <= 0)
        return;
    int oldest = -1;
    for (int i = 0; i < m_numUpdated; ++i) {
        Character const& c = *m_updatedCharacters[i];
        if (c.IsUnspawned() || c.GetDeathStamp() < 0 || c.IsRemoteCopy())
            continue;
        // The smallest stamp wins, so of bodies stamped 900 and 400 the second goes. On equal
        // stamps the earlier entry is kept.
        if (oldest < 0 || c.GetDeathStamp() < m_updatedCharacters[oldest]->GetDeathStamp())
            oldest = i;
    }
    if (oldest < 0)
        return;
    UnspawnCharacter(*m_updatedCharacters[oldest]);
    // The removed body leaves this frame's list so it is neither counted nor chosen again.
    m_updatedCharacters[oldest] = m_updatedCharacters[--m_numUpdated];
    --m_numDead;
    // Bodies were included in m_numAlive, so removing one frees a place in the budget at once.
    --m_numAlive;
}

void CharacterManager::Update(int dt)
{
    (void)dt;
    m_numAlive = m_numSpawnedThisFrame + m_numUpdated;
    m_numReady = 0;
    m_numSpawnedThisFrame = 0;

    bool wantsToSpawn = false;
    // The index advances only when the slot still holds the point just handled. If closing B in A,
    // B, C moves C into slot 1, C is visited next instead of being skipped.
    for (int i = 0; i < m_numOpened;) {
        CharacterSpawnSource& p = *m_openedSpawnPoints[i];
        if (p.WasUpdatedLastFrame() || p.GetActivity() > 0) {
            m_numReady += p.GetReadyCount();
            wantsToSpawn = wantsToSpawn || p.WouldReallyLoveToSpawn();
            ++i;
        } else {
            p.Close(true);
            // A point that closed itself has left the list; one that did not is skipped.
            if (i < m_numOpened && m_openedSpawnPoints[i] == &p)
                ++i;
        }
    }

    // A full budget does not stop the request while a dead body is left, because AskPoint can
    // trade that body for a new character.
    if (m_numOpened > 0 && (m_maxCharacters == -1 || m_numReady + m_numAlive < m_maxCharacters || m_numDead > 0))
        IncReadyObjects();

    if (m_maxCharacters != -1 && m_numAlive >= m_maxCharacters && wantsToSpawn && !m_context->inMatch) {
        lumora::core::vector3df const look = m_cameraTarget - m_cameraPosition;
        Character* farthest = nullptr;
        float farthestDistSq = -1.0f;
        for (int i = 0; i < m_numUpdated; ++i) {
            Character* c = m_updatedCharacters[i];
            if (c->IsUnspawned() || c->IsRemoteCopy())
                continue;
            lumora::core::vector3df const d = c->m_position - m_cameraPosition;
            // A negative dot product means behind the camera. Looking along (0, 0, 1), an offset
            // of (3, 0, -4) gives -4 and is a candidate with squared distance 25; zero or more is
            // kept. Squared distances rank the same as real ones, so no root is needed.
            if (d.X * look.X + d.Y * look.Y + d.Z * look.Z >= 0.0f)
                continue;
            float const distSq = d.X * d.X + d.Y * d.Y + d.Z * d.Z;
            if (distSq > farthestDistSq) {
                farthestDistSq = distSq;
                farthest = c;
            }
        }
        if (farthest)
            UnspawnCharacter(*farthest);
    }

    // In rail mode this check applies whether or not the budget is exceeded.
    if (m_context->railMode && m_world && m_world->GetPlayer()) {
        GameObject const& player = *m_world->GetPlayer();
        for (int i = 0; i < m_numUpdated; ++i) {
            Character* c = m_updatedCharacters[i];
            if (!c->IsUnspawned() && !c->IsRemoteCopy() && !player.IsObjInFront(*c, 2.3561945f))
                UnspawnCharacter(*c);
        }
    }

    m_numInCombat = 0;
    for (int i = 0; i < m_numUpdated; ++i)
        if (m_updatedCharacters[i]->IsAlive() && m_updatedCharacters[i]->GetAwarenessLevel() == 3)
            ++m_numInCombat;
    // Emptied last, since the steps above read the list and the dead count. The next frame's
    // reports start from zero.
    m_numUpdated = 0;
    m_numDead = 0;
}
