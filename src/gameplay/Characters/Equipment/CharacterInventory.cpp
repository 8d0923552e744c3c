/*
 * Manages the weapons, unlock flags and ammunition of one character, whose own fields, reached
 * through m_c, hold all the state. A weapon is known by its slot: the same index serves the weapon
 * list, the unlock flags and m_currentWeapon, where -1 means empty hands. Loaded rounds belong to
 * each weapon, while reserves are kept per ammo type and shared by weapons of that type. Switch,
 * swap, receive, grab and drop first change the flags or the current slot, then call
 * UpdateWeaponSpawn to make the spawned objects agree. Swapping and receiving take two steps: a
 * start method stores the slot, and the perform method uses it later.
 */
#include "Characters/Equipment/CharacterInventory.h"
#include "World/LevelData/RecordFields.h"

#include "Characters/Character.h"
#include "Characters/CharacterSkillIds.h"
#include "Characters/Context/CharacterContext.h"
#include "Weapons/Weapon.h"
#include "World/GameplayHud.h"
#include "World/LevelData/LevelObjectRecords.h"

#include <algorithm>
#include <utility>

namespace {

// The reserve of a type the record does not list. For match players it is also that type's
// capacity.
constexpr int kStoryReserve = 100;

// Record lists may be shorter than the table being filled, so an index past the end gives the
// fallback.
int Entry(Structs::Ints const& list, int index, int fallback)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : fallback;
}

} // namespace

int CharacterInventory::WeaponCount() const
{
    return static_cast<int>(m_c.m_weapons.size());
}

// Null for a bad index, -1 included, and for an object that is not a Weapon. Callers can therefore
// pass m_currentWeapon or a failed lookup without checking it first.
Weapon* CharacterInventory::WeaponAt(int index) const
{
    if (index < 0 || index >= WeaponCount())
        return nullptr;
    return dynamic_cast<Weapon*>(m_c.m_weapons[static_cast<std::size_t>(index)]);
}

bool CharacterInventory::IsIdWeaponUnlocked(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_c.m_unlockedWeapons.size() &&
           m_c.m_unlockedWeapons[static_cast<std::size_t>(index)];
}

// A turret in use comes before the hand weapon, so GetWeaponAmmo and PerformAction_Reload then
// work on the turret's weapon. A current slot that is locked counts as empty hands.
Weapon* CharacterInventory::GetCurrentWeapon() const
{
    if (m_c.IsUsingTurret() && m_c.m_turretWeapon)
        return dynamic_cast<Weapon*>(m_c.m_turretWeapon);
    // The stored count is -1 when a record unlocks every weapon; the flags tell.
    if (m_c.UnlockedWeaponCount() <= 0 || !IsIdWeaponUnlocked(m_c.m_currentWeapon))
        return nullptr;
    return WeaponAt(m_c.m_currentWeapon);
}

int CharacterInventory::NextUnlocked(int start, int step) const
{
    int const n = WeaponCount();
    for (int i = 0; i < n; ++i) {
        // The remainder of a negative number is negative in C++, hence the second wrap: with 4
        // weapons, start 0 and step -1, the second try is -1, which becomes 3. An empty list never
        // enters the loop, so there is no division by zero.
        int const index = ((start + step * i) % n + n) % n;
        if (IsIdWeaponUnlocked(index))
            return index;
    }
    return -1;
}

Weapon* CharacterInventory::GetSecondaryWeapon() const
{
    if (m_c.UnlockedWeaponCount() <= 0 || WeaponCount() == 0)
        return nullptr;
    // The search begins after the current slot and ends on it, so a character with one unlocked
    // weapon gets that same weapon back.
    return WeaponAt(NextUnlocked(m_c.m_currentWeapon + 1, 1));
}

int CharacterInventory::GetWeaponIndex(int weaponId) const
{
    int const n = WeaponCount();
    // In a match each team's model has its own copy of a weapon; team 1's is the later one.
    bool const fromEnd = m_c.Context().inMatch && m_c.GetTeam() == 1;
    for (int i = 0; i < n; ++i) {
        int const index = fromEnd ? n - 1 - i : i;
        if (Weapon const* w = WeaponAt(index); w && w->GetWeaponId() == weaponId)
            return index;
    }
    return -1;
}

