// The online-service manager's login road against the project's player service and lobby server
// on loopback: register, log in, the account reply saving the remembered login, the online count,
// the message counts, the news feed, the lobby address and the lobby login; a refused password.
#include "Multiplayer/Online/QuorixManager.h"

#include "App/Application.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Online/OnlineServiceHosts.h"
#include "Multiplayer/Online/OnlineServices.h"
#include "Natives/GameNativeServices.h"
#include "Profiles/AvatarsManager.h"
#include "Profiles/MultiplayerProfileManager.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/PlayerProfileOnline.h"

#include "online/LocalConfigFile.h"
#include "support/ServiceFolders.h"
#include "support/TempDir.h"
#include "vntools/LobbyServer.h"
#include "vntools/PlayerService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct OnlineLogin : ::testing::Test {
    vntest::TempDir dir;
    std::unique_ptr<vntools::LobbyServer> lobby;
    std::unique_ptr<vntools::PlayerService> service;
    std::vector<std::pair<std::string, int>> boxes;
    std::vector<std::pair<int, std::string>> identities;

    void SetUp() override
    {
        QuorixManager::s_profileFolder = dir.Path();
        QuorixManager::s_keyFolder = dir.Path() + "/keys";
        // The shipped local configuration the lobby client reads.
        online::LocalConfigPath() = dir.Write("oconf.bar", "GAME_PARAM_COUNT: 1\nGAME_PARAM_TYPE: 1\n");
        lobby = std::make_unique<vntools::LobbyServer>(vntools::LobbyServer::Settings{});
        ASSERT_TRUE(lobby->Listening());
        vntools::PlayerService::Settings settings;
        settings.databasePath = dir / "players.db";
        settings.lobbyAddress = "127.0.0.1:" + std::to_string(lobby->Port());
        service = std::make_unique<vntools::PlayerService>(settings);
        ASSERT_TRUE(service->Listening());
        service->Start();
        online::VNQuorixHttp::SetServicePort(service->Port());
        // The configuration as the configuration reply leaves it.
        online::VNQuorixSereverConfig::Reset();
        online::VNQuorixSereverConfig::s_urlMap = {
            {"QuorixURL", "http://127.0.0.1/q.php"}, {"QuorixPHPVerNo", "3"}, {"type", "1"}, {"min", "1.0.2b"}};
        online::VNQuorixSereverConfig::s_isLoadConfig = true;
    }
    void TearDown() override
    {
        service.reset();
        lobby.reset();
        online::VNQuorixHttp::SetServicePort(80);
        online::VNQuorixSereverConfig::Reset();
        QuorixManager::s_profileFolder.clear();
        QuorixManager::s_keyFolder.clear();
        online::LocalConfigPath().clear();
    }
    // A manager as the online menus leave it before the login: active, asked to log in.
    void Prepare(QuorixManager& q, char const* name, char const* password)
    {
        q.m_inactive = false;
        q.m_loginRequested = true;
        q.m_hooks.showBox = [this](char const* menu, int code) { boxes.emplace_back(menu, code); };
        q.m_hooks.onlineIdentity = [this](int country, char const* n) { identities.emplace_back(country, n); };
        std::strcpy(q.m_userName, name);
        std::strcpy(q.m_password, password);
        q.m_remember = 1;
    }
    std::unique_ptr<QuorixManager> Manager(char const* name, char const* password)
    {
        auto q = std::make_unique<QuorixManager>(42);
        Prepare(*q, name, password);
        return q;
    }
    // Frames of the manager and steps of the lobby server until done() holds; false after 20 s.
    bool Pump(QuorixManager& q, std::function<bool()> const& done)
    {
        auto const start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            lobby->Step(1);
            q.Update(16);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(OnlineLogin, RegisterAndLogInReachTheLobbyAndTheRememberedLoginSurvivesARestart)
{
    {
        auto q = Manager("ann", "ann-pw-7");
        q->MakeSureConfigIsLoaded();
        ASSERT_NE(q->LoginComponent(), nullptr);
        EXPECT_EQ(q->m_onlineSubState, 1);
        // Registering logs in at once.
        q->LoginComponent()->sendRegister("ann", "ann-pw-7", "ann@example.invalid", "FR", false, nullptr, false, nullptr, true);
        bool reached = Pump(*q, [&] { return q->LobbyClient() && q->m_onlineSubState == 0 && q->m_rankText[0] != 0; });
        ASSERT_TRUE(reached)
            << "sub-state " << q->m_onlineSubState << " error " << q->m_pendingError << " " << q->m_errorText
            << " boxes " << boxes.size();
        EXPECT_TRUE(q->IsLoggedIn());
        EXPECT_FALSE(q->m_userId.empty());
        EXPECT_STREQ(q->UserComponent()->GetUID(), q->m_userId.c_str());
        ASSERT_NE(q->GetRSSChannel(0), nullptr);
        EXPECT_EQ(q->GetRSSChannel(0)->m_title, "News");
        EXPECT_EQ(q->GetRSSChannel(1), nullptr);
        EXPECT_EQ(q->m_minGameVersion, "");
        ASSERT_EQ(identities.size(), 1u);
        EXPECT_EQ(identities[0], std::make_pair(QuorixManager::GetCountryIndex("FR"), std::string("ann")));
        EXPECT_TRUE(boxes.empty());
        // The friend list was asked for after the count.
        EXPECT_GT(q->m_friendRefreshMs, 0);
    }
    // The account reply saved the login; the password never in the clear.
    std::string const saved = vntest::ReadFile(QuorixManager::ProfilePath());
    ASSERT_EQ(saved.size(), 64u);
    EXPECT_EQ(saved.find("ann-pw-7"), std::string::npos);
    EXPECT_EQ(vntest::ReadFile(QuorixManager::KeyPath()).find("ann-pw-7"), std::string::npos);

    QuorixManager back(42);
    EXPECT_STREQ(back.m_userName, "ann");
    EXPECT_STREQ(back.m_password, "ann-pw-7");
    back.m_inactive = false;
    ASSERT_EQ(back.Login(), 1);
    ASSERT_TRUE(Pump(back, [&] { return back.IsLoggedIn() && back.m_onlineSubState == 8; }));
}

TEST_F(OnlineLogin, ARefusedPasswordSavesNothingAndShowsNoBox)
{
    auto first = Manager("bea", "right-pw");
    first->MakeSureConfigIsLoaded();
    first->LoginComponent()->sendRegister("bea", "right-pw", "b@example.invalid", "US", false, nullptr, false, nullptr, true);
    ASSERT_TRUE(Pump(*first, [&] { return first->IsLoggedIn(); }));
    first.reset();
    std::remove(QuorixManager::ProfilePath().c_str());

    auto q = Manager("bea", "wrong-pw");
    ASSERT_EQ(q->Login(), 1);
    ASSERT_TRUE(Pump(*q, [&] { return q->m_onlineSubState == 15; }));
    EXPECT_FALSE(q->IsLoggedIn());
    // Error 41 is never shown.
    EXPECT_EQ(q->m_pendingError, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(vntest::ReadFile(QuorixManager::ProfilePath()).empty());
}

TEST_F(OnlineLogin, ServiceFailuresReachTheSubStateTheErrorAndTheHooks)
{
    auto q = Manager("cid", "pw");
    q->MakeSureConfigIsLoaded();
    int scoreFailures = 0;
    std::vector<std::pair<int, bool>> avatars;
    q->m_hooks.scoreUploadFailed = [&] { ++scoreFailures; };
    q->m_hooks.avatarReply = [&](int id, bool ok) { avatars.emplace_back(id, ok); };

    // A lobby reply without an address starts no lobby client.
    char empty[] = "";
    q->OnRequestSuccess(107, empty, 0);
    EXPECT_EQ(q->LobbyClient(), nullptr);
    EXPECT_EQ(q->m_onlineSubState, 15);

    // A time-out is never shown.
    q->SetOnlineSubState(0);
    q->OnRequestTimeout(81);
    EXPECT_EQ(q->m_onlineSubState, 15);
    EXPECT_TRUE(boxes.empty());

    q->OnRequestFailure(21, 100);
    EXPECT_EQ(scoreFailures, 1);
    q->OnRequestFailure(101, 5);
    q->OnRequestSuccess(70, empty, 0);
    EXPECT_EQ(avatars, (std::vector<std::pair<int, bool>>{{101, false}, {70, true}}));

    // Any other failure is shown once, in the error box.
    q->OnRequestFailure(81, 102);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::make_pair(std::string("menu_multiplayererrormessagebox"), 102));
    EXPECT_EQ(q->m_pendingError, 0);

    // A lost service: shown, and the next frame has a fresh login component.
    q->m_errorBoxShown = false;
    q->OnNetworkError();
    EXPECT_EQ(q->m_onlineSubState, 15);
    EXPECT_EQ(boxes.back(), std::make_pair(std::string("menu_multiplayererrormessagebox"), -2));
    q->Update(16);
    ASSERT_NE(q->LoginComponent(), nullptr);
    EXPECT_FALSE(q->IsLoggedIn());

    // A banned account (52 with 67) ends the online session's activity.
    q->m_errorBoxShown = false;
    q->OnRequestFailure(52, 67);
    EXPECT_TRUE(q->m_inactive);
    q->OnRequestFailure(81, 103);
    EXPECT_EQ(boxes.size(), 3u);

    // The configuration reply stores the minimum version even while inactive.
    int32_t minimum = 0;
    q->m_hooks.minimumVersion = [&](int32_t n) { minimum = n; };
    q->OnRequestSuccess(1, empty, 0);
    EXPECT_EQ(minimum, QuorixManager::VersionStrToNumber("1.0.2b"));
}

// A player's settings with the application's online services over them, logged in through the
// whole road.
struct Account {
    GameSettings settings;
    std::unique_ptr<OnlineServices> online = std::make_unique<OnlineServices>(settings, 42);
    QuorixManager* q = &online->Manager();
    OnlineServiceHosts& hosts = online->Hosts();
    int completed = 0;
    Account(OnlineLogin& test, std::string const& folder, char const* name) : settings(folder)
    {
        test.Prepare(*q, name, "pw-of-account");
        q->m_hooks.loginCompleted = [this, services = q->m_hooks.loginCompleted] {
            services();
            ++completed;
        };
        q->MakeSureConfigIsLoaded();
        q->LoginComponent()->sendRegister(name, "pw-of-account", "a@example.invalid", "DE", false, nullptr, false,
                                          nullptr, true);
    }
};

TEST_F(OnlineLogin, TheAccountsProfileLoadsAtTheLobbyLoginAndAnotherPlayersProfileIsFetched)
{
    int const pfil = online::VNQuorixOnlineProfile::Key("pfil");
    {
        Account bob(*this, dir / "bob", "bob");
        EXPECT_EQ(bob.settings.GetPlayerProfile(), bob.settings.GetPlayerProfileLocal());
        // A new account has no parts: each is repaired with its default and uploaded.
        ASSERT_TRUE(Pump(*bob.q, [&] { return bob.completed == 1; })) << "sub-state " << bob.q->m_onlineSubState;
        PlayerProfileOnline* online = bob.settings.GetPlayerProfileOnline();
        EXPECT_TRUE(online->IsProfileValid());
        EXPECT_EQ(bob.settings.GetPlayerProfile(), online);
        EXPECT_EQ(online->GetTotalCredits(), PlayerProfileOnline::kStartCredits);
        online->AddXp(1500);
        online::VNQuorixOnlineProfile& storage = *bob.q->OnlineProfileComponent();
        ASSERT_TRUE(Pump(*bob.q, [&] { return !storage.IsBusy(); }));
        storage.SendProfileData(pfil);
        ASSERT_TRUE(Pump(*bob.q, [&] { return !storage.IsBusy(); }));
        // The session ends with the services: the settings answer with the device's profile again.
        bob.online.reset();
        EXPECT_EQ(bob.settings.GetPlayerProfile(), bob.settings.GetPlayerProfileLocal());
    }
    Account ann(*this, dir / "ann", "ann");
    ASSERT_TRUE(Pump(*ann.q, [&] { return ann.completed == 1; }));
    // The player's own picture was asked for with the login.
    EXPECT_EQ(ann.online->Avatars().GetQueueSize(), 1);
    int const bobXp = [&] {
        PlayerProfileOnline reference(nullptr);
        reference.AddXp(1500);
        return reference.GetXp();
    }();
    EXPECT_NE(ann.settings.GetPlayerProfile()->GetXp(), bobXp);

    std::vector<std::string> menus;
    ann.hosts.GetHooks().invokeMenu = [&](char const* menu, char const* method, char const*) {
        menus.push_back(std::string(menu) + "." + method);
    };
    MultiplayerProfileManager& viewer = ann.online->ProfileRequests();
    viewer.RequestPlayerProfile("bob", int(MultiplayerProfileManager::kPfil) | MultiplayerProfileManager::kChallenges);
    // The services' update drives the profile requests.
    auto const frames = [&](std::function<bool()> const& done) {
        return Pump(*ann.q, [&] {
            ann.online->ProfileRequests().Update(16);
            return done();
        });
    };
    ASSERT_TRUE(frames([&] { return viewer.IsRequestCompleted(); }));
    EXPECT_EQ(viewer.GetProfile().GetXp(), bobXp);
    EXPECT_TRUE(viewer.GetProfile().IsProfilePartValid(pfil));
    EXPECT_EQ(viewer.GetCountryIndex(), -1) << "his user information was not asked for";
    // His user information (the player card's last step) brings his country as the game indexes
    // countries, which the menus' natives read for the player whose profile is held.
    viewer.RequestPlayerProfile("bob", MultiplayerProfileManager::kUserInfo);
    ASSERT_TRUE(frames([&] { return !viewer.IsInProgress(); }));
    int const germany = QuorixManager::GetCountryIndex("DE");
    ASSERT_GE(germany, 0);
    EXPECT_EQ(viewer.GetCountryIndex(), germany);
    GameNativeServices natives;
    EXPECT_EQ(natives.GetPlayerCountryIndex("BOB"), germany) << "names compare without letter case";
    EXPECT_EQ(natives.GetPlayerCountryIndex("carl"), -1) << "a player whose profile is not held";
    EXPECT_EQ(natives.GetPlayerCountryIndex("ann"), -1) << "the own name is no other player";
    EXPECT_EQ(natives.GetPlayerCountryIndex(""), -1);
    // The player's own profile is answered at once, from the online profile.
    viewer.RequestPlayerProfile("ann", MultiplayerProfileManager::kChallenges);
    EXPECT_EQ(menus.back(), "menu_multiplayerChallenges.callbackFillChallenges");

    // The leaderboard answers through the game's hosts: the menu refreshed, the avatars queued.
    online::VNQuorixGravlinLeaderboard* board = ann.q->LeaderboardComponent();
    ASSERT_NE(board, nullptr);
    // The login's own entry is in first.
    ASSERT_TRUE(Pump(*ann.q, [&] { return !board->IsPending(); }));
    int uploads = 0;
    ann.hosts.GetHooks().scoreUploadSuccess = [&] { ++uploads; };
    online::VNQuorixGravlinLeaderboard::Entry entry;
    entry.lifetimeExperience = 700;
    board->customSendScore(entry);
    ASSERT_TRUE(Pump(*ann.q, [&] { return uploads == 1; }));
    board->customSendRankGet(10);
    ASSERT_TRUE(frames([&] { return board->IsRankingReady() && !board->IsPending(); }));
    EXPECT_EQ(menus.back(), "menu_multiplayerleaderboard.CallbackLeaderboardRefresh");
    // Each login sent the player's entry; ann's upload since leads.
    ASSERT_EQ(board->GetEntries().size(), 2u);
    EXPECT_EQ(board->GetEntries()[0].name, "ann");
    EXPECT_EQ(board->GetEntries()[1].name, "bob");
    EXPECT_EQ(board->GetOwnEntry().rank, 1);
    // The next frame queues the board's avatars: ann's is already asked for, bob's joins.
    ann.q->Update(16);
    EXPECT_TRUE(board->IsAvatarDownloadDone());
    EXPECT_EQ(ann.online->Avatars().GetQueueSize(), 2);

    // An unknown player fails with the menus told.
    ann.hosts.GetHooks().getString = [](int) { return std::string("failed"); };
    viewer.RequestPlayerProfile("nobody", MultiplayerProfileManager::kChallenges);
    ASSERT_TRUE(frames([&] { return menus.back() == "menu_multiplayerChallenges.GetPlayerInfoFailed"; }));
}

TEST_F(OnlineLogin, TheLoginScreensLoginCompletesWithTheMenusThePictureAndTheLeaderboardEntry)
{
    {
        Account first(*this, dir / "dan", "dan");
        ASSERT_TRUE(Pump(*first.q, [&] { return first.completed == 1; }));
        first.settings.GetPlayerProfileOnline()->AddXp(2500);
        online::VNQuorixOnlineProfile& storage = *first.q->OnlineProfileComponent();
        ASSERT_TRUE(Pump(*first.q, [&] { return !storage.IsBusy(); }));
        storage.SendProfileData(online::VNQuorixOnlineProfile::Key("pfil"));
        ASSERT_TRUE(Pump(*first.q, [&] { return !storage.IsBusy(); }));
    }
    GameSettings settings(dir / "dan");
    OnlineServices online(settings, 42);
    QuorixManager& q = online.Manager();
    q.m_inactive = false;
    int menuSteps = 0;
    online.m_loginMenuStep = [&] { ++menuSteps; };
    int completed = 0;
    q.m_hooks.loginCompleted = [&, services = q.m_hooks.loginCompleted] {
        services();
        ++completed;
    };
    // The screen's start: the configuration is at hand, so the login component exists at once.
    ASSERT_EQ(q.StartMenuLogin(), QuorixManager::kLoginReady);
    EXPECT_TRUE(q.m_loginRequested);
    ASSERT_TRUE(q.CheckVersionForLogin());
    ASSERT_EQ(q.SendMenuLogin("dan", "pw-of-account"), 1);
    std::strcpy(q.m_userName, "dan");
    ASSERT_TRUE(Pump(q, [&] { return completed == 1; })) << "sub-state " << q.m_onlineSubState;
    EXPECT_EQ(menuSteps, 1);
    EXPECT_EQ(q.m_pendingUser, "dan");
    // The player's picture is asked for, and the entry reached the leaderboard.
    EXPECT_EQ(online.Avatars().GetQueueSize(), 1);
    online::VNQuorixGravlinLeaderboard& board = *q.LeaderboardComponent();
    ASSERT_TRUE(Pump(q, [&] { return !board.IsPending(); }));
    board.customSendRankGet(10);
    ASSERT_TRUE(Pump(q, [&] { return board.IsRankingReady() && !board.IsPending(); }));
    ASSERT_EQ(board.GetEntries().size(), 1u);
    EXPECT_EQ(board.GetEntries()[0].name, "dan");
    EXPECT_EQ(board.GetEntries()[0].lifetimeExperience, settings.GetPlayerProfileOnline()->GetLifetimeXp());
    EXPECT_GT(board.GetEntries()[0].lifetimeExperience, 0);
}

// A match's score while logged in: over an online link the leaderboard entry, and the profile's
// parts, which the next session of the account reads back. Logged out nothing goes.
TEST_F(OnlineLogin, AMatchsScoreSendsTheEntryAndThePartsTheNextSessionReads)
{
    int xp = 0;
    {
        Account fay(*this, dir / "fay", "fay");
        EXPECT_FALSE(fay.online->SendMatchScore(true, true)) << "not logged in yet";
        ASSERT_TRUE(Pump(*fay.q, [&] { return fay.completed == 1; }));
        online::VNQuorixOnlineProfile& storage = *fay.q->OnlineProfileComponent();
        online::VNQuorixGravlinLeaderboard& board = *fay.q->LeaderboardComponent();
        ASSERT_TRUE(Pump(*fay.q, [&] { return !storage.IsBusy() && !board.IsPending(); }));
        PlayerProfileOnline& profile = *fay.settings.GetPlayerProfileOnline();
        profile.AddXp(4000);
        xp = profile.GetXp();
        ASSERT_TRUE(fay.online->SendMatchScore(true, true));
        EXPECT_TRUE(storage.IsBusy());
        ASSERT_TRUE(Pump(*fay.q, [&] { return !storage.IsBusy() && !board.IsPending(); }));
        board.customSendRankGet(10);
        ASSERT_TRUE(Pump(*fay.q, [&] { return board.IsRankingReady() && !board.IsPending(); }));
        ASSERT_EQ(board.GetEntries().size(), 1u);
        EXPECT_EQ(board.GetEntries()[0].lifetimeExperience, profile.GetLifetimeXp());
    }
    GameSettings settings(dir / "fay");
    OnlineServices online(settings, 42);
    QuorixManager& q = online.Manager();
    q.m_inactive = false;
    int completed = 0;
    q.m_hooks.loginCompleted = [&, services = q.m_hooks.loginCompleted] {
        services();
        ++completed;
    };
    ASSERT_EQ(q.StartMenuLogin(), QuorixManager::kLoginReady);
    ASSERT_TRUE(q.CheckVersionForLogin());
    ASSERT_EQ(q.SendMenuLogin("fay", "pw-of-account"), 1);
    std::strcpy(q.m_userName, "fay");
    ASSERT_TRUE(Pump(q, [&] { return completed == 1; })) << "sub-state " << q.m_onlineSubState;
    EXPECT_EQ(settings.GetPlayerProfileOnline()->GetXp(), xp) << "the uploaded file part";
}

TEST_F(OnlineLogin, WithoutAConfigurationTheLoginScreenGetsErrorMinus985AfterABoundedWait)
{
    // No configuration cached and the service gone: the fetch fails.
    service.reset();
    online::VNQuorixSereverConfig::Reset();
    QuorixManager q(42);
    q.m_inactive = false;
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(q.StartMenuLogin(), QuorixManager::kLoginUnavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(q.m_onlineSubState, 14);
    EXPECT_EQ(q.m_pendingError, -985);
    EXPECT_EQ(q.SendMenuLogin("dan", "pw"), -100) << "nothing to send with";
    EXPECT_TRUE(q.m_pendingUser.empty());
}

// A login screen's start while the service is slow to send its configuration, with a copy of it
// saved by an earlier session: the bounded wait ends without one, the follow-up makes the
// service's components from the saved copy and the start ends without a login. Only a second
// start (the screen asking again) finds the login component and may send.
TEST_F(OnlineLogin, AStartWhileTheServiceIsSlowMakesTheComponentsFromTheSavedCopyButSendsNoLogin)
{
    onlinetest::ServiceFolders folders("online_login_saved_configuration");
    // An earlier session saved the configuration the service sent it (the one the fixture holds).
    ASSERT_EQ(online::VNQuorixSereverConfig(Application::GetVersion(), 42).SaveServerConfig(), 1);
    ASSERT_FALSE(folders.Read("save", "serverConfig.sav").empty());

    // A later session: the service takes the connection and never answers.
    online::VNQuorixSereverConfig::Reset();
    int const silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length), 0);
    online::VNQuorixHttp::SetServicePort(ntohs(at.sin_port));
    {
        QuorixManager q(42);
        q.m_inactive = false;
        EXPECT_EQ(q.LoginComponent(), nullptr);
        EXPECT_EQ(q.StartMenuLogin(), QuorixManager::kLoginRetry);
        ASSERT_NE(q.LoginComponent(), nullptr) << "the saved copy made the components";
        EXPECT_FALSE(q.LoginComponent()->IsPending()) << "the start sent a login";
        EXPECT_EQ(q.m_pendingError, 0);
        // Asked again, the screen's start finds the login component at once.
        EXPECT_EQ(q.StartMenuLogin(), QuorixManager::kLoginReady);
    }
    ::close(silent);
}

} // namespace
