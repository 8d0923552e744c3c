/*
 * Holds the shared state of the objective modes, routes their events to messages and turns the
 * state into bytes and back. Both routing functions search one table, so sender and receiver agree
 * on what a message means. Receiving takes two steps: ReadRecords parses and checks into a
 * separate Received, then ApplyRecords copies that into this object and the world. WriteRecords
 * and ReadRecords must list the same fields in the same order. Player sets are bit masks with one
 * bit for each of twelve slots.
 */
#include "Multiplayer/Match/MatchModeState.h"

#include "Data/MultiplayerMatchSettings.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <bit>
#include <cmath>

namespace {

// The twelve low bits, matching the limit in ValidPlayer. A received mask with any other bit set
// is refused.
constexpr std::uint16_t kPlayerBits = 0x0FFF;
// Written ahead of the hill's flag and demanded back by ReadRecords.
constexpr std::uint8_t kNeutralFlagTag = 28;
// Opens the VIP record and is checked on reading, like the hill's tag.
constexpr std::uint8_t kVipMessage = 35;

bool ValidZone(int zone)
{
    return zone >= 0 && zone < MatchModeState::kZones;
}

bool ValidTeam(int team)
{
    return team == 0 || team == 1;
}

bool ValidPlayer(int player)
{
    return player >= 0 && player < 12;
}

// Slot 3 gives 8. Callers check the slot with ValidPlayer first, since shifting by a negative
// count is undefined.
std::uint16_t Bit(int player)
{
    return static_cast<std::uint16_t>(1u << player);
}

bool ReadPosition(vnf::ByteReader& r, MatchPosition& at)
{
    at.x = r.f32();
    at.y = r.f32();
    at.z = r.f32();
    // Infinite and not-a-number coordinates count as a failed read, so they never reach the world
    // as a flag's or bomb's place.
    return r.ok() && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
}

void WriteProgress(vnf::ByteWriter& w, MatchProgressRecord const& p)
{
    // ReadProgress takes the fields in exactly this order and width.
    w.u8(p.running).i32(p.value).i32(p.total).u8(p.started).u8(p.visible);
}

bool ReadProgress(vnf::ByteReader& r, MatchProgressRecord& p)
{
    p.running = r.u8() != 0;
    p.value = r.i32();
    p.total = r.i32();
    p.started = r.u8() != 0;
    p.visible = r.u8() != 0;
    return r.ok();
}

} // namespace

