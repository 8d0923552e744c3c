/*
 * Public fields stand behind the interfaces that level code calls, so a test sets up a state by
 * writing fields, runs the code, then reads the fields back. The player builds on the character
 * and adds the weapon, grenade and ammo state, while the HUD stands apart and records calls as
 * counters, last values or a list. Setters only store: no value is clamped and no field follows
 * from another.
 */
#pragma once
// Level objects with the character and player sides the level services ask for, and a HUD that
// keeps what it is told: enough to play checkpoints, objectives and music without the
// characters and HUD of the game.
#include "Level/CheckPointPlayer.h"
#include "Level/LevelCharacter.h"
#include "Level/ObjectiveEngine.h"
#include "World/Objects/GameObject.h"

#include <string>
#include <vector>

namespace leveltest {

class TestCharacter : public GameObject, public LevelCharacter {
public:
    TestCharacter(World* world, char const* name, int type = kTypeCharacter) : GameObject(type, nullptr, world)
    {
        // A null name leaves m_name as the base constructor set it.
        if (name)
            m_name = name;
    }
    float GetCurrentHealth() const override { return health; }
    float GetFullHealth() const override { return maxHealth; }
    // Storing 0 here does not touch deathTime, which stays at -1 until a test writes it.
    void SetCurrentHealth(float h) override { health = h; }
    int GetDeathTime() const override { return deathTime; }
    int GetCorpseOrder() const override { return corpseOrder; }
    int GetAwarenessState() const override { return awareness; }

    float health = 100.0f;
    float maxHealth = 100.0f;
    int deathTime = -1;
    int corpseOrder = -1;
    int awareness = 0;
};

class TestPlayer : public TestCharacter, public CheckPointPlayer {
public:
    struct Weapon {
        // Rounds loaded in this weapon; the rounds held in reserve are counted per ammo type in
        // the player's reserve array.
        int ammo = 0;
        int unlocked = 1;
        bool launcher = false;
        int ammoType = 0;
    };
    explicit TestPlayer(World* world) : TestCharacter(world, "player") {}

    int GetCarriedWeaponCount() const override { return static_cast<int>(weapons.size()); }
    // at() throws std::out_of_range for a bad slot, and a negative index becomes a huge one in the
    // cast, so it throws too.
    int GetLoadedRoundsAt(int i) const override { return weapons.at(static_cast<std::size_t>(i)).ammo; }
    void SetLoadedRoundsAt(int i, int a) override { weapons.at(static_cast<std::size_t>(i)).ammo = a; }
    bool IsLauncherAt(int i) const override { return weapons.at(static_cast<std::size_t>(i)).launcher; }
    int GetAmmoTypeAt(int i) const override { return weapons.at(static_cast<std::size_t>(i)).ammoType; }
    int GetWeaponUnlockedAt(int i) const override { return weapons.at(static_cast<std::size_t>(i)).unlocked; }
    void SetWeaponUnlockedAt(int i, int v) override { weapons.at(static_cast<std::size_t>(i)).unlocked = v; }
    // Kept apart from the weapons' own unlocked values: changing one slot does not move this
    // total.
    int GetUnlockedWeaponTotal() const override { return unlockedCount; }
    void SetUnlockedWeaponTotal(int c) override { unlockedCount = c; }
    int GetCurrentWeaponIndex() const override { return currentWeapon; }
    void SetCurrentWeaponIndex(int w) override { currentWeapon = w; }
    void RespawnCurrentWeapon() override { ++weaponSpawns; }
    // The mask keeps the index inside the two counts, so kind 2 lands on 0 and kind 3 on 1.
    int GetGrenadeCount(int k) const override { return grenades[k & 1]; }
    void SetGrenadeCount(int c, int k) override { grenades[k & 1] = c; }
    // Types wrap at eight in the same way: type 9 reads and writes reserve[1].
    int GetReserveAmmo(int t) const override { return reserve[t & 7]; }
    void SetReserveAmmo(int t, int c) override { reserve[t & 7] = c; }
    bool CanUseMelee() const override { return melee; }
    void SetCanUseMelee(bool on) override { melee = on; }

    int Total(int type) const
    {
        // Reserve plus the rounds loaded in weapons of this type: 30 in reserve with 10 and 5
        // loaded gives 45. The type is not masked here, so it must be 0 to 7.
        int total = reserve[type];
        for (Weapon const& w : weapons)
            if (w.ammoType == type)
                total += w.ammo;
        return total;
    }

    std::vector<Weapon> weapons;
    int unlockedCount = 0;
    int currentWeapon = -1;
    int weaponSpawns = 0;
    int grenades[2] = {};
    int reserve[8] = {};
    bool melee = true;
};

class TestHud : public CheckPointHud, public ObjectiveHud {
public:
    void ShowCheckPtHint() override { ++hints; }
    int GetHudElementState(int k) const override { return elements[k]; }
    void SetHudElementState(int k, int v) override { elements[k] = v; }
    float GetLookLimitRange(int l) const override { return range[l]; }
    float GetLookLimitCentre(int l) const override { return centre[l]; }
    void SetLookLimitRange(int l, float v) override { range[l] = v; }
    void SetLookLimitCentre(int l, float v) override { centre[l] = v; }
    void ClearLookLimitRecentre(int l, int blend) override
    {
        // A negative blend clears the flag but keeps the blend time stored earlier; 0 is stored
        // like any other time.
        recentre[l] = false;
        if (blend >= 0)
            blendMs[l] = blend;
    }
    void InitMissionObjectiveDisplay(int o) override { objectiveDisplay = o; }
    void SwitchObjective(Objective* current) override { switched.push_back(current); }
    void UpdateObjectiveIndicator() override { ++indicatorUpdates; }

    int hints = 0;
    int elements[13] = {};
    float range[2] = {};
    float centre[2] = {};
    // Both start true so that a clear shows up as a change.
    bool recentre[2] = {true, true};
    int blendMs[2] = {};
    int objectiveDisplay = -1;
    // Each switch in call order, null included; the pointers are not owned, so the objectives must
    // outlive any use of them here.
    std::vector<Objective*> switched;
    int indicatorUpdates = 0;
};

} // namespace leveltest
