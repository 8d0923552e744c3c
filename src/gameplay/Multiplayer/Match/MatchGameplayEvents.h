#pragma once
// The world's dispatcher of a match's rule events. Every event names what a character did (took
// a flag, entered a zone, planted the bomb, asked for a kill streak, fired his C4); the dispatcher
// checks the clock, the character's life, the mode and his team, then runs the rule, which asks
// the synchronizer: the host decides and tells everyone, a client waits for the host's word.
// Events arrive from level scripts, from characters and from the match messages of other
// devices; all go through GameplayEventMP. The per-frame rules of the timed modes run here too.
#include "Multiplayer/Match/MatchModeRules.h"

#include <functional>

class Character;
class GameObject;
class MatchKillStreaks;
class MultiplayerStatsManager;
class WorldMatchWorld;
class WorldSynchronizer;

class MatchGameplayEvents {
public:
    // Event ids.
    enum Event {
        EVENT_CAPTURE_FLAG = 0,
        EVENT_RESCUE_FLAG = 1,
        EVENT_RETURN_FLAG = 2,
        EVENT_CANCEL_RETURN_FLAG = 3,
        EVENT_RETURN_FLAG_COMPLETED = 4,
        EVENT_START_DEFUSE = 5,
        EVENT_CANCEL_DEFUSE = 6,
        EVENT_CAPTURE_CROWN = 7,
        EVENT_DROP_FLAG = 8,
        EVENT_DROP_CROWN = 9,
        EVENT_ENTER_ZONE = 10,
        EVENT_LEAVE_ZONE = 11,
        EVENT_DEVICE_DAMAGED = 12,
        EVENT_DEVICE_UPDATE = 13,
        EVENT_DEVICE_DESTROYED = 14,
        EVENT_PICK_BOMB = 15,
        EVENT_DROP_BOMB = 16,
        EVENT_START_PLANT = 17,
        EVENT_BOMB_PLANTED = 18,
        EVENT_CANCEL_PLANT = 19,
        EVENT_KILLSTREAK_SATELLITE = 20,
        EVENT_KILLSTREAK_AIRSTRIKE = 21,
        EVENT_KILLSTREAK_TURRET = 22,
        EVENT_KILLSTREAK_HELICOPTER = 23,
        EVENT_KILLSTREAK_BOMBER = 24,
        EVENT_KILLSTREAK_NUKE = 25,
        EVENT_NUKE_END = 26,
        EVENT_TRIGGER_C4 = 27,
    };
    static constexpr int kC4Metatype = 87;
    static constexpr int kC4TriggerBit = 1;
    // Texts and sounds of the sabotage devices.
    static constexpr int kDeviceDestroyedText = 0x2006F;
    static constexpr int kDeviceDamagedText = 0x2006D;
    static constexpr int kDeviceDestroyedSoundTeam0 = 5921;
    static constexpr int kDeviceDestroyedSoundOthers = 5910;

    MatchGameplayEvents(WorldSynchronizer& sync, WorldMatchWorld& world, MatchKillStreaks& killStreaks);

    // The dispatcher: true when the event took effect on this device.
    bool GameplayEventMP(Character* character, int id, GameObject* object);
    // A level script's event without a character: 12 a device was damaged, 13 the devices
    // changed, 26 the nuke ended the match.
    bool GameplayEventMP(int id, GameObject* object);
    // The level script's event raised by the object: a zone (of kind 1, 2 or 16) speaks for the
    // character who triggered it, a character raising 14 (a sabotage device) for his last
    // attacker; anything else is a script event without a character.
    bool ScriptEvent(GameObject& source, int id);
    // A match message of another device (the synchronizer's gameplay event): the player with
    // the network id, the message's argument naming a zone, device, plant zone or C4.
    bool OnMatchMessage(int message, int networkId, int arg);

    // A player died or left play (a spawn, an unspawn): the flag, crown or bomb he carried drops
    // where he stood; dying, he also leaves the defuse and every conquest zone. Each device runs
    // this itself.
    void LeaveObjectives(Character& character, bool died);

    // A player's death credited to a character: the flag or bomb the victim carried when he died,
    // and a zone he was taking for his team alone, count for the credited character.
    void CountObjectiveKill(Character& victim, Character* credited);
    // A team took a conquest zone (the host decided; every device's world is told): the capture's
    // message, and for the local player's team a capture counted for each of its players inside.
    void CaptureZoneMP(int team, int zone);
    // Texts and sounds of the conquest zones 0 to 2 (the others have none), by what happened.
    enum ZoneNews { ZONE_UNDER_ATTACK, ZONE_CAPTURING, ZONE_CAPTURED_BY_US, ZONE_CAPTURED_BY_THEM };
    struct ZoneMessage {
        int text, sound;
    };
    static ZoneMessage ZoneMessageOf(int zone, ZoneNews news);

    // Fires the character's spawned C4 (hint: the charge the host named, when it is one of his).
    bool TriggerC4(Character& character, GameObject* hint);

    // A match starts on the level (or starts again): the last minute's alarm is due again, the
    // bomb beeps from the start and a lone host's bomb timer stops.
    void StartMP();

    // Once a frame after the synchronizer's update: conquest, the hill, the bomb modes' checks
    // and the bomb's beeps.
    void Update(int dt);
    MatchModeRules& GetRules() { return m_rules; }

    // Every device announces an event that took effect (friendly: for the local player's side).
    std::function<void(Character const* character, int event, bool friendly)> onAnnounce;
    // Messages with a sound for the local player (sabotage devices).
    std::function<void(int text, int sound)> onMessage;
    // A zone changed hands or players: the HUD's objective markers again.
    std::function<void()> onObjectiveChanged;
    // A sound played once, unplaced (the bomb's beeps).
    std::function<void(int sound)> onSound;
    // The last minute of a timed match began (once a match, on every device).
    std::function<void()> onLastMinute;
    static constexpr int kLastMinuteMs = 60000;
    // The match's statistics, when it keeps them.
    MultiplayerStatsManager* stats = nullptr;

    // Whether the event passes the mode and team conditions of the mode.
    static bool AdmittedInMode(int id, int mode, bool hasTeam);

private:
    bool Run(Character& character, int slot, int id, GameObject* object);
    bool ZoneFitsFlagEvent(int slot, int id, GameObject const* object) const;
    bool CancelReturnFlag(int slot);
    bool CancelDefuse(Character& character, int slot);
    bool SabotageCompleted(int slot, GameObject* device);
    int ObjectIndex(int kind, GameObject const* object) const;
    bool IsTeamMode() const;
    // The local player's side: the slot is his or, in a team mode, one of his team's.
    bool IsFriendly(int slot) const;
    void Announce(Character const* character, int id, bool friendly);
    int TeamOf(int slot) const;
    // A player entered or left a conquest zone on this device: the local team's news of it and
    // the statistics of zone entries.
    void ZoneChanged(Character& character, int slot, int zone, bool entered);
    void ShowZoneMessage(int zone, ZoneNews news);

    WorldSynchronizer& m_sync;
    WorldMatchWorld& m_world;
    MatchKillStreaks& m_killStreaks;
    MatchModeRules m_rules;
    int m_lastMinuteMatch = -2;
    // What each player left when he died last, kept until his death is credited.
    struct DeathRecord {
        bool flag = false, bomb = false, takingZone = false;
    };
    static constexpr int kSlots = 12;
    DeathRecord m_deaths[kSlots];
};
