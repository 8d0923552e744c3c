/*
 * Holds grenade pointers it does not own in fixed slots, with a count kept alongside. Add refuses
 * duplicates, so a grenade sits in one slot at most; Remove leaves a hole that a later Add may
 * fill.
 */
#include "Hud/Widgets/HudGrenadeSlots.h"

bool HudGrenadeSlots::Contains(GameObject const* grenade) const
{
    for (GameObject const* g : m_slots)
        if (g == grenade)
            return true;
    return false;
}

bool HudGrenadeSlots::Add(GameObject const* grenade)
{
    if (!grenade || Contains(grenade))
        return false;
    for (GameObject const*& g : m_slots) {
        if (!g) {
            g = grenade;
            ++m_count;
            return true;
        }
    }
    return false;
}

void HudGrenadeSlots::Remove(GameObject const* grenade)
{
    // Null marks a free slot, so without this check the loop would match the free slots and lower
    // the count for them.
    if (!grenade)
        return;
    for (GameObject const*& g : m_slots) {
        if (g == grenade) {
            g = nullptr;
            if (m_count > 0)
                --m_count;
        }
    }
}

GameObject const* HudGrenadeSlots::ThrowBackCandidate() const
{
    // With holes in the slots, count - 1 may be empty; it is the slot the throw-back uses.
    return m_count > 0 && m_count <= kSlots ? m_slots[m_count - 1] : nullptr;
}
