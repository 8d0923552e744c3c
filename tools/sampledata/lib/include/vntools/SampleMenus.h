#pragma once
// The sample's front-end movies, written by the SWF writer and the ActionScript assembler:
// the main menu (resource 11223, which the game loads at start-up and the front-end state
// shows) and the single-player in-game movie (resource 11221: loading, briefing, pause,
// failure and debriefing screens). Both are 960 x 640 stages of screens: clips named "menu_..." with the
// "show" and "hide" labels the menus play, coloured panels and buttons whose release sends the
// game's menu commands, labels in the sample's pixel font (the file it carries as "sans.ttf").
//
// Main menu: "menu_Background" behind everything (a bar at the stage's foot, shown back from a
// level); "menu_Logo" (first start) whose button turns
// the 3-D background on and goes on to "menu_StartMenu" (its panels stand on the 3-D scene);
// the start menu's "Play" and "Options"; the mission select's "Three Rooms" (LoadLevel 1: the
// campaign's first chapter) and "Back"; the options' difficulty and language buttons and
// "Back" (and "Controls": the look speed, inverted look and the left-handed layout; "Advanced":
// the switches of play, vntools/SampleOptions.h);
// "menu_credit" with its "Back", over the title screen at the campaign's end; the start
// menu's "Multiplayer" switches to the multiplayer menus' movie (resource
// 4022): "menu_multiBg" behind "menu_multiplayerstart", whose "Local Wi-Fi" leads to
// "menu_multiplayerlocal" with "Host" (the saved match settings, then hosting on the local
// network) and "Join" (a search, then "menu_multiplayerJoin" with the first host found, a new
// search and "Back"), and "menu_multiplayerwaiting" while joining (its "ClientFailed" shows
// kJoinFailedLine when the pick had no host or the host went away). Labels with a key of the
// string table "menu" change with the language.
#include "vntools/GameData.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vntools::sample {

inline constexpr int kMainMenuMovieId = 11223;
inline constexpr int kInGameMovieId = 11221;
inline constexpr int kInGameMatchMovieId = 11220;
inline constexpr int kMultiplayerMovieId = 4022;
inline constexpr int kMenuStageWidth = 960;
inline constexpr int kMenuStageHeight = 640;

// A button of a screen, in stage pixels, and the command its release sends.
inline constexpr char const* kNativePrefix = "Native";

struct MenuButton {
    std::string name;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string label;
    // A command starting with kNativePrefix is the movie's native function of that name, called
    // without arguments.
    std::string command, argument;
    // A command sent before it (none when empty); a native is called with its argument.
    std::string firstCommand, firstArgument;
    // The label's key in the string table "menu" (its "ID"): the menus put the text of the
    // current language there. Empty: the label keeps its text.
    std::string textId;
    // The buttons of its choice (itself among them): releasing it marks it and unmarks the
    // others. Empty: not a choice.
    std::vector<std::string> choice;
    // A step button of a slider: releasing it moves the screen's slider of that name by step
    // (kept within 0 to 1) before its command.
    std::string slider;
    double step = 0;
    // A method of the screen's content clip called on release, after the command (none when
    // empty).
    std::string method{};
    // Variables of the movie's root the button sets after its first command, before its
    // command.
    std::vector<std::pair<std::string, int>> rootValues;
    // The clip has the frames "idle" (as drawn) and "disabled" (its label struck through by a bar of
    // kMenuStrikeColour), which the game plays; false: one frame.
    bool disabledFrame = false;
    // The clip holds "txtbox", whose frames "off" and "on" show a strip along the button's
    // bottom edge (kMenuToggleOffColour, kMenuToggleOnColour) that the game sets; it starts off.
    bool stateBox = false;
    // Commands sent after its command, in order, each with its argument (natives as above).
    std::vector<std::pair<std::string, std::string>> thenCommands{};
};
// The strip of a button's "txtbox" (stage pixels): inset from the button's sides and above its
// bottom edge.
inline constexpr int kMenuStateInset = 14;
inline constexpr int kMenuStateBottom = 4;
inline constexpr int kMenuStateHeight = 6;

