// The match history: records filled from a match result byte for byte, turned back into the
// score board's form, the oldest slot chosen for the next match, the "hhds" and "hdt" parts
// and the synchronized flags of a merge.
#include "Profiles/MatchHistoryMP.h"
#include "Profiles/PlayerProfileBase.h"
#include "ProfileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using WS = WorldSynchronizer;

// One player's numbers in plain form. Result packs them into the bit fields of the match result,
// so the tests can compare against readable values.
struct Player {
    char const* name;
    int kills, deaths, headshots, objective, team, xp, rank, veteran;
};

// A match result over its own records, players in the order given.
struct Result {
    // The player entries point into infos and states of this same object. A copied Result would
    // still point at the original's arrays, so the tests build each one in place.
    WS::MatchResult result;
    WS::PlayerInfo infos[WS::kMaxPlayers];
    WS::MatchState states[WS::kMaxPlayers];

    Result(std::vector<Player> const& players, int localPlace, WS::TeamEntry first = {}, WS::TeamEntry second = {})
    {
        for (std::size_t j = 0; j < players.size(); ++j) {
            Player const& p = players[j];
            std::strncpy(infos[j].name, p.name, 15);
            // The rank sits in the 7 bits from bit 21 and the veteran rank in the top 4 from bit
            // 28. The 21 bits below are all set, so that a reader with a wrong shift or mask gets
            // a wrong rank.
            infos[j].bits = std::uint32_t(p.rank) << 21 | std::uint32_t(p.veteran) << 28 | 0x1FFFFF;
            // Ten bits each for kills, deaths and headshots, above two bits left at zero.
            states[j].a = std::uint32_t(p.kills) << 2 | std::uint32_t(p.deaths) << 12 | std::uint32_t(p.headshots) << 22;
            // The objective points take 12 bits, the team 3 and the XP the remaining 17. The XP
            // can therefore reach 131071 here, and the 70000 used below fits.
            states[j].b = std::uint32_t(p.objective) | std::uint32_t(p.team) << 12 | std::uint32_t(p.xp) << 15;
            result.players[j] = {&infos[j], &states[j], nullptr, std::uint32_t(j)};
        }
        result.playerCount = static_cast<std::uint8_t>(players.size());
        result.localPlace = static_cast<std::int8_t>(localPlace);
        result.teams[0] = first;
        result.teams[1] = second;
        result.teamCount = 2;
    }
};

TEST(MatchHistory, NewHistoryIsEmpty)
{
    MatchHistoryMP h;
    for (int i = 0; i < MatchHistoryMP::kRecords; ++i)
        EXPECT_EQ(h.GetMatchDate(i), 0u);
    // With every date at 0 the first slot is both the oldest and the latest.
    EXPECT_EQ(h.GetOldestMatchIndex(), 0);
    EXPECT_EQ(h.GetLatestMatchIndex(), 0);
    // Index 5 is one past the last record, and the answer is null.
    EXPECT_EQ(h.GetMatch(5), nullptr);
}

TEST(MatchHistory, RecordLayoutOfATeamMatch)
{
    // Team 1 won 75 to 40; the local player (place 1) was on team 0.
    Result r({{"Alice", 12, 3, 4, 5, 1, 70000, 33, 2}, {"Bob", 7, 9, 1, 0, 0, 1234, 90, 12}}, 1, {1, 1, 75}, {0, 1, 40});
    MatchHistoryMP h;
    h.ReadFromMatchResult(r.result, 4, 2, 3, 1700000000u);
    unsigned char const* rec = h.GetMatch(3);
    std::vector<unsigned char> header(rec, rec + 16);
    // The date 1700000000 is 0x6553F100, lowest byte first. Then come the local player's team
    // score, 40, and the other team's, 75, in four bytes each. Byte 13 holds the arguments 4 and 2
    // in its low and high half. Byte 14 has the local place 1 above the won bit, which is clear
    // because team 0 lost.
    std::vector<unsigned char> want = {0x00, 0xF1, 0x53, 0x65, 40, 0, 0, 0, 75, 0, 0, 0, 1 | 1 << 5, 4 | 2 << 4, 1 << 1, 0};
    EXPECT_EQ(header, want);
    // Bob: name, rank 90, objective 0, deaths 9 at bit 1, kills 7 with veteran 10, team 0 with
    // headshots 1, XP 1234.
    unsigned char const* bob = rec + 16 + 28;
    EXPECT_STREQ(reinterpret_cast<char const*>(bob), "Bob");
    // A player takes 28 bytes after the 16 byte header: 16 for the name and 12 for these fields.
    std::vector<unsigned char> fields(bob + 16, bob + 28);
    // Deaths are 9 << 1 = 18. The veteran rank 12 is limited to 10 and fills the upper half of its
    // byte, 0xA0. The XP 1234 is 0x04D2, lowest byte first.
    std::vector<unsigned char> wantFields = {90, 0, 18, 0, 7, 0xA0, 1 << 2, 0, 0xD2, 0x04, 0, 0};
    EXPECT_EQ(fields, wantFields);
    // Alice's XP keeps its low 16 bits.
    unsigned char const* alice = rec + 16;
    // 70000 - 65536 leaves 4464.
    EXPECT_EQ(alice[24] | alice[25] << 8, 70000 & 0xFFFF);
    EXPECT_EQ(rec[MatchHistoryMP::kSynchronizedAt], 0);
}

