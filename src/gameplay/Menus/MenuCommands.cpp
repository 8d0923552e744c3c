/*
 * Carries out the commands that movies send by name: stack navigation, settings, starting and
 * leaving games, and values the movies ask for. Dispatch is the way in: it hands names starting
 * with "MP" to the screen and looks up the rest in a table, where entries without an action fall
 * back on the option commands. It checks that the manager and the screen's owner exist before
 * running an action, and the actions rely on that. The parsers at the end turn movie arguments
 * into numbers, with -1 for text they do not recognise.
 */
#include "Menus/MenuCommands.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuCommandTable.h"
#include "Menus/MenuManager.h"
#include "Menus/MenuOptionCommands.h"

#include "Data/GameSettings.h"

#include "vecta/core/Log.h"

#include <cstdio>
#include <cstring>

namespace MenuCommands {
namespace {

using Action = MenuCommandAction;

// Invalid on an empty stack, which PlayTransition accepts as no screen having left.
vecta::CharacterHandle TopClip(vecta::RuzoDA& player)
{
    vecta::RuzoDA::State* top = player.getCurrentState();
    return top ? top->getCharacter() : vecta::CharacterHandle();
}

void PushMenu(MenuBase&, char const* argument)
{
    // The online error box stays on top until the player answers it.
    if (MenuCommandEnv().IsOnlineErrorShowing())
        return;
    // The status bar is updated after the push, once the new screen is in place.
    MenuManager::s_instance->PushMenuByName(argument);
    MenuCommandEnv().UpdateHudStatusBar();
}

void PopMenu(MenuBase& menu, char const*)
{
    MenuBase::PopWithTransition(*menu.getOwner());
}

// The screen on top is remembered before the pops, so that it alone plays the hide animation;
// those between it and the target go without one. An unknown target pops nothing, and the top
// screen is then sent to its hide label and straight on to its show label.
void PopAllAbove(MenuBase& menu, char const* argument)
{
    vecta::RuzoDA& player = *menu.getOwner();
    vecta::RuzoDA::State* target = player.getState(argument);
    vecta::CharacterHandle left = TopClip(player);
    if (target) {
        // The size test leaves the bottom screen in place even if the target is not on the stack.
        while (player.getStackSize() > 1 && player.getCurrentState() != target)
            player.popMenu();
    }
    MenuBase::PlayTransition(player, left);
}

void PopAllMenu(MenuBase& menu, char const*)
{
    menu.getOwner()->popAll();
}

void SwitchMenu(MenuBase& menu, char const* argument)
{
    menu.getOwner()->switchMenu(argument);
}

// An unrecognised name loads nothing, but the change is still announced.
void ChangeLanguage(MenuBase&, char const* argument)
{
    int const language = LanguageOf(argument);
    if (language >= 0)
        MenuCommandEnv().LoadLanguage(language);
    MenuCommandEnv().OnLanguageChanged();
}

// Only the exact text "0" turns it off; an empty argument turns it on.
void Enable3D(MenuBase&, char const* argument)
{
    MenuCommandEnv().Set3DEnabled(std::strcmp(argument, "0") != 0);
}

void SetFocus(MenuBase& menu, char const* argument)
{
    vecta::RuzoDA& player = *menu.getOwner();
    player.setFocus(player.find(argument, vecta::CharacterHandle()), 0);
}

// Unknown names are ignored, and the present difficulty stays.
void SetDifficulty(MenuBase&, char const* argument)
{
    int const difficulty = DifficultyOf(argument);
    if (GameSettings* settings = MenuCommandEnv().GetSettings(); settings && difficulty >= 0)
        settings->SetDifficulty(difficulty);
}

void HideBackground()
{
    if (MenuBase* background = MenuManager::s_instance->GetMenuByName("menu_Background", MenuManager::kAllMovies))
        background->Hide();
}

// "Continue" loads the saved level and checkpoint, "NewGame" starts at level 0. With another
// argument no world is chosen, yet the menus are still popped and the background hidden.
void StartGame(MenuBase& menu, char const* argument)
{
    menu.getOwner()->popAll();
    GameSettings* settings = MenuCommandEnv().GetSettings();
    if (settings && std::strcmp(argument, "Continue") == 0)
        MenuCommandEnv().SetWorldToLoad(settings->m_savedLevel, settings->m_savedCheckpoint, true);
    else if (std::strcmp(argument, "NewGame") == 0)
        MenuCommandEnv().SetWorldToLoad(0, 0, false);
    HideBackground();
}

void LoadLevel(MenuBase& menu, char const* argument)
{
    // Parsed before the stack is emptied, so a bad argument cannot leave the player without a
    // menu.
    int const chapter = ChapterOfLevelArgument(argument);
    // Without a level number nothing is loaded and the menus stay.
    if (chapter < 0) {
        vecta::logError("LoadLevel %s names no level\n", argument);
        return;
    }
    menu.getOwner()->popAll();
    MenuCommandEnv().SetWorldToLoad(chapter, 0, false);
    HideBackground();
}

void SetStartDisplay(MenuBase& menu, char const*)
{
    GameSettings* settings = MenuCommandEnv().GetSettings();
    // A value of -1 in either field means that there is no saved game to continue.
    bool const canContinue = settings && settings->m_savedLevel != -1 && settings->m_savedCheckpoint != -1;
    ClipMember::Set(menu.getCharacter(), "previousContext", vecta::ASValue(canContinue));
}

// Answers only movies that already declare "lastLevelUnlocked" as a number. Levels count from 0:
// with everything unlocked and 12 levels, the value is 11.
void SetLevelSelectDisplay(MenuBase& menu, char const*)
{
    GameSettings* settings = MenuCommandEnv().GetSettings();
    double current = 0;
    if (!settings || !ClipMember::GetNumber(menu.getCharacter(), "lastLevelUnlocked", current))
        return;
    // A difficulty outside 0 to 3 is replaced by 0, which keeps the index into the progress array
    // in range.
    int const difficulty = settings->m_difficulty >= 0 && settings->m_difficulty < 4 ? settings->m_difficulty : 0;
    int const last = settings->m_unlockAll ? settings->GetLevelCount() - 1 : settings->m_progress[difficulty];
    ClipMember::Set(menu.getCharacter(), "lastLevelUnlocked", vecta::ASValue(last));
}

// Sets both the look and the input of the button, since the "disabled" label by itself would not
// stop it from being pressed.
void SetDifficultyDisplay(MenuBase& menu, char const*)
{
    GameSettings* settings = MenuCommandEnv().GetSettings();
    bool const unlocked = settings && settings->IsDifficultyLevelUnlocked(GameSettings::DIFFICULTY_INSANE);
    vecta::CharacterHandle extreme = menu.getOwner()->find("btn_extreme", menu.getCharacter());
    extreme.gotoAndPlay(unlocked ? "idle" : "disabled");
    extreme.setEnabled(unlocked);
}

// Closes the match first, if there is one, and then leaves for the menu. The score is sent before
// any disconnection. An online session is only marked for disconnection, so the online state can
// still be consulted below for the return mode and the match tracking.
void QuitToMenu(MenuBase&, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    if (env.HasMatch()) {
        env.SendOnlineScore();
        if (env.IsOnline()) {
            // Disconnected by the next menu update, after this command returns.
            MenuBase::s_needOnlineDisconnect = true;
        } else {
            env.SendDisconnect();
            env.EndNetCommunication();
        }
        env.SetMultiplayerReturnMode(QuitReturnMode(env.HasOnlineManager(), env.IsOnline(), env.IsMatchServer(),
                                                    env.HasLocalPlayerSpawned(), env.GetMultiplayerReturnMode()));
        // Leaving an online match that still runs after its first kill: an abandoned match.
        if (env.IsOnline() && env.GetMatchTimeRemaining() >= 0 && env.IsFirstKillOccured())
            env.TrackMatchEnd(false);
    }
    env.QuitToMenu();
}

// Without a match this advances the campaign. In a match the server starts the next one itself, a
// host that is not the server requests it, and other players cause nothing to happen.
void GoToNextLevel(MenuBase&, char const*)
{
    MenuEnvironment& env = MenuCommandEnv();
    if (!env.HasMatch())
        env.GoToNextLevel();
    else if (env.IsMatchServer())
        env.StartNextMatch();
    else if (env.IsMatchHost())
        env.RequestNextMatch();
}

void GoToVNLive(MenuBase& menu, char const*)
{
    MenuCommandEnv().StopAllSounds();
    MenuCommandEnv().OpenWebPortal();
    menu.getOwner()->resetFocus(0);
}

void GoToTwitter(MenuBase& menu, char const*)
{
    menu.getOwner()->resetFocus(0);
    MenuCommandEnv().OpenSocialPage();
}

void AndroidDbg(MenuBase&, char const* argument)
{
    // The movie's text is passed as an argument and not as the format, so percent signs in it are
    // printed as they are.
    vecta::logMsg(" F]-----> Flash Otput: { %s }\n", argument);
}

// Names without an action here are the options and HUD-layout commands (their own table) or
// are accepted and ignored (sounds, store links).
MenuCommandEntry const kCommands[] = {
    {"AndroidDBG", AndroidDbg},
    {"PushMenu", PushMenu},
    {"PopMenu", PopMenu},
    {"PopAllAbove", PopAllAbove},
    {"PopAllMenu", PopAllMenu},
    {"SwitchMenu", SwitchMenu},
    {"closeConnection", MenuEnvCommand<&MenuEnvironment::EndNetCommunication>},
    {"ChangeLanguage", ChangeLanguage},
    {"Enable3D", Enable3D},
    {"SetFocus", SetFocus},
    {"PlaySound", nullptr},
    {"LoopSound", nullptr},
    {"StopSound", nullptr},
    {"StopSounds", nullptr},
    {"ResetTouchScreen", MenuEnvCommand<&MenuEnvironment::ResetTouchScreen>},
    {"SetGyroscopicAvailable", nullptr},
    {"InitializeGyroscope", nullptr},
    {"SetDifficulty", SetDifficulty},
    {"StartGame", StartGame},
    {"LoadLevel", LoadLevel},
    {"SkipCutscene", MenuEnvCommand<&MenuEnvironment::SkipCutscene>},
    {"StartLevel", MenuEnvCommand<&MenuEnvironment::StartLevel>},
    {"ExitGame", nullptr},
    {"SetBtnImage", nullptr},
    {"SwitchControl", nullptr},
    {"CustomizeInterface", nullptr},
    {"ResetInterface", nullptr},
    {"InterfaceSaved", nullptr},
    {"ToggleInvertYAxis", nullptr},
    {"ToggleAutoAim", nullptr},
    {"ToggleAutoAimGrenade", nullptr},
    {"ToggleMuteKillSignAudio", nullptr},
    {"ToggleBlood", nullptr},
    {"ToggleRadar", nullptr},
    {"ToggleLeftHandedMode", nullptr},
    {"ToggleObjectiveArrow", nullptr},
    {"ToggleHitMark", nullptr},
    {"ToggleHints", nullptr},
    {"ToggleGyroscopicAiming", nullptr},
    {"ToogleCamRecenter", nullptr},
    {"GoToIGP", nullptr},
    {"GoToVNLive", GoToVNLive},
    {"GoToTwitter", GoToTwitter},
    {"SetAutoAimButton", nullptr},
    {"SetObjectiveArrowButton", nullptr},
    {"SetStartDisplay", SetStartDisplay},
    {"SetLevelSelectDisplay", SetLevelSelectDisplay},
    {"SetDifficultyDisplay", SetDifficultyDisplay},
    {"SetControlsDisplay", nullptr},
    {"SetGyroscopeDisplay", nullptr},
    {"StartGyroscopicCalibration", nullptr},
    {"ResetGyroscopicCalibration", nullptr},
    {"SetAdvancedDisplay", nullptr},
    {"SetSoundsDisplay", nullptr},
    {"AdjustMusicVolume", nullptr},
    {"AdjustSoundsVolume", nullptr},
    {"AdjustControlsSensitivity", nullptr},
    {"AdjustGyroSensitivity", nullptr},
    {"GoBackToGame", MenuEnvCommand<&MenuEnvironment::ResumeGame>},
    {"RestartCheckPoint", MenuEnvCommand<&MenuEnvironment::RestartCheckPoint>},
    {"RestartLevel", MenuEnvCommand<&MenuEnvironment::RestartLevel>},
    {"QuitToMenu", QuitToMenu},
    {"GoToNextLevel", GoToNextLevel},
    {"SetBloodButton", nullptr},
    {"SetAutoAimGrenadeButton", nullptr},
};

// The position is the language number given to LoadLanguage, so the order matters: "English" is 0
// and "Russian" is 9. LanguageOf repeats the length, which must change along with the list.
char const* const kLanguages[] = {"English", "French",   "German",    "Italian", "Spanish",
                                  "Japanese", "Korean", "Chinese", "Brazilian", "Russian"};
// The position is the difficulty number stored in the settings, from "Easy" at 0 to "Extreme" at
// 3. DifficultyOf repeats the length.
char const* const kDifficulties[] = {"Easy", "Normal", "Hard", "Extreme"};

// Keeps a pointer to the entries instead of a copy, so the array must live as long as the table.
MenuCommandTable const kTable(kCommands);

int IndexIn(char const* const* names, int count, char const* name)
{
    for (int i = 0; name && i < count; ++i) {
        if (std::strcmp(names[i], name) == 0)
            return i;
    }
    return -1;
}

} // namespace

int Count()
{
    return kTable.Count();
}

char const* Name(int index)
{
    return kTable.Name(index);
}

// Names starting with "MP" give -1 without a search, because Dispatch never looks them up in this
// table.
int IndexOf(char const* command)
{
    if (!command || std::strncmp(command, "MP", 2) == 0)
        return -1;
    return kTable.IndexOf(command);
}

// Multiplayer commands are passed on before the manager and owner are checked, so their handlers
// cannot count on either. Unknown names are dropped silently, as the result of Run is not used.
void Dispatch(MenuBase& menu, char const* command, char const* argument)
{
    if (!command)
        return;
    if (std::strncmp(command, "MP", 2) == 0) {
        menu.OnMultiplayerFSCommand(command, argument);
        return;
    }
    // The options and HUD-layout commands keep their actions in their own table.
    if (MenuManager::s_instance && menu.getOwner())
        kTable.Run(menu, command, argument, MenuOptionCommands::Find(command));
}

// Tested in order: an online session gives 1 whatever the other values are. Otherwise a player who
// is neither server nor spawned gives 3. In the remaining cases a current mode of 3 is kept and
// anything else becomes 2, so a spawned client with mode 1 gets 2.
int QuitReturnMode(bool onlineManager, bool online, bool server, bool spawned, int current)
{
    if (onlineManager && online)
        return 1;
    if (!server && !spawned)
        return 3;
    return current == 3 ? 3 : 2;
}

int LanguageOf(char const* name)
{
    return IndexIn(kLanguages, 10, name);
}

int DifficultyOf(char const* name)
{
    return IndexIn(kDifficulties, 4, name);
}

// Reads the first run of digits and subtracts one, as arguments count levels from 1: "Level3"
// gives 2. Text after that run is ignored. An argument without digits gives -1, and so does the
// number 0.
int ChapterOfLevelArgument(char const* argument)
{
    char const* p = argument;
    while (p && *p && (*p < '0' || *p > '9'))
        ++p;
    if (!p || !*p)
        return -1;
    long n = 0;
    // Digits past nine no longer count: the number stays an int.
    for (; *p >= '0' && *p <= '9'; ++p) {
        // The largest value that still passes is 99999999, which grows to at most 999999999 and
        // fits an int. Later digits are read but dropped: "12345678901" counts as 123456789.
        if (n <= 99999999)
            n = n * 10 + (*p - '0');
    }
    return static_cast<int>(n) - 1;
}

} // namespace MenuCommands
