#pragma once
// The in-game HUD: the core the touch controls read and write. Control scripts raise HUD event
// flags (ids 0 to 41) that the HUD consumes once a frame; the screen geometry maps the HUD's
// reference screen (1024 x 768 at tablet resolution, else 960 x 640) onto the viewport; the
// Flash logical box is where the screen's corners lie in the HUD movie.
#include "Hud/Aim/HudAutoAim.h"
#include "Hud/Aim/HudCamera.h"
#include "Hud/Aim/HudShotResolver.h"
#include "Hud/Aim/HudTriggerShot.h"
#include "Hud/Controls/ProgressBar.h"
#include "Hud/Layout/HudClip.h"
#include "Hud/Layout/HudElementTable.h"
#include "Hud/Layout/HudLayoutList.h"
#include "Hud/Widgets/HudDamageDirections.h"
#include "Hud/Widgets/HudDamageOverlays.h"
#include "Hud/Widgets/HudGrenadeSlots.h"
#include "Hud/Widgets/HudKillChains.h"
#include "Hud/Widgets/HudMatchMarkers.h"
#include "Hud/Widgets/HudMessageClip.h"
#include "Hud/Widgets/HudMessageQueues.h"
#include "Hud/Widgets/HudObjectiveChecklist.h"
#include "Hud/Widgets/HudQte.h"
#include "Hud/Widgets/HudOverlayTimers.h"
#include "Hud/Widgets/HudRadar.h"
#include "Hud/Widgets/HudTimer.h"
#include "Level/CheckPointPlayer.h"
#include "Level/ObjectiveEngine.h"
#include "World/GameplayHud.h"

#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AccelerometerBase;
class Character;
class ClickableObject;
class DraggableSWF;
class GameObject;
class GyroscopeBase;
class GameSettings;
class HUDEngine;
class HudCharacterJudge;
class HudDisplayModes;
class HudTargetView;
class MenuAmmos;
class MenuBase;
class ProgressBarSWF;
class MatchBombRules;
class MenuDialog;
class MenuDisplayName;
class MenuHUD;
class MenuManager;
class MenuMultiMessage;
class MenuTrophy;
class WorldMatchWorld;
class WorldSynchronizer;
class ObjectiveEngine;
class ReticleWeapon;
class Weapon;

// The HUD's movies by name, and the drag direction of a swipe to the left (the next item).
inline constexpr char const* kHudScreen = "menu_newHUD";
inline constexpr char const* kInGameMenu = "menu_IGM";
inline constexpr char const* kProgressScreen = "menu_ProgressBar";
inline constexpr int kSwipeLeft = 6;

class Hud : public GameplayHud, public CheckPointHud, public ObjectiveHud {
public:
    using Vec = HUDControl::Vec;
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

    // The layout list resource (the tablet list, 11206, belongs to a resolution the
    // application does not report).
    static constexpr int kLayoutListResource = 11205;

    // The geometry of the application's current viewport and display scales, and the layout
    // list resource.
    Hud();
    explicit Hud(Screen const& screen);
    ~Hud() override;

    // Ids outside 0 to 41 come from data (layout scripts, level scripts) and are ignored.
    void SetEvent(int id);
    bool DetectEvent(int id, bool consume);
    // The first pending of count events from first on, consumed, as an offset (-1: none).
    int FirstEvent(int first, int count);
    void ClearEvents();

    // Grenades near the player (conditions of the control scripts); the HUD that tracks
    // grenades answers them.
    bool HasGrenadeInProximity() const override { return m_grenades.GetCount() > 0; }
    virtual bool HasFragGrenadeInProximity() const;
    virtual bool HasFlashGrenadeInProximity() const;
    // A live grenade near the player (the grenade tells the HUD while it is in range): not the
    // player's own, nor while he mans a turret; the throw-back button shows for one within
    // reach. True when it is new.
    bool AddGrenadeInProximity(GameObject* grenade) override;
    void RemoveGrenadeInProximity(GameObject const* grenade) { m_grenades.Remove(grenade); }
    // Each frame: grenades gone, exploded or out of range are forgotten.
    void UpdateGrenadesInProximity(int ms);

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
    virtual int ClickableIconIndex(GameObject const* object) const;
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
    void SetEngine(std::unique_ptr<HUDEngine> engine);
    HUDEngine* GetEngine() const { return m_engine.get(); }
    int GetCurrentLayoutIndex() const { return m_currentLayout; }
    // Switches to the scheme's layout of the hand, keeping element states and the player's
    // arrangement of that layout, and puts the situation's display on it again (a turret's heat
    // gauge, the gunship's or a vehicle's display, a grenade held ready); false without an
    // engine or a layout list.
    bool ChangeHUD(int layout, bool leftHanded);
    // The situations' switches over the live layout; null without an engine.
    HudDisplayModes* GetDisplayModes();
    // The gunship's display on the live layout (nothing without one).
    void ActivateAC130Display() override;
    // A vehicle's display, and whether it offers crouching (switch 0) and grenades (switch 1);
    // both are kept with the live layout's display modes.
    void ActivateVehicleDisplay() override;
    void ActivateTurretDisplay() override;
    void ActivateNormalDisplay() override;
    // The match's warm-up: the flag the HUD's steps read, and the display modes switch the
    // moving, shooting and kill-chain controls off (and back on as they were).
    void SetControlForWarmUp(bool on) override;
    // Warm-up while the match's clock stands above its length (its first seconds) and once it
    // is finished.
    bool MatchWarmUpWanted() const;
    // A new world: the walking display, the vehicle switches, the radar and the fire button as
    // at the start; no look limits nor markers over turrets.
    void ResetHudNewWord() override;
    // The world's level offers air strikes (a level script put up their selector).
    bool AirStrikesOffered() const;
    void SetVehicleDisplaySwitch(int which, bool on) override;
    // Binds the element table to the live layout, applies its states and the saved arrangement.
    void InitHUDControls();
    void RemoveHUD();

    // The element table; the base keeps its bits for the world's queries.
    void ActivateElement(int id) override;
    void DesactivateElement(int id) override;
    void StartBlink(int id, bool optional) override { m_elements.StartBlink(id, optional); }
    void StopBlink(int id) override { m_elements.StopBlink(id); }
    // The named control's forms (a control the layout lacks is skipped).
    void StartBlink(char const* name, bool optional) override;
    void StopBlink(char const* name) override;
    void ActivateButton(char const* name, bool visible) override;
    void DesactivateButton(char const* name, bool visible) override;
    void MakeDisappearButton(char const* name) override;
    void AnimateElement(char const* name, int anim, bool flag) override;
    static void ActivateButton(HUDControl& button, bool visible);
    static void DesactivateButton(HUDControl& button, bool visible);
    void SetHudElementState(int id, int state) override;
    int GetHudElementState(int id) const override { return m_elements.GetState(id); }
    HudElementTable& GetElements() { return m_elements; }

