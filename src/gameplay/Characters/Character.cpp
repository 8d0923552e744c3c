/*
 * Holds the basic parts of a character that its other steps build on: construction, identity and
 * team queries, skill lookups, the weapon in hand, pointer clean-up and limb loss. Answers that
 * depend on the match, difficulty, skill values or blood setting come from the shared
 * CharacterContext. Other objects are held as raw pointers, so the deletion callback has to clear
 * them before they are used again. Limb loss needs both a bound limb model and a state made for
 * it; a model is bound first, and cutting, updating and restoring do nothing until both exist.
 */
#include "Characters/Character.h"

#include "Characters/Context/CharacterContext.h"
#include "Characters/Limbs/CharacterLimbModel.h"
#include "Characters/Limbs/CharacterLimbs.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"

#include <algorithm>

Character::Character(int type, GameObject* parent, World* world, CharacterContext* context)
    : GameObject(type, parent, world), m_context(context ? context : &CharacterContext::Default())
{
    // Difficulty() reads m_context, which the initialiser list has already set. Difficulty 0
    // starts the timer at 15000, difficulty 3 at 0.
    m_difficultyHelpTimer = kDifficultyHelpStart[Difficulty()];
}

// Defined here because the header only forward-declares the limb classes its unique_ptr members
// own, and deleting them needs the complete types.
Character::~Character() = default;

void Character::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypeCharacter, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new Character(type, parent, world);
    });
}

int Character::Difficulty() const
{
    // The clamp keeps the result a valid index into the four-entry difficulty tables.
    return std::clamp(m_context->GetDifficulty(), 0, 3);
}

bool Character::IsHuman() const
{
    if (m_type == kTypeVehicle)
        return false;
    return m_hasHeadBone || IsMain();
}

int Character::GetTeam() const
{
    return m_context->inMatch ? m_teamMP : kTeamNone;
}

int Character::GetOpponentTeam() const
{
    if (!m_context->inMatch)
        return kTeamNone;
    // Any team other than 0, an unset -1 included, gets 0 as its opponent.
    return GetTeam() == 0 ? 1 : 0;
}

int Character::SkillLevel(int skill) const
{
    if (skill < 0 || static_cast<std::size_t>(skill) >= m_skillLevels.size())
        return 0;
    return m_skillLevels[static_cast<std::size_t>(skill)];
}

int Character::SkillValue(int skill) const
{
    return m_context->SkillValue(skill, SkillLevel(skill));
}

void Character::GetDependencies(GameObject** out, int& count)
{
    // On entry count is the room in out; on return it is the number written. Null pointers are
    // skipped and whatever exceeds the room is dropped silently.
    int const room = count;
    int n = 0;
    auto put = [&](GameObject* o) {
        if (o && n < room)
            out[n++] = o;
    };
    for (GameObject* w : m_weapons)
        put(w);
    put(m_turretWeapon);
    put(m_fpArms);
    count = n;
}

void Character::OnObjectDeleted(GameObject* object)
{
    GameObject::OnObjectDeleted(object);
    if (m_shootTarget == object)
        m_shootTarget = nullptr;
    if (m_shotAtBy == object)
        m_shotAtBy = nullptr;
    // A new GameObject pointer member that can outlive its object belongs in this list, or it
    // dangles after the deletion.
    for (GameObject** p : {&m_namedTarget, &m_linkedObject, &m_lastAttacker, &m_lastAttackerWeapon, &m_detectedEnemy,
                           &m_killCamTarget, &m_turnObject, &m_lookAtHolder, &m_displayFaceObject, &m_interactionZone,
                           &m_fpArms, &m_heldGrenade, &m_turretWeapon, &m_nearTurret, &m_forcedCover,
                           &m_preferredCover, &m_coverZone, &m_meleeTarget, &m_knife, &m_knifeR, &m_alarm,
                           &m_pinnedTarget, &m_lostEnemy, &m_assignedEnemy, &m_pathTarget, &m_turret, &m_lastTurret})
        if (*p == object)
            *p = nullptr;
    // Slots are emptied, not erased, so m_currentWeapon and the unlock flags still match their
    // weapons. Readers of the list must therefore accept null entries.
    for (GameObject*& w : m_weapons)
        if (w == object)
            w = nullptr;
    // melee and projectiles
    for (GameObject** p : {&m_lastMeleeTarget, &m_incomingGrenade, &m_rocket})
        if (*p == object)
            *p = nullptr;
    RemoveLocalObstructor(object);
    ForgetDeletedCover(object);
    m_attackers.erase(std::remove(m_attackers.begin(), m_attackers.end(), object), m_attackers.end());
}

