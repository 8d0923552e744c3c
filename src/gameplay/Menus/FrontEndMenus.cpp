/*
 * Keeps two values, the movie wanted and the movie shown. GoToMPMenu and GoToMainMenu change only
 * the first; Update sees the difference and calls SwitchMenu, which loads the movie, registers
 * natives and screens and pushes a first screen. FocusGain picks the movie from the environment's
 * return mode, switches at once and stacks further screens on it, while FocusLost unloads it and
 * sets both values back to the main movie. Screens are reached by name through the shared
 * MenuManager, and a request that must outlast a switch, such as the online store, is kept in its
 * MenuEnvironment.
 */
#include "Menus/FrontEndMenus.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuKeyboard.h"
#include "Menus/MenuManager.h"
#include "Menus/MenuSounds.h"
#include "Natives/NativeTable.h"

#include "Data/GameSettings.h"
#include "Data/Language.h"
#include "Data/StringMgr.h"

#include "vecta/Library.h"
#include "vecta/text/EditTextCharacter.h"

#include <algorithm>
#include <cmath>
#include <string>

FrontEndMenus* FrontEndMenus::s_instance = nullptr;

namespace {

MenuManager* Manager()
{
    return MenuManager::s_instance;
}

// LANGUAGE_COUNT stands for no language chosen yet; missing settings count as the same.
int ChosenLanguage(MenuEnvironment& env)
{
    GameSettings* settings = env.GetSettings();
    return settings ? settings->m_language : LANGUAGE_COUNT;
}

} // namespace

FrontEndMenus::FrontEndMenus(int mainMovieId, int multiplayerMovieId)
    : m_mainMovieId(mainMovieId), m_multiplayerMovieId(multiplayerMovieId)
{
    s_instance = this;
}

FrontEndMenus::~FrontEndMenus()
{
    // A newer instance may have taken the pointer over, and it must stay reachable.
    if (s_instance == this)
        s_instance = nullptr;
}

bool FrontEndMenus::HavePopped() const
{
    return !Manager() || !Manager()->HasVisibleMenu(MenuManager::kAllMovies);
}

// Uses the manager unchecked, as StackUnder does: the public methods that lead here return early
// when there is none.
void FrontEndMenus::PushByName(char const* name)
{
    Manager()->PushMenuByName(name);
}

void FrontEndMenus::LoadMultiplayerSettings()
{
    if (MenuBase* start = Manager()->GetMenuByName("menu_multiplayerstart", MenuManager::kAllMovies))
        start->onFSCommand("MPLoadSettings", "");
}

void FrontEndMenus::LeadToOnlineLogin()
{
    MenuManager& mm = *Manager();
    LoadMultiplayerSettings();
    mm.SetGlobalVariable("_typeConnection", vecta::ASValue("online"), MenuManager::kCurrentMovie);
    mm.SetGlobalVariable("_typeCommunication", vecta::ASValue("vnlive"), MenuManager::kCurrentMovie);
    // Hide the screen on top before StackUnder, which hides only the screen it adds.
    if (MenuBase* bottom = mm.GetMenuStackTop(MenuManager::kCurrentMovie))
        bottom->Hide();
    StackUnder("menu_multiplayerstart");
    PushByName("menu_multiplayeronlinelogin");
}

