// The single-player store: offers listed against credits, prices and the player's stocks,
// purchases confirmed and tracked only when the game's purchase goes through, and credits
// added only offline.
#include "NativeTestSupport.h"

#include "Profiles/PlayerProfileLocal.h"

using namespace nativetest;

namespace {

// Checks the single-player store, where twelve items share one price table: 0 to 5 are the
// consumables and 6 to 11 the upgrades. Lists runs a listing native and joins its four arrays, of
// which the first holds prices, the second whether an item can be bought and the fourth the
// promotions. The buying natives pass the item to the game's purchase and answer only when it
// succeeds. SetUp gives 105 credits and takes items 4 and 9 off sale.
class StoreNativesSPTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        services.texts[131903] = "Bought";
        for (int item = 0; item < 12; ++item)
            services.prices[item] = 100 + item;
        services.prices[4] = -1;
        services.prices[9] = -1;
        services.promos[1] = true;
        services.promos[8] = true;
        SetCredits(105);
    }
    PlayerProfileLocal* profile() { return settings->GetPlayerProfileLocal(); }
    void SetCredits(int credits)
    {
        profile()->RemoveCredits(profile()->GetTotalCredits());
        profile()->AddCredits(credits);
    }
    std::string Lists(char const* native)
    {
        CallScript(native, {V("a"), V("b"), V("c"), V("d")});
        return texts(member("a")) + " / " + texts(member("b")) + " / " + texts(member("c")) + " / " + texts(member("d"));
    }
};

TEST_F(StoreNativesSPTest, ConsumablesFollowCreditsPricesAndStocks)
{
    // Credits 105: items priced 100 to 105 are affordable; item 4 has no price.
    EXPECT_EQ(Lists("NativeGetItemsSP"), "$100|$101|$102|$103|-|$105 / true|true|true|true|false|true"
                                         " / -1|0|0|0|0|0 / false|true|false|false|false|false");
    // Without a world neither ammunition offer can be bought, nor ammunition the character
    // cannot take.
    services.world = false;
    // The comma operator makes the native run before its array is read, and the inner parentheses
    // keep the pair a single argument of texts. Rows 0 and 1 are the two ammunition offers.
    EXPECT_EQ(texts((CallScript("NativeGetItemsSP", {V("a"), V("b")}), member("b"))),
              "false|false|true|true|false|true");
    services.world = true;
    services.canRefillAmmo = false;
    // Only row 0 closes now, so the refill check concerns the first ammunition offer and not the
    // second.
    EXPECT_EQ(texts((CallScript("NativeGetItemsSP", {V("a"), V("b")}), member("b"))),
              "false|true|true|true|false|true");
    SetCredits(0);
    EXPECT_EQ(texts((CallScript("NativeGetItemsSP", {V("a"), V("b")}), member("b"))),
              "false|false|false|false|false|false");
}

TEST_F(StoreNativesSPTest, UpgradesAreListedByAffordability)
{
    // Upgrade rows begin at item 6, so row 2 is item 8 at 108: a price equal to the balance can
    // still be paid. Row 3 is item 9, which has no price, and the promotion of item 8 appears in
    // row 2.
    SetCredits(108);
    EXPECT_EQ(Lists("NativeGetUpgradesSP"), "$106|$107|$108|-|$110|$111 / true|true|true|false|false|false"
                                            " / false|false|false|false|false|false"
                                            " / false|false|true|false|false|false");
}

TEST_F(StoreNativesSPTest, ARefusedPurchaseRecordsNothing)
{
    services.purchasesGo = false;
    EXPECT_EQ(Result(CallScript("NativeBuyItemSP", {N(3)})), "undefined");
    EXPECT_EQ(Result(CallScript("NativeBuyUpgradeSP", {N(5)})), "undefined");
    // Upgrade 5 reaches the game as item 6 + 5 = 11. No track entry follows either attempt,
    // because both were refused.
    EXPECT_EQ(services.Joined(), "buy 3; buy 11");
    services.log.clear();
    services.purchasesGo = true;
    // The fraction is dropped, so 5.7 means upgrade 5. The balance of 105 is below the price of
    // 111, yet the purchase goes through: the outcome is left to the game's purchase. The tracked
    // 111 is that price.
    EXPECT_EQ(Result(CallScript("NativeBuyUpgradeSP", {N(5.7)})), "Bought");
    EXPECT_EQ(services.Joined(), "buy 11; track 11276 111");
}

TEST_F(StoreNativesSPTest, FundsAreAddedOnlyOffline)
{
    // 1000.9 is cut to 1000, not rounded, which gives 105 + 1000 = 1105.
    CallScript("NativeAddFunds", {N(1000.9)});
    EXPECT_EQ(profile()->GetTotalCredits(), 1105);
    services.online = true;
    CallScript("NativeAddFunds", {N(1000)});
    EXPECT_EQ(profile()->GetTotalCredits(), 1105);
}

} // namespace