// A named white text line of a screen (stage pixels: its left, top and width), which the
// game or the screen's script writes.
struct MenuField {
    std::string name;
    int x0 = 0, y0 = 0, width = 0;
    std::string text{};
    bool visible = true;
    // The named clips the line lies in, outermost first (none: it lies in the screen itself).
    std::vector<std::string> clips{};
};

// The debriefing's play time ("0:01:23"), the game's text of the clip "stat_time": its line's
// left, top and width, over Continue.
inline constexpr int kDebriefingTimeX0 = 330;
inline constexpr int kDebriefingTimeY0 = 360;
inline constexpr int kDebriefingTimeWidth = 300;

// The match lobby's list of players: a line of their names, which the lobby's methods
// "MatchLobbyPlayersChanged" and "RefreshMatchLobby" (and each show) write from the game's
// native "NativeGetMatchLobbyPlayers".
inline constexpr char const* kLobbyPlayersLine = "lbl_players";
inline constexpr int kLobbyPlayersX0 = 200;
inline constexpr int kLobbyPlayersY0 = 150;
inline constexpr int kLobbyPlayersWidth = 560;

// The waiting screen's line that says the join failed, hidden until "ClientFailed".
inline constexpr char const* kJoinFailedLine = "lbl_failed";
inline constexpr int kJoinFailedX0 = 330;
inline constexpr int kJoinFailedY0 = 300;
inline constexpr int kJoinFailedWidth = 300;

// The mission list's first row as the game's "NativeGetListMissions" gives it when the screen
// shows: the mission's name on its button, its sub-name on the line under it.
inline constexpr char const* kMissionSubLine = "lbl_mission1_sub";
inline constexpr int kMissionSubX0 = 330;
inline constexpr int kMissionSubY0 = 296;
inline constexpr int kMissionSubWidth = 300;

// The mission list's campaign buttons, clear of the rows where the start menu has its buttons:
// "New game" starts the campaign from its first level, "Continue" from where the last save left
// it, shown only while the game says there is one ("previousContext" on the screen, its answer
// to "SetStartDisplay").
inline constexpr int kNewGameButton[4] = {300, 400, 470, 450};
inline constexpr int kContinueButton[4] = {490, 400, 660, 450};

// The start menu's version line under its buttons, written as the screen shows from the
// game's native "NativeGetVersionText" with the menu table's version text.
inline constexpr char const* kVersionLine = "lbl_version";
inline constexpr int kVersionX0 = 300;
inline constexpr int kVersionY0 = 510;
inline constexpr int kVersionWidth = 360;
// The string id of that text (the menu table is the first).
int VersionTextId();
// The index of a text of the menu table by its key (-1 when it has none): the id the game's
// "NativeGetString" takes for it.
int MenuTextId(char const* key);

