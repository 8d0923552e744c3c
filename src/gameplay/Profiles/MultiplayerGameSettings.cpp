/*
 * Keeps the loadout presets and kill-signature choices in line with what the player has unlocked,
 * and moves them to and from the profile stream. Setters do not look at the rank;
 * ValidateMPSettings repairs the values afterwards, filling unset signatures and passing each
 * preset to ValidateArmorySettings. Loading and resetting both end in that validation. Unlocked
 * items come as bit masks in which bit i stands for item i, and -1 stands for no choice.
 */
#include "Profiles/MultiplayerGameSettings.h"

#include "Data/DataStream.h"
#include "Profiles/KillSignaturesMP.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "Profiles/SkillsMP.h"
#include "Profiles/UnlockConditionsMP.h"

namespace {

// The range test comes before the shift, because -1 or an index of 32 and more must not reach it.
// With mask 0b101 and limit 8, item 2 is unlocked and item 1 is not.
bool Unlocked(int item, int limit, std::uint32_t mask)
{
    return item != -1 && item >= 0 && item < limit && (mask >> item & 1u) != 0;
}

// The lowest index below limit whose bit is in mask and that passes the test, or -1.
template <class Test>
int Lowest(std::uint32_t mask, int limit, Test test)
{
    for (int i = 0; i < limit; ++i)
        if ((mask >> i & 1u) != 0 && test(i))
            return i;
    return -1;
}

// The first available entry of a kill-signature list, or -1.
template <class E, int N>
int FirstAvailable(E const (&table)[N], PlayerProfileBase const* profile)
{
    for (int i = 0; i < N; ++i)
        if (UnlockConditionsMP::IsUnlocked(table[i].condition, table[i].value, profile))
            return i;
    return -1;
}

} // namespace

int MultiplayerArmory::GetPrimaryAttachment(int slot) const
{
    return slot == 0 || slot == 1 ? m_primaryAttachment[slot] : -1;
}

void MultiplayerArmory::SetPrimaryAttachment(int slot, int attachment)
{
    if (slot == 0 || slot == 1)
        m_primaryAttachment[slot] = static_cast<std::int8_t>(attachment);
}

int MultiplayerArmory::GetSecondaryAttachment(int slot) const
{
    return slot == 0 ? m_secondaryAttachment : -1;
}

void MultiplayerArmory::SetSecondaryAttachment(int slot, int attachment)
{
    if (slot == 0)
        m_secondaryAttachment = static_cast<std::int8_t>(attachment);
}

bool MultiplayerArmory::HasSkill(int skill) const
{
    return skill >= 0 && skill < SkillsMP::kSkillCount && (m_skills >> skill & 1u) != 0;
}

void MultiplayerArmory::SetSkill(int skill)
{
    if (skill < 0 || skill >= SkillsMP::kSkillCount)
        return;
    int category = SkillsMP::GetCategory(skill);
    // Clearing the whole category before setting the bit keeps at most one skill per category;
    // setting a skill already held leaves the mask as it was.
    for (int s = 0; s < SkillsMP::kSkillCount; ++s)
        if (SkillsMP::GetCategory(s) == category)
            RemoveSkill(s);
    m_skills = static_cast<std::uint16_t>(m_skills | 1u << skill);
}

void MultiplayerArmory::RemoveSkill(int skill)
{
    if (skill >= 0 && skill < SkillsMP::kSkillCount)
        m_skills = static_cast<std::uint16_t>(m_skills & ~(1u << skill));
}

int MultiplayerArmory::GetSkill(int category) const
{
    for (int s = 0; s < SkillsMP::kSkillCount; ++s)
        if (HasSkill(s) && SkillsMP::GetCategory(s) == category)
            return s;
    return -1;
}

void MultiplayerArmory::ResetArmorySettings()
{
    *this = MultiplayerArmory();
}

void MultiplayerArmory::GetWeaponsForRank(int rank, int& primary, int& secondary) const
{
    // Validation rewrites a preset, so it runs on a copy and only the two weapons are taken from
    // it.
    MultiplayerArmory checked = *this;
    checked.ValidateArmorySettings(rank);
    primary = checked.m_primaryWeapon;
    secondary = checked.m_secondaryWeapon;
}

