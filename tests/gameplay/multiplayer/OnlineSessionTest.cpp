// The online session manager and its room list: generated list replies for the paging,
// filtering and matchmaking rules; the sub-states and error routing of the callbacks; and two
// managers meeting in a room on the project's lobby server, down to the match-host push that
// starts the transport.
#include "Multiplayer/Online/QuorixManager.h"

#include "App/Application.h"
#include "online/lobby/DataPacketLobby.h"
#include "online/LocalConfigFile.h"
#include "support/TempDir.h"
#include "vntools/LobbyServer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A received packet holding the given fields, read from the start.
class Fields {
public:
    Fields& Int(int v)
    {
        p.addInt(v);
        return *this;
    }
    Fields& Byte(unsigned char v)
    {
        p.addByte(v);
        return *this;
    }
    Fields& Short(short v)
    {
        p.addShort(v);
        return *this;
    }
    Fields& Text(std::string const& s)
    {
        // The length goes out as a short, so a text must stay within 32767 characters. Returning
        // the object itself lets a whole packet be written as one chained expression, even on a
        // temporary.
        p.addShortLenString(s.data(), static_cast<short>(s.size()));
        return *this;
    }
    Fields& Blob(std::string const& s)
    {
        p.addBlob(const_cast<char*>(s.data()), static_cast<short>(s.size()));
        return *this;
    }
    Fields& Room(int id, std::string const& name, std::string const& settings, bool last = true)
    {
        // One room as the list reader takes it: id, name, a second text, four bytes, two ints,
        // then the settings blob. The order must match the reader field by field, since the packet
        // is read strictly in sequence.
        Int(id).Text(name).Text("x").Byte(0).Byte(0).Byte(0).Byte(0).Int(0).Int(0).Blob(settings);
        // Replies to a plain listing carry one more int after each room, while the name search
        // test passes false and leaves it out. With the wrong choice the reader would take the
        // next room's id from the wrong place.
        if (last)
            Int(0);
        return *this;
    }
    std::unique_ptr<online::DataPacketLobby> Received()
    {
        // Packing comes first, because the body and its length are taken from the packed message.
        // Two leading bytes are then dropped so that reading begins at the first field added. The
        // result is a separate packet owned by the caller; passing a temporary's get() to a
        // callback is fine, as it lives until the full statement ends.
        p.packMessage();
        auto r = std::make_unique<online::DataPacketLobby>();
        r->setMessageBody(p.getMessageBody() + 2, p.getMessageLen() - 2);
        return r;
    }

private:
    online::DataPacketLobby p;
};

// Settings text: map|mode|score|time|rank|lock|1|private|players|max|balance|support.
std::string Settings(int mode, int rank, bool isPrivate, int players, int max)
{
    // Settings(1, 5, false, 1, 12) gives "1|1|100|10|5|0|1|0|1|12|0|1", the same text the lobby
    // server tests send when they create a room.
    return "1|" + std::to_string(mode) + "|100|10|" + std::to_string(rank) + "|0|1|" + (isPrivate ? "1" : "0") + "|" +
           std::to_string(players) + "|" + std::to_string(max) + "|0|1";
}

// A manager without a game around it: the hooks record what it would have shown, so tests compare
// the vectors instead of screens. The hooks capture this, so the object must stay where it was
// built. The profile folder is a static of QuorixManager and thus shared when two of these live at
// once.
struct Manager {
    vntest::TempDir dir;
    std::unique_ptr<QuorixManager> q;
    std::vector<std::pair<std::string, int>> boxes;
    std::vector<int> messages;
    std::vector<std::string> commands;
    std::vector<std::string> friends;
    bool matchRunning = false;
    Manager()
    {
        // The folder is set before the manager is built, because its constructor already reads the
        // saved login from there.
        QuorixManager::s_profileFolder = dir.Path();
        q = std::make_unique<QuorixManager>();
        q->m_inactive = false;
        q->m_hooks.showBox = [this](char const* menu, int code) { boxes.emplace_back(menu, code); };
        q->m_hooks.showMessageMP = [this](int id) { messages.push_back(id); };
        q->m_hooks.menuCommand = [this](char const* c) { commands.emplace_back(c); };
        // The list is copied at each call, so a test may fill friends or flip matchRunning after
        // construction and the manager sees the new value.
        q->m_hooks.friendNames = [this] { return friends; };
        q->m_hooks.matchRunning = [this] { return matchRunning; };
    }
    ~Manager()
    {
        // The manager goes first, while the recording vectors its hooks write to and the temporary
        // folder still exist.
        q.reset();
        QuorixManager::s_profileFolder.clear();
    }
};

