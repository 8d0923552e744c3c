/*
 * Tests how the store turns item ids into table positions and a catalogue into prices. The fixture
 * writes an encoded saved catalogue, points the refresh at a port that refuses, and calls Update
 * until the exchange has finished, after which prices and promotions can be read. VantacorExchange
 * is a process-wide instance that TearDown destroys, and unlock calls are gathered in the global
 * g_unlocked, which has to be cleared before each measurement.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "LoopbackHttpServer.h"
#include "WebToolsTest.h"
#include "support/TempDir.h"
#include "vnwebtools/Codec.h"
#include "vnwebtools/store/LocalStoreMP.h"
#include "vnwebtools/store/VantacorExchange.h"

namespace {

using C = ItemsTrackingIds;

TEST(LocalStoreMP, ItemIdMapping)
{
    struct Case {
        char const* id;
        bool mapped;
        int category;
        int index;
    };
    // The last two parts of an id count from 1 and the results from 0, so "com.game.1.26" gives 0
    // and 25. Category 14, index 27 in category 1, zeros, negative numbers, trailing characters
    // and an empty prefix are all refused.
    Case const cases[] = {
        {"com.game.1.26", true, 0, 25}, {"x.4.5", true, 3, 4}, {"com.game.13.12", true, 12, 11},
        {"com.game.1.27", false, 0, 0}, {"com.game.14.1", false, 0, 0}, {"com.game.0.3", false, 0, 0},
        {"com.game.2.0", false, 0, 0}, {"one.5", false, 0, 0}, {".1.2", false, 0, 0}, {"x.1.2", true, 0, 1},
        {"a.-1.2", false, 0, 0}, {"a.1.2x", false, 0, 0},
    };
    for (Case const& c : cases) {
        int category = -5;
        int index = -5;
        EXPECT_EQ(LocalStoreMP::MapItemId(c.id, category, index), c.mapped) << c.id;
        if (c.mapped) {
            EXPECT_EQ(category, c.category) << c.id;
            EXPECT_EQ(index, c.index) << c.id;
        }
    }
}

std::set<std::pair<int, int>> g_unlocked;
void Unlock(C::eItemCategories category, int index, void*)
{
    // A set merges repeated calls for one item, so it shows which items were unlocked but not how
    // often.
    g_unlocked.insert({category, index});
}

class LocalStoreMPTest : public vnwt::test::WebToolsTest {
protected:
    void TearDown() override
    {
        vnex::VantacorExchange::DestroyInstance();
        WebToolsTest::TearDown();
    }

    LocalStoreMP::Config MakeConfig(std::string const& savedJson)
    {
        LocalStoreMP::Config config;
        config.keySeedA = 11;
        config.keySeedB = 22;
        // The copy must be encoded with a key from the same seeds as the config, or the store
        // could not read it. The shipped catalogue is an empty list, so prices can come only from
        // the saved copy.
        char key[64];
        vnwt::Codec::GenerateBase64CustomKey(key, 11, 22);
        config.savedCatalogPath = m_dir.Write("store.obfs", vnex::EncodeCatalogueCopy(savedJson, std::string(key, 64)));
        config.shippedCatalogPath = m_dir.Write("shipped.json", "[]");
        config.pid = 1;
        config.vgi = 41386;
        config.version = "1.1.0";
        // A loopback port that refuses: the refresh falls back to the saved copy.
        config.orreryUrl = m_refusing.Address();
        return config;
    }

    void RunUntilPriced(LocalStoreMP& store)
    {
        WaitFor([&] {
            store.Update();
            return vnex::VantacorExchange::GetInstance()->GetState() != vnex::VES_REFRESHING;
        });
        // The wait can end just after the state changed, so one more Update gives the store a pass
        // that starts with the refresh finished.
        store.Update();
    }

    vntest::TempDir m_dir;
    vnwt::test::RefusingPort m_refusing;
};

TEST_F(LocalStoreMPTest, PricesPromotionsAndFreeItems)
{
    char const* json = R"([
      {"id":"a1","input":{"items":[{"id":"c","amount":500}]},"output":{"id":"p1","items":[{"id":"w.1.1"}]}},
      {"id":"a2","isPromo":"true","input":{"items":[{"id":"c","amount":400}]},"output":{"id":"p1"}},
      {"id":"a3","input":{"items":[{"id":"c","amount":300}]},"output":{"id":"p1"}},
      {"id":"b1","input":{"items":[{"id":"c","amount":500}]},"output":{"id":"p2","items":[{"id":"w.1.2"}]}},
      {"id":"b2","input":{"items":[{"id":"c","amount":300}]},"output":{"id":"p2"}},
      {"id":"b3","isPromo":"true","input":{"items":[{"id":"c","amount":400}]},"output":{"id":"p2"}},
      {"id":"c1","input":{"items":[{"id":"c","amount":500}]},"output":{"id":"p3","items":[{"id":"w.1.3"}]}},
      {"id":"c2","input":{"items":[{"id":"c","amount":300}]},"output":{"id":"p3"}},
      {"id":"f1","input":{"items":[{"id":"c","amount":0}]},"output":{"id":"p4","items":[{"id":"w.5.2"}]}},
      {"id":"t1","input":{"items":[{"id":"c","amount":9}]},"output":{"id":"p5","items":[{"id":"w.1.4"},{"id":"x"}]}}
    ])";
    g_unlocked.clear();
    LocalStoreMP store;
    store.SetUnlockFunc(&Unlock, nullptr);
    // -1 means no price: before Initialize, for an ignored offer and for an index outside the
    // table.
    EXPECT_EQ(store.GetPrice(C::WEAPONS, 0), -1);
    ASSERT_TRUE(store.Initialize(MakeConfig(json)));
    EXPECT_FALSE(store.IsPromo(C::WEAPONS, 0));
    RunUntilPriced(store);
    ASSERT_TRUE(store.ArePricesReady());
    // Offers for one output are taken in catalogue order. For p1 the promo at 400 replaces 500,
    // and the lower 300 after it then wins.
    EXPECT_EQ(store.GetPrice(C::WEAPONS, 0), 300);
    EXPECT_TRUE(store.IsPromo(C::WEAPONS, 0));
    // For p2 the plain 300 comes before the promo and is passed over, so the promo's 400 stands.
    EXPECT_EQ(store.GetPrice(C::WEAPONS, 1), 400);
    EXPECT_TRUE(store.IsPromo(C::WEAPONS, 1));
    // Without a promo the first price stays, even though a cheaper offer follows.
    EXPECT_EQ(store.GetPrice(C::WEAPONS, 2), 500);
    EXPECT_FALSE(store.IsPromo(C::WEAPONS, 2));
    EXPECT_EQ(store.GetPrice(C::WEAPONS, 3), -1) << "two delivered items: ignored";
    EXPECT_EQ(store.GetPrice(C::PERKS, 1), 0);
    // The item priced 0 is the only one reported through the unlock function; "w.5.2" maps to
    // index 1 of PERKS.
    EXPECT_EQ(g_unlocked, (std::set<std::pair<int, int>>{{C::PERKS, 1}}));
    EXPECT_FALSE(store.IsSourceTrusted()) << "an unconfirmed saved copy";
    EXPECT_EQ(store.GetPrice(C::WEAPONS, 99), -1);

    // The same source again still prices the new catalogue.
    g_unlocked.clear();
    ASSERT_TRUE(store.UpdatePriceList());
    RunUntilPriced(store);
    EXPECT_EQ(g_unlocked.size(), 1u);
}

} // namespace
