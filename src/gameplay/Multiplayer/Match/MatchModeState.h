#pragma once
// The state of a match's game modes that the world does not hold: who stands in which conquest
// zone and who owns it, who stands at the bomb, each team's VIP, the nuke's launch; the routes of
// the world's objective events onto match messages; and the mode records the host's match state
// carries. Devices index zones and devices by their place in the level's object lists, so every
// device must build the same lists.
#include "Multiplayer/Match/MatchWorld.h"

#include <cstdint>

namespace vnf {
class ByteReader;
class ByteWriter;
} // namespace vnf

class MatchModeState {
public:
    static constexpr int kZones = 5;
    static constexpr int kNoTeam = -1;

    // Where the world's objective event travels: the message id, the event the receivers run and
    // whether the argument names a zone, device or plant zone. Message 0: nothing is sent.
    // The gameplay messages that carry the world's objective events to the other devices.
    enum EventMessage {
        MSG_TAKE_FLAG = 14,
        MSG_RESCUE_FLAG = 15,
        MSG_RETURN_FLAG = 16,
        MSG_CANCEL_RETURN_FLAG = 17,
        MSG_RETURN_FLAG_COMPLETED = 18,
        MSG_START_DEFUSE = 20,
        MSG_CANCEL_DEFUSE = 21,
        MSG_ENTER_ZONE = 31,
        MSG_DEVICE_DESTROYED = 32,
        MSG_LEAVE_ZONE = 33,
        MSG_PICK_BOMB = 36,
        MSG_START_PLANT = 37,
        MSG_BOMB_PLANTED = 38,
        MSG_CANCEL_PLANT = 39,
        MSG_TRIGGER_C4 = 42,
        MSG_KILLSTREAK_FIRST = 43, // the six kill streaks' events in order, to 48
    };

    struct EventRoute {
        int message = 0;
        int receiverEvent = -1;
        bool hasArgument = false;
    };
    static EventRoute RouteEvent(int worldEvent, int gameMode);
    // The world event a receiver runs for a gameplay message (-1 none).
    static int ReceiverEvent(int message);

    struct ConquestZone {
        std::uint16_t players[2] = {0, 0}; // bit = player id, one set per team
        int owner = kNoTeam;
        std::int32_t timeMs = 0;  // capture or scoring time gathered
        std::int32_t stampMs = 0; // device timer value of the last update
    };

    void Reset();

    // Conquest zones 0 to 4; a zone or team outside them does nothing and answers false / -1.
    // Answers true when the zone's time restarted.
    bool AddPlayerInConquestZone(int zone, int player, int team, std::int32_t nowMs);
    bool RemovePlayerInConquestZone(int zone, int player, int team, std::int32_t nowMs);
    bool IsInConquestZone(int zone, int player) const;
    int GetNumPlayerInConquestZone(int team, int zone) const;
    bool IsConquestZoneContested(int zone) const;
    int GetConquestZoneTeam(int zone) const;
    void SetConquestZoneTeam(int zone, int team);
    std::int32_t GetConquestZoneTime(int zone) const;
    void SetConquestZoneTime(int zone, std::int32_t ms);
    void ResetConquestZoneTime(int zone, std::int32_t nowMs);
    void UpdateConquestZoneTime(int zone, float rate, std::int32_t nowMs);

    void AddPlayerInDefuseZone(int player);
    void RemovePlayerInDefuseZone(int player);
    bool IsInDefuseZone(int player) const;
    int GetNumPlayerInDefuseZone() const;

    // The current bomb of the defuse mode (-1 none).
    int GetBombIndex() const { return m_bomb; }
    void SetBombIndex(int index, int bombCount) { m_bomb = index >= 0 && index < bombCount ? index : -1; }
    // The HUD's second objective bar (the defuse) as the bomb record carries it.
    bool defuseBarRunning = false;
    std::int32_t defuseBarValue = 0;

    int GetVip(int team) const { return team == 0 || team == 1 ? m_vip[team] : -1; }
    void SetVip(int team, int player);

    void LaunchNuke(std::int32_t nowMs) { m_nukeLaunchMs = nowMs; }
    std::int32_t GetNukeLaunchTime() const { return m_nukeLaunchMs; }

    // Mode records of the match state (after its game-mode byte), written from this state and
    // the world's flags and bomb, read into a copy first so a cut record applies nothing.
    void WriteRecords(vnf::ByteWriter& w, int gameMode, MatchWorld const& world) const;
    struct Received {
        MatchFlagRecord flags[2];
        MatchFlagRecord neutralFlag;
        MatchPickableBomb pickable;
        ConquestZone zones[kZones];
        int bomb = -1;
        bool barRunning = false;
        std::int32_t barValue = 0;
        std::uint16_t defuse = 0;
        int vip[2] = {-1, -1};
    };
    static bool ReadRecords(vnf::ByteReader& r, int gameMode, Received& out);
    // Applies what ReadRecords read: conquest times only for zones whose own are still 0.
    void ApplyRecords(Received const& in, int gameMode, MatchWorld& world, int bombCount);

    static void WriteFlag(vnf::ByteWriter& w, MatchFlagRecord const& f);
    static bool ReadFlag(vnf::ByteReader& r, MatchFlagRecord& f);

private:
    ConquestZone m_zones[kZones];
    std::uint16_t m_defuse = 0;
    int m_bomb = -1;
    int m_vip[2] = {-1, -1};
    std::int32_t m_nukeLaunchMs = -1;
};
