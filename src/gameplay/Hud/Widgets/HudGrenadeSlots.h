#pragma once
// Live grenades near the player that the HUD offers to throw back: five slots and a count.
// Slot 0 is taken first when free, then the first free one of 1 to 4; a sixth grenade is
// ignored. Throwing back takes the slot at count - 1.
#include <array>

class GameObject;

class HudGrenadeSlots {
public:
    static constexpr int kSlots = 5;

    // False when the grenade is already held or every slot is full.
    bool Add(GameObject const* grenade);
    bool Contains(GameObject const* grenade) const;
    // Clears every slot holding it; the count never goes below 0.
    void Remove(GameObject const* grenade);
    // The grenade to throw back (slot count - 1), or null.
    GameObject const* ThrowBackCandidate() const;
    // Keeps the slots the predicate accepts; an empty set resets the count to 0.
    template <class Keep>
    void Prune(Keep keep)
    {
        for (GameObject const*& g : m_slots)
            if (g && !keep(g))
                Remove(g);
        bool any = false;
        for (GameObject const* g : m_slots)
            any |= g != nullptr;
        if (!any)
            m_count = 0;
    }
    int GetCount() const { return m_count; }
    GameObject const* GetSlot(int i) const { return i >= 0 && i < kSlots ? m_slots[i] : nullptr; }

private:
    std::array<GameObject const*, kSlots> m_slots{};
    int m_count = 0;
};