    // The player's arrangement of the live layout, in the save folder (ending with a separator;
    // empty: the settings').
    std::string GetCustomHudsFile() const;
    bool SaveHUDPositions();
    bool SetHUDPositions();
    void ResetHUDPositions();
    std::string m_saveFolder;

    // ---- the layout editor, the whole HUD on and off, the sensitivities (HudCustomMode.cpp) ----
    // The layout editor: customisable controls show, move under one finger and scale under two
    // even while inactive or hidden; their scripts raise no event meanwhile.
    void SetCustomMode(bool on);
    // The fixed set of controls the player may move (some only in some layouts) follow the
    // editor; the others stay put.
    void SetHUDControlsCustomizable(bool on);
    // The HUD holds the screen: not in the in-game menu, and no menu or only its own screen on
    // top of the current movie.
    bool IsHudElementOnTop() const;
    // The fingers on the controls are let go: each touch is ignored until it ends (death, a
    // failed mission).
    void ReleaseAllControls() override;
    bool IsInGameMenuOnTop() const override;
    // Element id active again, without its touch and with its scripts from their start.
    void ResetElement(int id);
    // Elements 0 to 12 on or off together.
    void ActivateHud();
    void DeactivateHud();
    bool IsHudActive() const { return m_hudActive; }
    // The live layout built again (the display changed).
    void ReloadHudData() override;
    // The camera sticks' sensitivity (1 = the settings' 100) and the gyroscope's factor; the
    // settings' sliders reach them while a HUD lives.
    void SetThumbstickCameraSensitivityScale(float scale);
    float GetThumbstickCameraSensitivityScale() const;
    void SetGyroSensitivityFactor(float factor) { m_gyroSensitivityFactor = factor; }
    float GetGyroSensitivityFactor() const { return m_gyroSensitivityFactor; }
    // The movement stick is touched.
    bool IsThumbstickDown() const;
    // The finger that began a sprint does not go on sprinting (entering the iron sight).
    void IgnoreCurrentSprintTouch() override;
    bool IgnoringCurrentSprintTouch() const;
    void SetCrouchAnim(bool crouched) override;
    // The interaction button is offered (the name tags show its icon meanwhile).
    bool IsClickableIconActive() const;
    // The cover button belongs to the character's own cover state: nothing to do here.
    void ActivateCoverButton(bool) {}
    void DeactivateCoverButton() {}
    bool m_hudActive = true;
    float m_gyroSensitivityFactor = 1.0f;
    GameSettings* m_sensitivitySettings = nullptr;
    GameSettings* m_schemeSettings = nullptr;

    // The player the controls drive.
    void AttachCharacter(Character* character) { m_character = character; }
    Character* GetAttachedCharacter() const { return m_character; }
    // The movement stick's axis values; (0, 0) without the stick.
    lumora::core::vector2d<float> GetMoveJoystickValue() const;
    // Off: the character's movement stops and the stick is ignored.
    void ActivateJoystick(bool on) override;
    // The movement stick moves the attached character.
    void UpdateMovementControls(int ms);
    // In cover, the stick pushed towards the cover's front counts the exit-cover timer down.
    void UpdateExitCoverPush(int ms, lumora::core::vector3df const& move);
    bool m_joystickActive = true;
    bool m_invertMoveX = false;
    bool m_invertMoveZ = false;
    void SetMovementSwitch(int which, bool on) override;
    float m_previousMoveMagnitude = 0.0f;
    // The sound event reset each time the player starts moving from standing.
    static constexpr int kMoveStartSoundEvent = 6788;

    // At respawn and checkpoint reload: no alert, no quick-time target, no timer in single
    // player, an empty radar, no perk icon, movement not inverted.
    void ResetHud() override;
    // Around a checkpoint reload: no blip, touch, event, lock or hint survives it; the
    // checkpoint screen shows over the menus meanwhile.
    void StartReloadCheckpoint() override;
    void EndReloadCheckpoint() override;

