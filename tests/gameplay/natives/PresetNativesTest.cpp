// Presets and kill signatures: the current preset and its bounds, the preset slots, a preset's
// contents, the kill-signature lists by ownership, the choices stored within their tables,
// and the whole signature with the veteran rank icon.
#include "NativeTestSupport.h"

#include "Profiles/KillSignaturesMP.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/RanksMP.h"

#include <cstring>

using namespace nativetest;

namespace {

// These tests change the armory and the kill signature either through the natives or directly in
// the profile, and check the result from the other side. Both ways meet in one place, because
// choices() returns a reference to the settings held by the player's profile and not a copy. List
// natives fill script variables whose names the test passes with V; member() fetches them
// afterwards and texts() joins their entries with "|".
class PresetNativesTest : public NativeFixture {
protected:
    PlayerProfileBase* profile() { return settings->GetPlayerProfile(); }
    MultiplayerGameSettings& choices() { return profile()->GetMultiplayerGameSettings(); }
    // Gives a default-constructed value when o is no object or lacks the member, so a failed call
    // shows up as a failed comparison and no null pointer is followed.
    vecta::ASValue MemberOf(vecta::ASValue const& o, char const* name)
    {
        vecta::ASValue v;
        if (o.isObject())
            o.toObject()->getMember(name, &v);
        return v;
    }
};

TEST_F(PresetNativesTest, TheCurrentPresetStaysWithinTheSixAndIsSaved)
{
    // The fraction is dropped, so 4.9 selects preset 4.
    CallScript("NativeSetPreset", {N(4.9)});
    EXPECT_EQ(Result(CallScript("NativeGetCurrentArmoryPreset", {})), "4");
    EXPECT_TRUE(Saved());
    ForgetSave();
    // A number beyond the last preset is refused, not brought down to the nearest valid one: the
    // selection stays at 4 and nothing is saved.
    CallScript("NativeSetPreset", {N(200)});
    EXPECT_EQ(Result(CallScript("NativeGetCurrentArmoryPreset", {})), "4");
    EXPECT_FALSE(Saved());
    // Online the armory goes to the online profile instead of the saved game.
    services.online = true;
    CallScript("NativeSetPreset", {N(1)});
    EXPECT_FALSE(Saved());
    // The choice itself still takes effect online; only the saving differs.
    EXPECT_EQ(choices().GetSelectedPreset(), 1);
}

TEST_F(PresetNativesTest, PresetSlotsShowTheirNumberAndWhetherTheyAreBought)
{
    services.texts[131116] = "Preset %d";
    services.promos[3] = true; // the fake's promotions answer every category of the store
    // The second argument is the slot, counted from 0, so this buys the slot shown as "Preset 2".
    // It appears as 0 in the second list, where 0 means bought and 1 means not bought.
    profile()->BuyItem(2, 1, 0);
    CallScript("NativeGetPresetList", {V("a"), V("b"), V("c")});
    EXPECT_EQ(texts(member("a")), "Preset 1|Preset 2|Preset 3|Preset 4|Preset 5|Preset 6");
    // Whether the first slot is already owned depends on the profile, so the expected text asks
    // the profile instead of assuming it.
    EXPECT_EQ(texts(member("b")), std::string(profile()->IsItemBought(2, 0, 0) ? "0" : "1") + "|0|1|1|1|1");
}

TEST_F(PresetNativesTest, APresetIsDescribedMemberByMember)
{
    // The preset is filled directly in the profile, so the native is checked against known
    // contents and not against another native.
    MultiplayerArmory* preset = choices().GetArmoryPreset(2);
    ASSERT_NE(preset, nullptr);
    preset->SetPrimaryWeapon(3);
    preset->SetPrimaryAttachment(0, 1);
    preset->SetSecondaryWeapon(8);
    preset->SetGrenade(4);
    vecta::ASValue o = CallScript("NativeGetPreset", {N(2)});
    EXPECT_EQ(MemberOf(o, "PrimaryWeapon").toNumber(), 3);
    EXPECT_EQ(MemberOf(o, "PrimaryWeaponAttach0").toNumber(), 1);
    // A slot that was not filled reads as -1, as do the second attachment and the first perk here.
    EXPECT_EQ(MemberOf(o, "PrimaryWeaponAttach1").toNumber(), -1);
    EXPECT_EQ(MemberOf(o, "SecondaryWeapon").toNumber(), 8);
    EXPECT_EQ(MemberOf(o, "SecondaryWeaponAttach0").toNumber(), -1);
    EXPECT_EQ(MemberOf(o, "Grenade").toNumber(), 4);
    EXPECT_EQ(MemberOf(o, "Perk0").toNumber(), -1);
    // The type is checked as well, since a missing member could otherwise pass for false.
    EXPECT_TRUE(MemberOf(o, "IsPerk0Upgraded").isBool());
    EXPECT_FALSE(MemberOf(o, "IsPerk0Upgraded").toBool());
    // -1 is the current preset.
    choices().SetSelectedPreset(2);
    EXPECT_EQ(MemberOf(CallScript("NativeGetPreset", {N(-1)}), "Grenade").toNumber(), 4);
}

TEST_F(PresetNativesTest, KillSignatureListsFollowOwnershipAndChoicesStayInTheirTables)
{
    services.texts[KillSignaturesMP::killSignaturesString[0].id] = "Ace";
    // Only the first signature is bought. The state list therefore begins with 0 for owned and
    // goes on with 1 for not owned, and the native returns the index of the chosen signature, 0.
    profile()->BuyItem(7, 0, 0);
    CallScript("NativeSetKillSignatureString", {N(0)});
    EXPECT_EQ(Result(CallScript("NativeGetKillSignatureStrings", {V("a"), V("b"), V("c")})), "0");
    vecta::ASValue states = member("b");
    auto* list = vecta::castTo<vecta::ASObject>(states.toObject());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(texts(member("a")).substr(0, 4), "Ace|");
    EXPECT_EQ(texts(member("b")).substr(0, 4), "0|1|");

    CallScript("NativeGetKillSignatureSounds", {V("a"), V("b"), V("c"), V("d")});
    std::string ids;
    // The expected ids are built from the table itself, so the third list must follow the table's
    // order and length and not just contain the right ids.
    for (int i = 0; i < KillSignaturesMP::kSounds; ++i)
        ids += (i ? "|" : "") + std::to_string(KillSignaturesMP::killSignaturesSound[i].soundId);
    EXPECT_EQ(texts(member("c")), ids);

    // The values in force are noted first, because a refused choice must leave them as they were
    // and not reset them to a default.
    int const sound = choices().GetKillSignatureSound();
    int const picture = choices().GetKillSignaturePicture();
    CallScript("NativeSetKillSignatureSound", {N(11)});
    CallScript("NativeSetKillSignaturePicture", {N(-1)});
    EXPECT_EQ(choices().GetKillSignatureSound(), sound);
    EXPECT_EQ(choices().GetKillSignaturePicture(), picture);
    // The highest sound accepted is 10, as 11 was refused above. The picture takes 63, and -1 is
    // refused for it.
    CallScript("NativeSetKillSignatureSound", {N(10)});
    CallScript("NativeSetKillSignaturePicture", {N(63)});
    CallScript("NativeSetKillSignatureBackground", {N(9)});
    EXPECT_EQ(choices().GetKillSignatureSound(), 10);
    EXPECT_EQ(choices().GetKillSignaturePicture(), 63);
    EXPECT_EQ(choices().GetKillSignatureBackground(), 9);
}

TEST_F(PresetNativesTest, TheWholeSignatureShowsNameTitleRankAndVeteranIcon)
{
    services.texts[131887] = "%s the %s";
    services.texts[KillSignaturesMP::killSignaturesString[5].id] = "Hunter";
    // Offline the name in the title comes from this setting; it fills the first %s and the
    // signature's text the second.
    std::strcpy(settings->m_multiplayerName, "Bob");
    choices().SetKillSignatureString(5);
    choices().SetKillSignatureBackground(3);
    choices().SetKillSignaturePicture(7);
    choices().SetKillSignatureSound(2);
    vecta::ASValue o = CallScript("NativeSetOverallKillSignature", {});
    EXPECT_EQ(text(MemberOf(o, "KillTitle")), "Bob the Hunter");
    EXPECT_EQ(MemberOf(o, "BgIndex").toNumber(), 3);
    EXPECT_EQ(MemberOf(o, "AvatarIndex").toNumber(), 7);
    // XPIndex carries the rank itself, 1 for a player without experience. The icon equals it only
    // until a veteran level is reached.
    EXPECT_EQ(MemberOf(o, "XPIndex").toNumber(), 1);
    EXPECT_EQ(MemberOf(o, "RankIcon").toNumber(), 1);
    EXPECT_EQ(MemberOf(o, "SoundId").toNumber(), KillSignaturesMP::killSignaturesSound[2].soundId);

    profile()->IncreaseVeteranRank();
    profile()->IncreaseVeteranRank();
    profile()->AddXp(RanksMP::GetVeteranXP());
    // The icon alone would not show that the top rank was reached, so this makes sure of it before
    // 90 and 92 are compared: the rank stays 90 while two veteran levels make the icon 90 + 2.
    ASSERT_EQ(RanksMP::GetRankForXp(profile()->GetXp()), 90);
    services.online = true;
    o = CallScript("NativeSetOverallKillSignature", {});
    EXPECT_EQ(MemberOf(o, "XPIndex").toNumber(), 90);
    EXPECT_EQ(MemberOf(o, "RankIcon").toNumber(), 92);
    // Online the name is the logged-in user's (none here); a title outside the table shows none.
    EXPECT_EQ(text(MemberOf(o, "KillTitle")), " the Hunter");
    // These values are set directly in the profile, past the range check of the natives. An index
    // outside the tables then gives an empty title and -1 as the sound.
    choices().SetKillSignatureString(100);
    choices().SetKillSignatureSound(100);
    o = CallScript("NativeSetOverallKillSignature", {});
    EXPECT_EQ(text(MemberOf(o, "KillTitle")), " the ");
    EXPECT_EQ(MemberOf(o, "SoundId").toNumber(), -1);
}

} // namespace
