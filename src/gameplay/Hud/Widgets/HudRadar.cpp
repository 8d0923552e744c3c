/*
 * Turns camera orientations and world positions into points on a round radar, and keeps the table
 * of blips shown there. ViewHeading and PointHeading give headings in radians, RelativeDegrees
 * takes their difference, and Position turns that and a squared distance into a point. The table
 * follows a frame cycle: BeginFrame drops the seen marks, Add sets them again for reported
 * objects, and UpdateBlips then freezes and fades the blips left unmarked.
 */
#include "Hud/Widgets/HudRadar.h"

#include "Core/MathConstants.h"
#include "Hud/Aim/HudCamera.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kRadToDeg = 57.295776f;

// Shifts by one turn at most, so the input must lie in [-360, 720]: -30 becomes 330 and 400
// becomes 40, while exactly 360 stays 360.
float IntoTurn(float degrees)
{
    // Bounded: the inputs are already within a turn or two.
    if (degrees < 0.0f)
        degrees += 360.0f;
    if (degrees > 360.0f)
        degrees -= 360.0f;
    return degrees;
}

} // namespace

float HudRadar::RelativeDegrees(float from, float to)
{
    return IntoTurn(HudCamera::WrapPi(to - from) * kRadToDeg);
}

float HudRadar::CameraHeading(float qx, float qy, float qz, float qw)
{
    return std::atan2(2.0f * qx * qz - 2.0f * qy * qw, -(1.0f - 2.0f * qy * qy - 2.0f * qz * qz));
}

float HudRadar::ViewHeading(lumora::core::matrix4 const& view)
{
    // The view's rotation read row by row is the camera's own turn (its axes as columns); the
    // conjugate of that turn takes the world into the view.
    float const* e = view.pointer();
    auto m = [e](int r, int c) { return e[r * 4 + c]; };
    float qx = 0, qy = 0, qz = 0, qw = 1;
    float const trace = m(0, 0) + m(1, 1) + m(2, 2);
    // The square root goes to a component known to be large: w when the trace is positive, else
    // the one with the largest diagonal element. This keeps the divisor s clear of zero; in a half
    // turn w is 0 and could not be divided by.
    if (trace > 0.0f) {
        float const s = 2.0f * std::sqrt(trace + 1.0f);
        qw = 0.25f * s;
        qx = (m(2, 1) - m(1, 2)) / s;
        qy = (m(0, 2) - m(2, 0)) / s;
        qz = (m(1, 0) - m(0, 1)) / s;
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        float const s = 2.0f * std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2));
        qw = (m(2, 1) - m(1, 2)) / s;
        qx = 0.25f * s;
        qy = (m(0, 1) + m(1, 0)) / s;
        qz = (m(0, 2) + m(2, 0)) / s;
    } else if (m(1, 1) > m(2, 2)) {
        float const s = 2.0f * std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2));
        qw = (m(0, 2) - m(2, 0)) / s;
        qx = (m(0, 1) + m(1, 0)) / s;
        qy = 0.25f * s;
        qz = (m(1, 2) + m(2, 1)) / s;
    } else {
        float const s = 2.0f * std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1));
        qw = (m(1, 0) - m(0, 1)) / s;
        qx = (m(0, 2) + m(2, 0)) / s;
        qy = (m(1, 2) + m(2, 1)) / s;
        qz = 0.25f * s;
    }
    qx = -qx;
    qy = -qy;
    qz = -qz;
    float const n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n > 0.0f && std::isfinite(n)) {
        qx /= n;
        qy /= n;
        qz /= n;
        qw /= n;
    }
    return CameraHeading(qx, qy, qz, qw);
}

// A point along +Z gives 0 and one along +X gives -pi/2. The result can fall below -pi, so compare
// it through RelativeDegrees, which wraps.
float HudRadar::PointHeading(vec3 const& player, vec3 const& point)
{
    return std::atan2(point.Z - player.Z, point.X - player.X) - 1.5707964f;
}

