#pragma once
// The sample's screens over the player's own figures and the music panel, each filled from the
// game's natives as it shows:
// - the music panel "SOUNDS" in the main menu's movie (the options' "Music"): the playlist's
//   title, which the game writes through the panel's "setPlaylistName"; the play and pause
//   marks "btn_play" and "btn_pause", which the game shows and hides as "Play" and "Pause" call
//   its natives; the playlist and song steps; the "playList" and "audioPlayer" lines, which the
//   game hides while the panel is up;
// - the statistics "menu_detailedStats" in the multiplayer menus' movie (the local screen's
//   "Statistics", under the player's card): a caption and a value per figure of the game's "NativeGetPlayerStatistics"
//   for the player's own profile, with "History" and "Challenges" leading on;
// - the match history "menu_matchHistory": asks the game for the player's last matches as it
//   shows ("NativeGetMatchHistoryHeaders"); the game's answer "callbackFillMatchHistoryHeaders"
//   writes a row per match from "NativeFillMatchHistoryHeaders" (title, score, result);
//   "GetMatchHistoryFailed" writes the game's text into its message line;
// - the challenges "menu_multiplayerChallenges": asks as it shows ("NativeGetChallenges"); the
//   answer "callbackFillChallenges" lists the lifetime challenges from "NativeFillChallenges"
//   (name on the row's button, completed levels beside it, the sum on the summary line); a row's
//   button shows its five levels from "NativeGetChallengeDetail".
#include "vntools/GameData.h"
#include "vntools/SampleMenus.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr char const* kMusicScreen = "SOUNDS";
inline constexpr char const* kMusicTitleLine = "lbl_playlist";
inline constexpr char const* kMusicTitleMethod = "setPlaylistName";
// The panel's two marks, side by side (stage pixels).
inline constexpr int kMusicPlayMark[4] = {330, 230, 475, 280};
inline constexpr int kMusicPauseMark[4] = {485, 230, 630, 280};
// The lines the game hides while the panel is up.
inline constexpr int kMusicListLineY = 512;
MenuScreen MusicScreen();
// "Music" on the options screen, leading to the panel.
void AddMusicEntry(MenuScreen& options);

inline constexpr char const* kStatisticsScreen = "menu_detailedStats";
// A figure of the statistics: the native's member, its caption, the value line "lbl_<member>".
struct StatisticsRow {
    char const* member;
    char const* caption;
};
std::vector<StatisticsRow> const& StatisticsRows();
// The value line of row i (stage pixels: left, top, right, bottom).
std::array<int, 4> StatisticsValue(int row);
MenuScreen StatisticsScreen();
// "Veteran" at the screen's lower right corner, shown while the player may take his next
// veteran rank ("NativeIsVeteranAvailable"); a tap takes it ("NativeAcceptVeteran") and the
// figures are written again.
inline constexpr int kVeteranButton[4] = {770, 566, 940, 622};
// "Statistics" on the local screen, leading to them; and the player's card under it, which the
// screen asks the game for as it shows ("NativeGetPlayerInfo") and the game's answer
// "SetPlayerInfo" writes from "NativeFillPlayerInfo": the rank's title and the experience.
inline constexpr char const* kPlayerCardLine = "lbl_card";
// Under the screen's panel, clear of the "Long match" button on it.
inline constexpr int kPlayerCard[4] = {300, 572, 660, 604};
// The card's rank icon, left of it: the game's "RankIcon" on a badge, the rank's number on
// kRankIconColour for icons 1 to 90; a veteran's icon (90 + his veteran level, 91 to 100) on
// kVeteranIconColour with "V" and the level.
inline constexpr int kRankIcon[4] = {236, 572, 292, 604};
inline constexpr std::array<std::uint8_t, 3> kRankIconColour = {70, 110, 170};
inline constexpr std::array<std::uint8_t, 3> kVeteranIconColour = {210, 170, 40};
inline constexpr char const* kRankIconBadge = "mc_rankIcon";
inline constexpr char const* kVeteranIconBadge = "mc_veteranIcon";
void AddStatisticsEntry(MenuScreen& local);