    // ---- level load stages and the frame ----
    void QuickLoadBeforeWorld(bool multiplayer) override;
    void LoadBeforeWorld(bool multiplayer) override;
    // Pops the in-game movie's loading screen when it is on top.
    void HideLoading() override;
    // Another level loads over this HUD: its progress bar stops, its messages and menus go.
    void StopLoading() override;
    // The mission's end: its screen of the in-game movie goes on top.
    void PushMissionEndScreen(char const* screen, std::map<std::string, std::string> const& labels) override;
    void LoadAfterWorld(World& world) override;
    void WorldUnloaded() override;
    // ---- loading and intro screens (HudLoading.cpp) ----
    // The loading screen's texts (the briefing, or the match's mode and limits) and its
    // button's label; the screen goes on top of the in-game movie.
    void PushLoadingScreen(LoadingTexts const& texts, bool multiplayer) override;
    void PushLoadingSectionScreen() override;
    void SetLocationInfos(LoadingTexts const& texts) override;
    void ShowCheckpointNoFadeIn() override;
    void HideScreen(char const* name) override;
    void HideScreensBut(char const* name) override;
    bool IsLoadingScreenVisible() const override;
    // Loading is done: the loading screen's button turns into the start of the level.
    void AllowStartNextLevel() override;
    bool HasIntroScreen() const override;
    bool IsIntroScreenVisible() const override;
    void ShowIntroScreen(bool show) override;
    void ShowHudScreens(bool newHud, bool alwaysVisible) override;
    // The level's intro, "menu_MissionStart", when the load found it (single player).
    MenuBase* IntroScreen() const;
    bool m_hasIntroScreen = false;
    // The checkpoint screen this HUD pushed for a reload, taken off when it ends.
    MenuBase* m_reloadCheckpointScreen = nullptr;
    void Update(int ms) override;
    void Render() override;
    bool IsInCutscene() const override;
    bool IsFireHeld() const override { return m_fireNow; }
    // The overlay screens live in this manager's movies; null leaves the HUD without them.
    // Without a clip source of its own the HUD's controls take their clips from the HUD
    // movie's screen "menu_newHUD", which shows while no in-game menu is up.
    void SetMenuManager(MenuManager* menus) { m_menus = menus; }
    void SetInInGameMenu(bool on) override;
    // The overlays' glyphs rasterised before play: their glyph fields show their glyph sets for
    // the preload and get their texts back afterwards, as does the ammunition count.
    void PreloadGameplayGlyphs() override;
    MenuManager* GetMenuManager() const { return m_menus; }
    // The objectives whose protected target the target health bar follows (null: the level's
    // gameplay state's).
    void SetObjectiveEngine(ObjectiveEngine* objectives) { m_objectives = objectives; }
    // The current objective's protected target, or null.
    virtual GameObject* ObjectiveBarTarget() const;
    bool m_multiplayer = false;
    // The level's intro screen shows; frames counted since it went.
    bool m_introScreenShowing = false;
    int m_framesSinceIntro = 0;
    // The world skips its cutscene (event 31).
    void RequestCutsceneSkip();
    // ---- pause and cutscenes (HudPause.cpp) ----
    // The game stands: the player lets go of the trigger, the overlays pause and, with the
    // menu, the in-game menu comes up over the background (the sounds paused when asked).
    void Pause(bool showMenu, bool pauseSounds) override;
    // The game goes on: the in-game menu goes (down to the cutscene's bars in a cutscene) and
    // the overlays and, with resumeAll, the sounds come back.
    void UnPause(bool resumeAll) override;
    // The cutscene's bars over the HUD, with the skip button when asked; the buttons a cutscene
    // has no use for go, and come back at its end.
    void OnStartCutscene(bool showSkip) override;
    void OnEndCutscene() override;
    // "menu_fail" with the reason's text in its "lblReason".
    void PushFailMenu(int reasonTextId) override;
    // The gameplay state's paused flag (kept here without a gameplay state).
    virtual void SetGamePaused(bool paused);
    bool m_gamePaused = false;
    // Frames until the pause's sound plays (-1: none due).
    int m_pauseSoundCountdown = -1;
    static constexpr int kPauseSound = 658;
    static constexpr int kAirStrikeRecoveredSound = 659;
    // Once a frame: the application's pending pause request, the pause's sound.
    void UpdatePause();
    float m_cameraSpeedFactor = 0.13f;
    int m_frameTime = 0;
    int m_warningTimer = -1;
    // 0 none, 1 out of ammunition, 2 low health, 3 timed warning.
    int m_alertState = 0;
    HudTimer m_timer;
    // The level's countdown (a match's clock in one); starting it hides the nuke icon.
    void StartTimer(int ms) override;
    void StopTimer() override { m_timer.Stop(); }
    void PauseTimer(bool on) override { m_timer.Pause(on); }
    void SetTimerDisplaySwitch(bool on) override { m_timer.SetDisplayed(on); }
    int GetTimerValue() const override { return m_timer.GetValue(); }
    // The air strike's selector waits out its recovery (unusable meanwhile); once it has run
    // the selector is offered again with a grenade for it.
    void SetAirStrikeRecoveryTimer() override;
    void RecoverAirStrike();
    HudRadar m_radar;
    // Off while the gunship display is up.
    bool m_radarAllowed = true;
    // Blip i's clip inside the radar's clip; twips per radar unit until a layout is saved or
    // read back, then the size of the radar's dots area as the player left it.
    static std::string RadarClipName(int blip);
    static constexpr float kRadarScale = 1600.0f;
    float m_radarScaleX = kRadarScale, m_radarScaleY = kRadarScale;
    void MeasureRadarDots();
    void RememberRadarGeometry();
    // The compass ring's frame for the player's heading (radians): whole degrees in 0 to 360.
    static int CompassFrame(float heading);
    // Last values sent to the clips: a method runs only when its arguments change.
    int m_lastObjectiveHealth = -1;
    int m_lastMagazine = -1, m_lastReserve = -1;
    int m_lastPowerAmmo = -1;  // told with the ammunition pair
    int m_lastWeapon = -1, m_lastNextWeapon = -1;
    int m_lastGrenades = -1, m_lastExtraGrenades = -1;
    int m_lastGrenadeKind = -1;  // the kind "grenade_sel" shows
    // The armour gauge (single player): the last percentage shown (-1: none yet, so the first
    // frame sends it), and whether its full animation has played (a layout change replays it).
    int m_lastArmorPercent = -1;
    bool m_armorFull = false;
    // The player's armour: its kind (1 to 3, 0 none), percentage (negative while the next one
    // comes), and the counts of all armours and of store items 3, 4 and 5; false without a
    // profile.
    struct ArmorState {
        int type = 0, percent = 0, total = 0;
        int counts[3] = {0, 0, 0};
    };
    virtual bool PlayerArmor(ArmorState& armor) const;
    // The detonator a level script armed (the "perk" button fires it); -1 none.
    void ActivateDetonator(int id) override;
    void DeactivateDetonator();
    int m_detonatorId = -1;
    static constexpr int kDetonatorFrame = 16;
    // The match's perk icon: the armory preset's first skill once the player has its match
    // loadout, the detonator (frame 16) while a placed explosive of the player stands.
    struct PerkIcon {
        int frame = -1;
        bool on = false;
    };
    PerkIcon CurrentPerkIcon() const;
    void RenderPerkIcon();
    static constexpr int kDetonatorPerkMetatype = 87;
    // The player holds its match loadout; the first skill of its armory preset (-1 none); a
    // placed explosive of the player stands.
    virtual bool HasMatchLoadout() const;
    virtual int ArmorySkill() const;
    virtual bool HoldsDetonatorPerk() const;
    // The match's icons: the perk privilege (on the message overlay) and the nuke (on the timer).
    void SetPerkPrivilegeIconVisible(bool visible);
    void SetNukeIconVisible(bool visible);

    // A timed warning in the shared alert control; hiding it leaves another kind of alert alone.
    void ShowWarningMessage(bool show, int textId, int durationMs) override;
    // The mission's checklist (the in-game menu's labels, when it has them).
    void SetMissionObjectives(std::vector<std::int32_t> const& ids) override;
    // Every label hidden and unticked (a match starts).
    void ClearMissionObjectiveDisplay() override;
    HudObjectiveChecklist& GetChecklist() { return m_checklist; }
    // The world's objectives (the gameplay state's when none was given).
    ObjectiveEngine* GetObjectives() const;
    // A pickup shown by the ammunition overlay.
    void ShowAmmos(int kind, int amount) override;
    // An unlocked trophy's pop-up (its picture and text); once the HUD has its overlays, the
    // settings' trophy unlocks come here.
    void ShowTrophy(int picture, int textId);
    // The in-game movie's overlay screens; null without them.
    MenuTrophy* GetTrophyOverlay() const;
    MenuAmmos* GetAmmoOverlay() const;
    MenuDialog* GetDialogOverlay() const;
    MenuHUD* GetHintOverlay() const;
    // Tutorial hints and the checkpoint notice (single player).
    void ShowHint(int stringId) override;
    void HideHint() override;
    void ShowCheckPtHint() override;
    void HideCheckPtHint() override;
    // The new current objective: its checklist label shown and the one it completes ticked,
    // its title and description on the hint overlay, its sound.
    void SwitchObjective(Objective* current) override;
    // The current objective's marker (generic tag 0 of the name tags) while objectives show.
    void UpdateObjectiveIndicator() override;
    void ShowObjectives(bool show) override;
    // Markers over a manned turret (the name tags' flag; a new world clears it).
    void ForceShowObjectivesInTurretMode(bool on) override;
    Objective* GetCurrentObjective() const { return m_currentObjective; }

