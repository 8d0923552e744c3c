#pragma once
// What the menus ask of the rest of the game: resources by id and name, the video driver and
// the sizes it reports, the touches of the frame, the string tables and the game settings the
// commands change, and the game flow the commands drive. The application answers with its own
// objects; tests answer with their own. Every operation has an inert default, so a game
// without a service (no level running, no match) goes on without it.
#include <memory>
#include <string>
#include <vector>

#include "Menus/MenuTextKeyboard.h"
#include "lumora/video/texture/ITexture.h"

#include <boost/intrusive_ptr.hpp>

class MultiplayerMatchSettings;
class StringMgr;
class GameSettings;

namespace lumora::video {
class IVideoDriver;
}

struct MenuTouch {
    float x = 0;
    float y = 0;
    bool pressed = false;
};

class MenuEnvironment {
public:
    virtual ~MenuEnvironment() = default;

    // Resources of the game's table: the file path of an id (null when it has none), the id of
    // a short name (-1 when unknown), the short name of an id (null when unknown).
    virtual char const* GetResourcePath(int) { return nullptr; }
    virtual int GetResourceId(char const*) { return -1; }
    virtual char const* GetResourceName(int) { return nullptr; }
    // The bytes of a resource; false when it cannot be read.
    virtual bool ReadResource(int, std::vector<char>&) { return false; }

    virtual lumora::video::IVideoDriver* GetVideoDriver() { return nullptr; }
    // A player's picture the movies name "avatar_<list>_<player>.<extension>": the avatar
    // lists' texture, their default one, or null without avatar lists.
    using Texture = boost::intrusive_ptr<lumora::video::ITexture>;
    virtual Texture GetAvatarTexture(char const*) { return nullptr; }
    virtual bool IsNullDriver() { return GetVideoDriver() == nullptr; }
    // The driver's screen and its current viewport, in pixels.
    virtual int GetDriverScreenWidth() { return 1024; }
    virtual int GetDriverScreenHeight() { return 600; }
    virtual int GetViewportWidth() { return GetDriverScreenWidth(); }
    virtual int GetViewportHeight() { return GetDriverScreenHeight(); }
    // The application's logical screen and its display scale factors.
    virtual int GetScreenWidth() { return 1024; }
    virtual int GetScreenHeight() { return 600; }
    virtual float GetScaleX() { return 1.0f; }
    virtual float GetScaleY() { return 1.0f; }
    // A second display: whether one is attached, whether it mirrors the tablet, its native size.
    virtual bool HasExternalDisplay() { return false; }
    virtual bool IsDualScreenMirrored() { return true; }
    virtual int GetExternalDisplayWidth() { return 0; }
    virtual int GetExternalDisplayHeight() { return 0; }

    virtual void GetTouches(std::vector<MenuTouch>&) {}
    virtual void ResetTouchScreen() {}

    virtual StringMgr* GetStrings() { return nullptr; }
    virtual GameSettings* GetSettings() { return nullptr; }

    // Game flow the commands drive.
    virtual bool LoadLanguage(int) { return false; }
    // After a language change: fonts dropped, the setting stored, the front end refreshed.
    virtual void OnLanguageChanged() {}
    virtual void SetWorldToLoad(int, int, bool) {}
    virtual void EndNetCommunication() {}
    virtual void Set3DEnabled(bool) {}
    // The online side of an error box: the quick-match search stops, every sound stops, and
    // the online manager forgets the error it reported.
    virtual void CancelAutoMatch() {}
    virtual void StopAllSounds() {}
    virtual void ClearOnlineErrorCode() {}
    // The glyph text of a level-specific name: the resource name of the level being played.
    virtual char const* GetCurrentLevelName() { return nullptr; }