// The armory panel "armory_panel" over the store screen (the store's "Armory"): the primary or
// secondary weapons the game lists for the chosen preset ("NativeGetArmoryItemListWeapon"), each
// named by "NativeGetArmoryWeaponDetail", or its grenades ("NativeGetArmoryItemListGrenade",
// "NativeGetArmoryGrenadeDetail"), with "Owned", "For sale" or the rank that unlocks it; the
// kind's button (labelled "Primary", "Secondary" or "Grenade") leads to the next kind, and round
// again; a row's tap puts its weapon or grenade into the preset ("NativeEquipPrimaryWeapon",
// "NativeEquipSecondaryWeapon", "NativeEquipGrenade", which the game saves); the preset's item
// of the kind on the line at the top; its "Back" closes it.
inline constexpr char const* kArmoryPanel = "armory_panel";
inline constexpr char const* kArmoryCurrentLine = "lbl_current";
inline constexpr char const* kArmoryOwnedText = "Owned";
inline constexpr char const* kArmoryForSaleText = "For sale";
inline constexpr int kArmoryRows = 4;
// The kind's button at the top, labelled with the kind listed.
inline constexpr char const* kArmoryKindButtonName = "btn_kind";
inline constexpr int kArmoryKinds = 3;
inline constexpr char const* kArmoryKindNames[kArmoryKinds] = {"Primary", "Secondary", "Grenade"};
// Left of the panel's title.
inline constexpr int kArmoryKindButton[4] = {220, 144, 400, 188};
inline constexpr int kArmoryButton[4] = {220, 440, 520, 490};
std::array<int, 4> ArmoryRow(int row);
std::array<int, 4> ArmoryState(int row);
// The panel's presets: the chosen preset's name ("NativeGetPresetList" at
// "NativeGetCurrentArmoryPreset") on its line, and "Prev" and "Next", which choose the
// previous or next preset the player has bought ("NativeSetPreset", which the game saves) and
// list the weapons again for it.
inline constexpr char const* kArmoryPresetLine = "lbl_preset";
inline constexpr int kArmoryPresetLineBox[4] = {220, 504, 360, 536};
inline constexpr int kArmoryPrevPreset[4] = {370, 496, 460, 540};
inline constexpr int kArmoryNextPreset[4] = {470, 496, 560, 540};
// The panel over the store, whose named lines and buttons it hides while it is open.
MenuScreen ArmoryPanel(std::vector<std::string> const& store);
// "Armory" on the store screen and the panel over it.
void AddArmoryPanel(MenuScreen& store);

// The perks panel "perk_panel" (the armory's "Perks", in its place): the perks of one perk
// category as the game lists them for the chosen preset ("NativeGetArmoryItemListPerk"), each
// named by "NativeGetArmoryPerkDetail", with "Owned", "For sale", the rank that unlocks it or
// "Upgrade for sale"; the category's name and the preset's perk of it on the top line; a row's
// tap puts its perk into the preset ("NativeEquipPerk", which the game saves), buying it first
// when it is for sale ("NativeBuyItem"); "Next category"
// lists the other category; its "Back" returns to the armory.
inline constexpr char const* kPerkPanel = "perk_panel";
inline constexpr char const* kPerkCategoryLine = "lbl_category";
inline constexpr char const* kPerkCurrentLine = "lbl_perk";
inline constexpr char const* kPerkUpgradeText = "Upgrade for sale";
inline constexpr char const* kPerkNoneText = "None";
inline constexpr int kPerkRows = 8;
inline constexpr int kPerksButton[4] = {540, 436, 740, 484};
inline constexpr int kPerkCategoryButton[4] = {160, 520, 440, 562};
std::array<int, 4> PerkRow(int row);
std::array<int, 4> PerkState(int row);
MenuScreen PerkPanel();

