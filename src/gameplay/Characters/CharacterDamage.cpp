// Every hit on a character: who is blamed, the player's protections, last stands, flinches, the
// regeneration pause, and death when health runs out.
#include "Characters/Character.h"
#include "Characters/CharacterSkillIds.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Core/MathConstants.h"

#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/World.h"

#include <cmath>

namespace {

// Who threw a grenade or fired a rocket: its thrower, else whom it was set off for, else its
// owner. A thrown grenade has no owner: blaming the owner alone credited nobody with its kills.
GameObject* ProjectileThrower(GameObject const& projectile)
{
    if (GameObject* thrower = projectile.GetThrower())
        return thrower;
    return projectile.m_instigator ? projectile.m_instigator : projectile.GetOwner();
}

// An airstrike plane answers to the player who called it in: its caller, else its holder. A
// plane blamed for its own bombs credited no player with their kills and spared no one's team.
GameObject* AirstrikeCaller(GameObject& plane)
{
    // Never returns null: without a character as caller or holder, the plane itself is blamed.
    if (plane.m_instigator && plane.m_instigator->IsCharacter())
        return plane.m_instigator;
    GameObject* holder = plane.GetOwner();
    return holder && holder->IsCharacter() ? holder : &plane;
}

} // namespace

// Works out the kind of hit and who gets the blame, and may replace the damage type by one that
// fits the weapon. False means the hit must be dropped. The outputs get their defaults first, so
// they are set on every return.
bool Character::BlameInMatch(GameObject* attacker, DamageType& type, int& hitKind, GameObject*& blamed) const
{
    hitKind = type == DAMAGE_HEADSHOT ? 1 : type == DAMAGE_MELEE ? 7 : 0;
    blamed = attacker;
    if (!attacker)
        return true;
    // A friend of this character (another character that is not an enemy) may not hurt it.
    auto isFriend = [this](GameObject* o) {
        // The character itself is not its own friend here, so a grenade can hurt its thrower.
        Character const* c = Cast(o);
        return c && c != this && !IsEnemyWith(*c);
    };
    bool const grenade = attacker->m_type == kTypeGrenade, rocket = attacker->m_type == kTypeRocket;
    // Grenades and rockets are treated as unheld even when they have an owner, so that they reach
    // the branch that looks up their thrower.
    GameObject* holder = grenade || rocket ? nullptr : attacker->GetOwner();
    if (!holder) {
        if (grenade) {
            switch (attacker->m_metatype) {
            case GrenadeMetatype::kType0Player: hitKind = 2; break;
            case GrenadeMetatype::kType3: hitKind = 4; break;
            case GrenadeMetatype::kSticky: hitKind = 3; break;
            case GrenadeMetatype::kImpact: hitKind = 5; break;
            default: break;
            }
            blamed = ProjectileThrower(*attacker);
            if (isFriend(blamed))
                return false;
        } else if (type == DAMAGE_GRENADE_217) {
            hitKind = 5;
        } else if (rocket) {
            hitKind = 6;
            blamed = ProjectileThrower(*attacker);
        }
    } else {
        blamed = holder;
        int const m = attacker->m_metatype;
        int const ownerMetatype = attacker->GetOwner() ? attacker->GetOwner()->m_metatype : -1;
        bool checkFriend = true;
        if (m == 48 || m == 49) {
            hitKind = 10, type = DAMAGE_TURRET;
        } else if (m == 12 || (m == 11 && ownerMetatype == 12)) {
            hitKind = 9, type = DAMAGE_AIRSTRIKE;
            // Metatype 12 is itself the plane to ask; for metatype 11 the plane is the holder.
            blamed = AirstrikeCaller(m == 12 ? *attacker : *holder);
        } else if (m == 72 || (m == 69 && ownerMetatype == 70)) {
            hitKind = 12, type = DAMAGE_BOMBER;
        } else if (m == 224) {
            hitKind = 11, type = DAMAGE_HELICOPTER;
        } else if (m == 1515) {
            hitKind = 13, type = DAMAGE_NUKE;
            // Skips the side check entirely, so this hit also reaches friends and the one it
            // answers to.
            checkFriend = false;
        } else if (m == 95 || m == 96) {
            hitKind = 14, type = DAMAGE_CLAYMORE;
        } else if (m == 87) {
            hitKind = 15, type = DAMAGE_CHARGE;
        }
        // A held weapon spares its own side, the one it answers to among them; only claymores
        // and charges hurt their owner.
        bool const ownCharge = (type == DAMAGE_CLAYMORE || type == DAMAGE_CHARGE) && blamed == this;
        // Only one's own claymore or charge gets past the self check; a friend's is still refused.
        if (checkFriend && !ownCharge && (isFriend(blamed) || blamed == this))
            return false;
    }
    // A deployed turret (a character of metatype 48 or 49 held by a character) is not hurt by its
    // side, nor by its side's grenades and rockets.
    if ((m_metatype == 48 || m_metatype == 49) && Cast(GetOwner())) {
        GameObject* source = grenade || rocket ? (attacker->m_instigator ? attacker->m_instigator : attacker->GetOwner()) : attacker;
        if (source != this && isFriend(source))
            return false;
    }
    return true;
}

