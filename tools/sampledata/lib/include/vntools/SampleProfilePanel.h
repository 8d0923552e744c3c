#pragma once
// The local-multiplayer screen's profile panel: the player's rank, experience, matches, kills,
// deaths and kill ratio beside their captions, at the screen's left. The game fills its lines
// (the clip "playerStats" and its fields) when the screen asks with "MPRefreshPlayerStats" as
// it shows. The match menu has a panel of the same kind.
#include "vntools/GameData.h"
#include "vntools/SampleMenus.h"

#include <array>
#include <string>

namespace vntools::sample {

inline constexpr char const* kProfilePanel = "playerStats";
inline constexpr int kProfilePanelRect[4] = {20, 110, 270, 540};
// The panel's lines from the top, each a caption and the field the game writes; "playerXP" is
// the rank badge, its number the field "number" inside it.
inline constexpr int kProfilePanelRows = 7;
inline constexpr char const* kProfilePanelFields[kProfilePanelRows] = {
    "rankName", "rankNumber", "lblXPNumber", "lblMatchesNumber", "lblKillsNumber", "lblDeathsNumber", "lblRatioNumber"};
inline constexpr char const* kProfilePanelCaptions[kProfilePanelRows] = {"", "", "XP", "Matches", "Kills", "Deaths", "Ratio"};
inline constexpr int kProfilePanelTop = 190, kProfilePanelStep = 48;
inline constexpr int kProfilePanelValueX0 = 150;
// The rank badge's number, in the panel's top left corner.
inline constexpr int kProfileBadge[4] = {26, 116, 56, 148};
// The rank's number as the game formats it (string 5:0xE8, one "%d").
inline constexpr int kRankNumberIndex = 0xE8;
std::string RankNumberFormat(std::string const& language);

// The panel's rectangle of a line's value (stage pixels: left, top, right, bottom).
std::array<int, 4> ProfilePanelValue(int row);

void AddProfilePanel(MenuScreen& local);

// The match menu's statistics panel, laid out as the profile panel: the rank's name and number,
// the XP of the running match, the profile's XP, the XP the next rank asks, and the match's
// kills and deaths; the badge's number is the field "lvl". The game fills it when the menu
// asks with "MPRefreshIGMPlayerStats" as it shows.
inline constexpr char const* kMatchStatsFields[kProfilePanelRows] = {
    "rankName", "rankNumber", "lblcurrentXpNumber", "lbltotalXpNumber", "lblnextRankNumber", "lblKillsNumber", "lblDeathsNumber"};
inline constexpr char const* kMatchStatsCaptions[kProfilePanelRows] = {"", "", "Match XP", "Total XP", "Next rank", "Kills", "Deaths"};
inline constexpr char const* kMatchStatsBadgeNumber = "lvl";
void AddMatchStatsPanel(MenuScreen& menu);
// The rank number's text into the match's table (the sixth).
void AddProfilePanelTexts(gamedata::Table& table, std::string const& language);

} // namespace vntools::sample