namespace {

using GameModes = MultiplayerMatchSettings;
using Events = MatchGameplayEvents;
constexpr int kAnyMode = -1;

// Where each objective event travels, by game mode: the message, whether its argument names a
// zone, device or plant zone, and the event the receivers run. The receivers' event is found
// from the message, so a message means one event whatever the mode.
struct EventRow {
    int event;
    int mode;
    int message;
    bool argument;
    int receiver;
};

constexpr int kStreakEvent = Events::EVENT_KILLSTREAK_SATELLITE;
constexpr int kStreakMessage = MatchModeState::MSG_KILLSTREAK_FIRST;

// The first fitting row wins. Rows that share a message must also share the receiver, as
// ReceiverEvent looks at the message alone. Events without a row, such as EVENT_DROP_FLAG or
// EVENT_NUKE_END, get the default route.
constexpr EventRow kEventRoutes[] = {
    {Events::EVENT_CAPTURE_FLAG, GameModes::GAME_MODE_CTF, MatchModeState::MSG_TAKE_FLAG, false, Events::EVENT_CAPTURE_FLAG},
    {Events::EVENT_RESCUE_FLAG, GameModes::GAME_MODE_CTF, MatchModeState::MSG_RESCUE_FLAG, false, Events::EVENT_RESCUE_FLAG},
    {Events::EVENT_RETURN_FLAG, GameModes::GAME_MODE_CTF, MatchModeState::MSG_RETURN_FLAG, false, Events::EVENT_RETURN_FLAG},
    {Events::EVENT_CANCEL_RETURN_FLAG, GameModes::GAME_MODE_CTF, MatchModeState::MSG_CANCEL_RETURN_FLAG, false,
     Events::EVENT_CANCEL_RETURN_FLAG},
    {Events::EVENT_RETURN_FLAG_COMPLETED, GameModes::GAME_MODE_CTF, MatchModeState::MSG_RETURN_FLAG_COMPLETED, false,
     Events::EVENT_RETURN_FLAG_COMPLETED},
    {Events::EVENT_START_DEFUSE, GameModes::GAME_MODE_BOMB, MatchModeState::MSG_START_DEFUSE, false, Events::EVENT_START_DEFUSE},
    {Events::EVENT_START_DEFUSE, GameModes::GAME_MODE_TIMED_DEFUSE, MatchModeState::MSG_START_DEFUSE, false,
     Events::EVENT_START_DEFUSE},
    {Events::EVENT_CANCEL_DEFUSE, GameModes::GAME_MODE_BOMB, MatchModeState::MSG_CANCEL_DEFUSE, false, Events::EVENT_CANCEL_DEFUSE},
    {Events::EVENT_CANCEL_DEFUSE, GameModes::GAME_MODE_TIMED_DEFUSE, MatchModeState::MSG_CANCEL_DEFUSE, false,
     Events::EVENT_CANCEL_DEFUSE},
    // The hill's crown is taken as any flag: the receivers run the flag's event.
    {Events::EVENT_CAPTURE_CROWN, GameModes::GAME_MODE_KOTH, MatchModeState::MSG_TAKE_FLAG, false, Events::EVENT_CAPTURE_FLAG},
    {Events::EVENT_ENTER_ZONE, GameModes::GAME_MODE_CONQUEST, MatchModeState::MSG_ENTER_ZONE, true, Events::EVENT_ENTER_ZONE},
    {Events::EVENT_LEAVE_ZONE, GameModes::GAME_MODE_CONQUEST, MatchModeState::MSG_LEAVE_ZONE, true, Events::EVENT_LEAVE_ZONE},
    {Events::EVENT_DEVICE_DESTROYED, GameModes::GAME_MODE_SABOTAGE, MatchModeState::MSG_DEVICE_DESTROYED, true,
     Events::EVENT_DEVICE_DESTROYED},
    {Events::EVENT_PICK_BOMB, GameModes::GAME_MODE_BOMB, MatchModeState::MSG_PICK_BOMB, false, Events::EVENT_PICK_BOMB},
    {Events::EVENT_START_PLANT, GameModes::GAME_MODE_BOMB, MatchModeState::MSG_START_PLANT, true, Events::EVENT_START_PLANT},
    {Events::EVENT_BOMB_PLANTED, GameModes::GAME_MODE_BOMB, MatchModeState::MSG_BOMB_PLANTED, true, Events::EVENT_BOMB_PLANTED},
    {Events::EVENT_CANCEL_PLANT, GameModes::GAME_MODE_BOMB, MatchModeState::MSG_CANCEL_PLANT, false, Events::EVENT_CANCEL_PLANT},
    {kStreakEvent + 0, kAnyMode, kStreakMessage + 0, false, kStreakEvent + 0},
    {kStreakEvent + 1, kAnyMode, kStreakMessage + 1, false, kStreakEvent + 1},
    {kStreakEvent + 2, kAnyMode, kStreakMessage + 2, false, kStreakEvent + 2},
    {kStreakEvent + 3, kAnyMode, kStreakMessage + 3, false, kStreakEvent + 3},
    {kStreakEvent + 4, kAnyMode, kStreakMessage + 4, false, kStreakEvent + 4},
    {kStreakEvent + 5, kAnyMode, kStreakMessage + 5, false, kStreakEvent + 5},
    {Events::EVENT_TRIGGER_C4, kAnyMode, MatchModeState::MSG_TRIGGER_C4, false, Events::EVENT_TRIGGER_C4},
};

// The streak rows count up from the first event, so the six ids must stay consecutive and end at
// the nuke.
static_assert(kStreakEvent + 5 == Events::EVENT_KILLSTREAK_NUKE);

} // namespace