// Returns 1 if the character is dead afterwards, including when it already was, and 0 if it
// survives or the hit is ignored. The order matters: blame is settled before anything is recorded,
// last stands can restore health before the death check, and OnDeath comes last.
int Character::DamageHealth(GameObject* attacker, float damage, DamageType type)
{
    GameObject* blamed = attacker;
    if (m_context->inMatch) {
        int hitKind = 0;
        if (!BlameInMatch(attacker, type, hitKind, blamed))
            return 0;
        // Asked only once the blame is known, as it receives both the blamed object and the actual
        // source. A refusal leaves health and attackers untouched.
        if (!m_context->RequestHit(*this, blamed, attacker, damage, hitKind))
            return 0;
        if (m_context->isServer)
            m_lastHitKindMP = hitKind;
    }

    // A further hit on a dead character stops here, so OnDeath does not run again.
    if (IsDead())
        return 1;
    // Script damage is the one type that still reaches the player during a cutscene.
    if (IsMain() && type != DAMAGE_SCRIPT && (m_inCutscene || m_context->cutscene))
        return 0;

    Character* blamedCharacter = Character::Cast(blamed);
    if (blamed) {
        // Done before the check for zero damage, so a harmless hit still registers its attacker
        // and can make a human notice him.
        AddAttacker(blamed);
        if (blamedCharacter && blamedCharacter->IsHuman() && IsHuman())
            TestDetectEnemy(blamedCharacter);
    }
    if (damage <= 0.0f)
        return 0;

    if (blamed) {
        m_wasHit = true;
        m_lastAttacker = blamed;
        m_lastAttackerWeapon = blamedCharacter ? blamedCharacter->GetCurrentWeapon() : blamed;
        if (IsMain() && !m_context->inMatch && attacker && attacker->m_type == kTypeGrenade && attacker->m_metatype == GrenadeMetatype::kType0Player) {
            m_slowMotionTimer = 2500;
            SetWorldSpeed(0.5f);
        }
        if (IsAlly())
            m_context->PlayCustomEvent(5338);
    }

    // Without this flag health stays as it is, but flinches, the regeneration delay and hit
    // counting below still happen.
    if (HasFlag(CF_VULNERABLE)) {
        float const before = m_health;
        bool const protectedByGod = IsMain() && m_context->IsGodMode();
        if (!protectedByGod) {
            float reaching = damage;
            if (IsMain() && !m_context->inMatch) {
                int const extra = m_context->GetExtraHP();
                // Extra HP is used up before health. With 50 extra, a hit of 30 removes 30 and
                // health is untouched; with 20 extra, the 20 are spent and 10 reach health.
                if (extra > 0 && static_cast<float>(extra) >= reaching) {
                    m_context->RemoveExtraHP(static_cast<int>(reaching));
                    reaching = 0.0f;
                } else if (extra > 0) {
                    m_context->RemoveExtraHP(extra);
                    reaching -= static_cast<float>(extra);
                }
            }
            m_health -= reaching;
        }
        if (IsMain()) {
            bool const quietScript = type == DAMAGE_SCRIPT && attacker &&
                                     attacker->IsZone();
            if (!quietScript) {
                m_context->PlayCustomEvent(6766);
                m_context->PlaySound(6770, false);
            }
            float const half = static_cast<float>(GetMaxHealthPoints() / 2);
            // Fires only on the hit that crosses the half mark: with a maximum of 100, going from
            // 60 to 45 does, going on from 45 to 30 does not.
            if (before > half && m_health < half)
                m_context->PlayCustomEvent(6493);
        }
    }

    // Last stand: a human AI killed by a human survives once, staggering or drawing a weapon.
    if (IsHuman() && !IsMain() && !IsRemoteCopy() && IsDead() && blamedCharacter && blamedCharacter->IsHuman() &&
        damage < static_cast<float>(GetMaxHealthPoints())) {
        // The roll must succeed and the killer must be in front. Zeroing the chance prevents a
        // second stand, and a health of 1 is just enough to pass the survival check further down.
        if (m_context->Percent() < m_lastStandChance && IsObjInFront(*blamedCharacter, kQuarterTurn)) {
            m_lastStandChance = 0;
            m_flinchType = FLINCH_LONG;
            m_health = 1.0f;
        } else if (HasFlag(CF_WEAPON_LAST_STAND) && m_context->Percent() < m_weaponLastStandChance &&
                   m_weapons.size() > 1 && dynamic_cast<CharacterWeaponInfo const*>(m_weapons.back()) &&
                   dynamic_cast<CharacterWeaponInfo const*>(m_weapons.back())->AllowsLastStand()) {
            m_weaponLastStandChance = 0;
            m_flinchType = FLINCH_LAST_STAND;
            // A minimum of 2000 and a maximum of 5000 give 2000 to 4999. Equal or reversed bounds
            // use the minimum, which also avoids a modulo by zero.
            m_weaponLastStandTimer = m_weaponLastStandMax > m_weaponLastStandMin
                                         ? m_weaponLastStandMin + m_context->Rand() % (m_weaponLastStandMax - m_weaponLastStandMin)
                                         : m_weaponLastStandMin;
            m_health = 1.0f;
            m_burstTimeLeft = 99999;
            // SetFlinchType refuses characters without this flag, so later hits cannot replace the
            // last stand flinch.
            m_flags &= ~static_cast<std::uint32_t>(FLASHABLE);
            // Further hits through this method no longer take health, so the stand is not cut
            // short by them.
            m_characterFlags &= ~static_cast<std::uint32_t>(CF_VULNERABLE);
        }
    }

    if (m_context->inMatch) {
        float delay = 3500.0f;
        // The skill value is a percentage off the delay: a value of 40 gives 3500 * 0.6 = 2100.
        if (HasSkill(SkillId::QUICK_REGENERATION))
            delay = 3500.0f * (1.0f - static_cast<float>(SkillValue(SkillId::QUICK_REGENERATION)) / 100.0f);
        m_healthRegenDelay = delay;
    } else {
        m_healthRegenDelay = static_cast<float>(kRegenDelay[Difficulty()]);
    }

    if (!IsMain()) {
        SelectDieDir(blamed);
    } else {
        if (m_context->RunningPostEffect() == -1 && m_health < static_cast<float>(GetMaxHealthPoints()) / 2.0f)
            m_context->StartPostEffect(2);
        // Script damage can get here during a cutscene, so health is held at 1 to keep the player
        // above the death threshold.
        if ((m_context->IsGodMode() || m_inCutscene) && m_health <= 1.0f)
            m_health = 1.0f;
    }

    // Hit reactions.
    if (m_type == kTypeVehicle) {
        SetFlinchType(FLINCH_SMALL);
    } else if (blamedCharacter && !m_inCutscene) {
        if (blamedCharacter->CurrentAction() == ACTION_MELEE) {
            SetFlinchType(FLINCH_MELEE);
        } else {
            // The reload is broken off even if the flinch roll below fails.
            if (!IsMain() && m_action == ACTION_RELOAD)
                EndAction_Reload();
            // The limits are exclusive: damage of 25 gives a big flinch, 15 a medium one and
            // exactly 10 a small one.
            if (m_context->Percent() < m_flinchChance)
                SetFlinchType(damage > 20.0f ? FLINCH_BIG : damage > 10.0f ? FLINCH_MEDIUM : FLINCH_SMALL);
        }
    }

    if (IsMain()) {
        int const d = m_context->GetDifficulty();
        // A difficulty outside 0 to 3 must not index the table and uses -1 instead.
        int const threshold = d >= 0 && d <= 3 ? kDifficultyHelpStart[d] : -1;
        if (m_health < static_cast<float>(GetMaxHealthPoints() * 30 / 100) && m_difficultyHelpTimer > threshold) {
            m_difficultyHelpTimer = 0;
            m_difficultyHelpActive = true;
        }
        if (!m_context->inMatch) {
            m_sprintTime = 0;
            m_sprintRampTime = 1500;
            m_sprintExhausted = true;
        }
    }

    // A tagged character's name tag shows his health.
    if (HasFlag(CF_NAME_TAG) && GetCharacterName())
        m_context->UpdateHealthBar(*this);

    if (blamed)
        blamed->IncHits(this, damage);

    // Health is cut to a whole number, so 0.9 counts as 0 and the character dies although some
    // health remains.
    if (static_cast<int>(m_health) >= 1) {
        CharacterArms* arms = IsMain() ? CharacterArms::Of(m_fpArms) : nullptr;
        if (arms && attacker && (attacker->m_type == kTypeGrenade || attacker->m_type == kTypeRocket))
            arms->Shake(4, 1.0f);
        return 0;
    }
    if (!m_context->inMatch) {
        if (attacker && attacker->IsCharacter() && Character::Cast(attacker)->m_flashTimer > 0)
            m_context->UnlockTrophy(15);
        else if (m_metatype == 698 && attacker && attacker->m_metatype == 711)
            m_context->UnlockTrophy(19);
        else if (m_metatype == 322 && type == DAMAGE_HEADSHOT)
            m_context->UnlockTrophy(17);
    }
    OnDeath(blamed, damage, type, false);
    return 1;
}

