#pragma once
// The ammunition-pickup notices of the in-game movie (its screen "AMMO"): three labels
// "ammo1" to "ammo3"; a notice goes to a label that is not playing once the first 500 ms are
// over and waits in order otherwise. What a label shows of a notice is not decided yet: a
// notice given to a label changes nothing on screen.
#include "Hud/Widgets/HudOverlayTimers.h"
#include "Menus/MenuBase.h"

#include <array>

class MenuAmmos : public MenuBase {
public:
    static constexpr int kLabels = 3;

    MenuAmmos() : MenuBase("AMMO") {}

    // Binds the labels under the screen's clip and shows the screen.
    void Init();
    // The first label that is not playing (found tells whether there is one: a label the movie
    // lacks counts as free); an empty handle when all are playing.
    vecta::CharacterHandle GetAvailableLabel(bool* found = nullptr) const;
    void StartAmmoDisplay(int kind, int amount);
    void Update(int dt) override;

    // Notices handed to a label so far.
    int GetDisplayed() const { return m_displayed; }

private:
    void SetAmmoDisplay(vecta::CharacterHandle const& label, HudAmmoNotices::Notice const& notice);

    std::array<vecta::CharacterHandle, kLabels> m_labels;
    HudAmmoNotices m_notices;
    int m_displayed = 0;
};
