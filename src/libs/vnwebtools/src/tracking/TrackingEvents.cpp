/*
 * Turns game events into form fields for a POST body, into binary records and into readable text.
 * An event takes its timestamp from a replaceable clock when it is built, and the derived classes
 * let TrackingEventBase write the common part before adding their own fields. Reading must follow
 * the same field order as writing, with the type already consumed by the caller, except in
 * NativeEntryTrackingEvent, which reads a sized block of its own. MPGameSummaryEvent collects
 * counts during a match and expands into several events when posted.
 */
#include "vnwebtools/tracking/TrackingEvents.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tracking {

namespace {
uint32_t SystemClock()
{
    return static_cast<uint32_t>(std::time(nullptr));
}
ClockFunc s_clock = &SystemClock;
} // namespace

// Returns the previous clock so that a caller can put it back; null selects the system clock
// again.
ClockFunc SetClock(ClockFunc clock)
{
    ClockFunc old = s_clock;
    s_clock = clock ? clock : &SystemClock;
    return old;
}

uint32_t Now()
{
    return s_clock();
}

} // namespace tracking

namespace {

// The format must take an int and then a long long, in that order, because snprintf cannot convert
// mismatched arguments. A result over 1023 characters is cut, and the same holds for AppendText.
void AppendField(std::string& body, char const* format, int index, long long value)
{
    char field[1024];
    std::snprintf(field, sizeof field, format, index, value);
    body += field;
}

void AppendText(std::string& body, char const* format, int index, char const* text)
{
    char field[1024];
    std::snprintf(field, sizeof field, format, index, text);
    body += field;
}

// The key tells the two currencies apart: online purchases are sent as cash, others as coins.
void AppendPurchase(std::string& body, int index, int32_t credits, bool online)
{
    AppendField(body, online ? "&events[%i][data][cash]=%lld" : "&events[%i][data][coins]=%lld", index,
                credits);
}

// A name length beyond the data marks a damaged record.
bool ReadName(vnf::ByteReader& stream, uint32_t length, bool& hasName, std::string& name)
{
    // Reset first, so that an event object read into twice does not keep its earlier name.
    hasName = false;
    name.clear();
    // Length 0 reads as no name at all, so a name that was present but empty comes back as absent.
    if (length == 0)
        return stream.ok();
    if (!stream.has(length)) {
        stream.fail();
        return false;
    }
    name = stream.str(length);
    hasName = true;
    return stream.ok();
}

} // namespace

std::string TrackingEventBase::s_version;

// The timestamp is the moment of creation, not of sending.
TrackingEventBase::TrackingEventBase(int32_t type) : m_type(type), m_timestamp(tracking::Now()) {}

std::string TrackingEventBase::Head(char const* name) const
{
    return std::string(name) + " (" + std::to_string(m_type) + ") t=" + std::to_string(m_timestamp);
}

void TrackingEventBase::ToPOSTString(int index, std::string& body) const
{
    AppendField(body, "&events[%i][type]=%lld", index, m_type);
    AppendField(body, "&events[%i][ts]=%lld", index, m_timestamp);
    char token[64];
    // The token is the timestamp followed by the last three digits of the type, padded to four
    // places: time 1700000000 and type 12345 give "17000000000345".
    std::snprintf(token, sizeof token, "%lu%04i", static_cast<unsigned long>(m_timestamp), m_type % 1000);
    AppendText(body, "&events[%i][token]=%s", index, token);
    AppendText(body, "&events[%i][data][ver]=%s", index, s_version.c_str());
}

void TrackingEventBase::WriteToStream(vnf::ByteWriter& stream) const
{
    stream.i32(m_type).u32(m_timestamp);
}

// Only the timestamp is read, although WriteToStream puts the type in front of it. The type has to
// be taken from the stream beforehand, otherwise it would be read as the time.
bool TrackingEventBase::ReadFromStream(vnf::ByteReader& stream, unsigned)
{
    m_timestamp = stream.u32();
    return stream.ok();
}

