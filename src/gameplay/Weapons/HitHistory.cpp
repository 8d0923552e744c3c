/*
 * Keeps recent hits in a ring buffer and measures how far their spacing strays from the weapon's
 * shooting animation. AddHit appends, update drops old entries, and m_sum follows both so the mean
 * needs no loop.
 */
#include "Weapons/HitHistory.h"

#include "Weapons/Weapon.h"

bool HitHistory::AddHit(Weapon const* weapon, int nowMs)
{
    // One slot stays free, since equal head and tail mean empty.
    int const next = (m_tail + 1) % kCapacity;
    if (next == m_head)
        return false;
    int deviation = 0;
    if (m_tail != m_head && m_lastWeapon) {
        Entry const& previous = m_entries[static_cast<std::size_t>((m_tail + kCapacity - 1) % kCapacity)];
        // Positive when the hit came early: previous at 1000, animation 100, now 1080 gives 20.
        deviation = previous.time + m_lastWeapon->GetShootAnimLength() - nowMs;
    }
    m_entries[static_cast<std::size_t>(m_tail)] = {nowMs, deviation};
    m_sum += deviation;
    m_tail = next;
    m_lastWeapon = weapon;
    return true;
}

void HitHistory::update(int nowMs)
{
    // Entries are in time order, so the first recent one ends the loop.
    while (m_head != m_tail && m_entries[static_cast<std::size_t>(m_head)].time + kWindowMs < nowMs) {
        m_sum -= m_entries[static_cast<std::size_t>(m_head)].deviation;
        m_head = (m_head + 1) % kCapacity;
    }
}

int HitHistory::GetHitCount() const
{
    // A wrapped tail lies below the head, hence the added capacity.
    return m_tail >= m_head ? m_tail - m_head : m_tail - m_head + kCapacity;
}

float HitHistory::GetMeanDeviationFromNormalROF() const
{
    int const count = GetHitCount();
    // No hits, no deviation (rather than a division by zero).
    return count > 0 ? static_cast<float>(m_sum) / static_cast<float>(count) : 0.0f;
}

void HitHistory::Reset()
{
    m_head = m_tail = 0;
    m_lastWeapon = nullptr;
    m_sum = 0;
}
