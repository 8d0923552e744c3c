// A weapon rack's buttons ("Weapon0" to "Weapon2"): each shows a weapon's icon (its animation
// frame) in a row about the screen's middle, and a press picks that weapon (events 6 to 8).
#include "Hud/Hud.h"

#include "Hud/Controls/HUDEngine.h"

#include <string>

HUDControl* Hud::GetWeaponRackButton(int slot) const
{
    return m_engine && slot >= 0 && slot < kWeaponRackButtons
               ? m_engine->FindControlByName(("Weapon" + std::to_string(slot)).c_str())
               : nullptr;
}

void Hud::PlaceWeaponRackButton(HUDControl& button, int weapon, int x) const
{
    // Icons past the weapons' (26 and up) are shown only, never pressed.
    button.SetAutoTouchMapping(weapon < kRackWeaponIcons);
    button.SetVisible(true);
    button.SetAnimFrame(weapon);
    // The rack lays its row out in screen pixels.
    button.SetAbsolutePosition({static_cast<float>(x) * m_displayScaledFactorX, kWeaponRackButtonY * m_displayScaledFactorY});
}

void Hud::ActivateWeaponRackButton(int weapon, int slot, int x)
{
    HUDControl* button = GetWeaponRackButton(slot);
    if (!button)
        return;
    button->Activate();
    PlaceWeaponRackButton(*button, weapon, x);
    m_rackButtons[static_cast<std::size_t>(slot)] = {weapon, x};
}

void Hud::UpdateWeaponRackButton(int weapon, int slot, int x)
{
    if (HUDControl* button = GetWeaponRackButton(slot))
        PlaceWeaponRackButton(*button, weapon, x);
}

void Hud::DeactivateWeaponRackButtons()
{
    for (int slot = 0; slot < kWeaponRackButtons; ++slot) {
        if (HUDControl* button = GetWeaponRackButton(slot)) {
            button->DeActivate();
            button->SetAutoTouchMapping(false);
            button->SetVisible(false);
        }
        m_rackButtons[static_cast<std::size_t>(slot)] = {};
    }
}
