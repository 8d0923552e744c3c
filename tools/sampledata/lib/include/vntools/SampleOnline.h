#pragma once
// The sample's online screens, in the multiplayer menus' movie: the start screen's "Online"
// leads to the login ("menu_multiplayeronlinelogin": the name and password fields, typed on
// the text-entry screen "keyboard", and "Log in"); once the game reports the login done
// ("connectionStatus" 1) the profile ("menu_multiplayerUserProfile": the player's name, rank,
// credits, players online, messages and the news, from the game's hub infos), which leads to
// the friends ("menu_multiplayerfriends": the list, and a name typed to ask as a friend) and
// the leaderboard ("menu_multiplayerleaderboard": its first page). The online service's
// configuration file ("oconf.bar") goes into the data folder with them.
#include "vntools/SampleMenus.h"

#include <string>
#include <vector>

namespace vntools::sample {

// The login screen's parts (stage pixels).
inline constexpr int kLoginNameField[4] = {400, 190, 740, 250};
inline constexpr int kLoginPasswordField[4] = {400, 290, 740, 350};
inline constexpr int kLoginButton[4] = {330, 400, 630, 470};
// The start screen's "Online" button.
inline constexpr int kOnlineButton[4] = {330, 420, 630, 490};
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
// The friends screen's name field and "Add".
inline constexpr int kFriendNameField[4] = {220, 400, 540, 460};
inline constexpr int kAddFriendButton[4] = {560, 400, 740, 460};

std::vector<MenuScreen> OnlineMenuScreens();
// "Online" on the multiplayer start screen (its script is this screen's).
void AddOnlineEntry(MenuScreen& start);
// "oconf.bar" in the data folder: the game's id with the service and the lobby's parameters.
bool WriteOnlineConfig(std::string const& folder, std::string* error);

} // namespace vntools::sample