Weapon* CharacterInventory::GetWeaponById(int weaponId) const
{
    return WeaponAt(GetWeaponIndex(weaponId));
}

bool CharacterInventory::IsWeaponUnlocked(int weaponId) const
{
    return IsIdWeaponUnlocked(GetWeaponIndex(weaponId));
}

int CharacterInventory::GetWeaponAmmo() const
{
    Weapon const* w = GetCurrentWeapon();
    return w ? std::max(0, w->GetAmmo()) : 0;
}

bool CharacterInventory::ValidType(int type) const
{
    return type >= 0 && type < Character::kAmmoTypes;
}

int CharacterInventory::GetAmmo(int type) const
{
    return ValidType(type) ? m_c.m_ammo[type] : 0;
}

// Stored as given, without a limit, so kUnlimited can be set here. AddAmmo is the method that
// keeps a count within its bounds.
void CharacterInventory::SetAmmo(int type, int count)
{
    if (ValidType(type))
        m_c.m_ammo[type] = count;
}

int CharacterInventory::GetAmmoCapacity(int type) const
{
    return ValidType(type) ? m_c.m_maxAmmo[type] : 0;
}

void CharacterInventory::SetAmmoCapacity(int type, int capacity)
{
    if (ValidType(type))
        m_c.m_maxAmmo[type] = capacity;
}

int CharacterInventory::GetMaxAmmo(int type) const
{
    if (!ValidType(type))
        return 0;
    int const capacity = m_c.m_maxAmmo[type];
    if (!m_c.HasSkill(SkillId::MORE_AMMO))
        return capacity;
    int const v = m_c.Context().SkillValue(SkillId::MORE_AMMO, m_c.SkillLevel(SkillId::MORE_AMMO));
    // The skill's value is a percentage: a capacity of 25 with a value of 50 gives 37.5, cut to
    // 37.
    return static_cast<int>(static_cast<float>(capacity) * (1.0f + static_cast<float>(v) / 100.0f));
}

// An invalid type counts as full, since both sides are then 0.
bool CharacterInventory::IsFullOfAmmo(int type) const
{
    return GetAmmo(type) >= GetMaxAmmo(type);
}

bool CharacterInventory::CanRefillAmmo() const
{
    for (int i = 0; i < WeaponCount(); ++i) {
        Weapon const* w = WeaponAt(i);
        // Locked weapons do not matter here: a reserve that only they use does not ask for a
        // refill.
        if (!w || !IsIdWeaponUnlocked(i))
            continue;
        int const reserve = GetAmmo(w->GetAmmoType());
        if (reserve != kUnlimited && reserve != GetMaxAmmo(w->GetAmmoType()))
            return true;
    }
    return false;
}

// Returns how many rounds the caller may load. An unlimited reserve grants the whole request and
// is not drawn down.
int CharacterInventory::TakeAmmo(int type, int n)
{
    if (!ValidType(type) || n <= 0)
        return 0;
    int& reserve = m_c.m_ammo[type];
    if (reserve == kUnlimited)
        return n;
    // With 12 in reserve and 30 asked for, 12 are given and 0 remain. The check for n above 0 also
    // keeps the clamp's bounds in order.
    int const taken = std::clamp(reserve, 0, n);
    reserve -= taken;
    return taken;
}

void CharacterInventory::AddAmmo(int type, int n)
{
    // Unlimited stays unlimited: adding must not turn it into a count.
    if (!ValidType(type) || m_c.m_ammo[type] == kUnlimited)
        return;
    // A count from a level script may be anything: summed wide, kept between none and full.
    long long const sum = static_cast<long long>(m_c.m_ammo[type]) + n;
    // With 80 in reserve, room for 90 and 30 added, the result is 90 and the rest is lost. A
    // negative n takes rounds away, down to 0.
    m_c.m_ammo[type] = static_cast<int>(std::clamp<long long>(sum, 0, GetMaxAmmo(type)));
}

