/*
 * Fetches online rooms page by page and turns a chosen one into a join request. Update runs the
 * timers and sends requests; replies arrive in OnMPListSessionSuccess, which parses them into
 * m_buffer or m_found. Refresh moves a finished page from m_buffer to m_shown, where the lookups
 * by index and name read it, and asks for the page again. The ways of joining all end in
 * JoinLobby(_LOBBY*), which hands the room to the session manager. Methods lock the mutex again
 * when they call one another, so it has to be recursive.
 */
#include "Multiplayer/Lobby/LobbyManager.h"

#include "App/Application.h"
#include "Multiplayer/Online/QuorixManager.h"

#include <online/lobby/DataPacket.h>
#include <online/lobby/PacketFields.h>
#include <online/lobby/VNQuorixMPLobby.h>
#include <online/OnlineCodes.h>
#include <vnf/base/ByteWriter.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

using Lock = vnf::LockGuard<vnf::Mutex>;

} // namespace

LobbyManager::LobbyManager(QuorixManager& owner) : m_owner(owner)
{
}

LobbyManager::~LobbyManager()
{
    Clear();
}

void LobbyManager::SetRequestType(int type)
{
    Lock lock(m_mutex);
    // Only a change of type drops the pending request and returns to offset 0; setting the same
    // type again just restarts the search timeout.
    if (type != m_requestType) {
        m_requestType = type;
        m_requestPending = false;
        m_sinceRequest = 0;
        m_currentOffset = 0;
    }
    // Update counts down only values above zero, so -1 means no time limit.
    m_searchTimeout = type == 1 || type == 2 ? kSearchTimeoutMs : -1;
}

void LobbyManager::Activate(bool on)
{
    Lock lock(m_mutex);
    if (on != m_active) {
        // m_active still holds the old state here, so matchmaking is cancelled when the list is
        // switched on, not when it is switched off.
        if (!m_active)
            CancelAutoMatch();
        m_requestPending = false;
        m_sinceRequest = 0;
        m_currentOffset = 0;
        m_listReady = false;
    }
    m_active = on;
}

void LobbyManager::AutoMatch(int rank, int mode)
{
    Lock lock(m_mutex);
    m_automatchOn = true;
    m_automatchMode = mode;
    m_listReady = false;
    m_automatchRank = rank;
    m_currentOffset = 0;
    m_automatchCountdown = kAutomatchMs;
}

void LobbyManager::CancelAutoMatch()
{
    Lock lock(m_mutex);
    m_automatchOn = false;
    m_automatchRank = 0;
    m_automatchCountdown = -1;
}

bool LobbyManager::AwaitsCreation()
{
    online::VNQuorixMPLobby* client = m_owner.LobbyClient();
    return client != nullptr && client->m_pending == online::VNQuorixMPLobby::kCreateLobby;
}

void LobbyManager::SendRequest(int offset)
{
    Lock lock(m_mutex);
    // Asked again on a later update, once the creation is answered.
    if (AwaitsCreation())
        return;
    if (online::VNQuorixMPLobby* client = m_owner.LobbyClient())
        client->mpSendGetLobbyList(m_owner.m_userNumber, offset, kPageSize, nullptr, 0, online::LOBBY_VERSION_2);
    // Holds back further requests until a reply clears it or, if none comes, until m_sinceRequest
    // passes 2000 ms.
    m_requestPending = true;
    m_sinceRequest = 0;
}

void LobbyManager::Refresh()
{
    Lock lock(m_mutex);
    if (!m_listReady)
        return;
    // The swap shows the new page without copying. The rooms shown until now land in m_buffer and
    // are destroyed by the clear, so pointers GetLobby returned for them end here.
    m_shown.swap(m_buffer);
    m_buffer.clear();
    m_listReady = false;
    m_quickTimer = 0;
    // Matchmaking may have moved the offset on to later pages; a refresh goes back to the page on
    // show.
    m_currentOffset = m_pageStart;
    SendRequest(m_pageStart);
}

