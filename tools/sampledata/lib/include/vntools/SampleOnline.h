#pragma once
// The sample's online screens, in the multiplayer menus' movie: the start screen's "Online"
// leads to the login ("menu_multiplayeronlinelogin": the name and password fields, typed on
// the text-entry screen "keyboard", and "Log in"); once the game reports the login done
// ("connectionStatus" 1) the profile ("menu_multiplayerUserProfile": the player's name, rank,
// credits, players online, messages and the news, from the game's hub infos). The online
// service's configuration file ("oconf.bar") goes into the data folder with them.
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

std::vector<MenuScreen> OnlineMenuScreens();
// "oconf.bar" in the data folder: the game's id with the service and the lobby's parameters.
bool WriteOnlineConfig(std::string const& folder, std::string* error);

} // namespace vntools::sample