void CharacterInventory::RefillAmmo()
{
    for (int type = 0; type < Character::kAmmoTypes; ++type)
        if (m_c.m_ammo[type] != kUnlimited)
            m_c.m_ammo[type] = GetMaxAmmo(type);
}

// Fills magazines, not reserves, and does so for locked weapons of the class too.
void CharacterInventory::RefillWeapons(int weaponClass)
{
    for (int i = 0; i < WeaponCount(); ++i)
        if (Weapon* w = WeaponAt(i); w && w->GetWeaponClass() == weaponClass)
            w->SetAmmo(w->GetMaxAmmo());
}

std::vector<bool> const& CharacterInventory::UnlockFlags() const
{
    return m_c.m_unlockedWeapons;
}

void CharacterInventory::SetUnlockFlags(std::vector<bool> flags)
{
    m_c.m_unlockedWeapons = std::move(flags);
}

int CharacterInventory::UnlockedCount() const
{
    return m_c.m_unlockedWeaponCount;
}

void CharacterInventory::SetUnlockedWeapons(int index, bool flag)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_c.m_unlockedWeapons.size())
        return;
    std::size_t const i = static_cast<std::size_t>(index);
    // The count moves only when a flag really changes, so repeated calls do not count a weapon
    // twice. An index of -1 was already dropped above, which PerformAction_ReceiveWeapon relies on
    // when nothing is replaced.
    if (m_c.m_unlockedWeapons[i] == flag)
        return;
    m_c.m_unlockedWeapons[i] = flag;
    m_c.m_unlockedWeaponCount += flag ? 1 : -1;
}

void CharacterInventory::SetUnlockedWeapon(int metatype)
{
    m_c.m_currentWeapon = -1;
    for (int i = 0; i < WeaponCount(); ++i) {
        GameObject const* o = m_c.m_weapons[static_cast<std::size_t>(i)];
        bool const match = o && o->m_metatype == metatype;
        m_c.m_unlockedWeapons[static_cast<std::size_t>(i)] = match;
        // With several matching weapons the last one becomes current; with none the hands stay
        // empty at -1.
        if (match)
            m_c.m_currentWeapon = i;
    }
    // The count follows the flags (a count of 1 with no or two matches would mislead switching).
    m_c.m_unlockedWeaponCount = m_c.UnlockedWeaponCount();
}

void CharacterInventory::SetUnlockedAllWeapons(bool flag)
{
    // The current weapon keeps its flag, so locking all the others does not take away the one in
    // hand.
    for (int i = 0; i < static_cast<int>(m_c.m_unlockedWeapons.size()); ++i)
        if (i != m_c.m_currentWeapon)
            m_c.m_unlockedWeapons[static_cast<std::size_t>(i)] = flag;
    m_c.m_unlockedWeaponCount = m_c.UnlockedWeaponCount();
}

void CharacterInventory::LockUnlockedThirdWeapons()
{
    for (int i = 0; i < WeaponCount(); ++i)
        if (Weapon const* w = WeaponAt(i); w && w->m_thirdWeapon)
            SetUnlockedWeapons(i, false);
}

void CharacterInventory::LockThirdWeapon()
{
    Weapon const* held = WeaponAt(m_c.m_currentWeapon);
    // A third weapon in hand is not locked at once: the request is remembered and
    // PerformAction_SwitchWeapon carries it out.
    if (held && held->m_thirdWeapon) {
        m_c.m_lockThirdWeaponPending = true;
        return;
    }
    LockUnlockedThirdWeapons();
}

void CharacterInventory::RemoveWeapons()
{
    std::fill(m_c.m_unlockedWeapons.begin(), m_c.m_unlockedWeapons.end(), false);
    m_c.m_unlockedWeaponCount = 0;
    // Must be cleared before the spawn update, which puts away every weapon that is not in the
    // current slot. The weapons stay in the list and can be unlocked again.
    m_c.m_currentWeapon = -1;
    UpdateWeaponSpawn();
}

