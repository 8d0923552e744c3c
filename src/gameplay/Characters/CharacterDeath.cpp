// The death sequence: where and how the character died, credits and kills, the death animation
// kind, and the player's slow motion and kill camera target.
#include "Characters/Character.h"

#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Core/MathConstants.h"
#include "World/World.h"

#include "vnwebtools/tracking/ItemsTrackingIds.h"

#include <cmath>

namespace {

// The character behind a killer: the killer itself, or the character owning it (a grenade's
// thrower, a rocket's shooter, a turret's gunner).
Character* CreditedCharacter(GameObject* killer)
{
    // A grenade's kill is its thrower's, a rocket's its shooter's, a weapon's its holder's.
    for (GameObject* o = killer; o; o = o->GetThrower() ? o->GetThrower() : o->GetOwner())
        if (Character* c = Character::Cast(o))
            return c;
    return nullptr;
}

// The tracking id of what killed: the killer's weapon for shots, else the grenade, kill streak
// or perk of the damage kind; 0 for a kind that is not tracked.
int KillTrackingId(Character::DamageType type, Character const& killer)
{
    using Ids = ItemsTrackingIds;
    constexpr int kMeleeTrackingId = 22873;
    constexpr int kGrenades[] = {0, 5, 6, 3, 4}; // kinds 4 to 8
    switch (type) {
    case Character::DAMAGE_BULLET:
    case Character::DAMAGE_HEADSHOT: {
        CharacterWeaponInfo const* weapon = killer.CurrentWeaponInfo();
        return weapon ? Ids::Get(Ids::WEAPONS, weapon->GetWeaponId()) : 0;
    }
    case Character::DAMAGE_MELEE:
        return kMeleeTrackingId;
    case Character::DAMAGE_GRENADE_215:
    case Character::DAMAGE_GRENADE_221:
    case Character::DAMAGE_GRENADE_222:
    case Character::DAMAGE_GRENADE_211:
    case Character::DAMAGE_GRENADE_217:
        return Ids::Get(Ids::GRENADES, kGrenades[type - Character::DAMAGE_GRENADE_215]);
    case Character::DAMAGE_AIRSTRIKE:
    case Character::DAMAGE_TURRET:
    case Character::DAMAGE_HELICOPTER:
    case Character::DAMAGE_BOMBER:
    case Character::DAMAGE_NUKE:
        return Ids::Get(Ids::KILL_STREAKS, type - Character::DAMAGE_AIRSTRIKE + 1);
    case Character::DAMAGE_CLAYMORE:
    case Character::DAMAGE_CHARGE:
        return Ids::Get(Ids::PERKS, type - Character::DAMAGE_CLAYMORE);
    default:
        return 0;
    }
}

}  // namespace

