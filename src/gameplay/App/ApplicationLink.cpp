// The application's match link: made, started and ended here, updated with every frame and
// loading frame, and handed to the in-game state.
#include "App/Application.h"

#include "App/GameplayState.h"
#include "Core/Sys.h"
#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Menus/MenuBase.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "online/OnlineCodes.h"

#include <cstdlib>
#include <cstring>

int Application::s_minimumVersion = 0;
int Application::s_matchReturnMenu = 0;

namespace {

// Shown when an online match needs Wi-Fi that is off.
constexpr int kWifiOffText = 327851;
constexpr int kWifiOffSubState = online::OnlineSubState::LOBBY_ERROR;
constexpr int kWifiOffError = online::OnlineError::NO_CONNECTION;

} // namespace

bool Application::StartNetCommunication(int type, bool host, char const* address, unsigned short port)
{
    // Always a new link, even of the same type: the old one's peers and queue go with it.
    if (m_comms) {
        SetMatchLinkOfGameplay(nullptr);
        m_comms.reset();
    }
    bool const online = type == kConnectionOnline;
    if (type != kConnectionLocal && !online)
        return false;
    if (online && !IsWifiEnabled(false)) {
        sys::println("Application: an online match needs Wi-Fi (text %d)", kWifiOffText);
        if (QuorixManager* manager = QuorixManager::Singleton) {
            manager->SetOnlineSubState(kWifiOffSubState);
            manager->m_pendingError = kWifiOffError;
            manager->DisplayError(kWifiOffError);
        }
        return false;
    }
    auto link = std::make_unique<CWlanIPhone>(online);
    CWlanIPhone::Hooks& hooks = link->m_hooks;
    // The link's notices (socket failed or closed, host lost) in the multiplayer message box.
    hooks.showMessage = [](int id) { MenuBase::ShowErrorBox(id); };
    hooks.wifiEnabled = [this] { return IsWifiEnabled(false); };
    hooks.loading = [this] { return IsLoading(); };
    hooks.quitToMenu = [](int menu) {
        s_matchReturnMenu = menu;
        if (GameplayState* gameplay = GameplayState::s_instance)
            gameplay->m_quitResult = 0;
    };
    hooks.maxPlayers = [] {
        GameSettings* settings = GameSettings::GetInstance();
        return settings ? settings->GetMatchSettings().GetMaxPlayers() : 12;
    };
    hooks.matchSettingsText = [] {
        char text[64] = {};
        if (GameSettings* settings = GameSettings::GetInstance())
            settings->GetMatchSettings().WriteToGameParam(text, sizeof text);
        return std::string(text);
    };
    // Hosts are listed under their player's multiplayer name; a player without one shows the
    // device's name.
    hooks.playerName = [raw = link.get()] {
        GameSettings const* settings = GameSettings::GetInstance();
        if (settings && settings->m_multiplayerName[0])
            return std::string(settings->m_multiplayerName,
                               strnlen(settings->m_multiplayerName, sizeof settings->m_multiplayerName));
        return std::string(raw->GetLocalDeviceName());
    };
    // The debug server keeps the link's own port.
    GameSettings const* settings = GameSettings::GetInstance();
    bool const setPort = !(settings && settings->ShowAlpha01Server());
    // A local match's port may be named by VN_MATCH_PORT (tests run several matches at once).
    if (!online && port == 0)
        if (char const* named = std::getenv("VN_MATCH_PORT")) {
            long const value = std::strtol(named, nullptr, 10);
            if (value > 0 && value < 65536)
                link->m_port = static_cast<unsigned short>(value);
            else
                sys::println("Application: VN_MATCH_PORT \"%s\" is not a port; the default is used", named);
        }
    bool const started = link->Start(host, address, port, setPort);
    m_comms = std::move(link);
    SetMatchLinkOfGameplay(m_comms.get());
    if (!started)
        sys::println("Application: the match link did not start (%s)", host ? "host" : "client");
    return started;
}

void Application::EndNetCommunication()
{
    if (!m_comms)
        return;
    m_comms->update();
    SetMatchLinkOfGameplay(nullptr);
    m_comms.reset();
}

bool Application::IsNetConnected() const
{
    if (!m_comms)
        return false;
    if (m_comms->m_host)
        return true;
    return m_comms->m_connected && m_comms->GetConnectionId() != -1;
}

bool Application::IsOnline() const
{
    if (m_comms)
        return m_comms->m_connectionMode == kConnectionOnline;
    return QuorixManager::Singleton != nullptr && QuorixManager::Singleton->IsLoggedIn();
}

void Application::UpdateMatchLink()
{
    if (m_comms)
        m_comms->update();
}

void Application::LoadingRefreshCallback()
{
    if (!s_instance)
        return;
    s_instance->UpdateMatchLink();
    if (GameplayState const* gameplay = GameplayState::s_instance; gameplay && gameplay->IsReloadingCheckpoint())
        s_instance->DrawReloadFrame();
}

void Application::SetMatchLinkOfGameplay(Comms* link)
{
    if (GameplayState* gameplay = GameplayState::s_instance)
        gameplay->SetMatchLink(link);
}
