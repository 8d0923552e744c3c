#pragma once
// The player's last five multiplayer matches, kept in the profile: date, map, mode, result and
// both teams' scores, and for up to twelve players name, ranks, team and counters. Records are
// stored and uploaded byte for byte as laid out (little-endian bit fields): the headers of all
// five form the "hhds" part, each record's player block one of "hdt1" to "hdt5".
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <cstdint>

class DataStream;

class MatchHistoryMP {
public:
    static constexpr int kRecords = 5;
    static constexpr int kHeaderBytes = 16;
    static constexpr int kEntryBytes = 28;
    static constexpr int kNameBytes = 16;
    static constexpr int kPlayers = 12;
    static constexpr int kPlayerBlockBytes = kPlayers * kEntryBytes;
    static constexpr int kRecordBytes = kHeaderBytes + kPlayerBlockBytes + 4;
    static constexpr int kSynchronizedAt = kHeaderBytes + kPlayerBlockBytes;

    // The score board's form of a record: the match result's shape, with the records its
    // player entries point at.
    struct MatchResultHistory {
        WorldSynchronizer::MatchResult result;
        WorldSynchronizer::PlayerInfo infos[kPlayers];
        WorldSynchronizer::MatchState stats[kPlayers];
    };

    MatchHistoryMP() { InitMatchHistory(); }
    // Copies every record and marks each synchronized: the merged records are the service's.
    // Named, so that plain copies of the profile's data keep the flags as they are.
    void MergeFrom(MatchHistoryMP const& other);

    void InitMatchHistory();
    // Record i's 356 bytes; null outside 0-4.
    unsigned char const* GetMatch(int i) const;
    std::uint32_t GetMatchDate(int i) const;
    // The record's date as the string manager formats it, cut to size bytes.
    void GetMatchDate(int i, char* out, int size) const;
    int GetMatchMode(int i) const;
    bool IsSynchronized(int i) const;
    // The smallest (largest) date; the lowest index among equals.
    int GetOldestMatchIndex() const;
    int GetLatestMatchIndex() const;

    // Fills record slot from a finished match, dated now (seconds since 1970).
    void ReadFromMatchResult(WorldSynchronizer::MatchResult const& result, int map, int mode, int slot,
                             std::uint32_t now);
    // Fills a zeroed score-board form from record i.
    void WriteToMatchResult(MatchResultHistory& out, int i) const;

    void SaveMatchHistoryHeaders(DataStream& stream) const;
    void LoadMatchHistoryHeaders(DataStream& stream);
    void SaveMatchHistoryDetail(DataStream& stream, int i) const;
    void LoadMatchHistoryDetail(DataStream& stream, int i);

private:
    unsigned char m_records[kRecords][kRecordBytes];
};
