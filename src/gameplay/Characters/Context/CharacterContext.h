#pragma once
// What a character asks of the running game besides its world: the difficulty and options, the
// match it plays in, the player's controls, its random numbers, and the sounds, credits and
// trophies it hands out. The game fills one context per level; tests fill their own and read back
// what the characters asked for. Random numbers follow the C library's rand() unless a test
// scripts them, so every chance rolled by a character can be replayed.
#include <lumora/core/vector3d.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class Character;
class GameObject;
class World;

class CharacterContext {
public:
    // One request of the characters to the sound side, in the order they were made.
    struct SoundRequest {
        enum Kind { Play, PlayLooped, Stop, CustomEvent } kind;
        int id;
        int fadeMs;
    };

    CharacterContext() = default;
    virtual ~CharacterContext() = default;

    // The context of characters that were given none.
    static CharacterContext& Default();
    // The given one, else the context of the object when it is a character, else the world's
    // player's, else the default: what a projectile or level object without its own asks.
    static CharacterContext& Of(CharacterContext* given, GameObject const* object);

    // The next random number (0 .. RAND_MAX): a scripted one while any remain, else rand().
    int Rand();
    // A whole percentage rolled as rand() % 100.
    int Percent() { return Rand() % 100; }
    void Script(std::vector<int> const& values) { m_scripted.insert(m_scripted.end(), values.begin(), values.end()); }
    bool ScriptedLeft() const { return !m_scripted.empty(); }

    virtual void PlaySound(int id, bool looped);
    virtual void StopSound(int id, int fadeMs);
    virtual bool IsSoundPlaying(int id) const;
    virtual void PlayCustomEvent(int id) { m_sounds.push_back({SoundRequest::CustomEvent, id, 0}); }
    // The sound of a shot's hit on the level, unless the one started last still plays.
    virtual void PlayShotHitSound(World& world, int id);
    // Whether the player holds the HUD's fire button this frame.
    virtual bool IsFireHeld(World const& world) const { return (void)world, fireHeld; }
    // Whether hits show blood and cut limbs: the player's gore option.
    virtual bool IsBloodOn() const { return dismemberment; }
    // The game's difficulty (0 easy .. 3 insane), god mode and grenade auto-aim options, asked
    // each time they matter so a changed option counts from the next use.
    virtual int GetDifficulty() const { return difficulty; }
    virtual bool IsGodMode() const { return godMode; }
    virtual bool IsGrenadeAutoAim() const { return grenadeAutoAim; }
    virtual void UnlockTrophy(int id) { m_trophies.push_back(id); }
    virtual void AddCredits(int credits) { m_credits += credits; }
    // The player's stealth kill (the game counts it in the player's and the level's statistics).
    virtual void StealthKill() { ++m_stealthKills; }
    // A match player died (died) or left play by a spawn or unspawn: what he carried drops and,
    // dying, he leaves the zones and the defuse.
    virtual void LeaveObjectivesMP(Character&, bool died) { ++(died ? m_objectivesLeftDying : m_objectivesLeft); }
    // A match player's death credited to a character (null: nobody): the flag or bomb he carried
    // and a zone he was taking count for that character in the match's statistics.
    virtual void CountObjectiveKillMP(Character& victim, Character* credited) { (void)victim, (void)credited; }
    // A set of the match's soldier barks the sound side loads.
    virtual void LoadMultiplayerBarks(int set) { m_barkSets.push_back(set); }
    // The local profile's extra health (absorbs the player's damage outside a match).
    virtual int GetExtraHP() const { return m_extraHP; }
    virtual void RemoveExtraHP(int amount) { m_extraHP -= amount; }
    // The player's screen effect: 1 flash, 2 hurt, 3 kill camera; -1 none running.
    virtual void StartPostEffect(int kind) { m_postEffect = kind; }
    virtual void StopPostEffect() { m_postEffect = -1; }
    virtual int RunningPostEffect() const { return m_postEffect; }
    // The flash post effect with its kind (its length in seconds: 5 strong, 2 weak).
    virtual void StartFlash(int kind)
    {
        m_flashKind = kind;
        StartPostEffect(1);
    }
    // The first hit of the level geometry on the segment from..to; false when nothing is hit.
    virtual bool CollideRay(lumora::core::vector3df const& from, lumora::core::vector3df const& to,
                            lumora::core::vector3df& hit) const
    {
        (void)from, (void)to, (void)hit;
        return false;
    }
    // The path grid under a point (-1 off the grids) and the change of a tile's path cost: a
    // character raises the tiles it walks on so that others' paths avoid crowds.
    virtual int PathGridAt(lumora::core::vector3df const& point) const
    {
        (void)point;
        return -1;
    }
    virtual void UpdateTileCost(int grid, int x, int z, int delta) { (void)grid, (void)x, (void)z, (void)delta; }
    // The path grids' floor under a point: false off the grids, else its height and tile word
    // (bit 0 walkable).
    virtual bool ProbeGridFloor(lumora::core::vector3df const& point, float& height, std::uint32_t& tile) const
    {
        (void)point, (void)height, (void)tile;
        return false;
    }
    // A hole in the grid within that many tiles of a point.
    virtual bool IsHole(lumora::core::vector3df const& point, int tiles) const
    {
        (void)point, (void)tiles;
        return false;
    }
    // The room holding a point (-1 outside every room).
    virtual int RoomAt(lumora::core::vector3df const& point) const
    {
        (void)point;
        return -1;
    }
    // A match skill's value at an upgrade level (the armory's skill table; 0 when unknown).
    virtual int SkillValue(int skill, int level) const
    {
        (void)skill, (void)level;
        return 0;
    }
    // A match's permission for a hit on the victim (blamed: the source's owner as the victim
    // resolved it; attacker: the source itself), always given by the default.
    virtual bool RequestHit(Character& victim, GameObject* blamed, GameObject* attacker, float damage, int hitKind)
    {
        (void)victim, (void)blamed, (void)attacker, (void)damage, (void)hitKind;
        return true;
    }