TEST(RoomList, PageOfTenAnnouncesMoreAndTheNextPageStartsAtTen)
{
    // The manager has no lobby client here: replies are handed straight to the callback, and the
    // request that follows shows only in the list's own paging state.
    Manager m;
    LobbyManager& list = *m.q->RoomList();
    list.SetRequestType(0);
    list.Activate(true);
    Fields page;
    page.Int(10);
    // Ids start at 100 so that an id cannot be mistaken for an index: index 3 must give id 103.
    for (int i = 0; i < 10; ++i)
        page.Room(100 + i, "host" + std::to_string(i), Settings(1, 5, false, 1, 12));
    list.OnMPListSessionSuccess(page.Received().get());
    EXPECT_TRUE(list.IsMoreRoomsAvailable());
    EXPECT_TRUE(list.ListReady());
    // Refresh stands between the reply and any look at the rooms, here and in the other listing
    // tests.
    list.Refresh();
    ASSERT_EQ(list.GetLobbyCount(), 10);
    EXPECT_EQ(list.GetLobby(3)->id, 103);
    EXPECT_EQ(list.GetLobbyIndex("host7"), 7);
    // Ten rooms have the indices 0 to 9, so 10 is the first one out of range and gives null rather
    // than the last room.
    EXPECT_EQ(list.GetLobby(10), nullptr);
    // Asking for more moves both the page start and the offset on by the ten rooms received, and
    // leaves a request pending until the next reply.
    list.GetMoreRooms();
    EXPECT_EQ(list.PageStart(), 10);
    EXPECT_EQ(list.CurrentOffset(), 10);
    EXPECT_TRUE(list.RequestPending());
}

TEST(RoomList, EmptyPageAtOffsetTwentyRestartsTheListing)
{
    Manager m;
    LobbyManager& list = *m.q->RoomList();
    list.SetRequestType(0);
    list.Activate(true);
    // Two full pages of ten are needed to reach offset 20: the first GetMoreRooms moves it to 10,
    // the second to 20.
    Fields full;
    full.Int(10);
    for (int i = 0; i < 10; ++i)
        full.Room(i, "h" + std::to_string(i), Settings(1, 5, false, 1, 12));
    list.OnMPListSessionSuccess(full.Received().get());
    list.Refresh();
    list.GetMoreRooms();
    Fields second;
    second.Int(10);
    for (int i = 10; i < 20; ++i)
        second.Room(i, "h" + std::to_string(i), Settings(1, 5, false, 1, 12));
    list.OnMPListSessionSuccess(second.Received().get());
    list.Refresh();
    list.GetMoreRooms();
    ASSERT_EQ(list.CurrentOffset(), 20);
    // The announced rooms are not there: the reply holds none of them.
    list.OnMPListSessionSuccess(Fields().Int(0).Received().get());
    // An empty page past the start sends the listing back to offset 0, and the list is not ready,
    // as the first page has yet to be received again.
    EXPECT_EQ(list.CurrentOffset(), 0);
    EXPECT_EQ(list.PageStart(), 0);
    EXPECT_FALSE(list.ListReady());
}