TEST(MatchHistory, ScoreBoardFormOfARecord)
{
    Result r({{"Alice", 12, 3, 4, 5, 1, 700, 33, 2}, {"Bob", 7, 9, 1, 6, 0, 1234, 90, 12}}, 0, {1, 1, 75}, {0, 1, 40});
    MatchHistoryMP h;
    h.ReadFromMatchResult(r.result, 4, 2, 0, 1000);
    MatchHistoryMP::MatchResultHistory board{};
    h.WriteToMatchResult(board, 0);
    EXPECT_EQ(board.result.playerCount, 2);
    EXPECT_EQ(board.result.localPlace, 0);
    ASSERT_EQ(board.result.teamCount, 2);
    EXPECT_EQ(board.result.teams[0].team, 1); // team 1 scored more
    EXPECT_EQ(board.result.teams[0].score, 75);
    EXPECT_EQ(board.result.teams[1].score, 40);
    for (int j = 0; j < 2; ++j) {
        // The board's players point into the board itself, as the check on stats[5] below shows,
        // so a filled board must not be copied.
        WS::PlayerInfo const& info = *board.result.players[j].info;
        WS::MatchState const& s = *board.result.players[j].state;
        EXPECT_STREQ(info.name, r.infos[j].name);
        EXPECT_EQ(info.GetRank(), r.infos[j].GetRank());
        // Bob went in with veteran rank 12 and comes back with the limit of 10.
        EXPECT_EQ(info.GetVeteranRank(), j == 1 ? 10 : 2);
        EXPECT_EQ(s.GetKills(), r.states[j].GetKills());
        EXPECT_EQ(s.GetDeaths(), r.states[j].GetDeaths());
        EXPECT_EQ(s.GetHeadshots(), r.states[j].GetHeadshots());
        EXPECT_EQ(s.GetObjectivePoints(), r.states[j].GetObjectivePoints());
        EXPECT_EQ(s.GetTeam(), r.states[j].GetTeam());
        // Both XP values are below 65536 and survive the 16 bit field unchanged.
        EXPECT_EQ(s.GetMatchXp(), r.states[j].GetMatchXp());
    }
    // Places beyond the player count still have valid pointers, with an empty name behind them.
    EXPECT_EQ(board.result.players[5].info->name[0], 0);
    EXPECT_EQ(board.result.players[5].state, &board.stats[5]);
}

TEST(MatchHistory, SoloModesAndTheWonBit)
{
    // Without teams, offset 4 holds the local player's own result: the kills in mode 0 (Bob's 7,
    // Alice's 12) and the objective points in mode 3 (Alice's 5). With no local player it is 0.
    struct Case {
        char const* name;
        int mode, localPlace, offset4;
        bool won;
    } const cases[] = {
        {"deathmatch second", 0, 1, 7, false},
        {"deathmatch first", 0, 0, 12, true},
        {"mode 3 first", 3, 0, 5, true},
        {"no local player", 0, -1, 0, false},
    };
    for (Case const& c : cases) {
        Result r({{"Alice", 12, 3, 4, 5, 0, 700, 33, 2}, {"Bob", 7, 9, 1, 6, 0, 1234, 90, 1}}, c.localPlace);
        MatchHistoryMP h;
        h.ReadFromMatchResult(r.result, 1, c.mode, 2, 5);
        unsigned char const* rec = h.GetMatch(2);
        EXPECT_EQ(rec[4] | rec[5] << 8, c.offset4) << c.name;
        // The input still says two teams, yet neither the second score nor byte 12 is filled in
        // these modes.
        EXPECT_EQ(rec[8] | rec[12], 0) << c.name;
        EXPECT_EQ((rec[14] & 1) != 0, c.won) << c.name;
        // The place has five bits, so -1 is stored as 31. WriteToMatchResult has to turn 31 back
        // into -1, which is checked below.
        EXPECT_EQ(rec[14] >> 1, c.localPlace & 0x1F) << c.name;
        MatchHistoryMP::MatchResultHistory board{};
        h.WriteToMatchResult(board, 2);
        EXPECT_EQ(board.result.teamCount, 0) << c.name;
        EXPECT_EQ(board.result.localPlace, c.localPlace) << c.name;
    }
}

