// The lobby client against the project's own lobby server on 127.0.0.1: two players log in,
// one creates a room, the other lists and joins it, both exchange status and game parameters,
// the master launches and both get the match host; then leave and disconnect. Also the
// client's own rules: requests before login, replies nobody asked for, the reply time-out.
#include "LoopbackTcp.h"
#include "online/LocalConfigFile.h"
#include "online/OnlineClock.h"
#include "online/lobby/CLobbyParameterAndQuery.h"
#include "online/lobby/VNQuorixMPLobby.h"
#include "online/net/VNQuorixPing.h"
#include "support/TempDir.h"
#include "vnf/net/Socket.h"
#include "vntools/LobbyServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace online;

namespace {

// Plays lobby clients against a server stepped in the same thread, and against peers that stay
// silent or answer from a script. After a request, Pump steps the server and each client in turn
// until the awaited callbacks have reached the Recorder, which turns them into Events that tests
// look up by name and code. The Recorder reads packet fields in the order they are sent, so a
// change of message layout has to be made there as well. Configuration path and clock source are
// process-wide, and what one test sets must be undone for the next.
struct Event {
    std::string what;
    int code = 0;
    std::vector<std::string> texts;
    std::vector<int> numbers;
};

// Records every callback with the fields the lobby format puts in its packet.
class Recorder : public VNQuorixMPBaseObserver {
public:
    std::vector<Event> events;

    static Event Make(std::string what, int code = 0)
    {
        Event e;
        e.what = std::move(what);
        e.code = code;
        return e;
    }
    // The array read belongs to the caller and is deleted here. An empty or failed read leaves the
    // pointer null and gives "". The callbacks below also call this only to step over a field they
    // do not need, since fields can be reached only in order.
    static std::string Text(DataPacket* p)
    {
        char* t = nullptr;
        short n = 0;
        p->getShortLenString(t, n);
        std::string s = t ? t : "";
        delete[] t;
        return s;
    }
    // The result ends at the first zero byte, so padding behind a settings text is not seen in
    // comparisons.
    static std::string Blob(DataPacket* p)
    {
        char* t = nullptr;
        short n = 0;
        p->getBlob(t, n);
        std::string s = t ? t : "";
        delete[] t;
        return s;
    }
    // Gives 0 when the packet has no int left, so a missing count makes the loops below run zero
    // times.
    static int Int(DataPacket* p)
    {
        int v = 0;
        p->getInt(v);
        return v;
    }
    static int Byte(DataPacket* p)
    {
        unsigned char b = 0;
        p->getByte(b);
        return b;
    }

    void OnMPNetworkError(int code) override { events.push_back(Make("network error", code)); }
    void OnMPFunctionError(char* text, int code) override
    {
        events.push_back({"function error", code, {text ? text : ""}, {}});
    }
    void OnMPEstablishConnectionSuccess() override { events.push_back(Make("established")); }
    void OnMPDisconnectSuccess() override { events.push_back(Make("disconnected")); }
    void OnMPLoginSuccess(DataPacket* p) override
    {
        // The base reports a login without a connection with a null packet, so there is nothing to
        // read; the event then has no texts.
        if (!p) {
            events.push_back(Make("login"));
            return;
        }
        // The first text is read only to reach the second, which is the one kept.
        Text(p);
        events.push_back({"login", 0, {Text(p)}, {}});
    }
    void OnMPCreateSessionSuccess(DataPacket* p) override { events.push_back({"created", 0, {}, {Int(p)}}); }
    void OnMPListSessionSuccess(DataPacket* p, LobbyVersion version) override
    {
        // The list's version is kept as the event's code, because it decides how long a record is.
        Event e{"list", version, {}, {}};
        int const n = Int(p);
        for (int i = 0; i < n; ++i) {
            e.numbers.push_back(Int(p));
            // Each lobby adds one number and two texts: for lobby i the id is numbers[i], the name
            // texts[2 * i] and the settings texts[2 * i + 1].
            e.texts.push_back(Text(p));
            Text(p);
            // These four bytes and the two ints behind them are not recorded but must be read, or
            // the settings and the next record would be taken from the wrong place.
            for (int b = 0; b < 4; ++b)
                Byte(p);
            Int(p);
            Int(p);
            e.texts.push_back(Blob(p));
            if (version == LOBBY_VERSION_2 && e.what == "list")
                Int(p);
        }
        events.push_back(e);
    }
    void OnMPJoinSessionSuccess(DataPacket* p) override
    {
        Event e{"joined", 0, {}, {}};
        int const n = Int(p);
        for (int i = 0; i < n; ++i) {
            // For each player the name and one byte are kept; the other two texts are only stepped
            // over.
            e.texts.push_back(Text(p));
            Text(p);
            e.numbers.push_back(Byte(p));
            Text(p);
        }
        events.push_back(e);
    }
    void OnMPLeaveSessionSuccess() override { events.push_back(Make("left")); }
    void OnMPKickOutPlayerSuccess() override { events.push_back(Make("kicked")); }
    void OnMPStartGameSuccess(DataPacket*) override { events.push_back(Make("launched")); }
    void OnMPSetParamSuccess(int id) override { events.push_back({"param set", id, {}, {}}); }
    void OnMPProcessPushMessages(DataPacket* p, int id) override
    {
        Event e{"push", id, {}, {}};
        // The code tells which fields follow: 17 is a player who joined, 21 the master's name and
        // then that of the player who left, 35 changed settings, 41 a player and his status, 50
        // the match host with its port and the lobby id.
        switch (id) {
        case 17:
            e.texts.push_back(Text(p));
            break;
        case 21:
            e.texts.push_back(Text(p));
            e.texts.push_back(Text(p));
            break;
        case 35:
            e.texts.push_back(Blob(p));
            break;
        case 41:
            e.texts.push_back(Text(p));
            Text(p);
            e.numbers.push_back(Byte(p));
            break;
        case 50: {
            e.texts.push_back(Text(p));
            short s = 0;
            p->getShort(s);
            p->getShort(s);
            // The port travels as a signed short. The cast keeps large ones positive: 40000 is
            // read as -25536 and becomes 40000 again.
            e.numbers.push_back(static_cast<unsigned short>(s));
            e.numbers.push_back(Int(p));
            break;
        }
        // Other messages are still recorded, by their id alone, so a test can look for them or
        // notice that they came.
        default:
            break;
        }
        events.push_back(e);
    }

