/*
 * Stores the device's profile and runs the single-player inventory of armor, grenades, magazines
 * and power ammunition. Saving goes through SaveBlock, which puts a byte count before what
 * SavePlayerProfile writes; LoadBlock checks that count and hands LoadPlayerProfile a stream
 * holding the block alone. The armor methods share a ring of 32 slots and a current index, which
 * must stay within 0 to 31 because they index with it unchecked. An armor enters through AddArmor,
 * is worn down by RemoveExtraHP and is cleared by the SetArmorId without arguments, which moves on
 * to the next usable one.
 */
#include "Profiles/PlayerProfileLocal.h"

#include "Core/Sys.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"

#include "vnwebtools/SafeFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>

PlayerProfileLocal::PlayerProfileLocal()
{
    SetCredits(kStartCredits);
}

PlayerProfileLocal::~PlayerProfileLocal() = default;

// Items 3, 4 and 5 become kinds 1, 2 and 3. The 0 for other items makes AddArmor refuse them and
// GetNumArmor count all kinds.
int PlayerProfileLocal::ArmorKind(int storeItem)
{
    return storeItem >= 3 && storeItem <= 5 ? storeItem - 2 : 0;
}

int PlayerProfileLocal::FullPoints(int kind)
{
    static constexpr int kPoints[4] = {0, 96, 144, 200};
    return kind >= 1 && kind <= 3 ? kPoints[kind] : 0;
}

void PlayerProfileLocal::SavePlayerProfile(DataStream& s)
{
    // The fields carry no tags, so their order and types must match the reads in
    // LoadPlayerProfile; a change here needs the same change there.
    PlayerProfileBase::SavePlayerProfile(s);
    s.WriteInt(m_extraGrenades);
    s.WriteInt(m_currentArmor);
    for (ArmorSlot const& slot : m_armor) {
        s.WriteInt(slot.type);
        s.WriteInt(slot.points);
    }
    s.WriteInt(m_powerAmmo);
    for (unsigned char mag : m_extendedMags)
        s.WriteBoolean(mag != 0);
    s.WriteInt(m_onlineCredits);
    s.WriteInt(m_onlineXp);
    s.WriteInt(m_onlineCountry);
    s.WriteInt(m_onlineVeteranRank);
    s.WriteBoolean(m_onlineInfoPresent);
    s.Write(m_onlineName, kNameBytes);
    if (m_hasAvatar) {
        s.WriteInt(int(m_avatar.size()));
        s.Write(m_avatar.data(), int(m_avatar.size()));
    } else {
        s.WriteInt(0);
    }
}

