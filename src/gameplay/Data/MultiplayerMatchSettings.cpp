/*
 * Keeps a match's rules in a packed byte record and turns them into text for another machine and
 * back, as twelve decimal numbers or as one packed integer. Both texts carry a map index in place
 * of the world id, so the two machines must hold the same map table in the same order. That table
 * is shared by all settings objects. Each reader finishes its checks before calling the first
 * setter, so a refused text leaves the object as it was.
 */
#include "Data/MultiplayerMatchSettings.h"

#include "Data/StringMgr.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr int kWord = 8;
constexpr int kParamCount = 12;

// The game's seven multiplayer maps, in map index order.
std::array<int, MultiplayerMatchSettings::kMapCount> gMapWorldIds = {4372, 4388, 4408, 4428, 4449, 4467, 4486};

// One whole decimal number (optional minus sign) from text up to the separator or the end;
// false for anything else. Independent of the C locale.
bool ParseNumber(char const*& text, char separator, long long& value)
{
    char const* end = text;
    while (*end && *end != separator)
        ++end;
    auto const result = std::from_chars(text, end, value);
    // An empty number, one too large for a long long, or one with other characters behind it
    // ("12x") fails here, and text stays where it was.
    if (result.ec != std::errc() || result.ptr != end || end == text)
        return false;
    // Steps over the separator but stays on the closing zero, so asking for a number past the end
    // finds an empty one and fails.
    text = *end ? end + 1 : end;
    return true;
}

} // namespace

MultiplayerMatchSettings::MultiplayerMatchSettings()
{
    m_bytes[0] = 255;
    m_bytes[1] = 255;
    SetWorldId(-1);
    SetTimeLimit(5);
    SetScoreLimit(10);
    SetMaxPlayers(12);
    SetRegeneration(true);
    SetMilitarySupport(true);
}

int MultiplayerMatchSettings::GetWorldId() const
{
    // World id -1 is stored as FF FF FF: raw is 0xFFFFFF, its top bit 0x800000 is set, and taking
    // away 0x1000000 gives -1 again.
    std::uint32_t const raw = std::uint32_t(m_bytes[4]) | std::uint32_t(m_bytes[5]) << 8 | std::uint32_t(m_bytes[6]) << 16;
    // 24-bit two's complement, sign-extended by hand.
    return (raw & 0x800000u) ? static_cast<int>(raw) - 0x1000000 : static_cast<int>(raw);
}

void MultiplayerMatchSettings::SetWorldId(int id)
{
    // Only the low 24 bits are kept, so ids from -8388608 to 8388607 come back unchanged.
    auto const raw = static_cast<std::uint32_t>(id);
    m_bytes[4] = static_cast<std::uint8_t>(raw & 0xFF);
    m_bytes[5] = static_cast<std::uint8_t>((raw >> 8) & 0xFF);
    m_bytes[6] = static_cast<std::uint8_t>((raw >> 16) & 0xFF);
}

int MultiplayerMatchSettings::Field(int shift, int width) const
{
    // Building the word byte by byte keeps the layout the same whatever the processor's byte
    // order. With time limit 5 and score limit 10 the low bits hold 5 + 10 * 32 = 325, and
    // Field(5, 9) gives 325 >> 5 = 10.
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= std::uint32_t(m_bytes[kWord + i]) << (8 * i);
    return static_cast<int>((word >> shift) & ((1u << width) - 1u));
}

void MultiplayerMatchSettings::SetField(int shift, int width, int value)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= std::uint32_t(m_bytes[kWord + i]) << (8 * i);
    // The mask also trims the shifted value, so an oversized one cannot spill into its neighbour:
    // SetMaxPlayers(16) would set bit 18, the player count's lowest, but stores 0 instead.
    std::uint32_t const mask = ((1u << width) - 1u) << shift;
    word = (word & ~mask) | ((static_cast<std::uint32_t>(value) << shift) & mask);
    for (int i = 0; i < 4; ++i)
        m_bytes[kWord + i] = static_cast<std::uint8_t>((word >> (8 * i)) & 0xFF);
}

void MultiplayerMatchSettings::SetMapWorldIds(std::array<int, kMapCount> const& worldIds)
{
    // Settings that already hold a world id keep it, though it may now stand for another map index
    // or for none.
    gMapWorldIds = worldIds;
}

int MultiplayerMatchSettings::WorldIdToMapIndex(int worldId)
{
    // The test against -1 keeps "no map" from matching a table entry that is itself -1. With
    // duplicate ids the lowest index wins.
    for (int i = 0; i < kMapCount; ++i)
        if (gMapWorldIds[std::size_t(i)] == worldId && worldId != -1)
            return i;
    return -1;
}

int MultiplayerMatchSettings::MapIndexToWorldId(int index)
{
    return index >= 0 && index < kMapCount ? gMapWorldIds[std::size_t(index)] : -1;
}

int MultiplayerMatchSettings::WriteToGameParam(char* out, std::size_t size, bool hasLink, int gameRank, int playerCount) const
{
    // Emptied before the map is looked up, so a return of 0 leaves an empty text; with size 0 the
    // buffer is not touched at all.
    if (size > 0)
        out[0] = '\0';
    int const map = WorldIdToMapIndex(GetWorldId());
    if (map == -1 || size == 0)
        return 0;
    int const rank = hasLink ? gameRank : 0;
    int const players = hasLink ? (playerCount == 0 ? 1 : playerCount) : 0;
    // The order must match the indexes in ReadFromGameParam. The seventh number, read there as
    // regeneration, is written as 1 whatever this object holds. Default rules on map 0 without a
    // link give "0|0|10|5|0|0|1|0|0|12|0|1".
    int const n = std::snprintf(out, size, "%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d", map, int(GetGameMode()), GetScoreLimit(),
                                GetTimeLimit(), rank, int(GetAutoLock()), 1, int(GetPrivateHost()), players, GetMaxPlayers(),
                                int(GetAutoBalance()), int(GetMilitarySupport()));
    // snprintf answers the length the whole text needs, so n equal to size already means the last
    // character was cut.
    if (n < 0 || std::size_t(n) >= size) {
        out[0] = '\0';
        return 0;
    }
    return n;
}

