// The natives against the game's own objects: the online manager's room list answers the room
// browser, and the front end and online manager take the joins and requests.
#include "NativeTestSupport.h"

#include "App/Application.h"
#include "Multiplayer/Lobby/LobbyManager.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "online/lobby/DataPacketLobby.h"

using namespace nativetest;

namespace {

// A list reply of the lobby server naming the given rooms.
std::unique_ptr<online::DataPacketLobby> ListReply(std::vector<std::pair<std::string, std::string>> const& rooms)
{
    online::DataPacketLobby p;
    p.addInt(static_cast<int>(rooms.size()));
    int id = 100;
    for (auto const& [name, settings] : rooms) {
        p.addInt(id++);
        p.addShortLenString(name.data(), static_cast<short>(name.size()));
        p.addShortLenString("x", 1);
        for (int i = 0; i < 4; ++i)
            p.addByte(0);
        p.addInt(0);
        p.addInt(0);
        p.addBlob(const_cast<char*>(settings.data()), static_cast<short>(settings.size()));
        p.addInt(0);
    }
    p.packMessage();
    auto r = std::make_unique<online::DataPacketLobby>();
    r->setMessageBody(p.getMessageBody() + 2, p.getMessageLen() - 2);
    return r;
}

class GameNativeServicesTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        SetNativeServices(nullptr);
        MultiplayerMatchSettings::SetMapWorldIds({100, 101, 102, 103, 104, 105, 106});
        QuorixManager::s_profileFolder = dir.Path();
        online = std::make_unique<QuorixManager>();
        online->m_inactive = false;
    }
    void TearDown() override
    {
        online.reset();
        QuorixManager::s_profileFolder.clear();
        Application::SetRoomName(nullptr);
        NativeFixture::TearDown();
    }
    std::unique_ptr<QuorixManager> online;
};

TEST_F(GameNativeServicesTest, TheOnlineRoomListAnswersTheRoomBrowser)
{
    LobbyManager& rooms = *online->RoomList();
    rooms.SetRequestType(0);
    rooms.Activate(true);
    // Map 2, mode 1, 3 of 8 players, aim assist off, military support on.
    rooms.OnMPListSessionSuccess(ListReply({{"Ann", "2|1|100|10|5|0|1|0|3|8|0|1"}, {"BeatriceLongName", "2|1|100|10|5|1|1|0|0|8|0|0"}}).get());
    rooms.Refresh();
    vecta::ASValue r = CallScript("NativeGetRoomDetail", {S("BeatriceLongName"), S("vnlive")});
    EXPECT_EQ(Field(r, "hostName"), "BeatriceLon...");
    EXPECT_EQ(Field(r, "mapIndex"), "2");
    EXPECT_EQ(Field(r, "numPlayers"), "1");
    EXPECT_EQ(Field(r, "maxPlayers"), "8");
    EXPECT_EQ(Field(r, "aimAssist"), "true");
    EXPECT_EQ(Field(r, "militarySupport"), "false");
    EXPECT_EQ(Field(CallScript("NativeGetRoomDetail", {S("Ann"), S("vnlive")}), "numPlayers"), "3");
    EXPECT_EQ(Field(CallScript("NativeGetRoomDetail", {S("Gone"), S("vnlive")}), "maxPlayers"), "12");
    // Without a lobby client no row is listed, and the list is asked for afresh.
    r = CallScript("NativeGetRoomList", {V("m"), V("p"), V("c"), V("n"), V("k"), N(0), S("Ann"), S("vnlive"), B(false)});
    EXPECT_EQ(Field(r, "RoomIndex"), "-1");
    EXPECT_EQ(texts(member("k")), "");
    EXPECT_TRUE(rooms.IsActive());
    EXPECT_EQ(rooms.RequestType(), 0);
    // Joining by name searches the lobby for it; leaving the screen stops the refresh.
    CallScript("NativeJoinRoomByName", {S("Zed")});
    EXPECT_EQ(rooms.RequestType(), 1);
    EXPECT_STREQ(Application::s_roomName, "Zed");
    CallScript("NativeJoinFriend", {S("Kim")});
    EXPECT_EQ(rooms.RequestType(), 2);
    EXPECT_STREQ(Application::s_roomName, "Kim");
    CallScript("NativeStopRefreshingRoomOnline", {});
    EXPECT_FALSE(rooms.IsActive());
    CallScript("NativeRequestLeaderboard", {B(true)});
    EXPECT_EQ(online->m_onlineSubState, 0);
}

} // namespace

#include "Menus/FrontEndMenus.h"
#include "Natives/GameNativeServices.h"

namespace {

TEST_F(GameNativeServicesTest, TheMenuPostEffectFlagIsTheFrontEndsAndEffectsNeedTheirStack)
{
    GameNativeServices services;
    services.SetMenuPostEffect(true); // no front end: nothing
    FrontEndMenus front(60, 61);
    services.SetMenuPostEffect(true);
    EXPECT_TRUE(front.IsPostEffectEnabled());
    services.SetMenuPostEffect(false);
    EXPECT_FALSE(front.IsPostEffectEnabled());
    // Without a post-effect stack (and for numbers past the list) nothing is active or changes.
    EXPECT_FALSE(services.HasPostEffects());
    services.ActivateEffect(13, 0);
    services.ActivateEffect(99, 0);
    services.ActivateEffect(-1, 0);
    EXPECT_FALSE(services.IsEffectActive(13));
    services.DesactivateEffect(13);
    services.DesactivateAllEffects();
    EXPECT_FALSE(services.HasPostEffectCapability()) << "no application running";
    // Without menus the store's way and the world choice go nowhere.
    services.SetGotoOnlineStore(true);
    services.GoToOnlineLogin();
    services.SetWorldToLoadWithChapterSection(0, 0, false);
}

// Outside a level (no menus, no gameplay state) the armory's close finds nothing open: no
// screens, no lobby, a stopped timer that stays stopped, no dead player, and a respawn asked for
// goes nowhere.
TEST_F(GameNativeServicesTest, WithoutALevelTheArmorysCloseFindsNothingToCloseOrRespawn)
{
    GameNativeServices services;
    EXPECT_FALSE(services.IsInMatchLobby());
    EXPECT_FALSE(services.WasMatchStartedAfterJoining());
    EXPECT_EQ(services.GetMenuStackDepth(), 0);
    EXPECT_FALSE(services.IsMenuInStack("menu_deathInterface"));
    EXPECT_FALSE(services.IsMenuInStack(nullptr));
    services.PopTopMenu();
    services.SetArmoryTimer(0);
    EXPECT_EQ(services.GetArmoryTimer(), -1);
    EXPECT_FALSE(services.IsPlayerDead());
    services.RespawnPlayer();
}

} // namespace
