// The sample's store as the game starts it: the shipped catalogue (resource 13695) read when
// the store service cannot be reached, the same catalogue downloaded from the project's store
// service over TLS when it can; its prices and promotions reach the store, and its free item
// belongs to the player, also after the profile's store part is written and read back.
#include "gameplay/profiles/ProfileBytes.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "Data/GameSettings.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/PlayerProfileOnline.h"
#include "support/TempDir.h"
#include "vnf/net/Socket.h"
#include "vntools/SampleStore.h"
#include "vntools/StoreService.h"
#include "vnwebtools/store/LocalStoreMP.h"
#include "vnwebtools/store/VantacorExchange.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace sample = vntools::sample;
using C = ItemsTrackingIds::eItemCategories;

// A loopback port bound but not listening: connections to it are refused.
class ClosedPort {
public:
    ClosedPort()
    {
        m_fd = vnf::net::Open(vnf::net::Protocol::Tcp);
        vnf::net::Address at{vnf::net::kLoopbackIp, 0};
        if (vnf::net::Bind(m_fd, at) && vnf::net::LocalAddress(m_fd, at))
            m_port = at.port;
    }
    ~ClosedPort() { vnf::net::Close(m_fd); }
    ClosedPort(ClosedPort const&) = delete;
    ClosedPort& operator=(ClosedPort const&) = delete;
    int Port() const { return m_port; }

private:
    vnf::net::SocketHandle m_fd = vnf::net::kNoSocket;
    int m_port = 0;
};

// The sample game started (by Start) with the store's settings in the environment; they are
// taken away again at the end.
class SampleStore : public sampletest::SampleMission {
protected:
    void SetUp() override {}
    void Start(std::string const& service, std::string const& trust)
    {
        setenv("VN_STORE_SERVICE", service.c_str(), 1);
        if (trust.empty())
            unsetenv("VN_STORE_TRUST");
        else
            setenv("VN_STORE_TRUST", trust.c_str(), 1);
        SampleMission::SetUp();
    }
    void TearDown() override
    {
        if (mGame)
            SampleMission::TearDown();
        unsetenv("VN_STORE_SERVICE");
        unsetenv("VN_STORE_TRUST");
    }
    // Frames until the store has its first prices (bounded by a generous count).
    LocalStoreMP* PricedStore()
    {
        LocalStoreMP* store = mGame->GetLocalStore();
        if (!store)
            return nullptr;
        for (int i = 0; i < 3000 && !store->ArePricesReady(); ++i) {
            mGame->Frame();
            usleep(1000);
        }
        return store->ArePricesReady() ? store : nullptr;
    }
    void ExpectTheSamplesPrices(LocalStoreMP const& store)
    {
        for (sample::StoreOffer const& o : sample::SampleStoreOffers()) {
            EXPECT_EQ(store.GetPrice(C(o.category), o.item), o.price) << o.label;
            EXPECT_EQ(store.IsPromo(C(o.category), o.item), o.promo) << o.label;
        }
        EXPECT_EQ(store.GetPrice(C(0), 0), -1) << "an item the catalogue does not sell";
    }
};

TEST_F(SampleStore, WithoutTheServiceTheShippedCatalogueIsReadAndItsFreeItemGiven)
{
    ClosedPort closed;
    Start("127.0.0.1:" + std::to_string(closed.Port()), "");
    ASSERT_NE(mGame, nullptr);
    LocalStoreMP* store = PricedStore();
    ASSERT_NE(store, nullptr) << "no prices from the shipped catalogue";
    ExpectTheSamplesPrices(*store);
    EXPECT_EQ(vnex::VantacorExchange::GetInstance()->GetDataSource(), vnex::DATA_SOURCE_SHIPPED);
    EXPECT_FALSE(store->IsSourceTrusted());

    GameSettings* settings = GameSettings::GetInstance();
    ASSERT_NE(settings, nullptr);
    PlayerProfileLocal* local = settings->GetPlayerProfileLocal();
    ASSERT_NE(local, nullptr);
    sample::StoreOffer const& free = sample::SampleStoreOffers().front();
    ASSERT_EQ(free.price, 0);
    EXPECT_TRUE(local->IsItemBought(free.category, free.item, 0)) << "the free item is the player's";
    if (PlayerProfileBase const* online = settings->GetPlayerProfileOnline()) {
        EXPECT_TRUE(online->IsItemBought(free.category, free.item, 0));
    }
    for (std::size_t i = 1; i < sample::SampleStoreOffers().size(); ++i) {
        sample::StoreOffer const& o = sample::SampleStoreOffers()[i];
        EXPECT_FALSE(local->IsItemBought(o.category, o.item, 0)) << o.label << " is for sale, not given";
    }

    // A store part read from a profile that never had the item gives it again.
    PlayerProfileLocal stranger;
    std::vector<unsigned char> const part = profiletest::Written(
        [&](DataStream& s) { stranger.PlayerProfileBase::SavePlayerProfile(s, PlayerProfileBase::kKeyStor); });
    EXPECT_TRUE(stranger.IsItemBought(free.category, free.item, 0) == false) << "not a profile of the game";
    ASSERT_TRUE(profiletest::ReadFrom(part, [&](DataStream& s) { return local->LoadPlayerProfile(s, PlayerProfileBase::kKeyStor); }));
    EXPECT_TRUE(local->IsItemBought(free.category, free.item, 0));
}

TEST_F(SampleStore, TheServiceServesTheCatalogueOverTlsToTheTrustedGame)
{
    vntest::TempDir keys;
    vntools::StoreService::Settings settings;
    settings.certificateFile = keys / "store-cert.pem";
    settings.keyFile = keys / "store-key.pem";
    settings.catalogue = sample::SampleStoreCatalogue();
    settings.assetName = sample::kStoreAssetName;
    settings.seconds = 120;
    vntools::StoreService service(settings);
    ASSERT_TRUE(service.Listening()) << service.Error();
    service.Start();
    Start("127.0.0.1:" + std::to_string(service.Port()), settings.certificateFile);
    ASSERT_NE(mGame, nullptr);
    LocalStoreMP* store = PricedStore();
    ASSERT_NE(store, nullptr) << "no prices";
    EXPECT_EQ(vnex::VantacorExchange::GetInstance()->GetDataSource(), vnex::DATA_SOURCE_REMOTE);
    EXPECT_TRUE(store->IsSourceTrusted());
    EXPECT_EQ(service.Served(), 2) << "discovery and the catalogue (no hash without a saved copy)";
    ExpectTheSamplesPrices(*store);
    sample::StoreOffer const& free = sample::SampleStoreOffers().front();
    EXPECT_TRUE(GameSettings::GetInstance()->GetPlayerProfileLocal()->IsItemBought(free.category, free.item, 0));
}

} // namespace
