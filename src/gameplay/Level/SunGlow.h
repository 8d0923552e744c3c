#pragma once
// The sun glow's arithmetic: how visible the sun is (eased toward what the last occlusion test
// found), how much of it the screen edge leaves, the glow and lens-flare sizes and greys that
// follow, and the exposure that overexposes the scene for a while after the camera enters a
// brighter room. The world feeds it the camera, the projection and the occlusion result.
#include "lumora/core/vector3d.h"

struct SunGlow {
    using vec3 = lumora::core::vector3df;
    // Sun occlusion is tested every this many world frames.
    static constexpr int kTestFrames = 8;
    static constexpr float kStepMs = 33.333332f;

    struct ScreenFade {
        float glow = 0.0f;  // J: 1 a hundred pixels or more inside the screen's edge
        float flare = 0.0f; // I: 1 at 320 pixels
    };

    float visibility = 0.0f;
    float target = 0.0f;
    float exposure = 1.0f;
    bool enabled = true;
    // The triangle that hid the sun at the last test; all zero = none.
    vec3 occluder[3];

    // True when the ray from the camera crosses the remembered occluder inside its edges.
    bool OccluderHides(vec3 const& camera, vec3 const& ray) const;
    void ForgetOccluder() { occluder[0] = occluder[1] = occluder[2] = vec3(0, 0, 0); }
    // Eases visibility toward target: up by 0.1, down by 0.05 per 33 ms step, never past it.
    void Ease(int dt);
    // projects: the sun's screen point (x, y) lies in front of the camera.
    static ScreenFade Fade(bool projects, float x, float y, float width, float height);
    // H: the glow's strength.
    float Strength(ScreenFade const& fade) const { return enabled ? visibility * fade.glow : 0.0f; }
    static bool Shown(float strength) { return strength > 0.05f; }
    static float GlowScale(float strength);
    static unsigned GlowGrey(float strength);
    float FlareScale(ScreenFade const& fade) const { return 0.5f + visibility * fade.flare * 0.5f; }
    // Moves exposure toward the room's brightness (its descriptor's word 19 x 0.02, clamped to
    // 0..1) and writes the sun factor: strength x base, plus the overexposure while the room is
    // brighter than the exposure.
    void Expose(int dt, int roomBrightness, float strength, float const base[3], float out[3]);
};
