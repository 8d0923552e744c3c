/*
 * Holds a player's career numbers in one Data block and reads, writes, resets and merges them part
 * by part. The key map m_valid doubles as the list of parts: whole-profile loading and saving both
 * walk it in its sorted order, which keeps reader and writer in step without keys in the stream.
 * Loading fills a copy and commits it only when a part has been read whole, while saving writes
 * straight from the live data and also brings the play time up to date. The rest are bounded
 * accessors: counters stay within 24 bits, the graph is a ring of ten values, and store purchases
 * are bits in one shared bitmap. The clock, the times-fifty switch and the free-item hook are
 * shared by all profiles.
 */
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"

#include "Core/Sys.h"
#include "Data/DataStream.h"
#include "Data/StringMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// The order here does not set the stream order: the maps sort by integer value, in which a key's
// last letter weighs most. So "hdt1" comes first, "pst2" falls between "hdt2" and "hdt3", and
// "psts" is last.
constexpr int kKeys[PlayerProfileBase::kPartCount] = {
    PlayerProfileBase::kKeyHdt1, PlayerProfileBase::kKeyHdt2, PlayerProfileBase::kKeyPst2,
    PlayerProfileBase::kKeyHdt3, PlayerProfileBase::kKeyHdt4, PlayerProfileBase::kKeyHdt5,
    PlayerProfileBase::kKeyPfil, PlayerProfileBase::kKeyArmo, PlayerProfileBase::kKeyStor,
    PlayerProfileBase::kKeyHhds, PlayerProfileBase::kKeyMsts, PlayerProfileBase::kKeyPsts,
};

std::uint32_t SystemClock()
{
    return std::uint32_t(std::time(nullptr));
}

PlayerProfileBase::Clock g_clock = SystemClock;
bool g_statsTimesFifty = false;

bool IsKnownKey(int key)
{
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// The key's letters for log lines; bytes outside printable ASCII show as '?'.
struct KeyText {
    // The low byte is the first letter, matching MakePartKey. The fifth byte of text stays zero
    // and ends the string.
    explicit KeyText(int key)
    {
        for (int i = 0; i < 4; ++i) {
            char const c = char(std::uint32_t(key) >> (8 * i) & 0xFF);
            text[i] = c >= 0x20 && c < 0x7F ? c : '?';
        }
    }
    char text[5] = {};
};

// Counters are three bytes, lowest first: 0x2C 0x01 0x00 reads as 300. Each byte is read in its
// own statement because C++ does not fix the order of calls inside one expression.
std::uint32_t ReadCounter(DataStream& s)
{
    std::uint32_t const b0 = std::uint32_t(s.ReadUnsignedByte());
    std::uint32_t const b1 = std::uint32_t(s.ReadUnsignedByte());
    std::uint32_t const b2 = std::uint32_t(s.ReadUnsignedByte());
    return b0 | b1 << 8 | b2 << 16;
}

void WriteCounter(DataStream& s, std::uint32_t value)
{
    s.WriteByte(int(value & 0xFF));
    s.WriteByte(int(value >> 8 & 0xFF));
    s.WriteByte(int(value >> 16 & 0xFF));
}

// A signed count byte, then that many counters; those past the array are read and dropped so the
// stream stays in step. A count that runs past the bytes left refuses the part.
bool ReadCounters(DataStream& s, std::uint32_t* into, int capacity, int count)
{
    // With nothing to read, the array keeps what it held; it is not cleared.
    if (count <= 0)
        return true;
    std::int64_t const left = s.Remaining();
    // Each counter takes three bytes, so a count of 26 needs 78 left. A negative Remaining() skips
    // this test, and a short read then has to show up through the stream's Failed().
    if (left >= 0 && std::int64_t{count} * 3 > left)
        return false;
    for (int i = 0; i < count; ++i) {
        std::uint32_t const v = ReadCounter(s);
        if (i < capacity)
            into[i] = v;
    }
    return true;
}

// withCount is false where two arrays share one count byte that the caller has already written, as
// wins and losses do.
void WriteCounters(DataStream& s, std::uint32_t const* values, int count, bool withCount)
{
    if (withCount)
        s.WriteByte(count);
    for (int i = 0; i < count; ++i)
        WriteCounter(s, values[i]);
}

void ReadBytes(DataStream& s, unsigned char* into, int count)
{
    s.Read(into, count);
}

// The mask keeps the value within the three bytes that WriteCounter stores: 16777215 plus one
// wraps to 0.
void Increment(std::uint32_t& counter)
{
    counter = (counter + 1) & PlayerProfileBase::kCounterMask;
}

// N comes from the array itself, so the bound cannot drift from its size. An index outside it is
// ignored, not clamped.
template <int N>
void IncrementAt(std::uint32_t (&counters)[N], int index)
{
    if (index >= 0 && index < N)
        Increment(counters[index]);
}

template <int N>
int CounterAt(std::uint32_t const (&counters)[N], int index)
{
    return index >= 0 && index < N ? int(counters[index]) : 0;
}

int StatsFactor()
{
    return g_statsTimesFifty ? 50 : 1;
}

} // namespace