bool PlayerProfileLocal::LoadPlayerProfile(DataStream& s)
{
    if (!PlayerProfileBase::LoadPlayerProfile(s))
        return false;
    if (s.Size() <= 0)
        return true;
    // Values go into locals first, so a truncated stream leaves the device's own members as they
    // were, although the base class has already done its loading.
    int const grenades = s.ReadInt();
    int const current = s.ReadInt();
    ArmorSlot armor[kArmorSlots];
    for (ArmorSlot& slot : armor) {
        slot.type = s.ReadInt();
        slot.points = s.ReadInt();
    }
    int const powerAmmo = s.ReadInt();
    unsigned char mags[kExtendedMagKinds] = {};
    for (unsigned char& mag : mags)
        mag = s.ReadBoolean() ? 1 : 0;
    int const onlineCredits = s.ReadInt();
    int const onlineXp = s.ReadInt();
    int const onlineCountry = s.ReadInt();
    int const onlineVeteranRank = s.ReadInt();
    bool const infoPresent = s.ReadBoolean();
    char name[kNameBytes] = {};
    s.Read(name, kNameBytes);
    int const avatarLength = s.ReadInt();
    if (s.Failed()) {
        sys::println("profile: the device's own profile data is truncated and was not loaded");
        return false;
    }
    if (avatarLength > 0) {
        // A length past the data reads only what is there; pieces keep a stream of unknown size
        // from asking for the whole claimed length at once.
        std::string avatar;
        char piece[4096];
        while (int(avatar.size()) < avatarLength) {
            // A claimed length of 10000 is read as 4096, 4096 and 1808 bytes.
            int const want = std::min<int>(int(sizeof piece), avatarLength - int(avatar.size()));
            int const got = s.Read(piece, want);
            if (got <= 0)
                break;
            avatar.append(piece, std::size_t(got));
        }
        m_avatar = std::move(avatar);
        m_hasAvatar = true;
    }
    m_extraGrenades = std::clamp(grenades, 0, kMaxExtraGrenades);
    // A damaged index would let armor use write outside the 32 slots.
    m_currentArmor = std::clamp(current, 0, kArmorSlots - 1);
    for (int i = 0; i < kArmorSlots; ++i) {
        int const kind = armor[i].type;
        // An unknown kind empties the slot, and points are held to the kind's maximum: kind 2 with
        // 500 points loads as 144.
        bool const known = kind >= 1 && kind <= 3;
        m_armor[i].type = known ? kind : 0;
        m_armor[i].points = known ? std::clamp(armor[i].points, 0, FullPoints(kind)) : 0;
    }
    m_powerAmmo = std::clamp(powerAmmo, 0, kMaxPowerAmmo);
    std::memcpy(m_extendedMags, mags, sizeof mags);
    m_onlineCredits = onlineCredits;
    m_onlineXp = onlineXp;
    m_onlineCountry = onlineCountry;
    m_onlineVeteranRank = std::clamp(onlineVeteranRank, 0, kMaxVeteranRank);
    m_onlineInfoPresent = infoPresent;
    // The stored name need not carry its terminator.
    name[kNameBytes - 1] = '\0';
    std::memcpy(m_onlineName, name, sizeof name);
    return true;
}

void PlayerProfileLocal::InvalidateProfilePart(int key)
{
    PlayerProfileBase::InvalidateProfilePart(key);
    if (key == kKeyStor)
        SetCredits(kStartCredits);
}

bool PlayerProfileLocal::SlotInUse(int slot) const
{
    return m_armor[slot].type > 0 && m_armor[slot].points > 0;
}

int PlayerProfileLocal::GetNumArmor(int storeItem) const
{
    int const kind = ArmorKind(storeItem);
    int count = 0;
    for (ArmorSlot const& slot : m_armor) {
        if (slot.points > 0 && (kind == 0 || slot.type == kind))
            ++count;
    }
    return count;
}

int PlayerProfileLocal::GetNextFreeArmorId() const
{
    // Steps run from 1 to 32, so the current slot is tried last: from slot 30 the order is 31, 0,
    // 1 and so on, ending at 30.
    for (int step = 1; step <= kArmorSlots; ++step) {
        int const slot = (m_currentArmor + step) % kArmorSlots;
        if (m_armor[slot].type == 0 || m_armor[slot].points == 0)
            return slot;
    }
    return -1;
}

// Picks the highest kind with points left without making it current. Kind 3 ends the search
// because nothing ranks above it; among equal kinds the first one from the current slot wins.
int PlayerProfileLocal::GetNextAvailableArmorId() const
{
    int best = -1;
    for (int step = 0; step < kArmorSlots; ++step) {
        int const slot = (m_currentArmor + step) % kArmorSlots;
        if (!SlotInUse(slot))
            continue;
        if (m_armor[slot].type == 3)
            return slot;
        if (best < 0 || m_armor[slot].type > m_armor[best].type)
            best = slot;
    }
    return best;
}

void PlayerProfileLocal::SetArmorId(int slot)
{
    // Ignoring a bad index keeps the current slot valid, so the -1 of a failed slot search changes
    // nothing.
    if (slot >= 0 && slot < kArmorSlots)
        m_currentArmor = slot;
}

int PlayerProfileLocal::GetExtraHP() const
{
    return m_armor[m_currentArmor].type > 0 ? m_armor[m_currentArmor].points : 0;
}