    // ---- turrets, gadgets, kill chains and the match state (the world's and synchronizer's side) ----
    // The HUD's turret display on or off, and the player's stance shown again after a turret.
    virtual void ActivateTurretDisplay(bool on) { turretDisplay = on; }
    virtual void SetCrouchAnim(bool crouched) { (void)crouched; }
    // The player's fingers on the HUD let go (he died), and the finger that began a sprint (he
    // entered the iron sight).
    virtual void ReleaseAllControls() { ++controlReleases; }
    virtual void IgnoreCurrentSprintTouch() { ++sprintTouchIgnores; }
    int controlReleases = 0;
    int sprintTouchIgnores = 0;
    // The player's first spawn of a match that still runs: the armory he waited in closes and
    // play resumes.
    virtual bool IsMatchFinished() const { return matchFinished; }
    virtual void HideArmory() { ++armoryHides; }
    bool matchFinished = false;
    int armoryHides = 0;
    // The level statistics' overheated-turret mark.
    virtual void MarkTurretOverheated() { ++turretOverheats; }
    // The loadout slot (0 or 1) of a match skill.
    virtual int SkillCategory(int skill) const { (void)skill; return 0; }
    // Asks the match to spawn a pooled object for the character on every machine. The default
    // (no match) spawns it here and remembers it as the character's.
    virtual void RequestSpawnNetworkObject(GameObject* object, Character* owner);
    // A perk object of the metatype that the match spawned for the character still stands (the
    // default asks the character's world for one it owns).
    virtual bool OwnsPerkObject(Character const* owner, int metatype) const;
    // Network ids of the match: the object of an id (null when none) and the id of an object
    // (-1 when none); the holder code a carried character sends and its object.
    // The match's spawn points: a random one for the character's respawn (null when the match
    // has none for it), and the start point of a team for a model slot within the team (the
    // default takes the world's start points).
    virtual GameObject* RandomSpawnPointMP(Character& character) { (void)character; return nullptr; }
    // A match player's respawn: his deployed perk objects taken back (on the match's host), whether
    // he is his team's VIP, and the respawn reported to the match.
    virtual void UnspawnPerksOf(Character& character) { (void)character; }
    virtual bool IsVIP(Character const& character) const { return (void)character, false; }
    // A match's VIP died (his team given): the other team scores, as the match's host decides.
    virtual void OnVipKilled(int team) { vipDeaths.push_back(team); }
    std::vector<int> vipDeaths;
    virtual void OnPlayerRespawn(Character& character) { (void)character; }
    // The player's first spawn in a match that has its HUD: after he went to a spawn point, his
    // team's voices and the match's menus.
    virtual bool IsMatchWithHud() const { return matchWithHud; }
    virtual void OnMainFirstSpawnMP() { ++mainFirstSpawnsMP; }
    bool matchWithHud = false;
    int mainFirstSpawnsMP = 0;
    virtual GameObject* StartPointMP(Character const& character, int slot, int team) const;
    virtual GameObject* NetworkGameObject(int id) const { (void)id; return nullptr; }
    virtual int NetworkIdOf(GameObject const* object) const { (void)object; return -1; }
    virtual GameObject* DecodeGameObjectPointer(int code) const { (void)code; return nullptr; }
    virtual int EncodeGameObjectPointer(GameObject const* object) const { (void)object; return 0; }
    // The weapons' side of a changed held weapon or turret: the held one spawned on the
    // character, the others put away. The default runs what the game installed at start-up
    // (the inventory's, which lives above the characters).
    virtual void UpdateWeaponSpawn(Character& character);
    using WeaponSpawner = void (*)(Character& character);
    static WeaponSpawner SetWeaponSpawner(WeaponSpawner spawner);
    // The weapons' pick-up that offers a weapon to a team, free for a gift (none without one);
    // the weapons install it at start-up.
    using GiftRackFinder = GameObject* (*)(World* world, GameObject const* weapon, int team);
    static GiftRackFinder SetGiftRackFinder(GiftRackFinder finder);
    static GameObject* FindGiftRack(World* world, GameObject const* weapon, int team);
    int weaponSpawns = 0;
    bool turretDisplay = false;
    int turretOverheats = 0;
    int killChainCounter = 0;          // the local match record's kill-chain counter
    // What the default spawned, in order (a record for tests; never dereferenced here).
    struct NetworkSpawn {
        GameObject* object;
        Character* owner;
    };
    std::vector<NetworkSpawn> m_networkSpawns;