// Entering every key in both maps here is what makes the whole-profile loops cover all twelve
// parts. New parts start not valid but at the current version, and the armory needs its owner set
// before its settings are reset.
PlayerProfileBase::PlayerProfileBase()
{
    for (int key : kKeys) {
        m_valid[key] = false;
        m_version[key] = kPartVersion;
    }
    m_d.registerDate = Now();
    m_d.lastOnlineDate = m_d.registerDate;
    m_d.armory.SetProfile(this);
    m_d.armory.ResetMPSettings();
}

PlayerProfileBase::~PlayerProfileBase() = default;

// A null clock puts the system clock back. The setting applies to every profile at once.
void PlayerProfileBase::SetClock(Clock clock)
{
    g_clock = clock ? clock : SystemClock;
}

void PlayerProfileBase::SetStatsTimesFifty(bool on)
{
    g_statsTimesFifty = on;
}

std::function<void()> PlayerProfileBase::s_grantFreeItems;

std::uint32_t PlayerProfileBase::Now()
{
    return g_clock();
}

// Loading a part only assigns to a map entry that already exists, so the loop's iterators hold. A
// false result does not undo the parts read before the refused one: they stay loaded and valid.
bool PlayerProfileBase::LoadPlayerProfile(DataStream& stream)
{
    for (auto const& entry : m_valid) {
        if (!LoadPlayerProfile(stream, entry.first)) {
            // The parts after a refused one are out of step: they keep what they held.
            sys::println("profile: stopped reading the saved profile at part \"%s\"", KeyText(entry.first).text);
            return false;
        }
    }
    return true;
}

void PlayerProfileBase::SavePlayerProfile(DataStream& stream)
{
    for (auto const& entry : m_valid)
        SavePlayerProfile(stream, entry.first);
}

bool PlayerProfileBase::LoadPlayerProfile(DataStream& stream, int key)
{
    // An empty stream counts as success but changes nothing, so the part's validity stays as it
    // was.
    if (stream.Size() <= 0)
        return true;
    if (stream.Failed()) {
        sys::println("profile: part \"%s\" refused: the stream already failed", KeyText(key).text);
        return false;
    }
    int const version = stream.ReadByte();
    if (stream.Failed()) {
        sys::println("profile: part \"%s\" refused: no version byte", KeyText(key).text);
        return false;
    }
    // Nothing is known about the body of an unlisted key, so only its version is recorded and no
    // further bytes are consumed. Saving such a key likewise writes a lone version byte.
    if (!IsKnownKey(key)) {
        m_version[key] = version;
        return true;
    }
    // ReadBody overwrites fields as it goes, and several of its branches return true without
    // checking the stream. Working on a copy and testing Failed() afterwards means that a part cut
    // short halfway leaves m_d untouched.
    Data copy = m_d;
    if (!ReadBody(stream, key, copy) || stream.Failed()) {
        sys::println("profile: part \"%s\" refused: damaged or truncated", KeyText(key).text);
        return false;
    }
    m_d = copy;
    m_valid[key] = true;
    m_version[key] = kPartVersion;
    // The hook has to run after the copy is committed; anything it granted in this profile earlier
    // would be overwritten by the assignment.
    if (key == kKeyStor && s_grantFreeItems)
        s_grantFreeItems();
    return true;
}