MatchModeState::EventRoute MatchModeState::RouteEvent(int worldEvent, int gameMode)
{
    // On the hill EVENT_CAPTURE_CROWN travels as MSG_TAKE_FLAG with EVENT_CAPTURE_FLAG as
    // receiver; in any other mode it finds no row.
    for (EventRow const& r : kEventRoutes)
        if (r.event == worldEvent && (r.mode == kAnyMode || r.mode == gameMode))
            return EventRoute{r.message, r.receiver, r.argument};
    return {};
}

int MatchModeState::ReceiverEvent(int message)
{
    for (EventRow const& r : kEventRoutes)
        if (r.message == message)
            return r.receiver;
    // An unknown message gives -1, which matches no event id.
    return -1;
}

void MatchModeState::Reset()
{
    for (ConquestZone& z : m_zones)
        z = ConquestZone{};
    m_defuse = 0;
    // Bomb index 0 and player slot 0 are valid, so "none" has to be -1 here and for the VIPs.
    m_bomb = -1;
    m_vip[0] = m_vip[1] = -1;
    m_nukeLaunchMs = -1;
    defuseBarRunning = false;
    defuseBarValue = 0;
}

// Conquest zones -------------------------------------------------------------------------------

bool MatchModeState::AddPlayerInConquestZone(int zone, int player, int team, std::int32_t nowMs)
{
    if (!ValidZone(zone) || !ValidPlayer(player) || !ValidTeam(team))
        return false;
    ConquestZone& z = m_zones[zone];
    z.players[team] |= Bit(player);
    // Counted after the bit is set, so 1 means the player stands there alone. Setting the same bit
    // twice does not change the count.
    int const total = std::popcount(unsigned(z.players[0])) + std::popcount(unsigned(z.players[1]));
    // Time the owner gathered by holding must not count towards a capture. If team 0 had held for
    // 4000 ms, a lone player of team 1 still starts from 0. The result tells whether the clock was
    // restarted.
    if (total == 1 && z.owner != team) {
        ResetConquestZoneTime(zone, nowMs);
        return true;
    }
    return false;
}

bool MatchModeState::RemovePlayerInConquestZone(int zone, int player, int team, std::int32_t nowMs)
{
    if (!ValidZone(zone) || !ValidPlayer(player) || !ValidTeam(team))
        return false;
    ConquestZone& z = m_zones[zone];
    z.players[team] = static_cast<std::uint16_t>(z.players[team] & ~Bit(player));
    // When the owner's last player goes, an opponent still inside begins his capture from zero. In
    // a neutral zone either team's last departure clears the time, so the other team cannot
    // inherit it.
    if (z.players[team] == 0 && (z.owner == team || z.owner == kNoTeam)) {
        ResetConquestZoneTime(zone, nowMs);
        return true;
    }
    return false;
}

bool MatchModeState::IsInConquestZone(int zone, int player) const
{
    if (!ValidZone(zone) || !ValidPlayer(player))
        return false;
    // The masks of both teams are merged, so the caller need not know the player's team.
    return ((m_zones[zone].players[0] | m_zones[zone].players[1]) & Bit(player)) != 0;
}

int MatchModeState::GetNumPlayerInConquestZone(int team, int zone) const
{
    // Bad arguments give -1, which sets them apart from an empty zone's 0.
    if (!ValidZone(zone) || !ValidTeam(team))
        return -1;
    return std::popcount(unsigned(m_zones[zone].players[team]));
}

bool MatchModeState::IsConquestZoneContested(int zone) const
{
    if (!ValidZone(zone))
        return false;
    ConquestZone const& z = m_zones[zone];
    // A neutral zone is contested when both teams are inside; an owned one as soon as any opponent
    // is, even with no defender there.
    if (z.owner == kNoTeam)
        return z.players[0] != 0 && z.players[1] != 0;
    return z.players[1 - z.owner] != 0;
}

