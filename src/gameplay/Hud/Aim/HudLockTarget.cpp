/*
 * Tests a point against an ellipse around a target's box, after the mode has scaled, padded or
 * halved that box. Points outside the viewport and targets with a zone scale of 0 are turned down
 * first.
 */
#include "Hud/Aim/HudLockTarget.h"

#include <algorithm>

bool HudLockTarget::IsPointInDetectionZone(HudBox const& rect, Vec const& point, int mode, int zoneScale,
                                           bool ironSight, float viewportWidth, float viewportHeight)
{
    if (point.X < 0.0f || point.X > viewportWidth || point.Y < 0.0f || point.Y > viewportHeight || zoneScale == 0)
        return false;
    float const s = mode >= kZonePick && mode <= kZoneUpperBody ? static_cast<float>(zoneScale) / 100.0f : 1.0f;
    float const w = rect.right - rect.left, h = rect.bottom - rect.top;
    float cx = (rect.left + rect.right) / 2.0f, cy = (rect.top + rect.bottom) / 2.0f;
    float width = s * w, minWidth = 0.0f, height = s * h, minHeight = 0.0f;
    // Pick and keep-lock zones: padding, minimum width and minimum height; from the hip, then
    // in iron sight.
    static constexpr float kPadded[2][2][3] = {{{15, 40, 60}, {40, 50, 73}}, {{40, 100, 140}, {100, 110, 154}}};
    if (mode == kZonePick || mode == kZoneKeepLock) {
        float const* z = kPadded[mode][ironSight ? 1 : 0];
        width += z[0];
        height += z[0];
        minWidth = z[1];
        minHeight = z[2];
    } else if (mode == kZoneUpperBody) {
        // The upper half of the box: with top 100, bottom 200 and scale 100, the zone is 50 high
        // around 125, so it runs from 100 to 150.
        height = s * h / 2.0f;
        cy = rect.top + h / 4.0f;
    }
    // A 20 by 50 box at scale 100, picked from the hip, is padded to 35 by 65; the minimum width
    // lifts 35 to 40, so the half-axes are 20 and 32.5.
    float const hw = std::max(std::max(width, minWidth) / 2.0f, 0.0f);
    float const hh = std::max(std::max(height, minHeight) / 2.0f, 0.0f);
    float const dx = point.X - cx, dy = point.Y - cy;
    // A zone without extent holds nothing (and must not divide by zero).
    if (hw <= 0.0f || hh <= 0.0f)
        return false;
    if (dx > hw || dy > hh)
        return false;
    return dx * dx / (hw * hw) + dy * dy / (hh * hh) <= 1.0f;
}