    // The front end: how the last match ended (0 none, 1 back to online play, 2 back to the
    // local-network menu, 3 back to its join list), whether the game starts a match at once,
    // whether the campaign has just ended without a next level, the chosen language (10: none).
    virtual int GetMultiplayerReturnMode() { return 0; }
    virtual void SetMultiplayerReturnMode(int) {}
    // The online login was asked for on the way to buying credits (the login's completion uses
    // it up; switching to another movie drops it).
    virtual bool IsGotoOnlineStore() { return false; }
    virtual void SetGotoOnlineStore(bool) {}
    virtual bool IsAutoStartGame() { return false; }
    virtual bool IsCampaignFinished() { return false; }
    virtual void ClearPendingWorld() {}
    virtual bool IsWifiEnabled() { return true; }
    // A running level, as the in-game menus drive it: leaving the pause menu, skipping a
    // cutscene, starting the loaded level, restarting from the checkpoint or the start, going
    // on to the next level, and leaving for the menus.
    virtual void ResumeGame() {}
    // The online service's web portal and the social-network page.
    virtual void OpenWebPortal() {}
    virtual void OpenSocialPage() {}
    virtual void SkipCutscene() {}
    virtual void StartLevel() {}
    virtual void RestartCheckPoint() {}
    virtual void RestartLevel() {}
    virtual void GoToNextLevel() {}
    virtual void QuitToMenu() {}
    // A running match: whether there is one, whether this device serves or hosts it, whether
    // the local player has spawned and a first kill happened; the match's own steps.
    virtual bool HasMatch() { return false; }
    virtual bool IsOnline() { return false; }
    virtual bool HasOnlineManager() { return false; }
    virtual bool IsMatchServer() { return false; }
    virtual bool IsMatchHost() { return false; }
    virtual bool HasLocalPlayerSpawned() { return true; }
    virtual bool IsFirstKillOccured() { return false; }
    // The match clock's milliseconds left, -1 without a limit or a match.
    virtual int GetMatchTimeRemaining() { return -1; }
    // The tracking log's entry of a match's end (won: completed and the local player won).
    virtual void TrackMatchEnd(bool won) { (void)won; }
    virtual void SendOnlineScore() {}
    virtual void SendDisconnect() {}
    virtual void StartNextMatch() {}
    virtual void RequestNextMatch() {}

    // The local match link and the online lobby: the link's host count, whether this device
    // hosts an online match, and the match settings sent to its lobby.
    virtual int GetLinkDeviceCount() { return 0; }
    virtual bool IsOnlineMatchHost() { return false; }
    virtual void SendLobbyGameParameter(char const*) {}
    virtual bool IsBluetoothAllowed() { return false; }
    // The local match link's device slots (the hosts found, or the host joined), its start as
    // host or client (towards an address, or searching when null), its discovery broadcasts,
    // and the clock that paces them.
    virtual bool HasLink() { return false; }
    virtual void StartNetCommunication(bool, char const*) {}
    virtual bool IsLinkConnecting() { return false; }
    virtual bool IsLinkConnected() { return false; }
    virtual void LinkDiscoverServers() {}
    virtual void LinkUpdateServerDiscoveredList() {}
    virtual void LinkMoveDeviceToSlotZero(int) {}
    virtual void LinkConnect(int) {}
    // A device slot's host name and announced settings; false for an empty slot.
    virtual bool GetLinkDevice(int, std::string&, MultiplayerMatchSettings&) { return false; }
    virtual unsigned NowMs() { return 0; }

