/*
 * Carries the menus' questions and commands to the game's global objects: the application, the
 * gameplay state and its HUD, and the file, sound and online managers. Those objects come and go
 * while menus are up, so their pointers are fetched and tested on each call; when one is missing,
 * a query gives a neutral answer and a command does nothing. Several flow commands only leave a
 * request on the gameplay state and return. The object's own state is the wait for a new lobby
 * room: CreateLobby starts it, IsWaitingForLobby ends it once the room is entered, and
 * LeaveLobbyRoom abandons it.
 */
#include "App/AppMenuEnvironment.h"

#include "App/Application.h"
#include "App/GameplayState.h"
#include "App/LoadingState.h"
#include "Characters/Character.h"
#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "Data/GameSettings.h"
#include "Hud/Hud.h"
#include "Hud/Input/TouchScreenWin32.h"
#include "Menus/FrontEndMenus.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Lobby/LobbyManager.h"
#include "Hud/Input/GyroscopeBase.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Sound/SoundManager.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

#include <online/lobby/CLobbyParameterAndQuery.h>
#include <online/OnlineClock.h>
#include <online/lobby/VNQuorixMPLobby.h>
#include <online/OnlineCodes.h>
#include <online/service/VNQuorixSereverConfig.h>

#include <cstring>

#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace {

Application* App()
{
    return Application::s_instance;
}

QuorixManager* Online()
{
    return QuorixManager::Singleton;
}

// The running level's game HUD, or null.
Hud* GameHud()
{
    // A cast of null yields null, so one test covers both no gameplay state and a state that is
    // not a Gameplay. The second cast is needed because the level's HUD may be a GameplayHud of
    // another kind, without the layout editor.
    auto* gameplay = dynamic_cast<Gameplay*>(GameplayState::s_instance);
    return gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
}

LobbyManager* Lobby()
{
    return Online() ? Online()->RoomList() : nullptr;
}

// The account's texts hold at most 15 characters; longer input is cut.
void CopyName(char (&to)[QuorixManager::kNameSize], char const* from)
{
    // strncpy fills the rest of the array with zeros, so a shorter text leaves nothing of a longer
    // earlier one. A null source is stored as an empty text.
    std::strncpy(to, from ? from : "", sizeof to - 1);
    // strncpy writes no terminator when it cuts the text. A 20-character name keeps its first 15
    // characters and gets its zero here, at index 15.
    to[sizeof to - 1] = '\0';
}

// The size of what the driver draws into now.
lumora::core::dimension2d<int> TargetSize()
{
    // While the driver draws into a render target, its size is the answer, so the viewport can
    // change between two calls in one frame. Without a bound target the fixed screen constants are
    // used, not the application's current size.
    lumora::video::IVideoDriver* driver = App() ? App()->GetDriver() : nullptr;
    if (driver && driver->getCurrentRenderTarget())
        return driver->getCurrentRenderTarget()->getSize();
    return {Application::kScreenWidth, Application::kScreenHeight};
}

// Valid ids run from 0 to the number of mappings less one: with 10 mappings, 9 passes while 10 and
// -1 fail. Without a file manager no id is known.
bool KnownId(int id)
{
    return FileManager::s_mgr && id >= 0 && id < FileManager::s_mgr->_GetNumMappings();
}

} // namespace

char const* AppMenuEnvironment::GetResourcePath(int id)
{
    return App() && id >= 0 ? App()->GetResourcePath(id) : nullptr;
}

int AppMenuEnvironment::GetResourceId(char const* name)
{
    // The -1 given for a missing manager or name is refused by KnownId and by GetResourcePath, so
    // callers may pass the result straight on to the other resource calls.
    return FileManager::s_mgr && name ? FileManager::s_mgr->_GetId(name) : -1;
}

char const* AppMenuEnvironment::GetResourceName(int id)
{
    return KnownId(id) ? FileManager::s_mgr->_GetName(id) : nullptr;
}

// Succeeds only when the whole resource was read. An empty resource counts as a success and leaves
// the vector empty.
bool AppMenuEnvironment::ReadResource(int id, std::vector<char>& bytes)
{
    if (!KnownId(id))
        return false;
    ResStream stream(id);
    if (!stream.IsOpen())
        return false;
    int const size = stream.Size();
    if (size < 0)
        return false;
    // The vector is resized before the read, so after a short read it has the full size but not
    // the full contents. Callers must not use it when the result is false.
    bytes.resize(static_cast<std::size_t>(size));
    return size == 0 || stream.Read(bytes.data(), size) == size;
}