// The sample's local match: one kill ends it, within a time limit in minutes.
inline constexpr int kMatchScoreLimit = 1;
inline constexpr int kMatchTimeLimit = 2;
// "Long match" on the local match screen, before Host: a match to kLongMatchScoreLimit kills,
// long enough for a kill streak to earn the deployed turret, within kLongMatchTimeLimit minutes.
inline constexpr int kLongMatchButton[4] = {380, 500, 580, 550};
inline constexpr int kLongMatchScoreLimit = 10;
inline constexpr int kLongMatchTimeLimit = 10;
// "Sabotage" on the local match screen, before Host, at the stage's bottom right (across from
// Back, clear of the screen's crowded panel): the match Host then saves is of the sabotage mode
// (its number among the modes), on the sample's time limit, a score limit of a point a device
// (kSabotageDevices), so that the last device's fall ends it, and for two players (a device's
// health is the time limit x 800 x the players the match takes / 12: 267, fourteen rifle hits).
inline constexpr int kSabotageButton[4] = {770, 566, 940, 622};
inline constexpr int kSabotageMode = 5;
inline constexpr int kSabotageScoreLimit = 2;
inline constexpr int kSabotageMaxPlayers = 2;
// The players a match takes otherwise (the match level's slots, kMatchSlots).
inline constexpr int kMatchMaxPlayers = 12;
// "Team match" above it: the way back to a team deathmatch, on the sample's score limit, for a
// later Host.
inline constexpr int kTeamMatchButton[4] = {770, 496, 940, 552};
inline constexpr int kTeamMatchMode = 1;
// "Flags" beside Host on the local match screen: the match Host saves and hosts is capture the
// flag (game mode kFlagsGameMode), on the match level's flags.
inline constexpr int kFlagsButton[4] = {700, 220, 900, 290};
inline constexpr int kFlagsGameMode = 2;
// "Bomb" above "Team match": the match Host then saves and hosts is of the bomb mode, on the
// match level's bomb and site.
inline constexpr int kBombButton[4] = {770, 426, 940, 482};
inline constexpr int kBombGameMode = 6;
// "Conquest" above "Bomb": the match Host then saves and hosts is of the conquest mode, on the
// match level's hill.
inline constexpr int kConquestButton[4] = {770, 356, 940, 412};
inline constexpr int kConquestGameMode = 4;
// "Hill" above "Conquest": the match Host then saves and hosts is king of the hill, on the match
// level's crown.
inline constexpr int kHillButton[4] = {770, 296, 940, 352};
inline constexpr int kHillGameMode = 3;

// A slider of a screen: a track whose fill shows the value (0 to 1) of its clip
// "<name>.sliderBar", member "ajustBarValue", which the options read and set.
struct MenuSlider {
    std::string name;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double value = 0.8;
};