void CharacterInventory::SwitchWeaponSlot()
{
    // The slot number cycles below the unlocked count: with two weapons it goes 0, 1, 0.
    if (++m_c.m_weaponSlot >= m_c.m_unlockedWeaponCount)
        m_c.m_weaponSlot = 0;
    if (GameplayHud* hud = m_c.IsMain() ? GameplayHud::OfWorld(m_c.m_world) : nullptr)
        hud->WeaponSwapSelection();
}

// Compares what is spawned with what should be, and touches only objects in the wrong state, so a
// repeated call respawns nothing twice. Call it after the flags and the current slot have been
// set.
void CharacterInventory::UpdateWeaponSpawn()
{
    // On a turret the hand weapons are all put away and the turret weapon is out.
    int const current = m_c.IsUsingTurret() && m_c.m_turretWeapon ? -1 : m_c.m_currentWeapon;
    if (GameObject* turret = m_c.m_turretWeapon) {
        if (m_c.IsUsingTurret() && turret->IsUnspawned()) {
            turret->m_owner = &m_c;
            turret->Respawn();
        } else if (!m_c.IsUsingTurret() && !turret->IsUnspawned()) {
            turret->Unspawn(false);
        }
    }
    for (int i = 0; i < WeaponCount(); ++i) {
        GameObject* o = m_c.m_weapons[static_cast<std::size_t>(i)];
        if (!o)
            continue;
        if (i == current && o->IsUnspawned()) {
            if (Weapon* w = WeaponAt(i))
                w->SetOwner(&m_c);
            else
                o->m_owner = &m_c;
            // Owner and position are set before Respawn, so the weapon already has them when it
            // appears.
            o->SetPosition(m_c.GetPosition() - GameObject::vec3(0.0f, 50.0f, 0.0f));
            o->Respawn();
        } else if (i != current && !o->IsUnspawned()) {
            o->Unspawn(false);
        }
    }
    // For anyone but the main player each call also fills every magazine, so the rounds a swap
    // loaded are replaced by a full magazine.
    if (!m_c.IsMain())
        for (int i = 0; i < WeaponCount(); ++i)
            if (Weapon* w = WeaponAt(i))
                w->SetAmmo(w->GetMaxAmmo());
}

void CharacterInventory::SetAvailableWeapons(Structs::Character const& r, bool matchPlayer)
{
    for (int g = 0; g < Character::kGrenadeTypes; ++g)
        m_c.m_maxGrenades[g] = Entry(r.availableWeapons, g, 0);
    if (!matchPlayer) {
        SetStoryWeaponsAvailable(r);
        return;
    }
    for (int type = 0; type < Character::kAmmoTypes; ++type) {
        bool const listed = type < static_cast<int>(r.slotValues.size());
        // A listed type takes its reserve from the record and a capacity no smaller than that:
        // reserve 120 with capacity 60 gives 120 for both. An unlisted type gets 100 and 100.
        int const reserve = listed ? Entry(r.slotValues, type, 0) : kStoryReserve;
        m_c.m_ammo[type] = reserve;
        m_c.m_maxAmmo[type] = listed ? std::max(Entry(r.slotValues2, type, 0), reserve) : kStoryReserve;
    }
    // Runs after the capacities are set, because it refills the reserves from them. When there is
    // no loadout, the reserves written above stand.
    SetMultiPlayerWeaponsAvailable(false);
}

void CharacterInventory::SetStoryWeaponsAvailable(Structs::Character const& r)
{
    int const count = r.Param(CharacterField::unlockedWeaponCount);
    for (int i = 0; i < static_cast<int>(m_c.m_unlockedWeapons.size()); ++i) {
        // A count of -1 unlocks every slot; a count of 2 unlocks slots 0 and 1.
        bool const unlocked = count == -1 || i < count;
        m_c.m_unlockedWeapons[static_cast<std::size_t>(i)] = unlocked;
        if (Weapon* w = WeaponAt(i); w && !unlocked)
            w->SetAmmo(0);
    }
    // A type gets a reserve only if some unlocked weapon uses it; otherwise the reserve is 0,
    // whatever the record lists.
    for (int type = 0; type < Character::kAmmoTypes; ++type) {
        Weapon* first = nullptr;
        for (int i = 0; i < WeaponCount() && !first; ++i)
            if (Weapon* w = WeaponAt(i); w && IsIdWeaponUnlocked(i) && w->GetAmmoType() == type)
                first = w;
        int reserve = 0;
        if (first) {
            reserve = Entry(r.slotValues, type, kStoryReserve);
            // A listed 0 also empties the magazine of the first weapon of that type. A missing
            // entry is different: it gives the default reserve and leaves the magazine alone.
            if (type < static_cast<int>(r.slotValues.size()) && reserve == 0)
                first->SetAmmo(0);
        }
        m_c.m_ammo[type] = reserve;
        // A record whose capacity list is short gives no capacity beyond the reserve.
        m_c.m_maxAmmo[type] = std::max(Entry(r.slotValues2, type, 0), reserve);
    }
    for (int g = 0; g < Character::kGrenadeTypes; ++g)
        m_c.m_grenades[g] = Entry(r.kindValues, g, 0);
}