void MultiplayerGameEndTrackingEvent::ToPOSTString(int index, std::string& body) const
{
    TrackingEventBase::ToPOSTString(index, body);
    AppendField(body, "&events[%i][data][param1]=%lld", index, m_isWinner ? 21333 : 21334);
}

void MultiplayerGameEndTrackingEvent::WriteToStream(vnf::ByteWriter& stream) const
{
    TrackingEventBase::WriteToStream(stream);
    stream.u8(m_isWinner ? 1 : 0);
}

bool MultiplayerGameEndTrackingEvent::ReadFromStream(vnf::ByteReader& stream, unsigned version)
{
    // The result is not tested here; the closing ok() is relied on to report a failure in any of
    // these reads. The kill and buy item events work the same way.
    TrackingEventBase::ReadFromStream(stream, version);
    m_isWinner = stream.u8() != 0;
    return stream.ok();
}

std::string MultiplayerGameEndTrackingEvent::ToString() const
{
    return Head("Online Game End Event") + " : isWinner=" + std::to_string(m_isWinner ? 1 : 0);
}

void KillAnEnnemyTrackingEvent::ToPOSTString(int index, std::string& body) const
{
    TrackingEventBase::ToPOSTString(index, body);
    AppendField(body, "&events[%i][data][param1]=%lld", index, m_headshot ? 22845 : 22846);
    AppendField(body, "&events[%i][data][param2]=%lld", index, m_weaponUsed);
}

void KillAnEnnemyTrackingEvent::WriteToStream(vnf::ByteWriter& stream) const
{
    TrackingEventBase::WriteToStream(stream);
    stream.u8(m_headshot ? 1 : 0).i32(m_weaponUsed);
}

bool KillAnEnnemyTrackingEvent::ReadFromStream(vnf::ByteReader& stream, unsigned version)
{
    TrackingEventBase::ReadFromStream(stream, version);
    m_headshot = stream.u8() != 0;
    m_weaponUsed = stream.i32();
    return stream.ok();
}

std::string KillAnEnnemyTrackingEvent::ToString() const
{
    return Head("Kill Event") + " : Headshot=" + std::to_string(m_headshot ? 1 : 0)
        + ", weaponUsed=" + std::to_string(m_weaponUsed);
}

void BuyItemTrackingEvent::ToPOSTString(int index, std::string& body) const
{
    TrackingEventBase::ToPOSTString(index, body);
    AppendField(body, "&events[%i][data][param1]=%lld", index, m_itemId);
    AppendPurchase(body, index, m_credits, m_online);
}

void BuyItemTrackingEvent::WriteToStream(vnf::ByteWriter& stream) const
{
    TrackingEventBase::WriteToStream(stream);
    stream.i32(m_itemId).i32(m_credits).u8(m_online ? 1 : 0);
}

bool BuyItemTrackingEvent::ReadFromStream(vnf::ByteReader& stream, unsigned version)
{
    TrackingEventBase::ReadFromStream(stream, version);
    m_itemId = stream.i32();
    m_credits = stream.i32();
    m_online = stream.u8() != 0;
    return stream.ok();
}

std::string BuyItemTrackingEvent::ToString() const
{
    return Head("Buy Item Event") + " : online=" + std::to_string(m_online ? 1 : 0) + ", credits="
        + std::to_string(m_credits) + ", itemId=" + std::to_string(m_itemId);
}

// A null name is remembered in m_hasName, since the string alone could not tell it from an empty
// one.
BuyIAPPackTrackingEvent::BuyIAPPackTrackingEvent(int32_t credits, bool online, char const* packageName)
    : TrackingEventBase(tracking::TYPE_BUY_IAP_PACK), m_credits(credits), m_online(online),
      m_hasName(packageName != nullptr), m_packageName(packageName ? packageName : "")
{
}

