#pragma once
// The match's shared records as the synchronizer keeps them: each player's information and
// score record, and the sorted match result the score boards and the match history read.
//
// The synchronizer replicates one match between the devices of the transport. The host
// decides hits, respawns, teams and scores and broadcasts them; a client sends requests and
// its own player's state and applies what the host sends. Every received message is outside
// input: ids, counts and positions are checked before use, and a client's message that would
// make the host act outside the rules (for another player, from a dead player, a host-only
// message) is refused and logged.
#include "Data/MultiplayerMatchSettings.h"
#include "Multiplayer/Match/MatchModeState.h"
#include "Multiplayer/Match/MatchWorld.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

class Comms;
namespace vnf {
class ByteReader;
}

class WorldSynchronizer {
public:
    static constexpr int kMaxPlayers = 12;
    static constexpr int kFirstObjectId = 12;
    static constexpr std::uint8_t kNoId = 255;
    static constexpr unsigned kMessageCapacity = 1010;
    static constexpr int kStateBlockSize = 105;
    static constexpr int kWorldStateIntervalMs = 50;
    static constexpr int kHostIdleQuitMs = 120000;

    // A player's scores: two little-endian words as sent in the match state.
    struct MatchState {
        std::uint32_t a = 0; // bits 0-1 state, 2-11 kills, 12-21 deaths, 22-31 headshots
        std::uint32_t b = 0; // bits 0-6 objective points, 7-11 model, 12-13 team, 14 nuke,
                             // 15-31 match experience

        int GetState() const { return int(a & 0x3); }
        int GetKills() const { return int(a >> 2 & 0x3FF); }
        int GetDeaths() const { return int(a >> 12 & 0x3FF); }
        int GetHeadshots() const { return int(a >> 22 & 0x3FF); }
        int GetObjectivePoints() const { return int(b & 0x7F); }
        int GetModel() const { return int(b >> 7 & 0x1F); }
        int GetTeam() const { return int(b >> 12 & 0x3); }
        int GetMatchXp() const { return int(b >> 15); }
        // The same fields read as the signed values they are: team 0, 1 or -1 for none,
        // experience -1 while unknown.
        int GetTeamSigned() const { return GetTeam() == 3 ? -1 : GetTeam(); }
        int GetMatchXpSigned() const { return static_cast<std::int32_t>(b) >> 15; }
        bool GetNuke() const { return (b >> 14 & 1) != 0; }
        // Kills are ten bits whose top bit marks a count gone below zero.
        int GetKillsClamped() const { return (GetKills() & 0x200) ? 0 : GetKills(); }

        void SetState(int v) { a = (a & ~0x3u) | (std::uint32_t(v) & 0x3); }
        void SetKills(int v) { a = (a & ~(0x3FFu << 2)) | (std::uint32_t(v) & 0x3FF) << 2; }
        void SetDeaths(int v) { a = (a & ~(0x3FFu << 12)) | (std::uint32_t(v) & 0x3FF) << 12; }
        void SetHeadshots(int v) { a = (a & ~(0x3FFu << 22)) | (std::uint32_t(v) & 0x3FF) << 22; }
        void SetObjectivePoints(int v) { b = (b & ~0x7Fu) | (std::uint32_t(v) & 0x7F); }
        void SetNuke(bool v) { b = (b & ~(1u << 14)) | (v ? 1u << 14 : 0u); }
        void SetTeam(int v) { b = (b & ~(0x3u << 12)) | (std::uint32_t(v) & 0x3) << 12; }
        void SetMatchXp(int v) { b = (b & 0x7FFFu) | std::uint32_t(v) << 15; }
        // Objective 0, model 0, team none, nuke clear, experience -1.
        void Reset()
        {
            a = 0;
            b = 0xFFFFB000u;
        }
    };
    static_assert(sizeof(MatchState) == 8);

    // Sent byte for byte: the name, then the kill-signature choices, rank and veteran level.
    struct PlayerInfo {
        char name[16] = {};
        std::uint32_t bits = 0; // 0-5 text, 6-11 picture, 12-16 background, 17-20 sound,
                                // 21-27 rank, 28-31 veteran level