void FrontEndMenus::GoToOnlineStore()
{
    MenuManager* mm = Manager();
    if (!mm)
        return;
    MenuEnvironment& env = mm->GetEnvironment();
    // Set before the branch because the request has to survive until Update has switched movies,
    // where it leads to LeadToOnlineLogin.
    env.SetGotoOnlineStore(true);
    if (m_shownMovie != kMultiplayerMovie || m_wantedMovie != kMultiplayerMovie) {
        // The switch at the next update completes the way.
        GoToMPMenu();
        return;
    }
    if (env.IsOnline())
        return;
    vecta::RuzoDA* player = mm->GetRoot(MenuManager::kCurrentMovie);
    if (!player)
        return;
    MenuBase* start = mm->GetMenuByName("menu_multiplayerstart", MenuManager::kAllMovies);
    // Unwinds the stack until it is empty or holds the start screen alone: with two screens above
    // the start screen, two rounds run. Each menu is made invisible before it is taken off; a
    // state that is no MenuBase is just taken off.
    while (player->getStackSize() > 0 && !(player->getStackSize() == 1 && player->getCurrentState() == start)) {
        if (auto* top = dynamic_cast<MenuBase*>(player->getCurrentState()))
            top->SetVisible(false);
        player->unstackState();
    }
    if (MenuBase* bottom = mm->GetMenuStackTop(MenuManager::kCurrentMovie))
        bottom->Hide();
    StackUnder("menu_multiplayerstart");
    PushByName("menu_multiplayeronlinelogin");
}

void FrontEndMenus::StackUnder(char const* name)
{
    MenuManager& mm = *Manager();
    vecta::RuzoDA* player = mm.GetRoot(MenuManager::kCurrentMovie);
    MenuBase* menu = mm.GetMenuByName(name, MenuManager::kAllMovies);
    if (!player || !menu)
        return;
    menu->SetVisible(false);
    menu->Hide();
    // Goes to the player directly instead of through PushMenuByName, so the screen lies in the
    // stack, already hidden, for the next push to cover.
    player->stackState(menu);
}

void FrontEndMenus::FocusGain()
{
    MenuManager* mm = Manager();
    if (!mm)
        return;
    MenuEnvironment& env = mm->GetEnvironment();
    env.EndNetCommunication();
    // Both values are read before the switch, as they choose the movie here and the screens
    // further down.
    int const mode = env.GetMultiplayerReturnMode();
    bool const autoStart = env.IsAutoStartGame();
    if (mode != 0 || autoStart)
        GoToMPMenu();
    else
        GoToMainMenu();
    // Switches now instead of at the next update, because the code below needs the new movie's
    // stack and globals. SwitchMenu also reads m_firstFocus, so that flag may be cleared only
    // afterwards.
    SwitchMenu();
    mm->SetGlobalVariable("isGyroAvailable", vecta::ASValue(env.HasGyroscope()), MenuManager::kCurrentMovie);
    m_firstFocus = false;
    m_gyroReferenceTaken = false;

    // The multiplayer movie was just loaded: its one screen is the bottom of the stack.
    auto hideBottom = [&] {
        vecta::RuzoDA* player = mm->GetRoot(MenuManager::kCurrentMovie);
        if (player && player->getStackSize() == 1)
            mm->GetMenuStackTop(MenuManager::kCurrentMovie)->Hide();
    };
    // An automatic start wins over the return mode: with mode 3 and autoStart set, the player
    // still lands on the online login.
    if (mode == 1 || autoStart) {
        LoadMultiplayerSettings();
        hideBottom();
        StackUnder("menu_multiplayerstart");
        PushByName("menu_multiplayeronlinelogin");
    } else if (mode == 2 || mode == 3) {
        LoadMultiplayerSettings();
        mm->SetGlobalVariable("_typeConnection", vecta::ASValue("local"), MenuManager::kCurrentMovie);
        mm->SetGlobalVariable("_typeCommunication", vecta::ASValue("wifi"), MenuManager::kCurrentMovie);
        hideBottom();
        StackUnder("menu_multiplayerstart");
        char const* push = "menu_multiplayerlocal";
        // Mode 3 goes one screen deeper: the local screen is stacked hidden and the join screen
        // pushed over it, so the local screen lies beneath.
        if (mode == 3) {
            StackUnder("menu_multiplayerlocal");
            push = "menu_multiplayerJoin";
        }
        PushByName(push);
        env.SetMultiplayerReturnMode(0);
    } else if (env.IsCampaignFinished()) {
        PushByName("menu_Logo");
        mm->PlayAnim("menu_Background", "GoFullScreen", MenuManager::kAllMovies);
        PushByName("menu_credit");
    }
    m_3DEnabled = false;
    m_postEffectEnabled = false;
    m_hasFocus = true;
    env.ClearPendingWorld();
}

