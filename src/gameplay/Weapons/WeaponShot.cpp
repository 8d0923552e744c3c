// The numbers a weapon gives a shot: the accuracy cone, the recoil kick, the AI hit chance and
// the damage with its multipliers, and the weapon's own share of firing.
#include "Weapons/Weapon.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/MathConstants.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/WeaponAttachment.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Cone rates count per frame of this length. UpdateConeRadius divides the elapsed time by it, so
// the cone moves at the same speed whether updates are short or long.
constexpr float kFrameMs = 33.333332f;
constexpr float kFrontSector = 2.3561945f;

float HundredthsOfDegree(long long value)
{
    // 18000 hundredths make 180 degrees, or pi radians, so 4500 gives about 0.785.
    return static_cast<float>(value) * kPi / 18000.0f;
}

// A fraction 0..1 from 15 random bits, whatever the C library's RAND_MAX.
float RandomFraction(CharacterContext& context)
{
    // Dividing by 32767 rather than 32768 lets the largest remainder give exactly 1.
    return static_cast<float>(context.Rand() % 32768) / 32767.0f;
}

} // namespace

// Picks the cone table: 0 crouched, 1 standing, 2 crouched in iron sight, 3 standing in iron
// sight. Without an owner the weapon counts as standing and fired from the hip.
int Weapon::GetOwnerCharacterStance() const
{
    Character const* owner = GetOwnerCharacter();
    if (!owner)
        return 1;
    return 2 * (owner->IsInIronSight() ? 1 : 0) + (owner->IsCrouched() ? 0 : 1);
}

// Moves the cone towards the radius that fits the owner's stance and movement. Table entries 0 to
// 3 are the radii for settled, still, walking and running or sprinting; entries 7 and 8 are rates
// in hundredths per frame, so a rate of 300 moves the radius by 3 in 33.3 ms.
void Weapon::UpdateConeRadius(int ms)
{
    Character const* owner = GetOwnerCharacter();
    if (!owner)
        return;
    ConeTable const& t = GetConeTable(GetOwnerCharacterStance());
    int rate = t[8];
    float const m = owner->GetMoveDir().getLength();
    int index = 1;
    if (owner->IsWalking()) {
        index = 2;
    } else if (owner->IsRunning() || owner->IsSprinting()) {
        index = 3;
    } else if (m_stillTime >= m_settleTime) {
        index = 0;
        // The settling rate takes over only once the cone is no wider than the still radius; a
        // wider cone first shrinks at the ordinary rate.
        if (m_coneRadius <= static_cast<float>(t[1]))
            rate = t[7];
    }
    float target = static_cast<float>(t[static_cast<std::size_t>(index)]);
    // A partial move blends from the still radius: with 100 still, 200 walking and a move length
    // of 0.5 the target is 150.
    if (m > 0.0f)
        target = std::trunc(static_cast<float>(t[1]) + m * (target - static_cast<float>(t[1])));
    float const step = static_cast<float>(ms) / kFrameMs * static_cast<float>(rate) * 0.01f;
    // The min and max stop the cone on the target; without them a large step would overshoot and
    // the radius would swing about it.
    if (m_coneRadius < target)
        m_coneRadius = std::min(target, m_coneRadius + step);
    else if (m_coneRadius > target)
        m_coneRadius = std::max(target, m_coneRadius - step);
}

// Widens the cone in proportion to the length of the turn, up to the same limit as Shoot (entry
// 4). UpdateConeRadius brings it back afterwards.
void Weapon::Turn(lumora::core::vector2df const& delta)
{
    ConeTable const& t = GetConeTable(GetOwnerCharacterStance());
    m_coneRadius = std::min(static_cast<float>(t[4]), m_coneRadius + static_cast<float>(t[6]) * delta.getLength());
}

void Weapon::Shoot()
{
    Character* owner = GetOwnerCharacter();
    // The round is taken before the tests below, so a count under 1 means that this shot used the
    // last one.
    --m_ammo;
    // Remote players and moving soldiers never run dry: their magazines are not simulated.
    if (m_ammo < 1 && owner && (owner->IsRemoteCopy() || (!owner->IsMain() && owner->IsMoving())))
        m_ammo = 1;
    // The player's last bullet: the shot plays the empty-magazine sound, the hit sound of the
    // level (a shot-hit sound is due).
    m_ranDry = m_ammo < 1 && owner && owner->IsMain();
    if (m_ranDry && m_world) {
        m_world->GetShotState().hit = true;
        CharacterShot(*owner).PlayRicochet(false);
    }
    ++m_shotCounter;
    ConeTable const& t = GetConeTable(GetOwnerCharacterStance());
    m_coneRadius = std::min(static_cast<float>(t[4]), m_coneRadius + static_cast<float>(t[5]));

    m_muzzleFlashTime = 33;
    // Adding 1 to 3 before the modulo never lands on the same quarter twice running: from 3 it
    // gives 0, 1 or 2.
    m_muzzleQuarter = (m_muzzleQuarter + Context().Rand() % 3 + 1) % 4;
    // The turn varies by half the spin to either side of the chosen quarter: a spin of 0.4 at
    // quarter 1 gives about 1.37 to 1.77 radians. Without spin the turn keeps its value.
    if (m_muzzleSpin > 0.0f)
        m_muzzleTurn = m_muzzleSpin * RandomFraction(Context()) - m_muzzleSpin / 2.0f +
                       static_cast<float>(m_muzzleQuarter) * kPi / 2.0f;
    m_muzzleScale = 0.95f + 0.25000006f * RandomFraction(Context());
}