int MatchModeState::GetConquestZoneTeam(int zone) const
{
    return ValidZone(zone) ? m_zones[zone].owner : kNoTeam;
}

void MatchModeState::SetConquestZoneTeam(int zone, int team)
{
    // Any team other than 0 or 1 makes the zone neutral. The clock is left alone, so restarting it
    // is the caller's task.
    if (ValidZone(zone))
        m_zones[zone].owner = ValidTeam(team) ? team : kNoTeam;
}

std::int32_t MatchModeState::GetConquestZoneTime(int zone) const
{
    return ValidZone(zone) ? m_zones[zone].timeMs : 0;
}

void MatchModeState::SetConquestZoneTime(int zone, std::int32_t ms)
{
    // The stamp stays as it was, so the next update still measures from the previous one and no
    // time is lost or counted twice.
    if (ValidZone(zone))
        m_zones[zone].timeMs = ms;
}

void MatchModeState::ResetConquestZoneTime(int zone, std::int32_t nowMs)
{
    if (!ValidZone(zone))
        return;
    // Both fields go together: with the time alone cleared, the next update would add everything
    // since the old stamp.
    m_zones[zone].timeMs = 0;
    m_zones[zone].stampMs = nowMs;
}

void MatchModeState::UpdateConquestZoneTime(int zone, float rate, std::int32_t nowMs)
{
    // Converting a float that is infinite or not a number to an integer is undefined, hence the
    // test of the rate.
    if (!ValidZone(zone) || !std::isfinite(rate))
        return;
    ConquestZone& z = m_zones[zone];
    // 16 ms since the stamp at rate 1.5 add 24 ms; a fraction of a millisecond is cut off. Rate 0
    // adds nothing and only moves the stamp.
    z.timeMs += static_cast<std::int32_t>(float(nowMs - z.stampMs) * rate);
    z.stampMs = nowMs;
}

// Bomb and VIP ---------------------------------------------------------------------------------

void MatchModeState::AddPlayerInDefuseZone(int player)
{
    if (ValidPlayer(player))
        m_defuse |= Bit(player);
}

void MatchModeState::RemovePlayerInDefuseZone(int player)
{
    // The complement widens the mask to int, so the result is cast back to 16 bits.
    if (ValidPlayer(player))
        m_defuse = static_cast<std::uint16_t>(m_defuse & ~Bit(player));
}

bool MatchModeState::IsInDefuseZone(int player) const
{
    return ValidPlayer(player) && (m_defuse & Bit(player)) != 0;
}

int MatchModeState::GetNumPlayerInDefuseZone() const
{
    return std::popcount(unsigned(m_defuse));
}

void MatchModeState::SetVip(int team, int player)
{
    // An invalid player, -1 included, clears the team's VIP.
    if (ValidTeam(team))
        m_vip[team] = ValidPlayer(player) ? player : -1;
}

// Records --------------------------------------------------------------------------------------

void MatchModeState::WriteFlag(vnf::ByteWriter& w, MatchFlagRecord const& f)
{
    // The length depends on the kind: a carrier byte, a position, or nothing more. ReadFlag has to
    // branch on the same kinds to stay aligned with the stream.
    w.u8(f.kind);
    if (f.kind == MatchFlagRecord::CARRIED)
        w.u8(f.carrier);
    else if (f.kind == MatchFlagRecord::FREE)
        WritePosition(w, f.at);
}

bool MatchModeState::ReadFlag(vnf::ByteReader& r, MatchFlagRecord& f)
{
    // Cleared first, so fields the kind does not send hold their defaults and not an earlier
    // record's values.
    f = MatchFlagRecord{};
    f.kind = r.u8();
    switch (f.kind) {
    case MatchFlagRecord::CARRIED:
        f.carrier = r.u8();
        return r.ok() && ValidPlayer(f.carrier);
    case MatchFlagRecord::FREE:
        return ReadPosition(r, f.at);
    case MatchFlagRecord::AT_BASE:
    case MatchFlagRecord::NONE:
        return r.ok();
    // A flag cannot be planted, so PLANTED is refused here together with unknown kinds.
    default:
        return false;
    }
}

