// The room browser: keys of local hosts, paging, hosts falling silent, the test-server row,
// online rows read under the lobby list's lock at their lobby index, details and joining.
#include "NativeTestSupport.h"

#include "Natives/RoomNatives.h"

using namespace nativetest;

namespace {

// Exercises the script natives behind the room browser and judges them by three things: the texts
// written to the named script arrays, the fields of the returned object, and the log of service
// calls. Host builds a local device, Key the text by which scripts name that device, and List runs
// the listing native. The tag chooses the source: "lan" reads services.devices, "vnlive" the
// lobbies. The log gathers calls until it is cleared, so a test clears it just before the call
// whose order it checks.
class RoomNativesTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        // The order gives the map index: world 100 is map 0, listed as "Dam", and world 101 is map
        // 1, listed as "Port".
        std::array<int, MultiplayerMatchSettings::kMapCount> worlds = {100, 101, 102, 103, 104, 105, 106};
        MultiplayerMatchSettings::SetMapWorldIds(worlds);
    }

    // A host at 10.0.0.n heard now, playing map 1 with players of 12.
    NativeLinkDevice Host(int n, int players = 3)
    {
        NativeLinkDevice d;
        // The shift binds before the OR, so the low byte is 0x0A and the high byte is n. For n = 3
        // the word is 0x0300000A, whose key is "50331658". An n above 127 would reach the sign
        // bit.
        d.address = 0x0A | n << 24;
        d.lastReceive = services.now;
        d.name = "Host" + std::to_string(n);
        d.settings.SetWorldId(101);
        d.settings.SetGameMode(2);
        d.settings.SetPlayerCount(players);
        d.settings.SetMaxPlayers(12);
        return d;
    }
    vecta::ASValue List(int page, std::string const& selected, std::string const& tag)
    {
        return CallScript("NativeGetRoomList",
                          {V("modes"), V("players"), V("caps"), V("maps"), V("keys"), N(page), S(selected), S(tag), B(true)});
    }
    // Must build the same word as Host, or the expected keys would match no device.
    std::string Key(int n) { return RoomKeyOfAddress(0x0A | n << 24); }
};

TEST_F(RoomNativesTest, AHostsKeyIsItsAddressWordInDecimal)
{
    // 192.168.1.5 lies in memory as C0 A8 01 05.
    EXPECT_EQ(RoomKeyOfAddress(static_cast<std::int32_t>(0x0501A8C0u)), "83994816");
    // The word is read as signed: a last address byte of 128 or more sets the top bit, so the key
    // starts with a minus sign, which a join or detail call must accept as well.
    EXPECT_EQ(RoomKeyOfAddress(static_cast<std::int32_t>(0x8001A8C0u)), "-2147374912");
}

TEST_F(RoomNativesTest, LocalPagesListTenSlotsAndWrapToTheFirst)
{
    // 25 hosts make two full pages and one of five. Page 1 covers positions 10 to 19, hosts 11 to
    // 20, and host 14 at position 13 gets row 13 - 10 = 3 as RoomIndex.
    for (int n = 1; n <= 25; ++n)
        services.devices.push_back(Host(n));
    vecta::ASValue r = List(1, Key(14), "lan");
    EXPECT_EQ(texts(member("keys")), Key(11) + "|" + Key(12) + "|" + Key(13) + "|" + Key(14) + "|" + Key(15) + "|" +
                                         Key(16) + "|" + Key(17) + "|" + Key(18) + "|" + Key(19) + "|" + Key(20));
    EXPECT_EQ(Field(r, "RoomIndex"), "3");
    EXPECT_EQ(Field(r, "IsMoreRoomAvailable"), "true");
    EXPECT_EQ(texts(member("maps")), "Port|Port|Port|Port|Port|Port|Port|Port|Port|Port");
    EXPECT_EQ(texts(member("modes")).substr(0, 4), "2|2|");
    // More rooms are reported even on the last page, because paging on from it leads back to page
    // 0, as the NativeGetMoreRooms calls below show.
    EXPECT_EQ(Field(List(2, "", "lan"), "IsMoreRoomAvailable"), "true");
    // The last page has five hosts; its other rows are consumed unwritten.
    EXPECT_EQ(texts(member("keys")), Key(21) + "|" + Key(22) + "|" + Key(23) + "|" + Key(24) + "|" + Key(25));
    EXPECT_EQ(Result(CallScript("NativeGetMoreRooms", {N(1), S("lan")})), "2");
    EXPECT_EQ(Result(CallScript("NativeGetMoreRooms", {N(2), S("lan")})), "0");
    // A huge page lists nothing and still ends.
    List(2000000000, "", "lan");
    EXPECT_EQ(texts(member("keys")), "");
}