void BuyIAPPackTrackingEvent::ToPOSTString(int index, std::string& body) const
{
    TrackingEventBase::ToPOSTString(index, body);
    AppendText(body, "&events[%i][data][param1]=%s", index, m_packageName.c_str());
    AppendPurchase(body, index, m_credits, m_online);
}

void BuyIAPPackTrackingEvent::WriteToStream(vnf::ByteWriter& stream) const
{
    TrackingEventBase::WriteToStream(stream);
    stream.i32(m_credits).u8(m_online ? 1 : 0).i32(static_cast<int32_t>(m_packageName.size()));
    stream.bytes(m_packageName);
}

bool BuyIAPPackTrackingEvent::ReadFromStream(vnf::ByteReader& stream, unsigned version)
{
    TrackingEventBase::ReadFromStream(stream, version);
    m_credits = stream.i32();
    m_online = stream.u8() != 0;
    uint32_t length = stream.u32();
    // ok() is tested first, so a length from a failed read is never used.
    return stream.ok() && ReadName(stream, length, m_hasName, m_packageName);
}

std::string BuyIAPPackTrackingEvent::ToString() const
{
    return Head("Buy IAP Pack Event") + " : online=" + std::to_string(m_online ? 1 : 0) + ", credits="
        + std::to_string(m_credits) + ", packageName=" + (m_hasName ? m_packageName : "<none>");
}

NativeEntryTrackingEvent::NativeEntryTrackingEvent(int32_t type, int32_t itemId, int32_t credits,
                                                   bool online, char const* packageName)
    : TrackingEventBase(type), m_itemId(itemId), m_credits(credits), m_online(online),
      m_hasName(packageName != nullptr), m_packageName(packageName ? packageName : "")
{
}

// Types other than the two purchases send just the common fields.
void NativeEntryTrackingEvent::ToPOSTString(int index, std::string& body) const
{
    TrackingEventBase::ToPOSTString(index, body);
    if (m_type == tracking::TYPE_BUY_ITEM) {
        AppendField(body, "&events[%i][data][param1]=%lld", index, m_itemId);
        AppendPurchase(body, index, m_credits, m_online);
    } else if (m_type == tracking::TYPE_BUY_IAP_PACK) {
        AppendText(body, "&events[%i][data][param1]=%s", index, m_packageName.c_str());
        AppendPurchase(body, index, m_credits, m_online);
    }
}

// Produces the same layout as BuyItemTrackingEvent or BuyIAPPackTrackingEvent, so these records
// are to be read by those classes. ReadFromStream below expects a different, sized layout.
void NativeEntryTrackingEvent::WriteToStream(vnf::ByteWriter& stream) const
{
    TrackingEventBase::WriteToStream(stream);
    if (m_type == tracking::TYPE_BUY_ITEM) {
        stream.i32(m_itemId).i32(m_credits).u8(m_online ? 1 : 0);
    } else if (m_type == tracking::TYPE_BUY_IAP_PACK) {
        stream.i32(m_credits).u8(m_online ? 1 : 0).i32(static_cast<int32_t>(m_packageName.size()));
        stream.bytes(m_packageName);
    }
}

bool NativeEntryTrackingEvent::ReadFromStream(vnf::ByteReader& stream, unsigned)
{
    // Four 4-byte fields, the flag byte and 7 skipped bytes make 24. The size does not count its
    // own field, and what exceeds 24 is the name: a size of 30 means 6 characters. Smaller sizes
    // are refused, as the unsigned subtraction below would wrap to a huge length.
    constexpr uint32_t kBlock = 24;
    uint32_t size = stream.u32();
    if (!stream.ok() || size < kBlock || !stream.has(size)) {
        stream.fail();
        return false;
    }
    m_type = stream.i32();
    m_timestamp = stream.u32();
    m_itemId = stream.i32();
    m_credits = stream.i32();
    m_online = stream.u8() != 0;
    stream.skip(7);
    return ReadName(stream, size - kBlock, m_hasName, m_packageName);
}