void FrontEndMenus::AddScreens(bool withMusicPlayer)
{
    MenuManager* mm = Manager();
    auto add = [mm](MenuBase* screen) {
        mm->RegisterMenu(screen, MenuManager::kAllMovies);
        // A movie without the screen's clip: nobody would own it.
        if (!screen->IsRegistered())
            delete screen;
    };
    if (withMusicPlayer)
        add(new MenuSounds);
    add(new MenuKeyboard);
    if (vecta::RuzoDA* player = mm->GetRoot(MenuManager::kCurrentMovie))
        player->update(0, false);
}

void FrontEndMenus::SwitchMenu()
{
    MenuManager* mm = Manager();
    if (!mm)
        return;
    MenuEnvironment& env = mm->GetEnvironment();
    // After the load: a load that unloads the movies before it (those of a level just left)
    // restarts the Flash player, which forgets every native registered until then.
    auto loaded = [&](int id) {
        RegisterNatives(m_wantedMovie == kMainMovie ? kNativeSetMainMenu : kNativeSetMultiplayer);
        return id;
    };
    if (m_wantedMovie == kMainMovie) {
        m_mainMovieId = loaded(mm->LoadSWF(m_mainMovieId, true, true, true));
        AddScreens(true);
        // The logo shows only on the first focus with nothing to return to, and the language
        // screen covers it while no language is chosen. All other ways into the main movie go
        // straight to the start menu.
        if (m_firstFocus && !env.IsAutoStartGame() && env.GetMultiplayerReturnMode() == 0) {
            PushByName("menu_Logo");
            if (ChosenLanguage(env) == LANGUAGE_COUNT)
                PushByName("menu_languageInit");
        } else {
            if (MenuBase* background = mm->GetMenuByName("menu_Background", MenuManager::kAllMovies))
                background->Show();
            PushByName("menu_StartMenu");
        }
    } else {
        m_multiplayerMovieId = loaded(mm->LoadSWF(m_multiplayerMovieId, true, true, true));
        AddScreens(false);
        if (MenuBase* background = mm->GetMenuByName("menu_multiBg", MenuManager::kAllMovies))
            background->Show();
        PushByName("menu_multiplayerstart");
    }
    if (ChosenLanguage(env) != LANGUAGE_COUNT)
        OnLanguageChanged();
    int const w = env.GetViewportWidth();
    int const h = env.GetViewportHeight();
    // Tests for a 4:3 screen with a small tolerance: 1024 by 768 passes, 1024 by 600 gives about
    // 1.707 and fails. The height test avoids a division by zero.
    bool const standard = h > 0 && std::fabs(static_cast<float>(w) / static_cast<float>(h) - 1.3333334f) <= 0.005f;
    mm->SetGlobalVariable("isStandardRatio", vecta::ASValue(standard), MenuManager::kCurrentMovie);
    // Set last; from here on Update sees no difference and does not load again.
    m_shownMovie = m_wantedMovie;
}

