// The 10-byte state that mirrors a character on the other machines of a match. The owner of a
// character (its master) writes where it is and what it does, the server adds health and the last
// hit, and every other machine applies the state to its copy. Bytes come from peers: every field
// is checked before it indexes anything.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"

#include <vnf/base/Saturate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPitchMin = -1.3962634f;
constexpr float kPitchMax = 1.2217305f;
constexpr float kPitchRange = 2.6179938f;
constexpr int kHealthBits = 1023;
constexpr std::uint32_t kCarriedByHolder = 1u << 29;
// A received position farther than this (squared, horizontally) is taken at once, not blended.
constexpr float kBlendLimitSq = 1000000.0f;
// Closer than this the blend has arrived: a step would no longer move the float.
constexpr float kBlendArrivedSq = 0.0001f;
// The character whose health travels as a percentage of its maximum.
constexpr int kPercentHealthMetatype = 1561;

enum Activity {
    kNone = 0,
    kSwitching = 1,
    kReloading = 2,
    kThrowing = 3,
    kShooting = 4,
    kMelee = 5,
    kSprinting = 6,
    kSliding = 7,
};

void PutInt16(std::uint8_t* at, float v)
{
    // Positions beyond the 16-bit range (far-clip levels) stop at its ends instead of wrapping.
    auto const u = static_cast<std::uint16_t>(vnf::SaturateCast<std::int16_t>(v));
    at[0] = static_cast<std::uint8_t>(u & 0xff);
    at[1] = static_cast<std::uint8_t>(u >> 8);
}

float GetInt16(std::uint8_t const* at)
{
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8)));
}

// Writes value into the bits of mask (value already shifted into place).
void SetBits(std::uint8_t& byte, std::uint8_t mask, unsigned value)
{
    byte = static_cast<std::uint8_t>((byte & ~mask) | (value & mask));
}

bool IsDeployedTurret(int metatype)
{
    return metatype == 48 || metatype == 49;
}

} // namespace

int Character::EncodeSyncYaw(float yaw)
{
    float const a = GetAngleDeltaRad(0.0f, yaw);
    float const v = (a + kPi) * 255.0f / kTwoPi - 128.0f;
    return std::clamp(vnf::SaturateCast<int>(v), -128, 127);
}

float Character::DecodeSyncYaw(int b)
{
    return std::clamp(static_cast<float>(b + 128) * kTwoPi / 255.0f - kPi, -kPi, kPi);
}

int Character::EncodeSyncPitch(float pitch)
{
    float const p = GetAngleDeltaRad(0.0f, pitch);
    if (p > kPitchMax)
        return 7;
    if (p < kPitchMin)
        return -8;
    return std::clamp(vnf::SaturateCast<int>((p - kPitchMin) * 15.0f / kPitchRange - 8.0f), -8, 7);
}

void Character::CreateSyncStateMP()
{
    std::memset(m_syncState, 0, sizeof m_syncState);
    m_hasSyncState = true;
    m_syncInterpolation = 0.2f;
}