TEST_F(RoomNativesTest, AHostSilentForMoreThanTenSecondsIsDroppedAndTheNextTakesItsRow)
{
    services.devices = {Host(1), Host(2), Host(3)};
    // The limit is inclusive: silence of exactly 10000 keeps the host, 10001 drops it.
    services.devices[0].lastReceive = services.now - 10000;
    services.devices[1].lastReceive = services.now - 10001;
    // A host that reports no players is still listed with 1.
    services.devices[2].settings.SetPlayerCount(0);
    services.log.clear();
    vecta::ASValue r = List(0, "nobody", "lan");
    EXPECT_EQ(texts(member("keys")), Key(1) + "|" + Key(3));
    EXPECT_EQ(texts(member("players")), "3|1");
    EXPECT_EQ(Field(r, "RoomIndex"), "-1");
    EXPECT_EQ(Field(r, "IsMoreRoomAvailable"), "false");
    // The 1 is the silent host's position in the device list. Host 3 moves up into that position,
    // so a walk that stepped on after the removal would miss it.
    EXPECT_EQ(services.Joined(), "discover; remove 1; update list");
    // Without a link the listing starts one, searching.
    services.link = false;
    services.log.clear();
    List(0, "", "lan");
    // Only the first 20 characters are compared, which is the length of the expected text;
    // whatever the listing logs later is left open.
    EXPECT_EQ(services.Joined().substr(0, 20), "start link; discover");
}

TEST_F(RoomNativesTest, TheTestServerRowComesFirstAndIsSelectedByDefault)
{
    settings->m_alpha01Server = true;
    services.devices = {Host(1)};
    vecta::ASValue r = List(0, "none", "lan");
    EXPECT_EQ(texts(member("keys")), "alpha01|" + Key(1));
    EXPECT_EQ(texts(member("maps")), "alpha01|Port");
    EXPECT_EQ(texts(member("players")), "0|3");
    // A selected key that matches no row gives -1 in an ordinary listing; with the test-server row
    // present it falls back to row 0.
    EXPECT_EQ(Field(r, "RoomIndex"), "0");
    services.log.clear();
    CallScript("NativeJoinRoom", {S("alpha01"), S("lan")});
    EXPECT_EQ(services.Joined(), "start link 127.0.0.1; waiting");
}

TEST_F(RoomNativesTest, OnlineRowsKeepTheirLobbyIndexAndAreReadUnderTheLock)
{
    MultiplayerMatchSettings s;
    s.SetWorldId(100);
    s.SetGameMode(1);
    s.SetPlayerCount(0);
    s.SetMaxPlayers(8);
    char text[128];
    // The lobbies below carry this text as their settings, so the test stops here if nothing was
    // written.
    ASSERT_GT(s.WriteToGameParam(text, sizeof text), 0);
    // Index 3 is left out on purpose. The listing must leave row 3 unwritten instead of closing
    // the gap, so that "Dan" keeps row 4, equal to his lobby index.
    services.lobbies = {{0, {"Ann", text}}, {1, {"Bea", text}}, {2, {"Cid", text}}, {4, {"Dan", text}}};
    services.moreLobbies = true;
    services.log.clear();
    vecta::ASValue r = List(0, "Dan", "vnlive");
    // The reads happen between lock and unlock, and the depth of 0 checked below shows that the
    // two calls balance.
    EXPECT_EQ(services.Joined(), "lock; request type 0; activate; request type 0; refresh; unlock");
    EXPECT_EQ(texts(member("keys")), "Ann|Bea|Cid|undefined|Dan");
    EXPECT_EQ(texts(member("players")), "1|1|1|undefined|1");
    EXPECT_EQ(texts(member("caps")), "8|8|8|undefined|8");
    EXPECT_EQ(texts(member("maps")), "Dam|Dam|Dam|undefined|Dam");
    EXPECT_EQ(Field(r, "RoomIndex"), "4");
    EXPECT_EQ(Field(r, "IsMoreRoomAvailable"), "true");
    EXPECT_EQ(services.lockDepth, 0);
    // With a pending error nothing is listed.
    services.lobbiesListable = false;
    r = List(0, "Dan", "vnlive");
    EXPECT_EQ(texts(member("keys")), "");
    EXPECT_EQ(Field(r, "RoomIndex"), "-1");
    EXPECT_EQ(Field(r, "IsMoreRoomAvailable"), "true");
    // Paging online leaves the page as it is.
    services.log.clear();
    EXPECT_EQ(Result(CallScript("NativeGetMoreRooms", {N(3), S("vnlive")})), "3");
    EXPECT_EQ(services.Joined(), "more rooms");
}

