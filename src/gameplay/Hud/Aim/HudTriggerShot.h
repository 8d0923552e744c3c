#pragma once
// The player's shots while the trigger is held: one as soon as the trigger is pressed, then one
// each time the held weapon's shot animation has run, while its magazine holds rounds. The
// shot's pellets land where the HUD's roll puts them; its hit mark stays until the shot's
// animation has run.
#include "Characters/Combat/CharacterShot.h"

class Character;

class HudTriggerShot {
public:
    // One frame; true when a shot was fired (its outcome in `fired` when given).
    bool Update(int ms, Character& player, CharacterShot::Roll const& roll, CharacterShot::Result* fired = nullptr);
    void Reset()
    {
        m_cooldown = 0;
        m_markShown = false;
    }

private:
    int m_cooldown = 0;
    bool m_markShown = false;
};