// An on/off mark of a screen: a clip whose member "isOn" and child "onOff" (frames "Off" and
// "On": a dark square, a green one) the options set from the settings.
struct MenuToggle {
    std::string name;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline constexpr std::array<std::uint8_t, 3> kMenuToggleOnColour = {90, 200, 90};
inline constexpr std::array<std::uint8_t, 3> kMenuToggleOffColour = {16, 24, 40};

struct MenuScreen {
    std::string name;
    std::array<std::uint8_t, 3> colour{0, 0, 0};
    // The panel the screen draws (stage pixels); the whole stage when x1 is 0.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string title;
    std::vector<MenuButton> buttons;
    std::string titleId;  // as MenuButton::textId, for the title
    std::string titleClip = "title";  // the title's instance name
    std::vector<MenuSlider> sliders{};
    // A line below the title named lineName (none when empty) and the screen's method
    // lineMethod, which writes its arguments into it: pairs of the first and second half
    // ("a b c x y z" shows "a x, b y, c z"), empty arguments left out.
    std::string lineName{}, lineMethod{};
    int lineArguments = 0;
    // The command the screen sends each time it shows, and its argument (none when empty).
    std::string showCommand{}, showArgument{};
    std::vector<MenuField> fields{};
    // ActionScript of the content clip's frame (a DoAction body, empty for none), run once as
    // the screen is made: its methods and per-frame handler.
    std::string script{};
    std::vector<MenuToggle> toggles{};
    // A second command the screen sends as it shows, without argument (none when empty).
    std::string alsoShowCommand{};
    // Boxes over the screen's content: clips of that name in it, each drawn as a screen's
    // content is (its panel, title, buttons, fields and script), hidden until its script shows
    // it. Their buttons' methods are the box's own.
    std::vector<MenuScreen> popups{};
    // ActionScript of the screen clip's first frame (a DoAction body, empty for none): the
    // methods the game calls on the screen; and of its show frame, run each time it shows.
    std::string methods{}, showScript{};
    // Frames the game plays on the screen by label, after its own: each shows the content,
    // runs its script (a DoAction body of the screen clip) and stops.
    std::vector<std::pair<std::string, std::string>> labelFrames{};
    // The screen also has the frame "showNoFadeIn": its content shown at once.
    bool showNoFadeIn = false;
};

// The height of a button's label text (stage pixels): the size its font is drawn at.
inline constexpr int kMenuLabelHeight = 24;

// A button over the rectangle r (stage pixels: left, top, right, bottom) sending its command.
MenuButton ButtonAt(std::string name, int const (&r)[4], std::string label, std::string command = {},
                    std::string argument = {});

// "Back" stands in the stage's bottom left corner on every screen that has one: the menus keep
// a clip named "btn_back" at the screen's left edge on screens wider than the stage (moved out
// by the width the screen gains on each side), so it lines up with no other button.
inline constexpr int kBackButtonX0 = 20;
inline constexpr int kBackButtonY0 = 566;
inline constexpr int kBackButtonX1 = 190;
inline constexpr int kBackButtonY1 = 622;

// "Back" in that corner: it leaves the screen, after its first command (none when empty).
MenuButton BackAtCorner(std::string firstCommand = {});

// The loading screen's panel (stage pixels).
inline constexpr int kLoadingPanel[4] = {180, 90, 780, 560};
// The mission-start intro's panel.
inline constexpr int kIntroPanel[4] = {240, 200, 720, 400};
// The checkpoint screen's panel, up while a next section or a checkpoint loads.
inline constexpr int kCheckpointPanel[4] = {280, 260, 680, 380};

// The colours of the movies: panels and buttons.
inline constexpr std::array<std::uint8_t, 3> kMenuBackgroundColour = {16, 24, 40};
inline constexpr std::array<std::uint8_t, 3> kMenuPanelColour = {36, 52, 80};
inline constexpr std::array<std::uint8_t, 3> kMenuButtonColour = {200, 120, 30};
inline constexpr double kMenuSliderStep = 0.1;
inline constexpr std::array<std::uint8_t, 3> kMenuSliderTrackColour = {16, 24, 40};
inline constexpr std::array<std::uint8_t, 3> kMenuSliderFillColour = {90, 200, 90};
// The frame around the chosen button of a choice, this wide outside it.
inline constexpr std::array<std::uint8_t, 3> kMenuChoiceColour = {250, 250, 250};
inline constexpr int kMenuChoiceRim = 4;
// The bar across a disabled button's label, kMenuStrikeHeight high about its middle, inset
// kMenuStrikeInset from its ends.
inline constexpr std::array<std::uint8_t, 3> kMenuStrikeColour = {60, 30, 10};
inline constexpr int kMenuStrikeHeight = 8;
inline constexpr int kMenuStrikeInset = 10;
// The main menu's background, shown back from a level: a bar across the stage's foot, from
// this row down, that leaves the rest of the stage to the 3-D scene.
inline constexpr int kMenuFootBarTop = 600;
// The 3-D scene behind the menus ("menu_act1.lsdb", which the logo's button asks for).
inline constexpr std::array<std::uint8_t, 3> kMenuGroundColour = {70, 110, 70};
inline constexpr std::array<std::uint8_t, 3> kMenuPillarColour = {150, 60, 60};
inline constexpr std::array<std::uint8_t, 3> kMenuSkyColour = {90, 120, 160};

// The controls screen "menu_Controls" (behind the options' "Controls"): the look speed's
// slider and its steps, the inverted look's and the left-handed layout's buttons and marks.
inline constexpr char const* kControlsSpeedSlider = "sensitivitySlider";
inline constexpr char const* kControlsInvertToggle = "InvertAxisOption";
inline constexpr char const* kControlsLeftyToggle = "OnOffLefty";
inline constexpr int kControlsSpeedRow = 190, kControlsInvertRow = 280, kControlsLeftyRow = 360;
MenuScreen ControlsScreen();
// The Options screen's slider of the sounds' volume: its steps play the game's options sample
// (kOptionsSampleSound), looping, until another of the screen's buttons is pressed.
inline constexpr char const* kOptionsSoundsSlider = "sliderSounds";
std::vector<MenuScreen> MainMenuScreens();
std::vector<MenuScreen> MultiplayerMenuScreens();
std::vector<MenuScreen> InGameScreens();
// The in-game menu's "HUD layout" (right of its buttons) opens "menu_IGM_Options", a bar along
// the stage's foot that leaves the HUD's controls clear: "Edit" starts and stops the HUD's
// layout editor (a finger drags a control to its new place), "Reset" puts every control back
// where the layout has it, "Save" (shown in the editor) keeps the layout for every later level
// and leaves the editor, "Back" (shown outside it) returns to the in-game menu.
// The in-game menu lists the mission's objective under its "HUD layout": the line
// "lblObjective" of the clip "labels1", empty in the movie; the game writes the objective's text
// into it and shows it once the objective is under way (left, top and width, stage pixels).
inline constexpr int kPauseObjectiveLine[3] = {700, 300, 180};
inline constexpr char const* kHudLayoutScreen = "menu_IGM_Options";
inline constexpr int kPauseHudLayoutButton[4] = {700, 200, 880, 270};
// The in-game movie's "Back" keeps its stage place (the HUD's movie, loaded after it, has none to
// anchor): the bar starts clear of it, so that "Edit" does not touch it.
inline constexpr int kHudLayoutBar[4] = {200, 560, 690, 634};
inline constexpr int kHudLayoutEditButton[4] = {210, 570, 360, 624};
inline constexpr int kHudLayoutResetButton[4] = {370, 570, 520, 624};
inline constexpr int kHudLayoutSaveButton[4] = {530, 570, 680, 624};
// The pause menu's entry to it, and the screen itself.
void AddPauseHudLayoutEntry(MenuScreen& pause);
// The mission's pause menu pauses the music its options screen played (NativePlayOptionsMusic).
void PauseOptionsMusicOnShow(MenuScreen& pause);
MenuScreen HudLayoutScreen();
// The bar the game puts up while a cutscene runs ("menu_csbars"): dark along the stage's foot,
// its "Skip" (shown when the cutscene may be skipped) at the right end.
inline constexpr char const* kCutsceneBarsScreen = "menu_csbars";
inline constexpr int kCutsceneBar[4] = {0, 576, 960, 640};
inline constexpr int kCutsceneSkipButton[4] = {780, 584, 940, 632};
inline constexpr std::array<std::uint8_t, 3> kCutsceneBarsColour = {8, 8, 8};
MenuScreen CutsceneBarsScreen();
// The match's in-game menu: Resume, "HUD layout" and Leave (the match goes on meanwhile).
MenuScreen MatchMenuScreen();
// The match's screens over its level: the loading screen, the lobby, the armory the results,
// the in-game menu and its HUD layout bar.
std::vector<MenuScreen> InGameMatchScreens();
// The match's loading screen.
MenuScreen MatchLoadingScreen();
// A screen and a button of a list by name (null when there is none).
MenuScreen const* FindScreen(std::vector<MenuScreen> const& screens, std::string const& name);
MenuButton const* FindButton(MenuScreen const& screen, std::string const& name);

// The movie of the screens (the first one placed lowest).
std::string MenuMovie(std::vector<MenuScreen> const& screens);

// A file the game loads by a fixed id, and the file name that puts it there among the sample's
// table entries without files named prefix + five digits (the entry at id gives way to it).
struct FixedIdFile {
    int id = 0;
    std::string name;
    std::string bytes;
};
std::vector<FixedIdFile> SampleMenuFiles();
std::string FixedIdFileName(char const* prefix, int firstId, FixedIdFile const& file);
// The sample's label font, written by the pixel-font writer.
std::string SampleFontBytes();
inline constexpr char const* kSampleFontFile = "sans.ttf";

} // namespace vntools::sample
