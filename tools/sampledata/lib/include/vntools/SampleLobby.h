#pragma once
// The match lobby's lines about the match to come, written by the lobby from the game's
// natives: the mode, the limits ("NativeGetMatchLobbyDetails", each time the lobby
// shows), and the seconds left of its wait ("NativeGetCountDownValue", every frame). Its Start
// asks "NativeCanHostStartNewMatch" before "NativeStartNow".
#include "vntools/SampleMenus.h"

namespace vntools::sample {

inline constexpr char const* kLobbyDetailsLine = "lbl_details";
inline constexpr char const* kLobbyLimitsLine = "lbl_limits";
inline constexpr char const* kLobbyCountDownLine = "lbl_countdown";
// The lines' left and width (as the players' line) and tops: the mode and the limits between
// the players and Start, the count down between Start and Leave.
inline constexpr int kLobbyLinesX0 = 200;
inline constexpr int kLobbyLinesWidth = 560;
inline constexpr int kLobbyDetailsY0 = 192;
inline constexpr int kLobbyLimitsY0 = 232;
inline constexpr int kLobbyCountDownY0 = 380;
// The limits line: "<caption><goal><between><minutes>".
inline constexpr char const* kLobbyGoalCaption = "Score limit ";
inline constexpr char const* kLobbyTimeCaption = "   Time limit ";
// The count down line while the wait runs: the caption and the whole seconds left, rounded up.
inline constexpr char const* kLobbyCountDownCaption = "Starts in ";

// The lines, their scripts and the guarded Start on the lobby.
void AddLobbyDetails(MenuScreen& lobby);

// The team change: a button under Leave, shown while "NativeGetMatchLobbyPlayers" says the
// player may change sides ("CanChangTeam", asked as the lobby shows, every frame and again at
// the tap), which calls "NativeChangeTeam".
inline constexpr char const* kLobbyChangeTeamButton = "btn_changeTeam";
inline constexpr char const* kLobbyChangeTeamLabel = "Change team";
inline constexpr int kLobbyChangeTeamBox[4] = {330, 510, 630, 570};
void AddLobbyTeamChange(MenuScreen& lobby);

} // namespace vntools::sample
