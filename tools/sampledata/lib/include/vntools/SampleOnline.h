#pragma once
// The sample's online screens, in the multiplayer menus' movie: the start screen's "Online"
// leads to the login ("menu_multiplayeronlinelogin": the name and password fields, typed on
// the text-entry screen "keyboard", and "Log in"); once the game reports the login done
// ("connectionStatus" 1) the profile ("menu_multiplayerUserProfile": the player's name, rank,
// credits, players online, messages and the news, from the game's hub infos), which leads to
// the friends ("menu_multiplayerfriends": the list, and a name typed to ask as a friend) and
// the leaderboard ("menu_multiplayerleaderboard": a row per entry with its position, name,
// rank, kills, deaths and experience, the player's own place, and "Top" and "Around me" for the
// first page or the entries around the player). Errors and notices show in
// the message boxes "menu_multiplayererrormessagebox" and "menu_multiplayermessagebox" (the
// message in "lbl_message.tf", the code in "bg.general_Error_Code.errorCode_lbl", "OK" to leave);
// their texts are the string table of index kOnlineTable. The online service's configuration
// file ("oconf.bar") goes into the data folder with them.
#include "vntools/SampleMenus.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::sample {

// The login screen's parts (stage pixels).
inline constexpr int kLoginNameField[4] = {400, 190, 740, 250};
inline constexpr int kLoginPasswordField[4] = {400, 290, 740, 350};
inline constexpr int kLoginButton[4] = {330, 400, 630, 470};
// "Remember me", under "Log in" at the right (clear of the keyboard's edit box and of the
// middles of the other screens' buttons): its strip (the button's "txtbox") on while the game
// keeps the password for the next start; a tap turns it over. It shows the game's choice each
// time the login opens.
inline constexpr int kRememberMeButton[4] = {525, 486, 735, 536};
// The start screen's "Online" button.
inline constexpr int kOnlineButton[4] = {330, 420, 630, 490};
// Where the text-entry screen asks the typed text to be shown in the engine's edit box (window
// pixels, under the screen's own line of the typed text).
inline constexpr int kKeyboardTextBox[4] = {300, 340, 724, 380};
// The profile screen's lines: name, rank and credits, players and messages, news (top of each;
// each is kOnlineLineHeight high, from kOnlineLineX0 to kOnlineLineX1).
inline constexpr int kProfileLineY[4] = {170, 220, 270, 320};
inline constexpr int kOnlineLineX0 = 220;
inline constexpr int kOnlineLineX1 = 740;
inline constexpr int kOnlineLineHeight = 32;
// The profile's buttons to the friends and the leaderboard.
inline constexpr int kFriendsButton[4] = {220, 480, 470, 540};
inline constexpr int kLeaderboardButton[4] = {490, 480, 740, 540};
// The rows of the friends and the leaderboard: lbl_row0 .. from kListRowY0, kListRowStep apart.
inline constexpr int kListRows = 5;
inline constexpr int kListRowY0 = 170;
inline constexpr int kListRowStep = 40;
// The leaderboard's line of the player's own place (empty when the page does not list the
// player), and its "Top" and "Around me".
inline constexpr char const* kLeaderboardOwnLine = "lbl_own";
inline constexpr char const* kLeaderboardOwnText = "Your place: ";
inline constexpr int kLeaderboardOwnY = 380;
// Above where the profile's buttons lie: the program tests tell the screens apart by those.
inline constexpr int kLeaderboardTopButton[4] = {220, 420, 470, 470};
inline constexpr int kLeaderboardAroundButton[4] = {490, 420, 740, 470};
// The online rooms "menu_multiplayersearch" (the profile's "Rooms"): a row per room of the
// lobby's page of ten ("NativeGetRoomList" for "vnlive": its name, mode and players) in two
// columns of five, asked for each second; a row's tap chooses the room and writes its detail
// ("NativeGetRoomDetail": host, mode and players) on its line; "Join" joins the chosen room
// ("NativeJoinRoom"), "Find" the room of the name typed in its field ("NativeJoinRoomByName"),
// "More" asks for the next page ("NativeGetMoreRooms"), "Host" opens the player's own room
// ("MPVNLHost"); each of the four leads to the waiting screen. "Back" stops the refresh
// ("NativeStopRefreshingRoomOnline").
inline constexpr char const* kRoomsScreen = "menu_multiplayersearch";
inline constexpr int kRoomsPanel[4] = {40, 90, 920, 580};
// Row i lies in column i / kRoomRowsPerColumn, from kRoomColumnX0[column], kRoomColumnWidth
// wide, at kListRowY0 + (i % kRoomRowsPerColumn) * kListRowStep.
inline constexpr int kRoomRows = 10;
inline constexpr int kRoomRowsPerColumn = 5;
inline constexpr int kRoomColumnX0[2] = {60, 500};
inline constexpr int kRoomColumnWidth = 400;
// Between the lines and where the login's "Log in" lies: the program tests tell the screens
// apart by that button.
inline constexpr int kRoomsButton[4] = {330, 358, 630, 398};
// The profile's "Log out", at the panel's foot (clear of the middle of the login's "Log in"):
// the game leaves the service and the login shows again.
inline constexpr int kLogoutButton[4] = {560, 546, 740, 576};
inline constexpr char const* kRoomDetailLine = "lbl_detail";
inline constexpr int kRoomDetailY = 380;
inline constexpr int kRoomDetailX0 = 60;
inline constexpr int kRoomDetailX1 = 900;
// The room name's field and "Find"; "Join", "More" and "Host" (clear of the middles of the
// login's and the profile's buttons, by which the program tests tell those screens apart).
inline constexpr int kRoomNameField[4] = {60, 436, 440, 476};
inline constexpr int kFindRoomButton[4] = {460, 436, 680, 476};
inline constexpr int kJoinRoomButton[4] = {60, 516, 320, 560};
inline constexpr int kMoreRoomsButton[4] = {350, 516, 610, 560};
inline constexpr int kHostRoomButton[4] = {640, 516, 900, 560};
// "Quick match", right of "Find": the game joins the listed room whose host's rank is nearest
// the player's, or hosts one when none is listed; the waiting screen shows meanwhile.
inline constexpr int kQuickMatchButton[4] = {700, 436, 900, 476};
// The root's variable that tells the waiting screen an online join or host is under way (1):
// it then watches the room's creation instead of the local link. Local Wi-Fi sets it to 0.
inline constexpr char const* kOnlineWaitingVariable = "_onlineWaiting";
// The friends screen's name field and "Add".
inline constexpr int kFriendNameField[4] = {220, 400, 540, 460};
inline constexpr int kAddFriendButton[4] = {560, 400, 740, 460};
// The friends' rows choose a friend, named on kFriendPickedLine; "Join" joins the friend's room,
// "Invite" invites the friend and opens a room (clear of the middles of the profile's buttons).
inline constexpr char const* kFriendPickedLine = "lbl_picked";
inline constexpr char const* kFriendPickedText = "Chosen: ";
inline constexpr int kFriendPickedY = 366;
inline constexpr int kJoinFriendButton[4] = {240, 490, 450, 530};
inline constexpr int kInviteFriendButton[4] = {510, 490, 720, 530};
// Each friend's avatar at the left of his row: a kFriendAvatarSize square picture the game
// downloads ("DownloadAvatarsForFriends") and draws as the texture "avatar_friend_<name>.tga",
// centred in a field from kFriendAvatarX0, kFriendAvatarWidth wide, on the row's line.
inline constexpr int kFriendAvatarX0 = kOnlineLineX0;
inline constexpr int kFriendAvatarWidth = 48;
inline constexpr int kFriendAvatarSize = 24;
inline constexpr char const* kFriendAvatarClip = "multiplayerFriends";
// The player's own avatar on the profile screen, at the right end of his name's line: the
// picture the game downloads at login and draws as "avatar_mc_<name>.tga", redrawn when the
// game tells the clip "top_hub" it has come ("avatarTopHubLoaded").
inline constexpr int kOwnAvatarX0 = kOnlineLineX1 - kFriendAvatarWidth;
inline constexpr char const* kOwnAvatarClip = "top_hub";
// A player's avatar picture as the service keeps it: a flat square TGA of the colour.
std::string AvatarImage(std::array<std::uint8_t, 3> const& colour);

