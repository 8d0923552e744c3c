// The project's store service against the web tools' own clients: discovery names the asset
// service, which serves the catalogue and its hash over TLS to a client that trusts its
// certificate and to no other; bad requests get their error and a silent client does not hold
// the service up. The service runs on loopback ports the system chooses, bounded in time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "WebToolsTest.h"
#include "support/TempDir.h"
#include "vnf/net/Socket.h"
#include "vntools/SampleStore.h"
#include "vntools/StoreService.h"
#include "vnwebtools/Codec.h"
#include "vnwebtools/concord/Orrery.h"
#include "vnwebtools/concord/Skarn.h"
#include "vnwebtools/store/VantacorExchange.h"

namespace {

using namespace std::chrono_literals;
using vnconcord::Orrery;
using vnconcord::Skarn;
using vntools::StoreService;

// The last test gives the store the same four values one by one, as product, game, build and
// platform.
constexpr char const* kClientId = "1:2:3:android";

// Gives the digest in lower case, because the tests compare it character by character with the
// hash the service reports.
std::string Sha256(std::string const& text)
{
    char digest[64];
    vnwt::Codec::GenerateSHA256(text.data(), static_cast<uint32_t>(text.size()), digest);
    // The length is passed because the 64 digits fill the array and leave no room for a
    // terminator.
    std::string hex(digest, 64);
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (char& c : hex)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

vnf::net::SocketHandle Connect(int port)
{
    vnf::net::SocketHandle fd = vnf::net::Open(vnf::net::Protocol::Tcp);
    if (vnf::net::Connect(fd, vnf::net::Address{vnf::net::kLoopbackIp, static_cast<uint16_t>(port)}) !=
        vnf::net::ConnectState::Connected)
        vnf::net::Close(fd);
    return fd;
}

// Sends the bytes and reads until the service closes (at most `limit`).
std::string Exchange(int port, std::string const& bytes, std::chrono::milliseconds limit = 5s)
{
    vnf::net::SocketHandle fd = Connect(port);
    if (fd == vnf::net::kNoSocket)
        return "no connection";
    vnf::net::Send(fd, bytes.data(), bytes.size());
    std::string reply;
    // When the limit passes, whatever has arrived is returned, so a timeout and a close without an
    // answer both give an empty string. A test that must tell them apart also measures the time.
    auto const end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Waits in slices of 50 ms so that the limit is checked even when the service sends
        // nothing.
        if (vnf::net::Poll(fd, vnf::net::kReadable, 50) <= 0)
            continue;
        char buffer[4096];
        long const got = vnf::net::Recv(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    vnf::net::Close(fd);
    return reply;
}

// Holds the settings, a temporary directory and the service. A test adjusts m_settings first, then
// calls StartService, and reaches the service through the ports it reports.
class StoreServiceTest : public vnwt::test::WebToolsTest {
protected:
    void SetUp() override
    {
        WebToolsTest::SetUp();
        // SetUp names the two files but does not create them; the service makes the pair when it
        // first starts.
        m_settings.certificateFile = m_dir / "store-cert.pem";
        m_settings.keyFile = m_dir / "store-key.pem";
        m_settings.catalogue = vntools::sample::SampleStoreCatalogue();
        m_settings.seconds = 60;
        // Milliseconds a client gets to deliver its request. It is kept short because two tests
        // wait for it to run out.
        m_settings.readMs = 400;
    }
    void TearDown() override
    {
        // The service goes first, while its directory and the base fixture are still in place. The
        // exchange is a single shared instance, so it is destroyed here to keep its state out of
        // the next test.
        m_service.reset();
        vnex::VantacorExchange::DestroyInstance();
        WebToolsTest::TearDown();
    }
    // The settings are handed over at construction, so later changes to m_settings do not belong
    // to this run. The service already listens before Start, which is why a failed bind can be
    // reported here. A failed ASSERT leaves only this function, not the test that called it.
    void StartService()
    {
        m_service = std::make_unique<StoreService>(m_settings);
        ASSERT_TRUE(m_service->Listening()) << m_service->Error();
        m_service->Start();
    }
    std::string AssetAddress() const { return "127.0.0.1:" + std::to_string(m_service->AssetPort()); }
    template <class Client>
    static int32_t Poll(Client& client)
    {
        WaitFor([&] { return client.GetState() != vnconcord::SERVICE_RUNNING; });
        return client.GetState();
    }

    // Declared before the service, so it is destroyed after it and the certificate files outlast
    // their user.
    vntest::TempDir m_dir;
    StoreService::Settings m_settings;
    std::unique_ptr<StoreService> m_service;
};

TEST_F(StoreServiceTest, DiscoveryNamesTheAssetServiceOverPlainHttp)
{
    StartService();
    Orrery::CreationSettings settings("asset");
    settings.address = "127.0.0.1:" + std::to_string(m_service->Port());
    Orrery orrery(settings);
    ASSERT_TRUE(orrery.StartDiscoveryRequest(nullptr));
    ASSERT_EQ(Poll(orrery), vnconcord::SERVICE_DONE);
    ASSERT_NE(orrery.GetServiceUrl(), nullptr);
    // Compared whole, so the answer must be just host and port, with no scheme and no line break.
    EXPECT_EQ(std::string(orrery.GetServiceUrl()), AssetAddress());
    // Another service is not known.
    Orrery other(settings);
    // The argument takes the place of the "asset" given in the settings.
    ASSERT_TRUE(other.StartDiscoveryRequest("leaderboard"));
    EXPECT_EQ(Poll(other), vnconcord::SERVICE_FAILED);
}

TEST_F(StoreServiceTest, TheCatalogueAndItsHashGoOverTlsToTheClientThatTrustsTheCertificate)
{
    StartService();
    Skarn::CreationSettings settings(AssetAddress().c_str(), kClientId, vntools::sample::kStoreAssetName);
    // The service's own certificate serves as the client's trust file. It has to be named after
    // StartService, which creates it, is certain to have run before the request.
    settings.caFile = m_settings.certificateFile;
    Skarn skarn(settings);
    ASSERT_TRUE(skarn.StartHashRequest(nullptr));
    ASSERT_EQ(Poll(skarn), vnconcord::SERVICE_DONE);
    ASSERT_NE(skarn.GetHash(), nullptr);
    // The client's hash and the service's are both held against one worked out here from the
    // catalogue text, so the two cannot agree on a wrong value.
    EXPECT_EQ(std::string(skarn.GetHash()), Sha256(m_settings.catalogue));
    EXPECT_EQ(m_service->CatalogueHash(), Sha256(m_settings.catalogue));
    ASSERT_TRUE(skarn.StartDataRequest(nullptr));
    ASSERT_EQ(Poll(skarn), vnconcord::SERVICE_DONE);
    void const* data = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(skarn.GetData(data, size));
    EXPECT_EQ(std::string(static_cast<char const*>(data), size), m_settings.catalogue);
    // Another asset is not there.
    ASSERT_TRUE(skarn.StartDataRequest("Other"));
    EXPECT_EQ(Poll(skarn), vnconcord::SERVICE_FAILED);

    // A client that trusts another certificate (a self-made one of the same kind), or only the
    // system's authorities, gets nothing.
    std::string error;
    // Makes a valid pair that the running service does not use, so a refusal must come from the
    // mismatch and not from a broken file.
    ASSERT_TRUE(StoreService::MakeCertificate(m_dir / "other-cert.pem", m_dir / "other-key.pem", &error)) << error;
    for (std::string const& trust : {m_dir / "other-cert.pem", std::string()}) {
        Skarn::CreationSettings wrong = settings;
        wrong.caFile = trust;
        Skarn stranger(wrong);
        ASSERT_TRUE(stranger.StartHashRequest(nullptr));
        EXPECT_EQ(Poll(stranger), vnconcord::SERVICE_FAILED) << "trusting " << (trust.empty() ? "the system" : trust);
        EXPECT_EQ(stranger.GetHash(), nullptr);
    }
    // Plain HTTP on the TLS port gets no answer.
    EXPECT_EQ(Exchange(m_service->AssetPort(), "GET /assets/1/VM3Store HTTP/1.1\r\n\r\n").find("HTTP/1.1 200"),
              std::string::npos);
}

// Sends raw bytes to the discovery port to reach the parser with input the real clients would not
// produce, then asks AnswerAsset directly for the asset service's answers, without a connection.
TEST_F(StoreServiceTest, BadRequestsGetTheirErrors)
{
    StartService();
    // what labels a failure message, and status is the expected start of the reply. Where it ends
    // after the code and a space, the reason text is left open.
    struct Case {
        char const* what;
        std::string request;
        char const* status;
    };
    // The last request has no blank line at its end, so its 431 has to come from the size of the
    // header and not from a finished request.
    std::vector<Case> const cases = {
        {"discovery", "GET /locate/asset HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK"},
        {"another service", "GET /locate/lobby HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"a POST", "POST /locate/asset HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 "},
        {"no request line", "hello\r\n\r\n", "HTTP/1.1 400 "},
        {"no version", "GET /locate/asset\r\n\r\n", "HTTP/1.1 400 "},
        {"a relative target", "GET locate/asset HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
        {"an endless header", "GET /locate/asset HTTP/1.1\r\nX: " + std::string(9000, 'a'), "HTTP/1.1 431 "},
    };
    for (Case const& c : cases) {
        std::string const reply = Exchange(m_service->Port(), c.request);
        // rfind with position 0 can match only at the start, so a result of 0 means the reply
        // begins with the status.
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << c.what << ": " << reply.substr(0, 80);
    }
    // A request that never ends is dropped unanswered once its time is up.
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(m_service->Port(), "GET /locate/asset HTTP/1.1\r\n", 5s), "");
    // Exchange would also return an empty string after its own 5 s, so finishing within 3 s shows
    // that the service closed the connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    // The asset service's own answers.
    struct Asset {
        char const* method;
        std::string target;
        int status;
    };
    // An empty client id gives 404, while "1:2" is enough to get past the id and fail on the asset
    // name. The literal is split after \x01 because "\x01b" would be read as the single character
    // 0x1b.
    std::vector<Asset> const assets = {
        {"GET", "/assets/1:2:3:android/VM3Store", 200},  {"GET", "/assets/1:2:3:android/VM3Store/hash", 200},
        {"GET", "/assets//VM3Store", 404},                {"GET", "/assets/1:2/Other", 404},
        {"GET", "/assets/1:2/VM3Store/hash/more", 404},   {"GET", "/assets/a\x01" "b/VM3Store", 400},
        {"GET", "/locate/asset", 404},                    {"PUT", "/assets/1:2/VM3Store", 405},
    };
    for (Asset const& a : assets)
        EXPECT_EQ(m_service->AnswerAsset(a.method, a.target).status, a.status) << a.method << " " << a.target;
    EXPECT_EQ(m_service->AnswerAsset("GET", "/assets/x/VM3Store").type, "application/json");
}

// With 2 workers and 6 silent clients, each dropped after 400 ms, the queue ahead of the real
// request clears in about 3 rounds, or 1.2 s, well within the 5 s allowed.
TEST_F(StoreServiceTest, SilentClientsDoNotHoldUpTheOthers)
{
    // Set before StartService, which passes the settings on.
    m_settings.workers = 2;
    StartService();
    // Every worker busy with a client that says nothing, and more waiting behind them.
    std::vector<vnf::net::SocketHandle> silent;
    for (int i = 0; i < 6; ++i)
        silent.push_back(Connect(m_service->Port()));
    auto const start = std::chrono::steady_clock::now();
    // The request carries no Host header and is still expected to succeed. The limit of 10 s lies
    // above the 5 s checked below, so a slow answer is reported as slow and not as missing.
    std::string const reply = Exchange(m_service->Port(), "GET /locate/asset HTTP/1.1\r\n\r\n", 10s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    for (vnf::net::SocketHandle fd : silent)
        vnf::net::Close(fd);
}

TEST_F(StoreServiceTest, ItsCertificateIsMadeOnceAndItListensOnLoopbackOnly)
{
    StartService();
    std::string const certificate = vntest::ReadFile(m_settings.certificateFile);
    EXPECT_NE(certificate.find("BEGIN CERTIFICATE"), std::string::npos);
    // Ends the first service before the next is built; otherwise the new one would be constructed
    // while the old one still ran.
    m_service.reset();
    StartService();
    EXPECT_EQ(vntest::ReadFile(m_settings.certificateFile), certificate) << "kept for the next run";
    m_service.reset();

    StoreService::Settings wide = m_settings;
    // An address that covers every interface must be refused at construction, with a message that
    // mentions loopback.
    wide.bindAddress = "0.0.0.0";
    StoreService everywhere(wide);
    EXPECT_FALSE(everywhere.Listening());
    EXPECT_NE(everywhere.Error().find("loopback"), std::string::npos) << everywhere.Error();

    StoreService::Settings halfway = m_settings;
    // The certificate exists by now but this key does not. The service must report the missing
    // file by name, not make a new pair in place of a certificate that clients already trust.
    halfway.keyFile = m_dir / "missing-key.pem";
    StoreService withoutKey(halfway);
    EXPECT_FALSE(withoutKey.Listening());
    EXPECT_NE(withoutKey.Error().find("missing-key.pem"), std::string::npos) << withoutKey.Error();
}

// Runs the whole chain through the exchange: plain HTTP discovery leads to the asset service,
// whose catalogue is downloaded, saved and later checked by hash. Nothing is saved at first, so
// the first refresh has to be remote.
TEST_F(StoreServiceTest, TheStoreDownloadsTheCatalogueThenVerifiesItsCopyAndRefusesAStranger)
{
    StartService();
    char key[64];
    vnwt::Codec::GenerateBase64CustomKey(key, 0x1234u, 0x5678u);
    vnex::VantacorExchange::CreationSettings settings;
    settings.orreryUrl = "127.0.0.1:" + std::to_string(m_service->Port());
    settings.assetName = vntools::sample::kStoreAssetName;
    settings.savedCatalogPath = m_dir / "saved.obfs";
    // The shipped copy holds a single product with an id of its own, so the fallback at the end
    // can be recognised by its content.
    settings.shippedCatalogPath = m_dir.Write("shipped.json", R"([{"id":"s","output":{"id":"shipped"}}])");
    // Takes all 64 bytes by length, without looking for a terminator.
    settings.savedCatalogKey.assign(key, 64);
    settings.productId = "1";
    settings.gameIdentifier = "2";
    settings.buildId = "3";
    settings.platformId = "android";
    settings.caFile = m_settings.certificateFile;
    // Starts a refresh, calls Update on each pass until the exchange is no longer refreshing, and
    // returns where the products came from. It uses EXPECT because ASSERT needs a function that
    // returns void.
    auto refresh = [](vnex::VantacorExchange* exchange) {
        EXPECT_TRUE(exchange->RefreshProductList());
        WaitFor([&] {
            exchange->Update();
            return exchange->GetState() != vnex::VES_REFRESHING;
        });
        return exchange->GetDataSource();
    };
    vnex::VantacorExchange* exchange = vnex::VantacorExchange::GetInstance();
    ASSERT_TRUE(exchange->Initialize(settings));
    EXPECT_EQ(refresh(exchange), vnex::DATA_SOURCE_REMOTE);
    EXPECT_EQ(exchange->GetProductCount(), vntools::sample::SampleStoreOffers().size());
    // The second refresh finds the copy saved by the first, so a matching hash is enough to use
    // it.
    EXPECT_EQ(refresh(exchange), vnex::DATA_SOURCE_SAVED_VERIFIED) << "the saved copy matches the service's hash";
    EXPECT_EQ(exchange->GetProductCount(), vntools::sample::SampleStoreOffers().size());
    // The pointer must not be used after this until GetInstance is called again below. A new
    // instance also starts without the products already loaded.
    vnex::VantacorExchange::DestroyInstance();

    // Trusting another certificate, the store falls back to what it has: the shipped copy.
    std::remove(settings.savedCatalogPath.c_str());
    std::string error;
    ASSERT_TRUE(StoreService::MakeCertificate(m_dir / "other-cert.pem", m_dir / "other-key.pem", &error)) << error;
    settings.caFile = m_dir / "other-cert.pem";
    // Calls the base version by name, so the base set-up is repeated while this fixture's settings
    // and running service stay as they are.
    WebToolsTest::SetUp();
    exchange = vnex::VantacorExchange::GetInstance();
    ASSERT_TRUE(exchange->Initialize(settings));
    // Discovery still works over plain HTTP, but the TLS connection is refused and the saved copy
    // has been removed, which leaves the shipped one.
    EXPECT_EQ(refresh(exchange), vnex::DATA_SOURCE_SHIPPED);
    // An ASSERT, so that GetProduct(0) is not reached when the list is empty.
    ASSERT_EQ(exchange->GetProductCount(), 1u);
    EXPECT_EQ(exchange->GetProduct(0)->GetId(), "shipped");
}

} // namespace
