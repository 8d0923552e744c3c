// What the menus ask of the application's match link (hosting, joining and searching the
// local network, the hosts found, the connection's state) and of the match it carries.
#include "App/AppMenuEnvironment.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "InGame/Gameplay.h"
#include "World/World.h"
#include "vnwebtools/tracking/TrackingLog.h"
#include "online/OnlineCodes.h"

namespace {

CWlanIPhone* Link()
{
    // Null before the application exists and also while it has no link, so callers test this one
    // pointer and need not ask about the application.
    return Application::s_instance ? Application::s_instance->GetComms() : nullptr;
}

Gameplay* MatchGameplay()
{
    // The cast gives null both when there is no state and when the current state is of another
    // class, so the two cases need no separate tests.
    auto* gameplay = dynamic_cast<Gameplay*>(GameplayState::s_instance);
    // A gameplay state counts as a match only while it has a synchronizer. In a mission this gives
    // null, and the match commands built on it do nothing.
    return gameplay && gameplay->GetWorldSynchronizer() ? gameplay : nullptr;
}

WorldSynchronizer* Sync()
{
    Gameplay* gameplay = MatchGameplay();
    return gameplay ? gameplay->GetWorldSynchronizer() : nullptr;
}

// The local player's character of the loaded world, match or mission.
Character* LocalCharacter()
{
    // Does not go through MatchGameplay, which would give null in a mission. A state without a
    // world, or a world without a player character, also ends in null.
    auto* gameplay = dynamic_cast<Gameplay*>(GameplayState::s_instance);
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    return world ? Character::Cast(world->GetPlayer()) : nullptr;
}

bool IsApplicationOnline()
{
    return Application::s_instance && Application::s_instance->IsOnline();
}

// The online sub-state of a room whose settings went to the lobby server.
constexpr int kLobbySubState = online::OnlineSubState::BUSY;

} // namespace

bool AppMenuEnvironment::HasLink()
{
    return Link() != nullptr;
}

void AppMenuEnvironment::StartNetCommunication(bool host, char const* address)
{
    // A local link passes port 0. The lobby's hook in AppOnlineServices::Connect makes the same
    // call with kConnectionOnline and the port it was given.
    if (Application* app = Application::s_instance)
        app->StartNetCommunication(Application::kConnectionLocal, host, address, 0);
}

bool AppMenuEnvironment::IsLinkConnecting()
{
    return Link() && Link()->m_connecting;
}

bool AppMenuEnvironment::IsLinkConnected()
{
    return Link() && Link()->m_connected;
}

void AppMenuEnvironment::LinkDiscoverServers()
{
    if (CWlanIPhone* link = Link())
        link->DiscoverServers();
}

void AppMenuEnvironment::LinkUpdateServerDiscoveredList()
{
    if (CWlanIPhone* link = Link())
        link->UpdateServerDiscoveredList();
}

void AppMenuEnvironment::LinkMoveDeviceToSlotZero(int slot)
{
    if (CWlanIPhone* link = Link())
        link->MoveDeviceToSlotZero(slot);
}

void AppMenuEnvironment::LinkConnect(int slot)
{
    if (CWlanIPhone* link = Link())
        link->Connect(slot);
}

bool AppMenuEnvironment::GetLinkDevice(int slot, std::string& name, MultiplayerMatchSettings& settings)
{
    CWlanIPhone* link = Link();
    // A negative slot is refused before the cast, which would turn -1 into 4294967295. The null
    // test below then covers a missing link, a negative slot and a null from the link itself, and
    // in these cases both outputs keep what they held.
    DeviceDetails const* device = link && slot >= 0 ? link->Device(static_cast<unsigned>(slot)) : nullptr;
    if (!device)
        return false;
    // The length is bounded by the field, so a name that fills it without a terminating zero is
    // not read past its end.
    name.assign(device->name, strnlen(device->name, sizeof device->name));
    // A host's announced settings are another machine's text: taken only when well formed.
    settings = MultiplayerMatchSettings();
    // Reads into freshly made settings, so values the caller's object kept from another slot
    // cannot show through.
    settings.ReadFromGameParam(device->matchSettings.c_str());
    return true;
}

int AppMenuEnvironment::GetLinkDeviceCount()
{
    return Link() ? static_cast<int>(Link()->GetDevicesNo()) : 0;
}

bool AppMenuEnvironment::IsOnlineMatchHost()
{
    // IsMatchHost is also true for the host of a local match, so the online state is asked for as
    // well.
    return HasMatch() && IsApplicationOnline() && IsMatchHost();
}

void AppMenuEnvironment::SendLobbyGameParameter(char const* settings)
{
    // The sub-state changes only after parameters have been handed over. Without a lobby client
    // neither step happens, so the manager is not marked busy with nothing sent.
    QuorixManager* online = QuorixManager::Singleton;
    if (!online || !online->LobbyClient())
        return;
    online->SendLobbyParameters(settings);
    online->SetOnlineSubState(kLobbySubState);
}

