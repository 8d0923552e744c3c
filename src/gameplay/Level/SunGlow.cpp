/*
 * Computes the sun's visibility, screen fade, glow values and scene exposure from plain numbers.
 * Ease and Expose carry state from call to call and scale their steps by dt; the rest only derive
 * values from their inputs.
 */
#include "Level/SunGlow.h"

#include <algorithm>
#include <cmath>

namespace {

using vec3 = SunGlow::vec3;

// Zero counts as the same side, so a point on an edge is inside.
bool SameSide(vec3 const& p, vec3 const& q, vec3 const& a, vec3 const& b)
{
    vec3 const edge = b - a;
    return edge.crossProduct(p - a).dotProduct(edge.crossProduct(q - a)) >= 0.0f;
}

} // namespace

bool SunGlow::OccluderHides(vec3 const& camera, vec3 const& ray) const
{
    vec3 const& a = occluder[0];
    vec3 const& b = occluder[1];
    vec3 const& c = occluder[2];
    vec3 const normal = (b - a).crossProduct(c - a);
    // A forgotten occluder, all zeros, has no normal and hides nothing.
    if (normal.dotProduct(normal) == 0.0f)
        return false;
    float const along = normal.dotProduct(ray);
    if (std::fabs(along) <= 0.000001f)
        return false;
    // The ray is not normalised: its length is the reach, and t from 0 to 1 covers it.
    float const t = normal.dotProduct(a - camera) / along;
    if (t < 0.0f || t > 1.0f)
        return false;
    vec3 const p = camera + ray * t;
    return SameSide(p, a, b, c) && SameSide(p, b, a, c) && SameSide(p, c, a, b);
}

void SunGlow::Ease(int dt)
{
    float const steps = static_cast<float>(dt) / kStepMs;
    if (visibility < target)
        visibility = std::min(target, visibility + steps * 0.1f);
    else if (visibility > target)
        visibility = std::max(target, visibility - steps * 0.05f);
}

SunGlow::ScreenFade SunGlow::Fade(bool projects, float x, float y, float width, float height)
{
    ScreenFade fade;
    if (!projects)
        return fade;
    float const hw = width * 0.5f;
    float const hh = height * 0.5f;
    // Distance to the nearest edge, negative outside. At (750, 300) on 800 x 600 it is 50, giving
    // glow 0.5.
    float const e = std::min(hw - std::fabs(x - hw), hh - std::fabs(y - hh));
    fade.glow = std::clamp(e / 100.0f, 0.0f, 1.0f);
    fade.flare = std::clamp(e / 320.0f, 0.0f, 1.0f);
    return fade;
}

float SunGlow::GlowScale(float strength)
{
    // Below 0.3 the size stays at 3 and GlowGrey dims instead.
    return std::max(strength, 0.3f) * 10.0f;
}

unsigned SunGlow::GlowGrey(float strength)
{
    float const g = 255.0f * (strength < 0.3f ? strength / 0.3f : 1.0f);
    return static_cast<unsigned>(std::clamp(g, 0.0f, 255.0f));
}

void SunGlow::Expose(int dt, int roomBrightness, float strength, float const base[3], float out[3])
{
    float const b = std::clamp(static_cast<float>(roomBrightness) * 0.02f, 0.0f, 1.0f);
    float const step = static_cast<float>(dt) / kStepMs * 0.005f;
    exposure = exposure < b ? std::min(b, exposure + step) : std::max(b, exposure - step);
    static constexpr float kOverexposure[3] = {0.4f, 0.34901962f, 0.29803923f};
    // With brightness 1 and exposure 0.505, over is 0.495 and the first channel gains 0.198.
    float const over = b - exposure;
    for (int i = 0; i < 3; ++i)
        out[i] = strength * base[i] + (over > 0.0f ? over * kOverexposure[i] : 0.0f);
}
