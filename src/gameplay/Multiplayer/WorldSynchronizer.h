#pragma once
// The match's shared records as the synchronizer keeps them: each player's information and
// score record, and the sorted match result the score boards and the match history read.
#include <cstdint>

class WorldSynchronizer {
public:
    static constexpr int kMaxPlayers = 12;

    // A player's scores: two little-endian words as sent in the match state.
    struct MatchState {
        std::uint32_t a = 0; // bits 2-11 kills, 12-21 deaths, 22-31 headshots
        std::uint32_t b = 0; // bits 0-6 objective points, 12-13 team, 15-31 match experience

        int GetKills() const { return int(a >> 2 & 0x3FF); }
        int GetDeaths() const { return int(a >> 12 & 0x3FF); }
        int GetHeadshots() const { return int(a >> 22 & 0x3FF); }
        int GetObjectivePoints() const { return int(b & 0x7F); }
        int GetTeam() const { return int(b >> 12 & 0x3); }
        int GetMatchXp() const { return int(b >> 15); }
    };
    static_assert(sizeof(MatchState) == 8);

    // Sent byte for byte: the name, then the kill-signature choices, rank and veteran level.
    struct PlayerInfo {
        char name[16] = {};
        std::uint32_t bits = 0; // 0-5 text, 6-11 picture, 12-16 background, 17-20 sound,
                                // 21-27 rank, 28-31 veteran level

        int GetRank() const { return int(bits >> 21 & 0x7F); }
        int GetVeteranRank() const { return int(bits >> 28 & 0xF); }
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
};
