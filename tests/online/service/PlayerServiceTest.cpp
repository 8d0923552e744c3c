// The login, session, account and message components against the project's own player service
// on loopback: a session opened, renewed and closed, messages sent, listed, read and deleted,
// data kept in the service's database from one run to the next, and the service misbehaving in
// each of its test modes (the client ends with a time-out or an error, never a hang).
#include "online/net/CIPhoneSocket.h"
#include "online/net/VNQuorixTlsSocket.h"
#include "online/port/QRApi.h"
#include "online/service/VNQuorixLogin.h"
#include "online/service/VNQuorixMessage.h"
#include "online/service/VNQuorixSereverConfig.h"
#include "online/service/VNQuorixUser.h"
#include "online/service/VNQuorixUserFriend.h"
#include "ServiceTestKit.h"
#include "support/TempDir.h"
#include "vntools/PlayerService.h"
#include "vnf/app/App.h"
#include "vnf/net/Socket.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace online;

namespace {

using vntools::PlayerService;

std::atomic<int> g_offset{0};

// The real clock moved on by what a test adds.
int ShiftedClock()
{
    using namespace std::chrono;
    return static_cast<int>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) + g_offset;
}

// Writes a fresh self-signed certificate for 127.0.0.1 and its key as PEM files.
bool MakeCertificate(std::string const& certificatePath, std::string const& keyPath)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    bool ok = key && x;
    if (ok) {
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, key);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<unsigned char const*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(x, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
        for (auto const& [nid, value] : {std::pair<int, char const*>{NID_subject_alt_name, "IP:127.0.0.1"},
                                         {NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            ok = ok && extension && X509_add_ext(x, extension, -1) == 1;
            X509_EXTENSION_free(extension);
        }
        ok = ok && X509_sign(x, key, EVP_sha256()) > 0;
    }
    FILE* c = ok ? std::fopen(certificatePath.c_str(), "wb") : nullptr;
    ok = c && PEM_write_X509(c, x) == 1;
    if (c)
        std::fclose(c);
    FILE* k = ok ? std::fopen(keyPath.c_str(), "wb") : nullptr;
    ok = k && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (k)
        std::fclose(k);
    X509_free(x);
    EVP_PKEY_free(key);
    return ok;
}

using servicetest::Recorder;

struct PlayerServiceRoundTrip : ::testing::Test {
    vntest::TempDir dir;
    std::unique_ptr<PlayerService> service;

    void SetUp() override
    {
        servicetest::UseLoopbackService();
        g_offset = 0;
        QR_API_SET_CLOCK(ShiftedClock);
    }
    void TearDown() override
    {
        service.reset();
        QR_API_SET_CLOCK(nullptr);
        VNQuorixTlsSocket::SetTrustedCertificates(nullptr);
        VNQuorixHttp::SetServicePort(80);
        VNQuorixSereverConfig::Reset();
    }
    void StartService(PlayerService::Mode mode = PlayerService::Mode::Normal, bool tls = false)
    {
        service.reset();
        service = servicetest::StartPlayerService(dir / "players.db", mode, tls ? dir / "service.pem" : "",
                                                  tls ? dir / "service.key" : "");
        ASSERT_NE(service, nullptr);
    }
    // Polls until the component is idle again, bounded by real time.
    static void Finish(VNQuorixWebComponent& c)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (c.IsPending() && std::chrono::steady_clock::now() < deadline) {
            c.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(c.IsPending());
    }
    // Registers and logs a player in; the login component keeps the session.
    static void LogIn(VNQuorixLogin& login, Recorder& r, char const* name, char const* password)
    {
        login.RegisterObserver(&r);
        login.sendRegister(name, password, "p@example.invalid", "FR", false, nullptr, false, nullptr, true);
        Finish(login);
        login.SendLogin(name, password, nullptr, 1, nullptr, "EN", true, nullptr);
        Finish(login);
        ASSERT_EQ(r.Last().rfind("success 15", 0), 0u) << name << ": " << r.Last();
    }
};

TEST_F(PlayerServiceRoundTrip, SessionOpensRenewsAndCloses)
{
    StartService();
    VNQuorixLogin login;
    Recorder r;
    login.RegisterObserver(&r);
    login.sendRegister("amy", "s3cret-pw", "amy@example.invalid", "FR", true, nullptr, false, nullptr, true);
    Finish(login);
    EXPECT_EQ(r.Last(), "success 11 []");
    login.sendRegister("amy", "other", "x@example.invalid", "FR", true, nullptr, false, nullptr, true);
    Finish(login);
    EXPECT_EQ(r.Last(), "failure 11 48");
    EXPECT_STREQ(login.getRegisterFailureName(), "amy");

    login.SendLogin("amy", "wrong", nullptr, 1, nullptr, "EN", true, nullptr);
    Finish(login);
    EXPECT_EQ(r.Last(), "failure 15 41");
    EXPECT_FALSE(login.IsLoggedIn());

    login.SendLogin("amy", "s3cret-pw", nullptr, 1, nullptr, "EN", true, nullptr);
    Finish(login);
    EXPECT_EQ(r.Last(), "success 15 []");
    ASSERT_TRUE(login.IsLoggedIn());
    EXPECT_TRUE(login.HasSessionId());
    EXPECT_EQ(login.GetTkeSeconds(), 1800);
    int const t = login.GetT();
    EXPECT_GT(t, 0);
    ASSERT_NE(login.GetUID(), nullptr);
    EXPECT_GT(std::atoi(login.GetUID()), 0);

    // The keep-alive goes out only after 90 s without one and renews the t value.
    login.SendGetLobbyServer();
    Finish(login);
    EXPECT_EQ(r.Last(), "success 107 [127.0.0.1:9000]");
    std::size_t const before = r.calls.size();
    login.Update();
    EXPECT_FALSE(login.IsPending());
    g_offset += 90001 + 5000;
    login.Update();
    EXPECT_TRUE(login.IsPending());
    Finish(login);
    ASSERT_EQ(r.calls.size(), before + 1);
    EXPECT_EQ(login.GetT(), t + 1);

    login.SendLogout();
    EXPECT_FALSE(login.IsLoggedIn());
    Finish(login);
    EXPECT_EQ(r.Last(), "success 17 []");
    g_offset += 200000;
    login.Update();
    EXPECT_FALSE(login.IsPending());

    // A request after logout has no session any more.
    login.SendGetLobbyServer();
    Finish(login);
    EXPECT_EQ(r.Last(), "failure 107 101");

    // The password is kept as a salted digest, never in the database in the clear.
    service.reset();
    std::string const db = vntest::ReadFile(dir / "players.db");
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(db.find("s3cret-pw"), std::string::npos);
}

TEST_F(PlayerServiceRoundTrip, LoginArgumentsAndAnUnsafeServiceAreRefusedBeforeSending)
{
    struct Case {
        char const* url;
        char const* user;
        char const* password;
        char const* expected;
    };
    Case const cases[] = {
        {"http://127.0.0.1/q.php", "", "", "failure 15 46"},
        {"http://127.0.0.1/q.php", nullptr, "pw", "failure 15 46"},
        {"http://127.0.0.1/q.php", "amy", "", "failure 15 47"},
        {"http://127.0.0.1/q.php", "amy", nullptr, "failure 15 47"},
        // No TLS yet: a password never leaves the machine in the clear.
        {"http://players.example.invalid/q.php", "amy", "pw", "failure 15 -100"},
    };
    for (Case const& c : cases) {
        VNQuorixSereverConfig::s_urlMap["QuorixURL"] = c.url;
        VNQuorixLogin login;
        Recorder r;
        login.RegisterObserver(&r);
        EXPECT_EQ(login.SendLogin(c.user, c.password, nullptr, 1, nullptr, "EN", true, nullptr), 0);
        EXPECT_FALSE(login.IsPending());
        EXPECT_EQ(r.Last(), c.expected) << c.url;
    }
    // An optional piece longer than its 255 characters refuses the request rather than cut it.
    VNQuorixSereverConfig::s_urlMap["QuorixURL"] = "http://127.0.0.1/q.php";
    VNQuorixLogin login;
    Recorder r;
    login.RegisterObserver(&r);
    std::string const udid(300, 'u');
    EXPECT_EQ(login.SendLogin("amy", "pw", udid.c_str(), 1, nullptr, "EN", true, nullptr), 0);
    EXPECT_FALSE(login.IsPending());
    EXPECT_EQ(r.Last(), "failure 15 -100");
}

TEST_F(PlayerServiceRoundTrip, MessagesAreSentListedReadAndDeleted)
{
    StartService();
    VNQuorixLogin amyLogin, bobLogin;
    Recorder ra, rb;
    LogIn(amyLogin, ra, "amy", "pw-a");
    LogIn(bobLogin, rb, "bob", "pw-b");

    VNQuorixMessage amy, bob;
    amy.SetUID(amyLogin.GetUID());
    bob.SetUID(bobLogin.GetUID());
    amy.RegisterObserver(&ra);
    bob.RegisterObserver(&rb);

    amy.SendOnlineMessage("bob", 2, "Hello", "Meet at the docks", -1, false);
    Finish(amy);
    EXPECT_EQ(ra.Last(), "success 77 []");
    amy.SendOnlineMessage("bob", 8, "ignored", "ignored", -1, false);
    Finish(amy);
    amy.SendOnlineMessage("nobody", 2, "x", "y", -1, false);
    Finish(amy);
    EXPECT_EQ(ra.Last(), "failure 77 102");

    bob.SendGetMessageCount(-1, 0);
    Finish(bob);
    EXPECT_EQ(bob.getMsgCount(2, 0), 1);
    EXPECT_EQ(bob.getMsgCount(2, 1), 1);
    EXPECT_EQ(bob.getMsgCount(8, 0), 1);
    EXPECT_EQ(bob.getMsgCount(1, 0), 0);

    bob.SendGetMessageHeader(-1, 0, 0, 10);
    Finish(bob);
    ASSERT_EQ(bob.getMsgListCount(), 2);
    EXPECT_EQ(bob.getMsgType(0), 2);
    EXPECT_STREQ(bob.getMsgTitle(0), "Hello");
    EXPECT_STREQ(bob.getMsgSender(0), "amy");
    EXPECT_STREQ(bob.getMsgSenderNumber(0), amyLogin.GetUID());
    EXPECT_EQ(bob.getMsgReadState(0), 0);
    EXPECT_EQ(bob.getMsgType(1), 8);
    EXPECT_STREQ(bob.getMsgTitle(1), ""); // an invitation carries no title

    int const id = bob.getMsgID(0);
    bob.SendReadMessage(id);
    Finish(bob);
    EXPECT_STREQ(bob.getMsgBody(), "Meet at the docks");
    EXPECT_EQ(bob.getCurrentMsgPosition(), 0);
    bob.SendGetMessageHeader(-1, 0, 0, 10);
    Finish(bob);
    EXPECT_EQ(bob.getMsgReadState(0), 1);

    amy.SendGetMySentMessageCount();
    Finish(amy);
    EXPECT_EQ(amy.getMySentMsgCount(), 2);
    amy.SendGetMySentMessageHeader(0, 10);
    Finish(amy);
    ASSERT_EQ(amy.getMsgListCount(), 2);
    EXPECT_EQ(amy.getMsgType(0), -1);
    EXPECT_STREQ(amy.getMsgDesUserNameList(0), "bob");
    std::unique_ptr<char[]> name(amy.getMsgDesUserName(0, 0));
    EXPECT_STREQ(name.get(), "bob");

    // Amy cannot read or delete Bob's inbox copy; Bob can delete it.
    amy.SendReadMessage(id);
    Finish(amy);
    EXPECT_EQ(ra.Last(), "failure 76 103");
    bob.SendDeleteMessage(id);
    Finish(bob);
    EXPECT_EQ(rb.Last(), "success 78 []");
    bob.SendGetMessageHeader(-1, 0, 0, 10);
    Finish(bob);
    EXPECT_EQ(bob.getMsgListCount(), 1);

    // What one run wrote, the next reads (components are made anew, as after a network error).
    StartService();
    VNQuorixLogin again;
    VNQuorixMessage inbox;
    Recorder r2;
    LogIn(again, r2, "bob", "pw-b");
    inbox.SetUID(again.GetUID());
    inbox.SendGetMessageHeader(-1, 0, 0, 10);
    Finish(inbox);
    ASSERT_EQ(inbox.getMsgListCount(), 1);
    EXPECT_EQ(inbox.getMsgType(0), 8);
}

TEST_F(PlayerServiceRoundTrip, AMisbehavingServiceEndsInATimeoutOrAnError)
{
    struct Case {
        PlayerService::Mode mode;
        char const* expected;
    };
    Case const cases[] = {
        {PlayerService::Mode::Stall, "timeout 107"},
        {PlayerService::Mode::EarlyClose, "network"},
        {PlayerService::Mode::Garbage, "network"},
        {PlayerService::Mode::Slow, "success 107 [127.0.0.1:9000]"},
    };
    for (Case const& c : cases) {
        // A session opened on a well-behaved run, then the service turns bad.
        StartService();
        VNQuorixLogin login;
        Recorder r;
        LogIn(login, r, "amy", "pw");
        StartService(c.mode);
        VNQuorixLogin next;
        Recorder rn;
        next.RegisterObserver(&rn);
        next.SetUID(login.GetUID());
        next.SendGetLobbyServer();
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (next.IsPending() && std::chrono::steady_clock::now() < deadline) {
            next.Update();
            // The stalled request runs out of the client's time, not of the test's.
            if (c.mode == PlayerService::Mode::Stall && service->Served() == 0)
                g_offset += 100;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(next.IsPending());
        // The restarted service still knows the session; a slow answer arrives whole.
        EXPECT_EQ(rn.Last(), c.expected);
    }
}

} // namespace

namespace {

TEST_F(PlayerServiceRoundTrip, AccountAndProfileRequests)
{
    StartService();
    VNQuorixLogin amyLogin, bobLogin;
    Recorder ra, rb;
    LogIn(bobLogin, rb, "bob", "pw-b");
    LogIn(amyLogin, ra, "amy", "pw-a");
    VNQuorixUser user;
    user.RegisterObserver(&ra);
    user.SetUID(amyLogin.GetUID());

    user.sendGetUserInfo(nullptr, false);
    Finish(user);
    EXPECT_STREQ(user.getUserName(), "amy");
    EXPECT_STREQ(user.getUserId(), amyLogin.GetUID());
    EXPECT_STREQ(user.getEmail(), "p@example.invalid");
    EXPECT_STREQ(user.getCountry(), "FR");
    EXPECT_STREQ(user.getOtherUserName(), "");

    // Another player's information comes after "n" and the name, without the e-mail.
    user.sendGetUserInfo("bob", false);
    Finish(user);
    EXPECT_STREQ(user.getOtherUserName(), "bob");
    EXPECT_STREQ(user.getUserName(), "bob");
    EXPECT_STREQ(user.getUserId(), bobLogin.GetUID());
    EXPECT_STREQ(user.getEmail(), "");

    user.sendGetUserUID("bob", false);
    Finish(user);
    EXPECT_STREQ(user.getLookedUpUserId(), bobLogin.GetUID());

    // Store data travels by POST and comes back by GET.
    user.sendSetUserStoreData("armory", "3,4,5");
    Finish(user);
    EXPECT_EQ(ra.Last(), "success 66 []");
    user.sendGetUserStoreData("armory", nullptr, false);
    Finish(user);
    EXPECT_STREQ(user.getUserData(), "3,4,5");
    user.sendDelUserStoreData("armory");
    Finish(user);
    user.sendGetUserStoreData("armory", nullptr, false);
    Finish(user);
    EXPECT_STREQ(user.getUserData(), "");

    user.sendGetOnlineUserCount();
    Finish(user);
    EXPECT_EQ(user.getOnlineUserCount(), 2);
    EXPECT_EQ(ra.Last(), "success 116 []");

    // A password change: the verify copy must match, then the new password logs in.
    user.sendChangePassword("amy", "pw-a", "new-pw", "other");
    EXPECT_EQ(ra.Last(), "failure 50 -100");
    EXPECT_FALSE(user.IsPending());
    user.sendChangePassword("amy", "pw-a", "new-pw", "new-pw");
    Finish(user);
    EXPECT_EQ(ra.Last(), "success 50 []");
    amyLogin.SendLogin("amy", "pw-a", nullptr, 1, nullptr, "EN", true, nullptr);
    Finish(amyLogin);
    EXPECT_EQ(ra.Last(), "failure 15 41");
    amyLogin.SendLogin("amy", "new-pw", nullptr, 1, nullptr, "EN", true, nullptr);
    Finish(amyLogin);
    EXPECT_EQ(ra.Last(), "success 15 []");
}

} // namespace

namespace {

TEST_F(PlayerServiceRoundTrip, AnHttpsServiceTakesTheLoginOverTlsAndAnUntrustedOneGetsNothing)
{
    ASSERT_TRUE(MakeCertificate(dir / "service.pem", dir / "service.key"));
    ASSERT_TRUE(MakeCertificate(dir / "other.pem", dir / "other.key"));
    StartService(PlayerService::Mode::Normal, true);
    VNQuorixSereverConfig::s_urlMap["QuorixURL"] = "https://127.0.0.1/q.php";
    VNQuorixTlsSocket::SetTrustedCertificates((dir / "service.pem").c_str());
    {
        VNQuorixLogin login;
        Recorder r;
        LogIn(login, r, "amy", "tls-pw");
        EXPECT_TRUE(login.IsLoggedIn());
        VNQuorixMessage message;
        message.RegisterObserver(&r);
        message.SetUID(login.GetUID());
        message.SendGetMySentMessageCount();
        Finish(message);
        EXPECT_EQ(r.Last(), "success 91 [0|]");
    }
    // A certificate the client does not trust: the handshake fails before any request is sent.
    VNQuorixTlsSocket::SetTrustedCertificates((dir / "other.pem").c_str());
    VNQuorixLogin login;
    Recorder r;
    login.RegisterObserver(&r);
    login.SendLogin("amy", "tls-pw", nullptr, 1, nullptr, "EN", true, nullptr);
    Finish(login);
    EXPECT_EQ(r.Last(), "network");
    EXPECT_FALSE(login.IsLoggedIn());

    // An https service elsewhere may take a password; a plain one elsewhere may not.
    VNQuorixSereverConfig::s_urlMap["QuorixURL"] = "https://players.example.invalid/q.php";
    VNQuorixLogin remote;
    EXPECT_TRUE(remote.CanCarrySecrets());
    VNQuorixSereverConfig::s_urlMap["QuorixURL"] = "http://players.example.invalid/q.php";
    VNQuorixLogin plain;
    EXPECT_FALSE(plain.CanCarrySecrets());
}

} // namespace

namespace {

// A player logged in on the service, with the components the tests below use.
struct Player {
    VNQuorixLogin login;
    VNQuorixUserFriend friends;
    VNQuorixUser user;
    servicetest::LeaderboardHost host;
    VNQuorixGravlinLeaderboard board{host};
    Recorder r;
    explicit Player(char const* name)
    {
        PlayerServiceRoundTrip::LogIn(login, r, name, "pw-for-test");
        for (VNQuorixComponent* c : std::initializer_list<VNQuorixComponent*>{&friends, &user, &board}) {
            c->RegisterObserver(&r);
            c->SetUID(login.GetUID());
        }
    }
    std::string Do(VNQuorixWebComponent& c)
    {
        PlayerServiceRoundTrip::Finish(c);
        return r.Last();
    }
};

TEST_F(PlayerServiceRoundTrip, FriendsAreAskedConfirmedListedAndRemoved)
{
    StartService();
    Player amy("amy"), bob("bob"), cat("cat");
    amy.friends.sendAddUserFriend("bob", "hello", false);
    EXPECT_EQ(amy.Do(amy.friends), "success 59 []");
    // Not friends before bob says yes.
    amy.friends.sendGetUserFriendsCount();
    EXPECT_EQ(amy.Do(amy.friends), "success 73 [0|]");
    EXPECT_EQ(amy.friends.GetFriendsCount(), 0);
    bob.friends.sendConfirmUserFriend("amy", true, false);
    EXPECT_EQ(bob.Do(bob.friends), "success 62 []");
    bob.friends.sendConfirmUserFriend("amy", true, false);
    EXPECT_EQ(bob.Do(bob.friends), "failure 62 103");

    amy.friends.sendGetUserFriends(0, 0);
    amy.Do(amy.friends);
    ASSERT_EQ(amy.friends.GetFriendsCount(), 1);
    EXPECT_STREQ(amy.friends.GetName(0), "bob");
    EXPECT_STREQ(amy.friends.GetUserNumber(0), bob.login.GetUID());
    EXPECT_STREQ(amy.friends.GetCountry(0), "FR");
    EXPECT_EQ(amy.friends.GetState(0), 1); // bob is logged in
    EXPECT_EQ(amy.friends.GetName(1), nullptr);

    // A refused request leaves no friend; asking back someone who asked first is a yes.
    cat.friends.sendAddUserFriend("amy", nullptr, false);
    cat.Do(cat.friends);
    amy.friends.sendConfirmUserFriend("cat", false, false);
    EXPECT_EQ(amy.Do(amy.friends), "success 62 []");
    cat.friends.sendAddUserFriend("bob", nullptr, false);
    cat.Do(cat.friends);
    bob.friends.sendAddUserFriend("cat", nullptr, false);
    bob.Do(bob.friends);
    bob.friends.sendGetUserFriendsCount();
    EXPECT_EQ(bob.Do(bob.friends), "success 73 [2|]");

    for (char const* who : {"zed", "amy"}) {
        amy.friends.sendAddUserFriend(who, nullptr, false);
        EXPECT_EQ(amy.Do(amy.friends), "failure 59 102") << who;
    }
    amy.friends.sendDelUserFriend("bob", false);
    EXPECT_EQ(amy.Do(amy.friends), "success 60 []");
    amy.friends.sendDelUserFriend("bob", false);
    EXPECT_EQ(amy.Do(amy.friends), "failure 60 103");
    bob.friends.sendGetUserFriends(0, 0);
    bob.Do(bob.friends);
    ASSERT_EQ(bob.friends.GetFriendsCount(), 1);
    EXPECT_STREQ(bob.friends.GetName(0), "cat");
}

TEST_F(PlayerServiceRoundTrip, LeaderboardWritesAndReadsInOrderAndKeepsThemAcrossARestart)
{
    StartService();
    auto score = [](int point, int kills) {
        VNQuorixGravlinLeaderboard::Entry e;
        e.matchesPlayed = 4;
        e.kills = kills;
        e.deaths = 2;
        e.headshots = 1;
        e.lifetimeExperience = point;
        e.veteranRank = 0;
        e.experience = point / 2;
        return e;
    };
    {
        Player amy("amy"), bob("bob"), cat("cat"), dan("dan");
        for (auto [p, points] : {std::pair<Player*, int>{&amy, 300}, {&bob, 500}, {&cat, 100}}) {
            p->board.customSendScore(score(points, points / 10));
            p->Do(p->board);
            EXPECT_EQ(p->host.scoreUploads, 1);
        }
        amy.board.customSendRankGet(10);
        amy.Do(amy.board);
        ASSERT_TRUE(amy.board.IsRankingReady());
        auto const& top = amy.board.GetEntries();
        ASSERT_EQ(top.size(), 3u);
        EXPECT_EQ(top[0].name, "bob");
        EXPECT_EQ(top[1].name, "amy");
        EXPECT_EQ(top[2].name, "cat");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(top[static_cast<std::size_t>(i)].rank, i + 1);
        EXPECT_EQ(top[0].lifetimeExperience, 500);
        EXPECT_EQ(top[0].kills, 50);
        EXPECT_EQ(top[0].experience, 250);
        EXPECT_EQ(top[0].country, "FR");
        EXPECT_EQ(amy.board.GetOwnEntry().rank, 2);
        EXPECT_EQ(amy.board.GetOwnEntry().lifetimeExperience, 300);
        EXPECT_EQ(amy.board.GetOwnEntry().kills, 30);

        // Around a player near the top: the short list gives way to the top ten.
        cat.board.customSendRankGetAroundPlayer(5);
        cat.Do(cat.board);
        EXPECT_EQ(cat.host.statsRefreshes, 0);
        EXPECT_TRUE(cat.board.IsRankingReady());
        EXPECT_EQ(cat.board.GetEntries().size(), 3u);
        EXPECT_EQ(cat.board.GetOwnEntry().rank, 3);

        // Without a score of its own the player reads the board with an empty own line.
        dan.board.customSendRankGet(2);
        dan.Do(dan.board);
        EXPECT_EQ(dan.board.GetOwnEntry().rank, 0);
        ASSERT_EQ(dan.board.GetEntries().size(), 2u);
        EXPECT_EQ(dan.board.GetEntries()[1].name, "amy");
        dan.board.customSendRankGetAroundPlayer(5);
        dan.Do(dan.board);
        EXPECT_TRUE(dan.board.GetEntries().empty());

        // A new upload replaces the player's line.
        cat.board.customSendScore(score(900, 1));
        cat.Do(cat.board);
    }
    StartService();
    Player amy("amy");
    amy.board.customSendRankGet(10);
    amy.Do(amy.board);
    ASSERT_EQ(amy.board.GetEntries().size(), 3u);
    EXPECT_EQ(amy.board.GetEntries()[0].name, "cat");
    EXPECT_EQ(amy.board.GetOwnEntry().rank, 3);
}

TEST_F(PlayerServiceRoundTrip, TrophiesAreAwardedOnceAndTheNewsFeedReads)
{
    StartService();
    Player amy("amy"), bob("bob");
    int const first[] = {3, 12};
    amy.user.sendAwardTrophy(first, 2);
    EXPECT_EQ(amy.Do(amy.user), "success 85 []");
    int const again[] = {12};
    amy.user.sendAwardTrophy(again, 1);
    EXPECT_EQ(amy.Do(amy.user), "success 85 []");
    bob.user.sendGetUserGameTrophyList(-1, "amy", false);
    EXPECT_EQ(bob.Do(bob.user), "success 87 [n|amy|3,12|]");
    amy.user.sendGetGameTrophyList(-1);
    EXPECT_EQ(amy.Do(amy.user), "success 86 [3,12|]");
    bob.user.sendGetUserGameTrophyList(-1, "nobody", false);
    EXPECT_EQ(bob.Do(bob.user), "failure 87 102");

    amy.user.sendGetPromoRss("1", 2, -1, "en");
    amy.Do(amy.user);
    auto const& channels = amy.user.getPromotionFeed().m_channels;
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].m_title, "News");
    ASSERT_EQ(channels[0].m_items.size(), 1u);
}

} // namespace

