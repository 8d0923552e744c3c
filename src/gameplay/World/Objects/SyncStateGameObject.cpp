/*
 * Packs an object's position and yaw into a few bytes for a match and unpacks them on a replica.
 * Write and Apply share one byte layout, so a change to either needs the same change in the other
 * and in SizeFor. Height is coded relative to minY and maxY, so sender and receiver must pass the
 * same box. The codes are truncated, so yaw and height come back only approximately.
 */
#include "World/Objects/SyncStateGameObject.h"

#include "Core/MathConstants.h"
#include "World/Objects/GameObject.h"

#include <algorithm>
#include <cmath>

namespace {

std::int16_t Low16(float v)
{
    // Level coordinates stay within 16 bits; beyond, the low 16 bits travel.
    double const t = std::isfinite(v) ? std::trunc(double(v)) : 0.0;
    // The clamp keeps the integer conversion defined for huge floats; NaN and infinity have
    // already become 0. For example 40000.7 truncates to 40000 (0x9C40) and travels as -25536.
    auto const wide = static_cast<std::int64_t>(std::clamp(t, -2147483648.0, 2147483647.0));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(wide & 0xFFFF));
}

} // namespace

int SyncStateGameObject::SizeFor(GameObject const& object)
{
    return object.IsCharacter() ? kCharacterSize : kObjectSize;
}

int SyncStateGameObject::YawCode(float yaw)
{
    if (!std::isfinite(yaw))
        yaw = 0.0f;
    // The remainder lies between -pi and pi; the lower end is folded onto pi so that this
    // direction has one code, not two.
    float a = std::remainder(yaw, 2.0f * kPi);
    if (a <= -kPi)
        a += 2.0f * kPi;
    // 63 steps span the circle. Yaw pi gives 31; yaw 0 gives -0.5, which truncates to 0 and
    // decodes to pi/63, about 0.05.
    float const code = (a + kPi) * 63.0f / (2.0f * kPi) - 32.0f;
    return static_cast<int>(std::trunc(std::clamp(code, -32.0f, 31.0f)));
}

float SyncStateGameObject::YawFromCode(int code)
{
    return std::clamp(float(code + 32) * 2.0f * kPi / 63.0f - kPi, -kPi, kPi);
}

int SyncStateGameObject::HeightCode(float y, float minY, float maxY)
{
    // Written as a negation so that a NaN bound also ends here, before the division.
    if (!(maxY > minY) || !std::isfinite(y))
        return -512;
    float const c = (std::clamp(y, minY, maxY) - minY) * 1023.0f / (maxY - minY) - 512.0f;
    return static_cast<int>(std::trunc(std::clamp(c, -512.0f, 511.0f)));
}

float SyncStateGameObject::HeightFromCode(int code, float minY, float maxY)
{
    if (!(maxY > minY))
        return minY;
    return std::clamp(minY + float(code + 512) * (maxY - minY) / 1023.0f, minY, maxY);
}

void SyncStateGameObject::Write(GameObject const& object, float minY, float maxY, std::uint8_t* out, int waypoint)
{
    GameObject::vec3 const& p = object.GetPosition();
    std::int16_t const x = object.m_metatype == kAirstrikeMetatype ? static_cast<std::int16_t>(waypoint) : Low16(p.X);
    std::int16_t const z = Low16(p.Z);
    out[0] = static_cast<std::uint8_t>(x & 0xFF);
    out[1] = static_cast<std::uint8_t>(std::uint16_t(x) >> 8);
    out[2] = static_cast<std::uint8_t>(z & 0xFF);
    out[3] = static_cast<std::uint8_t>(std::uint16_t(z) >> 8);
    // The buffer may hold just four bytes for these, as SizeFor tells the caller.
    if (object.IsCharacter())
        return;
    // The masks keep the low bits of negative codes in two's complement: yaw -32 becomes 0x20 and
    // height -512 becomes 0x200, giving out[4] = 0x20 and out[5] = 0x80.
    auto const yaw = static_cast<unsigned>(YawCode(object.GetRotation().Y)) & 0x3F;
    auto const height = static_cast<unsigned>(HeightCode(p.Y, minY, maxY)) & 0x3FF;
    out[4] = static_cast<std::uint8_t>(yaw | (height & 0x3) << 6);
    out[5] = static_cast<std::uint8_t>(height >> 2);
}

bool SyncStateGameObject::Apply(GameObject& object, std::uint8_t const* in, float minY, float maxY)
{
    if (object.m_metatype == kAirstrikeMetatype)
        return false;
    GameObject::vec3 p = object.GetPosition();
    p.X = float(static_cast<std::int16_t>(in[0] | in[1] << 8));
    p.Z = float(static_cast<std::int16_t>(in[2] | in[3] << 8));
    if (!object.IsCharacter()) {
        int yaw = in[4] & 0x3F;
        // Restores the sign of the 6-bit field: 0x20 reads as 32 and becomes -32. The 10-bit
        // height below works alike, 512 becoming -512.
        yaw = yaw >= 32 ? yaw - 64 : yaw;
        int height = (in[4] >> 6) | in[5] << 2;
        height = height >= 512 ? height - 1024 : height;
        p.Y = HeightFromCode(height, minY, maxY);
        GameObject::vec3 rotation = object.GetRotation();
        rotation.Y = YawFromCode(yaw);
        object.SetRotation(rotation);
    }
    object.SetPosition(p);
    object.m_status |= GameObject::DIRTY;
    return true;
}
