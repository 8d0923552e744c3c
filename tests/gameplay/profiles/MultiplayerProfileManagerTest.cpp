// Fetching another player's profile for the menus, against a scripted online service: the own
// profile at once, user id then parts then avatar then user information, cached answers, the
// 60 second limit and the failure call each screen expects.
#include "Profiles/MultiplayerProfileManager.h"
#include "Profiles/PlayerProfileOnline.h"
#include "Profiles/ProfileRequestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using P = PlayerProfileBase;

// The scripted side of the requests. A test sets the fields that the manager reads, and every
// request or menu call is added as text to the one list calls. A test can then look for a single
// call or compare the whole list, which also proves that nothing else was sent.
struct ScriptedService : ProfileRequestHost {
    bool online = true;
    PlayerProfileBase own;
    bool user = false;
    std::string lookedUp;
    std::vector<std::string> calls;
    bool busy = false;
    PlayerProfileOnline downloaded{nullptr};
    std::string target;
    std::vector<std::string> avatarsDownloaded;
    std::string otherUser;

    bool IsOnline() const override { return online; }
    char const* OwnName() const override { return "Me"; }
    PlayerProfileBase* OwnProfile() const override { return const_cast<PlayerProfileBase*>(&own); }
    bool HasUser() const override { return user; }
    void CreateUser(online::VNQuorixObserver*, char const*) override { user = true; }
    void DestroyUser() override
    {
        user = false;
        // The looked up id goes with the user, so an id found for one player can't be taken for
        // the next.
        lookedUp.clear();
    }
    void UpdateUser(int) override {}
    std::string LookedUpUserId() const override { return lookedUp; }
    void SetLookedUpUserId(std::string const& id) override { lookedUp = id; }
    char const* OwnUserId() const override { return "u-me"; }
    void SendGetUserUID(char const* name) override { calls.push_back(std::string("uid ") + name); }
    void SendGetUserInfo(char const* name) override { calls.push_back(std::string("info ") + name); }
    char const* OtherUserName() const override { return otherUser.c_str(); }
    bool IsStorageBusy() const override { return busy; }
    void GetProfileData(int const*, int count, char const* id) override
    {
        // The count and the id are logged, but not which parts were asked for.
        calls.push_back("parts " + std::to_string(count) + " " + id);
    }
    PlayerProfileBase const& DownloadedProfile() const override { return downloaded; }
    std::string StorageTargetUserId() const override { return target; }
    int AvatarQueueSize() const override { return 0; }
    void LoadAvatar(int list, char const* name) override
    {
        calls.push_back("avatar " + std::to_string(list) + " " + name);
    }
    bool IsAvatarDownloaded(int, char const* name) const override
    {
        for (std::string const& n : avatarsDownloaded) {
            if (n == name)
                return true;
        }
        return false;
    }
    void ClearAvatarList(int list) override { calls.push_back("clear " + std::to_string(list)); }
    void InvokeMenu(char const* menu, char const* method, char const* arg) override
    {
        // Without an argument the brackets are left out, so "menu.method" and "menu.method(text)"
        // are different calls in the list.
        calls.push_back(std::string(menu) + "." + method + (arg ? std::string("(") + arg + ")" : std::string()));
    }
    void MenuCommand(char const* menu, char const* command, char const* arg) override
    {
        calls.push_back(std::string(menu) + " " + command + " " + arg);
    }
    std::string GetString(int) const override { return "failed"; }

    // Finds an exact text anywhere in the list. Order and repeats play no part.
    bool Called(std::string const& call) const
    {
        for (std::string const& c : calls) {
            if (c == call)
                return true;
        }
        return false;
    }
};

struct ProfileManagerTest : ::testing::Test {
    ScriptedService service;
    MultiplayerProfileManager manager{service};

    // The storage finished downloading these parts of Bob's profile.
    void Deliver(std::vector<int> const& keys)
    {
        // No bytes are needed: reading a part from nothing is enough for the manager to count it
        // as present.
        for (int key : keys)
            service.downloaded.Deserialize(nullptr, 0, key);
        // Names the player whose parts the storage now holds, the same id that the tests give as
        // the looked up one.
        service.target = "u-bob";
    }
};