lumora::video::IVideoDriver* AppMenuEnvironment::GetVideoDriver()
{
    return App() ? App()->GetDriver() : nullptr;
}

bool AppMenuEnvironment::IsNullDriver()
{
    // No application means nothing to draw with, so the menus are told the same as with a null
    // driver.
    return !App() || App()->IsNullDriver();
}

int AppMenuEnvironment::GetDriverScreenWidth()
{
    return App() ? App()->GetScreenWidth() : Application::kScreenWidth;
}

int AppMenuEnvironment::GetDriverScreenHeight()
{
    return App() ? App()->GetScreenHeight() : Application::kScreenHeight;
}

int AppMenuEnvironment::GetViewportWidth()
{
    return TargetSize().Width;
}

int AppMenuEnvironment::GetViewportHeight()
{
    return TargetSize().Height;
}

int AppMenuEnvironment::GetScreenWidth()
{
    return App() ? App()->GetScreenWidth() : Application::kScreenWidth;
}

int AppMenuEnvironment::GetScreenHeight()
{
    return App() ? App()->GetScreenHeight() : Application::kScreenHeight;
}

float AppMenuEnvironment::GetScaleX()
{
    return App() ? App()->GetScreenScaleX() : 1.0f;
}

float AppMenuEnvironment::GetScaleY()
{
    return App() ? App()->GetScreenScaleY() : 1.0f;
}

void AppMenuEnvironment::GetTouches(std::vector<MenuTouch>& touches)
{
    // Cleared before the screen is looked up, so that without a touch screen the caller gets an
    // empty list and not the touches of its last call.
    touches.clear();
    TouchScreenWin32* screen = App() ? App()->GetTouchScreen() : nullptr;
    if (!screen)
        return;
    // Touches that are no longer active are copied too, with their flag; the caller has to tell
    // them apart.
    for (auto it = screen->GetTouchListBegin(); it != screen->GetTouchListEnd(); ++it)
        touches.push_back({it->second.position.X, it->second.position.Y, it->second.active});
}

void AppMenuEnvironment::ResetTouchScreen()
{
    if (App())
        App()->ResetTouchScreen();
}

StringMgr* AppMenuEnvironment::GetStrings()
{
    return App() ? App()->GetStringMgr() : nullptr;
}

GameSettings* AppMenuEnvironment::GetSettings()
{
    return GameSettings::GetInstance();
}

bool AppMenuEnvironment::LoadLanguage(int language)
{
    // The range is tested before the cast, so only 0 to LANGUAGE_COUNT - 1 becomes a TypeLanguage
    // and reaches the application.
    return App() && language >= 0 && language < LANGUAGE_COUNT && App()->LoadLanguage(static_cast<TypeLanguage>(language));
}

void AppMenuEnvironment::OnLanguageChanged()
{
    if (GameSettings* settings = GameSettings::GetInstance())
        settings->UpdateLanguageSetting();
    if (FrontEndMenus::s_instance)
        FrontEndMenus::s_instance->OnLanguageChanged();
}

void AppMenuEnvironment::EndNetCommunication()
{
    if (App())
        App()->EndNetCommunication();
}

void AppMenuEnvironment::SetWorldToLoad(int chapter, int section, bool fromCheckpoint)
{
    // Without a gameplay state the choice is dropped, not kept for a later one.
    if (GameplayState* gameplay = GameplayState::s_instance)
        gameplay->SetWorldToLoadWithChapterSection(chapter, section, fromCheckpoint);
}

void AppMenuEnvironment::Set3DEnabled(bool on)
{
    if (FrontEndMenus::s_instance)
        FrontEndMenus::s_instance->Set3DEnabled(on);
}

bool AppMenuEnvironment::IsAutoStartGame()
{
    return Application::s_autoStartGame;
}

bool AppMenuEnvironment::IsCampaignFinished()
{
    // The answer rests on the quit result that ClearPendingWorld clears, so it has to be asked for
    // before that call.
    return Gameplay::s_instance && Gameplay::s_instance->GetQuitResult() == Gameplay::kCampaignEnd;
}

void AppMenuEnvironment::ClearPendingWorld()
{
    if (Gameplay::s_instance)
        Gameplay::s_instance->ClearQuitResult();
}

bool AppMenuEnvironment::IsWifiEnabled()
{
    // Unlike most queries here, this one answers true when there is no application.
    return !App() || App()->IsWifiEnabled(false);
}

void AppMenuEnvironment::ResumeGame()
{
    if (GameplayHud* hud = Gameplay::s_instance ? Gameplay::s_instance->GetHud() : nullptr)
        hud->UnPause(true);
}

