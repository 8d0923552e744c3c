#pragma once
// What the gameplay state and the world ask of the in-game HUD while a level loads, plays and
// unloads. This base class is the least HUD (it draws nothing and keeps what it is told); the
// game's HUD derives from it.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Character;
class GameObject;
class World;

class GameplayHud {
public:
    GameplayHud();
    virtual ~GameplayHud();
    GameplayHud(GameplayHud const&) = delete;
    GameplayHud& operator=(GameplayHud const&) = delete;

    virtual void QuickLoadBeforeWorld(bool multiplayer) { (void)multiplayer; }
    virtual void SetMissionObjectives(std::vector<std::int32_t> const& ids) { m_missionObjectives = ids; }
    virtual void LoadBeforeWorld(bool multiplayer) { (void)multiplayer; }
    virtual void LoadAfterWorld(World& world) { m_world = &world; }
    // The world is destroyed while the HUD lives on for the next one (a section, a restart):
    // nothing of it may be reached until the next LoadAfterWorld.
    virtual void WorldUnloaded() { m_world = nullptr; }
    virtual void StopLoading() {}
    // The loaded level waits for the player: the loading screen offers its start.
    virtual void AllowStartNextLevel() { m_startOffered = true; }
    // The level starts: the loading screen goes.
    virtual void HideLoading() {}
    bool IsStartOffered() const { return m_startOffered; }
    virtual void Update(int dt) { (void)dt; ++m_updates; }
    virtual void Render() {}
    // The world's control update, once it is really started: the HUD turns this frame's input
    // into its player's movement and actions (the HUD knows whether the player is alive or in
    // a cutscene).
    virtual void UpdatePlayerControls(int dt, bool multiplayer)
    {
        (void)dt;
        (void)multiplayer;
        ++m_playerControlUpdates;
    }
    int m_playerControlUpdates = 0;
    virtual void ResetHud() {}
    // The finger that began a sprint let go (the iron sight entered); the crouch button showing
    // the stance; the live layout built again (the display changed).
    virtual void IgnoreCurrentSprintTouch() {}
    virtual void SetCrouchAnim(bool crouched) { (void)crouched; }
    virtual void ReloadHudData() {}
    // Before and after the world reloads from its checkpoint (the base notes each call).
    virtual void StartReloadCheckpoint() { Note("StartReloadCheckpoint", 0); }
    virtual void EndReloadCheckpoint() { Note("EndReloadCheckpoint", 0); }
    // ---- what level scripts ask of the HUD: the radio dialog, the countdown and the timed
    // progress bar (the base notes each call) ----
    virtual void StartDialog(int textId) { Note("StartDialog", textId); }
    virtual void StopDialog() { Note("StopDialog", 0); }
    virtual void SetDialogFace(int face) { Note("SetDialogFace", face); }
    virtual void StartTimer(int ms) { Note("StartTimer", ms); }
    virtual void PauseTimer(bool on) { Note("PauseTimer", on); }
    virtual void StartProgressBar(int ms) { Note("StartProgressBar", ms); }
    virtual void StopProgressBar() { Note("StopProgressBar", 0); }
    virtual void PauseProgressBar(bool on) { Note("PauseProgressBar", on); }
    virtual void ShowProgressBar(bool on) { Note("ShowProgressBar", on); }
    virtual void SetProgressBarInfo(int textId) { Note("SetProgressBarInfo", textId); }
    // ... an element's blink (optional: only while hints show), the movement stick, a timed
    // warning (false hides it), a tutorial hint, the detonator's button, the gunship's display
    // and the air strike's recovery countdown (the base notes each call).
    virtual void StartBlink(int element, bool optional) { Note("StartBlink", {element, optional}); }
    virtual void StopBlink(int element) { Note("StopBlink", element); }
    virtual void ActivateJoystick(bool on) { Note("ActivateJoystick", on); }
    virtual void ShowWarningMessage(bool show, int textId, int durationMs) { Note("ShowWarningMessage", {show, textId, durationMs}); }
    virtual void ShowHint(int textId) { Note("ShowHint", textId); }
    virtual void HideHint() { Note("HideHint", 0); }
    virtual void ActivateDetonator(int id) { Note("ActivateDetonator", id); }
    virtual void ActivateAC130Display() { Note("ActivateAC130Display", 0); }
    virtual void SetAirStrikeRecoveryTimer() { Note("SetAirStrikeRecoveryTimer", 0); }
    // The grenade in the player's hand goes back unthrown.
    virtual void ReleaseGrenade() { Note("ReleaseGrenade", 0); }
    // Switches level scripts turn on: the view drifts back to rest whatever the player's
    // option, the countdown shows, and the movement stick's x (0) or z (1) axis is mirrored.
    virtual void SetCameraRecenterSwitch(bool on) { Note("SetCameraRecenterSwitch", on); }
    virtual void SetTimerDisplaySwitch(bool on) { Note("SetTimerDisplaySwitch", on); }
    virtual void SetMovementSwitch(int which, bool on) { Note("SetMovementSwitch", {which, on}); }
    // A pick-up's ammunition (or grenade) kind and amount, told to the player.
    virtual void ShowAmmos(int kind, int amount) { Note("ShowAmmos", {kind, amount}); }
    // A vehicle's display, and what it offers: 0 crouching, 1 grenades.
    virtual void ActivateVehicleDisplay() { Note("ActivateVehicleDisplay", 0); }
    // A turret grabbed, and left again.
    virtual void ActivateTurretDisplay() { Note("ActivateTurretDisplay", 0); }
    virtual void ActivateNormalDisplay() { Note("ActivateNormalDisplay", 0); }
    virtual void SetVehicleDisplaySwitch(int which, bool on) { Note("SetVehicleDisplaySwitch", {which, on}); }
    // A named control: a button offered (with its touches) or taken away, left visible or
    // not; a blink; an animation played on it, shown.
    virtual void ActivateButton(char const* name, bool visible) { NoteNamed("ActivateButton", name, {visible}); }
    virtual void DesactivateButton(char const* name, bool visible) { NoteNamed("DesactivateButton", name, {visible}); }
    // A named button taken away with its disappearing animation when it has one.
    virtual void MakeDisappearButton(char const* name) { NoteNamed("MakeDisappearButton", name, {}); }
    virtual void StartBlink(char const* name, bool optional) { NoteNamed("StartBlink", name, {optional}); }
    virtual void StopBlink(char const* name) { NoteNamed("StopBlink", name, {}); }
    virtual void AnimateElement(char const* name, int anim, bool flag) { NoteNamed("AnimateElement", name, {anim, flag}); }
    // The countdown's remaining milliseconds (-1: stopped); the base answers what it is told.
    virtual int GetTimerValue() const { return m_timerValue; }
    int m_timerValue = -1;
    std::vector<std::string> m_scriptCalls;
    // A trigger zone's action in an action-button slot (-1: the first free one); false when no
    // slot takes it. Its scripts take the button away again.
    virtual bool SetActionButton(int action, int slot)
    {
        m_scriptCalls.push_back("SetActionButton " + std::to_string(action) + " " + std::to_string(slot));
        return true;
    }
    virtual void DeactivateActionButton(int slot) { Note("DeactivateActionButton", slot); }
    // A match objective changed (bomb picked, planted or dropped, zone taken, flag moved): the
    // match's markers and the flag indicator again.
    virtual void UpdateTargetObjectiveMP() {}
    virtual void UpdateFlagIndicator() {}
    // A quick-time event of an object's script: at the object's dummy when named, else at a
    // point of the HUD's reference screen; its type says what the player does (0 tap, 1 to 8
    // drag in a direction, 9 shake, 10 and 11 tilt). The end asks the player's answer. The base
    // notes the calls.
    virtual void StartQTE(GameObject& object, char const* dummy, float x, float y, int type)
    {
        (void)object, (void)dummy;
        Note("StartQTE", {static_cast<int>(x), static_cast<int>(y), type});
    }
    virtual void EndQTE() { Note("EndQTE", 0); }
    // The HUD of the world's gameplay state (the running one's for a world without), or null.
    static GameplayHud* OfWorld(World const* world);
    // Whether the player holds the fire button this frame.
    virtual bool IsFireHeld() const { return false; }
    // The rocket launcher's lock-on: the target locked long enough (null: none), and its
    // progress started again after a launch.
    virtual GameObject* LockedOnTarget() const { return nullptr; }
    virtual void ResetLockOn() {}
    // A weapon rack's buttons ("Weapon0" to "Weapon2"): the weapon's icon frame at a horizontal
    // position in screen pixels; a press picks that weapon. The base notes the calls.
    virtual void ActivateWeaponRackButton(int weapon, int slot, int x) { Note("ActivateWeaponRackButton", {weapon, slot, x}); }
    virtual void UpdateWeaponRackButton(int weapon, int slot, int x) { Note("UpdateWeaponRackButton", {weapon, slot, x}); }
    virtual void DeactivateWeaponRackButtons() { Note("DeactivateWeaponRackButtons", 0); }
    // The screen's width the rack buttons are laid out on, and the present viewport's (pixels).
    virtual int RackScreenWidth() const { return 1024; }
    virtual int RackViewportWidth() const { return 1024; }
    // Level scripts show or hide the current objective's marker.
    virtual void ShowObjectives(bool show) { Note("ShowObjectives", show); }
    // ... and whether the markers show while the player mans a turret (cleared at a new world).
    virtual void ForceShowObjectivesInTurretMode(bool on) { Note("ForceShowObjectivesInTurretMode", on); }
    // Level scripts confine the view (limit 0 the pitch, 1 the yaw): a half range in radians
    // (negative: free), and a centre the view turns to over blendMs (0: at once).
    virtual void SetScriptLookLimitRange(int limit, float halfRange) { m_scriptLookLimit = {limit, halfRange, 0.0f, -1}; }
    virtual void RecentreLookLimit(int limit, float centre, int blendMs) { m_scriptLookLimit = {limit, -1.0f, centre, blendMs}; }
    struct ScriptLookLimit {
        int limit = -1;
        float halfRange = -1.0f;
        float centre = 0.0f;
        int blendMs = -1;
    } m_scriptLookLimit;
    // The in-game menu's objective checklist: emptied, rebuilt for the objectives done before a
    // checkpoint, and the current objective's marker shown again.
    virtual void ClearMissionObjectiveDisplay() {}
    virtual void InitMissionObjectiveDisplay(int done) { (void)done; }
    virtual void UpdateObjectiveIndicator() {}
    virtual void ResetHudNewWord() {}
    virtual void ActivateElement(int element) { m_activeElements |= ElementBit(element); }
    virtual void DesactivateElement(int element) { m_activeElements &= ~ElementBit(element); }
    bool IsElementActive(int element) const { return (m_activeElements & ElementBit(element)) != 0; }
    virtual void ClearAttachedWeapon() {}
    // The checkpoint's hint goes when the level restarts.
    virtual void HideCheckPtHint() {}
    // The player's weapon slot changed: the weapon strip turns to it.
    virtual void WeaponSwapSelection() { Note("WeaponSwapSelection", 0); }
    virtual void UnPause(bool) {}
    // A cutscene (or kill camera) starts, its skip button shown or not, and ends; every touch
    // held on the controls is let go until its finger lifts; the mission's failure screen with
    // its reason (a text id, -1: none); the name tags of the current world again. The base
    // notes the calls.
    virtual void OnStartCutscene(bool showSkip) { Note("OnStartCutscene", showSkip); }
    virtual void OnEndCutscene() { Note("OnEndCutscene", 0); }
    virtual void ReleaseAllControls() { Note("ReleaseAllControls", 0); }
    virtual void PushFailMenu(int reasonTextId) { Note("PushFailMenu", reasonTextId); }
    virtual void ReInitDisplayNames() { Note("ReInitDisplayNames", 0); }
    // ---- loading screens ----
    // The texts of the loading (briefing) screen and of the mission-start intro, as text ids
    // (-1: empty).
    struct LoadingTexts {
        int title = -1, objectives = -1, situation = -1, engagement = -1;
        int locationTitle = -1, locationPosition = -1, locationCharacter = -1, locationTime = -1;
    };
    // The loading screen pushed with the level's texts; the checkpoint screen when the player
    // moves on to the next section; the intro's texts.
    virtual void PushLoadingScreen(LoadingTexts const& texts, bool multiplayer)
    {
        (void)multiplayer;
        m_loadingTexts = texts;
        ++m_loadingScreens;
    }
    virtual void PushLoadingSectionScreen() { ++m_sectionScreens; }
    virtual void SetLocationInfos(LoadingTexts const& texts) { m_loadingTexts = texts; }
    // A screen of the HUD's movies hidden at once (skipped when missing): what the last level
    // left up does not cover the next one's loading.
    virtual void HideScreen(char const* name) { (void)name; }
    // Every clip at the top of the current movie hidden but the one of that name: a match's
    // loading shows nothing else.
    virtual void HideScreensBut(char const* name) { (void)name; }
    // Whether the loading screen ("menu_LOADING") shows.
    virtual bool IsLoadingScreenVisible() const { return false; }
    // The checkpoint screen shown at once, without its fade (the level's second load stage).
    virtual void ShowCheckpointNoFadeIn() {}
    // The mission-start intro screen: whether there is one, whether it shows, and showing or
    // hiding it with its animation.
    virtual bool HasIntroScreen() const { return false; }
    virtual bool IsIntroScreenVisible() const { return false; }
    virtual void ShowIntroScreen(bool show) { (void)show; }
    // The HUD movie's screens by display mode: "menu_newHUD" and "menu_always_visible".
    virtual void ShowHudScreens(bool newHud, bool alwaysVisible)
    {
        (void)newHud;
        (void)alwaysVisible;
    }
    // A screen of the mission's end ("menu_DEBRIEFING" with its statistics' labels, or
    // "menu_Ending"), shown over the paused level.
    virtual void PushMissionEndScreen(char const* screen, std::map<std::string, std::string> const& labels)
    {
        m_missionEndScreen = screen ? screen : "";
        m_missionEndLabels = labels;
    }
    std::string m_missionEndScreen;
    std::map<std::string, std::string> m_missionEndLabels;
    LoadingTexts m_loadingTexts;
    int m_loadingScreens = 0;
    int m_sectionScreens = 0;
    virtual bool IsInCutscene() const { return false; }
    // A live grenade landed near the player; true when the HUD takes it as a new one.
    virtual bool AddGrenadeInProximity(GameObject* grenade)
    {
        for (GameObject const* g : m_grenadesNear)
            if (g == grenade)
                return false;
        m_grenadesNear.push_back(grenade);
        return true;
    }
    std::vector<GameObject const*> m_grenadesNear;
    // Whether a live grenade lies near the player.
    virtual bool HasGrenadeInProximity() const { return !m_grenadesNear.empty(); }
    virtual void SetInInGameMenu(bool on) { m_inGameMenu = on; }
    // Before play starts or resumes: the glyphs the gameplay overlays will draw are made ready.
    virtual void PreloadGameplayGlyphs() {}
    bool IsInInGameMenu() const { return m_inGameMenu; }
    // The in-game menu is the top of the menu stack (a match draws its scene under it only).
    virtual bool IsInGameMenuOnTop() const { return false; }
    // The layout-editing mode: the HUD shows even over the pause.
    bool IsCustomMode() const { return m_customMode; }