    // The online service's account and lobby list: the typed account (at most 15 characters
    // each), the remember-me choice, the error box's flag, the lobby list's requests, the
    // quick match, and the end of every online activity.
    virtual std::string GetOnlineUserName() { return {}; }
    virtual void SetOnlineUserName(char const*) {}
    virtual std::string GetOnlinePassword() { return {}; }
    virtual void SetOnlinePassword(char const*) {}
    virtual bool IsRememberMe() { return false; }
    virtual void SetRememberMe(bool) {}
    virtual void HideOnlineError() {}
    virtual void LobbySetRequestType(int) {}
    virtual void LobbyActivate(bool) {}
    virtual void LobbyRefresh() {}
    virtual void LobbyGetMoreRooms() {}
    virtual bool LobbyIsMoreRoomsAvailable() { return false; }
    virtual void LobbyAutoMatch(int, int) {}
    virtual void DisconnectOnline() {}
    virtual void LobbyJoin(int) {}
    // A room creation waiting for the lobby server's answer, and when it was sent (ms);
    // whether an online error box is showing; the online error shown (it also raises the box).
    virtual bool IsWaitingForLobby(unsigned&) { return false; }
    virtual bool IsOnlineErrorShowing() { return false; }
    virtual void ShowOnlineError(int) {}
    virtual bool IsBluetoothAvailable() { return false; }
    // The running match and the online room: the local player's match numbers (false without
    // a match), the armory, the settings form during a match, the player's own end, the
    // match's stop, the room's start, the room name, the automatic match start, and a login
    // cancelled (with the lobby connection, or before it).
    virtual bool GetMatchStats(int&, int&, int&) { return false; }
    virtual void ShowArmory() {}
    virtual void EditMatchSettings() {}
    virtual void CommitSuicide() {}
    virtual void StopMatch() {}
    virtual void SendLobbyStartGame() {}
    virtual std::string GetRoomName() { return {}; }
    virtual void SetRoomName(char const*) {}
    virtual void StopAutoStartGame() {}
    virtual bool IsLobbyConnected() { return false; }
    virtual void CancelLogin() {}
    // Online requests: the password mail of an account, a message to another player (type 8
    // is an invitation), a new room (its settings text and the player's text), and the
    // one-byte start message to every device of a Bluetooth link.
    virtual void RetrievePassword(char const*) {}
    virtual void SendOnlineMessage(char const*, int, char const*, char const*) {}
    virtual bool HasOnlineError() { return false; }
    virtual void CreateLobby(char const*, int, char const*, char const*) {}
    // Leaves the lobby room the player joined, asked to join or opened (nothing outside one).
    virtual void LeaveLobbyRoom() {}
    virtual void SendLinkStartMessage() {}
    // A login: the account of the last login started (used again back from an online match),
    // the start of a login (waits, boundedly, for the service's login component), the game's
    // version against the service's minimum, and the request itself.
    enum LoginStart { kLoginReady = 0, kLoginRetry = 1, kLoginUnavailable = 2 };
    virtual void GetPendingOnlineAccount(std::string& user, std::string& password)
    {
        user.clear();
        password.clear();
    }
    virtual LoginStart StartOnlineLogin() { return kLoginUnavailable; }
    virtual bool IsOnlineVersionUpToDate() { return true; }
    virtual void SendOnlineLogin(char const*, char const*) {}
    virtual void ClearRoomData() {}

    // The HUD's layout editor and the device's gyroscope (none on this platform); the
    // gyroscope's present angles become the reference its aiming is measured from.
    virtual bool HasGyroscope() { return false; }
    virtual void TakeGyroscopeReference() {}
    // Toggles the HUD's layout-editing mode: the in-game menu hides while the editor runs.
    virtual void ToggleHudCustomMode() {}
    virtual void ResetHudPositions() {}
    virtual void SaveHudPositions() {}
    // A menu was pushed: the running HUD keeps the platform's status bar away.
    virtual void UpdateHudStatusBar() {}
    // Starts the menus' music unless it is playing.
    virtual void PlayMenuMusic() {}

    // The text keyboard, made on first use; removing it makes the next use start afresh.
    virtual MenuTextKeyboard& GetKeyboard()
    {
        if (!m_keyboard)
            m_keyboard = std::make_unique<MenuTextKeyboard>();
        return *m_keyboard;
    }
    virtual void RemoveKeyboard() { m_keyboard.reset(); }
    bool HasKeyboard() const { return m_keyboard != nullptr; }

private:
    std::unique_ptr<MenuTextKeyboard> m_keyboard;
};