// The attachments panel "attach_panel" (the armory's "Attachments", in its place), for the
// chosen preset's primary weapon: the weapon's name and how many attachments fit it
// ("NativeAvailableAttachmentsCountForWeapon"); each slot's attachment, or "Not bought" for a
// slot the player lacks ("NativeGetAttachmentSlots"); the attachments that fit, as the game
// lists them ("NativeGetArmoryItemListAttachmentCurrent", named by
// "NativeGetArmoryAttachmentDetail"), with "Fitted", "Owned", "For sale", "Locked", or "Slot
// taken" where another of its kind is fitted ("NativeGetArmoryItemListAttachment"). A tap on an
// owned row fits it in the first slot when that is empty, else in the second when the player
// has bought it and it is empty, else in place of the first; one on a row for sale buys it for
// the weapon first ("NativeBuyItem"); one on a fitted one takes it off ("NativeEquipAttachment",
// which the game saves); "Back" returns to the armory.
inline constexpr char const* kAttachPanel = "attach_panel";
inline constexpr char const* kAttachWeaponLine = "lbl_weapon";
inline constexpr char const* kAttachCountLine = "lbl_count";
inline constexpr char const* kAttachFittedText = "Fitted";
inline constexpr char const* kAttachLockedText = "Locked";
inline constexpr char const* kAttachTakenText = "Slot taken";
inline constexpr char const* kAttachNotBoughtText = "Not bought";
inline constexpr char const* kAttachCountText = " fit";
// As many rows as there are attachments: every one that fits is listed.
inline constexpr int kAttachRows = 10;
inline constexpr int kAttachSlots = 2;
inline constexpr int kAttachButton[4] = {570, 496, 750, 540};
std::array<int, 4> AttachRow(int row);
std::array<int, 4> AttachState(int row);
// Slot s's line ("lbl_slot<s>").
std::array<int, 4> AttachSlot(int slot);
MenuScreen AttachPanel();
// The attachments' names (attachment a's at kAttachmentNameIndex[a], the same in every language).
inline constexpr int kAttachmentCount = 10;
inline constexpr int kAttachmentNameIndex[kAttachmentCount] = {673, 669, 670, 666, 667, 672, 665, 664, 668, 671};
inline constexpr char const* kAttachmentNames[kAttachmentCount] = {
    "Long barrel", "Red dot", "Foregrip", "Suppressor", "Laser", "Drum magazine", "Flash hider",
    "Compensator", "Holo sight", "Bipod"};

// The kill signature "menu_multiplayerSign" (the multiplayer screen's "Kill signature"): the
// card a victim sees, as the game describes it ("NativeSetOverallKillSignature": the title line
// with the player's name, the background, picture and rank); the chosen title, background,
// picture and sound with their states ("NativeGetKillSignatureStrings",
// "NativeGetKillSignatureBackgrounds", "NativeGetKillSignaturePicture",
// "NativeGetKillSignatureSounds": a sound by its name); "Prev" and "Next" beside each choose the
// previous or next one the player owns ("NativeSetKillSignatureString",
// "NativeSetKillSignatureBackground", "NativeSetKillSignaturePicture",
// "NativeSetKillSignatureSound", which the game saves).
inline constexpr char const* kSignatureScreen = "menu_multiplayerSign";
inline constexpr char const* kSignatureTitleLine = "lbl_killTitle";
inline constexpr char const* kSignatureCardLine = "lbl_card";
inline constexpr int kSignatureKinds = 4;
inline constexpr char const* kSignatureChoiceLines[kSignatureKinds] = {"lbl_title", "lbl_background", "lbl_picture",
                                                                       "lbl_sound"};
inline constexpr int kSignatureTitleBox[4] = {180, 150, 780, 180};
// Narrower than the screen's other buttons, between "Local Wi-Fi" and "Online": the main menu's
// "Options" lies at this height, and the multiplayer screen is told from the main menu by that
// button's ends, which stay bare here.
inline constexpr int kSignatureEntry[4] = {380, 320, 580, 390};
// Row r's steps (r 0: the title, 1: the background, 2: the picture, 3: the sound): previous, next.
std::array<int, 4> SignatureStep(int row, bool next);
std::array<int, 4> SignatureChoice(int row);
MenuScreen SignatureScreen();
void AddSignatureEntry(MenuScreen& start);
// The titles' texts (title t's at kSignatureTitleIndex[t]) and the card's format.
inline constexpr int kSignatureTitles = 64;
int SignatureTitleIndex(int title);
std::string SignatureTitle(int title);
inline constexpr int kSignatureFormatIndex = 815;
// The sounds' names (sound s's at kSignatureSoundNameIndex[s], the same in every language).
inline constexpr int kSignatureSounds = 11;
inline constexpr int kSignatureSoundNameIndex[kSignatureSounds] = {198, 199, 200, 207, 208, 203, 204, 205, 206, 201, 202};
inline constexpr char const* kSignatureSoundNames[kSignatureSounds] = {
    "Silence", "Bugle", "Gong", "Whistle", "Thunder", "Laugh", "Howl", "Bell", "Drum roll", "Siren", "Horn"};