void CharacterInventory::SetMultiPlayerWeaponsAvailable(bool spawn)
{
    CharacterContext::MatchLoadout loadout;
    // Leaves before anything is changed, so without a loadout the character keeps what he has.
    if (!m_c.Context().GetMatchLoadout(loadout))
        return;
    // Everything locked; launchers hold one round, the others a full magazine.
    for (int i = 0; i < WeaponCount(); ++i) {
        m_c.m_unlockedWeapons[static_cast<std::size_t>(i)] = false;
        if (Weapon* w = WeaponAt(i))
            w->SetAmmo(w->IsLauncher() ? 1 : w->GetMaxAmmo());
    }
    m_c.m_unlockedWeaponCount = 0;
    m_c.m_skillLevels = loadout.skillLevels;
    // Brought to exactly one level per skill: a shorter list is padded with 0, a longer one cut.
    m_c.m_skillLevels.resize(Character::kSkills, 0);
    // The preset's skills first, so that a bigger reserve counts.
    m_c.m_skillMask = loadout.skills;
    m_c.m_skillUses[0] = loadout.skillUses[0];
    m_c.m_skillUses[1] = loadout.skillUses[1];
    for (int type = 0; type < Character::kAmmoTypes; ++type)
        m_c.m_ammo[type] = GetMaxAmmo(type);
    for (int& count : m_c.m_grenades)
        count = 0;
    int const primary = GetWeaponIndex(loadout.primary);
    int const secondary = GetWeaponIndex(loadout.secondary);
    // The flag test keeps the count right when primary and secondary resolve to the same slot,
    // which must be counted once.
    for (int index : {primary, secondary})
        if (index >= 0 && !m_c.m_unlockedWeapons[static_cast<std::size_t>(index)]) {
            m_c.m_unlockedWeapons[static_cast<std::size_t>(index)] = true;
            ++m_c.m_unlockedWeaponCount;
        }
    // Every weapon is stripped, not just the chosen two, so attachments from an earlier loadout do
    // not stay on.
    for (int i = 0; i < WeaponCount(); ++i)
        if (Weapon* w = WeaponAt(i))
            w->RemoveAllAttachments();
    auto mount = [this](int index, int objectType) {
        if (Weapon* w = index >= 0 && objectType != -1 ? WeaponAt(index) : nullptr)
            w->AddAttachment(objectType);
    };
    mount(primary, loadout.primaryAttachments[0]);
    mount(primary, loadout.primaryAttachments[1]);
    mount(secondary, loadout.secondaryAttachment);
    m_c.m_currentWeapon = primary;
    int grenades = loadout.grenades;
    // The skill's value is a number of grenades here, not a percentage: 2 from the rank and a
    // value of 1 make 3.
    if (m_c.HasSkill(SkillId::MORE_GRENADES))
        grenades += m_c.Context().SkillValue(SkillId::MORE_GRENADES, m_c.SkillLevel(SkillId::MORE_GRENADES));
    if (loadout.grenadeType >= 0 && loadout.grenadeType < Character::kGrenadeTypes) {
        m_c.m_grenades[loadout.grenadeType] = grenades;
        m_c.m_currentGrenade = loadout.grenadeType;
    }
    m_c.m_multiPlayerWeaponsAvailable = true;
    if (spawn)
        UpdateWeaponSpawn();
}