// The message boxes' parts (stage pixels): the message line, the code line and "OK".
inline constexpr int kBoxPanel[4] = {200, 150, 760, 490};
inline constexpr int kBoxMessageY = 250;
inline constexpr int kBoxCodeY = 320;
inline constexpr int kBoxOkButton[4] = {380, 400, 580, 460};

// The string table of the online errors' texts (ids kOnlineTable x 65536 + index), after the
// mission's and two empty ones; and some of the texts the sample gives it (English).
inline constexpr int kOnlineTable = 5;
inline constexpr char const* kEmptyNameText = "Enter your player name to log in.";
inline constexpr char const* kLostLobbyText = "The lobby has closed.";
std::vector<gamedata::Table> OnlineTextTables(std::string const& language);

std::vector<MenuScreen> OnlineMenuScreens();
// The match's error box ("menu_messageBox", of the in-game match movie): its message in
// "lbl_message.lbl", its code in "general_Error_Code.errorCode_lbl", "OK" leaves the match.
MenuScreen MatchErrorBox();
// "Online" on the multiplayer start screen (its script is this screen's).
void AddOnlineEntry(MenuScreen& start);
// "oconf.bar" in the data folder: the game's id with the service and the lobby's parameters.
bool WriteOnlineConfig(std::string const& folder, std::string* error);

} // namespace vntools::sample
