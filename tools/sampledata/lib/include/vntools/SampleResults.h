#pragma once
// The match's results screen ("menu_stats") lists what the match unlocked: one line a row of
// the game's "NativeGetUnlockEarned", refreshed every frame (the reward of a won match comes
// as the screen shows), and the texts of those rows in the mission's string table.
#include "vntools/GameData.h"
#include "vntools/SampleMenus.h"

#include <string>

namespace vntools::sample {

// The lines: "lbl_unlock0".. under the top players' line, above Leave.
inline constexpr char const* kResultsUnlockLine = "lbl_unlock";
inline constexpr int kResultsUnlockLines = 4;
inline constexpr int kResultsUnlockX0 = 220;
inline constexpr int kResultsUnlockWidth = 520;
inline constexpr int kResultsUnlockY0 = 240;
inline constexpr int kResultsUnlockStep = 44;

// The rows' texts (English): a weapon, an attachment, grenades (their count, then the name), a
// perk, a title, a background, a picture, a sound, and the veteran's new title.
inline constexpr char const* kUnlockedWeaponText = "New weapon: %s";
inline constexpr char const* kUnlockedAttachmentText = "New attachment: %s";
inline constexpr char const* kUnlockedGrenadeText = "New grenades: %s %s";
inline constexpr char const* kUnlockedPerkText = "New perk: %s";
inline constexpr char const* kUnlockedTitleText = "New title: %s";
inline constexpr char const* kUnlockedBackgroundText = "New background";
inline constexpr char const* kUnlockedPictureText = "New picture";
inline constexpr char const* kUnlockedSoundText = "New sound";
inline constexpr char const* kUnlockedVeteranText = "Veteran: %s";

// The lines and their script on the results screen.
void AddResultsUnlocks(MenuScreen& results);
// The rows' texts at their fixed places in the mission's table (a place another text holds
// already keeps it).
void AddUnlockTexts(gamedata::Table& table, std::string const& language);

} // namespace vntools::sample