        int GetRank() const { return int(bits >> 21 & 0x7F); }
        int GetVeteranRank() const { return int(bits >> 28 & 0xF); }
        // A veteran shows his veteran level's icon, anyone else his rank's.
        int GetRankIcon() const { return GetVeteranRank() > 0 ? 90 + GetVeteranRank() : GetRank(); }
    };
    static_assert(sizeof(PlayerInfo) == 20);

    struct TeamEntry {
        std::int8_t team = 0;
        std::int8_t players = 0;
        std::int16_t score = 0;
    };

    struct PlayerEntry {
        PlayerInfo* info = nullptr;
        MatchState* state = nullptr;
        TeamEntry* team = nullptr;
        std::uint32_t slot = 0;
    };

    // Players best first; teams winner first.
    struct MatchResult {
        PlayerEntry players[kMaxPlayers];
        std::uint8_t playerCount = 0;
        std::int8_t localPlace = -1;
        TeamEntry teams[2];
        std::uint8_t teamCount = 0;
    };

    enum EMessageType : std::uint8_t {
        MSG_REQUEST_SETTINGS = 0,
        MSG_SYNC_SETTINGS = 1,
        MSG_SYNC_PLAYER_INFO = 2,
        MSG_SYNC_MATCH_STATE = 3,
        MSG_SYNC_WORLD_STATE = 4,
        MSG_HIT = 5,
        MSG_REQUEST_RESPAWN = 6,
        MSG_RESPAWN = 7,
        MSG_CONFIRM_RESPAWN = 8,
        MSG_THROW_GRENADE = 9,
        MSG_THROW_ROCKET = 10,
        MSG_DISCONNECT = 11,
        MSG_WEAPON_SETTINGS = 13,
        MSG_NEXT_MATCH = 23,
        MSG_REQUEST_STOP_MATCH = 24,
        MSG_REQUEST_MATCH_STATE = 25,
        MSG_CONFIRM_SCORE = 26,
        MSG_INC_KOTH_SCORE = 29,
        MSG_INC_CONQUEST_SCORE = 30,
        MSG_CAPTURE_ZONE = 34,
        MSG_VIP = 35,
        MSG_ATTACH_STICKY_GRENADE = 40,
        MSG_SPAWN_NETWORK_OBJECT = 41,
        MSG_TRIGGER_C4 = 42,
        MSG_RESTORE_KILL_STREAK = 49,
        MSG_REQUEST_CHANGE_TEAM = 50,
        MSG_START_MATCH = 51,
        MSG_UPDATE_PLAYER_RANK = 52,
        MSG_KICK_OUT_PLAYER = 53,
        MSG_LAST = 53,
    };

    enum EPhase : std::uint8_t {
        PHASE_RUNNING = 0,
        PHASE_COMPLETED = 1,
        PHASE_STOPPED = 2,
        PHASE_NUKED = 3,
        PHASE_LOBBY = 4,
    };

    // The 105-byte block of message 3.
    struct MatchStateBlock {
        MatchState players[kMaxPlayers];
        std::int16_t teamScore[2] = {0, 0};
        std::int32_t timeRemaining = -1;
        std::uint8_t phase = PHASE_LOBBY;

        void Reset();
    };

    // comms may be null (no match link: everything applies locally, nothing is sent).
    WorldSynchronizer(MatchWorld& world, Comms* comms, MultiplayerMatchSettings const& settings);
    virtual ~WorldSynchronizer();
    WorldSynchronizer(WorldSynchronizer const&) = delete;
    WorldSynchronizer& operator=(WorldSynchronizer const&) = delete;

    // Frees the slots, spawns the local player and, on a client, sends its player info.
    void Init(PlayerInfo const& localInfo);
    // The link replaced or ended (null) while the match runs.
    void SetComms(Comms* comms) { m_comms = comms; }
    // The player service refused the match's score upload. Nothing is retried (the next
    // upload sends the whole profile again); the failures are counted for the log.
    void ScoreUploadFailure();
    int GetScoreUploadFailures() const { return m_scoreUploadFailures; }