namespace {

// The folders the porting layer opens files in, pointed at a test's folder for its life.
struct ScopedAppFolders {
    std::string app, save;
    explicit ScopedAppFolders(std::string const& folder) : app(vnf::m_appPath), save(vnf::m_savePath)
    {
        std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s", folder.c_str());
        std::snprintf(vnf::m_savePath, sizeof vnf::m_savePath, "%s/", folder.c_str());
    }
    ~ScopedAppFolders()
    {
        std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s", app.c_str());
        std::snprintf(vnf::m_savePath, sizeof vnf::m_savePath, "%s", save.c_str());
    }
};

// The game's first request: the configuration, which names this service for the rest.
TEST_F(PlayerServiceRoundTrip, TheConfigurationItAnswersNamesItselfAndIsKept)
{
    StartService();
    dir.Write("oconf.bar", "VGI: 1\n");
    ScopedAppFolders folders(dir.Path());
    VNQuorixSereverConfig::Reset();
    VNQuorixSereverConfig config("1.1.0", 0);
    Recorder r;
    config.RegisterObserver(&r);
    int result = -9;
    ASSERT_EQ(config.SendGetServerConfig(result), 1);
    EXPECT_EQ(result, 0);
    Finish(config);
    EXPECT_EQ(r.Last().rfind("success 1 ", 0), 0u) << r.Last();
    EXPECT_TRUE(VNQuorixSereverConfig::s_isLoadConfig);
    EXPECT_TRUE(VNQuorixSereverConfig::IsComplete());
    EXPECT_STREQ(VNQuorixSereverConfig::GetQuorixURL(), "http://127.0.0.1/q.php");
    // Kept for a run that cannot reach the service.
    EXPECT_NE(vntest::ReadFile(dir / "serverConfig.sav").find("QuorixURL: http://127.0.0.1/q.php"), std::string::npos);
}

} // namespace

