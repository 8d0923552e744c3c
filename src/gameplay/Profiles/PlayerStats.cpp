/*
 * Keeps a player's recent attackers, kills and received damage, and answers assist, protection and
 * revenge questions from them by age. Attackers and kills sit in rings moved by Advance, while
 * damage is summed in one record per attacker. IncDeath wipes the damage records, so GetAssist
 * must be asked about a death before it.
 */
#include "Profiles/PlayerStats.h"

#include "Characters/Character.h"

#include <utility>

PlayerStats::PlayerStats(Character* owner, Clock clock, TeamOf teamOf)
    : m_owner(owner), m_clock(std::move(clock)), m_teamOf(std::move(teamOf))
{
    if (!m_teamOf)
        m_teamOf = [](Character const* c) { return c ? c->GetTeam() : -1; };
}

// Equal indexes mean an empty ring, so one slot stays unused: the 3 attacker slots hold 2 entries
// and the 5 kill slots hold 4. With 3 slots, the third write brings next back to 0 and pushes head
// to 1.
void PlayerStats::Advance(int& head, int& next, int slots)
{
    next = (next + 1) % slots;
    if (next == head)
        head = (head + 1) % slots;
}

void PlayerStats::Init()
{
    m_attackerHead = m_attackerNext = 0;
    m_killHead = m_killNext = 0;
    for (Character*& a : m_attackers)
        a = nullptr;
    for (Kill& k : m_kills)
        k = Kill{};
    for (Damage& d : m_damage)
        d = Damage{};
    m_killsThisLife = 0;
    m_streakChanged = true;
    m_lifeStart = true;
}

void PlayerStats::ReceiveDamageFrom(Character* attacker, float damage)
{
    int const now = Now();
    m_attackers[m_attackerNext] = attacker;
    Advance(m_attackerHead, m_attackerNext, kAttackerSlots);
    for (Damage& d : m_damage) {
        if (d.attacker == attacker && attacker) {
            // The window runs from the last hit: 40 damage followed by 15 after 8 seconds makes
            // 55, but after 12 seconds only 15.
            if (now - d.time > kDamageMemoryMs)
                d.damage = 0.0f;
            d.damage += damage;
            d.time = now;
            return;
        }
    }
    // A new attacker takes the first free record; when all 12 are taken, the hit adds no record.
    for (Damage& d : m_damage) {
        if (!d.attacker) {
            d = Damage{attacker, damage, now};
            return;
        }
    }
}

void PlayerStats::IncKill(Character* victim)
{
    m_kills[m_killNext] = Kill{victim, Now()};
    Advance(m_killHead, m_killNext, kKillSlots);
}

void PlayerStats::IncDeath()
{
    for (Damage& d : m_damage)
        d = Damage{};
    m_lifeStart = true;
    m_streakChanged = true;
    m_killsThisLife = 0;
}

PlayerStats::Kill const* PlayerStats::GetLastKill(int n) const
{
    // Adding the slot count avoids a negative remainder: head 3 and next 2 give 4 held.
    int const held = (m_killNext - m_killHead + kKillSlots) % kKillSlots;
    if (n < 1 || n > held)
        return nullptr;
    return &m_kills[(m_killNext - n + kKillSlots) % kKillSlots];
}

int PlayerStats::GetTimeSinceKill(int n) const
{
    Kill const* kill = GetLastKill(n);
    return kill ? Now() - kill->time : -1;
}

Character* PlayerStats::GetAssist(Character* killer)
{
    int const now = Now();
    Character* best = nullptr;
    float bestDamage = 0.0f;
    for (Damage& d : m_damage) {
        if (now - d.time > kDamageMemoryMs) {
            d.damage = 0.0f;
            d.time = 0;
            continue;
        }
        if (d.attacker && d.attacker != killer && d.damage > bestDamage) {
            best = d.attacker;
            bestDamage = d.damage;
        }
    }
    return best;
}

bool PlayerStats::IsProtection(Character* attacker) const
{
    int const now = Now();
    for (Damage const& d : m_damage) {
        if (d.attacker == attacker && attacker && now - d.time <= kRecentMs && d.damage != 0.0f)
            return true;
    }
    return false;
}

bool PlayerStats::IsRevenge(Character* killer) const
{
    if (!killer)
        return false;
    int const now = Now();
    int const team = m_teamOf(killer);
    for (int n = 1; n <= kDamageRecords; ++n) {
        Kill const* kill = GetLastKill(n);
        // Kills are visited newest first, so the first one that is too old ends the search, as
        // does a victim cleared by RemovePlayer.
        if (!kill || !kill->victim || now - kill->time > kRecentMs)
            return false;
        if (kill->victim != killer && m_teamOf(kill->victim) == team)
            return true;
    }
    return false;
}

void PlayerStats::RemovePlayer(Character* player)
{
    // Entries are blanked, not removed, so the order and times of the other kills hold. Clearing
    // victims matters because IsRevenge passes them to the team lookup.
    for (int i = m_attackerHead; i != m_attackerNext; i = (i + 1) % kAttackerSlots) {
        if (m_attackers[i] == player)
            m_attackers[i] = nullptr;
    }
    for (int i = m_killHead; i != m_killNext; i = (i + 1) % kKillSlots) {
        if (m_kills[i].victim == player)
            m_kills[i].victim = nullptr;
    }
    for (Damage& d : m_damage) {
        // Zero damage is enough to keep this record out of GetAssist and IsProtection.
        if (d.attacker == player)
            d.damage = 0.0f;
    }
}