    // ---- the single-player progress bar ("topHealthBar" of the screen "menu_ProgressBar") ----
    // Level scripts time a task with it; a caption of the string tables goes with it.
    void StartProgressBar(int durationMs) override;
    void SetProgressBarInfo(int textId) override;
    void ShowProgressBar(bool show) override;
    void StopProgressBar() override;
    void PauseProgressBar(bool pause) override;
    // Its percentage; 0 without the bar.
    float GetProgressBar() const;
    ProgressBarSWF* GetProgressBarSWF() const { return m_progressBar.get(); }
    // The clock the bar reads (the engine timer's by default); set before the level loads.
    void SetProgressClock(std::function<std::uint32_t()> clock) { m_progressClock = std::move(clock); }
    // Radio dialog from level scripts (single player).
    void SetDialogFace(int face) override;
    void StartDialog(int textId) override;
    void StopDialog() override;
    HudKillChains& GetKillChains() { return m_killChains; }

    // ---- the HUD movie's logical box ----
    // Measures the screen in the HUD movie's logical coordinates while screen changes are
    // counted down (or before the first measure) and, when it changed, resizes the control
    // tree to keep the layout's proportions.
    void UpdateFlashLogicalBondingBox();
    // Forgets the box, then measures it again.
    void RefreshFlashLogicalBondingBox();
    // The screen's corners in the HUD movie's logical coordinates (left, top, right, bottom),
    // the in-game movie's without one; false without a movie to ask.
    virtual bool MeasureFlashLogicalBox(float box[4]) const;
    // Frames during which the box is measured again after a screen change.
    int m_screenChangeCountdown = 0;

    // ---- match messages ----
    // An earned kill chain's announcement.
    void StartMessageKillchain(int textId, int image, int soundEvent);
    // The kill feed: the killer and victim in their colours, the icon of the death cause (the
    // killer's weapon for other causes; nothing for a killer without one).
    void StartKillMessage(Character const& killer, Character const& victim, int deathCause) override;
    // Kill chains earned by the streak, each announced.
    void CheckNewKillchain(int streak, HudKillChains::Match const& match);
    // Once a frame in a match: a changed kill streak of the attached player's statistics.
    void ReadKillStreakMP();
    HudKillChains::Match KillChainMatch(int streak) const;
    // A kill chain of the kind given to the player (bought, or the first spawn's stored ones),
    // by the match's rules at his present streak; false when none was added.
    bool AddKillchain(int kind, bool restore, bool onlyIfStored);
    void ClearMessages();
    // The match's messages go (the lobby, the match started again).
    void ClearMatchMessages() override { ClearMessages(); }
    // A message to the player with its announcer sound, on the game events' line.
    void StartMessagePlayer(int textId, int sound) override;
    // The match's message overlay of a loaded movie ("MultiMessages"); null without one (the
    // layout's clip of that name then shows the lines).
    MenuMultiMessage* GetMultiMessage() const;
    // The overlay's movie frees a line or takes the next message of a queue.
    void SetIGMMessageAvailable(int queue);
    void SetIGMMessageReady(int queue);
    void ShowMPHostChanged(char const* text);
    // The match's opening: the game mode's name, the team and the objective's text on the
    // overlay, then the mode's start sound.
    void ShowMPStartGameObjective(int textId);
    static char const* MatchModeName(int mode, bool hostAlone);
    // The player spawns in a match (first time or again): the damage overlays back, the match's
    // objective announced unless the match is over.
    void FirstSpawnMP();
    // The match's objective text on the objective overlay (empty: its animation stops); the
    // damage overlays hidden as a match starts.
    void SetObjectiveText(char const* text) override;
    void HideDamageOverlay() override;
    // The statistics button's toggle brings the statistics screen up and takes it away again
    // (not over the armory).
    void UpdateMPStatsButton();
    // The killer's kill signature on the death screen (its text filled with the killer's name,
    // background, picture and rank) and its sound unless kill sounds are muted.
    void StartKillSignature(int text, int background, int sound, int picture, Character const* killer) override;
    void SetKillSignatureVisible(bool visible) override;
    // The rank of the match's player of that name (0 when none).
    int MatchPlayerRank(char const* name) const;
    // The string id announcing the mode's objective to this side (-1: none).
    static int StartObjectiveTextId(int mode, bool hostAlone, int team, bool vip);
    // The lobby's host changed: this device's own notice, or the new host's name.
    void ShowHostMessage(bool thisDeviceHosts, char const* hostName) override;
    // A sound of the HUD: no place, no loop, full volume.
    static void PlayHudSound(int id);
    // A shown message's sound, sound event and music.
    void PlayMessageSounds(InGameMessage const& message);
    void ShowKillStreakRestored(int textId, int kind, bool olderMatch) override;
    HudMessageQueues& GetMessages() { return m_messages; }
    // A player's name colour: the match's colour text for him (his own, a team mate's or
    // another's), white outside a match.
    virtual char const* PlayerNameColour(Character const& character) const;
    // ---- the match statistics' rewards (the rewards line) and game events (the events line) ----
    // Experience for an action: its text and the signed amount; an action 10 award is shown at
    // once.
    void StartXPMessage(int textId, int xp, int action) override;
    // The rank's title in the new-rank text, the rank as the picture.
    void StartNewRankMessage(int textId, int rank) override;
    // The challenge's text, the tier's condition with its target, and the experience paid.
    void StartChallengeCompletedMessage(int xp, int challenge, int tier) override;
    // The event's text naming the player in his colour, and its sound event.
    void StartGameEventMessage(Character const* character, int textId, int soundEvent) override;
    // A player's name as the match knows it (his own name outside one; empty without him).
    std::string MatchPlayerName(Character const* character) const;
    // The text language (names are shortened in some).
    int m_textLanguage = 0;

    // ---- name tags and lock-on markers (the HUD movie's "ALLIESNAME") ----
    MenuDisplayName* GetNameTags() const;
    // The name tags of the current world again (its characters, the player attached).
    void ReInitDisplayNames() override;
    // Every shown name is written again (a player's rank changed).
    void ForceRefreshTags() override;
    void SetLockOnTag(GameObject* target);
    void ClearLockOnTag();
    // Tags show outside cutscenes.
    virtual bool NameTagsAllowed() const { return !IsInCutscene(); }
    // Where the reticle aims, in viewport pixels.
    Vec GetAbsPixelsPositionForReticle() const { return AimCentre(); }
    // HUD units to viewport pixels: the inverse of the touches' mapping, and the HUD movie's
    // drawing (one uniform scale from the screen's top left), so a shot goes where its reticle
    // is drawn on a screen of any shape.
    Vec HudToPixels(Vec hud) const;
    // Viewport pixels to the HUD movie's twips, with the stretch that keeps the reference
    // screen's proportions.
    Vec ScreenToFlash(Vec pixels) const;
    // A marker in front of the camera: held off the top and bottom, bent toward the middle at
    // the side edges (viewport pixels).
    Vec TagFrontPosition(Vec screen) const;

