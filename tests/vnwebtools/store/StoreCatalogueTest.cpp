/*
 * Parses JSON texts straight into a StoreCatalogue, without network or files, and checks the
 * offers, products and items that result. The fixture replaces the store's clock with one that
 * reads g_now, so a test moves through sale windows by assigning a number. A successful parse
 * replaces the whole catalogue, while a refused one leaves the earlier contents in place, and the
 * tests rely on both.
 */
#include <gtest/gtest.h>

#include "vnwebtools/GarbageCollector.h"
#include "vnwebtools/store/StoreCatalogue.h"

namespace vnex {
namespace {

// The fixture does not reset this value, and the time window test leaves it a day later; a test
// that depends on the time has to set it.
uint32_t g_now = 1309478400;   // 2011-07-01T00:00:00Z
uint32_t FakeClock()
{
    return g_now;
}

class StoreCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { Time::SetClock(&FakeClock); }
    void TearDown() override
    {
        // Null takes the fake clock out again, so code run after this test does not read g_now.
        Time::SetClock(nullptr);
        vnwt::GarbageCollector::GetInstance()->Process();
        vnwt::GarbageCollector::DestroyInstance();
    }
    StoreCatalogue m_catalogue;
};

TEST_F(StoreCatalogueTest, IsoTimes)
{
    EXPECT_EQ(Time::ConvertISOTimeUTCToTimestamp("2011-07-01T00:00:00Z"), 1309478400u);
    EXPECT_EQ(Time::ConvertISOTimeUTCToTimestamp("2011-07-01T00:00:01Z"), 1309478401u);
    // Without the closing Z the text is refused and not taken as local time.
    EXPECT_EQ(Time::ConvertISOTimeUTCToTimestamp("2011-07-01T00:00:00"), Time::kInvalid);
    EXPECT_EQ(Time::ConvertISOTimeUTCToTimestamp(nullptr), Time::kInvalid);
}

TEST_F(StoreCatalogueTest, EmptyAndInvalidTexts)
{
    EXPECT_TRUE(m_catalogue.ParseJson("[]"));
    EXPECT_EQ(m_catalogue.GetOfferCount(), 0u);
    EXPECT_FALSE(m_catalogue.ParseJson("not json"));
    EXPECT_FALSE(m_catalogue.ParseJson("{\"id\":\"a\"}")) << "a root that is not an array";
    // A parser that recursed once per bracket without a limit would run out of stack here.
    EXPECT_FALSE(m_catalogue.ParseJson(std::string(100000, '['))) << "deep nesting is refused, no crash";
}

TEST_F(StoreCatalogueTest, SharedProductsItemsAndDefaults)
{
    // o1 and o2 share product p.1.1. The first sets its name and contents; the second only adds
    // itself to the product's offers, so its name and its item "other" are ignored.
    char const* json = R"([
      {"id":"o1","name":"First","quantity":5,"isPromo":"true",
       "input":{"items":[{"id":"credits","amount":100}]},
       "output":{"id":"p.1.1","name":"Rifle","items":[{"id":"rifle"},{"id":"credits","amount":2}]}},
      {"id":"o2","input":{"items":[{"id":"credits","amount":50}]},
       "output":{"id":"p.1.1","name":true,"items":[{"id":"other","amount":9}]}},
      {"id":"o3","quantity":0,"output":{"id":"p2","name":false}}
    ])";
    ASSERT_TRUE(m_catalogue.ParseJson(json));
    Product const* product = m_catalogue.FindProduct("p.1.1");
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->GetName(), "Rifle");
    ASSERT_EQ(product->GetOffersCount(), 2u);
    EXPECT_EQ(product->GetOffer(0)->GetId(), "o1");
    EXPECT_EQ(product->GetOffer(1)->GetId(), "o2");
    EXPECT_EQ(product->GetOffer(2), nullptr);
    ASSERT_EQ(product->GetItemsToDeliverCount(), 2u) << "contents of the first offer only";
    EXPECT_EQ(product->GetItemToDeliver(0)->GetQuantity(), 1u) << "amount defaults to 1";
    // A boolean name is kept as its text, here "false".
    EXPECT_EQ(m_catalogue.FindProduct("p2")->GetName(), "false");

    Offer const* o1 = m_catalogue.FindOffer("o1");
    Offer const* o2 = m_catalogue.FindOffer("o2");
    ASSERT_TRUE(o1 && o2);
    EXPECT_EQ(o1->GetCostElement(0)->GetItem(), o2->GetCostElement(0)->GetItem()) << "one Item per id";
    // Costs and deliveries share the same Item objects: the credits paid for o1 are the credits
    // delivered by the rifle product.
    EXPECT_EQ(o1->GetCostElement(0)->GetItem(), product->GetItemToDeliver(1)->GetItem());
    EXPECT_EQ(o1->GetCostElement(o1->GetCostCount()), nullptr);
    EXPECT_STREQ(o1->GetCustomParam("isPromo"), "true");
    // A missing quantity reads as -1 and the offer stays on sale, unlike the explicit 0 of o3.
    EXPECT_EQ(o2->GetQuantity(), -1);
    EXPECT_TRUE(o2->IsValid());
    EXPECT_FALSE(m_catalogue.FindOffer("o3")->IsValid()) << "quantity 0 is off sale";
    EXPECT_EQ(m_catalogue.GetItemCount(), 2u) << "credits and rifle ('other' was not used)";

    auto offers = product->GetOffers(true);
    EXPECT_EQ(offers.Count(), 2u);
    auto cost = o1->GetCost();
    ASSERT_EQ(cost.Count(), 1u);
    EXPECT_EQ(cost.At(0)->GetQuantity(), 100u);
}