TEST_F(ProfileManagerTest, OwnNameOrOfflineAnswersAtOnce)
{
    // The constructor makes the manager reachable through s_instance.
    EXPECT_EQ(&manager, MultiplayerProfileManager::s_instance);
    manager.RequestPlayerProfile("Me", MultiplayerProfileManager::kPlayerInfo);
    // The whole list is compared, so this also shows that no user id was looked up.
    EXPECT_EQ((std::vector<std::string>{"menu_multiplayerlocal.SetPlayerInfo"}), service.calls);
    service.calls.clear();
    service.online = false;
    // Offline, a foreign name gets the normal callback at once and not the failure call.
    manager.RequestPlayerProfile("Bob", MultiplayerProfileManager::kChallenges);
    EXPECT_EQ((std::vector<std::string>{"menu_multiplayerChallenges.callbackFillChallenges"}), service.calls);
    EXPECT_FALSE(manager.IsInProgress());
}

TEST_F(ProfileManagerTest, FullPlayerInfoRoad)
{
    manager.RequestPlayerProfile("Bob", MultiplayerProfileManager::kPlayerInfo);
    EXPECT_TRUE(service.Called("uid Bob"));
    EXPECT_TRUE(manager.IsInProgress());

    // The answer to function 58 carries no id. The manager reads it from the host, so it must be
    // there before the success call.
    service.lookedUp = "u-bob";
    manager.OnRequestSuccess(58, nullptr, 0);
    // Player information needs four parts, the ones delivered next. They appear as the bits 1, 4,
    // 8 and 16 in the check below.
    EXPECT_TRUE(service.Called("parts 4 u-bob"));

    Deliver({P::kKeyPfil, P::kKeyMsts, P::kKeyPsts, P::kKeyPst2});
    manager.Update(16);
    EXPECT_TRUE(manager.IsPartAvailable(1 | 4 | 8 | 16));
    EXPECT_TRUE(service.Called("avatar 1 Bob"));

    // The avatar counts once it is there, not when it is queued.
    manager.Update(16);
    EXPECT_FALSE(manager.IsPartAvailable(MultiplayerProfileManager::kAvatar));
    service.avatarsDownloaded.push_back("Bob");
    manager.Update(16);
    // The steps run one after another: the user information is asked for once the avatar has
    // arrived.
    EXPECT_TRUE(service.Called("info Bob"));

    // Function 81 answers the user information, the last thing missing. The menu is called by the
    // update that follows.
    manager.OnRequestSuccess(81, nullptr, 0);
    manager.Update(16);
    EXPECT_TRUE(service.Called("menu_friendProfile.SetPlayerInfo"));
    EXPECT_FALSE(manager.IsInProgress());

    // The same player again with parts already there: at once, nothing sent.
    service.calls.clear();
    manager.RequestPlayerProfile("Bob", MultiplayerProfileManager::kChallenges);
    // Challenges need a subset of what player information already fetched, so nothing is sent.
    EXPECT_EQ((std::vector<std::string>{"menu_multiplayerChallenges.callbackFillChallenges"}), service.calls);

    // Another player discards what was fetched.
    service.calls.clear();
    manager.RequestPlayerProfile("Ann", MultiplayerProfileManager::kChallenges);
    // Bob's avatar is dropped along with his profile parts, since avatar list 1 is used for this
    // one player.
    EXPECT_TRUE(service.Called("clear 1"));
    EXPECT_TRUE(service.Called("uid Ann"));
    EXPECT_FALSE(manager.IsPartAvailable(4));
}

TEST_F(ProfileManagerTest, PartsStillMissingFail)
{
    manager.RequestPlayerProfile("Bob", MultiplayerProfileManager::kChallenges);
    service.lookedUp = "u-bob";
    manager.OnRequestSuccess(58, nullptr, 0);
    EXPECT_TRUE(service.Called("parts 3 u-bob"));
    // One part of the three arrives. The storage is idle, so the manager doesn't wait for the
    // others but fails on the next update.
    Deliver({P::kKeyMsts});
    manager.Update(16);
    EXPECT_TRUE(service.Called("menu_multiplayerChallenges.GetPlayerInfoFailed(failed)"));
    EXPECT_FALSE(manager.IsInProgress());
}