TEST_F(RoomNativesTest, DetailsShortenLongHostNamesAndFallBackToDefaults)
{
    services.devices = {Host(1), Host(2)};
    // Thirteen characters are one too many: the first eleven stay and three dots follow. The
    // twelve-character name below is shown whole.
    services.devices[0].name = "ABCDEFGHIJKLM";
    services.devices[1].name = "ABCDEFGHIJKL";
    services.devices[1].settings.SetAutoLock(true);
    vecta::ASValue r = CallScript("NativeGetRoomDetail", {S(Key(1)), S("lan")});
    EXPECT_EQ(Field(r, "hostName"), "ABCDEFGHIJK...");
    EXPECT_EQ(Field(r, "mode"), "CTF");
    EXPECT_EQ(Field(r, "map"), "Port");
    EXPECT_EQ(Field(r, "mapIndex"), "1");
    EXPECT_EQ(Field(r, "numPlayers"), "3");
    EXPECT_EQ(Field(r, "aimAssist"), "false");
    r = CallScript("NativeGetRoomDetail", {S(Key(2)), S("lan")});
    EXPECT_EQ(Field(r, "hostName"), "ABCDEFGHIJKL");
    EXPECT_EQ(Field(r, "aimAssist"), "true");
    // A room that vanished.
    r = CallScript("NativeGetRoomDetail", {S(Key(9)), S("lan")});
    // Only the first pair names its type; it fixes the element type that the plain braces after it
    // are converted to.
    for (auto [name, value] : {std::pair{"hostName", ""}, {"mode", ""}, {"map", ""}, {"mapIndex", "0"}, {"numPlayers", "1"},
                               {"maxPlayers", "12"}, {"aimAssist", "true"}, {"militarySupport", "true"}})
        EXPECT_EQ(Field(r, name), value) << name;
    // An unknown online room gets the same defaults, and the lock must be released on this path
    // too.
    r = CallScript("NativeGetRoomDetail", {S("Nobody"), S("vnlive")});
    EXPECT_EQ(Field(r, "maxPlayers"), "12");
    EXPECT_EQ(services.lockDepth, 0);
    // Without a link there is no answer.
    services.link = false;
    EXPECT_EQ(Result(CallScript("NativeGetRoomDetail", {S(Key(1)), S("lan")})), "undefined");
    EXPECT_EQ(Result(CallScript("NativeGetMoreRooms", {N(0), S("lan")})), "undefined");
}

TEST_F(RoomNativesTest, JoiningMovesTheHostToSlotZeroOrShowsThatNoneIsThere)
{
    services.log.clear();
    CallScript("NativeJoinRoom", {S(Key(1)), S("lan")});
    // An empty device list and a list without the wanted key end in the same message, with no
    // connection attempt.
    EXPECT_EQ(services.Joined(), "message 16399");
    services.devices = {Host(1), Host(2)};
    services.log.clear();
    CallScript("NativeJoinRoom", {S(Key(5)), S("lan")});
    EXPECT_EQ(services.Joined(), "message 16399");
    services.log.clear();
    CallScript("NativeJoinRoom", {S(Key(2)), S("lan")});
    // Host 2 sits at position 1 and is moved to slot zero first, which is why the connect that
    // follows names slot 0 and not 1.
    EXPECT_EQ(services.Joined(), "slot zero 1; connect 0; waiting");
    services.log.clear();
    CallScript("NativeJoinRoom", {S("Ann"), S("vnlive")});
    EXPECT_EQ(services.Joined(), "join Ann; waiting");
    services.link = false;
    services.log.clear();
    CallScript("NativeJoinRoom", {S(Key(2)), S("lan")});
    // Without a link the call ends before the search for the host: not even the message for a
    // missing host appears.
    EXPECT_EQ(services.Joined(), "");
}

} // namespace