void AppMenuEnvironment::SkipCutscene()
{
    // The event is sent through Hud, not its base GameplayHud, hence the cast. It also takes the
    // null of a missing Gameplay, so both cases end in doing nothing.
    if (auto* hud = dynamic_cast<Hud*>(Gameplay::s_instance ? Gameplay::s_instance->GetHud() : nullptr))
        hud->SetEvent(31);
}

namespace {

// A quick-time event left running would be answered in the next attempt, and the player's
// actions and targets would carry over into it.
void EndQuickTimeEventAndResetPlayer()
{
    Gameplay* gameplay = Gameplay::s_instance;
    if (!gameplay)
        return;
    if (auto* hud = dynamic_cast<Hud*>(gameplay->GetHud()))
        hud->ClearQTE();
    if (World* world = gameplay->GetWorld()) {
        world->SetQteResult(-1);
        if (Character* player = Character::Cast(world->GetPlayer()))
            player->ResetAll();
    }
}

} // namespace

void AppMenuEnvironment::RestartCheckPoint()
{
    // Done while the current world still stands: the reload below is only a flag for the gameplay
    // state and does not happen inside this call.
    EndQuickTimeEventAndResetPlayer();
    if (GameplayState* gameplay = GameplayState::s_instance)
        gameplay->m_reloadCheckpointRequested = true;
    // Two of the level's sound events fade out over a second rather than stop with the reload.
    if (SoundManager* sounds = SoundManager::s_instance)
        for (int sound : {kCheckpointFadedSounds[0], kCheckpointFadedSounds[1]})
            sounds->Stop(sound, 1000);
}

void AppMenuEnvironment::RestartLevel()
{
    // Must come before the restart, which acts on the same Gameplay and world that this clean-up
    // reaches.
    EndQuickTimeEventAndResetPlayer();
    // The game's restart: the menus go with it, and a match restarts in place.
    if (Gameplay* gameplay = Gameplay::s_instance)
        gameplay->RestartWorld();
    else if (GameplayState* state = GameplayState::s_instance)
        state->m_quitResult = 3;
}

// The loading screen's start button: the loading state, when it is the current one, takes the
// start (and the new world's ambient music starts with it).
void AppMenuEnvironment::StartLevel()
{
    Application* app = Application::s_instance;
    // The cast fails in any other state, so a press that arrives after loading has given way to
    // the next state is ignored.
    if (auto* loading = app ? dynamic_cast<LoadingState*>(app->GetCurrentState()) : nullptr)
        loading->StartLevel();
}

void AppMenuEnvironment::QuitToMenu()
{
    // Only the result is stored; nothing is torn down inside this call, so the menu that gave the
    // command can finish handling it.
    if (GameplayState* gameplay = GameplayState::s_instance)
        gameplay->m_quitResult = 0;
}

std::string AppMenuEnvironment::GetOnlineUserName()
{
    // The text is returned as a copy, so a later SetOnlineUserName does not change what the caller
    // holds.
    return Online() ? Online()->m_userName : "";
}

void AppMenuEnvironment::SetOnlineUserName(char const* name)
{
    if (Online())
        CopyName(Online()->m_userName, name);
}

std::string AppMenuEnvironment::GetOnlinePassword()
{
    return Online() ? Online()->m_password : "";
}

void AppMenuEnvironment::SetOnlinePassword(char const* password)
{
    if (Online())
        CopyName(Online()->m_password, password);
}

bool AppMenuEnvironment::IsRememberMe()
{
    // The stored value is a number: anything but 0 reads as on, while SetRememberMe writes just 0
    // or 1.
    return Online() && Online()->m_remember != 0;
}

void AppMenuEnvironment::SetRememberMe(bool on)
{
    if (Online())
        Online()->m_remember = on ? 1 : 0;
}

void AppMenuEnvironment::HideOnlineError()
{
    // Drops the flag that IsOnlineErrorShowing reads. The error code is left alone here;
    // ClearOnlineErrorCode is a separate call.
    if (Online())
        Online()->m_errorBoxShown = false;
}

void AppMenuEnvironment::LobbySetRequestType(int type)
{
    // Without a room list this and the other lobby commands are lost, not queued until there is
    // one.
    if (Lobby())
        Lobby()->SetRequestType(type);
}

void AppMenuEnvironment::LobbyActivate(bool on)
{
    if (Lobby())
        Lobby()->Activate(on);
}

void AppMenuEnvironment::LobbyRefresh()
{
    if (Lobby())
        Lobby()->Refresh();
}

void AppMenuEnvironment::LobbyGetMoreRooms()
{
    if (Lobby())
        Lobby()->GetMoreRooms();
}