TEST(RoomList, FullAndPrivateRoomsAreFiltered)
{
    Manager m;
    // The capital differs from the room name "buddy" on purpose: a private room is kept when its
    // host is a friend, whatever the case of the name.
    m.friends = {"Buddy"};
    LobbyManager& list = *m.q->RoomList();
    list.SetRequestType(0);
    list.Activate(true);
    // Builds a new packet at each call, so the same five rooms can be given to the list once with
    // the filters and once without.
    auto const page = [] {
        return Fields()
            .Int(5)
            .Room(1, "open", Settings(1, 5, false, 3, 12))
            .Room(2, "full", Settings(1, 5, false, 12, 12))
            .Room(3, "stranger", Settings(1, 5, true, 1, 12))
            .Room(4, "buddy", Settings(1, 5, true, 1, 12))
            .Room(5, "nosettings", "")
            .Received();
    };
    list.OnMPListSessionSuccess(page().get());
    list.Refresh();
    // Room 2 drops out with 12 of 12 players, room 3 as a stranger's private room and room 5 for
    // its empty settings, which leaves rooms 1 and 4.
    ASSERT_EQ(list.GetLobbyCount(), 2);
    EXPECT_EQ(list.GetLobby(0)->name, "open");
    EXPECT_EQ(list.GetLobby(1)->name, "buddy");

    // With both filters lifted four rooms remain, not five: a room without settings cannot be
    // listed under either flag.
    list.m_includeFull = true;
    list.m_includePrivate = true;
    list.OnMPListSessionSuccess(page().get());
    list.Refresh();
    EXPECT_EQ(list.GetLobbyCount(), 4);
}

TEST(RoomList, MatchmakingPrefersTheRoomLastJoinedOverACloserRank)
{
    Manager m;
    LobbyManager& list = *m.q->RoomList();
    list.SetRequestType(0);
    list.Activate(true);
    Application::SetLastLobby(7);
    // Rank 10, mode 1. Room 5 matches the rank exactly and room 7 is 30 away, yet 7 wins because
    // it is the last lobby joined; room 6 is out for its mode. The choice is made when the reply
    // arrives, so no Refresh is needed.
    list.AutoMatch(10, 1);
    Fields page;
    page.Int(3)
        .Room(5, "close", Settings(1, 10, false, 1, 12))
        .Room(6, "othermode", Settings(2, 10, false, 1, 12))
        .Room(7, "lastjoined", Settings(1, 40, false, 1, 12));
    list.OnMPListSessionSuccess(page.Received().get());
    ASSERT_NE(m.q->m_joinedRoom, nullptr);
    EXPECT_EQ(m.q->m_joinedRoom->name, "lastjoined");
    EXPECT_TRUE(m.q->m_stayInRoom);
    EXPECT_FALSE(list.AutomatchOn());
    // The last lobby is kept by Application, not by the manager, so it is reset before the second
    // half and the tests that follow.
    Application::SetLastLobby(-1);

    // Nothing fits: the player hosts instead.
    Manager n;
    LobbyManager& other = *n.q->RoomList();
    other.SetRequestType(0);
    other.Activate(true);
    other.AutoMatch(10, 3);
    other.OnMPListSessionSuccess(Fields().Int(1).Room(5, "close", Settings(1, 10, false, 1, 12)).Received().get());
    EXPECT_EQ(n.q->m_joinedRoom, nullptr);
    // The only room has mode 1 and mode 3 was asked for, so no room is joined even though the rank
    // is equal, and the menu is told to host.
    EXPECT_EQ(n.commands, std::vector<std::string>{"MPVNLHost"});
}

TEST(RoomList, SearchByNameJoinsTheExactNameOrTurnsToFriends)
{
    // The name looked for is Application state as well, read by the lists of both managers below
    // and put back to null at the end.
    Application::SetRoomName("Alpha");
    {
        Manager m;
        // A lobby client that is never stepped: nothing leaves the process.
        m.q->ConnectToLobby("127.0.0.1:9");
        LobbyManager& list = *m.q->RoomList();
        list.SetRequestType(1);
        list.Activate(true);
        // Activating a name search starts its time limit of 3000; the answer below ends it, which
        // shows as -1.
        EXPECT_EQ(list.SearchTimeout(), 3000);
        list.OnMPListSessionSuccess(
            Fields().Int(2).Room(1, "alphabet", "s", false).Room(2, "ALPHA", "s", false).Received().get());
        ASSERT_NE(m.q->m_joinedRoom, nullptr);
        // The whole name has to match, but not its case: "alphabet" merely begins with the name,
        // while "ALPHA" is taken. The settings are just "s", so this search does not depend on a
        // readable settings text.
        EXPECT_EQ(m.q->m_joinedRoom->id, 2);
        EXPECT_TRUE(m.q->m_stayInRoom);
        EXPECT_EQ(list.SearchTimeout(), -1);
    }
    {
        Manager m;
        m.q->ConnectToLobby("127.0.0.1:9");
        LobbyManager& list = *m.q->RoomList();
        list.SetRequestType(1);
        list.Activate(true);
        // Nothing found by name: the next search asks by friend.
        list.OnMPListSessionSuccess(Fields().Int(0).Received().get());
        EXPECT_EQ(list.RequestType(), 2);
        EXPECT_EQ(m.q->m_joinedRoom, nullptr);
    }
    Application::SetRoomName(nullptr);
}