int PlayerProfileLocal::GetArmorType() const
{
    return m_armor[m_currentArmor].type;
}

int PlayerProfileLocal::GetArmorPct(int armorDelay) const
{
    ArmorSlot const& slot = m_armor[m_currentArmor];
    if (slot.type < 1 || slot.type > 3)
        return 0;
    // While spare armor waits for its delay, the result is negative: a delay of 60000 gives 0,
    // 45000 gives -25 and 15000 gives -75. The current slot has no points here, so the count
    // covers other slots only.
    if (slot.points == 0 && GetNumArmor(-1) > 0 && armorDelay > 0)
        return armorDelay * 100 / kArmorDelayMs - 100;
    // Kind 2 with 72 points gives 50. The kind check above keeps the divisor from being 0.
    return slot.points * 100 / FullPoints(slot.type);
}

namespace {

// The weapon kinds of the extended-magazine items 6 to 11.
constexpr int kExtendedMagKindOfItem[] = {2, 4, 5, 3, 7, 1};
constexpr int kFirstMagItem = 6;
constexpr int kGrenadesPerPurchase = 3;

} // namespace

bool PlayerProfileLocal::CanPay(int price) const
{
    return price >= 0 && price <= GetTotalCredits();
}

bool PlayerProfileLocal::AddArmor(int storeItem, int price, int armorDelay)
{
    int const kind = ArmorKind(storeItem);
    // The free slot is found before paying, so a full inventory costs nothing.
    int const slot = GetNextFreeArmorId();
    if (!CanPay(price) || kind == 0 || slot < 0)
        return false;
    RemoveCredits(price);
    ArmorSlot const current = m_armor[m_currentArmor];
    m_armor[slot] = {kind, FullPoints(kind)};
    // In a new profile the current slot is 0 and empty, so the search above yields slot 1; item 3
    // stores kind 1 with 96 points there and slot 1 becomes current.
    if (current.type == 0 || (current.points <= 0 && armorDelay < 0))
        m_currentArmor = slot;
    return true;
}

bool PlayerProfileLocal::AddExtraGrenades(int price)
{
    if (!CanPay(price))
        return false;
    RemoveCredits(price);
    // The cap turns 8 grenades into 9, not 11.
    m_extraGrenades = std::min(m_extraGrenades + kGrenadesPerPurchase, kMaxExtraGrenades);
    return true;
}

int PlayerProfileLocal::ExtendedMagKind(int storeItem)
{
    // Item 10 gives index 4 and so kind 7. The table's kinds all lie below kExtendedMagKinds,
    // which BuyExtendedMag relies on when it indexes the flags.
    int const i = storeItem - kFirstMagItem;
    return i >= 0 && i < int(std::size(kExtendedMagKindOfItem)) ? kExtendedMagKindOfItem[i] : -1;
}

bool PlayerProfileLocal::BuyExtendedMag(int storeItem, int price)
{
    int const kind = ExtendedMagKind(storeItem);
    if (!CanPay(price) || kind < 0)
        return false;
    RemoveCredits(price);
    m_extendedMags[kind] = 1;
    return true;
}

bool PlayerProfileLocal::RemoveExtraHP(int points)
{
    ArmorSlot& slot = m_armor[m_currentArmor];
    if (slot.type == 0 || slot.points <= 0)
        return false;
    // Damage beyond the remaining points is dropped: 30 points hit by 50 leave 0, and 20 do not
    // carry over to another armor. A negative amount counts as 0. The kind stays set, so
    // GetArmorPct can still show the delay, and a further hit returns false.
    slot.points = std::max(slot.points - std::max(points, 0), 0);
    return slot.points == 0;
}

// The search starts at the current slot itself, so armor that still has points stays on. When no
// slot is usable, the index does not move and all slots end up with kind 0.
void PlayerProfileLocal::SetArmorId()
{
    for (int step = 0; step < kArmorSlots; ++step) {
        int const slot = (m_currentArmor + step) % kArmorSlots;
        if (SlotInUse(slot)) {
            m_currentArmor = slot;
            return;
        }
        if (m_armor[slot].type > 0)
            m_armor[slot].type = 0;
    }
}

