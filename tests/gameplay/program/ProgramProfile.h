#pragma once
// A player's saved game written before the program starts, and where the armory lists a perk or
// an attachment.
#include "Data/GameSettings.h"
#include "Profiles/AttachmentsMP.h"
#include "Profiles/RanksMP.h"
#include "Profiles/SkillsMP.h"
#include "vntools/ProfileWriter.h"
#include "vntools/SaveGameFile.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace vntest::programprofile {

// The first rank that unlocks a perk, 0 when none does.
inline int FirstUnlockRank(int skill)
{
    for (int rank = 1; rank <= RanksMP::kRankCount; ++rank)
        if (RanksMP::GetUnlockedItemsForRank(rank)->skills & (1u << skill))
            return rank;
    return 0;
}

// The perk's row in the armory's list of its category: the category's perks in the order of the
// ranks that first unlock them.
inline int PerkRowOf(int skill)
{
    int const unlocks = FirstUnlockRank(skill);
    int row = 0;
    for (int other = 0; other < RanksMP::kSkillCount; ++other) {
        int const rank = FirstUnlockRank(other);
        if (other != skill && SkillsMP::GetCategory(other) == SkillsMP::GetCategory(skill) && rank > 0 &&
            (rank < unlocks || (rank == unlocks && other < skill)))
            ++row;
    }
    return row;
}

// The attachment's row in the armory's list of those that fit the weapon: in the order of the
// ranks that unlock them.
inline int AttachmentRowOf(int attachment, int weapon)
{
    int const rank = AttachmentsMP::GetAttachmentRank(attachment);
    int row = 0;
    for (int other = 0; other < AttachmentsMP::kAttachmentCount; ++other) {
        int const r = AttachmentsMP::GetAttachmentRank(other);
        if (other != attachment && AttachmentsMP::IsAttachmentCompatibleWithWeapon(other, weapon) &&
            (r < rank || (r == rank && other < attachment)))
            ++row;
    }
    return row;
}

// The saved game of a player of that profile in the program's home; its other values those of
// `save`.
inline bool WriteSaveWithProfile(std::string const& home, vntools::profiles::ProfileValues const& profile,
                                 vntools::gamedata::SaveGameValues save = {})
{
    save.profile = vntools::profiles::LocalBlock(profile).substr(4);
    save.deviceText = GameSettings::kDeviceText;
    std::error_code error;
    std::filesystem::create_directories(home, error);
    std::ofstream out(home + "/SaveGame.bin", std::ios::binary);
    out << vntools::gamedata::SaveGameFile(save);
    return static_cast<bool>(out.flush());
}

// The saved game of a player of that experience, with the writer's credits; its other values
// those of `save`.
inline bool WriteSaveWithXp(std::string const& home, int xp, vntools::gamedata::SaveGameValues save = {})
{
    vntools::profiles::ProfileValues profile;
    profile.xp = profile.lifetimeXp = xp;
    return WriteSaveWithProfile(home, profile, save);
}

// The same for a player of the rank.
inline bool WriteSaveOfRank(std::string const& home, int rank)
{
    return WriteSaveWithXp(home, RanksMP::xpForRank[rank - 1]);
}

} // namespace vntest::programprofile