lumora::core::vector2df Weapon::GetRecoil(bool crouched) const
{
    int const yawRange = crouched ? m_recoilYawCrouch : m_recoilYawStand;
    int const pitchMin = crouched ? m_recoilPitchMinCrouch : m_recoilPitchMinStand;
    int const pitchMax = crouched ? m_recoilPitchMaxCrouch : m_recoilPitchMaxStand;
    // Empty ranges give no spread rather than a division by zero; records may hold any int, so
    // the ranges are taken wide.
    long long yaw = 0;
    // A range of 50 gives -50 to 49, so the upper end is left out.
    if (yawRange > 0)
        yaw = Context().Rand() % (2LL * yawRange) - yawRange;
    long long pitch = -static_cast<long long>(pitchMin);
    // Pitch is negated: a minimum of 100 and a maximum of 300 give -100 to -299. When the maximum
    // is not above the minimum, the kick is exactly the negated minimum.
    if (pitchMax > pitchMin)
        pitch = -(pitchMin + Context().Rand() % (static_cast<long long>(pitchMax) - pitchMin));
    lumora::core::vector2df kick(HundredthsOfDegree(yaw), HundredthsOfDegree(pitch));
    if (Character const* owner = GetOwnerCharacter(); owner && owner->IsHuman()) {
        // The iron sight factor already contains GetRecoilAtt, so just one of the two is applied.
        float const f = owner->IsInIronSight() ? GetIronSightRecoilAtt() : GetRecoilAtt();
        kick.X *= f;
        kick.Y *= f;
    }
    return kick;
}

float Weapon::GetRecoilAtt() const
{
    // The first attachment with a positive factor wins; factors of several attachments are not
    // combined. Slots may be null.
    for (WeaponAttachment const* a : m_attachments)
        if (a && a->m_recoil > 0.0f)
            return a->m_recoil;
    return 1.0f;
}

float Weapon::GetIronSightRecoilAtt() const
{
    float factor = m_ironSightRecoil;
    for (WeaponAttachment const* a : m_attachments)
        if (a && a->m_ironSightRecoil > 0.0f) {
            // The attachment's factor replaces the weapon's own instead of multiplying it: 0.8 on
            // the weapon, 0.5 on the part and a general recoil of 0.9 give 0.45.
            factor = a->m_ironSightRecoil;
            break;
        }
    return factor * GetRecoilAtt();
}

float Weapon::GetDistanceToTarget() const
{
    Character const* owner = GetOwnerCharacter();
    // A negative distance stands for no owner or no target, and GetAccuracy tests for it.
    if (!owner || !owner->GetShootingTarget())
        return -1.0f;
    return owner->GetPosition().getDistanceFrom(owner->GetShootingTarget()->GetPosition());
}

float Weapon::GetAccuracyBonus() const
{
    // Zero is a valid bonus here, unlike in the recoil lookups, and brings the accuracy to 0; an
    // attachment is passed over only when its value is negative.
    for (WeaponAttachment const* a : m_attachments)
        if (a && a->m_accuracyBonus >= 0.0f)
            return a->m_accuracyBonus;
    return 1.0f;
}

namespace {

// near at or below nearDistance, far at or beyond farDistance, linear between.
float ByDistance(float d, int nearDistance, int farDistance, int nearValue, int farValue)
{
    // These two tests also guard the division: when near is not below far, one of them catches the
    // distance before the difference can be zero.
    if (d <= static_cast<float>(nearDistance))
        return static_cast<float>(nearValue);
    if (d >= static_cast<float>(farDistance))
        return static_cast<float>(farValue);
    float const nearF = static_cast<float>(nearValue);
    // With distances 10 and 30 and values 80 and 40, a distance of 15 gives 70.
    return nearF + (static_cast<float>(farValue) - nearF) * (d - static_cast<float>(nearDistance)) /
                       (static_cast<float>(farDistance) - static_cast<float>(nearDistance));
}

} // namespace

