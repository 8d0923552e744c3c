// Armory presets and kill-signature choices: skills one per slot, validation against the
// rank's unlocks, the "armo" part's layout and its round trip through the profile.
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileBase.h"
#include "ProfileBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests presets on their own, then the settings that hold six of them, then their storage as the
// "armo" part of a profile. A preset keeps its skills as a bit mask with one skill to a slot; its
// setters can leave it with items the rank has not unlocked, and ValidateArmorySettings replaces
// or removes those. Loading a profile part runs the same validation, so stored bytes cannot bring
// in locked equipment.
TEST(MultiplayerArmory, OneSkillPerSlot)
{
    MultiplayerArmory a;
    a.SetSkill(0); // slot 0
    a.SetSkill(7); // slot 1
    a.SetSkill(5); // slot 0: replaces 0
    EXPECT_FALSE(a.HasSkill(0));
    EXPECT_TRUE(a.HasSkill(5));
    EXPECT_TRUE(a.HasSkill(7));
    EXPECT_EQ(a.GetSkill(0), 5);
    EXPECT_EQ(a.GetSkill(1), 7);
    a.RemoveSkill(7);
    EXPECT_EQ(a.GetSkill(1), -1);
    // Skill numbers run from 0 to 15; a number outside is ignored and must not disturb the mask,
    // which still holds just bit 5.
    a.SetSkill(16); // no such skill
    EXPECT_EQ(a.GetSkills(), 1u << 5);
}

TEST(MultiplayerArmory, ResetPresetValidatedAtRankOne)
{
    MultiplayerArmory a;
    a.SetSkill(13);
    a.ValidateArmorySettings(1);
    EXPECT_EQ(a.GetPrimaryWeapon(), 3);
    EXPECT_EQ(a.GetSecondaryWeapon(), 19);
    EXPECT_EQ(a.GetPrimaryAttachment(0), -1);
    EXPECT_EQ(a.GetPrimaryAttachment(1), -1);
    EXPECT_EQ(a.GetSecondaryAttachment(0), -1);
    EXPECT_EQ(a.GetGrenade(), 0);
    EXPECT_EQ(a.GetSkills(), 0u); // skill 13 comes at rank 6
}

TEST(MultiplayerArmory, ValidationKeepsWhatTheRankUnlocked)
{
    // Each row gives a rank, the values set and the values expected after validation. A primary
    // weapon that is locked or outside the mask's 32 bits becomes 3 and loses its attachment, as
    // weapon 1 at rank 10 shows. A bad secondary becomes 19 and a locked grenade 0, both without
    // touching the primary's attachment.
    struct Case {
        char const* name;
        int rank, primary, attachment, secondary, grenade;
        int wantPrimary, wantAttachment, wantSecondary, wantGrenade;
    } const cases[] = {
        {"unlocked stays", 10, 15, 4, 7, 1, 15, 4, 7, 1},
        {"locked primary replaced", 10, 1, 4, 7, 1, 3, -1, 7, 1},
        {"weapon 40", 90, 40, 4, 19, 0, 3, -1, 19, 0},
        {"negative weapon", 90, -7, 2, 19, 0, 3, -1, 19, 0},
        {"secondary above 31", 90, 3, 2, 60, 0, 3, 2, 19, 0},
        {"locked grenade", 7, 3, 2, 19, 1, 3, 2, 19, 0},
        {"grenade 2 never unlocks", 90, 3, 2, 19, 2, 3, 2, 19, 0},
        {"bad attachment dropped", 90, 3, 12, 19, 0, 3, -1, 19, 0},
    };
    for (Case const& c : cases) {
        // A fresh preset for each row keeps one row's replacements out of the next.
        MultiplayerArmory a;
        a.SetPrimaryWeapon(c.primary);
        a.SetPrimaryAttachment(0, c.attachment);
        a.SetSecondaryWeapon(c.secondary);
        a.SetGrenade(c.grenade);
        a.ValidateArmorySettings(c.rank);
        EXPECT_EQ(a.GetPrimaryWeapon(), c.wantPrimary) << c.name;
        EXPECT_EQ(a.GetPrimaryAttachment(0), c.wantAttachment) << c.name;
        EXPECT_EQ(a.GetSecondaryWeapon(), c.wantSecondary) << c.name;
        EXPECT_EQ(a.GetGrenade(), c.wantGrenade) << c.name;
    }
}

TEST(MultiplayerGameSettings, PresetsChoicesAndSelection)
{
    MultiplayerGameSettings s;
    s.ResetMPSettings();
    EXPECT_EQ(s.GetKillSignatureString(), 0);
    EXPECT_EQ(s.GetKillSignatureSound(), 0);
    s.SetKillSignaturePicture(40);
    s.ValidateMPSettings(1);
    EXPECT_EQ(s.GetKillSignaturePicture(), 40); // a choice made stays
    s.SetSelectedPreset(3);
    // The index -1 stands for the selected preset, here 3. Valid indices end at 5, so callers have
    // to expect null for others.
    EXPECT_EQ(s.GetArmoryPreset(-1), s.GetArmoryPreset(3));
    EXPECT_EQ(s.GetArmoryPreset(6), nullptr);
    s.GetArmoryPreset(0)->SetSkill(6);
    s.DuplicateArmoryPreset(0, 2);
    EXPECT_TRUE(*s.GetArmoryPreset(2) == *s.GetArmoryPreset(0));
    // The copy is by value: changing preset 2 afterwards leaves preset 0 with its grenade 0.
    s.GetArmoryPreset(2)->SetGrenade(5);
    EXPECT_EQ(s.GetArmoryPreset(0)->GetGrenade(), 0);
    // A selection beyond the last preset is put back to 0 by validation.
    s.SetSelectedPreset(9);
    s.ValidateMPSettings(1);
    EXPECT_EQ(s.GetSelectedPreset(), 0);
}

