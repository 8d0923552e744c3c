#pragma once
// A state whose animations depend on the weapon held: the main and crouched tables hold one
// entry per weapon class (class c at c, its grip variant at c + 32), and each class has its own
// table of animations played by the weapon's 3D object.
#include "World/States/GameObjectState.h"

#include <string>
#include <vector>

class CharacterWeaponState : public GameObjectState {
public:
    static constexpr int kClasses = 32;
    static constexpr int kEntries = 2 * kClasses;

    // A weapon as the sorting sees it: its class (0-31) and the text its animations' names hold.
    struct WeaponKey {
        int weaponClass;
        std::string pattern;
    };

    using GameObjectState::GameObjectState;

    // A weapon's class (0-31) as its record gives it; -1 for anything else.
    static int ClassOf(GameObject const* weapon);
    // The main and crouched names sorted into the weapon classes of the character's weapons (the
    // object's own, or the first-person arms' owner's); the weapon animation resolved on each
    // weapon into its class's table.
    void ResolveAnims(GameObject& object) override;

    bool HasWeaponAnim() const { return !Data().extraAnims.empty() && !Data().extraAnims[0].empty(); }
    // With grip, the class's grip entry when there is one; else the class's entry.
    int GetAnimIdFromWeapon(int weaponClass, bool grip) const;
    int GetSecAnimIdFromWeapon(int weaponClass) const;
    int GetWeaponAnimIdFromWeapon(int weaponClass) const;

    // The names placed by weapon: of the names holding a weapon's pattern, the shortest with
    // "grip" goes to class + 32 and the shortest without to the class (the first of equal
    // lengths wins); entries no weapon claims stay -1.
    static void SortByWeaponIds(std::vector<WeaponKey> const& weapons, GameObjectStateAnimId::AnimNames const& names,
                                GameObjectStateAnimId::AnimNames& sorted);
    static void AddSortedWeapon(WeaponKey const& weapon, GameObjectStateAnimId::AnimNames const& names,
                                GameObjectStateAnimId::AnimNames& sorted);

    GameObjectStateAnimId m_weaponAnims[kClasses];
};
