#pragma once
// A multiplayer match's rules in twelve bytes: bytes 0 to 3 (255, 255, 0, 0) are not used here,
// bytes 4 to 6 the map's world id (24 bits, signed, -1 none), byte 7 the match rank, and bytes 8
// to 11 one little-endian word of packed fields (time limit 5 bits, score limit 9, maximum
// players 4, player count 4, game mode 4, then the switches).
#include <array>
#include <cstddef>
#include <cstdint>

class MultiplayerMatchSettings {
public:
    enum EGameMode {
        GAME_MODE_DEATHMATCH = 0,
        GAME_MODE_TEAM_DEATHMATCH,
        GAME_MODE_CTF,
        GAME_MODE_KOTH,
        GAME_MODE_CONQUEST,
        GAME_MODE_SABOTAGE,
        GAME_MODE_BOMB,
        GAME_MODE_VIP,
        GAME_MODE_TIMED_DEFUSE,
    };

    MultiplayerMatchSettings();

    int GetWorldId() const;
    void SetWorldId(int id);
    int GetRank() const { return m_bytes[7]; }
    void SetRank(int rank) { m_bytes[7] = static_cast<std::uint8_t>(rank); }
    int GetTimeLimit() const { return Field(0, 5); }
    void SetTimeLimit(int v) { SetField(0, 5, v); }
    int GetScoreLimit() const { return Field(5, 9); }
    void SetScoreLimit(int v) { SetField(5, 9, v); }
    int GetMaxPlayers() const { return Field(14, 4); }
    void SetMaxPlayers(int v) { SetField(14, 4, v); }
    int GetPlayerCount() const { return Field(18, 4); }
    void SetPlayerCount(int v) { SetField(18, 4, v); }
    EGameMode GetGameMode() const { return EGameMode(Field(22, 4)); }
    void SetGameMode(int v) { SetField(22, 4, v); }
    bool GetAutoLock() const { return Field(26, 1) != 0; }
    void SetAutoLock(bool v) { SetField(26, 1, v); }
    bool GetRegeneration() const { return Field(27, 1) != 0; }
    void SetRegeneration(bool v) { SetField(27, 1, v); }
    bool GetPrivateHost() const { return Field(28, 1) != 0; }
    void SetPrivateHost(bool v) { SetField(28, 1, v); }
    bool GetAutoBalance() const { return Field(29, 1) != 0; }
    void SetAutoBalance(bool v) { SetField(29, 1, v); }
    bool GetMilitarySupport() const { return Field(30, 1) != 0; }
    void SetMilitarySupport(bool v) { SetField(30, 1, v); }

    std::uint8_t const* Bytes() const { return m_bytes; }
    void SetBytes(std::uint8_t const* bytes)
    {
        for (int i = 0; i < 12; ++i)
            m_bytes[i] = bytes[i];
    }

    // The seven multiplayer maps' world ids, the match link's table: map indexes in the texts
    // below stand for them.
    static constexpr int kMapCount = 7;
    static void SetMapWorldIds(std::array<int, kMapCount> const& worldIds);
    static int WorldIdToMapIndex(int worldId);
    // -1 for an index off the table.
    static int MapIndexToWorldId(int index);

    // The game-parameter text of twelve numbers separated by "|"; its length, or 0 (and an empty
    // text) when the map is none of the seven. Rank and player count are the match link's (a
    // player count of 0 counts as 1 there); without a link both are 0.
    int WriteToGameParam(char* out, std::size_t size, bool hasLink = false, int gameRank = 0, int playerCount = 0) const;
    // Another machine's text: taken only when it holds exactly twelve numbers and the map index
    // names one of the seven maps; anything else changes nothing and answers false.
    bool ReadFromGameParam(char const* text);
    // One number packing map, limits, mode and switches (not used by the game).
    int WriteToGameParamBluetooth(char* out, std::size_t size) const;
    bool ReadFromGameParamBluetooth(char const* text);

    // Texts of the current language; empty for modes and maps that have none.
    static char const* GetMultiplayerGameModeName(EGameMode mode);
    static char const* GetMultiplayerGameModeDescription(EGameMode mode);
    static char const* GetMultiplayerMapName(int map);

private:
    int Field(int shift, int width) const;
    // The value is cut to the field's width.
    void SetField(int shift, int width, int value);

    std::uint8_t m_bytes[12] = {};
};