    // ---- action buttons ("Action0" and "Action1": a trigger zone's actions; a press raises
    // event 4 or 5, the character's generic action 0 or 1) ----
    static constexpr int kActionButtons = 2;
    // The button shows the action (its animation frame) and remembers it.
    void ActivateActionButton(int action, int slot);
    bool SetActionButton(int action, int slot) override;
    HUDControl* GetActionButton(int slot) const;
    // The action a slot shows; -1 when none.
    int GetActionButtonStatus(int slot) const;
    void DeactivateActionButton(int slot) override;
    void DeactivateActionButtons();

    // ---- a weapon rack's buttons ("Weapon0" to "Weapon2"; a press raises event 6 to 8, the
    // character picks that button's weapon) ----
    static constexpr int kWeaponRackButtons = 3;
    static constexpr int kRackWeaponIcons = 26;
    static constexpr float kWeaponRackButtonY = 220.0f;
    // The button shows the weapon's icon at x (screen pixels) and takes touches for a weapon.
    void ActivateWeaponRackButton(int weapon, int slot, int x) override;
    void UpdateWeaponRackButton(int weapon, int slot, int x) override;
    void DeactivateWeaponRackButtons() override;
    HUDControl* GetWeaponRackButton(int slot) const;
    struct RackButton {
        int weapon = -1;
        int x = 0;
    };
    RackButton GetRackButton(int slot) const
    {
        return slot >= 0 && slot < kWeaponRackButtons ? m_rackButtons[static_cast<std::size_t>(slot)] : RackButton{};
    }
    int RackScreenWidth() const override { return m_viewportWidth; }
    int RackViewportWidth() const override { return m_viewportWidth; }
    // ---- what the buttons do (HudActions.cpp, HudKillStreaks.cpp) ----
    void ToggleIronSight();
    // A grenade in hand; unless grenades aim themselves the throw display replaces the movement
    // stick until it is thrown or released.
    void GrabGrenade(int type);
    void ReleaseGrenade() override;
    // The gunship's weapon i: the first slot whose weapon has class kAC130FirstClass + i.
    static constexpr int kAC130FirstClass = 23;
    void SetAC130Weapon(int i);
    // A button with appearing animations plays its disappearing one; another goes at once
    // (inactive, hidden, no touches).
    static void MakeDisappearButton(HUDControl& button);
    // The strike's target, also the character's shoot target.
    void SetMeleeTarget(Character* target);
    bool HasMeleeTarget() const { return m_meleeTarget != nullptr; }
    void ClearMeleeTarget() { m_meleeTarget = nullptr; }
    // The weapon strip turns to the new weapon.
    void WeaponSwapSelection() override;
    // Once a frame before the movement: the enemy a strike would hit ("MeleeBack" shown for it),
    // and the action buttons and clickable object giving way to it.
    void UpdateMeleeButton();
    GameObject* GetMeleeCandidate() const { return m_meleeCandidate; }
    // The clickable object's target seen from the camera (tested again after 4 frames, or now
    // when forced); racks always are.
    bool IsObjectAccessible(GameObject* object, bool force);
    // The nearest usable object of the player's room within reach and in view becomes the
    // clickable object's target (none: its target is cleared).
    void UpdateInteractionTarget(Character& c, ClickableObject& clickable);
    // Usable by the player: flagged so, and not a dropped weapon he already holds unlocked.
    static bool IsInteractable(Character const& c, GameObject const& object);
    // The kill-chain button and its icon strip: the selected kind and the next one held.
    void SetKillChainIcon();
    // The device's shakes strike in melee; null: none.
    void SetAccelerometer(AccelerometerBase const* accelerometer) { m_accelerometer = accelerometer; }
    // An iron-sight press waits for a sniper's shot or a weapon change to end.
    bool m_ironSightPending = false;

    // ---- the view's timers ----
    static constexpr int kExitCoverMs = 350;
    static constexpr int kIronSightMs = 750;
    // Camera input, shots, sight changes and most actions hold back the view's drift to rest.
    void ResetCameraRecenterTimer() { m_recenterTimer = HudCamera::kRecenterDelay; }
    // The push towards the cover that vaults over it starts again.
    void ResetExitCoverTimer()
    {
        m_exitCoverPushing = false;
        m_exitCoverTimer = kExitCoverMs;
    }
    // The pitch drifts to its rest angle once the view was left alone long enough (at once and
    // faster when fast).
    void UpdateCameraRecenter(int ms, bool fast);
    // On: the view drifts back to rest as with the player's recentre option.
    void SetCameraRecenterSwitch(bool on) override { m_cameraRecenterSwitch = on; }
    bool m_cameraRecenterSwitch = false;
    // A change of iron sight blends the camera (or its field of view) over a few frames.
    bool IsIronSightTransitionRunning() const { return m_sightBlend || m_sightFovBlend; }
    // The arms' camera moving on its own (above 0): no shot, sight change or look meanwhile.
    int ArmsCameraTransition() const;
    int m_recenterTimer = 0;
    int m_exitCoverTimer = kExitCoverMs;
    bool m_exitCoverPushing = false;
    // Runs for 750 ms from entering iron sight.
    int m_ironSightTimer = 0;
    bool m_sightBlend = false;
    bool m_sightFovBlend = false;
    bool m_sightFovBlendLastFrame = false;

    // ---- the match's score: two bars and the game mode's score display ----
    // The match the score comes from; null: the gameplay state's.
    void SetMatch(WorldSynchronizer* match) { m_match = match; }
    WorldSynchronizer* GetMatch() const;
    // The match's clock (0 outside a match), which a match's countdown follows.
    std::uint32_t MatchClockMs() const;
    // At a match's start: the bars' captions and, for the bomb and VIP modes, their ranges.
    void InitProgressBarsText() override;
    // The bars from the match: each team's score, or the leader and the nearest rival.
    void RefreshScoreBars();
    // The game mode's score method on the message overlay, with the bars (the local side first).
    void UpdateScoreMP();
    // Sabotage: each device slot's percentage, one call per slot.
    static constexpr int kSabotageDeviceSlots = 4;
    void UpdateSabotageDevicesMP(WorldSynchronizer const& sync, MenuMultiMessage& overlay);
    ProgressBar& GetScoreBar(int i) { return m_mpBars[i & 1]; }
    // The bomb modes' bars: the first follows the match's bomb timer, the second its action bar
    // (planting or defusing), which the overlay's "actionProgressBar" shows where it belongs.
    void UpdateBombBars();
    // The bomb modes' rules whose bars the HUD shows; null: the gameplay state's match.
    void SetBombRules(MatchBombRules const* rules) { m_bombRules = rules; }
    MatchBombRules const* GetBombRules() const;
    // Conquest: the local player's capture progress on the overlay's "actionProgressBar" (no
    // caption), hidden while he captures nothing.
    void UpdateCaptureBar();
    // A player's name as the score shows it (10 characters, 7 in some languages).
    std::string ShortPlayerName(char const* name) const;

