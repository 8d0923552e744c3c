/*
 * Answers the script calls of the room browser: listing rooms, describing one, paging and joining.
 * A tag argument chooses between the online lobby, whose list is locked while it is read, and the
 * local link with its discovered devices. Both sources fill the same row arrays, and the key
 * written there is what the script passes back to describe or join a room: the lobby name online,
 * the address as text locally. Local listing has to come first, because it starts the link that
 * the other local calls require.
 */
#include "Natives/RoomNatives.h"

#include "Data/GameSettings.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "vecta/script/object/ASObject.h"

namespace {

// Any other tag selects the local link.
constexpr char const* kOnlineTag = "vnlive";
// Serves as both the key and the map label of the test server's row; NativeJoinRoom recognises the
// row by it.
constexpr char const* kTestServerKey = "alpha01";
constexpr int kPageRows = 10;
// Ten seconds. A device silent for exactly 10000 ms is still listed, one silent for 10001 ms is
// dropped.
constexpr unsigned kSilentMs = 10000;
constexpr int kHostNameLimit = 12;
constexpr int kNoHostMessage = 16399;

// k is the position of the tag, which differs between natives: 7 for the list, 1 for detail,
// paging and joining.
bool Online(NativeArgs const& args, int k)
{
    return args.Text(k) == kOnlineTag;
}

// Parallel arrays handed in by the script; one row index addresses the same room in all five.
struct RowArrays {
    vecta::ASObject* modes;
    vecta::ASObject* players;
    vecta::ASObject* capacities;
    vecta::ASObject* maps;
    vecta::ASObject* keys;
};

// A stored player count of 0 shows as 1.
int ShownPlayers(MultiplayerMatchSettings const& s)
{
    return s.GetPlayerCount() < 1 ? 1 : s.GetPlayerCount();
}

// The map goes out as a name, reached from the world id by way of the map index.
void PutRow(RowArrays const& a, int row, MultiplayerMatchSettings const& s, std::string const& key)
{
    NativeServices& services = GetNativeServices();
    int map = MultiplayerMatchSettings::WorldIdToMapIndex(s.GetWorldId());
    NativeArgs::Put(a.modes, row, vecta::ASValue(static_cast<double>(s.GetGameMode())));
    NativeArgs::Put(a.players, row, vecta::ASValue(static_cast<double>(ShownPlayers(s))));
    NativeArgs::Put(a.capacities, row, vecta::ASValue(static_cast<double>(s.GetMaxPlayers())));
    NativeArgs::Put(a.maps, row, vecta::ASValue(services.GetMapName(map).c_str()));
    NativeArgs::Put(a.keys, row, vecta::ASValue(key.c_str()));
}

// Without settings the test server stays hidden.
bool ShowTestServer()
{
    GameSettings* settings = GetNativeServices().GetSettings();
    return settings && settings->ShowAlpha01Server();
}

// The local hosts of the page; answers the row of the selected key.
int ListLocalRooms(RowArrays const& a, int page, std::string const& selected)
{
    NativeServices& services = GetNativeServices();
    // The link is started without an address here, unlike in NativeJoinRoom, which passes that of
    // the test server.
    if (!services.HasLink())
        services.StartLink(nullptr);
    services.LinkDiscoverServers();
    // Stays -1 when the selected key is not on this page.
    int selectedRow = -1;
    int row = 0;
    if (ShowTestServer()) {
        NativeArgs::Put(a.modes, 0, vecta::ASValue(0.0));
        NativeArgs::Put(a.players, 0, vecta::ASValue(0.0));
        NativeArgs::Put(a.capacities, 0, vecta::ASValue(0.0));
        NativeArgs::Put(a.maps, 0, vecta::ASValue(kTestServerKey));
        NativeArgs::Put(a.keys, 0, vecta::ASValue(kTestServerKey));
        // The test server is preselected; a listed host whose key equals the selected one takes
        // over further down.
        selectedRow = 0;
        row = 1;
    }
    // A page beyond every slot only consumes rows: the walk is bounded by them.
    long slot = page < 0 ? 0 : static_cast<long>(page) * kPageRows;
    int const count = services.GetLinkDeviceCount();
    unsigned const now = services.NowMs();
    // The slot advances on each pass, but the row only for a shown host or past the last device,
    // so skipped devices leave no gap. With 3 readable, active devices on page 0 and no test
    // server, rows 0 to 2 are written and the other seven only counted.
    for (; row < kPageRows; ++slot) {
        if (slot >= count) {
            ++row;
            continue;
        }
        NativeLinkDevice device;
        if (!services.GetLinkDevice(static_cast<int>(slot), device))
            continue;
        if (now - device.lastReceive > kSilentMs) {
            services.LinkRemoveDevice(static_cast<int>(slot));
            continue;
        }
        std::string key = RoomKeyOfAddress(device.address);
        PutRow(a, row, device.settings, key);
        if (key == selected)
            selectedRow = row;
        ++row;
    }
    services.LinkUpdateServerDiscoveredList();
    return selectedRow;
}

// Takes no page, since the lobby holds its own list. Row and lobby position are the same here, so
// an entry that cannot be read leaves its row unwritten, where the local list closes up.
int ListOnlineRooms(RowArrays const& a, std::string const& selected)
{
    NativeServices& services = GetNativeServices();
    services.LobbySetRequestType(0);
    services.LobbyActivate(true);
    services.LobbySetRequestType(0);
    services.LobbyRefresh();
    int selectedRow = -1;
    // The refresh has already been requested at this point, so a later call may find rooms even
    // though this one reports none.
    if (!services.CanListLobbies())
        return selectedRow;
    for (int i = 0; i < kPageRows; ++i) {
        std::string name;
        std::string text;
        if (!services.GetLobby(i, name, text))
            continue;
        MultiplayerMatchSettings s;
        // A lobby entry carries its match settings as text, which has to be parsed before a row
        // can be built.
        s.ReadFromGameParam(text.c_str());
        PutRow(a, i, s, name);
        if (name == selected)
            selectedRow = i;
    }
    return selectedRow;
}

} // namespace