// Reads the same fields in the same order as WriteBody; a change to one needs the same change in
// the other, or the later parts of a whole save fall out of step. The target starts as a copy of
// the current data, so entries beyond a short count keep their present values.
bool PlayerProfileBase::ReadBody(DataStream& s, int key, Data& d)
{
    if (key == kKeyPfil) {
        d.lifetimeXp = s.ReadInt();
        d.xp = s.ReadInt();
        d.veteranRank = std::clamp(s.ReadByte(), 0, kMaxVeteranRank);
        // Dates are stored in whole minutes and held in seconds, so the odd seconds are lost: 125
        // is saved as 2 and comes back as 120.
        d.registerDate = std::uint32_t(s.ReadInt()) * 60u;
        d.lastOnlineDate = std::uint32_t(s.ReadInt()) * 60u;
        d.playTime = s.ReadInt();
        return true;
    }
    if (key == kKeyMsts) {
        // One count serves both arrays. With a count of 13, the first 11 wins are kept and two
        // dropped, then the same is done for losses, and the graph still starts at the right byte.
        int const count = s.ReadByte();
        if (!ReadCounters(s, d.wins, kGameModes, count) || !ReadCounters(s, d.losses, kGameModes, count))
            return false;
        for (std::int16_t& v : d.graph)
            v = std::int16_t(s.ReadShort());
        int const cursor = s.ReadByte();
        // An out-of-range cursor would index past the ring: start it again.
        d.graphCursor = cursor >= 0 && cursor < kGraphSlots ? cursor : 0;
        d.matchesPlayed = ReadCounter(s);
        return true;
    }
    if (key == kKeyPsts) {
        d.meleeKills = ReadCounter(s);
        d.deaths = ReadCounter(s);
        d.claymoreKills = ReadCounter(s);
        d.c4Kills = ReadCounter(s);
        // Each ReadByte() is an argument, so the count is taken before its counters are read, and
        // && runs the three arrays strictly in stream order, stopping at the first one refused.
        return ReadCounters(s, d.weaponKills, kWeapons, s.ReadByte()) &&
               ReadCounters(s, d.grenadeKills, kGrenades, s.ReadByte()) &&
               ReadCounters(s, d.attachmentKills, kAttachments, s.ReadByte());
    }
    if (key == kKeyPst2) {
        return ReadCounters(s, d.gameplayActions, kGameplayActions, s.ReadByte()) &&
               ReadCounters(s, d.killStreakKills, kKillStreaks, s.ReadByte());
    }
    if (key == kKeyStor) {
        d.credits = std::max(0, s.ReadInt());
        ReadBytes(s, d.bought, kBoughtBytes);
        ReadBytes(s, d.killStreakFlags, kKillStreaks);
        // The last flag is not restored from a save: its byte is consumed with the others, then
        // cleared.
        d.killStreakFlags[5] = 0;
        return true;
    }
    if (key == kKeyArmo) {
        d.armory.LoadMultiplayerGameSettings(s);
        return true;
    }
    if (key == kKeyHhds) {
        d.history.LoadMatchHistoryHeaders(s);
        return true;
    }
    // LoadPlayerProfile lets only known keys through, so what is left here is one of the five
    // match detail records.
    d.history.LoadMatchHistoryDetail(s, HistoryIndex(key));
    return true;
}

void PlayerProfileBase::SavePlayerProfile(DataStream& stream, int key)
{
    stream.WriteByte(kPartVersion);
    // Free items are granted before the body is written, so that they are part of the saved bytes.
    if (key == kKeyStor && s_grantFreeItems)
        s_grantFreeItems();
    if (IsKnownKey(key))
        WriteBody(stream, key);
}