    // ---- quick-time events ("ClickableQTE" a tap target, "DraggableQTE" a slider) ----
    // An object's script starts one: at its dummy when named, else at the screen point (HUD
    // units).
    void StartQTE(GameObject& object, char const* dummy, float x, float y, int type) override;
    // At a dummy of the object (-1: its place), followed while the event runs.
    void StartQTE(GameObject* object, int dummy, int type);
    void StartQTE(Vec screenPos, int type);
    // The player answered: the world's event succeeds (or fails) and ends.
    void QTEClicked(bool success);
    // The world's event ends (unanswered: failed); the targets show the outcome.
    void EndQTE() override;
    // Cancelled without an outcome shown.
    void ClearQTE();
    // The input for a new event: the slider for a drag (its direction only), the tap target for
    // the others; shaking and tilting need the gyroscope, else they are taps.
    void ResetQTEInput(int type);
    // A shake or tilt of the device answers the event (as a tap, event 34).
    void UpdateGyroscopicQTEInputs();
    // Each control frame: the target follows its dummy; an answer in the event's cutscene.
    void UpdateQuickTimeEvent();
    int GetQteState() const { return m_qte.GetState(); }
    // The gyroscope when the device has one on and the player aims with it; null otherwise.
    virtual GyroscopeBase const* QteGyroscope() const;

    // ---- the match's markers over its objects (generic tags of the name tags) ----
    // Every marker set again from the match; the message overlay told whether the player
    // carries the bomb.
    void UpdateTargetObjectiveMP() override;
    // The flags' markers shown or hidden by who holds them; the overlay told whether the
    // player carries a flag.
    void UpdateFlagIndicator() override;
    // Each frame of a match: the markers set again when what they show changed.
    void RefreshMatchMarkers();
    // The match's objects of a loaded level.
    static void GatherMatchObjects(WorldMatchWorld const& objects, WorldSynchronizer const& match,
                                   HudMatchMarkers::Situation& s);
    // The objects of the match's level (those of the synchronizer's level world).
    virtual void GatherMatchObjects(WorldSynchronizer& match, HudMatchMarkers::Situation& s) const;

    // ---- the match's screens ----
    // While the player lies dead in a match: the death screen comes up unless the game is
    // paused, an error is pending or shown, or the armory or the match lobby holds the screen;
    // when the statistics screen was up, it shows the scoreboard over it. The statistics
    // toggle goes off.
    void UpdateMPControlsFromDeadState(int ms);
    bool ShouldShowDeathInterface() const;
    // The player respawned: the death screen goes when it is on top.
    void HideDeathInterface();
    // The match's screens of the in-game movie; null without them.
    MenuBase* GetDeathScreen() const;
    MenuBase* GetStatsScreen() const;
    void SetTopPlayers(std::vector<std::pair<std::string, int>> const& top) override;
    // The statistics button's toggle.
    bool m_showMPStats = false;
    // ---- the match HUD's news (HudMatchNews.cpp) ----
    // A new match result reaches the first visible of the statistics and death screens (else
    // the in-game menu's player statistics), once per result.
    void RefreshMultiplayerInGameStats() override;
    int m_lastScoreboardVersion = -1;
    // Sudden death's objective on the rewards line.
    void UpdateSuddenDeathMatchObjective() override;
    static constexpr int kSuddenDeathText = 15;
    static constexpr int kSuddenDeathImage = 34;
    // Everything the match put up goes: messages, bars, markers, kill chains.
    void ClearAllMPIngame() override;
    // Under the HUD's menus the platform's status bar stays hidden.
    void UpdateStatusBarIGM() override;
    // The armory closes: its menus go, the game resumes and the glyphs are made ready again.
    void HideArmory() override;
    // The match's screens on the current movie (HudMatchScreens.cpp): the armory pushed, the
    // lobby and the statistics alone on the stack, the error box with its message and code.
    void ShowMatchScreen(MatchScreen screen) override;
    // The armory's choices in its clip's members and the movie's side flag.
    void SetArmoryChoices(int primary, int secondary, int skill, bool terrorist) override;
    // The respawn countdown: the timer clip's frame and the seconds in its label.
    void SetArmoryCountdown(int frame, int seconds) override;
    // The lobby's clip counts down to the start of play (seconds, -1 without a time limit).
    void SetMatchLobbyRemainingTime(int seconds) override;
    // The lobby's clip lists the players again, when the lobby shows.
    void MatchLobbyPlayersChanged() override;
    MenuBase* GetArmoryScreen() const;
    MenuBase* GetMatchLobbyScreen() const;
    // The name tags of the attached character's world again (the teams changed).
    void RefreshDisplayNamesBank() override;
    // The tutorial hint and the radio dialog go (a level loads).
    void HideAllMessages();
    // What the death screen asks of the gameplay state (its pause, its pending match error,
    // the match's end and the wait before the end-of-match statistics).
    virtual bool IsGamePaused() const;
    virtual bool IsMatchErrorPending() const;
    virtual bool IsMatchFinished() const;
    virtual bool IsWaitingToShowEndOfMatchStats() const;

