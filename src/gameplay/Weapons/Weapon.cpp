/*
 * Turns a weapon's level record into the numbers its shots use, then runs the per-frame timers,
 * the ammunition and the mounted parts. Load hands the record to LoadData, which checks it before
 * it changes a member; the getters below answer from those members, some of them overridden by a
 * mounted part. A timed reload runs from StartReloadTimer through repeated UpdateReloadTimer calls
 * until bullets move from the holder's reserve into m_ammo. Parts sit in a fixed array whose empty
 * slots are null, so each loop over it has to skip nulls. Much of the behaviour depends on the
 * holder, who may be absent.
 */
#include "Weapons/Weapon.h"
#include "World/LevelData/RecordFields.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Weapons/WeaponAttachment.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Record percentages are whole numbers, so 45 becomes 0.45 and 150 becomes 1.5; the cast comes
// before the division to keep the fraction.
float Percent(std::int32_t value)
{
    return static_cast<float>(value) / 100.0f;
}

// Returns false in every case so that a check in LoadData can log and leave in one statement.
bool Refuse(Structs::Weapon const& r, char const* why)
{
    std::fprintf(stderr, "weapon %s: %s, the record is refused\n", r.name.c_str(), why);
    return false;
}

} // namespace

Weapon::Weapon(int type, GameObject* owner, World* world, CharacterContext* context)
    : GameObject(type, owner, world), m_context(context)
{
}

Weapon::~Weapon() = default;

void Weapon::RegisterObjectMaker()
{
    // The maker passes no context, so a weapon made here takes its context from its holder or the
    // default one.
    GameObjectManager::RegisterObjectMaker(kTypeWeapon, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new Weapon(type, parent, world);
    });
}

// The first match wins: the context given at construction, then the holder's, then the shared
// default. The answer can therefore change with the owner when none was given at construction.
CharacterContext& Weapon::Context() const
{
    if (m_context)
        return *m_context;
    if (Character* owner = GetOwnerCharacter())
        return owner->Context();
    return CharacterContext::Default();
}

Character* Weapon::GetOwnerCharacter() const
{
    // The static_cast is valid only because IsCharacter is asked first; an owner of another kind
    // counts as no holder, as does a null one.
    return m_owner && m_owner->IsCharacter() ? static_cast<Character*>(m_owner) : nullptr;
}

void Weapon::SetOwner(Character* owner)
{
    m_owner = owner;
    // Stillness is measured on the holder's movement, so time gathered under the previous holder
    // must not count for the new one.
    m_stillTime = 0;
}

void Weapon::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The typed pointer is taken before the move, which leaves record empty. Its use afterwards
    // relies on the base class keeping the record alive. A record of another type gives null and
    // skips LoadData.
    auto const* weapon = dynamic_cast<Structs::Weapon const*>(record.get());
    GameObject::Load(std::move(record));
    // The animation prefix is built in LoadData, so the animations are resolved after it and only
    // when the record was accepted.
    if (weapon && LoadData(*weapon))
        ResolveWeaponAnims();
}