    // What the menus ask of the match (WorldSynchronizerRequests.cpp): its link (null: a match
    // without one), the next match asked of the server, and the score saved and uploaded.
    Comms* GetComms() const { return m_comms; }
    // The server starts the next match itself; any other device asks the server once per match
    // id: in the lobby to start play (message 51), otherwise with its settings (message 1).
    void RequestNextMatch();
    // Saves the player's scores and, online, uploads them; either flag asks for the match
    // statistics too. The flags are kept for the upload's answer.
    void SendOnlineScore(bool matchEnded, bool withStatistics);
    bool GetOnlineScoreMatchEnded() const { return m_onlineScoreFlags[0]; }
    bool GetOnlineScoreWithStatistics() const { return m_onlineScoreFlags[1]; }
    // The application's upload (after the settings are saved): both flags, and whether the
    // match runs over an online link.
    static std::function<void(bool matchEnded, bool withStatistics, bool onlineLink)> s_uploadOnlineScore;
    // The application's upload of one profile part (its key) while logged in.
    static std::function<void(int partKey)> s_uploadProfilePart;
    // A player of the match by his character (WorldSynchronizerPlayers.cpp): his id (-1 for an
    // object that is no player's), his name (null for none), the text id of the colour his name
    // shows in (this device's player, a team mate, anybody else), and the match experience he
    // earns (this device's player only; false for anybody else).
    static constexpr int kOwnNameColourText = 131882;
    static constexpr int kMateNameColourText = 131883;
    static constexpr int kOtherNameColourText = 131884;
    int GetPlayerId(GameObject const* object) const;
    char const* GetPlayerName(GameObject const* object) const;
    // The rank icon of the object's player; -1 for an object that is no player.
    int GetPlayerIcon(GameObject const* object) const;
    int GetPlayerNameColorText(GameObject const* object) const;
    bool PlayerEarnXP(GameObject const* object, int xp);
    // Handles what arrived since the last frame.
    void Update(int dt);
    // At the end of the frame: the world state, at most every 50 ms.
    void SendWorldState(int dt);

    // One received match message from a device slot of the transport.
    void Dispatch(std::uint8_t const* data, unsigned len, unsigned char sender);

    bool IsServer() const;
    bool IsClient() const;
    bool IsHostAlone() const;
    int GetLocalPlayerId() const { return m_localPlayer; }
    int GetPlayerCount() const;
    int GetSlotHighWater() const { return m_highWater; }
    bool IsSlotOccupied(int id) const { return id >= 0 && id < kMaxPlayers && m_slots[id].occupied; }
    bool IsStateReceived(int id) const { return IsSlotOccupied(id) && m_slots[id].stateReceived; }
    PlayerInfo const* GetPlayerInfo(int id) const { return IsSlotOccupied(id) ? &m_slots[id].info : nullptr; }
    MatchStateBlock const& GetMatchStateBlock() const { return m_block; }
    MultiplayerMatchSettings const& GetSettings() const { return m_settings; }
    int GetMatchId() const { return m_matchId; }
    int GetRevision() const { return m_revision; }
    int GetTimeRemaining() const { return m_settings.GetTimeLimit() > 0 ? m_block.timeRemaining : -1; }
    bool IsMatchFinished() const { return m_block.phase != PHASE_RUNNING; }
    bool IsInMatchLobby() const { return m_block.phase == PHASE_LOBBY; }
    bool IsMatchCompleted() const { return m_block.phase == PHASE_COMPLETED || m_block.phase == PHASE_NUKED; }
    bool IsMatchCompletedByNuke() const { return m_block.phase == PHASE_NUKED; }
    bool WasMatchAlreadyFinishedAfterJoining() const { return m_joinedFinished; }
    // Joined state 2; a join into a running match is state 3 and does not answer it.
    bool WasMatchAlreadyStartedAfterJoining() const { return m_joinedState == 2; }
    // The local player's team (-1 none or no local player).
    int GetLocalTeam() const
    {
        return m_localPlayer >= 0 && m_localPlayer < kMaxPlayers ? m_block.players[m_localPlayer].GetTeamSigned() : -1;
    }
    // This device's player's team changed: his voices follow it.
    void MCTeamChanged() { m_world.LoadTeamVoices(GetLocalTeam()); }
    bool IsHostLeft() const { return m_hostLeft; }
    int GetJoinedState() const { return m_joinedState; }
    // Client messages the host refused because they broke the rules.
    unsigned GetRefusedCount() const { return m_refused; }
    // Received messages that were cut short or named nothing.
    unsigned GetMalformedCount() const { return m_malformed; }