    // ---- per-frame controls and the player's shots ----
    // The world's control update: the player's controls while it lives, once the HUD has
    // counted more than kControlsSettleFrames frames since the intro.
    void UpdatePlayerControls(int ms, bool multiplayer) override;
    static constexpr int kControlsSettleFrames = 5;
    // The engine over this frame's touches, the movement stick, then the pending events.
    void UpdateControls(int ms, bool cutsceneControls);
    // Pending HUD events become actions of the attached character (event 0 the trigger).
    void UpdateActions(int ms);
    // The camera sticks' input for this frame (pitch, yaw), slowed on a target.
    void UpdateCameraControls(int ms);
    // The sprint button's look and the character's sprint, from the button's touch.
    void UpdateSprintButton();
    // The player's current attackers point their arrows again; every arrow fades by ms.
    void RefreshDamageDirection(int ms);
    // ---- the damage display (HudDamage.cpp) ----
    // Each control frame: the flash overlay, then the damage overlays, alert and splatters.
    void RefreshOverlays(int dt) override;
    void RefreshDamage(int dt);
    // Where the point lies around the player, degrees in [0, 360] clockwise from where the
    // camera looks (the damage arrows, splatters, grenade warnings and radar all use it).
    float GetHorizontalDirectionRelativeToCharacterOrientation(lumora::core::vector3df const& point) const;
    // A hit from the source: an arrow towards it and the splatter facing it.
    void DamageDirectionAdd(GameObject const* source);
    void DamageSplatterAdd(GameObject const* source);
    HudDamageDirections::Slot const& GetDamageDirection(int index) const;
    void DamageDirectionRemoveAll() { m_damageDirections.RemoveAll(); }
    // Every damage effect gone at once.
    void ClearDamage() override;
    void Flash() override { m_damageOverlays.flashAlpha = 255.0f; }
    void ShowHitMark() override;
    void HideHitMark() override;
    void DamageOverlay_Hit() override { ResetCameraRecenterTimer(); }
    void UpdateCharaterHealthBar(Character* character) override;
    HudDamageOverlays& GetDamageOverlays() { return m_damageOverlays; }
    // The random numbers of the overlays' looks (the C library's by default).
    void SetDamageRandom(std::function<int()> random) { m_damageRandom = std::move(random); }
    // This frame's input turns the view: the character's yaw, and the view's pitch within its
    // limits (locked: level).
    void UpdateCameraMovement(int ms, bool viewLocked);
    // The view's pitch; the first-person arms take it when they are attached.
    float m_cameraPitch = 0.0f;
    // The ranges level scripts confine the view to: look limit 0 the pitch, 1 the yaw (a
    // negative half-range: free). A limit's centre is relative to what the player rides on.
    HudCamera::Constraint m_lookLimits[2];
    float GetLookLimitRange(int limit) const override;
    float GetLookLimitCentre(int limit) const override;
    void SetLookLimitRange(int limit, float halfRange) override;
    void SetLookLimitCentre(int limit, float centre) override;
    // Stops turning the view to the limit's centre; a blend time of 0 or more becomes the next
    // recentring's.
    void ClearLookLimitRecentre(int limit, int blendMs) override;
    void SetScriptLookLimitRange(int limit, float halfRange) override { SetLookLimitRange(limit, halfRange); }
    // The limit's centre; the view turns to it over blendMs, at once for 0.
    void RecentreLookLimit(int limit, float centre, int blendMs) override;
    // The checkpoint's side of the HUD: a restart in place leaves no touch, event or arrow.
    void OnRestart() override;
    // The in-game menu's checklist after a checkpoint: the first objectives done show their
    // labels and tick theirs.
    void InitMissionObjectiveDisplay(int done) override;
    // This frame's and last frame's camera input (pitch, yaw); the sway reads the last.
    lumora::core::vector2df m_cameraInput{0, 0};
    lumora::core::vector2df m_lastCameraInput{0, 0};
    // Where the HUD drifts this frame with the view (HUD units).
    Vec m_swayOffset{0, 0};
    bool m_fireNow = false;
    bool m_fireLastFrame = false;
    bool m_shotRequested = false;

    // Where aiming sees targets; null: the scene's view of the world.
    void SetTargetView(HudTargetView* view);
    HudTargetView& GetTargetView() const;
    // The render pass's aiming, once a frame: the enemies the player sees become screen
    // targets; with the "Reticle" the melee target is locked, the aim point nearest the reticle
    // becomes the lock target (flicks of the view choose the knees or the head), the target
    // under the reticle drives the targetter's animation, the gunship's reticles and the
    // reticle bases follow the weapon and the sight, and the reticle's touch pad turns the view.
    void UpdateAutoAim(int ms);
    // After the pass: a lock target gone from the screen targets is dropped with its lock time;
    // one still there keeps locking for another ms.
    void AgeLockTarget(int ms);
    // The enemies the player sees; in a match with a lock-on weapon also the enemies' helicopters
    // and deployed turrets in his line of sight.
    void RefreshScreenTargets();
    void AddMatchLockOnTargets();
    // With the application's debug-render switch on: the shot candidates' head squares, chest
    // and legs boxes through the scene's debug drawing.
    void RenderDebugReticleTargets();
    static constexpr std::uint32_t kDebugHeadColour = 0xFF0000FFu;
    static constexpr std::uint32_t kDebugChestColour = 0xFF00FF00u;
    static constexpr std::uint32_t kDebugLegsColour = 0xFFFF0000u;
    static constexpr std::uint32_t kDebugScreenTargetColour = 0xFFFFFFFFu;
    static constexpr int kMatchLockOnMetatypes[] = {224, 48, 49};
    // The player's aim is assisted: the flash does not blind him, no grenade is in hand, and
    // the weapon he holds allows it.
    bool InAutoAimMode() const;
    // The lock target: copied; in iron sight with a lock-on weapon a new target starts a lock,
    // else a lock younger than 1.5 s goes; the target becomes the player's shoot target.
    void SetLockTarget(HudLockTarget const& target);
    // The lock target held while it stays visible and (keep) in auto-lock range and near the
    // reticle, its record built again; a melee target is held while it is visible.
    void RefreshLockTarget(bool keep);
    // No lock target and no melee target (the locked-on target stays).
    void ClearLockTarget();
    bool HasLockTarget() const { return m_lockTarget.object != nullptr; }
    HudLockTarget const& GetLockTarget() const { return m_lockTarget; }
    // Characters flagged so may be aimed at while the sight is being raised.
    static constexpr std::uint32_t kLockableDuringIronSightFlag = 1u << 8;
    static bool IsLockableDuringIronSightTransntion(GameObject* object);
    // The targetter's animation: 0 idle, 1 out of range, 2 locking, 3 locked, 5 to 7 the
    // gunship's weapons. Within a frame it only rises.
    void SetReticleAnim(int anim) { m_reticleAnim = std::max(m_reticleAnim, anim); }
    void ResetReticleAnim() { m_reticleAnim = 0; }
    int GetReticleAnim() const { return m_reticleAnim; }
    // The targetter's width and height, and its place off the reticle (HUD units; 0 without
    // either control).
    Vec GetReticleSize() const;
    Vec GetReticlePosRelativeToCenter() const;
    // The target the reticle rests on this frame, in shooting range (null: none).
    GameObject* GetTargetUnderReticle() const { return m_targetUnderReticle; }
    // The targetter's cone no longer follows a weapon (the player is gone).
    void ClearAttachedWeapon() override;
    // A target is under the reticle; a flick of the view up (the head) or down (the knees)
    // while it is.
    bool m_onTarget = false;
    bool m_flickUp = false;
    bool m_flickDown = false;
    // Runs for 200 ms after each camera-stick input; meanwhile the reticle's pad does not look.
    void ResetAutoAimDelayTimer() { m_autoAimDelayTimer = HudCamera::kAutoAimDelay; }
    int m_autoAimDelayTimer = 0;
    bool CreateLockTarget(GameObject* object, HudLockTarget& target) const;
    // Characters are in auto-lock range between their own minimum and maximum distances from
    // the attached character (a maximum of 0 or less: no limit); other objects always are.
    bool IsInAutoLockRange(GameObject* object, int point) const;
    HudAutoAim& GetAutoAim() { return m_autoAim; }
    // One shot: the candidates under the targetter, then one roll per pellet.
    void PrepareShoot();
    int ShootRoll(HudShotResolver::Result* results, int capacity, Vec& point);
    bool IsInShootRange(GameObject* object, int part) const;
    // The roll the attached character's shots use; pellet 0 prepares the shot.
    CharacterShot::Roll ShotRoll();
    // The random source of the rolls (the C library's by default).
    void SetShotRandom(HudShotResolver::Random random);
    // ---- lock-on weapons ----
    // The current weapon's lock-on count (0: it locks nothing).
    int LockOnCount() const;
    bool HasLockOnWeapon() const { return LockOnCount() >= 1; }
    // Characters with this flag are the targets of lock-on weapons, and of no other.
    static constexpr std::uint32_t kLockOnTargetFlag = 1u << 19;
    static bool IsLockOnTarget(GameObject const* target);
    // Whether the target may be locked; a lock-on weapon's target gets a lock-on marker.
    bool CanLockTarget(GameObject* target);
    // The locked target once held for 1.5 s; null before.
    GameObject* GetLockedOnTarget() const { return m_autoAim.GetLockedOnTarget(); }
    GameObject* LockedOnTarget() const override { return GetLockedOnTarget(); }
    void ResetLockOn() override { m_autoAim.ResetLockDuration(); }
    // The "weapon_lock_on" marker of a lock-on weapon: on the locked target with its distance,
    // else at its place (hidden in iron sight).
    void RenderLockOnMarker();
    int GetViewportWidth() const { return m_viewportWidth; }
    int GetViewportHeight() const { return m_viewportHeight; }

private:
    HudBox TargetterRect() const;
    Vec AimCentre() const;
    void ShowAlert(int state, int textId);
    void HideAlert(int state);
    void RenderWeaponPanel();
    void RenderArmor();
    void RenderDamageOverlays();
    void RenderDamageDirections();
    void RenderRadar();
    // In a match an enemy shows on the radar only while something gives him away.
    bool EnemyRevealedMP(Character const& enemy) const;
    void SetDamageOverlaysVisible(bool visible);
    void RenderGrenadeWarnings();
    void ResolveRadarClips(HUDControl const& radar);
    void ComputeScreenGeometry(Screen const& screen);
    int CurrentResource() const { return m_layouts.GetResource(m_currentLayout); }

