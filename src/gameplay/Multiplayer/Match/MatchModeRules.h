#pragma once
// The per-frame rules of the timed objective modes that every device runs alike: conquest zones
// filling while one team stands in them, held zones scoring for their owner, and the hill's
// crown scoring for its carrier. Scores and captures are the host's to give; the others follow
// its messages. Entering and leaving a zone are requests that travel like any objective event.
#include "Multiplayer/Match/MatchBombRules.h"

class WorldSynchronizer;

class MatchModeRules {
public:
    static constexpr int kCaptureMs = 10000;
    static constexpr int kHoldPointMs = 5000;
    static constexpr int kKothPointMs = 5000;

    explicit MatchModeRules(WorldSynchronizer& sync) : m_sync(sync), m_bomb(sync) {}
    MatchBombRules& GetBombRules() { return m_bomb; }
    // A sabotage device destroyed (by its last attacker): the host spawns the next.
    bool SabotageCompleted(int player, int device);

    // After the synchronizer's update of the frame.
    void Update(int dt);
    // The local player's capture progress in percent, -1 when he captures nothing.
    int GetCaptureProgress() const { return m_progress; }

    // A player entering or leaving a conquest zone: false when refused (or, on a client, until
    // the host's answer brings it back).
    bool EnterConquestZone(int player, int zone);
    bool LeaveConquestZone(int player, int zone, bool request);
    // The host's decision that a team took a zone; every device's world is told.
    void CaptureZone(int team, int zone);

    // King of the hill: the crown changes hands (carrier -1: dropped).
    void CrownTaken();
    void CrownDropped() { m_kothTimer = 0; }
    int GetKothTimer() const { return m_kothTimer; }

    // Capture the flag (and the hill's crown): the player takes the opponents' flag (the crown),
    // brings his own dropped flag home, or scores by bringing theirs to his base. Requests like
    // any objective event; false when refused or, on a client, until the host's answer.
    bool CaptureFlag(int player);
    bool RescueFlag(int player);
    bool ReturnFlagCompleted(int player);
    // The carrier died or left: the flag lies where he stood. Every device runs it itself.
    bool DropFlag(int player);

    // An objective event that reached this device (the world's handler): on the host a client's
    // request, checked as a local one would be; on a client the host's decision.
    bool ApplyEvent(int message, int player, int arg);

private:
    void UpdateConquest();
    void UpdateKoth(int dt);
    bool ZoneEventAllowed(int player) const;
    // The flag a player's flag event is about: the opponents' (mode 2) or the crown (-1); -2
    // when the mode has no flags, the match is over or the player has no place.
    int FlagTeam(int player, bool own) const;

    WorldSynchronizer& m_sync;
    MatchBombRules m_bomb;
    int m_progress = -1;
    int m_kothTimer = kKothPointMs;
};