// Checks the items against the masks of the given rank but takes replacements from rank 1, so a
// refused weapon falls back to a starting item. The weapon is handled together with its
// attachments: a replaced weapon loses them all, while a kept one loses just those still locked.
void MultiplayerArmory::ValidateArmorySettings(int rank)
{
    RanksMP::Rank const unlocked = *RanksMP::GetUnlockedItemsForRank(rank);
    RanksMP::Rank const first = *RanksMP::GetUnlockedItemsForRank(1);

    if (Unlocked(m_primaryWeapon, 32, unlocked.weapons)) {
        for (std::int8_t& a : m_primaryAttachment)
            if (a != -1 && !Unlocked(a, 32, unlocked.attachments))
                a = -1;
    } else {
        m_primaryWeapon = static_cast<std::int8_t>(Lowest(first.weapons, 16, RanksMP::IsPrimaryWeapon));
        m_primaryAttachment[0] = m_primaryAttachment[1] = -1;
    }

    if (Unlocked(m_secondaryWeapon, 32, unlocked.weapons)) {
        if (m_secondaryAttachment != -1 && !Unlocked(m_secondaryAttachment, 32, unlocked.attachments))
            m_secondaryAttachment = -1;
    } else {
        m_secondaryWeapon = static_cast<std::int8_t>(Lowest(first.weapons, 32, RanksMP::IsSecondaryWeapon));
        m_secondaryAttachment = -1;
    }

    // A stored -1 fails the test too, so unlike an attachment the grenade is not left unset while
    // rank 1 offers one.
    if (!Unlocked(m_grenade, 8, unlocked.grenades))
        m_grenade = static_cast<std::int8_t>(Lowest(first.grenades, 32, [](int) { return true; }));

    for (int category = 0; category < 2; ++category) {
        int skill = GetSkill(category);
        if (skill != -1 && (unlocked.skills >> skill & 1u) == 0)
            RemoveSkill(skill);
    }
}

// Eight bytes per preset, as kBodyBytes counts them: six single bytes and one short.
// LoadArmoryPreset reads the same order, so a change must be made in both, and profiles already
// stored would no longer fit.
void MultiplayerArmory::SaveArmoryPreset(DataStream& s) const
{
    s.WriteByte(m_primaryWeapon);
    s.WriteByte(m_secondaryWeapon);
    s.WriteByte(m_grenade);
    s.WriteShort(m_skills);
    s.WriteByte(m_primaryAttachment[0]);
    s.WriteByte(m_primaryAttachment[1]);
    s.WriteByte(m_secondaryAttachment);
}

void MultiplayerArmory::LoadArmoryPreset(DataStream& s)
{
    m_primaryWeapon = static_cast<std::int8_t>(s.ReadByte());
    m_secondaryWeapon = static_cast<std::int8_t>(s.ReadByte());
    m_grenade = static_cast<std::int8_t>(s.ReadByte());
    m_skills = static_cast<std::uint16_t>(s.ReadShort());
    m_primaryAttachment[0] = static_cast<std::int8_t>(s.ReadByte());
    m_primaryAttachment[1] = static_cast<std::int8_t>(s.ReadByte());
    m_secondaryAttachment = static_cast<std::int8_t>(s.ReadByte());
}

MultiplayerArmory* MultiplayerGameSettings::GetArmoryPreset(int index)
{
    if (index == -1)
        index = m_selected;
    // A selection beyond the last preset gives null like any other bad index. The pointer leads
    // into this object, so changes through it are made to the stored preset.
    return index >= 0 && index < kPresets ? &m_presets[index] : nullptr;
}

void MultiplayerGameSettings::DuplicateArmoryPreset(int from, int to)
{
    if (from >= 0 && from < kPresets && to >= 0 && to < kPresets)
        m_presets[to] = m_presets[from];
}

void MultiplayerGameSettings::ResetMPSettings()
{
    // The choices must be -1 before the validation, which fills in no others; the selected preset
    // is kept.
    for (std::int8_t& choice : m_killSignature)
        choice = -1;
    for (MultiplayerArmory& preset : m_presets)
        preset.ResetArmorySettings();
    ValidateMPSettings(1);
}

void MultiplayerGameSettings::ValidateMPSettings(int rank)
{
    // The order follows the slots of m_killSignature, sound before picture. A choice stays -1 if
    // nothing in its list is available.
    int const firsts[4] = {FirstAvailable(KillSignaturesMP::killSignaturesString, m_profile),
                           FirstAvailable(KillSignaturesMP::killSignaturesBackground, m_profile),
                           FirstAvailable(KillSignaturesMP::killSignaturesSound, m_profile),
                           FirstAvailable(KillSignaturesMP::killSignaturesPicture, m_profile)};
    for (int i = 0; i < 4; ++i)
        if (m_killSignature[i] == -1)
            m_killSignature[i] = static_cast<std::int8_t>(firsts[i]);
    if (m_selected >= kPresets)
        m_selected = 0;
    for (MultiplayerArmory& preset : m_presets)
        preset.ValidateArmorySettings(rank);
}

void MultiplayerGameSettings::SaveMultiplayerGameSettings(DataStream& s) const
{
    for (std::int8_t choice : m_killSignature)
        s.WriteByte(choice);
    s.WriteByte(m_selected);
    for (MultiplayerArmory const& preset : m_presets)
        preset.SaveArmoryPreset(s);
}

void MultiplayerGameSettings::LoadMultiplayerGameSettings(DataStream& s)
{
    for (std::int8_t& choice : m_killSignature)
        choice = static_cast<std::int8_t>(s.ReadByte());
    m_selected = static_cast<std::uint8_t>(s.ReadUnsignedByte());
    for (MultiplayerArmory& preset : m_presets)
        preset.LoadArmoryPreset(s);
    // The experience is read at this moment, so it must already be loaded; without a profile it
    // counts as 0.
    ValidateMPSettings(RanksMP::GetRankForXp(m_profile ? m_profile->GetXp() : 0));
}