inline constexpr char const* kHistoryScreen = "menu_matchHistory";
inline constexpr int kHistoryRows = 5;
// Row i's lines (stage pixels: left, top, right, bottom).
std::array<int, 4> HistoryTitle(int row);
std::array<int, 4> HistoryScore(int row);
std::array<int, 4> HistoryResult(int row);
MenuScreen HistoryScreen();
// A row's button under its title: shown only for a match the profile holds; a tap asks the
// game for that match ("NativeGetMatchHistoryDetails"), whose answer opens its scoreboard.
std::array<int, 4> HistoryRowButton(int row);
// The movie root's variable that holds the match the scoreboard shows.
inline constexpr char const* kHistoryMatchVariable = "historyMatch";

// The scoreboard "menu_scoreboard" of a match of the history: the teams' scores on a line
// ("<team 0> - <team 1>", empty outside team modes) and a row per line of the game's
// "NativeGetScoreBoard" (rank, name, kills, deaths, the match's experience, score); the game
// leaves a row between the teams empty.
inline constexpr char const* kScoreboardScreen = "menu_scoreboard";
inline constexpr char const* kScoreboardTeamsLine = "lbl_teams";
inline constexpr int kScoreboardTeamsLineBox[4] = {140, 160, 820, 186};
inline constexpr int kScoreboardRows = 12;
inline constexpr int kScoreboardColumns = 6;
// The columns' line names ("<name><row>") and captions.
inline constexpr char const* kScoreboardColumnNames[kScoreboardColumns] = {"lbl_rank",   "lbl_name",   "lbl_kills",
                                                                         "lbl_deaths", "lbl_xp",     "lbl_points"};
inline constexpr char const* kScoreboardCaptions[kScoreboardColumns] = {"Rank", "Name", "Kills", "Deaths", "XP", "Score"};
// The cell of a row and column (stage pixels: left, top, right, bottom).
std::array<int, 4> ScoreboardCell(int row, int column);
MenuScreen ScoreboardScreen();

inline constexpr char const* kChallengesScreen = "menu_multiplayerChallenges";
// The category the screen lists, and how many challenges it holds.
inline constexpr char const* kChallengesCategory = "Lifetime";
inline constexpr int kChallengeRows = 4;
inline constexpr int kChallengeTiers = 5;
std::array<int, 4> ChallengeButton(int row);
std::array<int, 4> ChallengeTier(int tier);
MenuScreen ChallengesScreen();

// The career screens' texts the game asks for by number, in the mission's string table (index
// kCareerTable): the challenges' title, progress, reward and summary formats, the lifetime
// challenges' names and their conditions, the history's title, score and result texts, and the
// ranks' titles.
inline constexpr int kCareerTable = 2;
inline constexpr int kChallengesTitleIndex = 210;
inline constexpr int kChallengeNameIndex = 214;  // four, one per lifetime challenge
inline constexpr char const* kChallengeNames[kChallengeRows] = {"Lifetime kills", "Lifetime deaths",
                                                                "Lifetime assists", "Lifetime headshots"};
inline constexpr int kHistoryTitleIndex = 838;
inline constexpr char const* kHistoryWonText = "Won";
inline constexpr char const* kHistoryLostText = "Lost";
// A preset's name (a format of its number, from 1).
inline constexpr int kPresetNameIndex = 44;
inline constexpr char const* kPresetNameText = "Preset ";
// What a locked item's row says (a format of the rank that unlocks it).
inline constexpr int kUnlockRankIndex = 374;
inline constexpr char const* kUnlockRankText = "Unlocks at rank ";
// The weapons' names (weapon w's at kWeaponNameIndex[w], the same in every language).
inline constexpr int kWeaponNameCount = 22;
inline constexpr int kWeaponNameIndex[kWeaponNameCount] = {637, 638, 639, 640, 641, 642, 643, 644, 645, 646, 634,
                                                           635, 636, 647, 648, 649, 650, 654, 655, 651, 652, 653};