TEST_F(StoreCatalogueTest, ObsolescenceAndTimeWindows)
{
    char const* json = R"([
      {"id":"A","output":{"id":"p"}},
      {"id":"B","obsoleteid":"A","start":"2011-07-01T00:00:00Z","end":"2011-07-02T00:00:00Z",
       "output":{"id":"p"}},
      {"id":"C","start":"2011-07-01T00:00:0Z","output":{"id":"q"}}
    ])";
    ASSERT_TRUE(m_catalogue.ParseJson(json));
    Offer const* a = m_catalogue.FindOffer("A");
    Offer const* b = m_catalogue.FindOffer("B");
    // One second before B starts, A is still the offer on sale.
    g_now = 1309478400 - 1;
    EXPECT_TRUE(a->IsValid());
    EXPECT_FALSE(b->IsValid());
    // The start second itself belongs to the window.
    g_now = 1309478400;
    EXPECT_FALSE(a->IsValid()) << "B obsoletes A while on sale";
    EXPECT_TRUE(b->IsValid());
    // 86400 seconds are one day, so this is exactly B's end; the end second is already outside the
    // window.
    g_now = 1309478400 + 86400;
    EXPECT_TRUE(a->IsValid()) << "A returns once B has ended";
    EXPECT_FALSE(b->IsValid());
    EXPECT_EQ(m_catalogue.FindOffer("C")->GetStartTime(), Time::kInvalid);
    EXPECT_FALSE(m_catalogue.FindOffer("C")->IsValid()) << "a 19-character start never begins";
}

// Hostile catalogues: wrong member types drop the offer, cycles refuse the whole text.
TEST_F(StoreCatalogueTest, WrongTypesAndCyclesAreRefused)
{
    // Gives the catalogue known contents, so that a later refusal can be seen to leave them
    // untouched.
    ASSERT_TRUE(m_catalogue.ParseJson(R"([{"id":"keep","output":{"id":"p"}}])"));
    struct Case {
        char const* name;
        char const* json;
        bool accepted;
        std::size_t offers;
    };
    // A wrong type costs only its own offer: in the first case x is dropped and y stays, giving 1.
    // The offers number is compared only for accepted texts. In the ring, a points to c, c to b
    // and b back to a, and the whole text is refused.
    Case const cases[] = {
        {"number as name", R"([{"id":"x","name":5},{"id":"y"}])", true, 1},
        {"string quantity", R"([{"id":"x","quantity":"3"}])", true, 0},
        {"huge quantity", R"([{"id":"x","quantity":99999999999}])", true, 0},
        {"item without id", R"([{"id":"x","input":{"items":[{"amount":1}]}}])", true, 0},
        {"items not an array", R"([{"id":"x","input":{"items":{}}}])", true, 0},
        {"string amount", R"([{"id":"x","output":{"items":[{"id":"i","amount":"2"}]}}])", true, 0},
        {"object custom member", R"([{"id":"x","isPromo":{}}])", true, 0},
        {"element not an object", R"([3, "x", null, {"id":"ok"}])", true, 1},
        {"self obsolete", R"([{"id":"x","obsoleteid":"x"}])", false, 0},
        {"ring of three", R"([{"id":"a","obsoleteid":"c"},{"id":"b","obsoleteid":"a"},{"id":"c","obsoleteid":"b"}])",
         false, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(m_catalogue.ParseJson(c.json), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(m_catalogue.GetOfferCount(), c.offers) << c.name;
            // Puts "keep" back after each accepted text, because the refused cases look for it.
            ASSERT_TRUE(m_catalogue.ParseJson(R"([{"id":"keep","output":{"id":"p"}}])"));
        } else {
            EXPECT_NE(m_catalogue.FindOffer("keep"), nullptr) << c.name << ": a refused text changes nothing";
        }
    }
    // Two offers may make the same one obsolete: a and c both point to b, which is no cycle. The
    // text is accepted, and b is off sale while they are valid.
    ASSERT_TRUE(m_catalogue.ParseJson(R"([{"id":"a","obsoleteid":"b"},{"id":"b"},{"id":"c","obsoleteid":"b"}])"));
    EXPECT_TRUE(m_catalogue.FindOffer("a")->IsValid());
    EXPECT_FALSE(m_catalogue.FindOffer("b")->IsValid());
}

} // namespace
} // namespace vnex