void PlayerProfileBase::WriteBody(DataStream& s, int key)
{
    if (key == kKeyPfil) {
        s.WriteInt(m_d.lifetimeXp);
        s.WriteInt(m_d.xp);
        s.WriteByte(m_d.veteranRank);
        s.WriteInt(int(m_d.registerDate / 60));
        // Saving is what brings the play time up to date.
        std::uint32_t const now = Now();
        // Adds the time since the last online date and then moves that date to now, so a second
        // save does not count the same time again: with a last date of 1000, saving at 1600 adds
        // 600 seconds, and saving once more at 1600 adds none. If the clock has gone back, nothing
        // is added but the date still follows it.
        if (now > m_d.lastOnlineDate) {
            // A damaged save may hold a play time near the top: it stops there, never wraps.
            long long const played = static_cast<long long>(m_d.playTime) + (now - m_d.lastOnlineDate);
            m_d.playTime = static_cast<int>(std::min<long long>(played, std::numeric_limits<int>::max()));
        }
        m_d.lastOnlineDate = now;
        s.WriteInt(int(now / 60));
        s.WriteInt(m_d.playTime);
    } else if (key == kKeyMsts) {
        // The single count byte covers both wins and losses, as ReadBody expects.
        s.WriteByte(kGameModes);
        WriteCounters(s, m_d.wins, kGameModes, false);
        WriteCounters(s, m_d.losses, kGameModes, false);
        for (std::int16_t v : m_d.graph)
            s.WriteShort(v);
        s.WriteByte(m_d.graphCursor);
        WriteCounter(s, m_d.matchesPlayed);
    } else if (key == kKeyPsts) {
        WriteCounter(s, m_d.meleeKills);
        WriteCounter(s, m_d.deaths);
        WriteCounter(s, m_d.claymoreKills);
        WriteCounter(s, m_d.c4Kills);
        WriteCounters(s, m_d.weaponKills, kWeapons, true);
        WriteCounters(s, m_d.grenadeKills, kGrenades, true);
        WriteCounters(s, m_d.attachmentKills, kAttachments, true);
    } else if (key == kKeyPst2) {
        WriteCounters(s, m_d.gameplayActions, kGameplayActions, true);
        WriteCounters(s, m_d.killStreakKills, kKillStreaks, true);
    } else if (key == kKeyStor) {
        s.WriteInt(m_d.credits);
        s.Write(m_d.bought, kBoughtBytes);
        s.Write(m_d.killStreakFlags, kKillStreaks);
    } else if (key == kKeyArmo) {
        m_d.armory.SaveMultiplayerGameSettings(s);
    } else if (key == kKeyHhds) {
        m_d.history.SaveMatchHistoryHeaders(s);
    } else {
        m_d.history.SaveMatchHistoryDetail(s, HistoryIndex(key));
    }
}

// Maps a detail key to its record number, "hdt1" to 0 up to "hdt5" to 4. Any other key also gives
// 0, so callers must rule those out first.
int PlayerProfileBase::HistoryIndex(int key)
{
    int const keys[kHistoryRecords] = {kKeyHdt1, kKeyHdt2, kKeyHdt3, kKeyHdt4, kKeyHdt5};
    for (int i = 0; i < kHistoryRecords; ++i) {
        if (keys[i] == key)
            return i;
    }
    return 0;
}

// The first loop clears the data through the virtual call, so a derived class's handling runs too.
// The second covers entries that the first does not reach, such as keys added through
// ValidateProfilePart.
void PlayerProfileBase::InvalidateProfile()
{
    for (int key : kKeys)
        InvalidateProfilePart(key);
    for (auto& entry : m_valid)
        entry.second = false;
}