inline constexpr char const* kWeaponNames[kWeaponNameCount] = {
    "Assault rifle", "Battle rifle",   "Bullpup rifle", "Carbine",      "Marksman rifle",  "Light machine gun",
    "Heavy machine gun", "Machine pistol", "Revolver",   "Auto pistol",  "Shotgun",         "Combat shotgun",
    "Sniper rifle",  "Heavy sniper",   "Submachine gun", "Compact SMG", "Scout rifle",     "Rocket launcher",
    "Grenade launcher", "Sidearm",     "Crossbow",      "Heavy pistol"};
// The grenades' names (type g's at kGrenadeNameIndex[g], the same in every language; type 2
// has none).
inline constexpr int kGrenadeTypes = 7;
inline constexpr int kGrenadeNameIndex[kGrenadeTypes] = {657, 658, -1, 661, 662, 659, 660};
inline constexpr char const* kGrenadeNames[kGrenadeTypes] = {"Frag grenade", "Flashbang", "", "Sticky grenade",
                                                             "Cluster grenade", "Smoke grenade", "Gas grenade"};
// The perks' names (perk p's at kPerkNameIndex[p], the same in every language) and the perk
// categories' names.
inline constexpr int kPerkCount = 16;
inline constexpr int kPerkNameIndex[kPerkCount] = {675, 676, 677, 678, 679, 680, 681, 682,
                                                   683, 684, 685, 686, 687, 688, 691, 690};
inline constexpr char const* kPerkNames[kPerkCount] = {
    "Quick hands", "Deep pockets", "Steady aim", "Light step",  "Scavenger",   "Hardened",
    "Marathon",    "Sharp eye",    "Cold blood", "Fast mend",   "Demolition",  "Jammer",
    "Second wind", "Iron lungs",   "Ghost",      "Sleight"};
inline constexpr int kPerkCategoryIndex = 704;
inline constexpr char const* kPerkCategoryNames[2] = {"Perk slot 1", "Perk slot 2"};
// The ranks' titles (1 to 90), from kRankTitleIndex on: ten titles of nine grades each.
inline constexpr int kRankTitleIndex = 530;
inline constexpr int kRankCount = 90;
std::string RankTitle(int rank, std::string const& language);
// The match rewards' texts: the amount's format (its sign, then the amount) and what each
// rewarded action is called, in English.
inline constexpr int kRewardAmountIndex = 489;
inline constexpr char const* kRewardAmountText = "%s%d XP";
struct RewardText {
    int index;
    char const* en;
};
inline constexpr RewardText kRewardTexts[] = {
    {492, "Kill"},           {493, "Headshot"},       {494, "Assist"},         {496, "Close call"},
    {497, "Revenge"},        {498, "Protector"},      {500, "Payback"},        {501, "First blood"},
    {502, "Final kill"},     {503, "Melee kill"},     {505, "Match won"},      {506, "Flag captured"},
    {507, "Flag returned"},  {508, "Flag saved"},     {509, "Carrier killed"}, {510, "Bomb carrier killed"},
    {511, "Bomb planted"},   {512, "Defusing"},       {513, "Bomb defused"},   {514, "Defender killed"},
    {516, "Device destroyed"}, {517, "Saboteur killed"}, {519, "Zone entered"}, {520, "Zone captured"},
    {521, "Capture stopped"}, {522, "VIP killed"},    {523, "VIP assist"},     {525, "Hill captured"},
    {526, "Hill carrier killed"}};
// The reward line's head for a challenge level completed in a match.
inline constexpr int kChallengeCompletedIndex = 504;
inline constexpr char const* kChallengeCompletedText = "Challenge completed:";
// What the lifetime kills' levels ask.
inline constexpr int kKillEnemiesIndex = 375;
inline constexpr char const* kKillEnemiesText = "Kill %s enemies";
void AddCareerTexts(gamedata::Table& table, std::string const& language);

} // namespace vntools::sample
