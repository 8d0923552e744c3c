#pragma once
// The list of online rooms the menus show, fetched ten at a time from the lobby server, and
// the ways of joining one: by index, by name, by a friend's name, or by automatic matchmaking
// (the closest host rank, the room last joined first). Belongs to the online session manager,
// which updates it every frame outside rooms and games and hands it the list replies. Every
// operation holds the recursive mutex for its whole run.
#include "Multiplayer/Lobby/Lobby.h"

#include <vnf/thread/Mutex.h>

#include <memory>
#include <vector>

namespace online {
class DataPacket;
}
class QuorixManager;

class LobbyManager {
public:
    static constexpr int kPageSize = 10;
    static constexpr int kSearchTimeoutMs = 3000;
    static constexpr int kAutomatchMs = 10000;
    static constexpr int kAutomatchChoiceMs = 2000;
    static constexpr int kRequestRetryMs = 2000;
    static constexpr int kQuickRefreshMs = 500;

    explicit LobbyManager(QuorixManager& owner);
    ~LobbyManager();
    LobbyManager(LobbyManager const&) = delete;
    LobbyManager& operator=(LobbyManager const&) = delete;

    void SetRequestType(int type);
    void Activate(bool on);
    void AutoMatch(int rank, int mode);
    bool AutoMatch(int mode);
    void CancelAutoMatch();
    void Refresh();
    void GetMoreRooms();
    bool IsMoreRoomsAvailable();
    _LOBBY* GetLobby(int i);
    int GetLobbyCount();
    int GetLobbyIndex(char const* name);
    void Clear();
    void JoinLobby(_LOBBY* room);
    void JoinLobby(int index);
    void JoinLobby(char const* name);
    void JoinLobbyForName(char const* name);
    void Update(int dt);
    void OnMPListSessionSuccess(online::DataPacket* packet);

    // Set by the menus.
    bool m_includeFull = false;
    bool m_includePrivate = false;
    bool m_quickRefresh = false;

    // The list's lock, for a reader that needs one consistent list across several calls.
    vnf::Mutex& GetMutex() { return m_mutex; }

    bool IsActive() const { return m_active; }
    int RequestType() const { return m_requestType; }
    bool RequestPending() const { return m_requestPending; }
    int PageStart() const { return m_pageStart; }
    int CurrentOffset() const { return m_currentOffset; }
    bool ListReady() const { return m_listReady; }
    int SearchTimeout() const { return m_searchTimeout; }
    bool AutomatchOn() const { return m_automatchOn; }

private:
    using Rooms = std::vector<std::unique_ptr<_LOBBY>>;

    // A list request sent while the client waits for a room's creation would take that
    // request's place, and the creation's answer would go unread (its room left open).
    bool AwaitsCreation();
    void SendRequest(int offset);
    int ListLobby(online::DataPacket* packet);
    void ListLobbyForName(online::DataPacket* packet);
    // One room record; false when the packet ends inside it.
    static bool ReadRoom(online::DataPacket* packet, _LOBBY& room, bool withLastInteger);
    bool Shown(_LOBBY const& room) const;

    QuorixManager& m_owner;
    Rooms m_shown;
    Rooms m_buffer;
    Rooms m_found;
    bool m_requestPending = false;
    int m_requestType = -1;
    int m_pageStart = 0;
    int m_currentOffset = 0;
    bool m_moreRooms = false;
    bool m_listReady = false;
    bool m_active = false;
    int m_sinceRequest = 0;
    int m_quickTimer = 0;
    int m_searchTimeout = -1;
    int m_automatchCountdown = -1;
    int m_automatchRank = 0;
    bool m_automatchOn = false;
    int m_automatchMode = -1;
    vnf::Mutex m_mutex{vnf::MUTEX_RECURSIVE};
};
