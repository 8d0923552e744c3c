#pragma once
// Which HUD elements and buttons a situation offers: walking (normal), manning a turret, riding
// a vehicle, flying the gunship, a cutscene, and the multiplayer warm-up before a match starts.
// Each switches a fixed set of the element table's rows and named controls of the live layout;
// a control the layout lacks is skipped.
#include <array>

class HUDControl;
class HUDEngine;
class HudElementTable;

class HudDisplayModes {
public:
    HudDisplayModes(HUDEngine const& engine, HudElementTable& elements) : m_engine(engine), m_elements(elements) {}

    void ActivateNormalDisplay(bool airStrikesOffered);
    void ActivateTurretDisplay(bool airStrikesOffered);
    void ActivateVehicleDisplay(bool airStrikesOffered);
    void ActivateAC130Display();
    // Gives the radar back only when the gunship display was on.
    void DeactivateAC130Display();
    void ActivateHeatDisplay();
    void DeactivateHeatDisplay();

    // The element side of a cutscene's start and end.
    void StartCutsceneControls();
    void EndCutsceneControls(bool followsObject, bool onTurret);

    // Entering remembers which elements were active; entering again keeps the first memory.
    void SetControlForWarmUp(bool warmUp);

    // The string id of the start objective of a match; -1 for a mode without one.
    static int StartObjectiveString(bool hostAlone, int gameMode, int team, bool vip);

    bool m_crouchInVehicle = false;
    bool m_grenadesInVehicle = true;
    bool m_radarAllowed = true;
    bool m_ac130 = false;
    bool m_warmUp = false;

private:
    HUDControl* Find(char const* name) const;
    void SetElements(std::initializer_list<int> ids, bool on);
    void ShowOnly(char const* name, bool active, bool visible);
    void AirStrikeSelector(bool airStrikesOffered, bool normal);
    void WeaponSelectorMapping(bool on);
    // The selector's movie draws the turret's own panel while this is set.
    void SelectorTurretMode(bool on);
    void GunAmmo(bool on);

    HUDEngine const& m_engine;
    HudElementTable& m_elements;
    std::array<bool, 13> m_rememberedActive{};
};
