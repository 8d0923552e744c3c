#pragma once
// The four damage-direction arrows' data: each slot holds the object that hurt the player and
// the milliseconds its arrow has left. A new hit takes the slot with the least time left; the
// arrow's alpha follows that time and its frame the hit's direction.
#include <array>

class GameObject;

class HudDamageDirections {
public:
    static constexpr int kSlots = 4;
    static constexpr int kShowMs = 1000;

    struct Slot {
        int time = 0;
        GameObject const* source = nullptr;
    };

    // Takes the slot with the least time left (the lower one on a tie) for the source; its
    // index.
    int Add(GameObject const* source);
    // Times run down by dt; they may go below zero (the alpha stops at 0).
    void Age(int dt);
    // Every arrow fades at once; the sources stay.
    void RemoveAll();
    // The sources' world is gone: no slot keeps pointing into it.
    void ForgetSources();
    Slot const& Get(int index) const { return m_slots[static_cast<std::size_t>(index)]; }

    // The arrow's alpha for the time left, 0 to 255.
    static int Alpha(int time);
    // The arrow's frame for a hit from the direction (degrees clockwise from straight ahead).
    static int Frame(float degrees);

private:
    std::array<Slot, kSlots> m_slots{};
};
