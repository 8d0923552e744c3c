// The menus' key handling: every key goes to the current menu's clip ("processKeyDown",
// "processKeyUp"); a released back key presses the current menu's way back, and the menu key
// returns from the in-game menu to the game. With no menu open either key pauses the level.
#include "App/Application.h"

#include "App/GameplayState.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"

#include "vnf/events/CoreEvent.h"
#include "vnf/input/InputManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Null when there is no gameplay state, when it is not a Gameplay, or when GetHud gives none, so
// callers test the result.
GameplayHud* LevelHud()
{
    auto* gameplay = dynamic_cast<Gameplay*>(GameplayState::s_instance);
    return gameplay ? gameplay->GetHud() : nullptr;
}

void PauseLevel()
{
    if (GameplayHud* hud = LevelHud())
        hud->Pause(true, true);
}

// Compares only the prefix's length; a name shorter than the prefix fails at its terminator.
bool StartsWith(char const* name, char const* prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Exact and case-sensitive: "menu_confirmBox" is in the list below, while "menu_ConfirmBox" misses
// it and gets its own case in BackButton.
bool IsOneOf(char const* name, char const* const* names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0)
            return true;
    return false;
}

// Screens whose back key is their "btn_back", followed by the menu key.
constexpr char const* kBackButtonScreens[] = {
    "menu_Difficulty", "menu_option", "menu_infos", "menu_credit", "menu_multiplayeronlinelogin",
    "menu_multiplayerlocal", "menu_multiplayerSignCreator", "menu_multiplayerUserProfile",
    "menu_detailedStats", "menu_addFunds", "menu_challengesType", "menu_multiplayerChallenges",
    "menu_multiplayerChallengesInfos", "menu_multiplayeronlineretrieve", "menu_multiplayerleaderboard",
    "menu_preferedPlaylist", "menu_weaponsSelector", "menu_matchHistory", "menu_matchLobby",
    "menu_militarySupport", "menu_multiplayerJoin", "menu_multiplayerhostlevelselect",
    "menu_multiplayersettings", "menu_debug", "SOUNDS", "menu_help", "menu_help_xperia", "menu_advanced",
    "menu_controls", "menu_gyroscope", "menu_gyroscope_calibration", "menu_language", "menu_IGM_Debug",
    "menu_IGM_Help", "menu_IGM_Controls", "menu_IGM_Gyroscope", "menu_IGM_Advanced", "menu_confirmBox",
    "menu_selectLevelTest", "menu_multiplayerstart"};

// These press "btn_cancel" while "billing_popUp" shows and "btn_back" otherwise, and the menu key
// does not follow.
constexpr char const* kSignScreens[] = {"menu_multiplayerSign", "menu_multiplayerAvatars", "menu_multiplayerSignBG",
                                        "menu_multiplayerSignSounds"};

// In-game menus whose menu key does not return to the game.
constexpr char const* kInGameSubMenus[] = {"menu_IGM_Options", "menu_IGM_Help", "menu_IGM_Controls",
                                           "menu_IGM_Advanced", "menu_IGM_Gyroscope"};

// A clip that is not found counts as not shown, so callers fall through to the screen's ordinary
// button.
bool IsShown(vecta::RuzoDA& root, vecta::CharacterHandle const& under, char const* name)
{
    vecta::CharacterHandle const clip = root.find(name, under);
    return clip.isValid() && clip.isVisible();
}

// The back event to the named button under the clip; nothing when there is none.
void PressButton(vecta::RuzoDA& root, vecta::CharacterHandle const& under, char const* name)
{
    vecta::CharacterHandle const button = root.find(name, under);
    if (button.isValid())
        root.sendEventBack(button, 0);
}