TEST_F(ProfileManagerTest, BusyStorageSendsNothing)
{
    manager.RequestPlayerProfile("Bob", MultiplayerProfileManager::kChallenges);
    service.lookedUp = "u-bob";
    // Set before the id arrives, so the parts can't be requested at that moment.
    service.busy = true;
    manager.OnRequestSuccess(58, nullptr, 0);
    EXPECT_FALSE(service.Called("parts 3 u-bob"));
    // The frame update waits for the storage, then merges what it holds.
    manager.Update(16);
    EXPECT_TRUE(manager.IsInProgress());
    service.busy = false;
    // The parts appear although this manager never asked for them. What counts is that the storage
    // holds them for the right player.
    Deliver({P::kKeyMsts, P::kKeyPsts, P::kKeyPst2});
    manager.Update(16);
    // One update more, since merging the parts and calling the menu may fall into separate
    // updates.
    manager.Update(16);
    EXPECT_TRUE(service.Called("menu_multiplayerChallenges.callbackFillChallenges"));
}

TEST_F(ProfileManagerTest, SixtySecondsWithoutAnswerFail)
{
    // The limit is inclusive: 59999 ms still waits and 60000 ms fails.
    struct Case {
        int ms;
        bool failed;
    } const cases[] = {{59999, false}, {60000, true}};
    for (Case const& c : cases) {
        // A new service and manager for each case, so that neither time nor logged calls carry
        // over.
        ScriptedService s;
        MultiplayerProfileManager m(s);
        m.RequestPlayerProfile("Bob", 256);
        m.Update(c.ms);
        EXPECT_EQ(c.failed, s.Called("menu_matchHistory.GetMatchHistoryFailed(failed)")) << c.ms;
        EXPECT_EQ(!c.failed, m.IsInProgress()) << c.ms;
    }
}

TEST_F(ProfileManagerTest, FailuresReachTheScreenThatAsked)
{
    // The requested mask selects the menu and the method. History headers and the detail masks 64
    // and 1024 share one failure call, while player information and challenges use the same method
    // name on different menus.
    struct Case {
        int mask;
        char const* call;
    } const cases[] = {
        {MultiplayerProfileManager::kPlayerInfo, "menu_friendProfile.GetPlayerInfoFailed(failed)"},
        {MultiplayerProfileManager::kHistoryHeaders, "menu_matchHistory.GetMatchHistoryFailed(failed)"},
        {64, "menu_matchHistory.GetMatchHistoryFailed(failed)"},
        {1024, "menu_matchHistory.GetMatchHistoryFailed(failed)"},
        {MultiplayerProfileManager::kChallenges, "menu_multiplayerChallenges.GetPlayerInfoFailed(failed)"},
    };
    for (Case const& c : cases) {
        ScriptedService s;
        MultiplayerProfileManager m(s);
        m.RequestPlayerProfile("Bob", c.mask);
        m.OnRequestFailure(58, -1);
        EXPECT_TRUE(s.Called(c.call)) << c.mask;
        EXPECT_FALSE(m.IsInProgress());
    }
    // An unexpected function fails too; a detail answer pushes the score board.
    ScriptedService s;
    MultiplayerProfileManager m(s);
    // 28 is 4 + 8 + 16, the three statistics parts, and its failure goes to the challenges menu.
    m.RequestPlayerProfile("Bob", 28);
    // A success for a function the manager isn't waiting for ends the request as a failure.
    m.OnRequestSuccess(12, nullptr, 0);
    EXPECT_TRUE(s.Called("menu_multiplayerChallenges.GetPlayerInfoFailed(failed)"));
    // Called directly, with no request running and no profile. Mask 512 opens a menu through
    // MenuCommand where the other answers invoke a method.
    m.SendCallback(nullptr, 512, "Bob");
    EXPECT_TRUE(s.Called("menu_matchHistory PushMenu menu_scoreboard"));
}

} // namespace