bool Weapon::LoadData(Structs::Weapon const& r)
{
    // The record is level data: tables the weapon indexes must be whole, values it uses as
    // indices or stack sizes must be in range.
    for (auto const& table : r.storedStances)
        if (table.size() < kConeEntries)
            return Refuse(r, "a cone table holds fewer than 9 entries");
    // Each value is written through the three-entry moveAccuracy array below, so a fourth would
    // index past its end.
    if (r.slotValues.size() > 3)
        return Refuse(r, "more than three movement accuracies");
    if (r.Param(WeaponField::pellets) < 1 || r.Param(WeaponField::pellets) > kMaxPellets)
        return Refuse(r, "pellets outside 1..16");
    // The type is later used to look up the holder's reserve, so it must stay below kAmmoTypes.
    if (r.Param(WeaponField::ammoType) < 0 || r.Param(WeaponField::ammoType) >= kAmmoTypes)
        return Refuse(r, "ammunition type outside 0..7");
    if (r.Param(WeaponField::magazineSize) < 0)
        return Refuse(r, "negative magazine");

    // The first two fields are also kept unconverted, because RecordField hands them out as read
    // while the members below hold scaled or float forms.
    m_recordFields[0] = r.Param(WeaponField::dampIronSightYawPercent);
    m_recordFields[1] = r.Param(WeaponField::dampYawSpeedMax);
    m_dampIronSightYawScale = Percent(r.Param(WeaponField::dampIronSightYawPercent));
    m_dampYawSpeedMax = static_cast<float>(r.Param(WeaponField::dampYawSpeedMax));
    m_dampYawSpeedMin = static_cast<float>(r.Param(WeaponField::dampYawSpeedMin));
    // Half of the recorded time is kept, by integer division: 301 becomes 150.
    m_dampTime = r.Param(WeaponField::dampTime) / 2;
    m_dampIronSightTiltScale = Percent(r.Param(WeaponField::dampIronSightTiltPercent));
    m_dampTiltSpeedMax = static_cast<float>(r.Param(WeaponField::dampTiltSpeedMax));
    m_dampTiltSpeedMin = static_cast<float>(r.Param(WeaponField::dampTiltSpeedMin));
    // The order of the pointers fixes the meaning of the record's list: running, walking,
    // crouched. A shorter list leaves the rest as they were, so two values on a fresh weapon keep
    // the crouched accuracy at 100.
    int* const moveAccuracy[3] = {&m_accuracyRunning, &m_accuracyWalking, &m_accuracyCrouched};
    for (std::size_t i = 0; i < r.slotValues.size(); ++i)
        *moveAccuracy[i] = r.slotValues[i];
    m_farDistance = r.Param(WeaponField::farDistance);
    m_nearDistance = r.Param(WeaponField::nearDistance);
    m_accuracyNear = r.Param(WeaponField::accuracyNear);
    m_accuracyFar = r.Param(WeaponField::accuracyFar);
    m_aimTime = r.Param(WeaponField::aimTime);
    m_ammoType = r.Param(WeaponField::ammoType);
    m_pickupTypeOther = r.Param(WeaponField::pickupTypeOther);
    m_pickupType = r.Param(WeaponField::pickupType);
    m_attachTargetName = r.linkedObjectPrefix;
    m_autoAim = r.Param(WeaponField::autoAim) != 0;
    m_backDamageScale = r.backDamageFactor;
    m_traceLength = r.Param(WeaponField::traceLength);
    m_penetration = Percent(r.Param(WeaponField::penetrationPercent));
    m_traceWidth = r.Param(WeaponField::traceWidth);
    m_turnPenaltyHip = Percent(r.Param(WeaponField::turnPenaltyHipPercent));
    m_turnPenaltyIronSight = Percent(r.Param(WeaponField::turnPenaltyIronSightPercent));
    m_damageNear = r.Param(WeaponField::damageNear);
    m_damageFar = r.Param(WeaponField::damageFar);
    m_deathImpulseScale = Percent(r.Param(WeaponField::deathImpulsePercent));
    m_fireMode = r.Param(WeaponField::fireMode);
    m_armsVisibleOnReload = r.Param(WeaponField::armsVisibleOnReload) != 0;
    m_sightAnimVariant = r.Param(WeaponField::sightAnimVariant) != 0;
    m_armsStateFlag = r.Param(WeaponField::armsStateFlag) != 0;
    m_lockRangeHip = r.Param(WeaponField::lockRangeHip);
    m_lockRangeIronSight = r.Param(WeaponField::lockRangeIronSight);
    // assign replaces the whole list, so loading a second record does not append to the scales of
    // the first.
    m_hitZoneDamageScale.assign(r.reals.begin(), r.reals.end());
    m_rocketHoming = r.Param(WeaponField::rocketHoming);
    m_rocketHoming2 = r.Param(WeaponField::rocketHoming2);
    m_reserved = r.Param(WeaponField::reserved);
    m_impactCycle = r.Param(WeaponField::impactCycle);
    m_ironSightBonusDamage = r.Param(WeaponField::ironSightBonusDamage);
    m_ironSightSway = Percent(r.Param(WeaponField::ironSightSwayPercent));
    m_ironSightFov = Percent(r.Param(WeaponField::ironSightFovPercent));
    m_alwaysIronSight = r.Param(WeaponField::alwaysIronSight) != 0;
    m_ironSightRecoil = Percent(r.Param(WeaponField::ironSightRecoilPercent));
    m_shakeIronSightScale = Percent(r.Param(WeaponField::shakeIronSightPercent));
    m_ironSightDof = r.Param(WeaponField::ironSightDof) != 0;
    m_animBlendIronSight = r.Param(WeaponField::animBlendIronSight);
    m_animBlendHip = r.Param(WeaponField::animBlendHip);
    m_moveAnimVariant = r.Param(WeaponField::moveAnimVariant) != 0;
    m_thirdWeapon = r.Param(WeaponField::thirdWeapon) != 0;
    m_lodSwitchIronSight = Percent(r.Param(WeaponField::lodSwitchIronSightPercent));
    m_lodSwitchHip = Percent(r.Param(WeaponField::lodSwitchHipPercent));
    m_damage = r.Param(WeaponField::damage);
    m_falloffStart = r.Param(WeaponField::falloffStart);
    m_falloffEnd = r.Param(WeaponField::falloffEnd);
    m_damageMin = r.Param(WeaponField::damageMin);
    m_pellets = r.Param(WeaponField::pellets);
    // This is the plain size, which also fills m_ammo below; GetMaxAmmo applies the extended
    // magazine and the mounted part's factor on top of it.
    m_magazineSize = r.Param(WeaponField::magazineSize);
    m_recoilYawCrouch = r.Param(WeaponField::recoilYawCrouch);
    m_recoilPitchMaxCrouch = r.Param(WeaponField::recoilPitchMaxCrouch);
    m_recoilYawStand = r.Param(WeaponField::recoilYawStand);
    m_recoilPitchMaxStand = r.Param(WeaponField::recoilPitchMaxStand);
    m_maxRange = r.Param(WeaponField::maxRange);
    m_recoilPitchMinCrouch = r.Param(WeaponField::recoilPitchMinCrouch);
    m_recoilPitchMinStand = r.Param(WeaponField::recoilPitchMinStand);
    // A negative override means none: AddAttachment(int) replaces the requested type only when the
    // value is 0 or more.
    m_attachmentOverride29 = r.Param(WeaponField::attachmentOverride29);
    m_attachmentOverride40 = r.Param(WeaponField::attachmentOverride40);
    // Colour channels are scaled from 0..255 to 0..1, so 255 gives 1.0 and 51 gives 0.2.
    m_muzzleLightColor = vec3(static_cast<float>(r.Param(WeaponField::muzzleLightRed)) / 255.0f,
                              static_cast<float>(r.Param(WeaponField::muzzleLightGreen)) / 255.0f,
                              static_cast<float>(r.Param(WeaponField::muzzleLightBlue)) / 255.0f);
    m_muzzleSpin = Percent(r.Param(WeaponField::muzzleSpinPercent));
    m_triggerReleaseCondition = r.Param(WeaponField::triggerReleaseCondition) != 0;
    m_iconFrame = r.Param(WeaponField::iconFrame);
    m_recoilRecovery = Percent(r.Param(WeaponField::recoilRecoveryPercent));
    m_reloadKind = r.Param(WeaponField::reloadKind);
    m_reloadTime = r.Param(WeaponField::reloadTime);
    m_settleTime = r.Param(WeaponField::settleTime);
    m_rocketType = r.Param(WeaponField::rocketType);
    m_silencer = r.Param(WeaponField::silencer) != 0;
    m_movePenalty = Percent(r.Param(WeaponField::movePenaltyPercent));
    // The shot counter is taken modulo the cycle: a cycle below 1 traces every bullet. The
    // device's trace scale is 1 on every profile, so a larger cycle stays as it is.
    m_traceCycle = std::max(1, r.Param(WeaponField::traceCycle));
    m_headshotDamageType = r.Param(WeaponField::headshotDamageType) != 0;
    m_weaponClass = r.Param(WeaponField::weaponClass);
    m_weaponId = r.Param(WeaponField::weaponId);
    m_name = r.animSuffix;
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(m_name.begin(), m_name.end(), m_name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Animations are named by the weapon's own prefix, its holder's (the arms' when the holder
    // has them) and its name; built from the record's prefix so a reload does not repeat it.
    std::string prefix = Record() ? Record()->animPrefix : std::string();
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    GameObject const* holder = m_owner;
    if (Character const* c = GetOwnerCharacter(); c && c->GetFPArms())
        holder = c->GetFPArms();
    // With record prefix "W_", holder prefix "h_" and suffix "LSDB" the result is "w_h_lsdb". The
    // holder's prefix is joined as it stands, without lowercasing here.
    m_animPrefix = prefix + (holder ? holder->m_animPrefix : std::string()) + m_name;

    // Launchers are loaded by the owner before the first shot.
    m_ammo = IsRPG() || IsGrenadeLauncher() ? 0 : m_magazineSize;
    // Exactly nine entries are copied per stance; the size check at the top makes that read valid,
    // and longer tables lose their tail.
    for (int s = 0; s < kStances; ++s) {
        auto const& table = r.StanceTable(s);
        std::copy_n(table.begin(), kConeEntries, m_coneTables[static_cast<std::size_t>(s)].begin());
    }
    // Until the radius is next set, the cone starts from entry 1 of stance 1.
    m_coneRadius = static_cast<float>(m_coneTables[1][1]);
    return true;
}

void Weapon::Update(int ms)
{
    // A weapon without a holder has no one to follow or to measure stillness by.
    Character* owner = GetOwnerCharacter();
    // Returning here also stops the base update, the sights and the muzzle flash countdown, so an
    // unheld weapon stands still in all its timers run from this method.
    if (!owner)
        return;
    GameObject::Update(ms);
    // A pooled model may have passed to another object, so the binding is renewed before the
    // attaching, sight and muzzle steps below work on the model.
    KeepModelBinding();
    // Attaching is tried again on each update until it succeeds, since the target's model may not
    // be there yet. The parts are moved only once the weapon has its place in the hand.
    if (!m_attached && !m_attachNodeName.empty() && AttachToOwner(m_attachNodeName.c_str())) {
        owner->SetRightHand(true);
        UpdateAttachmentPos();
    }
    UpdateSights(ms);
    UpdateMuzzle();
    if (m_muzzleFlashTime >= 1)
        m_muzzleFlashTime = std::max(0, m_muzzleFlashTime - ms);
    // The squared length is compared, so moving more than 0.1 units resets the stillness.
    // Otherwise the time grows up to m_settleTime and stops there; the sum is made in long long so
    // that it cannot overflow before the clamp.
    if (owner->GetLastMovement().getLengthSQ() > 0.01f)
        m_stillTime = 0;
    else if (m_stillTime < m_settleTime)
        m_stillTime = static_cast<int>(std::min<long long>(m_settleTime, static_cast<long long>(m_stillTime) + ms));
}

// Clears a flash left from the earlier life and returns to the coarse model level; the magazine
// and the reload timer are not touched by the steps added here.
void Weapon::Respawn()
{
    GameObject::Respawn();
    m_muzzleFlashTime = 0;
    SelectLOD(1);
}

std::string Weapon::GetWeaponClassName() const
{
    switch (m_weaponClass) {
    case CLASS_PISTOL: return "pistols";
    // Assault weapons that use ammunition type 6 share the submachine guns' name.
    case CLASS_ASSAULT: return m_ammoType == 6 ? "assault_smg" : "assaultrifles";
    case CLASS_SHOTGUN: return "shotguns";
    case CLASS_SUBMACHINE: return "assault_smg";
    case CLASS_HEAVY: return "machineguns";
    case CLASS_RPG:
    case CLASS_GRENADE_LAUNCHER: return "launchers";
    case CLASS_SNIPER: return "snipers";
    // Classes without a group name, turrets among them, answer with the weapon's own lowercase
    // name.
    default: return m_name;
    }
}

// Works in float so that fractional factors apply, then drops the fraction. A magazine of 30,
// doubled by the extended magazine and given a part factor of 1.5, holds 90.
int Weapon::GetMaxAmmo() const
{
    float size = static_cast<float>(m_magazineSize);
    if (m_extendedMagazine && !Context().multiplayerMap)
        size *= 2.0f;
    for (WeaponAttachment const* a : m_attachments)
        if (a && a->m_magazineFactor > 0.0f) {
            // The factors do not stack: the first mounted part in slot order with a positive
            // factor decides, and the break ends the search.
            size *= a->m_magazineFactor;
            break;
        }
    // Stays an int whatever the record holds.
    return static_cast<int>(std::min(size, 2147483520.0f));
}

Character* Weapon::AmmoHolder() const
{
    if (Character* owner = GetOwnerCharacter())
        return owner;
    if (m_world && m_world->GetPlayer() && m_world->GetPlayer()->IsCharacter())
        return static_cast<Character*>(m_world->GetPlayer());
    return nullptr;
}

// No holder means an empty reserve of 0, which callers must tell apart from a negative reserve,
// meaning unlimited.
int Weapon::ReserveOf(Character const* holder) const
{
    return holder ? holder->GetReserveAmmo(m_ammoType) : 0;
}

void Weapon::StartReloadTimer()
{
    // A running reload is left alone, so repeated calls cannot prolong it.
    if (m_reloadTimer <= 0)
        m_reloadTimer = m_reloadTime;
}

// Bullets move once, in the call that brings the timer from above 0 to 0 or below; later calls
// leave at the first test. With 12 of 30 rounds loaded and 10 in reserve, 18 are missing, 10 are
// taken, and the magazine ends at 22 with the reserve at 0.
void Weapon::UpdateReloadTimer(int ms)
{
    if (m_reloadTimer <= 0)
        return;
    m_reloadTimer -= ms;
    if (m_reloadTimer > 0)
        return;
    Character* holder = AmmoHolder();
    if (!holder)
        return;
    CharacterInventory inventory(*holder);
    int const reserve = inventory.GetAmmo(m_ammoType);
    // The magazine can hold more than the current maximum, for instance after a part with a
    // magazine factor was removed; the lower bound of 0 keeps the surplus from flowing back into
    // the reserve.
    int const missing = std::max(0, GetMaxAmmo() - m_ammo);
    // A reserve of -1 is unlimited: it gives what is missing and stays -1.
    int const taken = reserve < 0 ? missing : std::min(reserve, missing);
    if (reserve >= 0)
        inventory.SetAmmo(m_ammoType, reserve - taken);
    m_ammo += taken;
}

bool Weapon::IsReloadComplete() const
{
    // Kind 2 is finished by the timer alone. Other kinds are finished when the magazine is full or
    // the reserve has nothing left to give.
    if (m_reloadKind == 2)
        return m_reloadTimer <= 0;
    Character const* owner = GetOwnerCharacter();
    if (!owner)
        return true;
    int const maxAmmo = GetMaxAmmo();
    int reserve = ReserveOf(owner);
    // An unlimited reserve is stored as a negative number, which the test below would take for an
    // empty one, so it is replaced by a full magazine's worth.
    if (reserve < 0)
        reserve = maxAmmo;
    return m_ammo >= maxAmmo || reserve <= 0;
}

bool Weapon::ShouldNextBulletTrace() const
{
    // With a cycle of 3, counters 0, 3 and 6 trace. The field is public, so the lower bound of 1
    // is repeated here to keep the modulo from dividing by zero.
    return m_shotCounter % std::max(1, m_traceCycle) == 0;
}

bool Weapon::ShouldNextBulletImpact() const
{
    // Unlike the trace cycle, a cycle of 0 or below turns impacts off, and the test before the
    // modulo also prevents a division by zero.
    return m_impactCycle > 0 && m_shotCounter % m_impactCycle == 0;
}

std::vector<Weapon::vec3> Weapon::BulletTraceEnds(vec3 const& start, vec3 const& direction) const
{
    // Other weapons draw one trace whose reach is the length of direction, so callers must not
    // pass a bare unit vector if they want a long trace.
    if (!IsShotgun())
        return {start + direction};
    vec3 ahead = direction;
    ahead.normalize();
    ahead *= 300.0f;
    vec3 const up(0.0f, 1.0f, 0.0f);
    // The sideways axis is perpendicular to the shot and to the world's up axis; the vertical
    // spread follows the world's Y axis, not the shot's own tilt.
    vec3 side = ahead.crossProduct(up);
    side.normalize();
    std::vector<vec3> ends;
    for (int i = 0; i < kShotgunTraces; ++i) {
        // The remainder 0..199 maps to -1.00..0.99, so a remainder of 150 gives 0.5 and moves the
        // end 12.5 units sideways. Each trace draws two numbers, the horizontal one first.
        float const h = static_cast<float>(Context().Rand() % 200) * 0.01f - 1.0f;
        float const v = static_cast<float>(Context().Rand() % 200) * 0.01f - 1.0f;
        ends.push_back(start + ahead + side * (25.0f * h) + up * (25.0f * v));
    }
    return ends;
}

// Nothing changes when false is returned. The weapon stores the bare pointer, so the part must
// outlive its stay in the slot.
bool Weapon::AddAttachment(WeaponAttachment* attachment)
{
    // Null marks a free slot, so a null part must be turned away before the search.
    if (!attachment)
        return false;
    auto const slot = std::find(m_attachments.begin(), m_attachments.end(), nullptr);
    if (slot == m_attachments.end())
        return false;
    *slot = attachment;
    attachment->Respawn();
    attachment->SetPosition(m_position);
    MountModel(*attachment);
    // The marks are only ever switched on here; RemoveAttachment works them out again from the
    // parts that remain.
    m_attachmentSightVariant = m_attachmentSightVariant || attachment->m_sightAnimVariant;
    m_attachmentFlashHider = m_attachmentFlashHider || attachment->m_flashHider;
    return true;
}

// The record may swap types 29 and 40 for its own: with m_attachmentOverride29 at 31, a request
// for 29 fetches a part of type 31.
bool Weapon::AddAttachment(int objectType)
{
    if (objectType == 29 && m_attachmentOverride29 >= 0)
        objectType = m_attachmentOverride29;
    else if (objectType == 40 && m_attachmentOverride40 >= 0)
        objectType = m_attachmentOverride40;
    GameObject* pooled = m_world ? m_world->GetAvailableObject(objectType) : nullptr;
    // No world, no free object, or an object that is not an attachment all become null here, which
    // the other overload answers with false.
    return AddAttachment(dynamic_cast<WeaponAttachment*>(pooled));
}

void Weapon::RemoveAttachment(WeaponAttachment* attachment)
{
    auto const slot = std::find(m_attachments.begin(), m_attachments.end(), attachment);
    // A null argument would match an empty slot in the search, so it is tested as well as the end
    // of the array.
    if (!attachment || slot == m_attachments.end())
        return;
    *slot = nullptr;
    UnmountModel(*attachment);
    attachment->Unspawn(false);
    // The marks stay only while another mounted part gives them.
    m_attachmentSightVariant = m_attachmentFlashHider = false;
    for (WeaponAttachment const* a : m_attachments)
        if (a) {
            m_attachmentSightVariant = m_attachmentSightVariant || a->m_sightAnimVariant;
            m_attachmentFlashHider = m_attachmentFlashHider || a->m_flashHider;
        }
}

void Weapon::RemoveAllAttachments()
{
    // Removal empties a slot without shifting the others, so the array can be changed while the
    // loop runs over it.
    for (WeaponAttachment* a : m_attachments)
        RemoveAttachment(a);
}

WeaponAttachment* Weapon::GetAttachment(int slot) const
{
    // An empty slot and an index out of range both answer null, so callers need one test.
    return slot >= 0 && slot < kMaxAttachments ? m_attachments[static_cast<std::size_t>(slot)] : nullptr;
}

void Weapon::UpdateAttachmentPos()
{
    for (WeaponAttachment* attachment : m_attachments) {
        if (!attachment)
            continue;
        // The position is set first because the part looks for its room from where it stands.
        attachment->SetPosition(m_position);
        attachment->InitRoom();
    }
}

// Here the parts take over the weapon's known room instead of each searching for its own.
void Weapon::UpdateRoomAttachments()
{
    for (WeaponAttachment* attachment : m_attachments)
        if (attachment)
            attachment->ChangeRoom(m_room);
}

bool Weapon::UsesLoadout(bool loadoutOnly) const
{
    Character const* owner = GetOwnerCharacter();
    // In a match a weapon without an owner also counts by its loadout marks, since it is not held
    // by the main character. With loadoutOnly they count everywhere.
    return loadoutOnly || (Context().inMatch && !(owner && owner->IsMain()));
}

bool Weapon::HasSilencer(bool loadoutOnly) const
{
    if (UsesLoadout(loadoutOnly))
        return m_loadoutSilencer;
    // A part counts as a silencer when it has a silencer sound, index 0 included; failing that,
    // the record's own built-in mark decides.
    for (WeaponAttachment const* a : m_attachments)
        if (a && a->m_silencerSound >= 0)
            return true;
    return m_silencer;
}

bool Weapon::HasFlashHider(bool loadoutOnly) const
{
    if (UsesLoadout(loadoutOnly))
        return m_loadoutFlashHider;
    for (WeaponAttachment const* a : m_attachments)
        if (a && a->m_flashHider)
            return true;
    // There is no built-in flash hider in the record's values, so without a fitting part the
    // answer is no.
    return false;
}

bool Weapon::HasInfra() const
{
    return std::any_of(m_attachments.begin(), m_attachments.end(), [](WeaponAttachment const* a) { return a && a->m_infra; });
}

// The first part in slot order with a positive value replaces the record's field of view; a part
// at 0 or below leaves the choice to the next one.
float Weapon::GetIronsightFOV() const
{
    for (WeaponAttachment const* a : m_attachments)
        if (a && a->m_ironSightFov > 0.0f)
            return a->m_ironSightFov;
    return m_ironSightFov;
}