    // Host: begins play (phase running, time limit plus ten seconds, a new match id).
    void StartMatchFromLobby();
    // Host: the match id advances by one and play returns to the lobby. Client: what the last
    // match left is cleared for the host's next.
    void StartNextMatch();
    void FinishMatch();
    void RequestStopMatch();
    // The local player to the other side: the host moves its own player at once, a client asks
    // the host. Refused into a side that already has six players, and for a client's player
    // already in play.
    void RequestChangeTeam(int team);
    static constexpr int kTeamCapacity = 6;
    void SendUpdatePlayerRank(int rank);
    void SendDisconnect(bool reliable);

    // Game code asks; 1 means apply now, 0 wait for the host.
    int RequestHit(int victim, int attacker, float damage, int kind);
    int RequestRespawn(int player);
    // A player's character respawned on this device: a kill count gone below zero starts again
    // at zero.
    void OnPlayerRespawn(int player);
    bool ValidateHit(int victim, int source, float damage, int kind) const;

    // Grenades and rockets travel as an index into a fixed table of projectile metatypes; -1 for
    // a metatype outside it.
    static int MetatypeToMapIndex(int metatype);
    static int MapIndexToMetatype(int index);
    // A throw or launch by the object with the network id: 1 throw it here (it was sent, or
    // there is nobody to tell), 0 do not (the thrower is another device's player, whose own
    // device sends it).
    int RequestThrowGrenade(int metatype, int thrower, MatchPosition const& at, MatchPosition const& velocity, int fuseMs);
    int RequestThrowRocket(int metatype, int shooter, MatchPosition const& at, MatchPosition const& direction);
    // This device's player's sticky grenade stuck to the target (network id, -1 the level) at
    // the position; the explosion time travels along.
    void AttachStickyGrenade(int owner, int target, MatchPosition const& at, int explodeTimeMs);
    // A player's character deploys the network object (network id 12 and up) at the position:
    // 1 the host placed it, 0 it was sent to the host (the next world state shows it) or refused.
    int RequestSpawnNetworkObject(int owner, int object, MatchPosition const& at);
    // Host: the world gave a player back his kill streak; that player's own device shows it.
    void SendRestoreKillStreak(int player, int count, int kind);
    // The HUD warning's text of a restored streak kind.
    static int KillStreakRestoredText(int kind);
    // A kill streak may be used by a character alive for two seconds (or whose life time is
    // unknown, -1) once five seconds of a timed match have passed.
    bool CanUseKillStreak(int lifeTimeMs) const;
    // The local player's streak came back: text, kill-chain count, and whether it belongs to an
    // earlier match.
    std::function<void(int textId, int count, bool olderMatch)> onKillStreakRestored;
    // The online lobby kicks a player out of the match (the host tells all, a client the host).
    void KickOutPlayer(int player);
    // This device's player was kicked out: its match ends with the kicked error.
    bool IsKicked() const { return m_kicked; }
    // Online the lobby's owner may be a client of the link; only then does the host pass a
    // client's kick on.
    void SetServerIsMatchHost(bool on) { m_serverIsMatchHost = on; }
    // A player died by another's hand (killer -1: no one scores; the victim himself or a team
    // mate: the killer loses one). Counts kills, deaths and the team score while the match runs,
    // ends it at the score limit; the host publishes the new state.
    void CountKill(int killer, int victim, bool headshot);
    // The kills of one blast count as one change: while a batch is open a kill count may dip
    // below zero and come back, and the host does not end the match; the end writes the
    // batch's counts back (negative as 0).
    void BeginBatchKills();
    void EndBatchKills();
    bool IsBatchingKills() const { return m_batchKills; }