void FrontEndMenus::Update(int ms)
{
    MenuManager* mm = Manager();
    if (!mm)
        return;
    MenuEnvironment& env = mm->GetEnvironment();
    if (m_wantedMovie != m_shownMovie) {
        SwitchMenu();
        // On the way to buying credits the player lands on the online login, the start screen
        // under it; the login's completion uses the request up, any other switch drops it.
        if (env.IsGotoOnlineStore() && m_shownMovie == kMultiplayerMovie)
            LeadToOnlineLogin();
        else
            env.SetGotoOnlineStore(false);
    }
    if (mm->HasVisibleMenu(MenuManager::kAllMovies)) {
        mm->Update(ms);
        env.PlayMenuMusic();
    }
    if (!m_gyroReferenceTaken && env.HasGyroscope()) {
        env.TakeGyroscopeReference();
        m_gyroReferenceTaken = true;
    }
    vecta::RuzoDA* player = mm->GetRoot(MenuManager::kCurrentMovie);
    if (m_shownMovie == kMultiplayerMovie && player && player->getStackSize() > 1) {
        // The timer runs only while a screen lies above the bottom one. It starts at 0, so the
        // first such update with time passed checks at once; after that, steps of 16 ms bring the
        // next check after 313 updates.
        m_wifiCheckTimer -= ms;
        if (m_wifiCheckTimer < 0) {
            m_wifiCheckTimer = kWifiCheckInterval;
            MenuBase* box = mm->GetMenuByName("menu_multiplayererrormessagebox", MenuManager::kAllMovies);
            // A box already on top is not pushed a second time while Wi-Fi stays off.
            if (box && player->getCurrentState() != box && !env.IsWifiEnabled()) {
                mm->PushMenu(box, MenuManager::kAllMovies);
                box->DisplayError(-985);
            }
        }
    }
}

void FrontEndMenus::FocusLost()
{
    if (MenuManager* mm = Manager())
        mm->UnloadSWF();
    // With both values equal no switch is pending, so Update loads nothing until a screen asks for
    // the other movie or FocusGain runs.
    m_shownMovie = m_wantedMovie = kMainMovie;
    m_3DEnabled = false;
    m_postEffectEnabled = false;
    m_hasFocus = false;
}

void FrontEndMenus::OnLanguageChanged()
{
    MenuManager* mm = Manager();
    if (!mm)
        return;
    mm->ProcessLocalization();
    StringMgr* strings = mm->GetEnvironment().GetStrings();
    int const language = strings ? strings->getCurrentLanguage() : LANGUAGE_EN;
    // Tests the wanted movie, not the shown one, because SwitchMenu calls this before it updates
    // m_shownMovie.
    if (m_wantedMovie == kMainMovie) {
        // The glyphs of the old language go; the new texts fill the textures again.
        vecta::clearGlyphTextureCaches(nullptr);
        mm->SetGlobalVariable("isKorean", vecta::ASValue(language == LANGUAGE_KO), MenuManager::kCurrentMovie);
    }
    vecta::g_disableEffectsOnText =
        language == LANGUAGE_JP || language == LANGUAGE_KO || language == LANGUAGE_CN || language == LANGUAGE_RU;
}

bool FrontEndMenus::FindAndReplaceText(MenuBase* menu, char const* const* tokens, char const* const* replacements,
                                       int count)
{
    MenuManager* mm = Manager();
    vecta::RuzoDA* player = mm ? mm->GetRoot(MenuManager::kCurrentMovie) : nullptr;
    if (!menu || !player)
        return false;
    vecta::array<vecta::CharacterHandle> characters;
    player->findCharacters(characters, menu->getCharacter(), nullptr, 0);
    bool replaced = false;
    for (vecta::CharacterHandle& c : characters) {
        if (ClipMember::Get(c, "ID").isUndefined())
            continue;
        for (int j = 0; j < count; ++j) {
            // The text is read again for each token, so a later token can also match inside an
            // earlier replacement.
            std::string text = c.getText().c_str();
            std::size_t const at = text.find(tokens[j]);
            if (at == std::string::npos)
                continue;
            // Two characters are cut whatever the token's length, or fewer at the end of the text.
            // With token "%A" and replacement "X", "Press %A now" matches at 6 and becomes "Press
            // X now".
            std::size_t const skip = std::min<std::size_t>(2, text.size() - at);
            text = text.substr(0, at) + replacements[j] + text.substr(at + skip);
            c.setHtml(text.c_str());
            replaced = true;
        }
    }
    return replaced;
}