    // ---- close combat and projectiles: the HUD, the first-person view and the match ----
    // The player's arms shake and the HUD shows the hurt overlay (a melee or kick hit).
    virtual void ShakeArms(int kind, float strength) { (void)strength, m_armShakes.push_back(kind); }
    virtual void ShowDamageOverlay() { ++m_damageOverlays; }
    // The player's hit mark over the reticle: shown when his shot hits someone who bleeds (with
    // the option on), hidden when the shot ends or a pellet misses before any hit; and the
    // HUD's damage display cleared (a respawn).
    virtual bool IsHitMarkOn() const { return hitMark; }
    virtual void ShowHitMark() { m_hitMarkShown = true; }
    virtual void HideHitMark() { m_hitMarkShown = false; }
    virtual void ClearHudDamage() { ++m_hudDamageClears; }
    // A tagged character's health changed: the HUD's name tag shows it.
    virtual void UpdateHealthBar(Character& character) { m_healthBarUpdates.push_back(&character); }
    std::vector<Character const*> m_healthBarUpdates;
    bool hitMark = true;
    bool m_hitMarkShown = false;
    int m_hudDamageClears = 0;
    virtual void IncStealthMeleeKills() { ++m_stealthMeleeKills; }
    // The first-person camera's view direction; false without first-person camera focus.
    virtual bool FirstPersonViewDirection(lumora::core::vector3df& direction) const
    {
        direction = m_viewDirection;
        return m_cameraFocus;
    }
    // The HUD's grenade target marker: where the player placed it, false when it is not shown.
    virtual bool GrenadeMarker(lumora::core::vector3df& position) const
    {
        position = m_markerPosition;
        return m_markerShown;
    }
    virtual void HideGrenadeMarker() { m_markerShown = false; }
    virtual void DeactivateHudButton(int button) { m_deactivatedButtons.push_back(button); }
    // A landed grenade near the player; true when the HUD takes it as a new one.
    virtual bool AddGrenadeInProximity(GameObject* grenade)
    {
        bool const added = std::find(m_proximity.begin(), m_proximity.end(), grenade) == m_proximity.end();
        if (added)
            m_proximity.push_back(grenade);
        return added;
    }
    // The HUD's lock-on target of the rocket launcher, and its progress reset after a launch.
    virtual GameObject* LockedOnTarget() const { return m_lockedOnTarget; }
    virtual void ResetLockOn() { m_lockedOnTarget = nullptr; }
    virtual void StopKillCam() {}
    // The local profile's bought grenades, spent when the stock runs out (single player).
    virtual int ExtraGrenades() const { return m_extraGrenades; }
    virtual void RemoveExtraGrenade() { --m_extraGrenades; }
    // The wait after used-up armor ran out: the best armor left is worn now.
    virtual void WearNextArmor() {}
    // A match's permission to throw or fire (the synchronizer's); a refused one is dropped.
    virtual bool RequestThrowGrenade(int metatype, GameObject* thrower, lumora::core::vector3df const& position,
                                     lumora::core::vector3df const& velocity, int fuseMs)
    {
        (void)metatype, (void)thrower, (void)position, (void)velocity, (void)fuseMs;
        return m_acceptThrows;
    }
    virtual bool RequestThrowRocket(int metatype, GameObject* shooter, lumora::core::vector3df const& position,
                                    lumora::core::vector3df const& direction)
    {
        (void)metatype, (void)shooter, (void)position, (void)direction;
        return m_acceptThrows;
    }
    virtual void AttachStickyGrenade(GameObject* grenade, GameObject* target) { (void)grenade, (void)target; }
    // The player died in a match: the HUD shows the killing player's kill signature (null: a
    // death by no player, which hides it).
    virtual void ShowKillSignature(Character const* killer) { m_killSignatures.push_back(killer); }
    std::vector<Character const*> m_killSignatures;
    // The usage tracking of an online match: the player's deaths, and his kills of other
    // devices' players with the tracking id of their cause.
    virtual bool IsOnlineMatch() const { return onlineMatch; }
    virtual void TrackCharacterDeath() { ++m_trackedDeaths; }
    virtual void TrackKill(bool headshot, int itemId) { m_trackedKills.push_back({headshot, itemId}); }
    bool onlineMatch = false;
    int m_trackedDeaths = 0;
    std::vector<std::pair<bool, int>> m_trackedKills;
    // The HUD shows what a pick-up gave the player (kind and amount).
    virtual void ShowAmmos(int kind, int amount) { m_shownAmmos.push_back({kind, amount}); }
    std::vector<std::pair<int, int>> m_shownAmmos;
    // A match player's loadout, from the local profile's armory preset and rank: the weapon ids
    // (-1 none), the attachments' object types (-1 none), the grenade type and the rank's
    // allowance of it, the skill bits with the uses of the preset's two skills (-1 none), and
    // the rank's skill levels (an upgrade not bought counts 0). False without a profile.
    struct MatchLoadout {
        int primary = -1;
        int secondary = -1;
        int primaryAttachments[2] = {-1, -1};
        int secondaryAttachment = -1;
        int grenadeType = 0;
        int grenades = 0;
        std::uint32_t skills = 0;
        int skillUses[2] = {-1, -1};
        std::vector<std::uint8_t> skillLevels;
    };
    virtual bool GetMatchLoadout(MatchLoadout& out) const
    {
        out = m_matchLoadout;
        return m_hasMatchLoadout;
    }
    MatchLoadout m_matchLoadout;
    bool m_hasMatchLoadout = false;
    bool grenadeAutoAim = true;        // the game setting: the player's grenades fly where he looks
    bool m_cameraFocus = false;
    lumora::core::vector3df m_viewDirection{0.0f, 0.0f, 1.0f};
    bool m_markerShown = false;
    lumora::core::vector3df m_markerPosition;
    GameObject* m_lockedOnTarget = nullptr;
    int m_extraGrenades = 0;
    bool m_acceptThrows = true;
    std::vector<int> m_armShakes;
    std::vector<int> m_deactivatedButtons;
    std::vector<GameObject*> m_proximity;
    int m_damageOverlays = 0;
    int m_stealthMeleeKills = 0;

