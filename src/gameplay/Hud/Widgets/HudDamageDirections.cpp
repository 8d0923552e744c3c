/*
 * Gives each hit an arrow slot and turns the slot's remaining time into an alpha and a direction
 * into a frame.
 */
#include "Hud/Widgets/HudDamageDirections.h"

#include <algorithm>

int HudDamageDirections::Add(GameObject const* source)
{
    int best = 0;
    for (int i = 1; i < kSlots; ++i)
        if (m_slots[static_cast<std::size_t>(i)].time < m_slots[static_cast<std::size_t>(best)].time)
            best = i;
    m_slots[static_cast<std::size_t>(best)] = {kShowMs, source};
    return best;
}

void HudDamageDirections::Age(int dt)
{
    // Held at -kShowMs: an arrow left alone for ever stays faded instead of wrapping round.
    for (Slot& s : m_slots)
        s.time = std::max(s.time - std::max(dt, 0), -kShowMs);
}

void HudDamageDirections::RemoveAll()
{
    for (Slot& s : m_slots)
        s.time = 0;
}

void HudDamageDirections::ForgetSources()
{
    for (Slot& s : m_slots)
        s = {0, nullptr};
}

int HudDamageDirections::Alpha(int time)
{
    // 500 ms left gives 500 / 1000 * 255 = 127.5, cut to 127; the clamp turns the negative times
    // Age leaves into 0.
    return std::clamp(static_cast<int>(static_cast<float>(time) / kShowMs * 255.0f), 0, 255);
}

int HudDamageDirections::Frame(float degrees)
{
    // 45 degrees gives frame 135; 300 gives 390, wrapped to 30.
    int const frame = static_cast<int>(degrees) + 90;
    return frame > 360 ? frame - 360 : frame;
}