TEST(MultiplayerGameSettings, ArmoLayoutAndRoundTrip)
{
    PlayerProfileBase p;
    MultiplayerGameSettings& s = p.GetMultiplayerGameSettings();
    s.SetKillSignatureString(5);
    s.SetKillSignatureBackground(6);
    s.SetKillSignatureSound(7);
    s.SetKillSignaturePicture(8);
    s.SetSelectedPreset(1);
    MultiplayerArmory& preset = *s.GetArmoryPreset(1);
    preset.SetPrimaryWeapon(3);
    preset.SetPrimaryAttachment(0, 2);
    preset.SetPrimaryAttachment(1, 9);
    preset.SetSecondaryWeapon(19);
    preset.SetSecondaryAttachment(0, 5);
    preset.SetGrenade(0);
    preset.SetSkill(15);
    preset.SetSkill(14);
    std::vector<unsigned char> bytes =
        profiletest::Written([&](DataStream& d) { p.SavePlayerProfile(d, PlayerProfileBase::kKeyArmo); });
    // One leading byte, four kill-signature choices, the selected preset and six presets of eight
    // bytes: 1 + 4 + 1 + 48 = 54.
    ASSERT_EQ(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ((std::vector<unsigned char>(bytes.begin() + 1, bytes.begin() + 6)),
              (std::vector<unsigned char>{5, 6, 7, 8, 1}));
    // Preset 1 in its stored order: primary, secondary, grenade, skills, attachments.
    std::vector<unsigned char> want = {3, 19, 0, 0x00, 0xC0, 2, 9, 5};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 14, bytes.begin() + 22), want);

    PlayerProfileBase q;
    ASSERT_TRUE(profiletest::ReadFrom(bytes, [&](DataStream& d) {
        return q.LoadPlayerProfile(d, PlayerProfileBase::kKeyArmo);
    }));
    MultiplayerGameSettings& r = q.GetMultiplayerGameSettings();
    EXPECT_EQ(r.GetKillSignatureBackground(), 6);
    EXPECT_EQ(r.GetSelectedPreset(), 1);
    EXPECT_TRUE(*r.GetArmoryPreset(1) == preset);
}

TEST(MultiplayerGameSettings, LoadValidatesAgainstTheProfilesRank)
{
    // A stored preset with a rank-90 weapon, loaded into a new player's profile.
    std::vector<unsigned char> bytes(54, 0);
    bytes[0] = 10;
    // 0xFF marks a choice not yet made, which loading turns into 0; a choice that was made is
    // kept, as the picture 40 above is.
    for (int i = 1; i <= 4; ++i)
        bytes[static_cast<std::size_t>(i)] = 0xFF; // no choices yet
    bytes[5] = 9;                                  // no such preset
    for (int preset = 0; preset < 6; ++preset) {
        unsigned char* b = &bytes[static_cast<std::size_t>(6 + 8 * preset)];
        b[0] = 5;    // unlocked at rank 70
        b[1] = 19;
        b[2] = 4;    // rank 90's grenade
        // All sixteen bits break the rule of one skill to a slot, a state SetSkill cannot produce,
        // so loading has to sort it out.
        b[3] = 0xFF; // every skill bit
        b[4] = 0xFF;
        b[5] = b[6] = b[7] = 0xFF;
    }
    PlayerProfileBase p;
    ASSERT_TRUE(profiletest::ReadFrom(bytes, [&](DataStream& d) {
        return p.LoadPlayerProfile(d, PlayerProfileBase::kKeyArmo);
    }));
    MultiplayerGameSettings& s = p.GetMultiplayerGameSettings();
    EXPECT_EQ(s.GetKillSignatureString(), 0);
    EXPECT_EQ(s.GetKillSignaturePicture(), 0);
    EXPECT_EQ(s.GetSelectedPreset(), 0);
    MultiplayerArmory const& a = *s.GetArmoryPreset(0);
    // Weapon 5 and grenade 4 need far higher ranks than a new player has, so they fall back to 3
    // and 0.
    EXPECT_EQ(a.GetPrimaryWeapon(), 3);
    EXPECT_EQ(a.GetGrenade(), 0);
    // Of each slot's lowest skill, only those rank 1 has stay: 6 (slot 0 has 0 first: removed).
    EXPECT_FALSE(a.HasSkill(0));
    EXPECT_FALSE(a.HasSkill(7));
}

} // namespace
