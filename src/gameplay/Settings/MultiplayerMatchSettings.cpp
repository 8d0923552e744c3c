/*
 * Packs a match's settings into the byte array m_bytes: a signed 24-bit world id in bytes 4 to 6
 * and bit fields in a 32-bit word, both lowest byte first whatever the machine's byte order.
 */
#include "Settings/MultiplayerMatchSettings.h"

namespace {

// Index of the first of the four bytes that hold the bit fields.
constexpr int kWord = 8;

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
    // An id of -1 is stored as three 255 bytes; raw is then 16777215, and subtracting 16777216
    // gives -1 back.
    std::uint32_t const raw = std::uint32_t(m_bytes[4]) | std::uint32_t(m_bytes[5]) << 8 | std::uint32_t(m_bytes[6]) << 16;
    // 24-bit two's complement, sign-extended by hand.
    return (raw & 0x800000u) ? static_cast<int>(raw) - 0x1000000 : static_cast<int>(raw);
}

void MultiplayerMatchSettings::SetWorldId(int id)
{
    auto const raw = static_cast<std::uint32_t>(id);
    m_bytes[4] = static_cast<std::uint8_t>(raw & 0xFF);
    m_bytes[5] = static_cast<std::uint8_t>((raw >> 8) & 0xFF);
    m_bytes[6] = static_cast<std::uint8_t>((raw >> 16) & 0xFF);
}

int MultiplayerMatchSettings::Field(int shift, int width) const
{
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
    // Shift 4 and width 3 give mask 0x70; bits of value beyond the width are cut, so 9 is stored
    // as 1.
    std::uint32_t const mask = ((1u << width) - 1u) << shift;
    word = (word & ~mask) | ((static_cast<std::uint32_t>(value) << shift) & mask);
    for (int i = 0; i < 4; ++i)
        m_bytes[kWord + i] = static_cast<std::uint8_t>((word >> (8 * i)) & 0xFF);
}
