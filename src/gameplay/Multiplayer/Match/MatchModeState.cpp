#include "Multiplayer/Match/MatchModeState.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <bit>
#include <cmath>

namespace {

constexpr std::uint16_t kPlayerBits = 0x0FFF;
constexpr std::uint8_t kNeutralFlagTag = 28;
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

std::uint16_t Bit(int player)
{
    return static_cast<std::uint16_t>(1u << player);
}

bool ReadPosition(vnf::ByteReader& r, MatchPosition& at)
{
    at.x = r.f32();
    at.y = r.f32();
    at.z = r.f32();
    return r.ok() && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
}

void WriteProgress(vnf::ByteWriter& w, MatchProgressRecord const& p)
{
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

MatchModeState::EventRoute MatchModeState::RouteEvent(int worldEvent, int gameMode)
{
    auto const route = [](int message, int receiver, bool arg) { return EventRoute{message, receiver, arg}; };
    bool const bombModes = gameMode == 6 || gameMode == 8;
    // The flag events of capture the flag reach the other devices as messages 14 to 18.
    if (worldEvent >= 0 && worldEvent <= 4 && gameMode == 2)
        return route(14 + worldEvent, worldEvent, false);
    if ((worldEvent == 5 || worldEvent == 6) && bombModes)
        return route(worldEvent == 5 ? 20 : 21, worldEvent, false);
    // The hill's flag is taken as any flag: the receivers run event 0.
    if (worldEvent == 7 && gameMode == 3)
        return route(14, 0, false);
    if ((worldEvent == 10 || worldEvent == 11) && gameMode == 4)
        return route(worldEvent == 10 ? 31 : 33, worldEvent, true);
    if (worldEvent == 14 && gameMode == 5)
        return route(32, 14, true);
    if (gameMode == 6) {
        switch (worldEvent) {
        case 15:
            return route(36, 15, false);
        case 17:
            return route(37, 17, true);
        case 18:
            return route(38, 18, true);
        case 19:
            return route(39, 19, false);
        default:
            break;
        }
    }
    if (worldEvent >= 20 && worldEvent <= 25)
        return route(43 + worldEvent - 20, worldEvent, false);
    if (worldEvent == 27)
        return route(42, 27, false);
    return {};
}

int MatchModeState::ReceiverEvent(int message)
{
    switch (message) {
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
        return message - 14;
    case 20:
        return 5;
    case 21:
        return 6;
    case 31:
        return 10;
    case 33:
        return 11;
    case 32:
        return 14;
    case 36:
        return 15;
    case 37:
        return 17;
    case 38:
        return 18;
    case 39:
        return 19;
    case 42:
        return 27;
    default:
        return message >= 43 && message <= 48 ? 20 + message - 43 : -1;
    }
}

void MatchModeState::Reset()
{
    for (ConquestZone& z : m_zones)
        z = ConquestZone{};
    m_defuse = 0;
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
    int const total = std::popcount(unsigned(z.players[0])) + std::popcount(unsigned(z.players[1]));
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
    return ((m_zones[zone].players[0] | m_zones[zone].players[1]) & Bit(player)) != 0;
}

int MatchModeState::GetNumPlayerInConquestZone(int team, int zone) const
{
    if (!ValidZone(zone) || !ValidTeam(team))
        return -1;
    return std::popcount(unsigned(m_zones[zone].players[team]));
}

bool MatchModeState::IsConquestZoneContested(int zone) const
{
    if (!ValidZone(zone))
        return false;
    ConquestZone const& z = m_zones[zone];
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
    if (ValidZone(zone))
        m_zones[zone].owner = ValidTeam(team) ? team : kNoTeam;
}

std::int32_t MatchModeState::GetConquestZoneTime(int zone) const
{
    return ValidZone(zone) ? m_zones[zone].timeMs : 0;
}

void MatchModeState::SetConquestZoneTime(int zone, std::int32_t ms)
{
    if (ValidZone(zone))
        m_zones[zone].timeMs = ms;
}

void MatchModeState::ResetConquestZoneTime(int zone, std::int32_t nowMs)
{
    if (!ValidZone(zone))
        return;
    m_zones[zone].timeMs = 0;
    m_zones[zone].stampMs = nowMs;
}

void MatchModeState::UpdateConquestZoneTime(int zone, float rate, std::int32_t nowMs)
{
    if (!ValidZone(zone) || !std::isfinite(rate))
        return;
    ConquestZone& z = m_zones[zone];
    z.timeMs += static_cast<std::int32_t>(float(nowMs - z.stampMs) * rate);
    z.stampMs = nowMs;
}

MatchModeState::ConquestZone const* MatchModeState::GetConquestZone(int zone) const
{
    return ValidZone(zone) ? &m_zones[zone] : nullptr;
}

// Bomb and VIP ---------------------------------------------------------------------------------

void MatchModeState::AddPlayerInDefuseZone(int player)
{
    if (ValidPlayer(player))
        m_defuse |= Bit(player);
}

void MatchModeState::RemovePlayerInDefuseZone(int player)
{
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
    if (ValidTeam(team))
        m_vip[team] = ValidPlayer(player) ? player : -1;
}

// Records --------------------------------------------------------------------------------------

void MatchModeState::WriteFlag(vnf::ByteWriter& w, MatchFlagRecord const& f)
{
    w.u8(f.kind);
    if (f.kind == MatchFlagRecord::CARRIED)
        w.u8(f.carrier);
    else if (f.kind == MatchFlagRecord::FREE)
        WritePosition(w, f.at);
}

bool MatchModeState::ReadFlag(vnf::ByteReader& r, MatchFlagRecord& f)
{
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
    default:
        return false;
    }
}

void MatchModeState::WriteRecords(vnf::ByteWriter& w, int gameMode, MatchWorld const& world) const
{
    switch (gameMode) {
    case 2:
        WriteFlag(w, world.FlagState(0));
        WriteFlag(w, world.FlagState(1));
        break;
    case 3:
        w.u8(kNeutralFlagTag);
        WriteFlag(w, world.FlagState(-1));
        break;
    case 4:
        for (int team = 0; team < 2; ++team)
            for (ConquestZone const& z : m_zones)
                w.i16(static_cast<std::int16_t>(z.players[team]));
        for (ConquestZone const& z : m_zones)
            w.i8(static_cast<std::int8_t>(z.owner));
        for (ConquestZone const& z : m_zones)
            w.i32(z.timeMs).i32(z.stampMs);
        break;
    case 6: {
        MatchPickableBomb const b = world.PickableBombState();
        w.u8(b.ownerZone).u8(b.state.kind);
        if (b.state.kind == MatchFlagRecord::PLANTED) {
            w.u8(b.state.plantZone);
            WriteProgress(w, b.bar);
        } else if (b.state.kind == MatchFlagRecord::CARRIED) {
            w.u8(b.state.carrier);
        } else if (b.state.kind == MatchFlagRecord::FREE) {
            WritePosition(w, b.state.at);
        }
        [[fallthrough]];
    }
    case 8:
        w.u8(m_bomb < 0 ? 255 : std::uint8_t(m_bomb))
            .u8(defuseBarRunning)
            .i32(defuseBarValue)
            .i16(static_cast<std::int16_t>(m_defuse));
        break;
    case 7:
        w.u8(kVipMessage).i32(m_vip[0]).i32(m_vip[1]);
        break;
    default:
        break;
    }
}

bool MatchModeState::ReadRecords(vnf::ByteReader& r, int gameMode, Received& out)
{
    out = Received{};
    switch (gameMode) {
    case 2:
        return ReadFlag(r, out.flags[0]) && ReadFlag(r, out.flags[1]);
    case 3:
        // The hill's flag has no base.
        return r.u8() == kNeutralFlagTag && ReadFlag(r, out.neutralFlag) &&
               out.neutralFlag.kind != MatchFlagRecord::AT_BASE;
    case 4: {
        for (int team = 0; team < 2; ++team)
            for (ConquestZone& z : out.zones)
                z.players[team] = r.u16();
        bool ok = true;
        for (ConquestZone& z : out.zones) {
            z.owner = r.i8();
            ok = ok && (z.owner == kNoTeam || ValidTeam(z.owner));
            ok = ok && (z.players[0] & ~kPlayerBits) == 0 && (z.players[1] & ~kPlayerBits) == 0;
        }
        for (ConquestZone& z : out.zones) {
            z.timeMs = r.i32();
            z.stampMs = r.i32();
        }
        return r.ok() && ok;
    }
    case 6: {
        MatchPickableBomb& b = out.pickable;
        b.ownerZone = r.u8();
        b.state.kind = r.u8();
        if (b.state.kind == MatchFlagRecord::PLANTED) {
            b.state.plantZone = r.u8();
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
    case 8: {
        int const bomb = r.u8();
        out.bomb = bomb == 255 ? -1 : bomb;
        out.barRunning = r.u8() != 0;
        out.barValue = r.i32();
        out.defuse = r.u16();
        return r.ok() && (out.defuse & ~kPlayerBits) == 0;
    }
    case 7: {
        bool const tagged = r.u8() == kVipMessage;
        out.vip[0] = r.i32();
        out.vip[1] = r.i32();
        return r.ok() && tagged && (out.vip[0] == -1 || ValidPlayer(out.vip[0])) &&
               (out.vip[1] == -1 || ValidPlayer(out.vip[1]));
    }
    default:
        return r.ok();
    }
}

void MatchModeState::ApplyRecords(Received const& in, int gameMode, MatchWorld& world, int bombCount)
{
    switch (gameMode) {
    case 2:
        world.ApplyFlagState(0, in.flags[0]);
        world.ApplyFlagState(1, in.flags[1]);
        break;
    case 3:
        world.ApplyFlagState(-1, in.neutralFlag);
        break;
    case 4:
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
    case 6:
        world.ApplyPickableBombState(in.pickable);
        [[fallthrough]];
    case 8:
        SetBombIndex(in.bomb, bombCount);
        defuseBarRunning = in.barRunning;
        defuseBarValue = in.barValue;
        m_defuse = in.defuse;
        break;
    case 7:
        m_vip[0] = in.vip[0];
        m_vip[1] = in.vip[1];
        break;
    default:
        break;
    }
}