    // Scores of the objectives (the world calls them; the host's decisions travel).
    void AddGameObjectivePoint(int player);
    void IncKotHScore(int player, int points);
    void IncConquestScore(int zone, int team, int points);
    void KilledVIP(int team);
    void DefuseBombCompleted();
    void DefuseBombFailed();
    void SabotageCompleted(int device);
    int GetLeaderScore();
    bool IsTie();
    bool IsSuddenDeath();
    // Host: completes a running match whose time, score limit or objective says so; answers
    // whether the match is over.
    bool CheckEndOfMatch();
    MatchResult const& GetMatchResult();
    int GetResultRecomputes() const { return m_resultRecomputes; }
    // The result is to be computed again at its next reading.
    bool IsResultDirty() const { return m_resultDirty; }
    bool IsWinner(int player);
    // Every device sends its own player's experience when the match ends.
    void SendConfirmScore(int player);
    // The three best of a finished match once every player's experience is known, best first
    // (fewer when fewer played); empty while waiting.
    struct TopPlayer {
        std::string name;
        int experience = 0;
    };
    std::vector<TopPlayer> const& GetTopPlayers() const { return m_topPlayers; }
    void CheckAllScoresReceived();
    // Once per completed match, when every experience is known: the profile records the match
    // in its history (map index, game mode).
    std::function<void(MatchResult const&, int mapIndex, int gameMode)> onMatchRecorded;
    // What the match's HUD hears of: a player's experience confirmed (the scoreboards change),
    // sudden death begun (its objective shown), the next match started (the last one's
    // messages, bars, markers and kill chains gone).
    std::function<void()> onScoreConfirmed;
    // The top players of a finished match are known (every player's score came in).
    std::function<void(std::vector<TopPlayer> const&)> onTopPlayers;
    std::function<void()> onSuddenDeath;
    std::function<void()> onNextMatch;
    // A client took the host's settings during the match (alone or with the next match).
    std::function<void()> onSettingsTaken;
    // A kill was counted (the killer's slot -1 when no player killed): the HUD's kill feed.
    std::function<void(int killer, int victim)> onKillCounted;
    // This device's player enters the match for the first time (hidden, in the lobby or the
    // armory); and the level starts over for play, ending with that first spawn once more.
    std::function<void()> onLocalFirstSpawn;
    std::function<void()> onRestartWorld;
    // On the host: a player's info came in, or a player's device went away (the lobby's list
    // of players is shown again).
    std::function<void()> onLobbyPlayersChanged;
    // The world's characters changed sides: a player came, went, changed team or outfit (the
    // name tags are made again, and a shown lobby lists its players again).
    std::function<void()> onFactionsChanged;
    // Another player's rank changed (the name tags show it again).
    std::function<void()> onPlayerRankChanged;

    // Game modes and objectives.
    MatchModeState& GetModes() { return m_modes; }
    MatchWorld& GetWorld() { return m_world; }
    MatchWorld const& GetWorld() const { return m_world; }
    // The health, and so the maximum health, a sabotage device is spawned with.
    float SabotageHealth() const;
    MatchModeState const& GetModes() const { return m_modes; }
    // The world reports an objective event of a player (arg: zone, device or plant-zone index,
    // or -1): 1 apply it now, 0 wait for the host or nothing to do.
    int RequestGameplayMessage(int player, int worldEvent, int arg, bool hostOnly);
    // Host: puts every mode's objects back for a new match.
    void ResetGameModeElements();
    void SendCaptureZone(int team, int zone);
    void SendVip();
    bool IsVIP(int player) const;
    void LaunchNuke(int player);
    bool IsNukeLaunched() const;
    int GetNukeTeam() const;
    // The device timer the zones and the nuke are stamped with.
    std::int32_t GetTimeMs() const { return m_timeMs; }
    // A gameplay event of a character: 1 apply it now, 0 the host's broadcast will bring it.
    int RequestMessage(int networkId, int messageId, int arg);
    static bool IsGameplayEvent(int messageId);
    // Host: the player's C4 (network id of the charge) went off here; every other device fires
    // its copy.
    void SendTriggerC4(int player, int charge);
    // The scores changed: the results are sorted again when next asked for.
    void UpdateScore() { ScoresChanged(); }
    // The nuke went off: the match is over on this device.
    void CompleteMatchByNuke();