// Clears one part's values and its valid flag together, leaving its recorded version alone.
void PlayerProfileBase::InvalidateProfilePart(int key)
{
    Data const fresh;
    if (key == kKeyPfil) {
        m_d.xp = m_d.lifetimeXp = m_d.veteranRank = m_d.playTime = 0;
        m_d.registerDate = m_d.lastOnlineDate = Now();
    } else if (key == kKeyMsts) {
        std::fill(std::begin(m_d.wins), std::end(m_d.wins), 0u);
        std::fill(std::begin(m_d.losses), std::end(m_d.losses), 0u);
        std::fill(std::begin(m_d.graph), std::end(m_d.graph), std::int16_t{0});
        m_d.graphCursor = 0;
        m_d.matchesPlayed = 0;
    } else if (key == kKeyPsts) {
        std::copy(std::begin(fresh.weaponKills), std::end(fresh.weaponKills), m_d.weaponKills);
        std::copy(std::begin(fresh.grenadeKills), std::end(fresh.grenadeKills), m_d.grenadeKills);
        std::copy(std::begin(fresh.attachmentKills), std::end(fresh.attachmentKills), m_d.attachmentKills);
        m_d.meleeKills = m_d.c4Kills = m_d.claymoreKills = m_d.deaths = 0;
    } else if (key == kKeyPst2) {
        std::copy(std::begin(fresh.gameplayActions), std::end(fresh.gameplayActions), m_d.gameplayActions);
        std::copy(std::begin(fresh.killStreakKills), std::end(fresh.killStreakKills), m_d.killStreakKills);
    } else if (key == kKeyStor) {
        m_d.credits = 0;
        std::memset(m_d.bought, 0, sizeof m_d.bought);
        std::memset(m_d.killStreakFlags, 0, sizeof m_d.killStreakFlags);
    } else if (key == kKeyArmo) {
        m_d.armory.ResetMPSettings();
    } else if (key == kKeyHhds) {
        // The headers and the five detail records live in one history object, so they are cleared
        // together and all six flags must drop with them. The flags are done here, hence the early
        // return.
        m_d.history.InitMatchHistory();
        for (int k : {kKeyHhds, kKeyHdt1, kKeyHdt2, kKeyHdt3, kKeyHdt4, kKeyHdt5})
            m_valid[k] = false;
        return;
    } else {
        // A single detail record cannot be invalidated on its own: it keeps its data and its flag
        // until the headers part is invalidated. Unknown keys are ignored as well.
        return;
    }
    m_valid[key] = false;
}

// Only sets flags; no value is checked or changed.
void PlayerProfileBase::ValidateProfile()
{
    for (auto& entry : m_valid)
        entry.second = true;
}

void PlayerProfileBase::ValidateProfilePart(int key)
{
    m_valid[key] = true;
}

bool PlayerProfileBase::IsProfileValid() const
{
    return std::all_of(m_valid.begin(), m_valid.end(), [](auto const& entry) { return entry.second; });
}

bool PlayerProfileBase::IsProfilePartValid(int key) const
{
    auto const it = m_valid.find(key);
    return it != m_valid.end() && it->second;
}

// A key not seen before is entered with version 0, which makes it out of date. That insertion is
// why this query is not const.
bool PlayerProfileBase::IsProfilePartUpToDate(int key)
{
    auto const it = m_version.try_emplace(key, 0).first;
    return it->second >= kPartVersion;
}

bool PlayerProfileBase::IsProfilePartLatestVersion(int key)
{
    auto const it = m_version.try_emplace(key, 0).first;
    return it->second == kPartVersion;
}

// Takes over each part that is valid in the other profile, replacing this one's values instead of
// adding to them; parts not valid there leave this profile's data and flags alone. Match credits,
// the chosen match record and the part versions are not merged.
PlayerProfileBase& PlayerProfileBase::operator|=(PlayerProfileBase const& other)
{
    if (&other == this)
        return *this;
    Data const& o = other.m_d;
    if (other.IsProfilePartValid(kKeyPfil)) {
        m_d.xp = o.xp;
        m_d.lifetimeXp = o.lifetimeXp;
        m_d.veteranRank = o.veteranRank;
        m_d.lastOnlineDate = o.lastOnlineDate;
        m_d.registerDate = o.registerDate;
        m_d.playTime = o.playTime;
        m_valid[kKeyPfil] = true;
    }
    if (other.IsProfilePartValid(kKeyMsts)) {
        std::copy(std::begin(o.wins), std::end(o.wins), m_d.wins);
        std::copy(std::begin(o.losses), std::end(o.losses), m_d.losses);
        std::copy(std::begin(o.graph), std::end(o.graph), m_d.graph);
        m_d.matchesPlayed = o.matchesPlayed;
        m_d.graphCursor = o.graphCursor;
        m_valid[kKeyMsts] = true;
    }
    if (other.IsProfilePartValid(kKeyPsts)) {
        std::copy(std::begin(o.weaponKills), std::end(o.weaponKills), m_d.weaponKills);
        std::copy(std::begin(o.grenadeKills), std::end(o.grenadeKills), m_d.grenadeKills);
        std::copy(std::begin(o.attachmentKills), std::end(o.attachmentKills), m_d.attachmentKills);
        m_d.c4Kills = o.c4Kills;
        m_d.claymoreKills = o.claymoreKills;
        m_d.meleeKills = o.meleeKills;
        m_d.deaths = o.deaths;
        m_valid[kKeyPsts] = true;
    }
    if (other.IsProfilePartValid(kKeyPst2)) {
        std::copy(std::begin(o.gameplayActions), std::end(o.gameplayActions), m_d.gameplayActions);
        std::copy(std::begin(o.killStreakKills), std::end(o.killStreakKills), m_d.killStreakKills);
        m_valid[kKeyPst2] = true;
    }
    if (other.IsProfilePartValid(kKeyStor)) {
        m_d.credits = std::max(0, o.credits);
        std::memcpy(m_d.bought, o.bought, sizeof m_d.bought);
        std::memcpy(m_d.killStreakFlags, o.killStreakFlags, sizeof m_d.killStreakFlags);
        m_valid[kKeyStor] = true;
    }
    if (other.IsProfilePartValid(kKeyArmo)) {
        m_d.armory = o.armory;
        // The settings have just been assigned from another profile's, so their owner is set to
        // this one again.
        m_d.armory.SetProfile(this);
        m_valid[kKeyArmo] = true;
    }
    if (other.IsProfilePartValid(kKeyHhds)) {
        // History is the exception to replacement: the history object does its own merge of the
        // two sets of records.
        m_d.history.MergeFrom(o.history);
        m_valid[kKeyHhds] = true;
    }
    int const details[kHistoryRecords] = {kKeyHdt1, kKeyHdt2, kKeyHdt3, kKeyHdt4, kKeyHdt5};
    // The detail flags follow what the merged history reports as synchronized, not the other
    // profile's flags. This loop only sets flags and never clears one.
    for (int i = 0; i < kHistoryRecords; ++i)
        if (m_d.history.IsSynchronized(i))
            m_valid[details[i]] = true;
    return *this;
}

