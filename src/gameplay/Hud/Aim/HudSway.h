#pragma once
// How far the HUD drifts with the view and the player's steps, in HUD units: against the
// camera input of the last frame, against the movement step, with the weapon arms' sway and
// down with their bob.
#include "Hud/Controls/HUDControl.h"

#include "lumora/core/vector3d.h"

class HudSway {
public:
    struct Input {
        float lastYawInput = 0.0f;
        float lastPitchInput = 0.0f;
        lumora::core::vector3df step{0, 0, 0};
        int ms = 0;
        // The arms' sway orientation applied to (0, 0, -1); ignored while the sway is held.
        bool swayHeld = true;
        lumora::core::vector3df swayForward{0, 0, -1};
        float bob = 0.0f;
    };
    static HUDControl::Vec Offset(Input const& in);
};
