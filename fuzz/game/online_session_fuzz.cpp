// Lobby replies and pushes from anyone, as the online session manager and its room list read
// them: the first byte picks the reply or push, the rest is its packet after the result. The
// player list and the room lists must stay within their bounds, and no host name from the
// packet is ever looked up on the network.
#include "Multiplayer/Online/QuorixManager.h"

#include "online/lobby/DataPacketLobby.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4097)
        return 0;
    static bool const once = [] {
        QuorixManager::s_profileFolder = "/nonexistent";
        QuorixManager::s_resolve = [](char const* host, vnf::net::Address& address) {
            return vnf::net::ParseAddress(host, 0, address);
        };
        return true;
    }();
    (void)once;
    QuorixManager q;
    q.m_inactive = false;
    std::strcpy(q.m_userName, "Me");
    q.m_onlineSubState = data[0] & 0x80 ? 11 : 9;
    LobbyManager& rooms = *q.RoomList();
    rooms.Activate(true);
    rooms.SetRequestType(data[0] & 0x40 ? 1 : 0);

    std::vector<unsigned char> body(data + 1, data + size);
    // The same bytes twice: the second pass meets the state the first one left.
    for (int pass = 0; pass < 2; ++pass) {
        online::DataPacketLobby p;
        p.setMessageBody(body.data(), static_cast<int>(body.size()));
        static int const pushes[] = {17, 18, 21, 32, 35, 38, 41, 44, 47, 50, 76, 80};
        switch (data[0] & 0x3F) {
        case 0:
            q.OnMPListSessionSuccess(&p, online::LOBBY_VERSION_2);
            break;
        case 1:
            q.OnMPJoinSessionSuccess(&p);
            break;
        case 2:
            q.OnMPRejoinLobbySuccess(&p, true);
            break;
        case 3:
            q.OnMPCreateSessionSuccess(&p);
            break;
        case 4:
            q.OnMPLoginSuccess(&p);
            break;
        default:
            q.OnMPProcessPushMessages(&p, pushes[(data[0] & 0x3F) % 12]);
            break;
        }
    }
    if (q.Players().size() > QuorixManager::kMaxRoomPlayers)
        std::abort();
    rooms.Refresh();
    for (int i = 0; i < rooms.GetLobbyCount(); ++i)
        if (rooms.GetLobby(i) == nullptr)
            std::abort();
    return 0;
}