    void SendSettings(unsigned char destination = 255);
    void SendMatchState(unsigned char destination = 255);
    // Host: the new match's settings and match state in one message (23), so that no device
    // plays the new match with the old settings or the old settings with the new scores.
    void SendNextMatchSettings();
    // Host: this device's player's weapon tuning, one message 13 per weapon slot, to the device
    // (every player fires with the host's numbers).
    void SendWeaponsSettings(unsigned char device);
    // Message 13 for the weapon slot in m_out; false when the slot holds no weapon.
    bool EncodeWeaponSettings(int index);
    // The host's tuning did not fit this device's animations: the match cannot go on.
    bool HasWeaponSettingsMismatch() const { return m_weaponSettingsMismatch; }

    // Map index on the wire, world id in memory.
    static int MapIndexToWorldId(int index) { return MultiplayerMatchSettings::MapIndexToWorldId(index); }
    static int WorldIdToMapIndex(int worldId) { return MultiplayerMatchSettings::WorldIdToMapIndex(worldId); }

    // The settings' 12 wire bytes (level as map index) and back; false when the level is
    // neither none nor one of the seven maps.
    static void EncodeSettings(int matchId, int revision, MultiplayerMatchSettings const& s, std::uint8_t out[12]);
    static bool DecodeSettings(std::uint8_t const in[12], int& matchId, int& revision, MultiplayerMatchSettings& s);
    static void EncodeBlock(MatchStateBlock const& block, std::uint8_t out[kStateBlockSize]);
    static void DecodeBlock(std::uint8_t const in[kStateBlockSize], MatchStateBlock& block);

private:
    // The link's connection type of a match played through the online service.
    static constexpr int kOnlineConnection = 2;

    struct Slot {
        bool occupied = false;
        bool stateReceived = false;
        bool avatarRequested = false;
        PlayerInfo info;
    };

    // The player id of the device that sent a message: on the host device k is player k + 1.
    int SenderPlayer(unsigned char sender) const;
    bool IsHostRole() const;
    void Send(bool reliable, unsigned char destination);
    void SendToHostOrAll(bool reliable);
    void Refuse(char const* what, unsigned char sender, int detail);
    // On the host: the player id a request names, when it is the sender's own player; else -1
    // (the message is logged as refused or malformed).
    int ReadOwnPlayer(std::uint8_t const* data, unsigned len, unsigned char sender, char const* what);
    // On the host: the match id a request carries; false when it is cut short.
    bool ReadMatchId(std::uint8_t const* data, unsigned len, unsigned char sender, int& matchId);
    void Malformed(int id, unsigned char sender);
    void UpdateHighWater();
    bool SpawnPlayer(int id, int team);
    void RemovePlayer(int id);
    int DistributeNextTeam() const;
    // Whether the side has room for one more player.
    bool HasRoomInTeam(int team) const;
    bool IsTeamMode() const;

    void EncodePlayerInfos();
    bool DecodePlayerInfos(vnf::ByteReader& r, unsigned char sender, bool fromHost);