    void ShowHudScreen(bool show);
    void BindMessageClip();
    // Registers the overlay screens the loaded movies have and the HUD lacks.
    void RegisterOverlays();

    std::unique_ptr<HUDEngine> m_engine;
    std::unique_ptr<HudDisplayModes> m_displayModes;
    std::unique_ptr<HudClipSource> m_movieClips;
    HudLayoutList m_layouts;
    HudElementTable m_elements;
    int m_currentLayout = 0;
    Character* m_character = nullptr;

    std::array<std::uint8_t, kEventCount> m_events{};
    HudClipSource* m_clipSource = nullptr;

    MenuManager* m_menus = nullptr;
    Objective* m_currentObjective = nullptr;
    std::unique_ptr<ProgressBarSWF> m_progressBar;
    std::function<std::uint32_t()> m_progressClock;
    ObjectiveEngine* m_objectives = nullptr;
    int m_viewportWidth = kDesignWidth;
    int m_viewportHeight = kDesignHeight;
    std::unique_ptr<HudTargetView> m_sceneView;
    HudTargetView* m_targetView = nullptr;
    std::unique_ptr<HudCharacterJudge> m_judge;
    std::unique_ptr<HudShotResolver> m_shots;
    std::unique_ptr<ReticleWeapon> m_reticleWeapon;
    HudAutoAim m_autoAim;
    HudLockTarget m_lockTarget;
    GameObject* m_targetUnderReticle = nullptr;
    int m_reticleAnim = 0;
    int m_shownReticleAnim = -1;
    // The reticle's position for picking targets and its centre, in viewport pixels.
    Vec ReticlePixels() const;
    Vec PixelsToHud(Vec pixels) const;
    bool InZone(HudLockTarget const& target, Vec point, int mode) const;
    // The steps of the pass that follow the weapon: the gunship's reticles, or the lock target,
    // reticle bases and the touch pad's look.
    void UpdateAC130Reticle(Weapon const& weapon);
    void UpdateReticleLock(bool active, HudLockTarget const* best);
    HudTriggerShot m_trigger;
    HudGrenadeSlots m_grenades;
    HudDamageDirections m_damageDirections;
    HudDamageOverlays m_damageOverlays;
    std::function<int()> m_damageRandom;
    // The look the health overlay takes at the next clear.
    int m_healthOverlayAnim = 0;
    int DamageRandom() const;
    HudObjectiveChecklist m_checklist;
    bool m_objectivesShown = true;
    // Runs use with the in-game menu's checklist labels (null without the menu).
    template <typename Use>
    void WithObjectiveLabels(Use&& use);
    HudAmmoNotices m_ammoNotices;
    HudKillChains m_killChains;
    std::unique_ptr<HudClip> m_messageClipHandle;
    HudMessageClip m_messageClip;
    HudMessageQueues m_messages{m_messageClip};
    std::array<std::unique_ptr<HudClip>, HudRadar::kBlips> m_radarClips;
    std::unique_ptr<HudClip> m_compassClip;
    bool m_radarClipsResolved = false;
    // The settings whose trophy unlocks this HUD shows.
    GameSettings* m_trophySettings = nullptr;
    std::array<int, kActionButtons> m_actionButtons{-1, -1};
    WorldSynchronizer* m_match = nullptr;
    ProgressBar m_mpBars[2];
    std::string m_lastScoreCall;
    MatchBombRules const* m_bombRules = nullptr;
    std::string m_lastActionBarCall;
    int m_scoreMatchId = -1;
    // The attached player was dead at the last control update.
    bool m_playerWasDead = false;
    // The player's first living frame of this match has been seen.
    bool m_matchSpawnSeen = false;
    bool MatchMarkerSituation(HudMatchMarkers::Situation& s) const;
    void ApplyMatchMarkers(HudMatchMarkers::Plan const& plan);
    HudMatchMarkers::Plan m_matchMarkers;
    ClickableObject* QteTapTarget() const;
    DraggableSWF* QteSlider() const;
    bool QteTargetPoint(Vec& hud) const;
    void FollowQteTarget();
    HudQte m_qte;
    GameObject* m_qteObject = nullptr;
    int m_qteDummy = -1;
    void PlaceWeaponRackButton(HUDControl& button, int weapon, int x) const;
    std::array<RackButton, kWeaponRackButtons> m_rackButtons{};
    // ---- the buttons' actions ----
    HUDControl* FindControl(char const* name) const;
    void ShowGrenadeThrow(bool show);
    bool UpdateGrenadeActions(Character& c);
    bool UpdateWeaponSwitch(Character& c);
    void UpdateFireAndActions(Character& c, Weapon* weapon);
    bool UpdateMelee(Character& c);
    void UsePerk(Character& c);
    void UpdateInteraction(Character& c);
    void UpdateKillStreakButton(Character& c);
    // The camera blend of an iron-sight change turns the view a little each frame; true while it
    // does (the sticks wait).
    bool UpdateIronSightTransition(int ms);
    GameObject* m_meleeCandidate = nullptr;
    Character* m_meleeTarget = nullptr;
    AccelerometerBase const* m_accelerometer = nullptr;
    int m_accessFrame = -100;
    bool m_accessible = false;
    int m_killChainShown[2] = {-2, -2};
};