// The one place that forms local keys; listing, detail and joining must all use it or their
// comparisons fail. The address is signed, so one with the top bit set gives a key that starts
// with a minus.
std::string RoomKeyOfAddress(std::int32_t address)
{
    return std::to_string(address);
}

void NativeGetRoomList(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "ooooon*s|*");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    RowArrays a{args.Object(0), args.Object(1), args.Object(2), args.Object(3), args.Object(4)};
    std::string selected = args.Text(6);
    int index = -1;
    bool more = false;
    if (Online(args, 7)) {
        // Held over both the listing and the question for more rooms, so that the two answers
        // describe the same list. A return added in between would leave the list locked.
        services.LockLobbyList(true);
        index = ListOnlineRooms(a, selected);
        more = services.LobbyIsMoreRoomsAvailable();
        services.LockLobbyList(false);
    } else {
        index = ListLocalRooms(a, args.Int(5), selected);
        // Compares with a single page, not with the current one: paging wraps round to page 0, so
        // with 11 devices there is another page to show from either page.
        more = services.GetLinkDeviceCount() > kPageRows;
    }
    vecta::ASObject* o = args.NewObject();
    o->setMember("IsMoreRoomAvailable", vecta::ASValue(more));
    o->setMember("RoomIndex", vecta::ASValue(static_cast<double>(index)));
    args.SetObject(o);
}

