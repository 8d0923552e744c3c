#pragma once
// A place that offers weapons for a swap: a rack whose HUD buttons show the weapons it holds
// (type 2), or a single weapon dropped on the ground (type 4). Each button has an icon frame, a
// weapon id and the cartridges that come with its weapon; the next frame after a weapon's icon
// is its empty variant.
#include "World/Objects/GameObject.h"

#include <vector>

class GameplayHud;
class Weapon;

class WeaponRack : public GameObject {
public:
    static constexpr int kButtonSpacing = 80;

    WeaponRack(int type, GameObject* owner, World* world) : GameObject(type, owner, world) {}
    // The world's object loader makes racks of type 2 and 4 records.
    static void RegisterObjectMaker();
    // Dead soldiers' gifts come from the racks: installs the characters' way to find one.
    static void OfferGifts();

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    // Every button gets its first cartridges back; the rack has no user.
    void Respawn() override;
    // A pick-up the rack placed goes with it.
    void Unspawn(bool keepState) override;
    // 295: the buttons on (shown when the rack is active); 296: off, the HUD's buttons gone;
    // 297: an object of the user type placed at the rack, its user.
    int ProcessScriptInstruction(int opcode, int arg) override;
    // 262: the player has the weapon of the first button unlocked.
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    static constexpr std::uint32_t kButtonsOn = 1u << 24;
    // The HUD shows a button per weapon of an active rack, 80 pixels apart about the screen's
    // middle; the update moves them for the present viewport.
    void DisplayButtons(GameplayHud& hud) const;
    void UpdateButtons(GameplayHud& hud) const;

    int ButtonCount() const { return static_cast<int>(m_buttonFrames.size()); }
    int GetWeaponIdFromButton(int button) const;
    int GetWeaponFrameFromButton(int button) const;
    int GetButtonAmmo(int button) const;
    void SetAmmoFromSwapWeapon(int ammo);
    bool IsEmpty() const;
    // Horizontal centres of the buttons on a screen of that width, 80 pixels apart.
    std::vector<int> ButtonPositions(int screenWidth) const;
    // A character gives up left (none: nullptr) with leftAmmo cartridges and takes taken from
    // the rack; keep says the left weapon stays with the character. Answers the cartridges that
    // come with the taken weapon. A dropped weapon unspawns and leaves the given-up weapon's
    // pick-up in its place; the buttons of a rack showing them are refreshed.
    int SwitchButtonFromWeapons(Weapon const* left, Weapon const* taken, int leftAmmo, bool keep);
    // The free pooled pick-up of the weapon for a team (team 0: its own pick-up type, any other
    // team its other one); none without weapon, type or free object.
    static WeaponRack* GetSpawnableWeaponRack(World* world, Weapon const* weapon, int team);

    int m_userObjectType = -1;
    std::vector<int> m_ammo, m_initialAmmo;
    std::vector<int> m_buttonFrames, m_buttonWeaponIds;

private:
    // The first button showing the frame, -1 when none.
    int ButtonWithFrame(int frame) const;
    // The swap on a rack's buttons: what the given-up weapon goes onto and what the taken
    // one leaves; answers the cartridges that come with the taken weapon.
    int ExchangeOnButtons(int leftId, int leftFrame, int takenId, int takenFrame, int leftAmmo, bool keep);
    // Button j now offers the weapon and cartridges given; answers what it held.
    int Exchange(int j, int weaponId, int frame, int ammo);
};
