/*
 * Packs finished multiplayer matches into fixed 356-byte records and unpacks them again for the
 * score board. ReadFromMatchResult writes a record through Put and WriteToMatchResult reads it
 * through Get, so the two must agree on every bit position. Headers and player blocks are saved
 * and loaded separately; a flag byte after the player block, part of neither stream, tells whether
 * the record is synchronized. MergeFrom sets that flag, while clearing the history, writing a
 * match or loading a different header clears it.
 */
#include "Profiles/MatchHistoryMP.h"

#include "Data/DataStream.h"
#include "Data/StringMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using WS = WorldSynchronizer;

constexpr int kMaxVeteran = 10;

// Assembles the value from the last byte down, so the first byte ends up lowest whatever the
// machine's own byte order: 0x34 0x12 gives 0x1234.
std::uint32_t Get(unsigned char const* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void Put(unsigned char* p, int bytes, std::uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Game modes 0 and 3 are played alone; every other mode in teams.
bool IsTeamMode(int mode)
{
    return mode != 0 && mode != 3;
}

int Mode(unsigned char const* header)
{
    return header[13] >> 4;
}

// The local player's entry in a result, or null.
WS::PlayerEntry const* LocalEntry(WS::MatchResult const& r)
{
    int place = r.localPlace;
    // A place outside the filled table or an entry without state gives null, so callers may read
    // the state of a non-null result without another check.
    if (place < 0 || place >= std::min<int>(r.playerCount, WS::kMaxPlayers) || !r.players[place].state)
        return nullptr;
    return &r.players[place];
}

} // namespace

void MatchHistoryMP::MergeFrom(MatchHistoryMP const& other)
{
    std::memcpy(m_records, other.m_records, sizeof m_records);
    for (auto& record : m_records)
        record[kSynchronizedAt] = 1;
}

void MatchHistoryMP::InitMatchHistory()
{
    std::memset(m_records, 0, sizeof m_records);
}

unsigned char const* MatchHistoryMP::GetMatch(int i) const
{
    return i >= 0 && i < kRecords ? m_records[i] : nullptr;
}

std::uint32_t MatchHistoryMP::GetMatchDate(int i) const
{
    return i >= 0 && i < kRecords ? Get(m_records[i], 4) : 0;
}

void MatchHistoryMP::GetMatchDate(int i, char* out, int size) const
{
    if (!out || size <= 0)
        return;
    StringMgr* strings = StringMgr::Get();
    char const* text = strings ? strings->formatDate(GetMatchDate(i), true) : nullptr;
    std::snprintf(out, static_cast<std::size_t>(size), "%s", text ? text : "");
}

int MatchHistoryMP::GetMatchMode(int i) const
{
    return i >= 0 && i < kRecords ? Mode(m_records[i]) : 0;
}

bool MatchHistoryMP::IsSynchronized(int i) const
{
    return i >= 0 && i < kRecords && m_records[i][kSynchronizedAt] != 0;
}

// An empty record has date 0 and so counts as oldest, which makes the result a slot that is filled
// before a real match is replaced. Dates 50, 20, 0, 20, 0 give index 2.
int MatchHistoryMP::GetOldestMatchIndex() const
{
    int best = 0;
    for (int i = 1; i < kRecords; ++i)
        if (GetMatchDate(i) < GetMatchDate(best))
            best = i;
    return best;
}

int MatchHistoryMP::GetLatestMatchIndex() const
{
    int best = 0;
    for (int i = 1; i < kRecords; ++i)
        if (GetMatchDate(i) > GetMatchDate(best))
            best = i;
    return best;
}

void MatchHistoryMP::ReadFromMatchResult(WS::MatchResult const& result, int map, int mode, int slot,
                                         std::uint32_t now)
{
    if (slot < 0 || slot >= kRecords)
        return;
    unsigned char* record = m_records[slot];
    // Clearing the whole record first drops the old match's names and synchronized flag, ends
    // shorter names with zeros and leaves unused places empty.
    std::memset(record, 0, kRecordBytes);
    unsigned char* header = record;
    // Five bits keep the place; -1 becomes 31, which WriteToMatchResult turns back into -1 because
    // it is not below twelve. Bit 0 stays free for the flag set further down.
    header[14] = static_cast<unsigned char>((result.localPlace & 0x1F) << 1);
    header[13] = static_cast<unsigned char>((map & 0xF) | (mode & 0xF) << 4);
    Put(header, 4, now);

    WS::PlayerEntry const* local = LocalEntry(result);
    if (IsTeamMode(mode)) {
        WS::TeamEntry const& first = result.teams[0];
        WS::TeamEntry const& second = result.teams[1];
        // The result may list either team first, but the record has fixed places: team 0's score
        // at byte 4, team 1's at byte 8.
        WS::TeamEntry const& team0 = first.team == 0 ? first : second;
        WS::TeamEntry const& team1 = first.team == 0 ? second : first;
        Put(header + 4, 4, std::uint32_t(std::int32_t(team0.score)));
        Put(header + 8, 4, std::uint32_t(std::int32_t(team1.score)));
        header[12] = static_cast<unsigned char>((team0.players & 0x1F) | (team1.players & 0x7) << 5);
        if (local && local->state->GetTeam() == first.team)
            header[14] |= 1;
    } else {
        // Without teams the first score field holds the local player's own result, kills in mode 0
        // and objective points in mode 3. It stays 0 when there is no local entry.
        if (local)
            Put(header + 4, 4, std::uint32_t(mode == 0 ? local->state->GetKills() : local->state->GetObjectivePoints()));
        if (result.localPlace == 0)
            header[14] |= 1;
    }

    int const count = std::min<int>(result.playerCount, kPlayers);
    for (int j = 0; j < count; ++j) {
        WS::PlayerEntry const& p = result.players[j];
        if (!p.info || !p.state)
            continue;
        unsigned char* e = record + kHeaderBytes + j * kEntryBytes;
        // At most 15 characters are copied, so the cleared sixteenth byte always ends the name.
        std::size_t n = strnlen(p.info->name, kNameBytes - 1);
        std::memcpy(e, p.info->name, n);
        int const veteran = std::min(p.info->GetVeteranRank(), kMaxVeteran);
        e[16] = static_cast<unsigned char>(p.info->GetRank() & 0x7F);
        e[17] = static_cast<unsigned char>(p.state->GetObjectivePoints() & 0x7F);
        Put(e + 18, 2, std::uint32_t(p.state->GetDeaths() & 0x3FF) << 1);
        // Kills take bits 0-9 and the veteran rank bits 12-15, so 25 kills at veteran rank 3 give
        // 0x3019. The mask keeps larger counts from running into the rank.
        Put(e + 20, 2, std::uint32_t(p.state->GetKills() & 0x3FF) | std::uint32_t(veteran) << 12);
        Put(e + 22, 2, std::uint32_t(p.state->GetTeam() & 0x3) | std::uint32_t(p.state->GetHeadshots() & 0x3FF) << 2);
        Put(e + 24, 2, std::uint32_t(p.state->GetMatchXp()) & 0xFFFF);
    }
}

void MatchHistoryMP::WriteToMatchResult(MatchResultHistory& out, int i) const
{
    if (i < 0 || i >= kRecords)
        return;
    unsigned char const* record = m_records[i];
    WS::MatchResult& r = out.result;
    // The place is a 5-bit field; what no table of twelve holds means "no local player".
    int const place = record[14] >> 1 & 0x1F;
    r.localPlace = static_cast<std::int8_t>(place < kPlayers ? place : -1);
    r.teamCount = 0;
    if (IsTeamMode(Mode(record))) {
        WS::TeamEntry team0{0, static_cast<std::int8_t>(record[12] & 0x1F),
                            static_cast<std::int16_t>(std::int32_t(Get(record + 4, 4)))};
        WS::TeamEntry team1{1, static_cast<std::int8_t>(record[12] >> 5),
                            static_cast<std::int16_t>(std::int32_t(Get(record + 8, 4)))};
        // The record stores the teams by id, so the leading order is worked out anew here; equal
        // scores put team 1 first.
        bool const zeroLeads = team0.score > team1.score;
        r.teams[0] = zeroLeads ? team0 : team1;
        r.teams[1] = zeroLeads ? team1 : team0;
        r.teamCount = 2;
    }
    int players = 0;
    for (int j = 0; j < kPlayers; ++j) {
        unsigned char const* e = record + kHeaderBytes + j * kEntryBytes;
        WS::PlayerInfo& info = out.infos[j];
        WS::MatchState& stats = out.stats[j];
        r.players[j].info = &info;
        r.players[j].state = &stats;
        std::memcpy(info.name, e, kNameBytes);
        info.name[kNameBytes - 1] = 0;
        std::uint32_t const kills = Get(e + 20, 2);
        std::uint32_t const teamWord = Get(e + 22, 2);
        info.bits |= std::uint32_t(e[16] & 0x7F) << 21 | (kills >> 12 & 0xF) << 28;
        stats.a |= (kills & 0x3FF) << 2 | (Get(e + 18, 2) >> 1 & 0x3FF) << 12 | (teamWord >> 2 & 0x3FF) << 22;
        stats.b |= std::uint32_t(e[17] & 0x7F) | (teamWord & 0x3) << 12 | Get(e + 24, 2) << 15;
        if (info.name[0] != 0)
            ++players;
    }
    r.playerCount = static_cast<std::uint8_t>(players);
}

void MatchHistoryMP::SaveMatchHistoryHeaders(DataStream& s) const
{
    s.WriteByte(10);
    for (auto const& record : m_records)
        s.Write(record, kHeaderBytes);
}

void MatchHistoryMP::LoadMatchHistoryHeaders(DataStream& s)
{
    s.ReadByte(); // a count the layout does not use
    for (auto& record : m_records) {
        unsigned char header[kHeaderBytes] = {};
        s.Read(header, kHeaderBytes);
        // A changed header means the stored player block belongs to another match, so the flag is
        // dropped. The comparison must come before the copy, which would make both equal.
        if (std::memcmp(header, record, kHeaderBytes) != 0)
            record[kSynchronizedAt] = 0;
        std::memcpy(record, header, kHeaderBytes);
    }
}

void MatchHistoryMP::SaveMatchHistoryDetail(DataStream& s, int i) const
{
    if (i < 0 || i >= kRecords)
        return;
    s.WriteByte(10);
    s.Write(m_records[i] + kHeaderBytes, kPlayerBlockBytes);
}

void MatchHistoryMP::LoadMatchHistoryDetail(DataStream& s, int i)
{
    if (i < 0 || i >= kRecords)
        return;
    s.ReadByte(); // a count the layout does not use
    unsigned char* block = m_records[i] + kHeaderBytes;
    std::memset(block, 0, kPlayerBlockBytes);
    s.Read(block, kPlayerBlockBytes);
    for (int j = 0; j < kPlayers; ++j) {
        unsigned char* e = block + j * kEntryBytes;
        // Names are read as C strings: a downloaded one need not end inside its field.
        e[kNameBytes - 1] = 0;
        // Downloaded veteran ranks are capped as in ReadFromMatchResult while the low twelve bits
        // stay: 0xF019 becomes 0xA019, rank 10 with 25 kills.
        std::uint32_t word = Get(e + 20, 2);
        if ((word >> 12) > kMaxVeteran)
            Put(e + 20, 2, (word & 0x0FFF) | std::uint32_t(kMaxVeteran) << 12);
    }
}