float HudRadar::Elevation(vec3 const& from, vec3 const& to)
{
    float const dx = to.X - from.X, dz = to.Z - from.Z;
    return std::atan2(to.Y - from.Y, std::sqrt(dx * dx + dz * dz));
}

bool HudRadar::Position(float distanceSq, float directionDeg, bool clampToEdge, float rangeSq, float& x, float& y)
{
    // Distances are scaled to hundreds of units, and rangeSq is in the same scale. At distance
    // 1250, s is 156.25 and r is 0.25, so a direction of 90 gives x 0.75, y 0.5.
    float const s = distanceSq / 10000.0f;
    float const limit = rangeSq == -1.0f ? kRangeSq : rangeSq;
    float r = 0.5f;
    if (s <= limit)
        r = std::sqrt(s) / 25.0f * 0.5f;
    else if (!clampToEdge)
        return false;
    float const a = directionDeg * kDegToRad;
    x = 0.5f + r * std::sin(a);
    y = 0.5f - r * std::cos(a);
    return true;
}

float HudRadar::Rotation(float objectYaw, float playerYaw)
{
    return IntoTurn((objectYaw - playerYaw) * kRadToDeg);
}

bool HudRadar::Add(GameObject const* object, Kind kind, float x, float y, float rotation)
{
    bool const vip = kind == kAllyVip || kind == kEnemyVip;
    int const first = kind, last = vip ? kind : kind + 5;
    Blip* free = nullptr;
    for (int i = first; i <= last; ++i) {
        Blip& b = m_blips[static_cast<std::size_t>(i)];
        if (b.object == object && b.active) {
            b.seen = true;
            b.x = x;
            b.y = y;
            b.rotation = rotation;
            // The VIP pulses once a second while its shown position waits for a refresh.
            if (vip && b.vipTimer > 0)
                b.life = static_cast<float>(std::abs((b.vipTimer % 1000) / 5 - 100));
            return true;
        }
        // The scan goes on past a free slot, because the object's own blip may sit further on and
        // must be refreshed, not doubled. A VIP's single slot is taken over by a new object even
        // while active.
        if (!free && (vip || !b.active))
            free = &b;
    }
    if (!free)
        return false;
    *free = Blip{};
    free->object = object;
    free->x = x;
    free->y = y;
    free->life = 100.0f;
    free->rotation = rotation;
    free->seen = true;
    free->active = true;
    if (vip)
        free->vipTimer = 10000;
    return true;
}

void HudRadar::Clear()
{
    m_blips.fill(Blip{});
}

void HudRadar::BeginFrame()
{
    for (Blip& b : m_blips)
        b.seen = false;
}

void HudRadar::UpdateBlips(int dt, std::function<vec3(GameObject const*)> const& positionOf,
                           std::function<void(Blip&)> const& replace)
{
    for (std::size_t i = 0; i < m_blips.size(); ++i) {
        Blip& b = m_blips[i];
        // The pointer is used one last time for the position, then dropped, so an object reported
        // again later no longer matches this blip and Add gives it a fresh one.
        if (!b.seen && b.object && !b.frozen) {
            b.frozen = true;
            if (positionOf)
                b.lastKnown = positionOf(b.object);
            b.object = nullptr;
            b.vipTimer = 0;
        }
        if (b.active && !b.object) {
            // Only whole steps of 10 ms count: a dt of 16 takes 1, so a life of 100 lasts 100 such
            // frames.
            b.life -= static_cast<float>(static_cast<int>(static_cast<float>(dt) / 10.0f));
            if (b.life <= 0.0f) {
                b.active = false;
                b.frozen = false;
            }
        }
        if (b.active && b.frozen && replace)
            replace(b);
        bool const vip = i == static_cast<std::size_t>(kAllyVip) || i == static_cast<std::size_t>(kEnemyVip);
        if (vip && b.object)
            b.vipTimer = b.vipTimer <= 0 ? 10000 : b.vipTimer - dt;
        else
            b.vipTimer = 0;
    }
}
