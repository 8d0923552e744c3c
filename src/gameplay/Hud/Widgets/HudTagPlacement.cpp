/*
 * Works out where a target's tag sits on screen, its arrow frame and its opacity. Heading and Wrap
 * yield the kind of angle Behind expects. The arrow frames agree where the placements meet, 10 at
 * the left edge and 30 at the right, with 20 at the bottom, so the arrow turns without a jump.
 */
#include "Hud/Widgets/HudTagPlacement.h"

#include <algorithm>
#include <cmath>

HudTagPlacement::Place HudTagPlacement::Front(float sx, float sy, float ox, float oy) const
{
    float const w = m_s.width, h = m_s.height, mx = m_s.marginX, my = m_s.marginY;
    Place p;
    p.x = sx - ox;
    p.y = std::clamp(sy - oy, my - oy, h - my + oy);
    // Over the last 50 units before the margin t falls from 1 to 0, drawing y to mid-height and
    // the frame to Side's 10. With mx 0, sx 25 gives t 0.5 and frame 5.
    if (sx < mx + 50) {
        float const t = (sx - mx) / 50;
        p.y = h / 2 + (p.y - h / 2) * t;
        p.frame = static_cast<int>((1 - t) * 10);
    } else if (sx > w - mx + ox - 50) {
        float const t = (ox + w - mx - sx) / 50;
        p.y = h / 2 + (p.y - h / 2) * t;
        p.frame = 40 - static_cast<int>((1 - t) * 10);
    }
    return p;
}

HudTagPlacement::Place HudTagPlacement::Side(float sx) const
{
    Place p;
    bool const left = sx < m_s.marginX;
    p.x = left ? m_s.marginX : m_s.width - m_s.marginX;
    p.frame = left ? 10 : 30;
    p.y = m_s.height * 0.5f;
    return p;
}

HudTagPlacement::Place HudTagPlacement::Behind(float w) const
{
    float const width = m_s.width, height = m_s.height;
    float const halfW = static_cast<float>(static_cast<int>(width) / 2);
    float const halfH = static_cast<float>(static_cast<int>(height) / 2);
    Place p;
    if (w > 0) {
        p.frame = w < 120 ? 10 : w >= 150 ? 20 : 20 - static_cast<int>((150 - w) * 10 / 30);
        // The tag stays at mid-height up to 90 degrees, slides to the corner by 135 and reaches
        // the bottom centre at 180. On a width of 960, 157.5 gives x 240.
        if (w < 135) {
            float const f = w > 90 ? (w - 90) / 45 : 0;
            p.x = 0;
            p.y = halfH * (1 + f);
        } else {
            float const f = w < 180 ? (w - 135) / 45 : 1;
            p.y = height;
            p.x = f * halfW;
        }
    } else {
        p.frame = w > -120 ? 30 : w <= -150 ? 20 : static_cast<int>((w + 150) * 10 / 30) + 20;
        if (w > -135) {
            float const f = w < -90 ? (-90 - w) / 45 : 0;
            p.x = width;
            p.y = halfH * (1 + f);
        } else {
            float const f = w > -180 ? (-135 - w) / 45 : 1;
            p.y = height;
            p.x = width - f * halfW;
        }
    }
    p.x = std::clamp(p.x, m_s.marginX, width - m_s.marginX);
    p.y = std::clamp(p.y, m_s.marginY, height - m_s.marginY);
    return p;
}

float HudTagPlacement::Alpha(float d2)
{
    constexpr float kNear = 2250000.0f, kFar = 12250000.0f;
    if (d2 < kNear)
        return 1.0f;
    if (d2 > kFar)
        return 0.5f;
    // Linear in the squared distance, so 2500 units gives 0.8, not 0.75.
    return 1.0f - 0.5f * (d2 - kNear) / (kFar - kNear);
}

float HudTagPlacement::Heading(float a, float b)
{
    if (b == 0.0f)
        return a >= 0.0f ? 0.0f : 180.0f;
    if (a == 0.0f)
        return b >= 0.0f ? 270.0f : 90.0f;
    float h = std::atan2(-b, a) * 57.29578f;
    if (h < 0.0f)
        h += 360.0f;
    return h;
}

float HudTagPlacement::Wrap(float degrees)
{
    // Headings in [0, 360) differ by less than a turn, so one correction is enough: 350 - 10 = 340
    // becomes -20.
    if (degrees > 180.0f)
        return degrees - 360.0f;
    if (degrees < -180.0f)
        return degrees + 360.0f;
    return degrees;
}

int HudLockOnTags::Set(GameObject const* target)
{
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        if (!m_targets[i]) {
            m_targets[i] = target;
            return static_cast<int>(i);
        }
    }
    return -1;
}