// A negative index asks for the neighbouring weapon, backwards only during the switch-to-previous
// action. An index of 0 or more is where the search starts, so a locked slot leads on to the next
// unlocked one.
void CharacterInventory::PerformAction_SwitchWeapon(int index)
{
    int const n = WeaponCount();
    if (n == 0 || index >= n)
        return;
    bool const backwards = index < 0 && m_c.CurrentAction() == Character::ACTION_SWITCH_PREVIOUS;
    int candidate = index;
    // Wraps at both ends: with 3 weapons, back from slot 0 leads to 2 and on from slot 2 leads to
    // 0. Empty hands at -1 go on to slot 0.
    if (index < 0)
        candidate = backwards ? (m_c.m_currentWeapon - 1 < 0 ? n - 1 : m_c.m_currentWeapon - 1)
                              : (m_c.m_currentWeapon + 1) % n;
    // One lap at most: with no unlocked weapon the hands stay as they are.
    int const chosen = NextUnlocked(candidate, backwards ? -1 : 1);
    if (chosen < 0)
        return;
    m_c.m_currentWeapon = chosen;
    SwitchWeaponSlot();
    UpdateWeaponSpawn();
    // The lock that LockThirdWeapon put off is done after the switch, and the request is cleared
    // so that it happens once.
    if (m_c.m_lockThirdWeaponPending) {
        LockUnlockedThirdWeapons();
        m_c.m_lockThirdWeaponPending = false;
    }
}

// True only when the swap action has begun. False covers a busy character, a weapon he has no slot
// for, and one he already owns, though in that last case the cartridges are still handed over.
bool CharacterInventory::StartAction_SwapWeapon(int weaponId, int rackCartridges)
{
    if (m_c.IsPerformingAction())
        return false;
    int const index = GetWeaponIndex(weaponId);
    m_c.m_swapWeaponIndex = index;
    if (index < 0)
        return false;
    if (index == m_c.m_currentWeapon || IsIdWeaponUnlocked(index)) {
        // Owned already: the rack only gives its cartridges, which the player is shown.
        int const type = WeaponAt(index)->GetAmmoType();
        AddAmmo(type, rackCartridges);
        if (rackCartridges > 0 && m_c.IsMain())
            m_c.Context().ShowAmmos(type, rackCartridges);
        // Forgets the slot, so that PerformAction_SwapWeapon would find no weapon for it and do
        // nothing.
        m_c.m_swapWeaponIndex = -1;
        return false;
    }
    m_c.Context().PlaySound(kSwapSound, false);
    m_c.ExitIronSight(-1);
    m_c.SetAction(Character::ACTION_SWAP_WEAPON);
    return true;
}

bool CharacterInventory::ThirdWeaponInvolved(int target) const
{
    if (Weapon const* w = WeaponAt(target); target > 0 && w && w->m_thirdWeapon)
        return true;
    for (int i = 0; i < WeaponCount(); ++i)
        if (Weapon const* w = WeaponAt(i); w && IsIdWeaponUnlocked(i) && w->m_thirdWeapon)
            return true;
    return false;
}

