#pragma once
// The in-game HUD: the core the touch controls read and write. Control scripts raise HUD event
// flags (ids 0 to 41) that the HUD consumes once a frame; the screen geometry maps the HUD's
// reference screen (1024 x 768 at tablet resolution, else 960 x 640) onto the viewport; the
// Flash logical box is where the screen's corners lie in the HUD movie.
#include "Hud/Layout/HudClip.h"
#include "Hud/Layout/HudElementTable.h"
#include "Hud/Layout/HudLayoutList.h"
#include "World/GameplayHud.h"

#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Character;
class GameObject;
class HUDEngine;

class Hud : public GameplayHud {
public:
    static constexpr int kEventCount = 42;
    static constexpr int kDesignWidth = 1024;
    static constexpr int kDesignHeight = 600;

    struct Screen {
        bool tabletResolution = false;
        int viewportWidth = kDesignWidth;
        int viewportHeight = kDesignHeight;
        float displayScaleX = 1.0f;
        float displayScaleY = 1.0f;
    };

    // The geometry of the application's current viewport and display scales.
    Hud();
    explicit Hud(Screen const& screen);
    ~Hud() override;

    // Ids outside 0 to 41 come from data (layout scripts, level scripts) and are ignored.
    void SetEvent(int id);
    bool DetectEvent(int id, bool consume);
    void ClearEvents();

    // Grenades near the player (conditions of the control scripts); the HUD that tracks
    // grenades answers them.
    virtual bool HasGrenadeInProximity() const { return false; }
    virtual bool HasFragGrenadeInProximity() const { return false; }
    virtual bool HasFlashGrenadeInProximity() const { return false; }

    // A world point on the logical screen (the scene's camera projection); false when the HUD
    // has no view yet.
    virtual bool ProjectToScreen(lumora::core::vector3df const& world, lumora::core::vector2d<float>& screen) const
    {
        (void)world;
        (void)screen;
        return false;
    }
    // The icon a clickable control shows for a usable object (weapon racks: the weapon of the
    // first button; grenade racks: their icon value); -1 for an object without one.
    virtual int ClickableIconIndex(GameObject const* object) const
    {
        (void)object;
        return -1;
    }
    // A string of the "str_Menu" table by name; false when it has none.
    virtual bool FindMenuString(char const* name, std::string& out) const;
    // The world's time scale (1 at normal speed, lower in slow motion).
    virtual float WorldTimeScale() const { return 1.0f; }

    // Where the controls find their clips; null leaves every control without a clip.
    void SetClipSource(HudClipSource* source) { m_clipSource = source; }
    HudClipSource* GetClipSource() const { return m_clipSource; }
    // The menus show on a second display: controls use their dual-screen forms.
    bool m_dualScreen = false;
    // A second display is attached (the HUD does not shake there).
    bool m_externalDisplay = false;

    int m_referenceWidth = 960;
    int m_referenceHeight = 640;
    float m_scaleFactorX = 1.0f;
    float m_scaleFactorY = 1.0f;
    float m_displayScaledFactorX = 1.0f;
    float m_displayScaledFactorY = 1.0f;
    float m_referenceToDesignX = 1.0f;
    float m_referenceToDesignY = 1.0f;
    float m_displayScaleX = 1.0f;
    float m_displayScaleY = 1.0f;
    // left, top, right, bottom
    float m_flashLogicalBox[4] = {0, 0, 0, 0};
    int m_hudMovieId = -1;
    int m_inGameMenuMovieId = -1;

    // Layouts. The list is the layout list resource; the engine holds the live layout's tree.
    bool LoadLayoutList(std::string_view bytes) { return m_layouts.Parse(bytes); }
    HudLayoutList const& GetLayouts() const { return m_layouts; }
    void SetEngine(std::unique_ptr<HUDEngine> engine);
    HUDEngine* GetEngine() const { return m_engine.get(); }
    int GetCurrentLayoutIndex() const { return m_currentLayout; }
    // Switches to the scheme's layout of the hand, keeping element states and the player's
    // arrangement of that layout; false without an engine or a layout list.
    bool ChangeHUD(int layout, bool leftHanded);
    // Binds the element table to the live layout, applies its states and the saved arrangement.
    void InitHUDControls();
    void RemoveHUD();

    // The element table; the base keeps its bits for the world's queries.
    void ActivateElement(int id) override;
    void DesactivateElement(int id) override;
    void StartBlink(int id, bool optional) { m_elements.StartBlink(id, optional); }
    void StopBlink(int id) { m_elements.StopBlink(id); }
    void SetHudElementState(int id, int state);
    int GetHudElementState(int id) const { return m_elements.GetState(id); }
    HudElementTable& GetElements() { return m_elements; }

    // The player's arrangement of the live layout, in the save folder (ending with a separator;
    // empty: the settings').
    std::string GetCustomHudsFile() const;
    bool SaveHUDPositions();
    bool SetHUDPositions();
    void ResetHUDPositions();
    std::string m_saveFolder;

    // The player the controls drive.
    void AttachCharacter(Character* character) { m_character = character; }
    Character* GetAttachedCharacter() const { return m_character; }
    // The movement stick's axis values; (0, 0) without the stick.
    lumora::core::vector2d<float> GetMoveJoystickValue() const;
    // Off: the character's movement stops and the stick is ignored.
    void ActivateJoystick(bool on);
    // The movement stick moves the attached character.
    void UpdateMovementControls(int ms);
    bool m_joystickActive = true;
    bool m_invertMoveX = false;
    bool m_invertMoveZ = false;
    float m_previousMoveMagnitude = 0.0f;

private:
    void ComputeScreenGeometry(Screen const& screen);
    int CurrentResource() const { return m_layouts.GetResource(m_currentLayout); }

    std::unique_ptr<HUDEngine> m_engine;
    HudLayoutList m_layouts;
    HudElementTable m_elements;
    int m_currentLayout = 0;
    Character* m_character = nullptr;

    std::array<std::uint8_t, kEventCount> m_events{};
    HudClipSource* m_clipSource = nullptr;
};
