#pragma once
// What the match statistics need of the running match: the clock, the profile, the characters,
// the synchronizer, the HUD and the trophies. The game answers from its world; tests script a
// match of their own. Characters are only ever handed back to the host, never read directly.
class Character;
class GameObject;
class PlayerProfileBase;

class MatchStatsHost {
public:
    virtual ~MatchStatsHost() = default;

    // The world clock in milliseconds.
    virtual int Now() const = 0;
    virtual PlayerProfileBase* Profile() const = 0;
    virtual bool IsOnline() const = 0;
    virtual int GameMode() const = 0;
    virtual int WorldId() const = 0;

    // The object as a character (object kinds 8 and 9), null for anything else.
    virtual Character* AsCharacter(GameObject* object) const = 0;
    // The local player's character; null before it spawns.
    virtual Character* LocalPlayer() const = 0;
    virtual bool IsLocalPlayer(Character const* c) const = 0;
    virtual bool IsHuman(Character const* c) const = 0;
    // A sabotage device: a character object of its own template.
    virtual bool IsSabotageDevice(Character const* c) const = 0;
    virtual int Team(Character const* c) const = 0;
    virtual bool HasSkill(Character const* c, int skill) const = 0;
    virtual int SkillUpgradeLevel(Character const* c, int skill) const = 0;
    // The current weapon's id, -1 without one.
    virtual int CurrentWeapon(Character const* c) const = 0;
    virtual bool IsInIronSight(Character const* c) const = 0;
    virtual float Health(Character const* c) const = 0;
    virtual float MaxHealth(Character const* c) const = 0;
    virtual bool SatelliteRunning(Character const* c) const = 0;
    virtual int NetworkId(Character const* c) const = 0;

    // The synchronizer; without one no match experience is reported.
    virtual bool HasSynchronizer() const = 0;
    virtual void PlayerEarnXP(Character* c, int xp) = 0;
    // Saves the settings and, online, uploads the changed profile parts.
    virtual void SendOnlineScore() = 0;
    virtual void SendUpdatePlayerRank(int networkId, int rank) = 0;
    // Deaths of network player i (0-11).
    virtual int PlayerDeaths(int i) const = 0;
    // Inside the fixed bomb site's zone; inside the zone of the pickable bomb's holder. False
    // when the match has no such bomb (or holder).
    virtual bool InBombZone(Character const* c) const = 0;
    virtual bool InPickableBombZone(Character const* c) const = 0;
    virtual bool IsVIP(Character const* c) const = 0;
    // The local player's kills and deaths in the match result.
    virtual int LocalResultKills() const = 0;
    virtual int LocalResultDeaths() const = 0;
    virtual bool IsLocalWinner() const = 0;
    virtual bool IsMatchCompleted() const = 0;
    virtual int SabotageDeviceCount() const = 0;
    // Milliseconds left, -1 without a time limit.
    virtual int TimeRemaining() const = 0;

    virtual void XPMessage(int textId, int xp, int action) = 0;
    virtual void RankPop() = 0;
    virtual void NewRankMessage(int textId, int rank) = 0;
    virtual void ChallengeCompletedMessage(int xp, int challenge, int tier) = 0;
    virtual void GameEventMessage(Character* c, int textId) = 0;
    virtual void UnlockTrophy(int trophy) = 0;
    virtual void PlaySound(int event) = 0;
};