void CharacterInventory::PerformAction_SwapWeapon(RackExchange const& rack)
{
    int const target = m_c.m_swapWeaponIndex;
    Weapon* incoming = WeaponAt(target);
    if (!incoming)
        return;
    int const unlocked = m_c.m_unlockedWeaponCount;
    // Decides between adding and replacing from the count before the swap. With one weapon the new
    // one is added; with two it replaces the one in hand, unless a third weapon is involved, which
    // allows three.
    bool const added = unlocked <= 1 || (ThirdWeaponInvolved(target) && unlocked <= 2);
    int kept = 0;
    if (added) {
        SwitchWeaponSlot();
    } else if (Weapon* old = GetCurrentWeapon()) {
        // The old weapon's loaded rounds are handed to the rack through kept, and its magazine is
        // emptied so that they do not exist twice.
        kept = std::max(0, old->GetAmmo());
        old->SetAmmo(0);
        SetUnlockedWeapons(m_c.m_currentWeapon, false);
    }
    m_c.m_currentWeapon = target;
    SetUnlockedWeapons(target, true);
    // The rack answers how many rounds come with the new weapon; no rack or a negative answer
    // means 0.
    int const n = rack ? std::max(0, rack(kept, added)) : 0;
    int const type = incoming->GetAmmoType();
    if (incoming->IsRPG() || incoming->IsGrenadeLauncher()) {
        // Launchers hold one round; the rest goes to the reserve.
        if (n > 0)
            incoming->SetAmmo(1);
        // Of 5 rounds, 1 is loaded and 4 go to the reserve.
        AddAmmo(type, n > 0 ? n - 1 : 0);
    } else {
        // Of 45 rounds for a magazine of 30, 30 are loaded and 15 go to the reserve, where AddAmmo
        // drops what exceeds the maximum.
        int const loaded = std::min(n, incoming->GetMaxAmmo());
        incoming->SetAmmo(loaded);
        AddAmmo(type, n - loaded);
    }
    UpdateWeaponSpawn();
}

bool CharacterInventory::StartAction_ReceiveWeapon(int weaponId, bool replaceFirst)
{
    // A running action is ended rather than respected, unlike in StartAction_SwapWeapon, which
    // refuses while one runs.
    m_c.EndAction();
    m_c.m_replacedWeaponIndex = -1;
    m_c.m_swapWeaponIndex = GetWeaponIndex(weaponId);
    // Chooses which weapon makes room. With slots 0 and 1 unlocked, replaceFirst picks slot 0;
    // without it the first is passed over and slot 1 is picked. With fewer than two unlocked
    // nothing is replaced and the index stays -1.
    bool skip = m_c.m_unlockedWeaponCount < 2 || !replaceFirst;
    int const scanned = std::min(m_c.m_unlockedWeaponCount, WeaponCount());
    for (int i = 0; i < scanned; ++i) {
        if (!IsIdWeaponUnlocked(i))
            continue;
        if (!skip) {
            m_c.m_replacedWeaponIndex = i;
            break;
        }
        skip = false;
    }
    m_c.ExitIronSight(-1);
    m_c.SetAction(Character::ACTION_RECEIVE_WEAPON);
    return true;
}

void CharacterInventory::PerformAction_ReceiveWeapon()
{
    Weapon* received = WeaponAt(m_c.m_swapWeaponIndex);
    if (!received)
        return;
    // Locking comes before unlocking, so if both indices name the same slot the weapon ends up
    // unlocked.
    SetUnlockedWeapons(m_c.m_replacedWeaponIndex, false);
    m_c.m_currentWeapon = m_c.m_swapWeaponIndex;
    SetUnlockedWeapons(m_c.m_currentWeapon, true);
    received->SetAmmo(received->GetMaxAmmo());
    UpdateWeaponSpawn();
}

void CharacterInventory::PerformAction_GrabCurrentWeapon(int index)
{
    int const n = WeaponCount();
    // A negative index means the last slot, which becomes -1, empty hands, when there are no
    // weapons. An index past the end leaves the current weapon, but the action still ends.
    int const chosen = index < 0 ? n - 1 : index;
    if (chosen < n)
        m_c.m_currentWeapon = chosen;
    UpdateWeaponSpawn();
    m_c.EndAction();
}

void CharacterInventory::PerformAction_DropCurrentWeapon()
{
    // Only puts the weapon away: its unlock flag and rounds stay, so it can be grabbed again.
    m_c.m_currentWeapon = -1;
    UpdateWeaponSpawn();
    m_c.EndAction();
}

void CharacterInventory::PerformAction_Reload(int amount)
{
    Weapon* w = GetCurrentWeapon();
    if (!w)
        return;
    int magazine = std::max(0, w->GetAmmo());
    // Without an amount the magazine is topped up: 8 of 30 loaded asks for 22, and a reserve of 15
    // brings it to 23. A full magazine asks for 0 and takes nothing.
    magazine += TakeAmmo(w->GetAmmoType(), amount > 0 ? amount : w->GetMaxAmmo() - magazine);
    w->SetAmmo(magazine);
}
