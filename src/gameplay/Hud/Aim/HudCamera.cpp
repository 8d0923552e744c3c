#include "Hud/Aim/HudCamera.h"

#include "Core/MathConstants.h"

#include <algorithm>
#include <cmath>

lumora::core::vector3df HudCamera::MoveVector(MoveInput const& in)
{
    float x = in.stick.X, y = in.stick.Y;
    if (in.ironSight) {
        x *= kIronSightMoveScale;
        y *= kIronSightMoveScale;
    }
    lumora::core::vector3df v = in.joystickActive ? lumora::core::vector3df(x, 0, -y) : lumora::core::vector3df(0, 0, 0);
    float const length = std::sqrt(v.X * v.X + v.Z * v.Z);
    // A diagonal stick must not move faster than a straight one.
    if (length > 1.0f)
        v = v * (1.0f / length);
    if (in.invertX)
        v.X = -v.X;
    if (in.invertZ)
        v.Z = -v.Z;
    return v;
}

lumora::core::vector2df HudCamera::CameraInput(StickInput const& in)
{
    float const scale = in.gyroAim ? kGyroStickScale : 1.0f;
    float pitch = 0.0f, yaw = 0.0f;
    if (in.sprintTouched) {
        pitch += in.sprint.Y * scale;
        yaw += in.sprint.X * scale;
    }
    pitch += in.camera.Y * scale;
    yaw += in.camera.X * scale;
    float const s = in.invertY ? -1.0f : 1.0f;
    pitch = s * pitch + s * in.camera2.Y + s * in.camera3.Y;
    yaw += in.camera2.X + in.camera3.X;
    return {pitch, yaw};
}

float HudCamera::RecenterStep(float pitch, int ms, bool fast, bool ironSight)
{
    float const speed = fast ? kRecenterSpeedFast : kRecenterSpeed;
    float const rest = ironSight ? kRestPitchIronSight : kRestPitch;
    float const step = speed * kPi / 180.0f * static_cast<float>(ms) / 1000.0f;
    float const d = pitch - rest;
    // Subtracted from the pitch input, which the camera movement subtracts from the pitch.
    return -std::clamp(d, -step, step);
}

float HudCamera::WrapPi(float angle)
{
    // A remainder rather than a loop of whole turns: a huge or broken angle (from a level
    // script or a checkpoint) must not spin the frame forever.
    if (!std::isfinite(angle))
        return 0.0f;
    if (angle >= -kPi && angle <= kPi)
        return angle;
    return std::remainder(angle, kTwoPi);
}

float HudCamera::Constrain(float angle, float delta, Constraint& c, float offset, bool stickTouched, int ms, float& lo,
                           float& hi)
{
    float const r = c.halfRange;
    if (r < 0.0f) {
        c.recentring = false;
        return angle + delta;
    }
    // The centre within half a turn of the angle.
    float const centre = angle + WrapPi(c.centre + offset - angle);
    float const low = centre - r;
    float const high = WrapPi(centre + r);
    lo = std::min(low, lo);
    hi = std::max(high, hi);
    float d = WrapPi(centre - angle);
    if (c.recentring) {
        if (stickTouched && std::fabs(d) <= r)
            c.recentring = false;
        float const b = c.blendTime < 1 ? 1.0f : static_cast<float>(ms) / static_cast<float>(c.blendTime);
        if (std::fabs(d) >= 0.05f)
            return b * centre + (1.0f - b) * angle;
        c.recentring = false;
        c.blendTime = kDefaultBlendTime;
        return centre;
    }
    if (std::fabs(d) > r + 0.01f) {
        if (d < -r)
            return d + r > -0.05f ? high : 0.2f * high + 0.8f * angle;
        return d - r < 0.05f ? low : 0.2f * low + 0.8f * angle;
    }
    angle += delta;
    float const d2 = WrapPi(centre - angle);
    if (d2 < -r)
        return high;
    if (d2 > r)
        return low;
    return angle;
}