void Character::OnDeath(GameObject* killer, float damage, DamageType type, bool noReward)
{
    m_health = 0.0f;
    m_deathPosition = m_position;
    m_deathLookPoint = GetAbsolutePosition(vec3(0.0f, 0.0f, 100.0f));
    m_context->LeaveObjectivesMP(*this, true);
    m_deathStamp = WorldTimeNow();
    Character* credited = CreditedCharacter(killer);

    if (!m_context->inMatch && killer && !noReward && (IsHuman() || m_type == kTypeVehicle) && m_faction == 2 &&
        credited && credited->IsMain())
        m_context->AddCredits(type == DAMAGE_HEADSHOT ? 10 : 5);

    if (IsMain() && m_context->inMatch && m_context->IsOnlineMatch())
        m_context->TrackCharacterDeath();

    if (IsMain()) {
        m_context->ReleaseAllControls();
        // A match's world says so before the first state goes out.
        if (m_context->inMatch || (m_world && m_world->IsMultiplayer()))
            m_context->ShowKillSignature(credited != this ? credited : nullptr);
        m_isPressingTrigger = false;
        SwitchSprintMode(false);
        m_manualSprint = m_autoSprint = false;
        m_sprintDecay = 0;
        if (m_flashTimer > 0 || m_stunTime > 0) {
            m_context->StopPostEffect();
            m_flashTimer = m_stunTime = 0;
        }
    } else if (IsAlly()) {
        m_context->PlayCustomEvent(6526);
    } else if (IsEnemy()) {
        if (credited && credited->IsMain())
            m_context->PlayCustomEvent(6691);
        m_context->PlayCustomEvent(6570);
    }

    if (credited)
        ++credited->m_kills;
    if (killer)
        killer->IncKills(this, type == DAMAGE_HEADSHOT, type == DAMAGE_MELEE, type);
    if (credited)
        m_context->CountObjectiveKillMP(*this, credited);

    SetDeathType(DEATH_NORMAL);
    if (ShouldDoWallDeath(killer))
        SetDeathType(DEATH_WALL);
    else if (type == DAMAGE_HEADSHOT)
        SetDeathType(DEATH_HEADSHOT);
    else if (damage > 70.0f && !(Character::Cast(killer) && Character::Cast(killer)->IsHuman()))
        SetDeathType(DEATH_BLOWN_AWAY);
    else if (damage > 11.0f)
        SetDeathType(DEATH_HARDER);
    if (!m_crouched && (type != DAMAGE_HEADSHOT || m_context->Percent() > 50)) {
        SetDeathType(DEATH_NORMAL);
        if (!IsMain()) {
            int const fall = CanDieHeight(m_deathFallFrom, m_deathFallTo);
            if (fall == 1 && m_antiJumpRailingZones > 0)
                SetDeathType(DEATH_RAILING);
            else if (fall == 1 && m_antiJumpZones == 0)
                SetDeathType(DEATH_FALL);
            else if (fall == 2 && m_antiJumpZones == 0)
                SetDeathType(DEATH_FALL_2);
            if (m_deathType >= DEATH_FALL)
                m_deathLookPoint = m_deathFallTo;
        }
    }

    m_action = ACTION_NONE;
    // A gunner lets go of its turret; the player of a rail ride stays on his.
    if (m_isUsingTurret && !(IsMain() && m_context->railMode)) {
        StartAction_ReleaseTurret(m_turret, true, false);
        PerformAction_ReleaseTurret(0);
    }
    ResetAll();

    if (IsMain()) {
        if (m_world)
            m_world->SetFailTextId(0);
        m_crouched = false;
        m_slowMotionTimer = 2500;
        SetWorldSpeed(0.5f);
        m_context->PlaySound(6771, false);
        if (credited && credited != this) {
            m_hasKillCamTarget = true;
            m_killCamTarget = credited;
            m_killCamTargetPosition = credited->m_position;
        }
    }
    if (IsDismembermentActive() && killer && killer != this) {
        int mask = 0, chance = 0;
        DeathCut(m_deathType, m_lastHitZone, mask, chance);
        if (type == DAMAGE_BULLET || type == DAMAGE_HEADSHOT) {
            Character* shooter = Cast(killer) ? Cast(killer) : credited;
            CharacterWeaponInfo const* weapon = shooter ? shooter->CurrentWeaponInfo() : nullptr;
            if (weapon)
                chance = static_cast<int>(static_cast<float>(chance) * weapon->DismembermentFactor());
        }
        if (mask && chance > 0)
            ExecuteDismemberment(mask, chance, m_position - killer->m_position);
    }
    // Half the soldiers killed outside a match let their weapon fly.
    if (!m_context->inMatch && !IsMain() && killer && m_context->Percent() < 50 && GetCurrentWeapon())
        TossWeapon(*killer);
    ResetSlide();
    if (m_context->inMatch && HasSkill(kSkillDropGrenade))
        DropGrenadeUponDeath(SkillValue(kSkillDropGrenade));
    if (m_context->inMatch && IsHuman() && m_context->IsVIP(*this))
        m_context->OnVipKilled(GetTeam());
    // A grenade's or rocket's kill is its thrower's, so the player's grenades are tracked too.
    if (IsNetworkPlayerSlaveMP() && credited && credited->IsMain() && m_context->IsOnlineMatch())
        if (int const id = KillTrackingId(type, *credited))
            m_context->TrackKill(type == DAMAGE_HEADSHOT, id);
}

bool Character::ShouldDoWallDeath(GameObject* killer)
{
    Character* k = Character::Cast(killer);
    if (!k)
        return false;
    vec3 const d = m_position - k->m_position;
    vec3 offset;
    float yaw = 0.0f;
    if (std::fabs(d.X) > std::fabs(d.Z)) {
        offset.X = d.X < 0.0f ? -300.0f : 300.0f;
        yaw = d.X < 0.0f ? -kPi / 2 : kPi / 2;
    } else {
        offset.Z = d.Z < 0.0f ? -300.0f : 300.0f;
        yaw = d.Z < 0.0f ? 0.0f : kPi;
    }
    vec3 hit;
    if (!m_context->CollideRay(m_position, m_position + offset, hit))
        return false;
    // The body slides to the wall through the object's warp.
    m_warpFromPosition = m_position;
    m_warpFromRotation = m_rotation;
    m_warpToPosition = hit;
    m_warpToRotation = vec3(0.0f, yaw, 0.0f);
    return true;
}

void Character::SelectDieDir(GameObject* attacker)
{
    m_dieDirection = attacker ? m_position - attacker->m_position : m_position;
    m_dieRotation = m_rotation;
}
