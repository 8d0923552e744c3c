#pragma once
// The context of the running game's characters: the player's screen effects go to the in-game
// state's effects, which also answer which one runs (without an in-game state the requests are
// only kept, as the base keeps them); the characters' sounds go to the game's sound manager.
#include "Characters/Context/CharacterContext.h"

class ScreenEffects;

class GameCharacterContext : public CharacterContext {
public:
    void StartPostEffect(int kind) override;
    void StopPostEffect() override;
    int RunningPostEffect() const override;
    void StartFlash(int kind) override;
    // Played, not logged: only the loops are remembered, to stop them and to answer whether
    // they play (a loop already playing is not started twice).
    void PlaySound(int id, bool looped) override;
    void StopSound(int id, int fadeMs) override;
    void PlayCustomEvent(int id) override;
    // On the world's one shot-hit emitter.
    void PlayShotHitSound(World& world, int id) override;
    void LoadMultiplayerBarks(int set) override;
    void StealthKill() override;
    void LeaveObjectivesMP(Character& character, bool died) override;
    void CountObjectiveKillMP(Character& victim, Character* credited) override;
    // The running level's grids, rooms and geometry (the base's answers without a level). A
    // floor is looked for from a little above the point, as objects find theirs.
    bool CollideRay(lumora::core::vector3df const& from, lumora::core::vector3df const& to,
                    lumora::core::vector3df& hit) const override;
    int PathGridAt(lumora::core::vector3df const& point) const override;
    void UpdateTileCost(int grid, int x, int z, int delta) override;
    bool ProbeGridFloor(lumora::core::vector3df const& point, float& height, std::uint32_t& tile) const override;
    bool IsHole(lumora::core::vector3df const& point, int tiles) const override;
    int RoomAt(lumora::core::vector3df const& point) const override;
    // The running game's HUD tells.
    bool IsFireHeld(World const& world) const override;
    // The option of the game's settings when they are there.
    bool IsBloodOn() const override;
    // The game settings' difficulty once one is chosen (the context's own before), god mode
    // (never in a match) and grenade auto-aim.
    int GetDifficulty() const override;
    bool IsGodMode() const override;
    bool IsGrenadeAutoAim() const override;
    // The running match's choice among its spawn points.
    GameObject* RandomSpawnPointMP(Character& character) override;
    GameObject* StartPointMP(Character const& character, int slot, int team) const override;
    // The running match's network ids: players' slots 0 to 11, its network objects from 12; a
    // received id names a slot's character only below the slot high-water mark.
    GameObject* NetworkGameObject(int id) const override;
    int NetworkIdOf(GameObject const* object) const override;
    GameObject* DecodeGameObjectPointer(int code) const override;
    int EncodeGameObjectPointer(GameObject const* object) const override;
    // The running match's perk objects, VIPs and respawn report.
    void UnspawnPerksOf(Character& character) override;
    bool IsVIP(Character const& character) const override;
    void OnVipKilled(int team) override;
    void OnPlayerRespawn(Character& character) override;
    bool IsMatchWithHud() const override;
    void OnMainFirstSpawnMP() override;
    // A match's throws and launches go to the other devices; another device's player throws
    // on his own device only.
    bool RequestThrowGrenade(int metatype, GameObject* thrower, lumora::core::vector3df const& position,
                             lumora::core::vector3df const& velocity, int fuseMs) override;
    bool RequestThrowRocket(int metatype, GameObject* shooter, lumora::core::vector3df const& position,
                            lumora::core::vector3df const& direction) override;
    void AttachStickyGrenade(GameObject* grenade, GameObject* target) override;
    // A match's hits are the host's to decide: the synchronizer answers for the victim's
    // network id (a character the match does not name is hit here alone).
    bool RequestHit(Character& victim, GameObject* blamed, GameObject* attacker, float damage, int hitKind) override;
    // A match's deployed objects are placed by the host; every device sees them in the world
    // state.
    void RequestSpawnNetworkObject(GameObject* object, Character* owner) override;
    // The HUD's rocket lock-on, reset by a launch.
    GameObject* LockedOnTarget() const override;
    void ResetLockOn() override;
    // The player's first-person view, as his arms aim it, while they hold the camera focus.
    bool FirstPersonViewDirection(lumora::core::vector3df& direction) const override;
    // The game's HUD tracks the grenades near its player.
    bool AddGrenadeInProximity(GameObject* grenade) override;
    // The world's grenade destination marker, where the player aims a grenade by hand; the
    // throw puts it away.
    bool GrenadeMarker(lumora::core::vector3df& position) const override;
    void HideGrenadeMarker() override;
    // The running game's HUD shows the player's pick-ups.
    void ShowAmmos(int kind, int amount) override;
    // The running game's HUD: the hit mark, the damage display, a hit on the player.
    bool IsHitMarkOn() const override;
    void ShowHitMark() override;
    void HideHitMark() override;
    void ClearHudDamage() override;
    void UpdateHealthBar(Character& character) override;
    bool IsMatchFinished() const override;
    void HideArmory() override;
    void ShowDamageOverlay() override;
    // A turret grabbed or released switches the running game's HUD.
    void ActivateTurretDisplay(bool on) override;
    void SetCrouchAnim(bool crouched) override;
    void ReleaseAllControls() override;
    // The running game's HUD withdraws one of its action buttons.
    void DeactivateHudButton(int button) override;
    void IgnoreCurrentSprintTouch() override;
    // The killer's kill signature from the match's record of its player.
    void ShowKillSignature(Character const* killer) override;
    // The running game's match link, and the tracking log's match summary.
    bool IsOnlineMatch() const override;
    void TrackCharacterDeath() override;
    void TrackKill(bool headshot, int itemId) override;

    // The game settings' trophies and the local profile's credits.
    void UnlockTrophy(int id) override;
    void AddCredits(int credits) override;
    // The game settings' count of stealth melee kills.
    void IncStealthMeleeKills() override;
    // The running level's player's arms: a hit shakes them; a throw ends their kill camera.
    void ShakeArms(int kind, float strength) override;
    void StopKillCam() override;
    // The level statistics' mark.
    void MarkTurretOverheated() override;
    // Single player: the local profile's armor and bought grenades (GameCharacterContextProfile.cpp);
    // used-up armor starts the player's wait for the next one.
    int GetExtraHP() const override;
    void RemoveExtraHP(int amount) override;
    int ExtraGrenades() const override;
    void RemoveExtraGrenade() override;
    void WearNextArmor() override;
    // A match: the local profile's armory preset, its rank's allowances and bought upgrades.
    bool GetMatchLoadout(MatchLoadout& out) const override;
    // The armory's skill table: a skill's value at an upgrade level and its loadout slot.
    int SkillValue(int skill, int level) const override;
    int SkillCategory(int skill) const override;

private:
    static ScreenEffects* Effects();
    static World* Level();
};