// The button the back key presses on the screen (null for none), and whether the menu key
// follows.
char const* BackButton(vecta::RuzoDA& root, vecta::CharacterHandle const& clip, char const* name, bool& thenMenuKey)
{
    // Cleared first, so that each return below that does not set it leaves the menu key out.
    thenMenuKey = false;
    if (StartsWith(name, "menu_touchscree"))
        return nullptr;
    // For "menu_IGM_Debug" the caller presses "btn_back" and then sends "GoBackToGame";
    // "menu_IGM_Help" stops at "btn_back", because it is also in kInGameSubMenus. For names
    // without the "menu_IGM" prefix the menu key that follows does nothing more.
    if (IsOneOf(name, kBackButtonScreens, std::size(kBackButtonScreens))) {
        thenMenuKey = true;
        return "btn_back";
    }
    // An enabled "btn_no" takes the back key first; when it is missing or disabled, "btn_back"
    // does.
    if (std::strcmp(name, "menu_campaign") == 0) {
        thenMenuKey = true;
        vecta::CharacterHandle const no = root.find("btn_no", clip);
        return no.isValid() && no.isEnabled() ? "btn_no" : "btn_back";
    }
    if (std::strcmp(name, "menu_IGM_Options") == 0) {
        GameplayHud* hud = LevelHud();
        return hud && hud->IsCustomMode() ? "btn_accepted" : "btn_back";
    }
    // The box's own "commandToExecute" decides: "QuitToMenu" is confirmed with "btn_yes", any
    // other string is declined with "btn_no", and a value that is not a string presses nothing.
    if (std::strcmp(name, "menu_ConfirmBox") == 0) {
        vecta::ASValue const command = ClipMember::Get(clip, "commandToExecute");
        if (!command.isString())
            return nullptr;
        return std::strcmp(command.toCStr(), "QuitToMenu") == 0 ? "btn_yes" : "btn_no";
    }
    if (std::strcmp(name, "menu_IGM") == 0 || std::strcmp(name, "menu_fail") == 0)
        return "btn_quit";
    if (std::strcmp(name, "menu_LOADING") == 0 || std::strcmp(name, "menu_csbars") == 0)
        return nullptr;
    if (std::strcmp(name, "menu_StartMenu") == 0)
        return IsShown(root, clip, "confirmationBoxQuit") ? "btn_no" : "btn_back";
    if (IsOneOf(name, kSignScreens, std::size(kSignScreens)))
        return IsShown(root, clip, "billing_popUp") ? "btn_cancel" : "btn_back";
    // With the panel visible the result is null, which sends OnMenuKey on to ArmoryPanelBack;
    // otherwise the button is sought under the screen's clip itself.
    if (std::strcmp(name, "menu_multiArmory") == 0) {
        vecta::CharacterHandle const panel = root.find("armory_panel", clip);
        if (panel.isValid() && panel.isVisible())
            return nullptr; // pressed by the caller under the panel
        return IsShown(root, clip, "billing_popUp") ? "btn_cancel" : "btn_back";
    }
    // A screen not named above has no button to press, but the menu key still follows, so an
    // unlisted "menu_IGM..." screen returns to the game.
    thenMenuKey = true;
    return nullptr;
}

// Works from the inside out: an open "billing_popUp" within the panel is cancelled first, and only
// without one does the panel's own "btn_back" get the event.
void ArmoryPanelBack(vecta::RuzoDA& root, vecta::CharacterHandle const& clip)
{
    vecta::CharacterHandle const panel = root.find("armory_panel", clip);
    if (!panel.isValid() || !panel.isVisible())
        return;
    vecta::CharacterHandle const popUp = root.find("billing_popUp", panel);
    if (popUp.isValid() && popUp.isVisible())
        PressButton(root, popUp, "btn_cancel");
    else
        PressButton(root, panel, "btn_back");
}

} // namespace

// A key press is only passed on to the clip; the back and menu keys act on release. Any event type
// other than IET_KEY_PRESSED takes the release path. Without a menu manager, a current movie or
// its root, the key is dropped and not even the pause happens.
void Application::OnMenuKey(vnf::KeyboardEvent const& key)
{
    MenuManager* menus = MenuManager::s_instance;
    MenuManager::MenuInfo* info = menus ? menus->GetMenuInfo(MenuManager::kCurrentMovie) : nullptr;
    vecta::RuzoDA* root = info ? info->m_zirazuZI.get() : nullptr;
    if (!root)
        return;
    vecta::RuzoDA::State* state = root->getCurrentState();
    // No state means no menu is open; menu then stays null and clip invalid, which the calls into
    // the clip check for.
    MenuBase* menu = state ? menus->GetMenuByName(state->getName().c_str(), MenuManager::kAllMovies) : nullptr;
    vecta::CharacterHandle const clip = menu ? menu->getCharacter() : vecta::CharacterHandle();
    vecta::ASValue code;
    code.setDouble(key.keyCode);
    if (key.type == vnf::IET_KEY_PRESSED) {
        if (clip.isValid())
            ClipMember::Invoke(clip, "processKeyDown", &code, 1);
        return;
    }
    // A copy: the button pressed below may change the stack.
    std::string const current = state ? state->getName().c_str() : "";
    char const* const name = current.c_str();
    std::printf("menuName = %s\n", name);
    bool menuKey = key.keyCode == vnf::InputManager::kKeyMenu;
    if (key.keyCode == vnf::InputManager::kKeyBack) {
        // The menu key flag is left alone here, so a back key with no menu open pauses once and
        // not again below.
        if (!state) {
            PauseLevel();
        } else {
            bool thenMenuKey = false;
            if (char const* button = BackButton(*root, clip, name, thenMenuKey))
                PressButton(*root, clip, button);
            else if (std::strcmp(name, "menu_multiArmory") == 0)
                ArmoryPanelBack(*root, clip);
            // Replaces the flag taken from the key code: after a back key, BackButton alone
            // decides whether the menu key's action follows.
            menuKey = thenMenuKey;
        }
    }
    // Reached by the menu key itself or by a back key that asked for it. The name is the one
    // copied before the button press, so the test concerns the screen the key was meant for, not
    // one the press may have opened.
    if (menuKey) {
        if (!state)
            PauseLevel();
        else if (StartsWith(name, "menu_IGM") && !IsOneOf(name, kInGameSubMenus, std::size(kInGameSubMenus)))
            root->onFSCommand("GoBackToGame", "");
    }
    // The clip was looked up before the button press, so the key-up goes to the menu that was
    // current when the event arrived, provided its handle is valid.
    if (clip.isValid())
        ClipMember::Invoke(clip, "processKeyUp", &code, 1);
}