TEST(MatchHistory, ProfileChoosesTheOldestSlot)
{
    PlayerProfileBase p;
    Result r({{"Alice", 1, 1, 1, 1, 0, 1, 1, 0}}, 0);
    for (int match = 0; match < 3; ++match) {
        p.StartMatch();
        int slot = p.GetCurrentMatchIndex();
        EXPECT_EQ(slot, match);
        p.ReadFromMatchResult(r.result, 0, 0, slot);
        // The filled slot now has a date and is no longer the oldest. The index stays all the
        // same, so the score board can go on reading the match just played.
        EXPECT_EQ(p.GetCurrentMatchIndex(), slot); // fixed until the next match
    }
    p.StartMatch();
    EXPECT_EQ(p.GetCurrentMatchIndex(), 3);
}

TEST(MatchHistory, PartsRoundTripAndBoundVeteranRanks)
{
    PlayerProfileBase p;
    Result r({{"Alice", 12, 3, 4, 5, 1, 700, 33, 2}}, 0, {1, 1, 75}, {0, 0, 0});
    p.ReadFromMatchResult(r.result, 4, 2, 1);
    std::vector<unsigned char> headers =
        profiletest::Written([&](DataStream& s) { p.SavePlayerProfile(s, PlayerProfileBase::kKeyHhds); });
    std::vector<unsigned char> detail =
        profiletest::Written([&](DataStream& s) { p.SavePlayerProfile(s, PlayerProfileBase::kKeyHdt2); });
    // Two bytes and five headers of 16 make 82. The detail part has two bytes and twelve players
    // of 28, which makes 338.
    ASSERT_EQ(headers.size(), 82u);
    ASSERT_EQ(detail.size(), 338u);
    // A downloaded block with veteran 12 and a name that fills its field.
    detail[2 + 20 + 1] = 0xC0;
    // Fills all 16 bytes of the first name and leaves no terminator. Loading must cut it to 15
    // characters, or reading the name would run on into the rank. The 0xC0 set above is veteran
    // rank 12 in the upper half of its byte.
    std::memset(&detail[2], 'x', 16);
    PlayerProfileBase q;
    auto load = [&](std::vector<unsigned char> const& bytes, int key) {
        return profiletest::ReadFrom(bytes, [&](DataStream& s) { return q.LoadPlayerProfile(s, key); });
    };
    // A record is split between two parts, so both are loaded before it is read: the second detail
    // part belongs to record 1.
    ASSERT_TRUE(load(headers, PlayerProfileBase::kKeyHhds));
    ASSERT_TRUE(load(detail, PlayerProfileBase::kKeyHdt2));
    MatchHistoryMP::MatchResultHistory board{};
    q.WriteToMatchResult(board, 1);
    EXPECT_EQ(board.result.players[0].info->GetVeteranRank(), 10);
    EXPECT_EQ(std::strlen(board.result.players[0].info->name), 15u);
    EXPECT_EQ(q.GetMatch(1)[0], p.GetMatch(1)[0]);
    // A truncated detail part is refused and changes nothing.
    std::vector<unsigned char> cut(detail.begin(), detail.begin() + 100);
    EXPECT_FALSE(load(cut, PlayerProfileBase::kKeyHdt2));
    // Byte 16 is the first letter of the first name, still the one from the complete part.
    EXPECT_EQ(q.GetMatch(1)[16], 'x');
}

TEST(MatchHistory, MergeMarksRecordsSynchronizedUntilTheirHeaderChanges)
{
    PlayerProfileBase service;
    service.ValidateProfilePart(PlayerProfileBase::kKeyHhds);
    Result r({{"Alice", 1, 1, 1, 1, 0, 1, 1, 0}}, 0);
    service.ReadFromMatchResult(r.result, 0, 0, 0);
    PlayerProfileBase local;
    local |= service;
    for (int key : {PlayerProfileBase::kKeyHdt1, PlayerProfileBase::kKeyHdt5})
        EXPECT_TRUE(local.IsProfilePartValid(key));
    // The flag is expected on the empty records too, not just on the one that was filled.
    for (int i = 0; i < MatchHistoryMP::kRecords; ++i)
        EXPECT_TRUE(local.GetMatchHistory().IsSynchronized(i));

    // Headers that differ in record 2 clear only its flag.
    std::vector<unsigned char> headers =
        profiletest::Written([&](DataStream& s) { local.SavePlayerProfile(s, PlayerProfileBase::kKeyHhds); });
    // Two bytes, then two headers of 16, lead to offset 34, the lowest date byte of record 2. That
    // record was never filled, so the byte changes from 0.
    headers[2 + 2 * 16] = 0x7F;
    ASSERT_TRUE(profiletest::ReadFrom(
        headers, [&](DataStream& s) { return local.LoadPlayerProfile(s, PlayerProfileBase::kKeyHhds); }));
    EXPECT_TRUE(local.GetMatchHistory().IsSynchronized(0));
    EXPECT_FALSE(local.GetMatchHistory().IsSynchronized(2));
}

} // namespace