// A room that is not found still yields an object, filled with defaults. Only bad arguments or a
// missing local link give no result.
void NativeGetRoomDetail(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "ss");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    std::string key = args.Text(0);
    MultiplayerMatchSettings s;
    std::string host;
    bool found = false;
    if (Online(args, 1)) {
        if (services.HasLobbyList()) {
            services.LockLobbyList(true);
            std::string name;
            std::string text;
            // Looked up and read under one lock, because a position in the list means nothing once
            // the list changes.
            int index = services.GetLobbyIndex(key);
            if (index >= 0 && services.GetLobby(index, name, text)) {
                s.ReadFromGameParam(text.c_str());
                host = ShortText(name, kHostNameLimit);
                found = true;
            }
            services.LockLobbyList(false);
        }
    } else {
        if (!services.HasLink())
            return;
        int const count = services.GetLinkDeviceCount();
        for (int slot = 0; slot < count; ++slot) {
            NativeLinkDevice device;
            // The search runs on after a hit, so if two devices had the same key the last would
            // win.
            if (services.GetLinkDevice(slot, device) && RoomKeyOfAddress(device.address) == key) {
                host = ShortText(device.name, kHostNameLimit);
                s = device.settings;
                found = true;
            }
        }
    }
    // When nothing was found this comes from default settings, and the members below ignore it.
    int map = MultiplayerMatchSettings::WorldIdToMapIndex(s.GetWorldId());
    vecta::ASObject* o = args.NewObject();
    o->setMember("hostName", vecta::ASValue(found ? host.c_str() : ""));
    o->setMember("mode", vecta::ASValue(found ? services.GetGameModeName(s.GetGameMode()).c_str() : ""));
    o->setMember("map", vecta::ASValue(found ? services.GetMapName(map).c_str() : ""));
    o->setMember("mapIndex", vecta::ASValue(found ? static_cast<double>(map) : 0.0));
    // The defaults describe an empty-looking room: 1 player of 12, with aim assist and military
    // support on.
    o->setMember("numPlayers", vecta::ASValue(found ? static_cast<double>(ShownPlayers(s)) : 1.0));
    o->setMember("maxPlayers", vecta::ASValue(found ? static_cast<double>(s.GetMaxPlayers()) : 12.0));
    o->setMember("aimAssist", vecta::ASValue(found ? s.GetAutoLock() : true));
    o->setMember("militarySupport", vecta::ASValue(found ? s.GetMilitarySupport() : true));
    args.SetObject(o);
}

void NativeGetMoreRooms(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "ns");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    int page = args.Int(0);
    if (Online(args, 1)) {
        services.LobbyGetMoreRooms();
        // Online the page number goes back unchanged, since the lobby itself fetches the further
        // rooms.
        args.SetNumber(page);
        return;
    }
    if (!services.HasLink())
        return;
    long next = static_cast<long>(page) + 1;
    // Answers the next page if any device lies on it, else 0. With 25 devices page 0 leads to 1
    // and page 1 to 2, while page 2 would need more than 30 and wraps to 0.
    args.SetNumber(services.GetLinkDeviceCount() > next * kPageRows ? static_cast<double>(next) : 0.0);
}

void NativeJoinRoom(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "ss");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    std::string key = args.Text(0);
    if (Online(args, 1)) {
        services.LobbyJoin(key);
    } else {
        if (!services.HasLink())
            return;
        if (key == kTestServerKey) {
            GameSettings* settings = services.GetSettings();
            // Falls back to the local machine when there are no settings to supply an address.
            services.StartLink(settings ? settings->m_testServerAddress.c_str() : "127.0.0.1");
        } else {
            int const count = services.GetLinkDeviceCount();
            int found = -1;
            for (int slot = 0; slot < count; ++slot) {
                NativeLinkDevice device;
                if (services.GetLinkDevice(slot, device) && RoomKeyOfAddress(device.address) == key)
                    found = slot;
            }
            // The host may have gone since the list was shown; the message replaces the waiting
            // screen.
            if (found < 0) {
                services.ShowMessageMP(kNoHostMessage);
                return;
            }
            // The connection is made to slot 0, so the chosen device has to be moved there first.
            services.LinkMoveDeviceToSlotZero(found);
            NativeLinkDevice zero;
            if (services.GetLinkDevice(0, zero))
                services.LinkConnect(0);
        }
    }
    services.ShowJoinWaitingScreen();
}

void NativeJoinRoomByName(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    // Name and request type are set before the lobby is activated. Type 1 belongs to this request
    // by name, type 0 to the listing.
    services.SetRoomName(args.Text(0).c_str());
    services.LobbySetRequestType(1);
    services.LobbyActivate(true);
}

// Undoes the activation that online listing performs; the local link is not touched.
void NativeStopRefreshingRoomOnline(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        GetNativeServices().LobbyActivate(false);
}