// -1 means that no record has been chosen for this match. The choice is kept because asking for
// the oldest again, once the result has been stored, could name a different record.
int PlayerProfileBase::GetCurrentMatchIndex()
{
    if (m_currentMatchIndex == -1)
        m_currentMatchIndex = m_d.history.GetOldestMatchIndex();
    return m_currentMatchIndex;
}

void PlayerProfileBase::ReadFromMatchResult(WorldSynchronizer::MatchResult const& result, int map, int mode, int slot)
{
    m_d.history.ReadFromMatchResult(result, map, mode, slot, Now());
}

// Both totals grow by the same scaled amount. They drift apart only at a veteran promotion, which
// clears xp and leaves lifetimeXp.
void PlayerProfileBase::AddXp(int amount)
{
    amount *= StatsFactor();
    m_d.xp += amount;
    m_d.lifetimeXp += amount;
}

void PlayerProfileBase::AddCredits(int amount)
{
    amount *= StatsFactor();
    // The sum is made in 64 bits so that it cannot overflow before the cap applies. The match
    // total takes the full amount even when the cap cuts the balance: 99999900 plus 500 leaves
    // 99999999 credits, yet the match still shows 500 earned.
    m_d.credits = int(std::min<std::int64_t>(std::int64_t{m_d.credits} + amount, kMaxCredits));
    m_matchCredits += amount;
}

// A negative amount takes nothing, so this cannot be used to add credits. Taking 500 from 300
// leaves 0 and reports no shortfall, so a price has to be checked beforehand.
void PlayerProfileBase::RemoveCredits(int amount)
{
    if (amount >= 0)
        m_d.credits -= amount;
    m_d.credits = std::max(0, m_d.credits);
}

bool PlayerProfileBase::IsVeteranAvailable() const
{
    // The comparison is strict: experience exactly at the threshold does not yet qualify.
    return m_d.xp > RanksMP::GetVeteranXP() && m_d.veteranRank < kMaxVeteranRank;
}

// Does not check that a promotion is due. At rank 10 the rank stays put but the experience is
// still cleared, so IsVeteranAvailable needs to be asked first.
void PlayerProfileBase::IncreaseVeteranRank()
{
    m_d.veteranRank = std::min(m_d.veteranRank + 1, kMaxVeteranRank);
    m_d.xp = 0;
}

void PlayerProfileBase::StartMatch()
{
    m_matchCredits = 0;
    m_currentMatchIndex = -1;
}

