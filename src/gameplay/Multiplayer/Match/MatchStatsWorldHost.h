#pragma once
// The match statistics' view of a running match: characters are the world's (a player's slot is
// its network id), the clock, scores, teams, the VIP and the result are the synchronizer's, the
// profile and the trophies the settings'. What the HUD, the sound manager and the online upload
// do with the statistics' news comes through hooks the gameplay state fills; an empty hook does
// nothing.
#include "Profiles/MatchStatsHost.h"

#include <functional>

class GameSettings;
class WorldMatchWorld;
class WorldSynchronizer;

class MatchStatsWorldHost : public MatchStatsHost {
public:
    static constexpr int kSabotageDeviceMetatype = 1561;

    struct Hooks {
        std::function<bool()> isOnline;
        // The match experience of a player on its score line.
        std::function<void(Character* c, int xp)> playerEarnXP;
        std::function<void()> sendOnlineScore;
        std::function<void(int textId, int xp, int action)> xpMessage;
        std::function<void()> rankPop;
        std::function<void(int textId, int rank)> newRankMessage;
        std::function<void(int xp, int challenge, int tier)> challengeCompletedMessage;
        std::function<void(Character* c, int textId)> gameEventMessage;
        std::function<void(int event)> playSound;
    };

    MatchStatsWorldHost(WorldMatchWorld& world, WorldSynchronizer& synchronizer, GameSettings& settings);

    Hooks m_hooks;

    int Now() const override;
    PlayerProfileBase* Profile() const override;
    bool IsOnline() const override;
    int GameMode() const override;
    int WorldId() const override;
    Character* AsCharacter(GameObject* object) const override;
    Character* LocalPlayer() const override;
    bool IsLocalPlayer(Character const* c) const override;
    bool IsHuman(Character const* c) const override;
    bool IsSabotageDevice(Character const* c) const override;
    int Team(Character const* c) const override;
    bool HasSkill(Character const* c, int skill) const override;
    int SkillUpgradeLevel(Character const* c, int skill) const override;
    int CurrentWeapon(Character const* c) const override;
    bool IsInIronSight(Character const* c) const override;
    float Health(Character const* c) const override;
    float MaxHealth(Character const* c) const override;
    bool SatelliteRunning(Character const* c) const override;
    int NetworkId(Character const* c) const override;
    bool HasSynchronizer() const override { return true; }
    void PlayerEarnXP(Character* c, int xp) override;
    void SendOnlineScore() override;
    void SendUpdatePlayerRank(int networkId, int rank) override;
    int PlayerDeaths(int i) const override;
    bool InBombZone(Character const* c) const override;
    bool InPickableBombZone(Character const* c) const override;
    bool IsVIP(Character const* c) const override;
    int LocalResultKills() const override;
    int LocalResultDeaths() const override;
    bool IsLocalWinner() const override;
    bool IsMatchCompleted() const override;
    int SabotageDeviceCount() const override;
    int TimeRemaining() const override;
    void XPMessage(int textId, int xp, int action) override;
    void RankPop() override;
    void NewRankMessage(int textId, int rank) override;
    void ChallengeCompletedMessage(int xp, int challenge, int tier) override;
    void GameEventMessage(Character* c, int textId) override;
    void UnlockTrophy(int trophy) override;
    void PlaySound(int event) override;

private:
    // Kills or deaths of the local player's entry in the sorted result; 0 without one.
    int LocalEntryField(bool kills) const;
    bool InZoneOf(GameObject* zoneObject, Character const* c) const;

    WorldMatchWorld& m_world;
    WorldSynchronizer& m_sync;
    GameSettings& m_settings;
};