    void OnRequestSettings(unsigned char sender);
    void OnSyncSettings(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnSyncPlayerInfo(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnSyncMatchState(std::uint8_t const* data, unsigned len, unsigned char sender);
    // False when the message is cut short or names what cannot be (logged); true when applied
    // or left for an older match.
    bool DecodeSyncMatchState(std::uint8_t const* data, unsigned len, unsigned char sender);
    void EncodeSyncMatchState();
    void DecodeNextMatch(std::uint8_t const* data, unsigned len, unsigned char sender);
    void DecodeWeaponSettings(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnSyncWorldState(std::uint8_t const* data, unsigned len, unsigned char sender);
    // The records of a world state; false when one could not be read (the rest is dropped).
    bool ReadWorldStateRecords(vnf::ByteReader& r, unsigned char sender, int objects);
    void OnHit(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnRequestRespawn(std::uint8_t const* data, unsigned len, unsigned char sender);
    // False: the message belongs to a later match or a slot not yet there, keep it queued.
    bool OnRespawn(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnConfirmRespawn(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnDisconnect(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnRequestStopMatch(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnRequestChangeTeam(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnStartMatch(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnUpdatePlayerRank(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnGameplayEvent(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnConfirmScore(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnIncKotHScore(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnIncConquestScore(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnCaptureZone(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnVip(std::uint8_t const* data, unsigned len, unsigned char sender);
    // The start of a grenade or rocket message in m_out: 2 written, 1 throw here untold (no
    // link, or a projectile outside the table), 0 not here (another device's player).
    int EncodeProjectile(int id, int metatype, int thrower, MatchPosition const& at, MatchPosition const& motion);
    // A received grenade (9) or rocket (10), its values checked; false when it is refused.
    struct ProjectileMessage {
        int metatype = -1, thrower = -1;
        MatchPosition at, motion;
        int fuse = -1;
    };
    bool ReadProjectile(std::uint8_t const* data, unsigned len, unsigned char sender, ProjectileMessage& m);
    void OnThrowGrenade(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnThrowRocket(std::uint8_t const* data, unsigned len, unsigned char sender);
    // Received ids: a network object of the level, or a player slot below the high-water mark
    // with a character.
    bool IsNetworkObjectId(int id) const;
    bool IsPlayerWithCharacter(int id) const;
    // The thrower of a received projectile, checked as the host or a client must; -1 refused.
    int ReadThrower(int id, unsigned char sender);
    // Host: passes a client's message on to every other device.
    void RelayToOthers(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnAttachStickyGrenade(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnSpawnNetworkObject(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnRestoreKillStreak(std::uint8_t const* data, unsigned len, unsigned char sender);
    void OnKickOutPlayer(std::uint8_t const* data, unsigned len, unsigned char sender);
    void CompleteMatch();
    void ApplyTeamsToWorld();
    void AddTeamPoint(int team);
    // Messages 30 and 34: match id, revision, team, zone (and points for 30).
    struct ZoneMessage {
        int matchId = 0, revision = 0, team = 0, zone = 0, points = 0;
    };
    bool ReadZoneMessage(std::uint8_t const* data, unsigned len, unsigned char sender, char const* what, ZoneMessage& m);
    void ChooseVip(int team);
    void ScoresChanged();
    bool PlayerOrderBefore(PlayerEntry const& a, PlayerEntry const& b) const;
    void EncodeGameplayEvent(int messageId, int networkId, int arg);
    void Respawn(int player);

    MatchWorld& m_world;
    Comms* m_comms;
    int m_scoreUploadFailures = 0;
    int m_nextMatchRequestId = -2;
    bool m_onlineScoreFlags[2] = {false, false};
    MultiplayerMatchSettings m_settings;
    int m_localPlayer = -1;
    int m_worldStateTimer = 0;
    Slot m_slots[kMaxPlayers];
    // The team and outfit each slot's character was last given in the world (0: none); kept
    // apart from the slots, which a leaving player empties.
    int m_appliedFactions[kMaxPlayers] = {};
    int m_highWater = 0;
    MatchStateBlock m_block;
    int m_matchId = -1;
    int m_revision = 0;
    int m_joinedState = 0;
    bool m_inDispatch = false;
    bool m_applyingClientEvent = false;
    int m_hostIdleTimer = -1;
    bool m_hostAlone = false;
    bool m_hostLeft = false;
    bool m_kicked = false;
    bool m_serverIsMatchHost = true;
    bool m_playersChanged = false;
    bool m_weaponSettingsMismatch = false;
    int m_nextSpawnPoint = 0;
    unsigned m_refused = 0;
    unsigned m_malformed = 0;
    // Reused by every outgoing message: built, handed to the transport, then built again.
    std::vector<std::uint8_t> m_out;
    std::vector<std::uint8_t> m_stateScratch;
    std::vector<bool> m_listedObjects;

    // Game modes and results.
    MatchModeState m_modes;
    std::int32_t m_timeMs = 0;
    bool m_resultDirty = true;
    bool m_suddenDeathSent = false;
    int m_resultRecomputes = 0;
    MatchResult m_result;
    bool m_joinedFinished = false;
    int m_recordedMatchId = -2;
    std::vector<TopPlayer> m_topPlayers;
    std::minstd_rand m_random{12345};
    bool m_batchKills = false;
    int m_batchDepth = 0;
    // Kills counted so far: a hit whose damage killed through the world's own death, which
    // counts it, is not counted twice.
    unsigned m_killsCounted = 0;
    int m_batchKillCounts[kMaxPlayers] = {};
    int m_batchTeamScores[2] = {};
};