TEST(OnlineSession, ErrorsAreShownOutsideAMatchAndKeptInside)
{
    Manager m;
    QuorixManager& q = *m.q;
    q.DisplayError(504);
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_EQ(m.boxes[0].first, "menu_multiplayermessagebox");
    // Cleared by hand so that the next error starts as if no box had been shown.
    q.m_errorBoxShown = false;
    q.DisplayError(777);
    EXPECT_EQ(m.boxes.back().first, "menu_multiplayererrormessagebox");

    // From here a match runs: the code goes to m_pendingError instead of a box, so the number of
    // boxes stays at 2.
    q.m_errorBoxShown = false;
    m.matchRunning = true;
    q.m_pendingError = 0;
    q.DisplayError(912);
    EXPECT_EQ(q.m_pendingError, 912);
    EXPECT_EQ(m.boxes.size(), 2u);

    // A time-out's code is never shown.
    q.m_pendingError = 41;
    // The pending code is set to 41 beforehand to show that this call clears it to 0 and does not
    // merely leave it alone.
    q.DisplayError(41);
    EXPECT_EQ(q.m_pendingError, 0);
    EXPECT_EQ(m.boxes.size(), 2u);

    // While inactive, a lobby error changes nothing; pushes are still handled.
    q.m_inactive = true;
    int const before = q.m_onlineSubState;
    char text[] = "bad";
    q.OnMPFunctionError(text, 99);
    EXPECT_EQ(q.m_onlineSubState, before);
    q.OnMPProcessPushMessages(Fields().Text("Newcomer").Text("R2").Byte(2).Text("0").Received().get(), 17);
    EXPECT_EQ(q.Players().size(), 1u);
}

TEST(OnlineSession, PushesKeepThePlayerListAndTheSubState)
{
    Manager m;
    QuorixManager& q = *m.q;
    // The name decides which pushes are about this player, so it is set before the first one.
    std::strcpy(q.m_userName, "Me");
    std::vector<std::pair<std::string, int>> started;
    // Without a lobby client nobody is the room's master: every start is a client's.
    q.m_hooks.startNetCommunication = [&](char const* a, int port, bool host) {
        EXPECT_FALSE(host);
        started.emplace_back(a, port);
    };

    // Creating a room puts this player in the list as its first entry and makes him master, so
    // whoever joins afterwards starts at index 1.
    q.OnMPCreateSessionSuccess(Fields().Int(42).Received().get());
    EXPECT_EQ(q.m_currentLobbyId, 42);
    EXPECT_EQ(q.m_onlineSubState, 9);
    EXPECT_STREQ(q.m_roomMasterName, "Me");
    q.OnMPProcessPushMessages(Fields().Text("Other").Text("R3").Byte(2).Text("1").Received().get(), 17);
    // Push 17 added Other with status 2; push 41 finds the entry by name and changes it to 3
    // without adding a second one.
    q.OnMPProcessPushMessages(Fields().Text("Other").Text("-").Byte(3).Received().get(), 41);
    auto players = q.Players();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].status, 3);

    // The match host outside sub-state 11 is ignored.
    auto const host = [](int lobby) {
        return Fields().Text("127.0.0.1").Short(0).Short(7999).Int(lobby).Received();
    };
    // The room number is right and still nothing happens: in sub-state 9 the match host is not
    // taken. Push 44 below moves to 11, where it is.
    q.OnMPProcessPushMessages(host(42).get(), 50);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(q.m_onlineSubState, 9);
    q.OnMPProcessPushMessages(Fields().Received().get(), 44);
    EXPECT_EQ(q.m_onlineSubState, 11);
    // Another room's match: resolved, nothing started, sub-state 12.
    q.OnMPProcessPushMessages(host(43).get(), 50);
    EXPECT_EQ(q.m_onlineSubState, 12);
    EXPECT_TRUE(started.empty());
    // The other room's push used up sub-state 11, so it is set again by hand before the push for
    // room 42 can start anything.
    q.SetOnlineSubState(11);
    q.OnMPProcessPushMessages(host(42).get(), 50);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::make_pair(std::string("127.0.0.1"), 7999));

    // A server announcing more players than a match holds is not followed.
    for (int i = 0; i < 14; ++i)
        q.OnMPProcessPushMessages(Fields().Text("p" + std::to_string(i)).Text("R").Byte(2).Text("0").Received().get(), 17);
    // Two players were there and 14 more are announced, 16 in all, but the list stops at
    // kMaxRoomPlayers.
    EXPECT_EQ(q.Players().size(), QuorixManager::kMaxRoomPlayers);

    // This player leaving: the list empties and the sub-state says so.
    q.OnMPProcessPushMessages(Fields().Text("Other").Text("Me").Received().get(), 21);
    EXPECT_TRUE(q.Players().empty());
    EXPECT_EQ(q.m_onlineSubState, 17);
    // In push 21 the first text is the master from now on and the second is the player who left,
    // hence the new name although the list is empty.
    EXPECT_STREQ(q.m_roomMasterName, "Other");
}