    // The first event named what (and with the code, when one is given) or null.
    Event const* Find(std::string const& what, int code = -12345) const
    {
        // -12345 stands for "any code". The pointer goes into events and is no longer good once an
        // event is added or the vector is cleared, so a test that goes on stepping copies the
        // Event first.
        for (auto const& e : events)
            if (e.what == what && (code == -12345 || e.code == code))
                return &e;
        return nullptr;
    }
};

// Points "oconf.bar" at a file without a lobby address: the client takes its service address.
struct Config {
    vntest::TempDir dir;
    // The count of 2 lets a set built without arguments take a value at index 0, and VGI is where
    // the client's game id 321 comes from.
    Config() { online::LocalConfigPath() = dir.Write("oconf.bar", "VGI: 321\r\nGAME_PARAM_COUNT: 2\r\nGAME_PARAM_TYPE: 1|1\r\n"); }
    ~Config() { online::LocalConfigPath().clear(); }
};

// seen is declared before client, so the observer is there before the client gets its address and
// is destroyed only after it.
struct Player {
    Recorder seen;
    VNQuorixMPLobby client;
    Player(std::string const& address) : client(&seen, const_cast<char*>(address.c_str())) {}
};

// Steps the server and the clients until done() holds; false after 10 s.
bool Pump(vntools::LobbyServer& server, std::vector<Player*> const& players, std::function<bool()> const& done)
{
    auto const start = std::chrono::steady_clock::now();
    // A full round is made before done is asked. A condition that is simply true therefore gives
    // exactly one round, and one that is false keeps everything running for the whole ten seconds.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        server.Step(1);
        for (Player* p : players)
            p->client.Update();
        if (done())
            return true;
    }
    return false;
}

bool LogIn(vntools::LobbyServer& server, Player& p, char const* user)
{
    // The login has to wait for the connection, so this goes in two steps. Only this player is
    // stepped meanwhile; other clients of the test stand still. Both events stay in the record for
    // the test to look at.
    p.client.mpSendEstablishConnection();
    if (!Pump(server, {&p}, [&] { return p.seen.Find("established") != nullptr; }))
        return false;
    p.client.mpSendLobbyLogin(321, const_cast<char*>(user), static_cast<int>(std::strlen(user)), 0, "1.1.0");
    return Pump(server, {&p}, [&] { return p.seen.Find("login") != nullptr; });
}