bool Character::DamageFromArea(GameObject* source, int damage, int damageType)
{
    // With the dead turned away first, a true result means that this very call killed the
    // character.
    if (!IsAlive())
        return false;
    DamageHealth(source, static_cast<float>(damage), static_cast<DamageType>(damageType));
    return !IsAlive();
}

int Character::Flash(GameObject* attacker, int ms, bool strong)
{
    (void)attacker;
    m_flashTimer = ms;
    if (IsMain())
        m_context->StartFlash(strong ? 5 : 2);
    return 1;
}

int Character::Stun(GameObject* attacker, int ms)
{
    (void)attacker;
    m_stunTime = ms;
    return 1;
}

void Character::ReceivedCloseBullet(Character* shooter)
{
    // An enemy already detected is kept; a near miss only gives a target to a character that has
    // none.
    if (m_detectedEnemy || !shooter || shooter->m_revealsOnAttack <= 0)
        return;
    m_detectedEnemy = shooter;
    SetAwarenessLevel(3);
}

void Character::SetFlinchType(int type)
{
    if (!(m_flags & FLASHABLE) || m_noFlinchThisState)
        return;
    // In this state only flinch types above FLINCH_MELEE get through.
    if (m_cantFlinchInCover && type <= FLINCH_MELEE)
        return;
    // Relies on the types being numbered by strength: a weaker flinch does not replace a stronger
    // one still pending.
    if (type > m_flinchType)
        m_flinchType = type;
}

void Character::StopFlinch()
{
    // A last stand flinch is not ended from here, so it outlasts ordinary flinch endings.
    if (m_flinchType != FLINCH_LAST_STAND)
        m_flinchType = FLINCH_NONE;
}

void Character::IncHits(GameObject* victim, float amount)
{
    ++m_hits;
    GameObject::IncHits(victim, amount);
}
