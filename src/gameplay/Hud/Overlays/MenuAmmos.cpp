#include "Hud/Overlays/MenuAmmos.h"

#include <string>

void MenuAmmos::Init()
{
    for (int i = 0; i < kLabels; ++i) {
        std::string const name = "ammo" + std::to_string(i + 1);
        m_labels[static_cast<std::size_t>(i)] = getOwner() ? getOwner()->find(name.c_str(), getCharacter()) : vecta::CharacterHandle();
    }
    SetVisible(true);
}

vecta::CharacterHandle MenuAmmos::GetAvailableLabel(bool* found) const
{
    // A label the movie lacks never plays.
    for (vecta::CharacterHandle const& label : m_labels)
        if (!label.isValid() || !label.isPlaying()) {
            if (found)
                *found = true;
            return label;
        }
    if (found)
        *found = false;
    return {};
}

void MenuAmmos::StartAmmoDisplay(int kind, int amount)
{
    bool free = false;
    vecta::CharacterHandle const label = GetAvailableLabel(&free);
    if (m_notices.Start(kind, amount, free))
        SetAmmoDisplay(label, {kind, amount});
}

void MenuAmmos::Update(int dt)
{
    bool free = false;
    vecta::CharacterHandle const label = GetAvailableLabel(&free);
    HudAmmoNotices::Notice notice;
    if (m_notices.Update(dt, free, notice))
        SetAmmoDisplay(label, notice);
}

void MenuAmmos::SetAmmoDisplay(vecta::CharacterHandle const& label, HudAmmoNotices::Notice const& notice)
{
    (void)label;
    (void)notice;
    ++m_displayed;
}