int AppMenuEnvironment::GetMultiplayerReturnMode()
{
    // The mode is a static of the application, so it is still there after the match and its
    // gameplay state are gone.
    return Application::s_matchReturnMenu;
}

void AppMenuEnvironment::SetMultiplayerReturnMode(int mode)
{
    Application::s_matchReturnMenu = mode;
}

bool AppMenuEnvironment::HasMatch()
{
    return Sync() != nullptr;
}

bool AppMenuEnvironment::IsMatchServer()
{
    return Sync() && Sync()->IsServer();
}

void AppMenuEnvironment::SendDisconnect()
{
    if (WorldSynchronizer* sync = Sync())
        sync->SendDisconnect(false);
}

void AppMenuEnvironment::StartNextMatch()
{
    if (WorldSynchronizer* sync = Sync())
        sync->StartNextMatch();
}

void AppMenuEnvironment::ShowArmory()
{
    if (Gameplay* gameplay = MatchGameplay())
        gameplay->ShowArmoryMP();
}

void AppMenuEnvironment::EditMatchSettings()
{
    // StopMatch makes the opposite call, StartTestingMultiplayerMatchFinish.
    if (Gameplay* gameplay = MatchGameplay())
        gameplay->StopTestingMultiplayerMatchFinish();
}

bool AppMenuEnvironment::GetMatchStats(int& matchXp, int& kills, int& deaths)
{
    WorldSynchronizer* sync = Sync();
    // No match is folded into the id as -1, so one range test guards the array index below: ids
    // from 0 to kMaxPlayers - 1 pass, and for others the three outputs stay untouched.
    int const local = sync ? sync->GetLocalPlayerId() : -1;
    if (local < 0 || local >= WorldSynchronizer::kMaxPlayers)
        return false;
    WorldSynchronizer::MatchState const& state = sync->GetMatchStateBlock().players[local];
    matchXp = state.GetMatchXp();
    kills = state.GetKills();
    deaths = state.GetDeaths();
    return true;
}

// Chooses the test by the kind of link: online the lobby's master is the host, locally the device
// with connection id 0. Being host is not the same as being the server, which IsMatchServer asks
// of the synchronizer; StopMatch depends on that difference.
bool AppMenuEnvironment::IsMatchHost()
{
    WorldSynchronizer* sync = Sync();
    if (!sync)
        return false;
    Comms* link = sync->GetComms();
    // A match without a link is all this device's.
    if (!link)
        return true;
    if (IsApplicationOnline()) {
        online::VNQuorixMPLobby* lobby = QuorixManager::Singleton ? QuorixManager::Singleton->LobbyClient() : nullptr;
        // Online, a missing lobby client means not host; the answer does not fall back to the
        // connection id.
        return lobby && lobby->mpIsMaster();
    }
    return link->GetConnectionId() == 0;
}

void AppMenuEnvironment::RequestNextMatch()
{
    if (WorldSynchronizer* sync = Sync())
        sync->RequestNextMatch();
}

void AppMenuEnvironment::StopMatch()
{
    Gameplay* gameplay = MatchGameplay();
    if (!gameplay)
        return;
    // Needs no null test: MatchGameplay returns a gameplay only when it has a synchronizer.
    WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
    sync->FinishMatch();
    gameplay->StartTestingMultiplayerMatchFinish();
    // The server's finish went to everyone; a match host that is not the server asks it.
    if (sync->IsClient() && IsMatchHost())
        sync->RequestStopMatch();
}

void AppMenuEnvironment::CommitSuicide()
{
    // LocalCharacter does not ask for a match, so this works in a mission too.
    if (Character* player = LocalCharacter())
        player->DamageAllHealth(player);
}

bool AppMenuEnvironment::HasLocalPlayerSpawned()
{
    // A match player waits unseen in the lobby until its first real spawn.
    Character const* player = Sync() ? LocalCharacter() : nullptr;
    // Without a match or a character the answer is true, so a mission never looks like a player
    // still waiting to spawn.
    return !player || !player->IsWaitingForFirstSpawnMP();
}

bool AppMenuEnvironment::IsFirstKillOccured()
{
    Gameplay* game = Gameplay::s_instance;
    // The statistics are read only during a match; otherwise the answer is false, as it is before
    // a first kill.
    MatchStatistics* statistics = game && Sync() ? game->GetMatchStatistics() : nullptr;
    return statistics && statistics->Stats().IsFirstKillOccured();
}

int AppMenuEnvironment::GetMatchTimeRemaining()
{
    WorldSynchronizer* sync = Sync();
    // The value -1 marks the absence of a match, apart from a clock that has run down to 0.
    return sync ? sync->GetTimeRemaining() : -1;
}

void AppMenuEnvironment::TrackMatchEnd(bool won)
{
    // Does not ask for a match, so the entry is also written when the synchronizer is already
    // gone.
    if (TrackingLog* tracking = TrackingLog::GetInstance())
        tracking->AddEntryMPGameEnd(won);
}

void AppMenuEnvironment::SendOnlineScore()
{
    if (WorldSynchronizer* sync = Sync())
        sync->SendOnlineScore(false, false);
}
