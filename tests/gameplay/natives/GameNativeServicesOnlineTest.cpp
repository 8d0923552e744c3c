// The game's native services answer the online natives from the application's online services:
// offline and without them every answer is the inert one; the avatar lists and the profile
// requests are the services' own; the store's way to the login is the application's flag.
#include "NativeTestSupport.h"

#include "App/Application.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Online/OnlineServices.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Natives/GameNativeServices.h"
#include "Profiles/AvatarsManager.h"
#include "Profiles/MultiplayerProfileManager.h"
#include "vnwebtools/tracking/TrackingLog.h"

using namespace nativetest;

namespace {

// Checks GameNativeServices itself, with no recording services in between, in three states: no
// online services, services without a login, and attached to the natives. SetUp detaches the
// natives and points the profile and key folders at the test's own directory; a test that needs
// OnlineServices creates it afterwards, so that it sees those folders. The tests call game
// directly, except the last, which goes through script calls. The folders and the store flag are
// statics, so TearDown puts them back for the next test.
class GameNativeServicesOnline : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        SetNativeServices(nullptr);
        QuorixManager::s_profileFolder = dir.Path();
        QuorixManager::s_keyFolder = dir.Path() + "/keys";
    }
    void TearDown() override
    {
        // The services go first, while the folder paths they were created with are still set.
        online.reset();
        QuorixManager::s_profileFolder.clear();
        QuorixManager::s_keyFolder.clear();
        // Reset here as well as by the cancel call, so a test that stops halfway does not leave
        // the flag raised.
        Application::s_gotoOnlineIAP = false;
        NativeFixture::TearDown();
    }
    GameNativeServices game;
    std::unique_ptr<OnlineServices> online;
};

TEST_F(GameNativeServicesOnline, WithoutTheOnlineServicesEveryAnswerIsInert)
{
    EXPECT_FALSE(game.IsOnline());
    EXPECT_FALSE(game.HasFriendsList());
    EXPECT_EQ(game.GetFriendCount(), 0);
    NativeFriend f;
    EXPECT_FALSE(game.GetFriend(0, f));
    EXPECT_FALSE(game.SendFriendRequest("kim"));
    // Inert is not the same value everywhere: the friend count is 0, while players, messages,
    // country and prices answer -1, which cannot be mistaken for a real zero.
    EXPECT_EQ(game.GetPlayersOnline(), -1);
    EXPECT_EQ(game.GetMessageCount(), -1);
    EXPECT_EQ(game.GetOnlineCountryIndex(), -1);
    EXPECT_TRUE(game.GetNewsItems().empty());
    EXPECT_TRUE(game.GetLeaderboard().empty());
    EXPECT_EQ(game.GetStorePrice(0, 0), -1);
    EXPECT_EQ(game.GetStorePrice(-1, 0), -1);
    EXPECT_FALSE(game.IsStorePromo(99, 0));
    EXPECT_FALSE(game.IsStoreSourceTrusted());
    EXPECT_FALSE(game.IsAvatarDownloaded(0, "kim"));
    // The calls without a result have nothing to compare; they only have to return when there are
    // no services to pass them to.
    game.LoadAvatar(0, "kim");
    game.SendArmoryParts(true);
    game.SendProfilePart("pfil");
    game.RequestPlayerProfile("kim", 1);
    EXPECT_EQ(game.GetPlayerProfile("kim"), settings->GetPlayerProfile());
}

TEST_F(GameNativeServicesOnline, OfflineTheServicesListsAnswerAndAnotherPlayersNameGivesTheOwnProfile)
{
    // The services exist from here on but nobody logs in: online answers stay inert, while the
    // avatar queue already works because it needs no session.
    online = std::make_unique<OnlineServices>(*settings, 42);
    AvatarsManager& avatars = online->Avatars();
    EXPECT_FALSE(game.IsOnline()) << "the manager exists, nobody logged in";
    EXPECT_FALSE(game.HasFriendsList());
    EXPECT_EQ(game.GetPlayersOnline(), -1);
    game.LoadAvatar(AvatarsManager::kFriends, "kim");
    game.LoadAvatar(AvatarsManager::kFriends, "kim");
    game.LoadAvatar(AvatarsManager::kLeaderboard, "lee");
    // Three calls leave two entries, kim for the friends and lee for the leaderboard.
    EXPECT_EQ(avatars.GetQueueSize(), 2) << "a name is queued once";
    game.ClearAvatarRequests(AvatarsManager::kFriends);
    // Only the friends' request goes; lee's belongs to another list and stays.
    EXPECT_EQ(avatars.GetQueueSize(), 1);
    // Without textures a download stores nothing: the lists stay honest.
    game.AddAvatar(AvatarsManager::kFriends, "Xnot-an-image", "kim");
    EXPECT_FALSE(game.IsAvatarDownloaded(AvatarsManager::kFriends, "kim"));
    game.ClearAvatarsExcept(AvatarsManager::kFriends, {"kim"});
    // Offline another player's name answers the player's own profile.
    game.RequestPlayerProfile("kim", MultiplayerProfileManager::kChallenges);
    EXPECT_EQ(game.GetPlayerProfile("kim"), settings->GetPlayerProfile());
    game.CancelPlayerProfileRequest();
    // The service's minimum version as a number.
    online->Manager().m_minGameVersion = "1.2.3";
    // Compared through the same conversion, not with a literal, so the test does not depend on how
    // the parts are packed into a number.
    EXPECT_EQ(game.GetRequiredVersion(), QuorixManager::VersionStrToNumber("1.2.3"));
    online.reset();
    // Destroying the services has to clear the static pointer, since the avatar call below runs
    // after they are gone and must simply return.
    EXPECT_EQ(OnlineServices::s_instance, nullptr);
    game.LoadAvatar(AvatarsManager::kFriends, "kim");
}

TEST_F(GameNativeServicesOnline, APurchaseIsAUsageLogEntryMarkedOfflineWithoutASession)
{
    // No log exists yet, so this purchase must pass without effect; it comes before the count is
    // taken.
    game.TrackItemPurchase(11265, 40);
    TrackingLog::Config config;
    config.saveFolder = dir.Path() + "/";
    config.postUrl = "http://127.0.0.1:1/";
    TrackingLog::CreateInstance(config);
    TrackingLog* log = TrackingLog::GetInstance();
    // Read after the log is created, which may already have added entries. The old count is then
    // also the index of the new entry.
    int const before = log->GetCount();
    game.TrackItemPurchase(11265, 40);
    ASSERT_EQ(log->GetCount(), before + 1);
    EXPECT_EQ(log->GetEvent(before)->GetType(), tracking::TYPE_BUY_ITEM);
    // The log is a singleton and would otherwise outlive the test, with a save folder inside the
    // test's directory.
    TrackingLog::DestroyInstance();
}

TEST_F(GameNativeServicesOnline, BuyingCreditsOnlineRaisesTheStoresWayToTheLoginAndCancellingDropsIt)
{
    // Attached so that the script calls reach this object, which sets the application's flag.
    SetNativeServices(&game);
    CallScript("NativeAddFundsOnline", {});
    EXPECT_TRUE(Application::s_gotoOnlineIAP);
    CallScript("NativeCancelAddFundsOnline", {});
    EXPECT_FALSE(Application::s_gotoOnlineIAP);
    // Detached before the fixture is destroyed, because game is its member and the natives would
    // keep a dangling pointer.
    SetNativeServices(nullptr);
}

} // namespace
