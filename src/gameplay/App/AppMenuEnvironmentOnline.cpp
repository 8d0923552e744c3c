// The menus' online login and the online requests they send, answered by the online-service
// manager and the avatar lists the application keeps.
#include "App/AppMenuEnvironment.h"

#include "App/Application.h"
#include "Multiplayer/Online/OnlineServices.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Profiles/AvatarsManager.h"

namespace {

QuorixManager* Manager()
{
    return QuorixManager::Singleton;
}

} // namespace

bool AppMenuEnvironment::IsOnline()
{
    // This is the manager's login state. The link's side of this class asks Application::IsOnline
    // instead, so the two answers are separate.
    return Manager() && Manager()->IsLoggedIn();
}

bool AppMenuEnvironment::HasOnlineManager()
{
    return Manager() != nullptr;
}

bool AppMenuEnvironment::HasOnlineError()
{
    // Zero stands for no error; ClearOnlineErrorCode writes the same value.
    return Manager() && Manager()->m_pendingError != 0;
}

void AppMenuEnvironment::ClearOnlineErrorCode()
{
    if (Manager())
        Manager()->m_pendingError = 0;
}

bool AppMenuEnvironment::IsLobbyConnected()
{
    online::VNQuorixMPLobby* lobby = Manager() ? Manager()->LobbyClient() : nullptr;
    // A lobby client can exist without a connection, so its state is tested too. Every state
    // except kNoConnection counts as connected.
    return lobby && lobby->m_state != online::VNQuorixMPLobby::kNoConnection;
}

void AppMenuEnvironment::GetPendingOnlineAccount(std::string& user, std::string& password)
{
    // Without a manager both strings are emptied, so the caller never keeps an earlier account.
    user = Manager() ? Manager()->m_pendingUser : std::string();
    password = Manager() ? Manager()->m_pendingPassword : std::string();
}

MenuEnvironment::LoginStart AppMenuEnvironment::StartOnlineLogin()
{
    if (!Manager())
        return kLoginUnavailable;
    // The cast needs StartMenuLogin's results to keep the same numbers as LoginStart; change both
    // together.
    return static_cast<LoginStart>(Manager()->StartMenuLogin());
}

bool AppMenuEnvironment::IsOnlineVersionUpToDate()
{
    // With no manager the version counts as current, so a missing service is not shown as an
    // outdated game.
    return !Manager() || Manager()->CheckVersionForLogin();
}

void AppMenuEnvironment::SendOnlineLogin(char const* user, char const* password)
{
    if (Manager())
        Manager()->SendMenuLogin(user, password);
}

void AppMenuEnvironment::RetrievePassword(char const* user)
{
    QuorixManager* manager = Manager();
    online::VNQuorixUser* component = manager ? manager->UserComponent() : nullptr;
    if (!component || !user)
        return;
    // Cleared before the request goes out, so a cancel from an earlier login is no longer set
    // while this one runs.
    manager->m_loginCancelled = false;
    component->sendRetrievalPassword(user, 0, nullptr);
}

void AppMenuEnvironment::SendOnlineMessage(char const* to, int type, char const* title, char const* body)
{
    online::VNQuorixMessage* messages = Manager() ? Manager()->MessageComponent() : nullptr;
    // A null or empty recipient drops the message, while a null title or body is sent as empty
    // text.
    if (messages && to && *to)
        messages->SendOnlineMessage(to, type, title ? title : "", body ? body : "", -1, false);
}

MenuEnvironment::Texture AppMenuEnvironment::GetAvatarTexture(char const* name)
{
    OnlineServices* online = OnlineServices::s_instance;
    return online ? online->Avatars().GetTexture(name) : nullptr;
}

bool AppMenuEnvironment::IsGotoOnlineStore()
{
    // LoginMenuStep uses this flag up when it reports status 4. If an automatic start is pending
    // it goes first, and the flag waits for the next call.
    return Application::s_gotoOnlineIAP;
}

void AppMenuEnvironment::SetGotoOnlineStore(bool on)
{
    Application::s_gotoOnlineIAP = on;
}