int Character::UnlockedWeaponCount() const
{
    // Counts the flags themselves; the stored m_unlockedWeaponCount can differ, as AddWeapon does
    // not change it.
    return static_cast<int>(std::count(m_unlockedWeapons.begin(), m_unlockedWeapons.end(), true));
}

GameObject* Character::GetCurrentWeapon() const
{
    // On a turret its weapon is the one in the hands.
    if (m_isUsingTurret && m_turretWeapon)
        return m_turretWeapon;
    if (m_currentWeapon < 0 || static_cast<std::size_t>(m_currentWeapon) >= m_weapons.size())
        return nullptr;
    return m_weapons[static_cast<std::size_t>(m_currentWeapon)];
}

CharacterWeaponInfo const* Character::CurrentWeaponInfo() const
{
    // Null both for empty hands and for a held object that does not implement CharacterWeaponInfo.
    return dynamic_cast<CharacterWeaponInfo const*>(GetCurrentWeapon());
}

void Character::SetWorldSpeed(float factor)
{
    if (m_world)
        m_world->SetSpeedFactorTarget(factor);
}

int Character::WorldTimeNow() const
{
    return m_world ? m_world->GetTime() : 0;
}

bool Character::CanDropGift() const
{
    if (m_owner && m_owner->m_type == kTypeSpawnPoint) {
        auto const* point = dynamic_cast<Structs::SpawnPoint const*>(m_owner->Record());
        if (point && point->dropsGift)
            return true;
    }
    return HasFlag(CF_DROPS_GIFT);
}

int Character::RicochetSound(int material)
{
    switch (material) {
    case CollisionMaterial::Glass: return 6773;
    case CollisionMaterial::Metal: return 6774;
    case CollisionMaterial::Soft: return 6775;
    case CollisionMaterial::Wood: return 6776;
    default: return 6772;
    }
}

int Character::TileCentre(int c, int s)
{
    if (s <= 0)
        return c;  // no grid: nothing to snap to
    // The remainder takes the sign of c, so each sign needs its own half-tile step. With s = 100,
    // 230 gives 230 - 30 + 50 = 250 and -230 gives -230 + 30 - 50 = -250; 0 takes the negative
    // branch and gives -50.
    if (c > 0)
        return c - c % s + s / 2;
    return c - c % s - s / 2;
}

void Character::SetLimbModel(CharacterLimbModel* model)
{
    // Must run before m_limbModel changes, because the restore works on the model still bound.
    if (m_limbModel && m_dismemberment && model != m_limbModel)
        RestoreDismemberment();
    m_limbModel = model;
    if (!model)
        return;
    // The limb state survives an unbind and is set up again for the next model; only a human gets
    // a new one.
    if (m_dismemberment)
        m_dismemberment->Init(*model);
    else if (IsHuman())
        InitDismemberment();
}

void Character::InitDismemberment()
{
    if (!m_limbModel)
        return;
    if (m_dismemberment)
        m_dismemberment->Init(*m_limbModel);
    else
        m_dismemberment = CharacterLimbs::Create(*m_limbModel);
}

bool Character::IsDismembermentActive() const
{
    // The blood setting is tested here only; cutting, updating and restoring go ahead without it.
    return m_limbModel && m_dismemberment && m_context->IsBloodOn();
}

bool Character::IsDismembered() const
{
    return IsDismembermentActive() && m_dismemberment->IsAnyCut(*m_limbModel);
}

int Character::ExecuteDismemberment(int mask, int chance, vec3 const& direction)
{
    if (!m_limbModel || !m_dismemberment)
        return 0;
    return m_dismemberment->Execute(*this, *m_limbModel, mask, chance, direction);
}

void Character::UpdateDismemberment()
{
    if (m_limbModel && m_dismemberment)
        m_dismemberment->Update(*m_limbModel);
}

void Character::RestoreDismemberment()
{
    if (m_limbModel && m_dismemberment)
        m_dismemberment->Restore(*this, *m_limbModel);
}

void Character::DeathCut(int deathType, int lastHitZone, int& mask, int& chance)
{
    // Deaths not named below, such as falls, keep both at 0, and a headshot sets the mask alone.
    // The masks are bit sets: 30 is 6 + 24, so a blown-away body covers the limbs of both hit
    // zones. A normal death hit in zone 1 gives mask 6 with chance 10.
    mask = chance = 0;
    if (deathType == DEATH_BLOWN_AWAY) {
        mask = 30;
        chance = 25;
    } else if (deathType == DEATH_HEADSHOT) {
        mask = 1;
    } else if (deathType == DEATH_NORMAL || deathType == DEATH_HARDER) {
        if (lastHitZone == 1) {
            mask = 6;
            chance = 10;
        } else if (lastHitZone == 2) {
            mask = 24;
            chance = 25;
        }
    }
}
