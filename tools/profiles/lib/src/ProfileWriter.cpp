/*
 * Builds profile bytes from plain values by appending fields in a fixed order to a growing string.
 * LocalBlock calls Part once per key, adds the device's fields and puts the total size in front.
 * Part picks the body by key and fills fields that have no value with constants, so field order
 * and widths are the whole format.
 */
#include "vntools/ProfileWriter.h"

#include <cstring>

namespace vntools::profiles {

// Keeps the low eight bits, so -1 becomes 0xFF; the multi-byte writers go through here, lowest
// byte first.
PartWriter& PartWriter::Byte(int value)
{
    m_bytes.push_back(char(value & 0xFF));
    return *this;
}

PartWriter& PartWriter::I16(int value)
{
    return Byte(value).Byte(value >> 8);
}

// Takes 64 bits so that unsigned minutes and string sizes fit without a sign change; only the low
// 32 bits are written.
PartWriter& PartWriter::I32(std::int64_t value)
{
    for (int i = 0; i < 4; ++i)
        Byte(int(std::uint64_t(value) >> (8 * i)));
    return *this;
}

PartWriter& PartWriter::U24(std::uint32_t value)
{
    return Byte(int(value)).Byte(int(value >> 8)).Byte(int(value >> 16));
}

PartWriter& PartWriter::Bytes(std::string const& bytes)
{
    m_bytes += bytes;
    return *this;
}

PartWriter& PartWriter::Zeros(int count)
{
    m_bytes.append(std::size_t(count), '\0');
    return *this;
}

namespace {

constexpr int kBoughtBytes = 85;
constexpr int kPresets = 6;

// The bought items' bits: a category's bytes from its start, two a weapon for attachments, the
// item's bit counted from the byte's highest.
std::string BoughtBits(std::vector<BoughtItem> const& items)
{
    // Attachments start at 33, which leaves 52 bytes, or 26 weapons. Category 11, weapon 3, item 9
    // gives byte 33 + 1 + 6 = 40 and mask 0x80 >> 1 = 0x40.
    static constexpr int kStart[12] = {0, 4, 5, 6, 8, 10, 12, 13, 21, 29, 31, 33};
    std::string bits(kBoughtBytes, '\0');
    for (BoughtItem const& b : items) {
        if (b.category < 0 || b.category >= 12 || b.item < 0 || b.weapon < 0)
            continue;
        // The weapon shifts the byte in every category, so it must stay 0 for anything but
        // attachments.
        int const byte = kStart[b.category] + b.item / 8 + b.weapon * 2;
        if (byte < kBoughtBytes)
            bits[std::size_t(byte)] = char(bits[std::size_t(byte)] | (0x80 >> (b.item % 8)));
    }
    return bits;
}

// Eight bytes a preset; "none" is stored as 0xFF, and only the low 16 perk bits are kept.
void Preset(PartWriter& w, PresetValues const& p)
{
    w.Byte(p.primaryWeapon).Byte(p.secondaryWeapon).Byte(p.grenade).I16(p.perks);
    w.Byte(p.primaryAttachments[0]).Byte(p.primaryAttachments[1]).Byte(p.secondaryAttachment);
}

} // namespace

std::string Part(char const* key, ProfileValues const& v, int version)
{
    PartWriter w;
    w.Byte(version);
    // Reads exactly four characters, so the key must have that many; an unknown key yields the
    // version byte alone.
    std::string const k(key, 4);
    if (k == "pfil") {
        w.I32(v.lifetimeXp).I32(v.xp).Byte(v.veteranRank).I32(v.registerMinutes).I32(v.registerMinutes).I32(v.playTime);
    } else if (k == "msts") {
        w.Byte(11);
        for (int i = 0; i < 22; ++i)
            w.U24(i < 11 ? std::uint32_t(v.winsPerMode) : 0u);
        for (int i = 0; i < 10; ++i)
            w.I16(-1);
        w.Byte(0).U24(0);
    } else if (k == "psts") {
        w.U24(0).U24(0).U24(0).U24(0).Byte(26);
        for (int i = 0; i < 26; ++i)
            w.U24(std::uint32_t(v.weaponKills));
        w.Byte(7).Zeros(21).Byte(10).Zeros(30);
    } else if (k == "pst2") {
        // The kills are the first of 33 counters; the other 32 take the 96 zero bytes.
        w.Byte(33).U24(std::uint32_t(v.kills)).Zeros(96).Byte(6).Zeros(18);
    } else if (k == "stor") {
        w.I32(v.credits).Bytes(BoughtBits(v.bought)).Zeros(6);
    } else if (k == "armo" && v.presets.empty()) {
        // Same length as the filled form: 4 + 1 + 6 presets of 8 bytes.
        w.Zeros(53);
    } else if (k == "armo") {
        w.Zeros(4).Byte(v.selectedPreset);
        for (int i = 0; i < kPresets; ++i)
            Preset(w, std::size_t(i) < v.presets.size() ? v.presets[std::size_t(i)] : PresetValues{});
    } else if (k == "hhds") {
        w.Byte(10).Zeros(80);
    } else if (k.compare(0, 3, "hdt") == 0) {
        w.Byte(10).Zeros(336);
    }
    return w.Data();
}

std::string LocalBlock(ProfileValues const& v, int version)
{
    static char const* const kOrder[] = {"hdt1", "hdt2", "pst2", "hdt3", "hdt4", "hdt5",
                                         "pfil", "armo", "stor", "hhds", "msts", "psts"};
    PartWriter block;
    for (char const* key : kOrder)
        block.Bytes(Part(key, v, version));
    block.I32(0).I32(v.currentArmor).Zeros(32 * 8).I32(v.powerAmmo).Zeros(10);
    block.I32(0).I32(0).I32(0).I32(0).Byte(v.onlineName.empty() ? 0 : 1);
    // Cut to 15 so that the 16-byte field always ends in a zero.
    std::string name = v.onlineName.substr(0, 15);
    name.resize(16, '\0');
    block.Bytes(name).I32(std::int64_t(v.avatar.size())).Bytes(v.avatar);
    PartWriter out;
    // The count leaves out its own four bytes.
    out.I32(std::int64_t(block.Data().size())).Bytes(block.Data());
    return out.Data();
}

} // namespace vntools::profiles