void LobbyManager::GetMoreRooms()
{
    Lock lock(m_mutex);
    // With no further page the start goes back to 0, and the next Refresh asks for the first page.
    if (!m_moreRooms) {
        m_pageStart = 0;
        return;
    }
    m_pageStart += kPageSize;
    // Gets past Refresh's guard even if no reply is waiting: m_buffer is shown as it stands,
    // possibly empty, and the next page is requested at once.
    m_listReady = true;
    Refresh();
}

bool LobbyManager::IsMoreRoomsAvailable()
{
    Lock lock(m_mutex);
    return m_moreRooms;
}

_LOBBY* LobbyManager::GetLobby(int i)
{
    Lock lock(m_mutex);
    // The list keeps ownership; the pointer holds only until the room leaves the list.
    return i >= 0 && static_cast<size_t>(i) < m_shown.size() ? m_shown[static_cast<size_t>(i)].get() : nullptr;
}

int LobbyManager::GetLobbyCount()
{
    Lock lock(m_mutex);
    return static_cast<int>(m_shown.size());
}

int LobbyManager::GetLobbyIndex(char const* name)
{
    Lock lock(m_mutex);
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_shown.size(); ++i)
        if (m_shown[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

void LobbyManager::Clear()
{
    Lock lock(m_mutex);
    m_shown.clear();
    m_buffer.clear();
    m_found.clear();
}

bool LobbyManager::ReadRoom(online::DataPacket* p, _LOBBY& room, bool withLastInteger)
{
    bool ok = p->getInt(room.id) != 0;
    // Each read stands before "&& ok" so that it still runs after an earlier failure.
    ok = online::ReadText(p, room.name) && ok;
    ok = online::ReadText(p, room.secondText) && ok;
    for (auto& b : room.bytes)
        ok = p->getByte(b) != 0 && ok;
    for (auto& v : room.integers)
        ok = p->getInt(v) != 0 && ok;
    char* settings = nullptr;
    short n = 0;
    ok = p->getBlob(settings, n) != 0 && ok;
    // The settings are a text: up to the first zero of the blob.
    room.settings = settings ? std::string(settings, std::strlen(settings)) : std::string();
    delete[] settings;
    // Records in a plain list end with one more integer than those found by name. Reading it for
    // the wrong kind would shift every record after it.
    if (withLastInteger)
        ok = p->getInt(room.lastInteger) != 0 && ok;
    return ok;
}

bool LobbyManager::Shown(_LOBBY const& room) const
{
    // A room with 4 of 4 players is hidden unless full rooms are included.
    bool const shown = !room.settings.empty() && (m_includeFull || room.PlayerCount() < room.MaxPlayers());
    if (!room.IsPrivate() || m_includePrivate)
        return shown;
    if (!shown)
        return false;
    // A private room still shows when its name, which is its host's name, matches a friend's,
    // ignoring ASCII case.
    for (auto const& name : m_owner.FriendNames())
        if (strcasecmp(name.c_str(), room.name.c_str()) == 0)
            return true;
    return false;
}

int LobbyManager::ListLobby(online::DataPacket* p)
{
    Lock lock(m_mutex);
    m_requestPending = false;
    int n = 0;
    p->getInt(n);
    m_buffer.clear();
    // Counts records read, hidden ones included, because paging goes by records: ten read with
    // seven hidden is still a full page.
    int read = 0;
    // As many rooms as announced, while the reply still holds whole records.
    for (; read < n; ++read) {
        auto room = std::make_unique<_LOBBY>();
        if (!ReadRoom(p, *room, true))
            break;
        if (!Shown(*room))
            continue;
        // An id repeated within the reply replaces the earlier room in its place, so m_buffer
        // holds one entry per id.
        auto const same = std::find_if(m_buffer.begin(), m_buffer.end(), [&](auto const& r) { return r->id == room->id; });
        if (same != m_buffer.end())
            *same = std::move(room);
        else
            m_buffer.push_back(std::move(room));
    }
    // During matchmaking a full page may have another behind it, so offsets 10, 20 and so on are
    // requested without waiting for Refresh.
    if (read == kPageSize && m_automatchOn) {
        m_currentOffset += kPageSize;
        SendRequest(m_currentOffset);
    } else if (read == 0 && m_buffer.empty() && m_currentOffset > 0 && !m_automatchOn) {
        // Nothing is left at this offset, so the list starts over from the first page.
        m_pageStart = 0;
        m_currentOffset = 0;
        SendRequest(0);
    } else {
        m_listReady = true;
    }
    return read;
}

void LobbyManager::ListLobbyForName(online::DataPacket* p)
{
    Lock lock(m_mutex);
    m_requestPending = false;
    m_found.clear();
    int n = 0;
    p->getInt(n);
    for (int i = 0; i < n; ++i) {
        auto room = std::make_unique<_LOBBY>();
        if (!ReadRoom(p, *room, false))
            break;
        m_found.push_back(std::move(room));
    }
}

void LobbyManager::OnMPListSessionSuccess(online::DataPacket* packet)
{
    Lock lock(m_mutex);
    m_requestPending = false;
    if (!m_active || packet == nullptr)
        return;
    if (m_requestType == 0) {
        int const n = ListLobby(packet);
        // ListLobby has to run first, as it may change m_currentOffset: an empty later page resets
        // it to 0, and then no more rooms are offered.
        m_moreRooms = n == kPageSize || m_currentOffset > 0;
        // Matchmaking chooses at once when no more rooms are on offer, otherwise only when less
        // than 2000 ms remain.
        if (m_automatchOn && (!m_moreRooms || m_automatchCountdown < kAutomatchChoiceMs))
            AutoMatch(m_automatchMode);
    } else if (m_requestType == 1 || m_requestType == 2) {
        ListLobbyForName(packet);
        JoinLobbyForName(Application::s_roomName);
    }
}

void LobbyManager::Update(int dt)
{
    Lock lock(m_mutex);
    online::VNQuorixMPLobby* client = m_owner.LobbyClient();
    if (!m_active || client == nullptr || client->m_state < online::VNQuorixMPLobby::kLoggedIn)
        return;
    if (m_searchTimeout > 0) {
        m_searchTimeout -= dt;
        if (m_searchTimeout <= 0) {
            Activate(false);
            m_owner.DisplayError(online::OnlineError::ROOM_SEARCH_TIMED_OUT);
            return;
        }
    }
    if (m_automatchOn && m_automatchCountdown > 0) {
        // The countdown runs from 10000 ms while it is at least 2000. Once a step leaves it at,
        // say, 1990, the next update chooses a room; only a step that jumps to zero or below
        // reports the timeout.
        if (m_automatchCountdown >= kAutomatchChoiceMs) {
            m_automatchCountdown -= dt;
            if (m_automatchCountdown <= 0) {
                Activate(false);
                // Activate(false) leaves matchmaking on, so the flag is cleared here.
                m_automatchOn = false;
                m_owner.DisplayError(online::OnlineError::AUTOMATCH_TIMED_OUT);
                return;
            }
        } else {
            AutoMatch(m_automatchMode);
            return;
        }
    }
    m_sinceRequest += dt;
    m_quickTimer += dt;
    // An unanswered request is repeated after 2000 ms, a quick refresh waits until 500 ms have
    // passed since the last one, and a finished page blocks requests until Refresh takes it.
    bool const mayAsk = (!m_requestPending || m_sinceRequest > kRequestRetryMs) &&
                        !(m_quickRefresh && m_quickTimer < kQuickRefreshMs) && !m_listReady;
    // SendRequest checks for a pending creation too, but the two searches by name call the client
    // directly.
    if (!mayAsk || AwaitsCreation())
        return;
    if (m_quickRefresh) {
        m_quickRefresh = false;
        m_quickTimer = 0;
    }
    m_sinceRequest = 0;
    char* roomName = Application::s_roomName;
    bool const haveName = roomName != nullptr && roomName[0] != 0;
    if (m_requestType == 1 && haveName) {
        client->mpSendGetLobbyForName(roomName, online::LOBBY_VERSION_2);
        m_requestPending = true;
    } else if (m_requestType == 2 && haveName) {
        size_t const n = std::min<size_t>(std::strlen(roomName), 127);
        std::string record;
        // The name is preceded by its length as two bytes, high byte first: "Bob" becomes 00 03 42
        // 6F 62.
        vnf::ByteWriter(record).u16be(static_cast<uint16_t>(n)).bytes(roomName, n);
        client->mpSendGetLobbyForFriend(m_owner.m_userNumber, 1, 1, record.data(), static_cast<int>(record.size()),
                                        nullptr, 0, online::LOBBY_VERSION_2);
        m_requestPending = true;
    } else if (m_requestType == 0) {
        SendRequest(m_currentOffset);
    }
}

void LobbyManager::JoinLobby(_LOBBY* room)
{
    Lock lock(m_mutex);
    if (room == nullptr) {
        m_owner.ShowMessageMP(online::OnlineError::ROOM_REFUSED);
        return;
    }
    CancelAutoMatch();
    m_searchTimeout = -1;
    // A search by name ends with the join: type -1 matches no branch in Update, so nothing more is
    // sent. A plain list keeps type 0.
    if (m_requestType != 0)
        m_requestType = -1;
    m_listReady = false;
    online::VNQuorixMPLobby* client = m_owner.LobbyClient();
    if (client != nullptr)
        client->m_connectProgress = 0;
    // The session manager owns the joined room from now on.
    std::unique_ptr<_LOBBY> owned;
    for (Rooms* list : {&m_shown, &m_found, &m_buffer}) {
        auto const at = std::find_if(list->begin(), list->end(), [&](auto const& r) { return r.get() == room; });
        if (at != list->end()) {
            // The pointer is moved out before the erase, which would otherwise destroy the room
            // being joined.
            owned = std::move(*at);
            list->erase(at);
            break;
        }
    }
    // A room that is in none of the lists belongs to the caller, so the session manager gets a
    // copy.
    if (!owned)
        owned = std::make_unique<_LOBBY>(*room);
    // The id is read before the move, which leaves owned null.
    int const id = owned->id;
    m_owner.m_joinedRoom = std::move(owned);
    m_owner.m_stayInRoom = true;
    m_owner.m_joinTime = m_owner.Now();
    if (client != nullptr) {
        char empty[] = "";
        client->mpSendJoinLobby(id, 2, empty, 0);
    }
    m_owner.SetOnlineSubState(online::OnlineSubState::BUSY);
    m_shown.clear();
}

void LobbyManager::JoinLobby(int index)
{
    Lock lock(m_mutex);
    JoinLobby(GetLobby(index));
}

void LobbyManager::JoinLobby(char const* name)
{
    Lock lock(m_mutex);
    // An unknown name gives index -1, then a null room, which JoinLobby answers with the
    // ROOM_REFUSED message.
    JoinLobby(GetLobby(GetLobbyIndex(name)));
}

void LobbyManager::JoinLobbyForName(char const* name)
{
    Lock lock(m_mutex);
    if (m_owner.m_pendingError != 0 || m_owner.LobbyClient() == nullptr || m_owner.m_stayInRoom)
        return;
    // A single result is joined without comparing names; among several, the name has to match.
    if (m_found.size() == 1) {
        JoinLobby(m_found.front().get());
        return;
    }
    if (!m_found.empty()) {
        for (auto const& room : m_found)
            if (name != nullptr && strcasecmp(room->name.c_str(), name) == 0) {
                JoinLobby(room.get());
                // The loop must stop here, because JoinLobby has just erased this entry from
                // m_found.
                return;
            }
        return;
    }
    // Nothing was found, so the other kind of search is tried: 2 becomes 1, and 1 becomes 2. The
    // change restarts the 3000 ms limit and lets the next update send.
    SetRequestType(m_requestType == 2 ? 1 : 2);
}

bool LobbyManager::AutoMatch(int mode)
{
    Lock lock(m_mutex);
    Refresh();
    _LOBBY* best = nullptr;
    for (auto const& room : m_shown) {
        if (mode != -1 && room->GameMode() != mode)
            continue;
        // The room joined last wins outright if its mode fits. Otherwise the closest host rank
        // does: for rank 12, a host of 10 beats one of 15, and a tie keeps the earlier room.
        bool const lastJoined = room->id == Application::s_lastLobby;
        if (best == nullptr || lastJoined ||
            std::abs(m_automatchRank - room->HostRank()) < std::abs(m_automatchRank - best->HostRank()))
            best = room.get();
        if (lastJoined)
            break;
    }
    if (best != nullptr)
        JoinLobby(best);
    else
        m_owner.MenuCommand("MPVNLHost");
    return true;
}