TEST(OnlineSession, ANewLobbyMasterDuringAMatchKicksTheOldMastersPlayerOutAndIsAnnounced)
{
    struct Case {
        char const* name;
        bool matchRunning;
        char const* newMaster;
        char const* kicked;    // nullptr: nobody
        char const* announced; // the host message's name ("" this player hosts), nullptr: none
        // Used when Other has to be master first; creating the room always makes Me the master.
        char const* before = nullptr; // a master before the match, when not this player
    };
    Case const cases[] = {
        {"the master left a running match", true, "Other", "Me", "Other"},
        {"no match runs", false, "Other", nullptr, nullptr},
        {"the same master", true, "Me", nullptr, nullptr},
        {"this player becomes the host", true, "Me", "Other", "", "Other"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Manager m;
        QuorixManager& q = *m.q;
        std::strcpy(q.m_userName, "Me");
        std::vector<std::string> kicked;
        q.m_hooks.kickOutPlayer = [&](std::string const& name) {
            // Called outside the player list's lock: the game may ask the manager again.
            (void)q.Players();
            kicked.push_back(name);
        };
        std::vector<std::string> announced;
        // An empty name stands for this player hosting, so one list of strings holds both
        // arguments of the hook.
        q.m_hooks.hostChanged = [&](bool thisPlayerHosts, char const* host) {
            announced.push_back(thisPlayerHosts ? "" : host);
        };
        int refreshed = 0;
        q.m_hooks.refreshLobby = [&refreshed] { ++refreshed; };
        q.OnMPCreateSessionSuccess(Fields().Int(42).Received().get());
        q.OnMPProcessPushMessages(Fields().Text("Other").Text("R3").Byte(2).Text("1").Received().get(), 17);
        // A first push 32 before matchRunning is set changes the master quietly, since no match
        // runs yet; nothing may be kicked or announced by it.
        if (c.before)
            q.OnMPProcessPushMessages(Fields().Text(c.before).Text("Nobody").Received().get(), 32);
        m.matchRunning = c.matchRunning;
        q.OnMPProcessPushMessages(Fields().Text(c.newMaster).Text("Nobody").Received().get(), 32);
        // The player put out is the old master, not the new one: from Me to Other kicks "Me".
        // Whole vectors are compared, so a second call of the hook would fail too.
        EXPECT_EQ(kicked, c.kicked ? std::vector<std::string>{c.kicked} : std::vector<std::string>{});
        EXPECT_EQ(announced, c.announced ? std::vector<std::string>{c.announced} : std::vector<std::string>{});
        EXPECT_STREQ(q.m_roomMasterName, c.newMaster);
        // The expected count equals the number of master pushes: 1, or 2 when a master was named
        // before. The case that names the same master again also counts 1.
        EXPECT_EQ(refreshed, c.before ? 2 : 1) << "the lobby is refreshed at each change of master or players";
    }
}

// Updates the managers and steps the server until done() holds; false after 10 s.
bool Pump(vntools::LobbyServer& server, std::vector<QuorixManager*> const& managers, std::function<bool()> const& done)
{
    // The steady clock keeps the 10 s limit independent of changes to the system time.
    auto const start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        // Server and managers advance in turn from this one loop, and done() is asked after each
        // full round. The condition may do work of its own, as the list tests do by refreshing
        // inside it.
        server.Step(1);
        for (QuorixManager* q : managers)
            q->Update(16);
        if (done())
            return true;
    }
    return false;
}