float Weapon::GetAccuracy() const
{
    Character const* owner = GetOwnerCharacter();
    float const d = GetDistanceToTarget();
    if (!owner || d < 0.0f)
        return 0.0f;
    float accuracy = ByDistance(d, m_nearDistance, m_farDistance, m_accuracyNear, m_accuracyFar);
    // Only one movement factor applies, and moving goes before crouching: a crouched owner who
    // walks gets just the walking factor.
    if (owner->IsRunning() || owner->IsSprinting())
        accuracy *= static_cast<float>(m_accuracyRunning) / 100.0f;
    else if (owner->IsWalking())
        accuracy *= static_cast<float>(m_accuracyWalking) / 100.0f;
    else if (owner->IsCrouched())
        accuracy *= static_cast<float>(m_accuracyCrouched) / 100.0f;
    accuracy *= GetAccuracyBonus();
    CharacterContext const& context = owner->Context();
    if (!context.multiplayerMap && owner->IsEnemy()) {
        static constexpr float kDifficulty[4] = {0.95f, 1.0f, 1.05f, 1.1f};
        // The clamp keeps the index inside the table. The product itself is not limited, so 100 at
        // the highest difficulty becomes 110.
        accuracy *= kDifficulty[std::clamp(context.GetDifficulty(), 0, 3)];
    }
    return accuracy;
}

int Weapon::GetDamage() const
{
    Character const* owner = GetOwnerCharacter();
    // The main character's damage ignores distance here; its falloff is a separate factor, from
    // GetDamageMultiplierFromDistance. Other owners get the near to far blend, cut to a whole
    // number.
    if (owner && owner->IsMain())
        return GetMCDamage() + (owner->IsInIronSight() ? m_ironSightBonusDamage : 0);
    return static_cast<int>(ByDistance(GetDistanceToTarget(), m_nearDistance, m_farDistance, m_damageNear, m_damageFar));
}

namespace {

long long AttachmentDamagePercent(std::array<WeaponAttachment*, Weapon::kMaxAttachments> const& attachments)
{
    long long p = 100;
    for (WeaponAttachment const* a : attachments)
        if (a && a->m_damagePercent > 0)
            p += a->m_damagePercent - 100;
    return p;
}

// Damage times the parts' percent, kept within an int.
int ScaledDamage(int damage, long long percent)
{
    // The product is formed in 64 bits before the division, which drops the fraction: 35 at 130
    // percent gives 45.
    long long const d = static_cast<long long>(damage) * percent / 100;
    return static_cast<int>(std::clamp<long long>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

int Weapon::GetMCDamage() const
{
    return ScaledDamage(m_damage, AttachmentDamagePercent(m_attachments));
}

int Weapon::GetMCDamageMin() const
{
    return ScaledDamage(m_damageMin, AttachmentDamagePercent(m_attachments));
}

float Weapon::GetDamageMultiplierFromDistance(GameObject const& victim) const
{
    Character const* owner = GetOwnerCharacter();
    // A negative start turns the falloff off.
    if (m_falloffStart < 0 || !owner)
        return 1.0f;
    float const d = owner->GetPosition().getDistanceFrom(victim.GetPosition());
    if (d <= static_cast<float>(m_falloffStart))
        return 1.0f;
    int const full = GetMCDamage();
    // A weapon without damage or with an empty falloff range keeps its full damage.
    if (full <= 0 || m_falloffEnd <= m_falloffStart)
        return 1.0f;
    // Past the end the ratio of minimum to full damage remains; before it the rest fades linearly.
    // With damage 40 and 20 and a falloff from 1000 to 3000, a distance of 2000 gives 0.75.
    float r = static_cast<float>(GetMCDamageMin()) / static_cast<float>(full);
    if (d < static_cast<float>(m_falloffEnd))
        r += (1.0f - r) * (1.0f - (d - static_cast<float>(m_falloffStart)) /
                                      static_cast<float>(m_falloffEnd - m_falloffStart));
    return r;
}

float Weapon::GetDamageMultiplierFromOrientation(GameObject const& victim) const
{
    GameObject const* owner = GetOwner();
    // The test is made from the victim's side: an owner within its front sector deals plain
    // damage, one outside it the back scale.
    if (!owner || victim.IsObjInFront(*owner, kFrontSector))
        return 1.0f;
    return m_backDamageScale;
}

float Weapon::GetHitZoneDamageScale(int zone) const
{
    // Records may list fewer zones than a shot knows: the missing ones deal plain damage.
    if (zone < 0 || static_cast<std::size_t>(zone) >= m_hitZoneDamageScale.size())
        return 1.0f;
    return m_hitZoneDamageScale[static_cast<std::size_t>(zone)];
}