bool MultiplayerMatchSettings::ReadFromGameParam(char const* text)
{
    if (!text)
        return false;
    long long v[kParamCount];
    for (int i = 0; i < kParamCount; ++i)
        if (!ParseNumber(text, '|', v[i]))
            return false;
    // The map index is range-checked as a long long before it is narrowed, so a huge number cannot
    // wrap round to a valid index.
    if (*text || MapIndexToWorldId(int(v[0] < 0 || v[0] >= kMapCount ? -1 : v[0])) == -1)
        return false;
    // Every value is cut to its field; switches are on when not 0.
    SetWorldId(MapIndexToWorldId(int(v[0])));
    // Masking before the narrowing keeps the low bits of any input: a score limit of 522 becomes
    // 522 - 512 = 10. Modes 9 to 15 fit the field too, and the name lookups answer them with an
    // empty text.
    SetGameMode(int(v[1] & 0xF));
    SetScoreLimit(int(v[2] & 0x1FF));
    SetTimeLimit(int(v[3] & 0x1F));
    SetRank(int(v[4] & 0xFF));
    SetAutoLock(v[5] != 0);
    SetRegeneration(v[6] != 0);
    SetPrivateHost(v[7] != 0);
    SetPlayerCount(int(v[8] & 0xF));
    SetMaxPlayers(int(v[9] & 0xF));
    SetAutoBalance(v[10] != 0);
    SetMilitarySupport(v[11] != 0);
    return true;
}

int MultiplayerMatchSettings::WriteToGameParamBluetooth(char* out, std::size_t size) const
{
    int const map = WorldIdToMapIndex(GetWorldId());
    // Bits 0 to 3 hold the map, 4 to 11 the score limit, 12 to 19 the time limit, 20 to 22 the
    // mode and 23 to 26 the switches, so the number is never negative. A missing map (-1) becomes
    // 15, which the reader refuses. Default rules on map 0 give 160 + 20480 + 16777216 + 67108864
    // = 83906720.
    std::uint32_t packed = std::uint32_t(map & 0xF) | std::uint32_t(GetScoreLimit() & 0xFF) << 4 |
                           std::uint32_t(GetTimeLimit() & 0xFF) << 12 | std::uint32_t(GetGameMode() & 0x7) << 20 |
                           std::uint32_t(GetAutoLock()) << 23 | 1u << 24 | std::uint32_t(GetAutoBalance()) << 25 |
                           std::uint32_t(GetMilitarySupport()) << 26;
    int const n = std::snprintf(out, size, "%d", static_cast<int>(packed));
    return n < 0 || std::size_t(n) >= size ? 0 : n;
}

bool MultiplayerMatchSettings::ReadFromGameParamBluetooth(char const* text)
{
    long long value = 0;
    // With a zero as separator the whole text must be one number.
    if (!text || !ParseNumber(text, '\0', value) || value < 0 || value > 0x7FFFFFFF)
        return false;
    auto const packed = static_cast<std::uint32_t>(value);
    int const map = int(packed & 0xF);
    if (MapIndexToWorldId(map) == -1)
        return false;
    // Rank, player count and maximum players are not in the packed number and keep their old
    // values.
    SetWorldId(MapIndexToWorldId(map));
    SetAutoLock((packed >> 23) & 1);
    SetRegeneration((packed >> 24) & 1);
    SetScoreLimit(int((packed >> 4) & 0xFF));
    SetTimeLimit(int((packed >> 12) & 0x1F));
    SetGameMode(int((packed >> 20) & 0x7));
    SetAutoBalance((packed >> 25) & 1);
    SetMilitarySupport((packed >> 26) & 1);
    SetPrivateHost(false);
    return true;
}

namespace {

// The text of a string id, or an empty text where the id is none or the tables lack it.
char const* Text(int id)
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = id >= 0 && strings ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

} // namespace

char const* MultiplayerMatchSettings::GetMultiplayerGameModeName(EGameMode mode)
{
    // Entries follow the enumeration, not the numeric order of the ids, so a mode added there
    // needs its id at the same position here.
    static constexpr int kIds[] = {0x2000A, 0x2000B, 0x2000C, 0x2000E, 0x20010, 0x20011, 0x20012, 0x2000F, 0x2000D};
    return Text(mode >= 0 && mode <= GAME_MODE_TIMED_DEFUSE ? kIds[mode] : -1);
}

char const* MultiplayerMatchSettings::GetMultiplayerGameModeDescription(EGameMode mode)
{
    // One entry fewer than the names: GAME_MODE_TIMED_DEFUSE is kept out by the strict comparison
    // and gets an empty text.
    static constexpr int kIds[] = {0x20017, 0x20018, 0x20019, 0x2001B, 0x2001D, 0x2001E, 0x2001F, 0x2001C};
    return Text(mode >= 0 && mode < GAME_MODE_TIMED_DEFUSE ? kIds[mode] : -1);
}

char const* MultiplayerMatchSettings::GetMultiplayerMapName(int map)
{
    // Shifted by one so that -1 has an entry, the same text as map 0; map 6 reads entry 7,
    // 0x20007.
    static constexpr int kIds[] = {0x20001, 0x20001, 0x20002, 0x20003, 0x20004, 0x20005, 0x20006, 0x20007};
    return Text(map >= -1 && map <= 6 ? kIds[map + 1] : -1);
}