TEST(OnlineSession, TwoPlayersMeetOnTheProjectsLobbyServerAndStartTheMatch)
{
    vntest::TempDir config;
    // The path is shared by the whole process, so it is set before the managers connect and
    // cleared at the end, when the temporary file goes away. One game parameter is declared, and
    // parameter 0 later carries the settings text.
    online::LocalConfigPath() = config.Write("oconf.bar", "GAME_PARAM_COUNT: 1\nGAME_PARAM_TYPE: 1\n");
    vntools::LobbyServer::Settings settings;
    // This is the port the server announces for the match, not the one it listens on. Nothing has
    // to listen there, as the start hook only records it.
    settings.matchPort = 7999;
    vntools::LobbyServer server(settings);
    ASSERT_TRUE(server.Listening());
    std::string const address = "127.0.0.1:" + std::to_string(server.Port());

    Manager host, guest;
    std::vector<std::pair<std::string, int>> started;
    // Who started the match link as its host, in the order they started.
    std::vector<std::string> hosting;
    for (Manager* m : {&host, &guest}) {
        // Without this the manager would disconnect right after the login reply.
        m->q->m_loginRequested = true;
        // The loop variable m is captured by value, since the hook runs long after the loop has
        // ended; the two vectors are captured by reference.
        m->q->m_hooks.startNetCommunication = [&, m](char const* a, int port, bool asHost) {
            started.emplace_back(a, port);
            hosting.push_back(asHost ? m->q->m_userName : "");
        };
    }
    std::strcpy(host.q->m_userName, "HostPlayer");
    host.q->m_userId = "HostPlayer";
    std::strcpy(guest.q->m_userName, "Guest");
    guest.q->m_userId = "Guest";
    host.q->ConnectToLobby(address);
    guest.q->ConnectToLobby(address);
    ASSERT_TRUE(Pump(server, {host.q.get(), guest.q.get()}, [&] {
        return host.q->m_onlineSubState == 0 && guest.q->m_onlineSubState == 0;
    }));
    EXPECT_STREQ(host.q->m_rankText, "R1");

    char settingsText[64] = "1|1|100|10|5|0|1|0|1|12|0|1";
    online::CLobbyParameterAndQuery parameters;
    parameters.SetParameterValue(0, settingsText);
    char name[] = "HostPlayer";
    host.q->LobbyClient()->mpSendCreateLobby(name, 1, 0, 12, settingsText, 64, nullptr, 0, &parameters, "1.1.0");
    ASSERT_TRUE(Pump(server, {host.q.get(), guest.q.get()}, [&] { return host.q->m_onlineSubState == 9; }));

    LobbyManager& rooms = *guest.q->RoomList();
    rooms.SetRequestType(0);
    rooms.Activate(true);
    // The list arrives over several steps, so the condition refreshes it whenever a reply is ready
    // and goes on until the host's room is counted.
    ASSERT_TRUE(Pump(server, {host.q.get(), guest.q.get()}, [&] {
        if (rooms.ListReady())
            rooms.Refresh();
        return rooms.GetLobbyCount() == 1;
    }));
    // The master marking itself ready asked for the launch (answered: sub-state 11), which
    // waits for another player: nobody has been sent to the match yet.
    ASSERT_TRUE(Pump(server, {host.q.get(), guest.q.get()}, [&] { return host.q->m_onlineSubState == 11; }));
    EXPECT_TRUE(started.empty());
    // The argument is the index in the guest's refreshed list, not a room id.
    rooms.JoinLobby(0);
    // The guest joins and marks himself ready: the room goes to its match, the master hosting.
    ASSERT_TRUE(Pump(server, {host.q.get(), guest.q.get()}, [&] {
        // All of it is awaited together, because the pushes reach the two managers in different
        // steps: waiting for the starts alone could end before the host has seen the guest's
        // status 3.
        return guest.q->m_onlineSubState == 12 && host.q->m_onlineSubState == 12 && host.q->Players().size() == 2 &&
               host.q->Players()[1].status == 3 && started.size() == 2;
    }));
    EXPECT_STREQ(guest.q->m_roomMasterName, "HostPlayer");
    EXPECT_EQ(guest.q->m_currentLobbyId, host.q->m_currentLobbyId);
    EXPECT_EQ(guest.q->Players().size(), 2u);
    EXPECT_EQ(started[0], std::make_pair(std::string("127.0.0.1"), 7999));
    EXPECT_EQ(started[1], started[0]);
    // Which of the two starts first is not fixed. Sorted, the guest's empty entry comes before the
    // name.
    std::sort(hosting.begin(), hosting.end());
    EXPECT_EQ(hosting, (std::vector<std::string>{"", "HostPlayer"})) << "the master hosts, the guest joins";
    EXPECT_TRUE(guest.q->LobbyClient()->mpIsInGame());

    // A launch again sends both to the match again.
    host.q->LobbyClient()->mpSendLaunchLobbyGame();
    // Two starts were recorded before, and one more for each manager makes four.
    ASSERT_TRUE(Pump(server, {host.q.get(), guest.q.get()}, [&] { return started.size() == 4; }));
    EXPECT_EQ(started.back(), std::make_pair(std::string("127.0.0.1"), 7999));
    EXPECT_EQ(host.q->m_onlineSubState, 12);
    EXPECT_EQ(guest.q->m_onlineSubState, 12);
    online::LocalConfigPath().clear();
}

