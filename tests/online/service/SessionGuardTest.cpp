// The player service against clients of their own on 127.0.0.1: a request naming a user is
// refused unless it carries that user's session (what a stranger tries with a known user id),
// repeated wrong passwords lock the account and the address for a while, and a restarted
// service binds its port at once and still knows the sessions.
#include "online/service/VNQuorixLogin.h"
#include "online/service/VNQuorixMessage.h"
#include "ServiceTestKit.h"
#include "support/PeerProcess.h"
#include "support/TempDir.h"
#include "vnf/net/Socket.h"
#include "vntools/PlayerService.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace online;

namespace {

using servicetest::AskRaw;
using servicetest::Recorder;
using servicetest::ReplyValue;
using vntools::PlayerService;

// Any request text of the user's, sent by the online library (which adds the user's session).
struct AnyRequest : VNQuorixWebComponent {
    AnyRequest()
    {
        LoadConfig();
        CreateHttp();
    }
    int Send(std::string const& text) { return SendByGet(text.c_str()); }
};

std::string Replace(std::string text, std::string const& what, std::string const& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

struct SessionGuard : ::testing::Test {
    vntest::TempDir dir;
    std::unique_ptr<PlayerService> service;

    void SetUp() override { servicetest::UseLoopbackService(); }
    void TearDown() override
    {
        service.reset();
        VNQuorixHttp::SetServicePort(80);
        VNQuorixSereverConfig::Reset();
    }
    void Start(uint16_t port = 0, int lockoutMs = 60000, int maxPerAddress = 600)
    {
        service.reset();
        PlayerService::Settings settings;
        settings.databasePath = dir / "players.db";
        settings.port = port;
        settings.seconds = 120;
        settings.lockoutMs = lockoutMs;
        settings.maxPerAddress = maxPerAddress;
        service = std::make_unique<PlayerService>(settings);
        ASSERT_TRUE(service->Listening());
        service->Start();
        VNQuorixHttp::SetServicePort(service->Port());
    }
    std::string Ask(std::string const& text) { return AskRaw(service->Port(), text); }
    // Registers a player and logs in, both without the online library; answers the session id.
    std::string RawLogin(std::string const& name, std::string const& password, std::string* uid = nullptr)
    {
        Ask("f|11|i|42|u|" + name + "|p|" + password + "|e|x@example.invalid|c|FR|ef|0|o|0|");
        std::string const reply = Ask("f|15|i|42|u|" + name + "|p|" + password + "|");
        if (uid)
            *uid = ReplyValue(reply, "u");
        return ReplyValue(reply, "sid");
    }
    // Registers a player and logs in through the online library, which keeps the session.
    static bool LibraryLogin(VNQuorixLogin& login, Recorder& r, char const* name)
    {
        login.RegisterObserver(&r);
        login.sendRegister(name, "pw", "p@example.invalid", "FR", false, nullptr, false, nullptr, true);
        servicetest::FinishRequest(login);
        login.SendLogin(name, "pw", nullptr, 1, nullptr, "EN", true, nullptr);
        servicetest::FinishRequest(login);
        return r.Last() == "success 15 []";
    }
};

TEST_F(SessionGuard, AUserIdWithoutItsSessionIsRefusedAndTheOwnerIsServed)
{
    Start();
    // Amy plays through the online library; Bob writes to her; Mallory knows Amy's user id.
    VNQuorixLogin amyLogin;
    Recorder ra;
    ASSERT_TRUE(LibraryLogin(amyLogin, ra, "amy"));
    std::string const amy = amyLogin.GetUID();
    std::string bob;
    std::string const bobSid = RawLogin("bob", "pw-bob", &bob);
    std::string const mallorySid = RawLogin("mallory", "pw-mallory");
    ASSERT_EQ(bobSid.size(), 32u);
    ASSERT_EQ(mallorySid.size(), 32u);
    ASSERT_EQ(Ask("f|77|i|42|u|" + bob + "|n|amy|t|2|l|Hi|o|Secret plans|sid|" + bobSid + "|"), "f|77|r|s|");

    VNQuorixMessage inbox;
    inbox.SetUID(amy.c_str());
    inbox.RegisterObserver(&ra);
    inbox.SendGetMessageHeader(-1, 0, 0, 10);
    servicetest::FinishRequest(inbox);
    ASSERT_EQ(inbox.getMsgListCount(), 1);
    std::string const message = std::to_string(inbox.getMsgID(0));

    // What knowing a user id allowed: {u} is Amy's id, {m} her message.
    struct Case {
        char const* what;
        char const* text;
    };
    Case const cases[] = {
        {"read her message list", "f|75|i|42|u|{u}|a|0|c|10|"},
        {"read her message", "f|76|i|42|u|{u}|m|{m}|"},
        {"read her e-mail", "f|81|i|42|u|{u}|"},
        {"overwrite her profile part", "g|114|i|42|u|{u}|k|pfil|v|AAAA|"},
        {"overwrite her user data", "f|66|i|42|u|{u}|k|note|d|owned|"},
        {"post a score as her", "g|101|i|42|u|{u}|mp|1|kill|1|death|0|hs|0|point|999999|vr|0|exp|0|"},
        {"send a message as her", "f|77|i|42|u|{u}|n|bob|t|2|l|x|o|forged|"},
        {"delete her message", "f|78|i|42|u|{u}|m|{m}|"},
        {"log her out", "f|17|i|42|u|{u}|"},
    };
    std::string const sessions[] = {"", "sid||", "sid|" + mallorySid + "|", "sid|" + bobSid + "|",
                                    "sid|" + std::string(32, '0') + "|", "sid|" + mallorySid + "0|"};
    for (Case const& c : cases) {
        std::string const text = Replace(Replace(c.text, "{u}", amy), "{m}", message);
        std::string const head = text.substr(0, text.find('|', 2) + 1);
        for (std::string const& sid : sessions)
            EXPECT_EQ(Ask(text + sid), head + "r|e|101|") << c.what << " with [" << sid.substr(0, 6) << "]";
    }
    // Nothing reached Bob in her name.
    EXPECT_NE(Ask("f|74|i|42|u|" + bob + "|sid|" + bobSid + "|").find("|2^0^0^0|"), std::string::npos);

    // Amy, through the online library, does all of it.
    AnyRequest own;
    own.SetUID(amy.c_str());
    Recorder ro;
    own.RegisterObserver(&ro);
    for (Case const& c : cases) {
        own.Send(Replace(Replace(c.text, "{u}", amy), "{m}", message));
        servicetest::FinishRequest(own);
        EXPECT_EQ(ro.Last().rfind("success", 0), 0u) << c.what << ": " << ro.Last();
    }
    // After her logout her session opens nothing any more.
    own.Send("f|81|i|42|u|" + amy + "|");
    servicetest::FinishRequest(own);
    EXPECT_EQ(ro.Last(), "failure 81 101");
}

TEST_F(SessionGuard, RepeatedWrongPasswordsLockTheAccountAndTheAddressForAWhile)
{
    Start(0, 400);
    std::string const amySid = RawLogin("amy", "right");
    ASSERT_FALSE(amySid.empty());
    auto login = [this](std::string const& name, std::string const& password) {
        return Ask("f|15|i|42|u|" + name + "|p|" + password + "|");
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login("amy", "guess" + std::to_string(i)), "f|15|r|e|41|");
    // Locked: even the right password is refused, and a second failure run locks longer.
    EXPECT_EQ(login("amy", "right"), "f|15|r|e|41|");
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_NE(ReplyValue(login("amy", "right"), "sid"), "");

    // Guessing across many names from one address locks the address: a sound account too.
    RawLogin("bob", "bob-pw");
    for (int i = 0; i < 20; ++i)
        login("user" + std::to_string(i), "guess");
    EXPECT_EQ(login("bob", "bob-pw"), "f|15|r|e|41|");
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_NE(ReplyValue(login("bob", "bob-pw"), "sid"), "");
}

TEST_F(SessionGuard, ARestartedServiceTakesItsPortAtOnceAndKeepsTheSessions)
{
    Start();
    std::string uid;
    std::string const sid = RawLogin("amy", "pw", &uid);
    ASSERT_FALSE(sid.empty());
    // Connections the service closed first leave its port waiting for a while.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Ask("f|116|i|42|u|" + uid + "|"), "f|116|r|s|1|");
    uint16_t const port = service->Port();
    service.reset();
    Start(port);
    EXPECT_EQ(service->Port(), port);
    EXPECT_EQ(Ask("f|16|i|42|u|" + uid + "|sid|" + sid + "|").rfind("f|16|r|s|x|", 0), 0u);
    EXPECT_EQ(Ask("f|116|i|42|u|" + uid + "|"), "f|116|r|s|1|");
    // Only a digest of the session is on disk.
    service.reset();
    EXPECT_EQ(vntest::ReadFile(dir / "players.db").find(sid), std::string::npos);
}

TEST_F(SessionGuard, AWriteSentAgainAfterATimeOutIsStoredOnce)
{
    Start();
    VNQuorixLogin amyLogin;
    Recorder ra;
    ASSERT_TRUE(LibraryLogin(amyLogin, ra, "amy"));
    std::string bob;
    std::string const bobSid = RawLogin("bob", "pw-bob", &bob);

    AnyRequest own;
    own.SetUID(amyLogin.GetUID());
    Recorder ro;
    own.RegisterObserver(&ro);
    std::string const text = "f|77|i|42|u|" + std::string(amyLogin.GetUID()) + "|n|bob|t|2|l|once|o|x|";
    // The service stores the write, but its answer is given up on before it is read.
    int const served = service->Served();
    own.Send(text);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (service->Served() == served && std::chrono::steady_clock::now() < deadline) {
        own.GetHttp()->UpdateRequest();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(service->Served(), served);
    own.Cancel();
    own.Send(text);
    servicetest::FinishRequest(own);
    EXPECT_EQ(ro.Last(), "success 77 []");
    auto count = [&] { return ReplyValue(Ask("f|75|i|42|u|" + bob + "|a|0|c|10|sid|" + bobSid + "|"), "x"); };
    EXPECT_EQ(count(), "1");
    // Once answered, the same text is a new write.
    own.Send(text);
    servicetest::FinishRequest(own);
    EXPECT_EQ(count(), "2");
}

// A connection to the service that sends only what it is given, then waits.
struct Lingering {
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Tcp);
    Lingering(uint16_t port, std::string const& bytes)
    {
        if (vnf::net::Connect(fd, vnf::net::Address{vnf::net::kLoopbackIp, port}) == vnf::net::ConnectState::Connected &&
            !bytes.empty())
            vnf::net::Send(fd, bytes.data(), bytes.size());
    }
    ~Lingering() { vnf::net::Close(fd); }
};

TEST_F(SessionGuard, SlowAndIdleClientsDoNotHoldUpOthers)
{
    Start();
    std::vector<std::unique_ptr<Lingering>> slow;
    for (int i = 0; i < 3; ++i)
        slow.push_back(std::make_unique<Lingering>(service->Port(), ""));
    for (int i = 0; i < 3; ++i)
        slow.push_back(std::make_unique<Lingering>(service->Port(), "GET /q.php?b=abc HTTP/1.1\r\nHost: 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask("f|116|i|42|u|1|"), "f|116|r|s|0|");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(SessionGuard, AnAddressPastItsShareOfConnectionsIsTurnedAway)
{
    Start(0, 60000, 3);
    std::vector<std::unique_ptr<Lingering>> slow;
    for (int i = 0; i < 3; ++i)
        slow.push_back(std::make_unique<Lingering>(service->Port(), ""));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Ask("f|116|i|42|u|1|"), "");
    slow.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Ask("f|116|i|42|u|1|"), "f|116|r|s|0|");
}

constexpr char kPeerDatabase[] = "VN_PLAYER_SERVICE_PEER_DB";

// The service in a process of its own, so that it can be killed; answers its port (0 when it
// did not come up).
uint16_t StartPeer(std::unique_ptr<vntest::RunningProgram>& peer, std::string const& database)
{
    vntest::ProcessOptions options;
    options.set[kPeerDatabase] = database;
    peer = vntest::StartPeer("PlayerServicePeer.Run", options);
    if (!peer->Started() || !peer->WaitForOutput(" ready", std::chrono::seconds(30)))
        return 0;
    std::string const& out = peer->Output();
    std::size_t const at = out.find("PEER port ");
    return at == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(out.c_str() + at + 10));
}

TEST_F(SessionGuard, AKilledServiceKeepsEveryAcknowledgedWriteOnce)
{
    std::string const database = dir / "players.db";
    std::unique_ptr<vntest::RunningProgram> peer;
    uint16_t port = StartPeer(peer, database);
    ASSERT_NE(port, 0) << peer->Output();
    auto login = [&port](std::string const& name, std::string* uid) {
        AskRaw(port, "f|11|i|42|u|" + name + "|p|pw|e|x@example.invalid|c|FR|ef|0|o|0|");
        std::string const reply = AskRaw(port, "f|15|i|42|u|" + name + "|p|pw|");
        *uid = ReplyValue(reply, "u");
        return ReplyValue(reply, "sid");
    };
    std::string amy, bob;
    std::string const amySid = login("amy", &amy);
    std::string const bobSid = login("bob", &bob);
    ASSERT_FALSE(amySid.empty());
    auto write = [&](int i) {
        return AskRaw(port, "f|77|i|42|u|" + amy + "|n|bob|t|2|l|w" + std::to_string(i) + "|o|x|sid|" + amySid +
                                "|rid|r" + std::to_string(i) + "|");
    };

    // Writes go on until the service is killed under them: after 400 ms and a few acknowledged
    // writes, however long a loaded machine takes to serve them.
    std::atomic<int> acks{0};
    std::thread killer([&peer, &acks] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (acks.load() < 10 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        peer->Signal(SIGKILL);
    });
    std::vector<bool> acknowledged;
    for (int i = 0; i < 5000; ++i) {
        std::string const reply = write(i);
        acknowledged.push_back(reply == "f|77|r|s|");
        if (acknowledged.back())
            acks.fetch_add(1);
        if (reply.empty())
            break;
    }
    killer.join();
    peer->Wait(std::chrono::seconds(10));
    int const written = static_cast<int>(acknowledged.size());
    ASSERT_GT(written, 5);
    ASSERT_FALSE(acknowledged.back());

    // Restarted on the same file: every write sent again with its request id, as a client does
    // after a time-out, is answered as stored and stored once.
    port = StartPeer(peer, database);
    ASSERT_NE(port, 0) << peer->Output();
    for (int i = 0; i < written; ++i)
        ASSERT_EQ(write(i), "f|77|r|s|") << i;
    std::map<std::string, int> stored;
    for (int offset = 0;; offset += 100) {
        std::string const page = AskRaw(port, "f|75|i|42|u|" + bob + "|a|" + std::to_string(offset) + "|c|100|sid|" +
                                                  bobSid + "|");
        int const count = std::atoi(ReplyValue(page, "x").c_str());
        // Each header: id^type^title^...|
        std::size_t const headers = page.find("|y|");
        for (std::size_t at = headers == std::string::npos ? page.size() : headers + 3; at < page.size();) {
            std::size_t const end = std::min(page.find('|', at), page.size());
            std::string const header = page.substr(at, end - at);
            std::size_t const title = header.find('^', header.find('^') + 1);
            if (title != std::string::npos)
                ++stored[header.substr(title + 1, header.find('^', title + 1) - title - 1)];
            at = end + 1;
        }
        if (count < 100)
            break;
    }
    EXPECT_EQ(static_cast<int>(stored.size()), written);
    for (int i = 0; i < written; ++i)
        EXPECT_EQ(stored["w" + std::to_string(i)], 1) << i << (acknowledged[static_cast<std::size_t>(i)] ? " acknowledged" : "");
    peer->Signal(SIGKILL);
    peer->Wait(std::chrono::seconds(10));
}

} // namespace

// The service for the test above, in a process of its own: run only when that test starts it.
TEST(PlayerServicePeer, Run)
{
    char const* database = std::getenv(kPeerDatabase);
    if (!database)
        GTEST_SKIP() << "started by AKilledServiceKeepsEveryAcknowledgedWriteOnce";
    PlayerService::Settings settings;
    settings.databasePath = database;
    settings.seconds = 30;
    PlayerService service(settings);
    ASSERT_TRUE(service.Listening());
    std::printf("PEER port %u ready\n", service.Port());
    std::fflush(stdout);
    service.Run();
}
