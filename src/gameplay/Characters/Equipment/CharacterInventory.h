#pragma once
// A character's weapons as an inventory: which weapons it may use and which it holds, the reserve
// ammunition by type shared by its weapons, the story inventory from its record, and the actions
// that switch, swap, receive, grab, drop and reload weapons. The state lives in the character
// (its weapon list, unlock flags, current index and reserves); this is the view that keeps it
// consistent. Create one over a character where needed; it holds nothing of its own.
//
// A reserve of -1 is unlimited: taking from it gives what was asked, adding to or refilling it
// leaves it unlimited.
#include <functional>
#include <vector>

namespace Structs {
struct Character;
}

class Character;
class GameObject;
class Weapon;

class CharacterInventory {
public:
    static constexpr int kUnlimited = -1;
    static constexpr int kSwapSound = 656;
    // The rack's side of a swap: told the cartridges left in the weapon given up and whether the
    // new weapon was added instead, it answers the cartridges that come with the new weapon.
    using RackExchange = std::function<int(int keptCartridges, bool added)>;

    explicit CharacterInventory(Character& character) : m_c(character) {}

    // ---- queries ----
    int WeaponCount() const;
    Weapon* WeaponAt(int index) const;
    // The held weapon when its index is valid and unlocked; none otherwise.
    Weapon* GetCurrentWeapon() const;
    // The first unlocked weapon after the held one, wrapping (the held one when it is the only one).
    Weapon* GetSecondaryWeapon() const;
    // By weapon id: from the start, or from the end for team 1 of a match; -1 / none / false.
    int GetWeaponIndex(int weaponId) const;
    Weapon* GetWeaponById(int weaponId) const;
    bool IsWeaponUnlocked(int weaponId) const;
    bool IsIdWeaponUnlocked(int index) const;
    int GetWeaponAmmo() const;
    int GetAmmo(int type) const;
    // The capacity with a skill's extra.
    int GetMaxAmmo(int type) const;
    bool IsFullOfAmmo(int type) const;
    bool CanRefillAmmo() const;

    // ---- the unlock flags as stored ----
    // One flag per weapon of the list, and the count kept beside them. The changes below keep
    // the two in step; a record's or a save's count stands as it was given (the character's
    // SetUnlockedWeaponTotal). These flags are set without the count.
    std::vector<bool> const& UnlockFlags() const;
    void SetUnlockFlags(std::vector<bool> flags);
    int UnlockedCount() const;

    // ---- ammunition ----
    // As stored: kUnlimited stays unlimited, a count is not held to the capacity.
    void SetAmmo(int type, int count);
    // The capacity as the record gives it, without a skill's extra.
    int GetAmmoCapacity(int type) const;
    void SetAmmoCapacity(int type, int capacity);
    int TakeAmmo(int type, int n);
    void AddAmmo(int type, int n);
    void RefillAmmo();
    void RefillWeapons(int weaponClass);

    // ---- unlocking ----
    void SetUnlockedWeapons(int index, bool flag);
    void SetUnlockedWeapon(int metatype);
    void SetUnlockedAllWeapons(bool flag);
    void LockThirdWeapon();
    void RemoveWeapons();
    void SwitchWeaponSlot();
    // Spawns the held weapon on the character and unspawns the others; a character other than
    // the player then has every magazine full.
    void UpdateWeaponSpawn();
    // The inventory at load: grenade capacities from the record, then the story inventory, or
    // for the player in a match the record's reserves (100 where it has none) and his loadout,
    // the held weapon not spawned yet.
    void SetAvailableWeapons(Structs::Character const& record, bool matchPlayer);
    // The single-player inventory of the character's record.
    void SetStoryWeaponsAvailable(Structs::Character const& record);
    // A match player's inventory from his loadout: the preset's two weapons unlocked with
    // their attachments, full reserves, the rank's grenades of the preset's type, the preset's
    // skills; with spawn the held weapon is spawned. Nothing without a loadout.
    void SetMultiPlayerWeaponsAvailable(bool spawn);

    // ---- actions ----
    // index >= 0 that weapon; -1 the next one, or the previous one while that action runs.
    // Locked weapons are passed over; with none unlocked nothing changes.
    void PerformAction_SwitchWeapon(int index);
    // A rack offers the weapon: false (with the cartridges added to the reserve) when the
    // character owns it already; true when the swap action started.
    bool StartAction_SwapWeapon(int weaponId, int rackCartridges);
    // Takes the rack's weapon: added when the hands have room (one weapon, or two with a third
    // weapon among them), else in place of the held one, whose cartridges go to the rack.
    void PerformAction_SwapWeapon(RackExchange const& rack);
    bool StartAction_ReceiveWeapon(int weaponId, bool replaceFirst);
    void PerformAction_ReceiveWeapon();
    void PerformAction_GrabCurrentWeapon(int index);
    void PerformAction_DropCurrentWeapon();
    // amount <= 0 fills the magazine from the reserve; else loads up to amount cartridges.
    void PerformAction_Reload(int amount);

private:
    bool ValidType(int type) const;
    bool ThirdWeaponInvolved(int target) const;
    void LockUnlockedThirdWeapons();
    // The first unlocked index from start stepping by step (+1 or -1) with wrap, one lap at
    // most; -1 when none is unlocked.
    int NextUnlocked(int start, int step) const;

    Character& m_c;
};