// A room whose creation the lobby server answers late: when the player went back before the
// answer (the waiting screen's Back), the room is left as soon as it is answered and never
// entered, the room list waiting meanwhile so that the answer is still the one the client reads;
// a later room of his opens and stays. Without Back the late answer enters the room as usual.
TEST(OnlineSession, ARoomAnsweredAfterThePlayerWentBackIsLeftAtOnce)
{
    vntest::TempDir config;
    online::LocalConfigPath() = config.Write("oconf.bar", "GAME_PARAM_COUNT: 1\nGAME_PARAM_TYPE: 1\n");
    // back is the only input; the other two are what must hold once the answer is out: rooms left
    // on the server, and whether the host is in his.
    struct Case {
        bool back;
        int lobbiesAfter;
        bool entered;
    };
    for (Case const c : {Case{true, 0, false}, Case{false, 1, true}}) {
        SCOPED_TRACE(c.back ? "back before the answer" : "still waiting");
        // Each case gets its own server and manager. The manager is declared later, so it is
        // destroyed before the server it is connected to.
        vntools::LobbyServer server({});
        ASSERT_TRUE(server.Listening());
        Manager host;
        host.q->m_loginRequested = true;
        std::strcpy(host.q->m_userName, "HostPlayer");
        host.q->m_userId = "HostPlayer";
        host.q->ConnectToLobby("127.0.0.1:" + std::to_string(server.Port()));
        ASSERT_TRUE(Pump(server, {host.q.get()}, [&] { return host.q->m_onlineSubState == 0; }));
        LobbyManager& rooms = *host.q->RoomList();
        rooms.SetRequestType(0);
        rooms.Activate(true);
        // The first listing is answered before the room is made, so its reply cannot get mixed up
        // with the held one.
        ASSERT_TRUE(Pump(server, {host.q.get()}, [&] { return rooms.ListReady(); }));

        char settingsText[64] = "1|1|100|10|5|0|1|0|1|12|0|1";
        online::CLobbyParameterAndQuery parameters;
        parameters.SetParameterValue(0, settingsText);
        char name[] = "HostPlayer";
        // Holding has to begin before the request is sent, or the answer could be out already.
        server.HoldCreateAnswers(true);
        host.q->LobbyClient()->mpSendCreateLobby(name, 1, 0, 12, settingsText, 64, nullptr, 0, &parameters, "1.1.0");
        ASSERT_TRUE(Pump(server, {host.q.get()}, [&] { return server.HeldCreateAnswers() == 1; }));
        EXPECT_EQ(server.LobbyCount(), 1) << "the server makes the room before it answers";
        if (c.back)
            host.q->LeaveRoomOnceCreated();
        // A while on the rooms screen before the answer comes, the screen refreshing its list.
        for (auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
             std::chrono::steady_clock::now() < until;) {
            // Stepped by hand rather than with Pump, as there is no condition to wait for: the
            // full 1500 ms must pass with the answer still held.
            server.Step(1);
            host.q->Update(16);
            if (rooms.ListReady())
                rooms.Refresh();
        }
        server.HoldCreateAnswers(false);
        // The three conditions are awaited as one, because the room leaves the server, the pending
        // leave ends and the client's room state changes at different steps.
        ASSERT_TRUE(Pump(server, {host.q.get()}, [&] {
            return server.LobbyCount() == c.lobbiesAfter && !host.q->IsLeavingRoomOnceCreated() &&
                   host.q->LobbyClient()->mpIsInRoom() == c.entered;
        })) << "rooms " << server.LobbyCount() << ", in a room " << host.q->LobbyClient()->mpIsInRoom()
           << ", still to leave " << host.q->IsLeavingRoomOnceCreated();
        EXPECT_EQ(host.q->m_onlineSubState == 9, c.entered);
        EXPECT_EQ(host.q->Players().size(), c.entered ? 1u : 0u);
        if (!c.back)
            continue;
        // The list runs again, and a room made now opens and stays.
        rooms.Refresh();
        EXPECT_TRUE(Pump(server, {host.q.get()}, [&] { return rooms.ListReady(); })) << "the room list does not run again";
        host.q->LobbyClient()->mpSendCreateLobby(name, 1, 0, 12, settingsText, 64, nullptr, 0, &parameters, "1.1.0");
        ASSERT_TRUE(Pump(server, {host.q.get()}, [&] { return host.q->m_onlineSubState == 9; }));
        // Exactly one name: the abandoned room is gone and only the new one stands.
        EXPECT_EQ(server.LobbyNames(), std::vector<std::string>{"HostPlayer"});
        EXPECT_TRUE(host.q->LobbyClient()->mpIsInRoom());
    }
    online::LocalConfigPath().clear();
}

} // namespace