bool AppMenuEnvironment::LobbyIsMoreRoomsAvailable()
{
    return Lobby() && Lobby()->IsMoreRoomsAvailable();
}

void AppMenuEnvironment::LobbyAutoMatch(int rank, int mode)
{
    if (Lobby())
        Lobby()->AutoMatch(rank, mode);
}

void AppMenuEnvironment::CancelAutoMatch()
{
    if (Lobby())
        Lobby()->CancelAutoMatch();
}

void AppMenuEnvironment::DisconnectOnline()
{
    if (QuorixManager* online = Online()) {
        // The same two flags as in CancelLogin, set before the room list is emptied and stopped:
        // no login is wanted, and one under way counts as cancelled.
        online->m_loginRequested = false;
        online->m_loginCancelled = true;
        if (LobbyManager* lobby = online->RoomList()) {
            lobby->Clear();
            lobby->Activate(false);
        }
    }
    // Outside the test on purpose of order: the application's link is ended last, and also when
    // there is no online manager.
    EndNetCommunication();
}

void AppMenuEnvironment::ClearRoomData()
{
    // No room entry is touched here; what changes is the online sub-state, set to the same BUSY
    // that CreateLobby leaves behind.
    if (Online())
        Online()->SetOnlineSubState(online::OnlineSubState::BUSY);
}

void AppMenuEnvironment::LobbyJoin(int index)
{
    if (Lobby())
        Lobby()->JoinLobby(index);
}

bool AppMenuEnvironment::IsOnlineErrorShowing()
{
    return Online() && Online()->m_errorBoxShown;
}

void AppMenuEnvironment::ShowOnlineError(int code)
{
    if (Online())
        Online()->DisplayError(code);
}

std::string AppMenuEnvironment::GetRoomName()
{
    // The name is a pointer that may be null, and a std::string must not be built from null.
    return Application::s_roomName ? Application::s_roomName : "";
}

void AppMenuEnvironment::SetRoomName(char const* name)
{
    Application::SetRoomName(name);
}

void AppMenuEnvironment::StopAutoStartGame()
{
    Application::StopAutoStartGame();
}

void AppMenuEnvironment::CancelLogin()
{
    QuorixManager* online = Online();
    if (!online)
        return;
    online->m_loginRequested = false;
    online->m_loginCancelled = true;
    // Also stops the profile component's own work. Unlike DisconnectOnline, this leaves the room
    // list and the application's link as they are.
    if (online::VNQuorixOnlineProfile* storage = online->OnlineProfileComponent())
        storage->Cancel();
}

void AppMenuEnvironment::OpenWebPortal()
{
    if (App())
        App()->GoToVNLive();
}

void AppMenuEnvironment::TakeGyroscopeReference()
{
    GyroscopeBase* gyroscope = App() ? App()->GetGyroscope() : nullptr;
    if (!gyroscope)
        return;
    // All three angles are taken at one moment, so they describe one pose. A roll of 0.3 now
    // becomes the reference 0.3, and the difference between the two starts at 0.
    gyroscope->m_referenceRoll = gyroscope->m_roll;
    gyroscope->m_referencePitch = gyroscope->m_pitch;
    gyroscope->m_referenceYaw = gyroscope->m_yaw;
}

void AppMenuEnvironment::PlayMenuMusic()
{
    SoundManager* sounds = SoundManager::s_instance;
    // Menus may ask for the music repeatedly; the test keeps a second copy from starting over the
    // one playing.
    if (sounds && !sounds->IsPlaying(kMenuMusic, false))
        sounds->PlayEx(kMenuMusic, nullptr, true, 1.0f, 1.0f, 0, false, nullptr, -1, -1.0f, -1.0f);
}

void AppMenuEnvironment::CreateLobby(char const* user, int maxPlayers, char const* settings, char const* player)
{
    online::VNQuorixMPLobby* lobby = Online() ? Online()->LobbyClient() : nullptr;
    // Leaves before the wait is started, so after a refused request IsWaitingForLobby does not
    // report a room that will never come.
    if (!lobby || !user || !settings || !player)
        return;
    // The lobby client takes writable fixed-size blocks: the settings in 64 bytes, the
    // player's text in 16.
    char name[QuorixManager::kNameSize] = {};
    std::strncpy(name, user, sizeof name - 1);
    char settingsBlock[64] = {};
    // One byte less than the block is copied into zeroed memory, so at most 63 characters are kept
    // and a terminator remains. The call below is given the full block size, so the bytes after
    // the text must be set as well.
    std::strncpy(settingsBlock, settings, sizeof settingsBlock - 1);
    char playerBlock[16] = {};
    std::strncpy(playerBlock, player, sizeof playerBlock - 1);
    online::CLobbyParameterAndQuery query;
    query.SetParameterValue(0, settingsBlock);
    // The wait and its start time are recorded before the request goes out, so the time measured
    // by the caller includes the sending.
    m_waitingForLobby = true;
    m_lobbyRequestTime = NowMs();
    lobby->mpSendCreateLobby(name, 1, 0, maxPlayers, settingsBlock, sizeof settingsBlock, playerBlock,
                             sizeof playerBlock, &query, online::VNQuorixSereverConfig::GetGameVersion());
    // Needs no test of its own: the lobby client found above came from this manager.
    Online()->SetOnlineSubState(online::OnlineSubState::BUSY);
}

