/*
 * Adds up the HUD's drift from the last camera input, the movement step per millisecond, the arms'
 * sway and their bob.
 */
#include "Hud/Aim/HudSway.h"

#include <cmath>

HUDControl::Vec HudSway::Offset(Input const& in)
{
    float x = -15.0f * in.lastYawInput;
    float y = -15.0f * in.lastPitchInput;
    // A frame without time has no speed (and must not divide by zero).
    if (in.ms > 0) {
        float const ms = static_cast<float>(in.ms);
        x -= 20.0f * in.step.X / ms;
        y += 20.0f * (in.step.Z - in.step.Y) / ms;
    }
    if (!in.swayHeld) {
        lumora::core::vector3df const f = in.swayForward;
        float const yaw = std::atan2(f.Z, f.X);
        float const pitch = std::atan2(f.Y, std::sqrt(f.X * f.X + f.Z * f.Z));
        // Forward (0, 0, -1) has a yaw of -pi/2, so the added quarter turn gives no drift at rest;
        // 0.1 radians more give 15 units.
        x += (yaw + 3.1415927f / 2.0f) * 150.0f;
        y += pitch * 150.0f;
    }
    if (in.bob != 0.0f)
        y -= in.bob * 200.0f;
    return {x, y};
}
