// The multiplayer store: category words, the purchase description with its red new balance,
// purchases refused without taking credits (owned, locked, unpriced, untrusted), a new preset
// slot copying the one below, and the kill streaks a match lets the player buy.
#include "NativeTestSupport.h"

#include "Natives/StoreNativesMP.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/RanksMP.h"

using namespace nativetest;

namespace {

// Checks the multiplayer store natives: category words turn into numbers, and a category with an
// item number looks up a price in services.storePrices. NativeConfirmPurchase only describes a
// purchase, while NativeBuyItem carries it out on the profile's credits and items. SetUp gives
// each test 500 credits and the text that a completed purchase answers. Refusals are recognised by
// an undefined result, an unchanged balance and an error line.
class StoreNativesMPTest : public NativeFixture {
protected:
    void SetUp() override
    {
        NativeFixture::SetUp();
        services.texts[131903] = "Bought";
        SetCredits(500);
    }
    PlayerProfileBase* profile() { return settings->GetPlayerProfile(); }
    void SetCredits(int credits)
    {
        // The balance can only be changed by adding and removing, so it is emptied first;
        // otherwise credits the profile starts with would shift the expected sums.
        profile()->RemoveCredits(profile()->GetTotalCredits());
        profile()->AddCredits(credits);
    }
    std::string MemberText(vecta::ASValue const& o, char const* name)
    {
        vecta::ASValue v;
        if (!o.isObject() || !o.toObject()->getMember(name, &v))
            return "<none>";
        return text(v);
    }
    // The lowest weapon that rank 1 unlocks.
    static int Rank1Weapon()
    {
        // The unlocks are a 32-bit mask, one bit for each weapon number. The scan starts at bit 0,
        // and -1 tells the caller that rank 1 unlocks no weapon.
        for (int w = 0; w < 32; ++w) {
            if ((RanksMP::GetUnlockedItemsForRank(1)->weapons >> w) & 1u)
                return w;
        }
        return -1;
    }
};

TEST_F(StoreNativesMPTest, WordsNameCategoriesExactly)
{
    EXPECT_EQ(StoreCategoryOfWord("KillsignaturePicture"), 8);
    // One capital letter differs from the accepted word. Unknown words and null give 0, the same
    // number as the weapons category.
    EXPECT_EQ(StoreCategoryOfWord("KillSignaturePicture"), 0);
    EXPECT_EQ(StoreCategoryOfWord("Attachments"), 11);
    EXPECT_EQ(StoreCategoryOfWord("PresetSlots"), 2);
    EXPECT_EQ(StoreCategoryOfWord(nullptr), 0);
    // A category that is not a string is the weapons.
    services.storePrices[{0, 1}] = 77;
    EXPECT_EQ(MemberText(CallScript("NativeConfirmPurchase", {N(4), N(1)}), "Purchase"), "$77");
}

TEST_F(StoreNativesMPTest, APurchaseBeyondTheBalanceShowsARedNewBank)
{
    services.storePrices[{3, 1}] = 800;
    vecta::ASValue o = CallScript("NativeConfirmPurchase", {S("Grenades"), N(1)});
    EXPECT_EQ(MemberText(o, "Bank"), "$500");
    EXPECT_EQ(MemberText(o, "Purchase"), "$800");
    // 500 - 800 = -300; the sign goes before the dollar mark, and the font tag colours the whole
    // amount.
    EXPECT_EQ(MemberText(o, "NewBank"), "<font color='#FF0000'>-$300</font>");
    EXPECT_EQ(MemberText(o, "CanBuy"), "false");
    // Without a price the balance stays.
    o = CallScript("NativeConfirmPurchase", {S("Grenades"), N(2)});
    EXPECT_EQ(MemberText(o, "Purchase"), "");
    EXPECT_EQ(MemberText(o, "NewBank"), "$500");
    EXPECT_EQ(MemberText(o, "CanBuy"), "false");
    // Online an untrusted price list forbids the purchase whatever the balance.
    services.storePrices[{3, 1}] = 100;
    // The same purchase is allowed first, at 100 of 500 credits, so the refusal after it can only
    // come from the two switches in between.
    EXPECT_EQ(MemberText(CallScript("NativeConfirmPurchase", {S("Grenades"), N(1)}), "CanBuy"), "true");
    services.online = true;
    services.trusted = false;
    EXPECT_EQ(MemberText(CallScript("NativeConfirmPurchase", {S("Grenades"), N(1)}), "CanBuy"), "false");
}

TEST_F(StoreNativesMPTest, RefusedPurchasesTakeNoCreditsAndAnswerNothing)
{
    int const weapon = Rank1Weapon();
    ASSERT_GE(weapon, 0);
    services.storePrices[{0, weapon}] = 100;
    // The profile may own the weapon from the start, and a purchase would then be refused. Either
    // way the weapon is owned after this block, which the first refusal below needs.
    bool const owned = profile()->IsItemBought(0, weapon, 0);
    if (!owned) {
        EXPECT_EQ(Result(CallScript("NativeBuyItem", {S("Weapons"), N(weapon)})), "Bought");
        EXPECT_EQ(profile()->GetTotalCredits(), 400);
        EXPECT_TRUE(profile()->IsItemBought(0, weapon, 0));
    }
    // Taken after the possible purchase, so the final comparison covers the refused attempts
    // alone.
    int const credits = profile()->GetTotalCredits();
    services.log.clear();
    // Owned already.
    EXPECT_EQ(Result(CallScript("NativeBuyItem", {S("Weapons"), N(weapon)})), "undefined");
    // No price, and too dear.
    EXPECT_EQ(Result(CallScript("NativeBuyItem", {S("Grenades"), N(1)})), "undefined");
    // One credit more than the balance, the smallest price that must be refused.
    services.storePrices[{7, 3}] = credits + 1;
    EXPECT_EQ(Result(CallScript("NativeBuyItem", {S("KillSignatureString"), N(3)})), "undefined");
    // Online with an untrusted list.
    services.storePrices[{7, 3}] = 1;
    services.online = true;
    services.trusted = false;
    EXPECT_EQ(Result(CallScript("NativeBuyItem", {S("KillSignatureString"), N(3)})), "undefined");
    EXPECT_EQ(profile()->GetTotalCredits(), credits);
    EXPECT_EQ(services.Joined(), "");
    EXPECT_EQ(errors().size(), 4u);
}

TEST_F(StoreNativesMPTest, ANewPresetSlotCopiesTheNearestBoughtOneBelow)
{
    // A slot bought from the start would make the purchases below fail or change which preset is
    // copied, so the test is skipped in that case.
    for (int slot = 1; slot < MultiplayerGameSettings::kPresets; ++slot) {
        if (profile()->IsItemBought(2, slot, 0))
            GTEST_SKIP() << "preset slots are bought from the start";
    }
    services.storePrices[{2, 1}] = 10;
    services.storePrices[{2, 3}] = 10;
    ASSERT_EQ(Result(CallScript("NativeBuyItem", {S("PresetSlots"), N(1)})), "Bought");
    // Grenade 5 marks preset 1 as the source. Slot 2 stays unbought, so buying slot 3 has to look
    // past it down to slot 1.
    profile()->GetMultiplayerGameSettings().GetArmoryPreset(1)->SetGrenade(5);
    ASSERT_EQ(Result(CallScript("NativeBuyItem", {S("PresetSlots"), N(3)})), "Bought");
    EXPECT_EQ(profile()->GetMultiplayerGameSettings().GetArmoryPreset(3)->GetGrenade(), 5);
    EXPECT_EQ(profile()->GetTotalCredits(), 480);
}

TEST_F(StoreNativesMPTest, KillStreaksNeedMilitarySupportAnOpenMatchAndNoneHeld)
{
    for (int i = 0; i < 5; ++i)
        services.storePrices[{6, i}] = 100 * i;
    // A price of -1 means not for sale: it is shown as "-" and cannot be bought. A price of 0 is a
    // real price, and item 0 stays available.
    services.storePrices[{6, 4}] = -1;
    settings->GetMatchSettings().SetMilitarySupport(true);
    // Holding one of item 2 blocks that item alone; items 1 and 3 remain available.
    services.held[2] = 1;
    CallScript("NativeGetKillStreakPrices", {V("a"), V("b"), V("c")});
    EXPECT_EQ(texts(member("a")), "$0|$100|$200|$300|-");
    EXPECT_EQ(texts(member("b")), "true|true|false|true|false");
    services.killStreaksAllowed = false;
    CallScript("NativeGetKillStreakPrices", {V("a"), V("b"), V("c")});
    EXPECT_EQ(texts(member("b")), "false|false|false|false|false");
    // Restored so that the missing military support is the sole cause of the last all-false row.
    services.killStreaksAllowed = true;
    settings->GetMatchSettings().SetMilitarySupport(false);
    CallScript("NativeGetKillStreakPrices", {V("a"), V("b"), V("c")});
    EXPECT_EQ(texts(member("b")), "false|false|false|false|false");
}

} // namespace