// Asking also updates the state: the flag is cleared here once the room is entered. The time is
// written whatever the answer, and is 0 before the first request. Giving up after too long is left
// to the caller: sent at 1000 and now 6000 means 5000 ms of waiting.
bool AppMenuEnvironment::IsWaitingForLobby(unsigned& sentAt)
{
    online::VNQuorixMPLobby* lobby = Online() ? Online()->LobbyClient() : nullptr;
    // In the room (or without an online service) there is nothing to wait for any more.
    if (m_waitingForLobby && (!lobby || lobby->mpIsInSession()))
        m_waitingForLobby = false;
    sentAt = m_lobbyRequestTime;
    return m_waitingForLobby;
}

void AppMenuEnvironment::LeaveLobbyRoom()
{
    QuorixManager* manager = Online();
    online::VNQuorixMPLobby* lobby = manager ? manager->LobbyClient() : nullptr;
    if (!lobby)
        return;
    // Read once, before any leave request, so that the tests below all act on the same answer.
    bool const inRoom = lobby->mpIsInSession();
    // With no room, no room being created and no stay flag there is nothing to leave, and the
    // application's link is not ended either.
    if (!inRoom && !m_waitingForLobby && !manager->m_stayInRoom)
        return;
    // Being in the room is tested first because the waiting flag may still be set then, if
    // IsWaitingForLobby was not called since. Before the server has answered there is no room to
    // leave, so the manager is told to leave it once it exists.
    if (inRoom)
        lobby->mpSendLeaveLobby();
    else if (m_waitingForLobby)
        manager->LeaveRoomOnceCreated();
    // A join still on its way is left as soon as it is answered; the room list runs again.
    manager->m_stayInRoom = false;
    m_waitingForLobby = false;
    EndNetCommunication();
}

unsigned AppMenuEnvironment::NowMs()
{
    // The cast keeps the low bits, so the clock wraps. Compare times by unsigned subtraction,
    // which stays right across the wrap: from 4294967000 to 704 is 1000 ms with 32 bits.
    return static_cast<unsigned>(online::NowMs());
}

void AppMenuEnvironment::GoToNextLevel()
{
    if (GameplayState* gameplay = GameplayState::s_instance)
        gameplay->LeaveStatsScreen();
}

// Called from the in-game menu it hides that menu and starts the editor; called again it leaves
// the editor and brings the menu back.
void AppMenuEnvironment::ToggleHudCustomMode()
{
    Hud* hud = GameHud();
    if (!hud)
        return;
    // Read before anything changes, as all three switches below follow from it. From the menu it
    // is false: menu hidden, editor on, in-game menu flag off. The next call reverses all three.
    bool const editing = hud->IsCustomMode();
    MenuManager* menus = hud->GetMenuManager();
    // A negative movie id means there is no in-game menu to look up. The editor is still switched
    // when the menu is not found.
    if (MenuBase* igm = menus && hud->m_inGameMenuMovieId >= 0 ? menus->GetMenuByName("menu_IGM", hud->m_inGameMenuMovieId) : nullptr)
        igm->SetVisible(editing);
    hud->SetCustomMode(!editing);
    hud->SetInInGameMenu(editing);
}

void AppMenuEnvironment::ResetHudPositions()
{
    if (Hud* hud = GameHud())
        hud->ResetHUDPositions();
}

void AppMenuEnvironment::SaveHudPositions()
{
    if (Hud* hud = GameHud())
        hud->SaveHUDPositions();
}

void AppMenuEnvironment::UpdateHudStatusBar()
{
    // GameHud is not used here because the status bar call needs only the base GameplayHud, so it
    // also reaches a HUD that is not a Hud.
    auto* gameplay = dynamic_cast<Gameplay*>(GameplayState::s_instance);
    if (GameplayHud* hud = gameplay ? gameplay->GetHud() : nullptr)
        hud->UpdateStatusBarIGM();
}
