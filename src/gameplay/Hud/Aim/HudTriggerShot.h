#pragma once
// The player's shots while the trigger is held: one as soon as the trigger is pressed, then one
// each time the held weapon's shot animation has run, while its magazine holds rounds. Each shot
// is the player's shoot action, held until its animation has run, so what asks about the player
// meanwhile (the soldiers, object conditions, the match's state) sees him shooting; a trigger
// still held then starts the next at once, a released one leaves it ended. The shot's pellets land
// where the HUD's roll puts them; its hit mark stays until the shot's animation has run.
#include "Characters/Combat/CharacterShot.h"

class Character;

class HudTriggerShot {
public:
    // One frame; true when a shot was fired (its outcome in `fired` when given).
    bool Update(int ms, Character& player, CharacterShot::Roll const& roll, CharacterShot::Result* fired = nullptr);
    // A new level: its player starts with no shot of this one's under way.
    void Reset()
    {
        m_cooldown = 0;
        m_markShown = false;
        m_shooting = false;
    }

private:
    int m_cooldown = 0;
    bool m_markShown = false;
    // The shoot action under way is this trigger's.
    bool m_shooting = false;
};