    // ---- options and level ----
    int difficulty = 1;                // 0 easy .. 3 insane
    bool godMode = false;
    bool dismemberment = true;         // the gore option
    bool shotHitPlaying = false;       // the shot-hit sound started last still plays
    bool fireHeld = false;             // the HUD's fire button is held
    bool multiplayerMap = false;
    int levelIndex = -1;               // the level's first index among the chapters
    bool railMode = false;             // a vehicle-ride sequence runs
    bool cutscene = false;             // the world plays a cutscene
    int gridTileSize = 0;              // the path grids' tile size (0 without grids)
    int fallHeightThreshold = 0;       // a drop deeper than this may be a death fall
    int slideHeightLimit = 0;
    // ---- match ----
    bool inMatch = false;
    bool isServer = false;
    bool networkActive = false;        // a match connection exists and runs
    int gameMode = 0;
    // ---- the local player's controls ----
    float moveStick = 0.0f;            // magnitude of the movement stick, 0..1
    bool inGameMenu = false;
    bool ironSightToggle = false;
    bool triggerHeld = false;
    bool cameraInterpolating = false;  // the camera still blends (sprint waits for it)

    // ---- what the characters asked for ----
    std::vector<SoundRequest> m_sounds;
    std::vector<int> m_playing;        // looped sounds playing now
    std::vector<int> m_trophies;
    int m_credits = 0;
    int m_stealthKills = 0;
    int m_objectivesLeft = 0, m_objectivesLeftDying = 0;
    std::vector<int> m_barkSets;
    int m_extraHP = 0;
    int m_postEffect = -1;
    int m_flashKind = 0;

private:
    std::deque<int> m_scripted;
};