void Character::SyncStateToMP(SyncStateGameObject& s) const
{
    // A network object is the host's to write, though it carries the remote mark everywhere.
    bool const master = (m_initialFlags & NETWORK_OBJECT) ? m_context->inMatch && m_context->isServer : !IsRemoteCopy();
    if (master) {
        vec3 const& at = IsMain() && m_health <= 0.0f ? m_deathPosition : m_position;
        PutInt16(s + 0, at.X);
        PutInt16(s + 2, at.Z);
    }

    if (m_context->isServer) {
        unsigned h = 0, scale = 0;
        if (m_metatype == kPercentHealthMetatype) {
            int const max = GetMaxHealthPoints();
            int const percent = max > 0 ? vnf::SaturateCast<int>(m_health * 100.0f / static_cast<float>(max)) : 0;
            h = static_cast<unsigned>(std::clamp(percent, 0, kHealthBits));
            if (h == 0 && m_health > 0.0f)
                h = 1;
        } else {
            int v = std::max(0, vnf::SaturateCast<int>(m_health));
            if (v >= 1024) {
                v /= 10;
                scale = 1;
            }
            h = static_cast<unsigned>(std::min(v, kHealthBits));
        }
        GameObject const* attacker = m_lastAttacker;
        if (attacker && attacker->IsCharacter() && attacker->m_owner)
            attacker = attacker->m_owner;
        int id = attacker ? m_context->NetworkIdOf(attacker) : -1;
        unsigned kind = static_cast<unsigned>(m_lastHitKindMP) & 15u;
        if (id < 0 || id > 14) {
            id = 0;
            kind = 0;
        }
        s[4] = static_cast<std::uint8_t>(h & 0xff);
        SetBits(s[5], 0xff, (h >> 8 & 3u) | static_cast<unsigned>(id) << 2 | (kind & 3u) << 6);
        SetBits(s[6], 0x03, kind >> 2);
        SetBits(s[7], 0x04, scale << 2);
    }

    if (!master)
        return;
    // The arms' pitch, or the holder of a carried character; left as it was without arms.
    if (HasFlag(kCarriedByHolder))
        SetBits(s[9], 0xf0, static_cast<unsigned>(m_context->EncodeGameObjectPointer(m_owner)) << 4);
    else if (m_fpArms)
        SetBits(s[9], 0xf0, static_cast<unsigned>(EncodeSyncPitch(m_fpArms->GetRotation().X)) << 4);
    float const yaw = IsDeployedTurret(m_metatype) ? m_modelYaw : m_rotation.Y;
    s[8] = static_cast<std::uint8_t>(static_cast<std::int8_t>(EncodeSyncYaw(yaw)));
    int const grid = m_context->PathGridAt(m_position);
    SetBits(s[9], 0x0f, grid < 0 ? 0u : static_cast<unsigned>(grid));

    int activity = kNone;
    if (IsPerformingAction_SwitchWeapon() || m_action == ACTION_SWAP_CURRENT_WEAPON || m_action == ACTION_SWAP_WEAPON ||
        m_action == ACTION_SWAP_GRENADE)
        activity = kSwitching;
    else if (IsPerformingAction_Reload())
        activity = kReloading;
    else if (m_action >= ACTION_GRAB_GRENADE && m_action <= ACTION_THROW_GRENADE)
        activity = kThrowing;
    else if (IsPerformingAction_Shoot())
        activity = kShooting;
    else if (m_action == ACTION_MELEE || m_action == ACTION_KICK)
        activity = kMelee;
    else if (m_sliding)
        activity = kSliding;
    else if (IsSprinting())
        activity = kSprinting;
    auto const weapon = static_cast<unsigned>(m_currentWeapon);
    SetBits(s[6], 0xfc, static_cast<unsigned>(activity) << 2 | (weapon & 7u) << 5);
    unsigned const flags = (weapon >> 3 & 3u) | (IsMoving() ? 1u : 0u) << 3 | (IsCrouched() ? 1u : 0u) << 4 |
                           (ShouldWalk() || IsInIronSight() ? 1u : 0u) << 5 | (m_flashTimer > 0 ? 1u : 0u) << 6 |
                           (m_stunTime > 0 ? 1u : 0u) << 7;
    SetBits(s[7], 0xfb, flags);
}

void Character::BlendTowardSyncState()
{
    if (!IsRemoteCopy() || !m_hasSyncState || m_syncSnap || (m_status & FORCE_SYNC) || m_syncInterpolation >= 1.0f ||
        (IsHuman() && IsDead()))
        return;
    // Height is the copy's own floor's; only x and z follow the owner.
    float const x = GetInt16(m_syncState + 0);
    float const z = GetInt16(m_syncState + 2);
    float const dx = x - m_position.X;
    float const dz = z - m_position.Z;
    if (dx == 0.0f && dz == 0.0f)
        return;
    if (dx * dx + dz * dz < kBlendArrivedSq) {
        m_position.X = x;
        m_position.Z = z;
    } else {
        m_position.X += m_syncInterpolation * dx;
        m_position.Z += m_syncInterpolation * dz;
    }
    m_status |= DIRTY;
}