int PlayerProfileBase::GetWins(int mode) const
{
    return CounterAt(m_d.wins, mode);
}

int PlayerProfileBase::GetLoses(int mode) const
{
    return CounterAt(m_d.losses, mode);
}

int PlayerProfileBase::GetTotalWins() const
{
    int total = 0;
    for (std::uint32_t v : m_d.wins)
        total += int(v);
    return total;
}

int PlayerProfileBase::GetTotalLoses() const
{
    int total = 0;
    for (std::uint32_t v : m_d.losses)
        total += int(v);
    return total;
}

// Matches played may exceed wins plus losses, but must not fall below them. A lower stored value
// is raised in the profile itself, which is why this getter is not const: 7 played with 5 wins and
// 4 losses becomes 9.
int PlayerProfileBase::GetTotalMatchsPlayed()
{
    int const completed = GetTotalMatchsCompleted();
    if (int(m_d.matchesPlayed) < completed)
        m_d.matchesPlayed = std::uint32_t(completed) & kCounterMask;
    return int(m_d.matchesPlayed);
}

int PlayerProfileBase::GetKillsWeapon(int weapon) const { return CounterAt(m_d.weaponKills, weapon); }
int PlayerProfileBase::GetKillsGrenade(int grenade) const { return CounterAt(m_d.grenadeKills, grenade); }
int PlayerProfileBase::GetKillsAttachment(int attachment) const { return CounterAt(m_d.attachmentKills, attachment); }
int PlayerProfileBase::GetGameplayAction(int action) const { return CounterAt(m_d.gameplayActions, action); }
int PlayerProfileBase::GetKillStreakKill(int streak) const { return CounterAt(m_d.killStreakKills, streak); }

void PlayerProfileBase::AddWin(int mode, int) { IncrementAt(m_d.wins, mode); }
void PlayerProfileBase::AddLose(int mode, int) { IncrementAt(m_d.losses, mode); }
void PlayerProfileBase::AddMatchPlayed(int) { Increment(m_d.matchesPlayed); }
void PlayerProfileBase::AddKillWeapon(int weapon, int) { IncrementAt(m_d.weaponKills, weapon); }
void PlayerProfileBase::AddKillGrenade(int grenade, int) { IncrementAt(m_d.grenadeKills, grenade); }
void PlayerProfileBase::AddKillAttachment(int attachment, int) { IncrementAt(m_d.attachmentKills, attachment); }
void PlayerProfileBase::AddGameplayAction(int action, int) { IncrementAt(m_d.gameplayActions, action); }
void PlayerProfileBase::AddKillStreakKill(int streak, int) { IncrementAt(m_d.killStreakKills, streak); }
void PlayerProfileBase::AddKillMelee(int) { Increment(m_d.meleeKills); }
void PlayerProfileBase::AddKillC4(int) { Increment(m_d.c4Kills); }
void PlayerProfileBase::AddKillClaymore(int) { Increment(m_d.claymoreKills); }
void PlayerProfileBase::AddDeath(int) { Increment(m_d.deaths); }

// The last slot is the last to be filled, so any value there but -1 is taken as a full ring of
// ten. Until then the cursor equals the number of values written.
int PlayerProfileBase::GetGraphValuesCount() const
{
    return m_d.graph[kGraphSlots - 1] != -1 ? kGraphSlots : m_d.graphCursor;
}

// Until the ring is full, i is the slot itself. Once full, the cursor points at the oldest value,
// so i counts from there: with the cursor at 3, i = 0 reads slot 3 and i = 9 reads slot 2, the
// newest. The double modulo brings a negative i into range, so -1 also gives the newest.
int PlayerProfileBase::GetGraphValue(int i) const
{
    if (GetGraphValuesCount() < kGraphSlots)
        return i >= 0 && i < kGraphSlots ? m_d.graph[i] : 0;
    return m_d.graph[((i % kGraphSlots + kGraphSlots) + m_d.graphCursor) % kGraphSlots];
}

// Once the ring is full, this overwrites the oldest value. Slots are 16 bits wide, so values above
// 32767 do not survive the cast.
void PlayerProfileBase::AddGraphValue(int value)
{
    m_d.graph[m_d.graphCursor] = std::int16_t(value);
    m_d.graphCursor = (m_d.graphCursor + 1) % kGraphSlots;
}

