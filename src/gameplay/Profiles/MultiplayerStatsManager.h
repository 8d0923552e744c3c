#pragma once
// Turns one multiplayer match's events into progression: experience and credits for the local
// player's profile, the profile's counters, rank-ups, challenge tiers, kill-signature unlocks,
// HUD messages and trophies; and keeps each player's short-term combat memory. One per match;
// main thread only. Everything outside the profile goes through the match host.
#include "Profiles/PlayerStats.h"

#include <cstdint>
#include <memory>

class Character;
class GameObject;
class MatchStatsHost;

class MultiplayerStatsManager {
public:
    static constexpr int kMaxPlayers = 12;
    static constexpr int kCooldownMs = 5000;
    static constexpr int kChallengeWords = 15;

    struct killDetails {
        std::uint8_t headshot = 0;
        std::uint8_t melee = 0;
        std::uint8_t victimBlinded = 0;
        std::uint8_t victimSlowed = 0;
        std::uint8_t finalKill = 0;
        int killKind = 0;
    };

    explicit MultiplayerStatsManager(MatchStatsHost& host);
    ~MultiplayerStatsManager();
    MultiplayerStatsManager(MultiplayerStatsManager const&) = delete;
    MultiplayerStatsManager& operator=(MultiplayerStatsManager const&) = delete;

    void Init();
    void PlayerConnected(Character* player);
    void PlayerDisconnected(Character* player);
    PlayerStats* GetStatsForPlayer(Character* player);
    int GetPlayerId(Character const* player) const;

    void EarnXP(Character* player, int action);
    void EarnXPMP(int action);
    void LevelUp();
    void UpdateChallenges();
    void RefreshChallenges() { UpdateChallenges(); }
    void UpdateKillSignatures();

    void IncKill(GameObject* killer, GameObject* victim, killDetails details);
    void IncHit(GameObject* attacker, GameObject* target, float damage);

    void IncKillBombCarrier(Character* c);
    void IncKillFlagCarrier(Character* c);
    void IncStopOpponentConquestZone(Character* c);
    void IncEnterConquestZone(Character* c);
    void IncReturnFlag(Character* c);
    void IncBombPlanted(Character* c);
    void IncStartDefuseBomb(Character* c);
    void IncConquestZone(Character* c);
    void IncDestroyDevice(Character* c);
    void IncCaptureFlag(Character* c);
    void IncSaveFlag(Character* c);
    void IncEndMatch(Character* c);
    void DefuseBombCompleted();
    void ResetDefuseBombCooldown(Character* c);
    void ResetConquestCooldown(Character* c);
    void ResetSabotageInfo();

    bool IsTeammateProtection(Character* killer, Character* victim) const;
    bool IsFirstKillOccured() const;
    bool IsVeteranUnlocked() const;

    std::uint32_t GetMatchWeaponUnlocked() const;
    std::uint32_t GetMatchSkillUnlocked() const;
    std::uint32_t GetMatchAttachmentsUnlocked() const;
    std::uint32_t GetMatchGrenadeUnlocked() const;
    int GetMatchGrenadeUnlockedCount(int grenade) const;
    std::uint64_t GetMatchKillSignaturesStringUnlocked();
    std::uint64_t GetMatchKillSignaturesBackgroundUnlocked();
    std::uint64_t GetMatchKillSignaturesSoundUnlocked();
    std::uint64_t GetMatchKillSignaturesPictureUnlocked();

    int GetRank() const { return m_rank; }

    // The local player's kill-streak reward took effect: any reward but the nuke ends the
    // nuke-only trophy's chance; the nuke first counts.
    void KillStreakUsed(Character* c, bool nuke);
    // The character dropped the crown (a carrier's death or leave): online on the hill map, the
    // local player's drop ends that map's trophy chance.
    void FlagDropped(Character* c);

    // Written from outside: the kill-streak rewards and the flag drop.
    int m_nukeOnly = -1;
    bool m_trophyCandidate = false;

private:
    enum { kText, kBackground, kSound, kPicture, kSignatureLists };

    bool TeamMode() const;
    // The rank of the profile's experience now.
    int CurrentRank() const;
    std::uint64_t SignaturesUnlocked(int list);
    bool OnMap(int worldId) const;
    int BoostedXp(Character const* player, int xp) const;
    void RankUpIfDue();
    void ComputeSignatureMasks(std::uint64_t (&masks)[kSignatureLists]) const;
    void ComputeChallengeWords(std::uint32_t (&words)[kChallengeWords]) const;
    bool CooldownOver(int stamp) const;
    bool WithinWindow(int stamp) const;
    void StartNewLife(Character* player, PlayerStats* stats);
    void CountKillForProfile(Character* killer, killDetails const& details);

    MatchStatsHost& m_host;
    std::unique_ptr<PlayerStats> m_playerStats[kMaxPlayers];
    int m_defuseCooldown[kMaxPlayers];
    int m_conquestCooldown = -1;
    int m_deviceHitTime[kMaxPlayers];
    int m_rank = 0;
    std::uint64_t m_signatureBits[kSignatureLists] = {};
    std::uint32_t m_challengeBits[kChallengeWords] = {};
    int m_startRank = 0;
    bool m_veteranAtStart = false;
    std::uint64_t m_startSignatureBits[kSignatureLists] = {};
    int m_objectiveCount = 0;
};