std::string NativeEntryTrackingEvent::ToString() const
{
    return Head("Native Event") + " : online=" + std::to_string(m_online ? 1 : 0) + ", credits="
        + std::to_string(m_credits) + ", itemId=" + std::to_string(m_itemId)
        + ", packageName=" + (m_hasName ? m_packageName : "<none>");
}

void KillCountPerWeaponEvent::ToPOSTString(int index, std::string& body) const
{
    TrackingEventBase::ToPOSTString(index, body);
    AppendField(body, "&events[%i][data][weapon_used]=%lld", index, m_weapon);
    AppendField(body, "&events[%i][data][kill_count]=%lld", index, m_killCount);
}

std::string KillCountPerWeaponEvent::ToString() const
{
    return Head("Weapon Used Event") + " : Weapon=" + std::to_string(m_weapon) + ", Kill="
        + std::to_string(m_killCount);
}

// The base is built from the type alone, so a copy carries the counters but gets a new timestamp.
MPGameSummaryEvent::MPGameSummaryEvent(MPGameSummaryEvent const& other)
    : TrackingEventBase(other.m_type), m_kills(other.m_kills), m_deaths(other.m_deaths),
      m_headshots(other.m_headshots), m_win(other.m_win), m_bestKillStreak(other.m_bestKillStreak),
      m_currentKillStreak(other.m_currentKillStreak), m_killsPerWeapon(other.m_killsPerWeapon)
{
}

void MPGameSummaryEvent::ToPOSTString(int index, std::string& body) const
{
    TrackingEventBase::ToPOSTString(index, body);
    AppendField(body, "&events[%i][data][match_result]=%lld", index, m_win ? 21333 : 21334);
    AppendField(body, "&events[%i][data][kill_count]=%lld", index, m_kills);
    AppendField(body, "&events[%i][data][death_count]=%lld", index, m_deaths);
    AppendField(body, "&events[%i][data][headshot_count]=%lld", index, m_headshots);
    AppendField(body, "&events[%i][data][best_killstreak]=%lld", index, m_bestKillStreak);
    // One event per weapon follows the summary under the next indexes: index 4 with two weapons
    // also uses 5 and 6, so the caller must continue at 7. Reusing one of them would mix two
    // events' fields.
    int next = index;
    for (auto const& [weapon, count] : m_killsPerWeapon)
        KillCountPerWeaponEvent(weapon, count).ToPOSTString(++next, body);
}

std::string MPGameSummaryEvent::ToString() const
{
    return Head("Summary Event") + "\n\tKills=" + std::to_string(m_kills) + "\n\tDeath="
        + std::to_string(m_deaths) + "\n\tHeadshot=" + std::to_string(m_headshots) + "\n\tWin="
        + std::to_string(m_win ? 1 : 0) + "\n\tKillStreak=" + std::to_string(m_bestKillStreak) + "\n";
}

// The running streak is not compared with the best one here; that happens when a death or the end
// of the match closes it.
void MPGameSummaryEvent::AddKill(int32_t weaponTrackingId, bool headshot)
{
    ++m_kills;
    if (headshot)
        ++m_headshots;
    ++m_killsPerWeapon[weaponTrackingId];
    ++m_currentKillStreak;
}

void MPGameSummaryEvent::AddDeath()
{
    ++m_deaths;
    m_bestKillStreak = std::max(m_bestKillStreak, m_currentKillStreak);
    m_currentKillStreak = 0;
}

// Closes the streak still open at the end. After 3 kills, a death and 5 more kills the best is 3
// until this call makes it 5, so it has to come before the event is posted.
void MPGameSummaryEvent::EndMatch(bool win)
{
    m_win = win;
    m_bestKillStreak = std::max(m_bestKillStreak, m_currentKillStreak);
    m_currentKillStreak = 0;
}

// Resets the counters for another match; type and timestamp stay as they were.
void MPGameSummaryEvent::Clear()
{
    m_kills = m_deaths = m_headshots = 0;
    m_win = false;
    m_bestKillStreak = m_currentKillStreak = 0;
    m_killsPerWeapon.clear();
}