void MatchModeState::WriteRecords(vnf::ByteWriter& w, int gameMode, MatchWorld const& world) const
{
    switch (gameMode) {
    case GameModes::GAME_MODE_CTF:
        WriteFlag(w, world.FlagState(0));
        WriteFlag(w, world.FlagState(1));
        break;
    case GameModes::GAME_MODE_KOTH:
        w.u8(kNeutralFlagTag);
        WriteFlag(w, world.FlagState(-1));
        break;
    case GameModes::GAME_MODE_CONQUEST:
        // Team by team: all zones' masks for team 0, then all for team 1, followed by every owner
        // and last the pairs of time and stamp.
        for (int team = 0; team < 2; ++team)
            for (ConquestZone const& z : m_zones)
                w.i16(static_cast<std::int16_t>(z.players[team]));
        for (ConquestZone const& z : m_zones)
            w.i8(static_cast<std::int8_t>(z.owner));
        for (ConquestZone const& z : m_zones)
            w.i32(z.timeMs).i32(z.stampMs);
        break;
    case GameModes::GAME_MODE_BOMB: {
        MatchPickableBomb const b = world.PickableBombState();
        w.u8(b.ownerZone).u8(b.state.kind);
        // What follows the kind depends on it: zone and progress bar when planted, the carrier
        // when carried, a position when lying free, nothing otherwise.
        if (b.state.kind == MatchFlagRecord::PLANTED) {
            w.u8(b.state.plantZone);
            WriteProgress(w, b.bar);
        } else if (b.state.kind == MatchFlagRecord::CARRIED) {
            w.u8(b.state.carrier);
        } else if (b.state.kind == MatchFlagRecord::FREE) {
            WritePosition(w, b.state.at);
        }
        // The bomb mode's record continues with the timed defuse fields; the reader and
        // ApplyRecords fall through at the same place.
        [[fallthrough]];
    }
    case GameModes::GAME_MODE_TIMED_DEFUSE:
        // 255 stands for no bomb, as the byte has no sign.
        w.u8(m_bomb < 0 ? 255 : std::uint8_t(m_bomb))
            .u8(defuseBarRunning)
            .i32(defuseBarValue)
            .i16(static_cast<std::int16_t>(m_defuse));
        break;
    case GameModes::GAME_MODE_VIP:
        w.u8(kVipMessage).i32(m_vip[0]).i32(m_vip[1]);
        break;
    default:
        break;
    }
}