namespace {

// One HTTP exchange with the service over a plain socket, with a pause after the connection and
// before the request's bytes from `split` on: the reply's bytes (empty on failure).
std::string ExchangeAfterPause(std::uint16_t port, std::string const& request, std::size_t split, int pauseMs)
{
    namespace net = vnf::net;
    net::SocketHandle s = net::Open(net::Protocol::Tcp);
    net::Address to;
    std::string reply;
    auto sendAll = [&s](std::string const& part) {
        return part.empty() || net::Send(s, part.data(), part.size()) == static_cast<long>(part.size());
    };
    if (s != net::kNoSocket && net::ParseAddress("127.0.0.1", port, to) && net::Connect(s, to) == net::ConnectState::Connected &&
        sendAll(request.substr(0, split))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (sendAll(request.substr(split))) {
            char buffer[4096];
            while (net::Poll(s, net::kReadable, 5000) > 0) {
                long const n = net::Recv(s, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                reply.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    net::Close(s);
    return reply;
}

// The same, the request sent whole at once.
std::string Exchange(std::uint16_t port, std::string const& request)
{
    return ExchangeAfterPause(port, request, request.size(), 0);
}

std::string Post(std::string const& form)
{
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
}

} // namespace

// The game's usage events: a form starting "vgid=" is kept whole and acknowledged with an
// empty 200; a service request is answered as before and not kept.
TEST_F(PlayerServiceRoundTrip, UsageEventPostsAreKeptAndAcknowledged)
{
    StartService();
    EXPECT_TRUE(service->TrackingPosts().empty());
    std::string const form = "vgid=0&udid=&ts=5&events[0][type]=8567&events[0][data][kill_count]=1";
    std::string const reply = Exchange(service->Port(), Post(form));
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("Content-Length: 0\r\n"), std::string::npos) << reply;
    EXPECT_EQ(service->TrackingPosts(), std::vector<std::string>{form});

    std::string const answer = Exchange(service->Port(), Post("b=zz"));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(answer.find("Content-Length: 0\r\n"), std::string::npos) << "a service request has its answer";
    EXPECT_EQ(service->TrackingPosts().size(), 1u);
}

// A loaded game connects and sends its request frames later: a request that begins, or ends,
// seconds after its connection is still answered, not closed unanswered.
TEST_F(PlayerServiceRoundTrip, ARequestArrivingSecondsAfterItsConnectionIsAnswered)
{
    StartService();
    std::string const request = Post("b=zz");
    struct Case {
        char const* name;
        std::size_t split;
    };
    Case const cases[] = {
        {"nothing sent at first", 0},
        {"the header sent at first", request.find("\r\n\r\n") + 4},
    };
    for (Case const& c : cases) {
        std::string const reply = ExchangeAfterPause(service->Port(), request, c.split, 2500);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.name << ": " << reply;
        EXPECT_EQ(reply.find("Content-Length: 0\r\n"), std::string::npos) << c.name << ": " << reply;
    }
}

// The lobby knows a player by the user id his login carries; the service names its account.
TEST_F(PlayerServiceRoundTrip, AnAccountsNameIsFoundByItsUserIdWhileTheServiceServes)
{
    StartService();
    VNQuorixLogin bobLogin, amyLogin;
    Recorder rb, ra;
    LogIn(bobLogin, rb, "bob", "pw-b");
    LogIn(amyLogin, ra, "amy", "pw-a");
    auto const uid = [](VNQuorixLogin const& l) { return std::string(l.GetUID() ? l.GetUID() : ""); };
    std::string const bobId = uid(bobLogin), amyId = uid(amyLogin);
    ASSERT_FALSE(bobId.empty());
    ASSERT_NE(bobId, amyId);
    EXPECT_EQ(service->AccountName(bobId), "bob");
    EXPECT_EQ(service->AccountName(amyId), "amy");
    for (std::string const id : {"", "999999", "-1", "1 OR 1=1", "0x1", "12345678901234567890123"})
        EXPECT_EQ(service->AccountName(id), "") << "'" << id << "'";
}

// Avatars through the game's user component: bob uploads his picture; amy asks for his
// avatar's information (its key and time) and downloads it by the key; a player without a
// picture is answered with an empty key, an unknown key and an empty upload are refused.
TEST_F(PlayerServiceRoundTrip, AnUploadedAvatarIsFoundByNameAndDownloadedByItsKey)
{
    StartService();
    VNQuorixLogin bobLogin, amyLogin;
    Recorder rb, ra;
    LogIn(bobLogin, rb, "bob", "pw-b");
    VNQuorixUser bob;
    bob.RegisterObserver(&rb);
    bob.SetUID(bobLogin.GetUID());
    std::string const picture = "#QUJDREVGR0g=";
    bob.sendUploadUserAvatar(picture.c_str());
    Finish(bob);
    EXPECT_EQ(rb.Last(), "success 71 []");
    bob.sendUploadUserAvatar("");
    EXPECT_EQ(rb.Last(), "failure 71 -100") << "an empty upload is not sent";

    LogIn(amyLogin, ra, "amy", "pw-a");
    VNQuorixUser user;
    user.RegisterObserver(&ra);
    user.SetUID(amyLogin.GetUID());
    user.sendGetUserAvatar("bob", false);
    Finish(user);
    EXPECT_EQ(ra.Last().rfind("success 70 ", 0), 0u) << ra.Last();
    EXPECT_STREQ(user.getOtherUserName(), "bob");
    std::string const key = user.getOtherUserAvatarKey();
    EXPECT_EQ(key, std::string("av") + bobLogin.GetUID());
    EXPECT_STRNE(user.getOtherUserAvatarLastUpdate(), "");
    user.sendDownloadUserAvatar(key.c_str());
    Finish(user);
    EXPECT_EQ(ra.Last().rfind("success 101 ", 0), 0u) << ra.Last();
    EXPECT_STREQ(user.getOtherUserName(), "bob");
    ASSERT_NE(user.getOtherUserAvatarData(), nullptr);
    EXPECT_EQ(std::string(user.getOtherUserAvatarData()), picture);

    // amy has no picture: the key read before is not kept.
    user.sendGetUserAvatar("amy", false);
    Finish(user);
    EXPECT_STREQ(user.getOtherUserName(), "amy");
    EXPECT_STREQ(user.getOtherUserAvatarKey(), "");
    user.sendDownloadUserAvatar("av999");
    Finish(user);
    EXPECT_EQ(ra.Last(), "failure 101 102");
    user.sendDownloadUserAvatar("../x");
    Finish(user);
    EXPECT_EQ(ra.Last(), "failure 101 102");
}
