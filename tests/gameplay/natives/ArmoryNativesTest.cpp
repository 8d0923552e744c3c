// The armory: lists by the rank's unlocks and ownership, the weapon fallback of a preset
// without one, equipping rules (attachments cleared on a weapon change, unbought attachments
// stored as none, perks and grenades out of range not saved), choosable attachments and the
// items' texts.
#include "NativeTestSupport.h"

#include "Profiles/AttachmentsMP.h"
#include "Profiles/DescriptionsMP.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/RanksMP.h"

using namespace nativetest;

namespace {

// Each helper goes through settings again, so a test sees the preset as the last native call left
// it. The index given to preset() must name an existing preset, because the pointer is
// dereferenced directly.
class ArmoryNativesTest : public NativeFixture {
protected:
    PlayerProfileBase* profile() { return settings->GetPlayerProfile(); }
    MultiplayerArmory& preset(int i) { return *profile()->GetMultiplayerGameSettings().GetArmoryPreset(i); }
    // Bit w of the unlock mask stands for weapon id w, so a mask of binary 1010 makes ids 1 and 3
    // true. The id has to stay below the mask's width for the shift to be valid.
    static bool Rank1Weapon(int w) { return (RanksMP::GetUnlockedItemsForRank(1)->weapons >> w) & 1u; }
    // The primary weapons that a rank unlocks, lowest id first.
    static int PrimaryAt(int skip, int rank = 1)
    {
        // The decrement of skip comes last in the condition, so short-circuiting makes it count
        // only weapons that are both primary and unlocked. With skip 1 the first match compares 1
        // with 0 and goes on, and the second match is returned. Fewer matches than asked for end
        // in -1.
        for (int w = 0; w < 16; ++w) {
            if (RanksMP::IsPrimaryWeapon(w) && ((RanksMP::GetUnlockedItemsForRank(rank)->weapons >> w) & 1u) && skip-- == 0)
                return w;
        }
        return -1;
    }
};

TEST_F(ArmoryNativesTest, WeaponListStatesAndTheFallbackOfAnEmptyPreset)
{
    services.texts[131446] = "Rank %d";
    int const first = PrimaryAt(0);
    ASSERT_GE(first, 0);
    // With -1 the preset names no primary weapon, so the native has to choose one itself. The
    // expected result is the unlocked primary with the lowest id.
    preset(0).SetPrimaryWeapon(-1);
    EXPECT_EQ(Result(CallScript("NativeGetArmoryItemListWeapon", {V("a"), V("b"), V("c"), V("d"), N(0), N(0), V("e")})),
              std::to_string(first));
    auto* ids = member("a").toObject();
    auto* states = member("b").toObject();
    auto* rankTexts = member("d").toObject();
    ASSERT_NE(ids, nullptr);
    int listed = 0;
    // Entry i of every output array belongs to element i of the sorted table, so listed is both
    // the array index and the final count.
    for (auto const& item : RanksMP::s_sortedPrimaryWeapons) {
        vecta::ASValue id, state, rankText;
        ASSERT_TRUE(ids->getMember(std::to_string(listed).c_str(), &id));
        states->getMember(std::to_string(listed).c_str(), &state);
        rankTexts->getMember(std::to_string(listed).c_str(), &rankText);
        EXPECT_EQ(id.toNumber(), item.item);
        // State 2 marks a weapon that rank 1 does not unlock, and only such an entry carries a
        // rank text. An item of rank 5 reads "Rank 5" through the format set above.
        if (Rank1Weapon(item.item)) {
            EXPECT_NE(state.toNumber(), 2) << item.item;
            EXPECT_EQ(text(rankText), "");
        } else {
            EXPECT_EQ(state.toNumber(), 2) << item.item;
            EXPECT_EQ(text(rankText), "Rank " + std::to_string(item.rank));
        }
        ++listed;
    }
    // Guards against an empty table, with which the loop would check nothing and still pass.
    EXPECT_GT(listed, 0);
}

TEST_F(ArmoryNativesTest, ChangingThePrimaryWeaponClearsItsAttachments)
{
    // The experience is added before the purchases because a and b are picked from the unlocks of
    // rank 90, not rank 1.
    profile()->AddXp(RanksMP::GetVeteranXP());
    int const a = PrimaryAt(0, 90);
    int const b = PrimaryAt(1, 90);
    // Checking b covers a as well, since a second match exists only if there was a first.
    ASSERT_GE(b, 0);
    profile()->BuyItem(0, a, 0);
    profile()->BuyItem(0, b, 0);
    preset(1).SetPrimaryWeapon(a);
    preset(1).SetPrimaryAttachment(0, 1);
    preset(1).SetPrimaryAttachment(1, 2);
    // Equipping the weapon already in the preset must leave both attachments alone. This runs
    // before the change to b, while there is still something to lose.
    CallScript("NativeEquipPrimaryWeapon", {N(a), N(1)});
    EXPECT_EQ(preset(1).GetPrimaryAttachment(0), 1);
    EXPECT_EQ(preset(1).GetPrimaryAttachment(1), 2);
    EXPECT_TRUE(Saved());
    CallScript("NativeEquipPrimaryWeapon", {N(b), N(1)});
    EXPECT_EQ(preset(1).GetPrimaryWeapon(), b);
    EXPECT_EQ(preset(1).GetPrimaryAttachment(0), -1);
    EXPECT_EQ(preset(1).GetPrimaryAttachment(1), -1);
    // A weapon of the other kind never becomes the primary one.
    CallScript("NativeEquipPrimaryWeapon", {N(8), N(1)});
    EXPECT_EQ(preset(1).GetPrimaryWeapon(), b);
}

TEST_F(ArmoryNativesTest, AnAttachmentBoughtForAnotherWeaponIsStoredAsNone)
{
    profile()->AddXp(RanksMP::GetVeteranXP());
    int const a = PrimaryAt(0, 90);
    int const b = PrimaryAt(1, 90);
    int fit = -1;
    // Stops at the lowest attachment id that fits weapon a, as the loop condition fails once fit
    // is set.
    for (int at = 0; at < AttachmentsMP::kAttachmentCount && fit < 0; ++at) {
        if (AttachmentsMP::IsAttachmentCompatibleWithWeapon(at, a))
            fit = at;
    }
    if (fit < 0)
        GTEST_SKIP() << "no attachment fits the first weapon";
    preset(0).SetPrimaryWeapon(a);
    // Ownership of an attachment is per weapon: the third argument names the weapon it is bought
    // for. The same equip call runs twice, and only the purchase for a in between turns the stored
    // -1 into fit.
    profile()->BuyItem(11, fit, b);
    CallScript("NativeEquipAttachment", {N(fit), N(-1), N(0), B(false)});
    EXPECT_EQ(preset(0).GetPrimaryAttachment(0), -1);
    profile()->BuyItem(11, fit, a);
    CallScript("NativeEquipAttachment", {N(fit), N(-1), N(0), B(false)});
    EXPECT_EQ(preset(0).GetPrimaryAttachment(0), fit);
}

TEST_F(ArmoryNativesTest, PerksAndGrenadesOutOfRangeAreNotSaved)
{
    for (auto const& call : std::vector<std::pair<char const*, double>>{
             {"NativeEquipPerk", -1}, {"NativeEquipPerk", 16}, {"NativeEquipGrenade", 7}, {"NativeEquipGrenade", -1}}) {
        // The save flag is cleared for each pair, so a save by one call cannot be blamed on the
        // next.
        ForgetSave();
        CallScript(call.first, {N(call.second), N(0)});
        EXPECT_FALSE(Saved()) << call.first << " " << call.second;
    }
    // A locked or unbought one is ignored, but the armory is saved.
    ForgetSave();
    // Remembered before the call, to show that an unbought grenade leaves the old choice in place.
    // Id 6 is in range, unlike 7 above, so this call does reach the save.
    int const grenade = preset(0).GetGrenade();
    CallScript("NativeEquipGrenade", {N(6), N(0)});
    EXPECT_TRUE(Saved());
    if (!profile()->IsItemBought(3, 6, 0)) {
        EXPECT_EQ(preset(0).GetGrenade(), grenade);
    }
}

TEST_F(ArmoryNativesTest, AFittedCategoryMakesItsOtherAttachmentsUnchoosable)
{
    // The first call builds the sorted attachment list.
    CallScript("NativeAvailableAttachmentsCountForWeapon", {N(0)});
    // With an empty list every weapon would have zero fits and the loop below would prove almost
    // nothing.
    ASSERT_FALSE(RanksMP::s_sortedAttachments.empty());
    for (int weapon = 0; weapon < AttachmentsMP::kWeaponCount; ++weapon) {
        std::vector<int> fits;
        for (auto const& item : RanksMP::s_sortedAttachments) {
            if (AttachmentsMP::IsAttachmentCompatibleWithWeapon(item.item, weapon))
                fits.push_back(item.item);
        }
        EXPECT_EQ(Result(CallScript("NativeAvailableAttachmentsCountForWeapon", {N(weapon)})), std::to_string(fits.size()));
        // Without a compatible attachment there is no fits[0] to put on the weapon.
        if (fits.empty())
            continue;
        int fitted = fits[0];
        CallScript("NativeGetArmoryItemListAttachment", {V("a"), N(fitted), N(-1), N(weapon)});
        std::string expected;
        for (int a : fits) {
            // The fitted attachment itself stays choosable, while others of its category do not.
            // If fits holds 4 and 7 of one category and 9 of another, with 4 fitted, the result is
            // "true|false|true".
            bool choosable = a == fitted || AttachmentsMP::GetAttachmentCategory(a) != AttachmentsMP::GetAttachmentCategory(fitted);
            expected += (expected.empty() ? "" : "|") + std::string(choosable ? "true" : "false");
        }
        EXPECT_EQ(texts(member("a")), expected) << weapon;
    }
}

TEST_F(ArmoryNativesTest, DetailsAreTheItemsTexts)
{
    // The text ids come from the same table as the item's description, so the test does not depend
    // on their values.
    services.texts[DescriptionsMP::GetGrenadeName(1)] = "Frag";
    services.texts[DescriptionsMP::GetGrenadeDescription(1)] = "Boom";
    vecta::ASValue o = CallScript("NativeGetArmoryGrenadeDetail", {N(1)});
    vecta::ASValue name, description;
    ASSERT_TRUE(o.toObject()->getMember("name", &name));
    ASSERT_TRUE(o.toObject()->getMember("description", &description));
    EXPECT_EQ(text(name), "Frag");
    EXPECT_EQ(text(description), "Boom");
    settings->GetMatchSettings().SetMilitarySupport(true);
    EXPECT_EQ(Result(CallScript("NativeIsMilitarySupportAllowed", {})), "true");
}

TEST_F(ArmoryNativesTest, ClosingTheArmoryTwiceHidesItOnce)
{
    CallScript("NativeHideArmory", {});
    CallScript("NativeHideArmory", {});
    // The second close adds nothing to the log: while the first hide is pending, further closes
    // are ignored.
    EXPECT_EQ(services.Joined(), "timer 0; hide armory");
    EXPECT_TRUE(Saved());
    // Once hidden the timer stops and the next close hides again; a dead player respawns.
    services.log.clear();
    // Ends the pending hide, which logs "timer -1; armory hidden". Without this call the close
    // below would be ignored like the second one above.
    CallScript("NativeArmoryIsHiding", {});
    services.dead = true;
    services.menuDepth = 2;
    services.deathScreen = true;
    CallScript("NativeHideArmory", {});
    EXPECT_EQ(services.Joined(), "timer -1; armory hidden; timer 0; respawn");
    // Deeper stacks and the match lobby only pop the top screen.
    services.log.clear();
    // The player is still dead and the depth still 2, so clearing deathScreen alone turns the
    // respawn into a pop. These closes start no timer, which is why two in a row both take effect.
    services.deathScreen = false;
    CallScript("NativeHideArmory", {});
    services.menuDepth = 1;
    services.inLobby = true;
    CallScript("NativeHideArmory", {});
    EXPECT_EQ(services.Joined(), "pop; status bar; pop; status bar");
}

} // namespace