TEST(LobbyClient, TwoPlayersMeetInARoomAndGetTheMatchHost)
{
    Config config;
    vntools::LobbyServer::Settings settings;
    // The server only hands this port on; it comes back in push 50 after the launch.
    settings.matchPort = 7999;
    vntools::LobbyServer server(settings);
    ASSERT_TRUE(server.Listening());
    std::string const address = "socket://127.0.0.1:" + std::to_string(server.Port());
    Player host(address), guest(address);
    EXPECT_EQ(host.client.lobbyHost(), "127.0.0.1");
    EXPECT_EQ(host.client.lobbyPort(), server.Port());
    // 321 is the VGI value of the configuration file.
    EXPECT_EQ(host.client.m_gameId, 321);

    ASSERT_TRUE(LogIn(server, host, "HostPlayer"));
    EXPECT_EQ(host.client.m_state, VNQuorixMPLobby::kLoggedIn);
    EXPECT_EQ(host.seen.Find("login")->texts[0], "R1");
    ASSERT_TRUE(LogIn(server, guest, "Guest"));

    // An empty list first.
    guest.client.mpSendGetLobbyList(0, 0, 10, nullptr, 0, LOBBY_VERSION_2);
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] { return guest.seen.Find("list") != nullptr; }));
    EXPECT_TRUE(guest.seen.Find("list")->numbers.empty());
    // Without this, the wait for the next list would end at once on the empty one.
    guest.seen.events.clear();

    // The host creates a room with its match settings as parameter 0.
    CLobbyParameterAndQuery parameters;
    char settingsText[64] = "2|1|100|10|0|0|1|0|1|12|0|1";
    parameters.SetParameterValue(0, settingsText);
    char name[] = "HostPlayer";
    char data2[16] = "31500";
    // 64 and 16 are the sizes of the whole arrays, whose unused ends are zero, and not the lengths
    // of the texts. The settings go out twice, as data and as parameter 0.
    host.client.mpSendCreateLobby(name, 1, 0, 12, settingsText, 64, data2, 16, &parameters, "1.1.0");
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] { return host.seen.Find("created") != nullptr; }));
    EXPECT_TRUE(host.client.mpIsInRoom());
    EXPECT_TRUE(host.client.mpIsMaster());
    int const lobbyId = host.seen.Find("created")->numbers[0];

    // A negative offset and a count of 0 still bring the one room there is: the connection sends
    // them as 0 and 1.
    guest.client.mpSendGetLobbyList(0, -5, 0, nullptr, 0, LOBBY_VERSION_2);
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] { return guest.seen.Find("list") != nullptr; }));
    // Copied, because the search that follows adds another event and may move the vector's
    // contents.
    Event const list = *guest.seen.Find("list");
    ASSERT_EQ(list.numbers.size(), 1u);
    EXPECT_EQ(list.numbers[0], lobbyId);
    EXPECT_EQ(list.texts[0], "HostPlayer");
    EXPECT_EQ(list.texts[1], "2|1|100|10|0|0|1|0|1|12|0|1");

    // A search by name finds the same room.
    char search[] = "hostplayer";
    guest.client.mpSendGetLobbyForName(search, LOBBY_VERSION_2);
    // The first list is still in the record, so the answer to the search is the second event, read
    // with back(). The search text is in lower case and must still match "HostPlayer".
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] { return guest.seen.events.size() >= 2; }));
    EXPECT_EQ(guest.seen.events.back().numbers, std::vector<int>{lobbyId});

    guest.client.mpSendJoinLobby(lobbyId, 2, nullptr, 0);
    // One join has two effects, a reply to the guest and a push to the host, and they need not
    // arrive in the same round.
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] {
        return guest.seen.Find("joined") != nullptr && host.seen.Find("push", 17) != nullptr;
    }));
    EXPECT_EQ(guest.seen.Find("joined")->texts, (std::vector<std::string>{"HostPlayer", "Guest"}));
    EXPECT_FALSE(guest.client.mpIsMaster());
    EXPECT_EQ(host.seen.Find("push", 17)->texts[0], "Guest");

    guest.client.mpSendSetPlayerStatus(3);
    char changed[] = "2|1|50|10|0|0|1|0|2|12|0|1";
    host.client.mpSendSetGameParameter(changed, static_cast<int>(std::strlen(changed)), nullptr);
    // Two requests are under way at once. Each sender gets "param set", with 40 for the status and
    // 34 for the settings, and the other player gets the matching push, 41 or 35.
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] {
        return host.seen.Find("push", 41) && guest.seen.Find("push", 35) && guest.seen.Find("param set", 40) &&
               host.seen.Find("param set", 34);
    }));
    EXPECT_EQ(host.seen.Find("push", 41)->numbers[0], 3);
    EXPECT_EQ(guest.seen.Find("push", 35)->texts[0], changed);

    host.client.mpSendLaunchLobbyGame();
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] {
        // "launched" is awaited only from the master, who asked for it, while the match host is
        // awaited from both.
        return host.seen.Find("launched") && host.seen.Find("push", 50) && guest.seen.Find("push", 50);
    }));
    EXPECT_TRUE(guest.client.mpIsInGame());
    Event const matchHost = *guest.seen.Find("push", 50);
    EXPECT_EQ(matchHost.texts[0], "127.0.0.1");
    // The port and then the lobby id, in the order push 50 is recorded.
    EXPECT_EQ(matchHost.numbers, (std::vector<int>{7999, lobbyId}));

    guest.client.mpSendLeaveLobby();
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] { return guest.seen.Find("left") && host.seen.Find("push", 21); }));
    EXPECT_EQ(host.seen.Find("push", 21)->texts, (std::vector<std::string>{"HostPlayer", "Guest"}));
    // Leaving a room ends only the stay in the room; the login remains, and the client could join
    // another.
    EXPECT_EQ(guest.client.m_state, VNQuorixMPLobby::kLoggedIn);

    host.client.mpSendDisconnect();
    guest.client.mpSendDisconnect();
    // Also waits until the server has let go of both connections, so that its lobby count below is
    // final.
    ASSERT_TRUE(Pump(server, {&host, &guest}, [&] {
        return host.seen.Find("disconnected") && guest.seen.Find("disconnected") && server.ClientCount() == 0;
    }));
    EXPECT_EQ(host.client.m_state, VNQuorixMPLobby::kNoConnection);
    // A disconnect that was asked for is not reported as a lost connection.
    EXPECT_EQ(host.seen.Find("network error"), nullptr);
    // The room disappears with its last player.
    EXPECT_EQ(server.LobbyCount(), 0);
}

// The login carries the user id; with the accounts' names at hand the room knows its players by
// their names (an id without an account keeps the id). When the master leaves, the one left
// is told he is the new master, by name.
TEST(LobbyClient, PlayersLoggedInByUserIdAreKnownInTheRoomByTheirAccountsNames)
{
    Config config;
    vntools::LobbyServer::Settings settings;
    settings.userName = [](std::string const& id) { return id == "7" ? "ann" : id == "8" ? "bob" : ""; };
    vntools::LobbyServer server(settings);
    ASSERT_TRUE(server.Listening());
    std::string const address = "socket://127.0.0.1:" + std::to_string(server.Port());
    Player host(address), guest(address), third(address);
    ASSERT_TRUE(LogIn(server, host, "7"));
    ASSERT_TRUE(LogIn(server, guest, "8"));
    ASSERT_TRUE(LogIn(server, third, "99"));

    char settingsText[64] = "2|1|100|10|0|0|1|0|1|12|0|1";
    char name[] = "ann";
    char data2[16] = "31500";
    host.client.mpSendCreateLobby(name, 1, 0, 12, settingsText, 64, data2, 16, nullptr, "1.1.0");
    ASSERT_TRUE(Pump(server, {&host, &guest, &third}, [&] { return host.seen.Find("created") != nullptr; }));
    int const lobbyId = host.seen.Find("created")->numbers[0];
    // One after the other, each reply awaited before the next request, so that the order in the
    // room is known: ann, bob, 99.
    for (Player* p : {&guest, &third}) {
        p->client.mpSendJoinLobby(lobbyId, 2, nullptr, 0);
        ASSERT_TRUE(Pump(server, {&host, &guest, &third}, [&] { return p->seen.Find("joined") != nullptr; }));
    }
    EXPECT_EQ(third.seen.Find("joined")->texts, (std::vector<std::string>{"ann", "bob", "99"}));
    ASSERT_TRUE(Pump(server, {&host, &guest, &third}, [&] { return host.seen.Find("push", 17) != nullptr; }));
    // Find gives the first match, and bob joined before 99.
    EXPECT_EQ(host.seen.Find("push", 17)->texts[0], "bob");

    host.client.mpSendLeaveLobby();
    ASSERT_TRUE(Pump(server, {&host, &guest, &third}, [&] { return guest.seen.Find("push", 21) && third.seen.Find("push", 21); }));
    // The new master comes first and the player who left second. bob, who joined first, takes
    // over, and both remaining players are told the same.
    EXPECT_EQ(guest.seen.Find("push", 21)->texts, (std::vector<std::string>{"bob", "ann"}));
    EXPECT_EQ(third.seen.Find("push", 21)->texts, (std::vector<std::string>{"bob", "ann"}));
}