bool MatchModeState::ReadRecords(vnf::ByteReader& r, int gameMode, Received& out)
{
    // On a false result out may be half filled, so it must be dropped and not applied. The live
    // state is untouched until ApplyRecords.
    out = Received{};
    switch (gameMode) {
    case GameModes::GAME_MODE_CTF:
        return ReadFlag(r, out.flags[0]) && ReadFlag(r, out.flags[1]);
    case GameModes::GAME_MODE_KOTH:
        // The hill's flag has no base.
        return r.u8() == kNeutralFlagTag && ReadFlag(r, out.neutralFlag) &&
               out.neutralFlag.kind != MatchFlagRecord::AT_BASE;
    case GameModes::GAME_MODE_CONQUEST: {
        for (int team = 0; team < 2; ++team)
            for (ConquestZone& z : out.zones)
                z.players[team] = r.u16();
        bool ok = true;
        for (ConquestZone& z : out.zones) {
            z.owner = r.i8();
            // The owner later serves as an array index, as in IsConquestZoneContested, so anything
            // but a team or kNoTeam spoils the record. The loop reads on and the verdict comes at
            // the end.
            ok = ok && (z.owner == kNoTeam || ValidTeam(z.owner));
            ok = ok && (z.players[0] & ~kPlayerBits) == 0 && (z.players[1] & ~kPlayerBits) == 0;
        }
        for (ConquestZone& z : out.zones) {
            z.timeMs = r.i32();
            z.stampMs = r.i32();
        }
        return r.ok() && ok;
    }
    case GameModes::GAME_MODE_BOMB: {
        MatchPickableBomb& b = out.pickable;
        b.ownerZone = r.u8();
        b.state.kind = r.u8();
        if (b.state.kind == MatchFlagRecord::PLANTED) {
            b.state.plantZone = r.u8();
            // A planted bomb must name its zone; 255 is no zone.
            if (!ReadProgress(r, b.bar) || b.state.plantZone == 255)
                return false;
        } else if (b.state.kind == MatchFlagRecord::CARRIED) {
            b.state.carrier = r.u8();
            if (!ValidPlayer(b.state.carrier))
                return false;
        } else if (b.state.kind == MatchFlagRecord::FREE) {
            if (!ReadPosition(r, b.state.at))
                return false;
        } else if (b.state.kind > MatchFlagRecord::NONE) {
            return false;
        }
        [[fallthrough]];
    }
    case GameModes::GAME_MODE_TIMED_DEFUSE: {
        int const bomb = r.u8();
        // Only the empty mark is translated here. The number of bombs is not known at this point,
        // so ApplyRecords hands it to SetBombIndex along with the index.
        out.bomb = bomb == 255 ? -1 : bomb;
        out.barRunning = r.u8() != 0;
        out.barValue = r.i32();
        out.defuse = r.u16();
        return r.ok() && (out.defuse & ~kPlayerBits) == 0;
    }
    case GameModes::GAME_MODE_VIP: {
        bool const tagged = r.u8() == kVipMessage;
        out.vip[0] = r.i32();
        out.vip[1] = r.i32();
        return r.ok() && tagged && (out.vip[0] == -1 || ValidPlayer(out.vip[0])) &&
               (out.vip[1] == -1 || ValidPlayer(out.vip[1]));
    }
    default:
        // Other modes have no record, so nothing is consumed and the reader's present state
        // decides.
        return r.ok();
    }
}

void MatchModeState::ApplyRecords(Received const& in, int gameMode, MatchWorld& world, int bombCount)
{
    // Nothing is checked again here, so the input must come from a ReadRecords call that returned
    // true for the same game mode.
    switch (gameMode) {
    case GameModes::GAME_MODE_CTF:
        world.ApplyFlagState(0, in.flags[0]);
        world.ApplyFlagState(1, in.flags[1]);
        break;
    case GameModes::GAME_MODE_KOTH:
        world.ApplyFlagState(-1, in.neutralFlag);
        break;
    case GameModes::GAME_MODE_CONQUEST:
        for (int i = 0; i < kZones; ++i) {
            ConquestZone& z = m_zones[i];
            z.players[0] = in.zones[i].players[0];
            z.players[1] = in.zones[i].players[1];
            z.owner = in.zones[i].owner;
            // A zone this device already times keeps its own clock.
            if (z.timeMs == 0 && z.stampMs == 0) {
                z.timeMs = in.zones[i].timeMs;
                z.stampMs = in.zones[i].stampMs;
            }
        }
        break;
    case GameModes::GAME_MODE_BOMB:
        world.ApplyPickableBombState(in.pickable);
        [[fallthrough]];
    case GameModes::GAME_MODE_TIMED_DEFUSE:
        SetBombIndex(in.bomb, bombCount);
        defuseBarRunning = in.barRunning;
        defuseBarValue = in.barValue;
        m_defuse = in.defuse;
        break;
    case GameModes::GAME_MODE_VIP:
        m_vip[0] = in.vip[0];
        m_vip[1] = in.vip[1];
        break;
    default:
        break;
    }
}
