/*
 * Runs the store exchange against loopback servers that play the discovery and asset services, and
 * checks where its products end up coming from. A test fills in settings, initialises the
 * singleton, starts a refresh and calls Update until the state leaves VES_REFRESHING. The refresh
 * tests cover a fresh download, a saved copy confirmed by its hash, a saved copy used after a bad
 * download, and the shipped copy as last resort. The purchase test steps a transaction by single
 * Update calls, with a callback steered through globals. The fixture destroys the singleton after
 * each test, so no state carries over.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "LoopbackHttpServer.h"
#include "TestCertificates.h"
#include "WebToolsTest.h"
#include "support/TempDir.h"
#include "vnwebtools/Codec.h"
#include "vnwebtools/store/VantacorExchange.h"

namespace vnex {
namespace {

using vnwt::test::HttpReply;
using vnwt::test::HttpRequestSeen;
using vnwt::test::LoopbackHttpServer;
using vnwt::test::MakeReply;

// The offer for com.game.1.2 comes before the one for com.game.1.1, so a list in text order
// differs from one in id order. The server sends these bytes and the saved copy must decode to
// exactly the same ones, line breaks included.
char const* const kCatalogue = R"([
 {"id":"o1","quantity":3,"input":{"items":[{"id":"credits","amount":100}]},
  "output":{"id":"com.game.1.2","name":"Rifle","items":[{"id":"rifle"}]}},
 {"id":"o2","output":{"id":"com.game.1.1","name":"Pistol"}}
])";

std::string Sha256(std::string const& text)
{
    // Filled to the last character with no room for a terminator, so the string is built with an
    // explicit length.
    char digest[64];
    vnwt::Codec::GenerateSHA256(text.data(), static_cast<uint32_t>(text.size()), digest);
    return std::string(digest, 64);
}

std::string Lower(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class VantacorExchangeTest : public vnwt::test::WebToolsTest {
protected:
    void SetUp() override
    {
        WebToolsTest::SetUp();
        vnwt::Codec::GenerateBase64CustomKey(m_key, 0x1234u, 0x5678u);
        m_authority = vnwt::test::MakeAuthority("Store test authority");
        m_certificate = vnwt::test::MakeServerCertificate(m_authority, "IP:127.0.0.1");
    }

    void TearDown() override
    {
        // The exchange goes first: the base TearDown counts the connections and requests still
        // held, and a living exchange could still own some.
        VantacorExchange::DestroyInstance();
        WebToolsTest::TearDown();
    }

    // Each call writes the shipped catalogue and the authority's certificate, but only names
    // saved.obfs. A test therefore starts without a saved copy unless it writes one. The shipped
    // catalogue holds a single product called "shipped", which makes that source easy to
    // recognise.
    VantacorExchange::CreationSettings Settings(std::string const& discovery)
    {
        VantacorExchange::CreationSettings settings;
        settings.orreryUrl = discovery;
        settings.assetName = "catalog";
        settings.savedCatalogPath = m_dir / "saved.obfs";
        settings.shippedCatalogPath = m_dir.Write("shipped.json", R"([{"id":"s","output":{"id":"shipped"}}])");
        // The key is 64 characters without a terminator, so its length has to be given.
        settings.savedCatalogKey.assign(m_key, 64);
        settings.productId = "pid";
        settings.gameIdentifier = "41386";
        settings.buildId = "7";
        settings.platformId = "android";
        settings.caFile = m_dir.Write("ca.pem", m_authority.certificate);
        return settings;
    }

    // Runs Update until the refresh or purchase ends (bounded by a generous time).
    static void RunUntilSettled(VantacorExchange* exchange)
    {
        // WaitFor's result is dropped; if 30 seconds pass, the state is still VES_REFRESHING and
        // the caller's own checks have to show it.
        WaitFor([&] {
            exchange->Update();
            return exchange->GetState() != VES_REFRESHING;
        });
    }

    vntest::TempDir m_dir;
    char m_key[64];
    vnwt::test::Pem m_authority;
    vnwt::test::Pem m_certificate;
};

// A failed Initialize is final for the instance: it leaves VES_ERROR, refuses a refresh, and turns
// down even the complete settings tried last.
TEST_F(VantacorExchangeTest, InitializeOnceAndNeedsBothPaths)
{
    VantacorExchange* exchange = VantacorExchange::GetInstance();
    EXPECT_EQ(exchange->GetState(), VES_NOT_INITIALIZED);
    auto settings = Settings("");
    settings.shippedCatalogPath.clear();
    EXPECT_FALSE(exchange->Initialize(settings));
    EXPECT_EQ(exchange->GetState(), VES_ERROR);
    EXPECT_FALSE(exchange->RefreshProductList());
    EXPECT_FALSE(exchange->Initialize(Settings("")));
}

TEST_F(VantacorExchangeTest, RefreshDownloadsThenVerifiesSavedCopy)
{
    std::atomic<int> dataRequests{0};
    LoopbackHttpServer asset([&](HttpRequestSeen const& seen) {
        // The path joins product, game, build and platform with colons, here pid, 41386, 7 and
        // android, followed by the asset name. The hash is sent in lower case to show that letter
        // case does not count in the comparison.
        if (seen.target == "/assets/pid:41386:7:android/catalog/hash")
            return HttpReply{MakeReply(200, "OK", Lower(Sha256(kCatalogue)))};
        if (seen.target == "/assets/pid:41386:7:android/catalog") {
            ++dataRequests;
            return HttpReply{MakeReply(200, "OK", kCatalogue)};
        }
        return HttpReply{MakeReply(404, "Not Found", "")};
    }, m_certificate.certificate, m_certificate.key);
    // The discovery reply is a plain host:port holding the asset server's port, so the asset
    // server has to be running first.
    std::string assetAddress = "127.0.0.1:" + std::to_string(asset.GetPort());
    LoopbackHttpServer discovery([&](HttpRequestSeen const& seen) {
        return HttpReply{seen.target == "/locate/asset" ? MakeReply(200, "OK", assetAddress)
                                                        : MakeReply(404, "Not Found", "")};
    });

    VantacorExchange* exchange = VantacorExchange::GetInstance();
    ASSERT_TRUE(exchange->Initialize(Settings("127.0.0.1:" + std::to_string(discovery.GetPort()))));
    ASSERT_TRUE(exchange->RefreshProductList());
    EXPECT_FALSE(exchange->RefreshProductList()) << "not while refreshing";
    RunUntilSettled(exchange);
    ASSERT_EQ(exchange->GetState(), VES_IDLE);
    EXPECT_EQ(exchange->GetDataSource(), DATA_SOURCE_REMOTE);
    EXPECT_EQ(dataRequests.load(), 1);
    ASSERT_EQ(exchange->GetProductCount(), 2u);
    EXPECT_EQ(exchange->GetProduct(0)->GetId(), "com.game.1.1") << "products in id order";
    // Two products use indices 0 and 1; index 2 is the first past the end and gives null.
    EXPECT_EQ(exchange->GetProduct(2), nullptr);
    ProductsIteratorToken token;
    exchange->InitProductIteratorToken(token);
    EXPECT_EQ(exchange->GetNextProduct(token)->GetId(), "com.game.1.1");
    EXPECT_EQ(exchange->GetNextProduct(token)->GetId(), "com.game.1.2");
    EXPECT_EQ(exchange->GetNextProduct(token), nullptr);
    EXPECT_EQ(exchange->GetNextProduct(token), nullptr) << "stays at the end";

    // The saved copy is the keyed text of the catalogue.
    std::string stored = vntest::ReadFile(exchange->GetSettings().savedCatalogPath);
    // No piece of a product id may be readable in the stored file.
    EXPECT_EQ(stored.find("com.game"), std::string::npos);
    std::string plain;
    ASSERT_TRUE(DecodeCatalogueCopy(stored, std::string(m_key, 64), plain));
    EXPECT_EQ(plain, kCatalogue);

    // Again: the address found is kept, the hash matches in another letter case, no download.
    ASSERT_TRUE(exchange->RefreshProductList());
    RunUntilSettled(exchange);
    EXPECT_EQ(exchange->GetDataSource(), DATA_SOURCE_SAVED_VERIFIED);
    // Still one: the second refresh asked for the hash but not for the catalogue itself.
    EXPECT_EQ(dataRequests.load(), 1);
    EXPECT_EQ(discovery.GetRequests().size(), 1u);
    EXPECT_EQ(exchange->GetProductCount(), 2u);
}

TEST_F(VantacorExchangeTest, BadDownloadKeepsTheSavedCopy)
{
    LoopbackHttpServer asset([&](HttpRequestSeen const& seen) {
        // The size check comes first because the subtraction would wrap round for a shorter
        // target. The 64 letters A match neither the saved copy nor the broken reply, so the
        // exchange has to attempt a download.
        if (seen.target.size() > 5 && seen.target.substr(seen.target.size() - 5) == "/hash")
            return HttpReply{MakeReply(200, "OK", std::string(64, 'A'))};
        return HttpReply{MakeReply(200, "OK", "[{\"id\": broken")};
    }, m_certificate.certificate, m_certificate.key);
    auto settings = Settings("");
    // With orreryUrl empty, this address leads straight to the asset server and no discovery
    // server is needed.
    settings.skarnUrl = "127.0.0.1:" + std::to_string(asset.GetPort());
    std::string good = EncodeCatalogueCopy(kCatalogue, settings.savedCatalogKey);
    m_dir.Write("saved.obfs", good);
    VantacorExchange* exchange = VantacorExchange::GetInstance();
    ASSERT_TRUE(exchange->Initialize(settings));
    ASSERT_TRUE(exchange->RefreshProductList());
    RunUntilSettled(exchange);
    EXPECT_EQ(exchange->GetState(), VES_IDLE);
    // Plain SAVED and not SAVED_VERIFIED, since the hash from the server did not match this copy.
    EXPECT_EQ(exchange->GetDataSource(), DATA_SOURCE_SAVED);
    EXPECT_EQ(vntest::ReadFile(settings.savedCatalogPath), good) << "the last good copy survives";
    // Two products confirm the saved catalogue; the shipped one has only one.
    EXPECT_EQ(exchange->GetProductCount(), 2u);
}

TEST_F(VantacorExchangeTest, UnreachableServiceFallsBackToShippedCopy)
{
    // The object stays in scope for the whole test so that its port keeps refusing. No saved copy
    // was written, which leaves only the shipped one.
    vnwt::test::RefusingPort refusing;
    int port = refusing.GetPort();
    VantacorExchange* exchange = VantacorExchange::GetInstance();
    ASSERT_TRUE(exchange->Initialize(Settings("127.0.0.1:" + std::to_string(port))));
    ASSERT_TRUE(exchange->RefreshProductList());
    RunUntilSettled(exchange);
    EXPECT_EQ(exchange->GetState(), VES_IDLE);
    EXPECT_EQ(exchange->GetDataSource(), DATA_SOURCE_SHIPPED);
    ASSERT_EQ(exchange->GetProductCount(), 1u);
    EXPECT_EQ(exchange->GetProduct(0)->GetId(), "shipped");
}

TEST_F(VantacorExchangeTest, CopyIsWrittenInWholePieces)
{
    std::string key(m_key, 64);
    // Each 3072 plain bytes become 4096 stored ones, so 9216 bytes give 12288 with nothing added
    // between the pieces.
    std::string plain(3072 * 3, 'x');
    std::string stored = EncodeCatalogueCopy(plain, key);
    EXPECT_EQ(stored.size(), 3u * 4096u);
    std::string back;
    ASSERT_TRUE(DecodeCatalogueCopy(stored, key, back));
    EXPECT_EQ(back, plain);
    // Four more bytes leave a short last piece, which must survive the round trip too.
    plain += "tail";
    ASSERT_TRUE(DecodeCatalogueCopy(EncodeCatalogueCopy(plain, key), key, back));
    EXPECT_EQ(back, plain);
}

// The callback is a plain function pointer and can capture nothing, so the test counts calls and
// picks the payment result through these globals.
std::atomic<int> g_calls{0};
bool g_payOk = true;
bool BuyCallbackForTest(int32_t request, Transaction* transaction)
{
    ++g_calls;
    // Reserving the payment succeeds or fails as g_payOk says; any other request succeeds if it
    // comes with a transaction.
    return request == BUY_REQUEST_RESERVE_PAYMENT ? g_payOk : transaction != nullptr;
}

TEST_F(VantacorExchangeTest, PurchaseStepsThroughTheCallback)
{
    auto settings = Settings("");
    // Nothing is expected to answer here, so the refresh ends with the saved catalogue written
    // below, which contains offer o1.
    settings.skarnUrl = "127.0.0.1:1";
    settings.buyCallback = &BuyCallbackForTest;
    m_dir.Write("saved.obfs", EncodeCatalogueCopy(kCatalogue, settings.savedCatalogKey));
    VantacorExchange* exchange = VantacorExchange::GetInstance();
    ASSERT_TRUE(exchange->Initialize(settings));
    ASSERT_TRUE(exchange->RefreshProductList());
    RunUntilSettled(exchange);
    ASSERT_EQ(exchange->GetState(), VES_IDLE);
    Offer const* offer = exchange->GetCatalogue().FindOffer("o1");
    ASSERT_NE(offer, nullptr);
    EXPECT_FALSE(exchange->Buy(nullptr, 1));

    // Both outcomes run on the same exchange, so the second pass also shows that a finished
    // purchase leaves it ready for another.
    for (bool payOk : {true, false}) {
        g_payOk = payOk;
        g_calls = 0;
        ASSERT_TRUE(exchange->Buy(offer, 2));
        EXPECT_FALSE(exchange->Buy(offer, 1)) << "not while buying";
        EXPECT_FALSE(exchange->CompleteCurrentTransaction()) << "still created";
        exchange->Update();
        EXPECT_EQ(g_calls.load(), 1) << "one request per Update";
        // With the payment reserved, this Update makes the second callback request and the
        // transaction is delivered. With the payment refused, it fails without another call, so
        // the count stays at 1.
        exchange->Update();
        Transaction* transaction = exchange->GetCurrentTransaction();
        ASSERT_NE(transaction, nullptr);
        EXPECT_EQ(transaction->GetState(), payOk ? TRANSACTION_DELIVERED : TRANSACTION_FAILED);
        EXPECT_EQ(g_calls.load(), payOk ? 2 : 1);
        EXPECT_EQ(exchange->GetStep(), 10);
        ASSERT_TRUE(exchange->CompleteCurrentTransaction());
        exchange->Update();
        // A delivered purchase needs two Updates after completion to become idle, a failed one
        // only one.
        if (payOk) {
            EXPECT_EQ(exchange->GetState(), VES_BUYING) << "one more Update after completion";
            exchange->Update();
        }
        EXPECT_EQ(exchange->GetState(), VES_IDLE);
        EXPECT_EQ(exchange->GetCurrentTransaction(), nullptr);
    }
}

} // namespace
} // namespace vnex