namespace {

TEST(OnlineSession, LoginWithoutARequestDisconnectsAndTheClientGoesInsideItsOwnStep)
{
    vntest::TempDir config;
    online::LocalConfigPath() = config.Write("oconf.bar", "VGI: 5\n");
    vntools::LobbyServer server({});
    ASSERT_TRUE(server.Listening());
    // m_loginRequested stays unset, unlike in the tests above; that alone makes the manager turn
    // the login down.
    Manager m;
    std::strcpy(m.q->m_userName, "Solo");
    m.q->m_userId = "Solo";
    m.q->ConnectToLobby("127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_NE(m.q->LobbyClient(), nullptr);
    // Logged in without the menus asking: the manager disconnects, and the disconnect reply
    // deletes the client from inside the client's own update.
    ASSERT_TRUE(Pump(server, {m.q.get()}, [&] { return m.q->LobbyClient() == nullptr; }));
    // The rank comes with the login, so it shows that the login was answered before the client
    // went.
    EXPECT_STREQ(m.q->m_rankText, "R1");
    // A disconnect the manager chose itself does not count as an ended session.
    EXPECT_FALSE(m.q->m_sessionEnded);
    // The server notices the closed connection in its own steps, so it is pumped further; the
    // manager is updated meanwhile without a client.
    ASSERT_TRUE(Pump(server, {m.q.get()}, [&] { return server.ClientCount() == 0; }));
    online::LocalConfigPath().clear();
}

} // namespace