void PlayerProfileLocal::RemoveExtraGrenade()
{
    m_extraGrenades = std::max(m_extraGrenades - 1, 0);
}

void PlayerProfileLocal::AddPowerAmmo(int amount)
{
    m_powerAmmo = std::clamp(m_powerAmmo + amount, 0, kMaxPowerAmmo);
}

bool PlayerProfileLocal::HasExtendedMag(int kind) const
{
    return kind >= 0 && kind < kExtendedMagKinds && m_extendedMags[kind] != 0;
}

void PlayerProfileLocal::SetOnlineName(char const* name)
{
    // All 16 bytes are written to the saved profile, so the old name is wiped first. Copying at
    // most 15 characters keeps the last byte as terminator.
    std::memset(m_onlineName, 0, sizeof m_onlineName);
    if (name)
        std::strncpy(m_onlineName, name, kNameBytes - 1);
}

void PlayerProfileLocal::SetOnlineAvatarData(char const* text)
{
    // Null means no avatar, while empty text counts as one that is present until it is saved,
    // where both become length 0.
    m_hasAvatar = text != nullptr;
    m_avatar = text ? text : "";
}

void PlayerProfileLocal::SaveBlock(DataStream& s)
{
    // The profile is built in memory first because its size must precede it.
    BufferStream buffer(2, 0, nullptr);
    DataStream block(buffer, DataStream::kLittleEndian);
    SavePlayerProfile(block);
    buffer.Seek(0, 0);
    s.WriteInt(buffer.Size());
    s.Write(buffer.GetPtr(), buffer.Size());
}

bool PlayerProfileLocal::LoadBlock(DataStream& s)
{
    int const count = s.ReadInt();
    std::int64_t const left = s.Remaining();
    // A negative remaining size cannot be compared, so then only the count's sign is checked.
    if (s.Failed() || count < 0 || (left >= 0 && count > left)) {
        sys::println("profile: the saved profile's byte count (%d) does not fit the file", count);
        return false;
    }
    // The zero count is tested first, since a peek would then see a byte beyond the block. The
    // byte is compared as signed, so 0x80 and above also count as older. Skipping the whole count
    // leaves the stream at whatever follows the block.
    if (count == 0 || static_cast<std::int8_t>(s.Peek1()) < kPartVersion) {
        s.Skip(count);
        ValidateProfile();
        return true;
    }
    // The profile reads its own bytes only: a damaged part cannot reach what follows the block.
    std::string bytes(std::size_t(count), '\0');
    s.Read(bytes.data(), count);
    BufferStream buffer(1, count, bytes.data());
    DataStream block(buffer, DataStream::kLittleEndian);
    bool const loaded = LoadPlayerProfile(block);
    UpdateLastOnlineDate();
    return loaded;
}

bool PlayerProfileLocal::SaveToFile(char const* path)
{
    BufferStream buffer(2, 0, nullptr);
    DataStream s(buffer, DataStream::kLittleEndian);
    SaveBlock(s);
    buffer.Seek(0, 0);
    std::string const bytes(reinterpret_cast<char const*>(buffer.GetPtr()), std::size_t(buffer.Size()));
    if (!vnwt::WriteFileAtomically(path, bytes)) {
        sys::println("profile: could not save \"%s\"", path);
        return false;
    }
    return true;
}

bool PlayerProfileLocal::LoadFromFile(char const* path)
{
    std::string bytes;
    // An unreadable or empty file counts as a new profile and succeeds; false is left for a block
    // that was refused.
    if (!vnwt::ReadWholeFile(path, bytes) || bytes.empty()) {
        ValidateProfile();
        return true;
    }
    BufferStream buffer(1, int(bytes.size()), bytes.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    return LoadBlock(s);
}