bool Character::SyncStateFromMP(SyncStateGameObject const& s)
{
    if (s[4] == 0 && (s[5] & 3) == 0 && GetLifeTime() < 1000)
        return false;

    if (!(m_status & FORCE_SYNC) && !(IsHuman() && IsDead())) {
        float const x = GetInt16(s + 0);
        float const z = GetInt16(s + 2);
        bool jump = true;
        if (m_syncSnap) {
            m_syncSnap = false;
        } else if (IsRemoteCopy() && m_syncInterpolation < 1.0f) {
            // Near positions are blended toward frame by frame; a far one (a teleport) or a
            // copy outside every room jumps.
            float const dx = x - m_position.X;
            float const dz = z - m_position.Z;
            jump = dx * dx + dz * dz > kBlendLimitSq || !m_room;
        }
        if (jump) {
            m_position.X = x;
            m_position.Z = z;
        }
        m_status |= DIRTY;
    }

    if (m_context->inMatch && !m_context->isServer) {
        int const id = s[5] >> 2 & 15;
        // Ids run 0..14: 15 names nobody.
        GameObject* attacker = id <= 14 ? m_context->NetworkGameObject(id) : nullptr;
        m_lastAttacker = attacker;
        m_lastHitKindMP = (s[5] >> 6) | (s[6] & 3) << 2;
        float h = static_cast<float>(s[4] | (s[5] & 3) << 8);
        if (m_metatype == kPercentHealthMetatype && h >= 1.0f)
            h = h * static_cast<float>(GetMaxHealthPoints()) / 100.0f;
        if (s[7] & 0x04)
            h *= 10.0f;
        if (IsDead() && !IsHuman() && h > 0.0f)
            Respawn();
        float const old = m_health;
        if (attacker && IsAlive() && old - h >= 0.1f)
            DamageHealth(attacker, old - h, static_cast<DamageType>(kHitKindToDamageType[m_lastHitKindMP & 15]));
        m_health = h;
    }

    std::memcpy(m_syncState, s, sizeof m_syncState);
    if (!IsRemoteCopy())
        return true;
    if (IsAlive())
        m_rotation.Y = DecodeSyncYaw(static_cast<std::int8_t>(s[8]));
    int const weapon = s[6] >> 5 | (s[7] & 3) << 3;
    // A peer's index beyond our weapon list is not applied.
    if (!m_unlockedWeapons.empty() && weapon != m_currentWeapon && static_cast<std::size_t>(weapon) < m_weapons.size() &&
        static_cast<std::size_t>(weapon) < m_unlockedWeapons.size()) {
        std::fill(m_unlockedWeapons.begin(), m_unlockedWeapons.end(), false);
        m_unlockedWeapons[static_cast<std::size_t>(weapon)] = true;
        m_unlockedWeaponCount = 1;
        m_currentWeapon = weapon;
        m_context->UpdateWeaponSpawn(*this);
    }
    bool const crouched = (s[7] & 0x10) != 0;
    if (crouched != m_crouched) {
        m_previousCrouched = m_crouched;
        m_crouched = crouched;
    }
    m_flashTimer = (s[7] & 0x40) ? 1000 : 0;
    m_stunTime = (s[7] & 0x80) ? 1000 : 0;
    if (IsAlive() && !(m_flags & VISIBLE))
        SetVisible(true);
    int const nibble = s[9] >> 4;
    if (HasFlag(kCarriedByHolder)) {
        m_owner = m_context->DecodeGameObjectPointer(nibble >= 8 ? nibble - 16 : nibble);
        return true;
    }
    m_slavePitchNibble = nibble;
    return true;
}