    bool m_inGameMenu = false;
    bool m_customMode = false;
    bool m_startOffered = false;

    std::vector<std::int32_t> m_missionObjectives;
    World* m_world = nullptr;
    int m_updates = 0;
    std::uint32_t m_activeElements = 0;

    static int LiveCount();

    // ---- the match's screens and messages ----
    // The screens a match puts up over the HUD: the armory (loadout and respawn countdown), the
    // lobby between matches, the statistics after a match and the error box. The base keeps the
    // current one; the game's HUD pushes its menus.
    enum class MatchScreen { None, Armory, Lobby, Stats, ErrorBox };
    virtual void ShowMatchScreen(MatchScreen screen) { m_matchScreen = screen; }
    virtual MatchScreen CurrentMatchScreen() const { return m_matchScreen; }
    // The error box's message (a text id) and code.
    virtual void SetErrorMessage(int textId, int code)
    {
        m_errorText = textId;
        m_errorCode = code;
    }
    // The armory's respawn countdown: the timer clip's frame and the seconds shown.
    virtual void SetArmoryCountdown(int frame, int seconds)
    {
        m_armoryFrame = frame;
        m_armorySeconds = seconds;
    }
    // The armory's choices as it opens: the primary and secondary weapon indexes the player's
    // rank allows, the skill, and whether the local player is on the terrorists' side.
    virtual void SetArmoryChoices(int primary, int secondary, int skill, bool terrorist)
    {
        m_armoryPrimary = primary;
        m_armorySecondary = secondary;
        m_armorySkill = skill;
        m_armoryTerrorist = terrorist;
    }
    virtual void SetMatchLobbyRemainingTime(int seconds) { m_lobbySeconds = seconds; }
    // The match's players changed: the lobby, when it shows, lists them again.
    virtual void MatchLobbyPlayersChanged() { ++m_lobbyPlayerRefreshes; }
    // The results screen's best players of the match (up to three, best first): names and
    // match experience.
    virtual void SetTopPlayers(std::vector<std::pair<std::string, int>> const& top) { m_topPlayers = top; }
    virtual void Pause(bool, bool) { m_matchPaused = true; }
    virtual void ClearMatchMessages() {}
    // The match's HUD: the scoreboards told of a new result, sudden death's objective shown,
    // everything the match put up cleared (the next match, or none); the platform's status bar
    // kept hidden under the menus (the base counts the calls).
    virtual void RefreshMultiplayerInGameStats() { ++m_statsRefreshes; }
    virtual void UpdateSuddenDeathMatchObjective() { ++m_suddenDeathObjectives; }
    virtual void ClearAllMPIngame() { ++m_matchHudClears; }
    virtual void UpdateStatusBarIGM() { ++m_statusBarUpdates; }
    // The armory closes and play resumes (the player's first spawn, the armory's own button).
    virtual void HideArmory()
    {
        Note("HideArmory", 0);
        if (m_matchScreen == MatchScreen::Armory)
            m_matchScreen = MatchScreen::None;
    }
    // The players' teams changed: the name tags are made again for the world's characters.
    virtual void RefreshDisplayNamesBank() { Note("RefreshDisplayNamesBank", 0); }
    // Another player's rank changed: every shown name tag is written again.
    virtual void ForceRefreshTags() { Note("ForceRefreshTags", 0); }
    int m_statsRefreshes = 0;
    int m_suddenDeathObjectives = 0;
    int m_matchHudClears = 0;
    int m_statusBarUpdates = 0;
    virtual void StopTimer() {}
    // A match starts or starts again: the objective text (empty: none), the damage overlays
    // hidden, the score bars' captions and ranges made again. The base notes the calls.
    virtual void SetObjectiveText(char const* text) { m_scriptCalls.push_back(std::string("SetObjectiveText ") + (text ? text : "")); }
    virtual void HideDamageOverlay() { Note("HideDamageOverlay", 0); }
    // The damage display: its overlays follow the player's health each control frame; a
    // respawn clears it; the player's shot that hits shows the hit mark, its end hides it; a hit
    // on the player holds the view's drift to rest back.
    virtual void RefreshOverlays(int dt) { (void)dt; }
    virtual void ClearDamage() {}
    virtual void ShowHitMark() {}
    virtual void HideHitMark() {}
    virtual void DamageOverlay_Hit() {}
    // A flash grenade's light reached the player: the screen goes white and fades.
    virtual void Flash() { Note("Flash", 0); }
    // A named character's health changed: his name tag's bar follows.
    virtual void UpdateCharaterHealthBar(Character* character) { (void)character; }
    virtual void InitProgressBarsText() { Note("InitProgressBarsText", 0); }
    virtual void SetControlForWarmUp(bool on) { m_warmUpControls = on; }
    // A message to the player (text id) with its sound, and a match event's message about a
    // character.
    virtual void StartMessagePlayer(int textId, int sound)
    {
        m_playerMessages.push_back(textId);
        (void)sound;
    }
    // A kill for the kill feed: killer, victim and the victim's death cause.
    virtual void StartKillMessage(Character const& killer, Character const& victim, int deathCause)
    {
        (void)killer;
        (void)victim;
        (void)deathCause;
    }
    virtual void StartGameEventMessage(Character const* character, int textId, int sound)
    {
        (void)character;
        (void)sound;
        m_playerMessages.push_back(textId);
    }
    // What the match's statistics announce: experience earned for an action (its text and
    // amount), a new rank (its title's text id), a completed challenge tier, and the rank-up's
    // pop. The base notes them.
    virtual void StartXPMessage(int textId, int xp, int action)
    {
        m_rewardMessages.push_back("xp " + std::to_string(textId) + " " + std::to_string(xp) + " " + std::to_string(action));
    }
    virtual void StartNewRankMessage(int textId, int rank)
    {
        m_rewardMessages.push_back("rank " + std::to_string(textId) + " " + std::to_string(rank));
    }
    virtual void StartChallengeCompletedMessage(int xp, int challenge, int tier)
    {
        m_rewardMessages.push_back("challenge " + std::to_string(xp) + " " + std::to_string(challenge) + " " +
                                   std::to_string(tier));
    }
    virtual void RankPop() {}
    std::vector<std::string> m_rewardMessages;
    // A player's kill streak given back: the warning's text (shown 5 s) and the kills added to
    // the kill chain, flagged when they were earned in an earlier match.
    virtual void ShowKillStreakRestored(int textId, int count, bool olderMatch)
    {
        m_killStreakText = textId;
        m_restoredKillChain += count;
        (void)olderMatch;
    }
    // The killer's kill signature on the death screen (text, background, sound and picture
    // choices), or none.
    virtual void StartKillSignature(int text, int background, int sound, int picture, Character const* killer)
    {
        (void)killer;
        m_killSignature = {text, background, sound, picture};
    }
    virtual void SetKillSignatureVisible(bool visible) { m_killSignatureVisible = visible; }
    // The lobby's host changed during the match: this device hosts now, or the new host's name.
    virtual void ShowHostMessage(bool thisDeviceHosts, char const* hostName)
    {
        m_hostMessages.push_back(thisDeviceHosts ? std::string() : std::string(hostName ? hostName : ""));
    }
    std::vector<std::string> m_hostMessages;
    std::vector<int> m_killSignature;
    bool m_killSignatureVisible = true;
    MatchScreen m_matchScreen = MatchScreen::None;
    std::vector<std::pair<std::string, int>> m_topPlayers;
    int m_killStreakText = -1;
    int m_restoredKillChain = 0;
    int m_errorText = -1;
    int m_errorCode = 0;
    int m_armoryFrame = -1;
    int m_armorySeconds = -1;
    int m_lobbySeconds = -1;
    int m_lobbyPlayerRefreshes = 0;
    int m_armoryPrimary = -1;
    int m_armorySecondary = -1;
    int m_armorySkill = -1;
    bool m_armoryTerrorist = false;
    bool m_matchPaused = false;
    bool m_warmUpControls = false;
    std::vector<int> m_playerMessages;

private:
    void Note(char const* call, int arg) { m_scriptCalls.push_back(std::string(call) + " " + std::to_string(arg)); }
    void Note(char const* call, std::initializer_list<int> args)
    {
        std::string line = call;
        for (int a : args) {
            line += ' ';
            line += std::to_string(a);
        }
        m_scriptCalls.push_back(line);
    }
    void NoteNamed(char const* call, char const* name, std::initializer_list<int> args)
    {
        std::string line = std::string(call) + " " + (name ? name : "");
        for (int a : args) {
            line += ' ';
            line += std::to_string(a);
        }
        m_scriptCalls.push_back(line);
    }
    static std::uint32_t ElementBit(int element) { return element >= 0 && element < 32 ? 1u << element : 0u; }
};