// A master who launches with nobody else ready gets the launch's reply but no match host; the
// first other player to be ready brings the whole room to the match, a player ready later in
// the launched room goes there alone.
TEST(LobbyClient, ALaunchedRoomGoesToItsMatchOnceAnotherPlayerIsReady)
{
    Config config;
    vntools::LobbyServer::Settings settings;
    settings.matchPort = 7998;
    vntools::LobbyServer server(settings);
    ASSERT_TRUE(server.Listening());
    std::string const address = "socket://127.0.0.1:" + std::to_string(server.Port());
    Player host(address), first(address), later(address);
    std::vector<Player*> const all = {&host, &first, &later};
    ASSERT_TRUE(LogIn(server, host, "HostPlayer"));
    ASSERT_TRUE(LogIn(server, first, "First"));
    ASSERT_TRUE(LogIn(server, later, "Later"));
    char settingsText[64] = "2|1|100|10|0|0|1|0|1|12|0|1";
    CLobbyParameterAndQuery parameters;
    parameters.SetParameterValue(0, settingsText);
    char name[] = "HostPlayer";
    host.client.mpSendCreateLobby(name, 1, 0, 12, settingsText, 64, nullptr, 0, &parameters, "1.1.0");
    ASSERT_TRUE(Pump(server, all, [&] { return host.seen.Find("created") != nullptr; }));
    int const lobbyId = host.seen.Find("created")->numbers[0];
    // Counts match hosts where Find would only tell that there is one, because the test must also
    // show that nobody is sent a second time.
    auto const matchHosts = [](Player const& p) {
        return std::count_if(p.seen.events.begin(), p.seen.events.end(),
                             [](Event const& e) { return e.what == "push" && e.code == 50; });
    };

    // Ready and launched alone; the one who joins is not yet ready: nobody is sent anywhere.
    host.client.mpSendSetPlayerStatus(3);
    host.client.mpSendLaunchLobbyGame();
    first.client.mpSendJoinLobby(lobbyId, 2, nullptr, 0);
    ASSERT_TRUE(Pump(server, all, [&] { return host.seen.Find("launched") && first.seen.Find("joined"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The sleep above gives a message sent by mistake time to arrive, and this single round takes
    // it in before the counts are checked.
    ASSERT_TRUE(Pump(server, all, [] { return true; }));
    EXPECT_EQ(matchHosts(host), 0);
    EXPECT_EQ(matchHosts(first), 0);

    // The first ready player: both get the match host.
    first.client.mpSendSetPlayerStatus(3);
    ASSERT_TRUE(Pump(server, all, [&] { return matchHosts(host) == 1 && matchHosts(first) == 1; }));
    EXPECT_EQ(first.seen.Find("push", 50)->numbers, (std::vector<int>{7998, lobbyId}));
    EXPECT_NE(host.seen.Find("push", 44), nullptr);

    // A later player: joined, then ready, and only he is sent.
    later.client.mpSendJoinLobby(lobbyId, 2, nullptr, 0);
    ASSERT_TRUE(Pump(server, all, [&] { return later.seen.Find("joined") != nullptr; }));
    EXPECT_EQ(matchHosts(later), 0);
    later.client.mpSendSetPlayerStatus(3);
    // Only later's status has changed since the last check, so the others' counts, checked further
    // down, must still be 1.
    ASSERT_TRUE(Pump(server, all, [&] { return matchHosts(later) == 1; }));
    ASSERT_TRUE(Pump(server, all, [&] { return later.seen.Find("param set", 40) != nullptr; }));
    EXPECT_EQ(later.seen.Find("push", 50)->numbers, (std::vector<int>{7998, lobbyId}));
    EXPECT_EQ(matchHosts(host), 1);
    EXPECT_EQ(matchHosts(first), 1);
}

TEST(LobbyClient, RequestsBeforeLoginAndBadVersionsSendNothing)
{
    Config config;
    Recorder seen;
    char address[] = "socket://127.0.0.1:1";
    VNQuorixMPLobby client(&seen, address);
    // No login has taken place, so the client reports error 50 within the call. No request is left
    // pending, and nothing has to listen at the address.
    client.mpSendGetLobbyList(0, 0, 10, nullptr, 0, LOBBY_VERSION_2);
    ASSERT_NE(seen.Find("network error", 50), nullptr);
    EXPECT_EQ(client.m_resultCode, 50);
    EXPECT_EQ(client.m_pending, VNQuorixMPLobby::kNone);

    vntools::LobbyServer server({});
    std::string const real = "socket://127.0.0.1:" + std::to_string(server.Port());
    Player p(real);
    p.client.mpSendEstablishConnection();
    ASSERT_TRUE(Pump(server, {&p}, [&] { return p.seen.Find("established") != nullptr; }));
    // Already connected: established again at once, nothing sent.
    p.seen.events.clear();
    p.client.mpSendEstablishConnection();
    // Checked without a Pump in between: the event is reported inside the call.
    ASSERT_EQ(p.seen.events.size(), 1u);
    EXPECT_EQ(p.seen.events[0].what, "established");
    char user[] = "u";
    // "1.2" has two of the three parts a version needs. The client refuses the login itself with
    // 16513 and does not wait for a reply.
    p.client.mpSendLobbyLogin(1, user, 1, 0, "1.2");
    EXPECT_NE(p.seen.Find("function error", 16513), nullptr);
    EXPECT_EQ(p.client.m_pending, VNQuorixMPLobby::kNone);
}

TEST(LobbyClient, ServerSpeakingGarbageIsDroppedAndClientsReportTheLoss)
{
    Config config;
    vntools::LobbyServer server({});
    // A peer of the server that sends a frame that is no lobby message.
    lobbytest::LoopbackTcp unused;
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Tcp);
    ASSERT_EQ(vnf::net::Connect(fd, {vnf::net::kLoopbackIp, static_cast<uint16_t>(server.Port())}),
              vnf::net::ConnectState::Connected);
    // The length of 6 is right, but 9, 9 stands where a lobby message has 1, 2.
    uint8_t const garbage[] = {0, 6, 9, 9, 0, 0, 0, 1};
    vnf::net::Send(fd, garbage, sizeof garbage);
    Player p("socket://127.0.0.1:" + std::to_string(server.Port()));
    // No client is stepped here, so the one dropped connection can only be the raw one.
    ASSERT_TRUE(Pump(server, {}, [&] { return server.Dropped() == 1; }));
    vnf::net::Close(fd);

    // A client whose server goes away reports the loss.
    p.client.mpSendEstablishConnection();
    ASSERT_TRUE(Pump(server, {&p}, [&] { return p.seen.Find("established") != nullptr; }));
    lobbytest::LoopbackTcp mute;
    Player q("socket://127.0.0.1:" + std::to_string(mute.port));
    q.client.mpSendEstablishConnection();
    // Progress 2 means that the socket is connected and the server's reply is still to come.
    // Closing at this point gives the loss -2, as opposed to a connect that never succeeded.
    ASSERT_TRUE(Pump(server, {&q}, [&] { return q.client.m_connectProgress == 2; }));
    ASSERT_TRUE(mute.Accept());
    mute.CloseClient();
    ASSERT_TRUE(Pump(server, {&q}, [&] { return q.seen.Find("network error", -2) != nullptr; }));
    EXPECT_EQ(q.client.m_state, VNQuorixMPLobby::kNoConnection);
}

// The time-out test's own time in milliseconds. Adding to it makes fifty seconds pass without
// waiting for them.
int32_t gNow = 5000;
int32_t FakeNow()
{
    return gNow;
}

TEST(LobbyClient, ReplyLaterThanFiftySecondsEndsTheConnection)
{
    Config config;
    // Swapped in before the client is made, so that the time of its request and the later
    // comparisons come from the same clock.
    online::ClockSource old = online::SetClockSource(&FakeNow);
    lobbytest::LoopbackTcp mute;
    Recorder seen;
    std::string const address = "socket://127.0.0.1:" + std::to_string(mute.port);
    VNQuorixMPLobby client(&seen, const_cast<char*>(address.c_str()));
    client.mpSendEstablishConnection();
    // The fake time stands still here, so the limit of this loop has to come from the steady
    // clock.
    auto const start = std::chrono::steady_clock::now();
    while (client.m_connectProgress != 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        client.Update();
    ASSERT_EQ(client.m_connectProgress, 2);
    ASSERT_TRUE(mute.Accept());
    ASSERT_EQ(mute.Read(12).size(), 12u);
    // Exactly 50000 ms is still in time; the one millisecond added below makes it late.
    gNow += 50000;
    client.Update();
    EXPECT_EQ(seen.Find("function error"), nullptr);
    // A reply 2 that arrives now, one millisecond too late, is never seen: the time-out fires first.
    mute.Write({0, 6, 1, 2, 0, 0, 0, 2});
    // A real pause, so that the reply is already waiting in the socket when Update runs. Only then
    // does the test show that the time-out is looked at before the received bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gNow += 1;
    client.Update();
    ASSERT_NE(seen.Find("function error", 41), nullptr);
    EXPECT_EQ(seen.Find("function error", 41)->texts[0], "Timeout");
    EXPECT_EQ(seen.Find("established"), nullptr);
    EXPECT_EQ(client.m_state, VNQuorixMPLobby::kNoConnection);
    online::SetClockSource(old);
}

TEST(LobbyClient, TheRoundTripToTheLobbyHostIsMeasuredWhileConnected)
{
    // The echoes need an ICMP socket, which some systems keep from unprivileged programs.
    if (!VNQuorixPing("127.0.0.1", 0).Init())
        GTEST_SKIP() << "no ICMP socket here";
    Config config;
    vntools::LobbyServer server({});
    ASSERT_TRUE(server.Listening());
    Player p("socket://127.0.0.1:" + std::to_string(server.Port()));
    // -1 means that there is no measurement. The first one comes some time after the connection is
    // established, which is why it is awaited separately, and a disconnect sets the value back to
    // -1.
    EXPECT_EQ(p.client.m_ping, -1);
    p.client.mpSendEstablishConnection();
    ASSERT_TRUE(Pump(server, {&p}, [&] { return p.seen.Find("established") != nullptr; }));
    ASSERT_TRUE(Pump(server, {&p}, [&] { return p.client.m_ping >= 0; }));
    // Loopback answers well within the echo's 5-second limit.
    EXPECT_LT(p.client.m_ping, 5000);
    p.client.mpSendDisconnect();
    ASSERT_TRUE(Pump(server, {&p}, [&] { return p.seen.Find("disconnected") != nullptr; }));
    EXPECT_EQ(p.client.m_ping, -1);
}

TEST(LobbyClient, ServiceAddressGivesHostAndPort)
{
    struct Case {
        char const* address;
        bool found;
        char const* host;
        int port;
    } const cases[] = {
        {"socket://lobbyhost:7000", true, "lobbyhost", 7000},
        {"socket://lobbyhost", false, "lobbyhost", 0},
        {"lobbyhost:7000", false, "", 0},
    };
    for (auto const& c : cases) {
        std::string host;
        int port = 0;
        EXPECT_EQ(VNQuorixMPLobby::splitServiceAddress(c.address, host, port), c.found) << c.address;
        EXPECT_EQ(host, c.host) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
    }
}

// A raw connection to the server that says nothing: true once the server has closed it.
struct Silent {
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Tcp);
    explicit Silent(uint16_t port) { vnf::net::Connect(fd, {vnf::net::kLoopbackIp, port}); }
    ~Silent() { vnf::net::Close(fd); }
    bool Closed()
    {
        // Nothing waiting: still open.
        if (vnf::net::Poll(fd, vnf::net::kReadable, 0) == 0)
            return false;
        uint8_t byte;
        // Readable with nothing to receive means that the other side has closed. A byte that did
        // arrive would count as still open.
        return vnf::net::Recv(fd, &byte, 1) <= 0;
    }
};

TEST(LobbyClient, IdleConnectionsAreClosedAndOneAddressCannotTakeEveryPlace)
{
    Config config;
    vntools::LobbyServer::Settings settings;
    // Long enough that a loaded machine holding this thread back for a while does not make the
    // talking player look idle too.
    settings.idleMs = 2000;
    // The five silent connections come from the same address, so the server keeps the first three
    // and closes the ones at index 3 and 4.
    settings.maxPerAddress = 3;
    vntools::LobbyServer server(settings);
    ASSERT_TRUE(server.Listening());
    std::vector<std::unique_ptr<Silent>> silent;
    for (int i = 0; i < 5; ++i)
        silent.push_back(std::make_unique<Silent>(server.Port()));
    ASSERT_TRUE(Pump(server, {}, [&] { return silent[3]->Closed() && silent[4]->Closed(); }));
    EXPECT_EQ(server.ClientCount(), 3);
    // A player that keeps talking stays; the silent ones go after their idle time.
    silent.pop_back();
    silent.pop_back();
    // The two removed before this one were already closed by the server. This third one still held
    // a place, and closing it makes room for the player.
    silent.pop_back();
    std::string const address = "socket://127.0.0.1:" + std::to_string(server.Port());
    Player p(address);
    auto const joined = std::chrono::steady_clock::now();
    ASSERT_TRUE(LogIn(server, p, "Talker"));
    auto said = std::chrono::steady_clock::now();
    ASSERT_TRUE(Pump(server, {&p}, [&] {
        // A request every 100 ms stays far below the idle time of 2000 ms.
        if (std::chrono::steady_clock::now() - said > std::chrono::milliseconds(100)) {
            p.client.mpSendGetLobbyList(0, 0, 10, nullptr, 0, LOBBY_VERSION_2);
            p.seen.events.push_back(Recorder::Make("asked"));
            said = std::chrono::steady_clock::now();
        }
        // Past its own idle time too, so that only its talking keeps it.
        return silent[0]->Closed() && silent[1]->Closed() &&
               std::chrono::steady_clock::now() - joined > std::chrono::milliseconds(settings.idleMs + 500);
    }));
    EXPECT_NE(p.seen.Find("list"), nullptr);
    // Only the player is left: the two silent connections that were still open have been closed
    // for idling.
    EXPECT_EQ(server.ClientCount(), 1);
    EXPECT_EQ(p.seen.Find("network error"), nullptr);
}

TEST(LobbyClient, ALobbyListLargerThanAMessageComesInPagesAndOversizedSettingsAreRefused)
{
    Config config;
    vntools::LobbyServer::Settings settings;
    // Twenty hosts and the two players below all connect from one address, which makes 22 places.
    settings.maxPerAddress = 32;
    vntools::LobbyServer server(settings);
    ASSERT_TRUE(server.Listening());
    std::string const address = "socket://127.0.0.1:" + std::to_string(server.Port());
    // Twenty hosts, each with a lobby whose settings take 1,000 bytes: 20 KB of records.
    std::vector<std::unique_ptr<Player>> hosts;
    for (int i = 0; i < 20; ++i) {
        hosts.push_back(std::make_unique<Player>(address));
        std::string const name = "Host" + std::to_string(i);
        ASSERT_TRUE(LogIn(server, *hosts.back(), name.c_str()));
        // The whole text travels as parameter 0. Only its first 16 bytes go into the create
        // request's own data, so the 1000 characters found in the list below come from the
        // parameter.
        std::string text(1000, static_cast<char>('a' + i % 26));
        CLobbyParameterAndQuery parameters;
        parameters.SetParameterValue(0, text.data());
        char data2[16] = "31500";
        // The call takes a pointer to char that is not const, hence a copy of the name that can be
        // written to and gets its own closing zero.
        std::vector<char> lobbyName(name.begin(), name.end());
        lobbyName.push_back('\0');
        hosts.back()->client.mpSendCreateLobby(lobbyName.data(), 1, 0, 12, text.data(), 16, data2, 16, &parameters,
                                               "1.1.0");
        Player& h = *hosts.back();
        ASSERT_TRUE(Pump(server, {&h}, [&] { return h.seen.Find("created") != nullptr; })) << i;
    }
    // Settings past what a record can carry are refused, at creation and later.
    Player big(address);
    ASSERT_TRUE(LogIn(server, big, "Big"));
    std::string huge(2000, 'z');
    CLobbyParameterAndQuery parameters;
    parameters.SetParameterValue(0, huge.data());
    char bigName[] = "Big";
    char data2[16] = "31500";
    big.client.mpSendCreateLobby(bigName, 1, 0, 12, huge.data(), 16, data2, 16, &parameters, "1.1.0");
    ASSERT_TRUE(Pump(server, {&big}, [&] { return big.seen.Find("function error") != nullptr; }));
    EXPECT_EQ(big.seen.Find("function error")->code, 16400);
    // The refused room was not created, so only those of the twenty hosts exist.
    EXPECT_EQ(server.LobbyCount(), 20);
    hosts[0]->client.mpSendSetGameParameter(huge.data(), static_cast<int>(huge.size()), nullptr);
    ASSERT_TRUE(Pump(server, {hosts[0].get()}, [&] { return hosts[0]->seen.Find("function error") != nullptr; }));
    EXPECT_EQ(hosts[0]->seen.Find("function error")->code, 16400);

    // The list comes a message's worth at a time; paging on from each gives every lobby once.
    Player reader(address);
    ASSERT_TRUE(LogIn(server, reader, "Reader"));
    std::vector<int> seenIds;
    // The offset moves on by as many records as the last page held, not by the 20 asked for. The
    // page count ends the loop should the offset never reach 20.
    for (int offset = 0, pages = 0; offset < 20 && pages < 20; ++pages) {
        reader.seen.events.clear();
        reader.client.mpSendGetLobbyList(0, offset, 20, nullptr, 0, LOBBY_VERSION_2);
        ASSERT_TRUE(Pump(server, {&reader}, [&] { return reader.seen.Find("list") != nullptr; }));
        Event const list = *reader.seen.Find("list");
        ASSERT_FALSE(list.numbers.empty());
        // A message has at most 4096 bytes, so five settings of 1000 bytes can never share one.
        // Twenty lobbies therefore take five pages or more.
        EXPECT_LE(list.numbers.size(), 4u);
        for (std::size_t i = 0; i < list.numbers.size(); ++i) {
            seenIds.push_back(list.numbers[i]);
            EXPECT_EQ(list.texts[2 * i + 1].size(), 1000u);
        }
        offset += static_cast<int>(list.numbers.size());
    }
    std::sort(seenIds.begin(), seenIds.end());
    EXPECT_EQ(seenIds.size(), 20u);
    // std::unique finds only neighbours that are equal, hence the sort before it. It returns the
    // end only if no id came twice; together with the count of 20, each lobby was listed exactly
    // once.
    EXPECT_EQ(std::unique(seenIds.begin(), seenIds.end()), seenIds.end());
    EXPECT_EQ(reader.seen.Find("network error"), nullptr);
}

// A client of the default format, built on the shared base alone.
struct PlainClient : VNQuorixMPBase {
    PlainClient(VNQuorixMPBaseObserver* observer, uint16_t port) : VNQuorixMPBase(observer)
    {
        m_host = "127.0.0.1";
        m_port = port;
    }
    void Update() override
    {
        // connect() is called again on each Update until it answers 1. Progress then goes to 2,
        // which also keeps it from being called again.
        if (m_baseConnection && m_connectProgress == 1 && m_baseConnection->connect() == 1) {
            m_connectProgress = 2;
            m_state = 1;
        }
    }
    void mpDisconnect() override
    {
        if (m_baseConnection)
            m_baseConnection->disconnect();
        // Only the connection and the state change; no event is reported for it.
        m_state = 0;
    }
    bool mpIsInSession() override { return false; }
    bool mpIsInRoom() override { return false; }
    bool mpIsInGame() override { return false; }
    bool mpIsMaster() override { return false; }
    int mpProcessIncomingMessages() override { return 0; }
};

// The operations the base leaves as nothing, called on a client; none may send or report.
void CallTheQuietOnes(VNQuorixMPBase& client)
{
    char name[] = "Someone";
    // mpSendKickOutPlayer exists for char and for unsigned short names, and this array picks the
    // second form.
    unsigned short wide[] = {'S', 0};
    EXPECT_EQ(client.mpPrepareGameData(), 0);
    client.mpSendKickOutPlayer(name);
    client.mpSendKickOutPlayer(wide);
    client.mpSendLeaveGame();
    client.mpSendStartGame();
    client.mpSendFinishGame();
    client.mpSendUPnPPortMapping();
    client.mpProcessPushMessages();
}

TEST(LobbyClient, TheBaseLogsInOverItsOwnConnectionAndLeavesTheRestAlone)
{
    lobbytest::LoopbackTcp server;
    Recorder seen;
    PlainClient client(&seen, server.port);
    std::strcpy(client.m_name, "Plain");

    // Before a connection the login counts as done, with no packet.
    char text[] = "hello-lobby";
    client.mpSendLogin(text);
    ASSERT_NE(seen.Find("login"), nullptr);
    EXPECT_EQ(client.m_resultCode, 0);
    seen.events.clear();

    client.mpSendEstablishConnection();
    EXPECT_EQ(client.m_resultCode, -1);
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.m_state != 1 && std::chrono::steady_clock::now() < until)
        client.Update();
    ASSERT_EQ(client.m_state, 1);
    ASSERT_TRUE(server.Accept());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Whatever was sent on connecting is read away without assuming its length. Left in place, it
    // would be counted by the check for silence below and read as the start of the login.
    std::size_t const greeting = server.Pending();
    server.Read(greeting, 100);

    int const before = client.m_resultCode;
    CallTheQuietOnes(client);
    // Gives a request sent by mistake time to reach the peer before its pending bytes are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.Pending(), 0u);
    EXPECT_TRUE(seen.events.empty());
    EXPECT_EQ(client.m_resultCode, before);

    // Connected: the default-format login carries the text, and nothing is reported yet.
    client.mpSendLogin(text);
    // In this format a single byte gives the length of the rest, so it is read first and tells how
    // much to read next.
    std::vector<uint8_t> const length = server.Read(1);
    ASSERT_EQ(length.size(), 1u);
    std::vector<uint8_t> const body = server.Read(length[0]);
    ASSERT_EQ(body.size(), length[0]);
    std::string const bytes(body.begin(), body.end());
    // Looks for the text anywhere in the body, so the test does not depend on the fields around
    // it.
    EXPECT_NE(bytes.find("hello-lobby"), std::string::npos);
    EXPECT_NE(client.m_requestTime, 0);
    EXPECT_TRUE(seen.events.empty());

    // The finish request goes over the live connection; without one the disconnect is at once.
    client.mpSendDisconnect();
    EXPECT_GT(server.Read(1).size(), 0u);
    EXPECT_TRUE(seen.events.empty());
    // Ends the connection without an event, so the "disconnected" found below must come from the
    // mpSendDisconnect that follows and finds no live connection.
    client.mpDisconnect();
    client.mpSendDisconnect();
    EXPECT_NE(seen.Find("disconnected"), nullptr);
}

TEST(LobbyClient, TheLobbyClientLeavesTheBasesQuietOperationsQuiet)
{
    Config config;
    vntools::LobbyServer server({});
    ASSERT_TRUE(server.Listening());
    Player p("socket://127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(LogIn(server, p, "Quiet"));
    p.seen.events.clear();
    // The calls go through the base type, where both forms of mpSendKickOutPlayer can be seen, and
    // still reach whatever the lobby client overrides.
    VNQuorixMPBase& base = p.client;
    CallTheQuietOnes(base);
    EXPECT_EQ(p.client.getConnection()->outgoingCount(), 0);
    // The condition never holds, so this runs for the full ten seconds to catch a late reply or
    // push. The result is false by design and is not looked at.
    Pump(server, {&p}, [] { return false; });
    EXPECT_TRUE(p.seen.events.empty());
    EXPECT_EQ(p.client.m_state, VNQuorixMPLobby::kLoggedIn);
}

// A lobby message as the server frames it: the length, then 1, 2, the id and the fields.
std::vector<uint8_t> Framed(int id, std::vector<uint8_t> const& fields)
{
    // Six bytes come before the fields, so id 2 without fields is sent as 0, 6, 1, 2, 0, 0, 0, 2.
    std::vector<uint8_t> body = {1, 2, 0, 0, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    body.insert(body.end(), fields.begin(), fields.end());
    std::vector<uint8_t> out = {static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> Int32(int v)
{
    // Highest byte first, the order in which the lobby packet reads an int.
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

std::vector<uint8_t> Str(std::string const& text)
{
    // A two-byte length and then the characters. Strings and blobs look the same on the wire, so
    // this serves for the settings blob as well.
    std::vector<uint8_t> out = {static_cast<uint8_t>(text.size() >> 8), static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> const& parts)
{
    // The parts are put end to end with nothing between them, so a test can leave out or add bytes
    // at will.
    std::vector<uint8_t> out;
    for (auto const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(LobbyClient, AListReplyWhoseLengthDisagreesWithItsRecordsIsRefused)
{
    // One record of a version 2 list in the order the Recorder reads it: id, two texts, four
    // bytes, two ints, the settings and the closing int. That is 4 + 6 + 3 + 4 + 8 + 9 + 4 = 38
    // bytes.
    std::vector<uint8_t> const record = Join({Int32(7), Str("Room"), Str("-"), {1, 0, 2, 12}, Int32(0), Int32(0),
                                              Str("2|1|100"), Int32(2)});
    struct Case {
        char const* what;
        std::vector<uint8_t> fields;
        // Only a reply whose records end exactly where the message ends is accepted. Too few bytes
        // for the announced count, bytes left over and a missing count are all refused.
        bool refused;
    };
    Case const cases[] = {
        {"one whole record", Join({Int32(0), Int32(1), record}), false},
        {"two announced, one there", Join({Int32(0), Int32(2), record}), true},
        {"bytes left over", Join({Int32(0), Int32(1), record, {0, 0, 0}}), true},
        {"the final int missing", Join({Int32(0), Int32(1), std::vector<uint8_t>(record.begin(), record.end() - 4)}),
         true},
        {"no count", Int32(0), true},
    };
    for (Case const& c : cases) {
        Config config;
        // Each case gets its own peer and client, because a refused reply ends the connection.
        lobbytest::LoopbackTcp server;
        Recorder seen;
        std::string const address = "socket://127.0.0.1:" + std::to_string(server.port);
        VNQuorixMPLobby client(&seen, const_cast<char*>(address.c_str()));
        // Steps only the client, as the peer's answers are written by hand. Unlike Pump, it asks
        // done before the first step.
        auto until = [&client](std::function<bool()> const& done) {
            auto const start = std::chrono::steady_clock::now();
            while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
                client.Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        client.mpSendEstablishConnection();
        ASSERT_TRUE(until([&] { return client.m_connectProgress == 2; }));
        ASSERT_TRUE(server.Accept());
        // Answers the establish request. Each scripted reply is written only after the client has
        // reached the step that waits for it.
        server.Write(Framed(2, {}));
        ASSERT_TRUE(until([&] { return seen.Find("established") != nullptr; }));
        char user[] = "Reader";
        client.mpSendLobbyLogin(321, user, 6, 0, "1.1.0");
        server.Write(Framed(6, Join({Int32(0), Str("-"), Str("R1")})));
        ASSERT_TRUE(until([&] { return seen.Find("login") != nullptr; }));

        client.mpSendGetLobbyList(0, 0, 10, nullptr, 0, LOBBY_VERSION_2);
        server.Write(Framed(129, c.fields));
        // Either outcome ends the wait, so a wrong one fails at once in the checks below, with the
        // case's name, and not by running out of time.
        ASSERT_TRUE(until([&] { return seen.Find("list") || seen.Find("network error"); })) << c.what;
        EXPECT_EQ(seen.Find("network error", 40) != nullptr, c.refused) << c.what;
        EXPECT_EQ(seen.Find("list") != nullptr, !c.refused) << c.what;
        // A refused list costs the client its connection, not just this one reply: error 40 and
        // the state without a connection go together.
        EXPECT_EQ(client.m_state == VNQuorixMPLobby::kNoConnection, c.refused) << c.what;
    }
}

} // namespace