// Gives the first bitmap byte of each category. Entry 12, the single-player category, has no bytes
// and gives -1; entry 13 is the end of the bitmap. Saved purchases depend on these offsets, so
// moving one changes what existing saves mean.
int PlayerProfileBase::GetStoreCategoryStartPos(int category) const
{
    static constexpr int kStart[14] = {0, 4, 5, 6, 8, 10, 12, 13, 21, 29, 31, 33, -1, kBoughtBytes};
    return category >= 0 && category < 14 ? kStart[category] : -1;
}

// Each sub takes two bytes, room for 16 items. For category 11, item 9, sub 3 the byte is 33 + 1 +
// 6 = 40, and subs 0 to 25 fill bytes 33 to 84 exactly. The sum is 64-bit so that a huge item or
// sub cannot wrap back into range. Only the end of the whole bitmap is checked, not the end of the
// category, so the item number must fit its category.
int PlayerProfileBase::BitByte(int category, int item, int sub) const
{
    int const start = category >= 0 && category <= 11 ? GetStoreCategoryStartPos(category) : -1;
    if (start < 0 || item < 0 || sub < 0)
        return -1;
    std::int64_t const byte = std::int64_t{start} + item / 8 + std::int64_t{sub} * 2;
    return byte < kBoughtBytes ? int(byte) : -1;
}

// The first item of a byte is its highest bit, so item 9 sets 0x40. Buying twice changes nothing,
// and no credits are taken here.
void PlayerProfileBase::BuyItem(int category, int item, int sub)
{
    int const byte = BitByte(category, item, sub);
    if (byte >= 0)
        m_d.bought[byte] = static_cast<unsigned char>(m_d.bought[byte] | (0x80 >> (item % 8)));
}

// An item with no place in the bitmap reads as not bought. The byte test also guards the shift,
// since BitByte gives -1 for a negative item.
bool PlayerProfileBase::IsItemBought(int category, int item, int sub) const
{
    int const byte = BitByte(category, item, sub);
    return byte >= 0 && (m_d.bought[byte] & (0x80 >> (item % 8))) != 0;
}

// 3725 seconds gives 01:02:05. Hours are not wrapped into days and may need more than two digits,
// as 360000 seconds gives 100:00:00. A negative play time from a save shows as zero.
void PlayerProfileBase::GetTimePlaying(char* out, int size) const
{
    if (!out || size <= 0)
        return;
    int const seconds = std::max(0, m_d.playTime);
    std::snprintf(out, std::size_t(size), "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

namespace {

// Leaves a null or zero-sized buffer alone and accepts null text; snprintf cuts long text to fit
// and still ends it with a zero.
void CopyText(char* out, int size, char const* text)
{
    if (out && size > 0)
        std::snprintf(out, std::size_t(size), "%s", text ? text : "");
}

} // namespace

void PlayerProfileBase::GetKDRatio(char* out, int size) const
{
    // No deaths would mean dividing by zero, so a dash stands for the ratio.
    if (GetDeaths() == 0) {
        CopyText(out, size, "-");
        return;
    }
    float const ratio = float(GetTotalKills()) / float(GetDeaths()) + 0.005f;
    if (StringMgr* strings = StringMgr::Get()) {
        CopyText(out, size, strings->formatFloatAmount(ratio, 2, false, false));
        return;
    }
    char text[32];
    // printf rounds to two places by itself, so the 0.005 added for the string manager is taken
    // off again; otherwise it would count twice. Seven kills to three deaths gives 2.333 and
    // prints 2.33, not 2.34.
    std::snprintf(text, sizeof text, "%.2f", double(ratio) - 0.005);
    CopyText(out, size, text);
}

void PlayerProfileBase::GetRegisterDate(char* out, int size) const
{
    StringMgr* strings = StringMgr::Get();
    CopyText(out, size, strings ? strings->formatDate(m_d.registerDate, false) : "");
}

void PlayerProfileBase::GetLastOnlineDate(char* out, int size) const
{
    StringMgr* strings = StringMgr::Get();
    CopyText(out, size, strings ? strings->formatDate(m_d.lastOnlineDate, true) : "");
}
