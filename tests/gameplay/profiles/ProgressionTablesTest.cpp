// The compiled-in progression tables: skills, attachments, descriptions, unlock conditions,
// ranks and kill signatures, checked against values worked out by hand.
#include "Profiles/AttachmentsMP.h"
#include "Profiles/ChallengesMP.h"
#include "Profiles/DescriptionsMP.h"
#include "Profiles/Experience.h"
#include "Profiles/KillSignaturesMP.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "Profiles/SkillsMP.h"
#include "Profiles/UnlockConditionsMP.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

TEST(SkillsMP, ValuesLevelsAndSlots)
{
    // Skills 16 and -3 lie outside the table and give value 0, name -1, uses -1 and slot 0. Slot 0
    // is also a real answer, as for skill 0, so it does not reveal a bad number.
    struct Case {
        int skill, level, value, name, uses, slot;
    } const cases[] = {
        {0, 0, 10, 131747, 1, 0},   {0, 1, 20, 131747, 1, 0},  {6, 3, 200, 131753, -1, 0},
        {11, 0, 211, 131758, -1, 1}, {14, 1, 0, 131763, -1, 1}, {15, 0, 50, 131762, -1, 0},
        {16, 0, 0, -1, -1, 0},      {-3, 1, 0, -1, -1, 0},
    };
    for (Case const& c : cases) {
        SkillsMP::Skill s = SkillsMP::GetSkill(c.skill, c.level);
        EXPECT_EQ(s.value, c.value) << c.skill;
        EXPECT_EQ(s.nameTextId, c.name) << c.skill;
        EXPECT_EQ(s.uses, c.uses) << c.skill;
        EXPECT_EQ(s.slot, c.slot) << c.skill;
        EXPECT_EQ(s.skill, c.skill);
        EXPECT_EQ(SkillsMP::GetCategory(c.skill), c.slot) << c.skill;
    }
    EXPECT_EQ(SkillsMP::GetSkill(3, 0).secondTextId, 131747);
}

TEST(AttachmentsMP, IndexesAndFit)
{
    // Turns an item number into an attachment index, or -1 when no attachment has that item. The
    // items are not consecutive: 28 is attachment 0 and 34 is attachment 2, with 30 unused.
    EXPECT_EQ(AttachmentsMP::GetAttachmentIndex(28), 0);
    EXPECT_EQ(AttachmentsMP::GetAttachmentIndex(34), 2);
    EXPECT_EQ(AttachmentsMP::GetAttachmentIndex(30), -1);
    EXPECT_EQ(AttachmentsMP::GetAttachmentRank(6), 0);
    EXPECT_EQ(AttachmentsMP::GetAttachmentCategory(0), 3);
    EXPECT_EQ(AttachmentsMP::GetAttachmentCategory(10), 0);
    // How many attachments each weapon takes, worked out from the fit table.
    int const fits[26] = {9, 9, 9, 9, 9, 9, 9, 4, 4, 5, 9, 9, 9, 8, 8, 7, 7, 0, 2, 3, 3, 1, 0, 0, 0, 0};
    // Each fit adds 1, so the sum proves how many attachments fit but not which. The checks after
    // the loop settle two weapons: 21 takes only attachment 0, and 10 takes all but attachment 2.
    for (int w = 0; w < 26; ++w) {
        int n = 0;
        for (int a = 0; a < 10; ++a)
            n += AttachmentsMP::IsAttachmentCompatibleWithWeapon(a, w);
        EXPECT_EQ(n, fits[w]) << "weapon " << w;
    }
    EXPECT_TRUE(AttachmentsMP::IsAttachmentCompatibleWithWeapon(0, 21));
    EXPECT_FALSE(AttachmentsMP::IsAttachmentCompatibleWithWeapon(2, 10));
    // Attachment 10 and weapon 26 are each one past the end and must answer false instead of
    // reading beyond the table.
    EXPECT_FALSE(AttachmentsMP::IsAttachmentCompatibleWithWeapon(10, 0));
    EXPECT_FALSE(AttachmentsMP::IsAttachmentCompatibleWithWeapon(0, 26));
}

TEST(DescriptionsMP, TextIds)
{
    struct Case {
        char const* what;
        int got, want;
    } const cases[] = {
        {"weapon 0", DescriptionsMP::GetWeaponName(0), 131709},
        {"weapon 10", DescriptionsMP::GetWeaponName(10), 131706},
        {"weapon 17", DescriptionsMP::GetWeaponName(17), 131726},
        {"weapon 21", DescriptionsMP::GetWeaponDescription(21), 131725},
        {"weapon 22", DescriptionsMP::GetWeaponName(22), -1},
        {"category 8", DescriptionsMP::GetWeaponCategory(8), 131768},
        {"category 18", DescriptionsMP::GetWeaponCategory(18), 131772},
        {"grenade 2", DescriptionsMP::GetGrenadeName(2), -1},
        {"grenade 5", DescriptionsMP::GetGrenadeName(5), 131731},
        {"grenade 4 category", DescriptionsMP::GetGrenadeCategory(4), 131774},
        {"grenade 6 description", DescriptionsMP::GetGrenadeDescription(6), 131783},
        {"perk 5 level 1", DescriptionsMP::GetPerkDescription(5, 1), 131797},
        {"perk 5 level 2", DescriptionsMP::GetPerkDescription(5, 2), -1},
        {"perk 14", DescriptionsMP::GetPerkDescription(14, 0), 131818},
        {"perk 15", DescriptionsMP::GetPerkDescription(15, 1), 131817},
        {"perk 15 category", DescriptionsMP::GetPerkCategory(15), 131776},
        {"perk 7 category", DescriptionsMP::GetPerkCategory(7), 131777},
        {"perk 12 name", DescriptionsMP::GetPerkName(12), 131759},
        {"attachment 9", DescriptionsMP::GetAttachmentName(9), 131743},
        {"attachment 3", DescriptionsMP::GetAttachmentDescription(3), 131824},
        {"attachment category", DescriptionsMP::GetAttachmentCategory(4), 131778},
    };
    // An answer of -1 means there is no text: weapon 22 is past the last one, grenade 2 is a gap
    // inside the range, and perk 5 has a level 1 but no level 2.
    for (Case const& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(UnlockConditionsMP, ConditionTexts)
{
    // Conditions may share a text: 0 and 1 both give 131447, and 6, 7 and 24 give 131452. The
    // table ends at 95, so 96 and -1 have none.
    struct Case {
        int condition, text;
    } const cases[] = {{0, 131447},  {1, 131447},  {6, 131452},  {7, 131452},  {24, 131452}, {8, 131537},
                       {22, 131544}, {23, 131545}, {25, 131498}, {63, 131536}, {64, 131465}, {93, 131494},
                       {94, 131496}, {95, 131497}, {96, -1},     {-1, -1}};
    for (Case const& c : cases)
        EXPECT_EQ(UnlockConditionsMP::GetUnlockConditionString(c.condition), c.text) << c.condition;
}

TEST(UnlockConditionsMP, ConditionsReadTheProfilesCounters)
{
    PlayerProfileBase p;
    p.AddKillWeapon(18, 1);      // condition 46
    p.AddKillGrenade(4, 1);      // condition 52
    p.AddKillAttachment(0, 1);   // item 28: condition 63
    p.AddGameplayAction(32, 1);  // condition 81
    p.AddGameplayAction(9, 1);   // condition 89
    p.AddKillStreakKill(5, 1);   // condition 95
    p.AddWin(3, 1);              // condition 22
    p.AddLose(4, 1);             // condition 24
    for (int c = 0; c < 100; ++c) {
        // Conditions 5 and 6 are expected at 1 as well, although no call above is marked with
        // them. The others from 1 to 95 must stay 0, which catches a counter wired to the wrong
        // condition.
        int want = (c == 46 || c == 52 || c == 63 || c == 81 || c == 89 || c == 95 || c == 22 || c == 24 ||
                    c == 5 || c == 6)
                       ? 1
                       : 0;
        // Condition 0 has a text but no value to read, so it answers -1 like the numbers past 95,
        // not 0.
        if (c == 0 || c >= 96)
            want = -1;
        EXPECT_EQ(UnlockConditionsMP::GetCurrentValueForCondition(c, &p), want) << "condition " << c;
    }
    EXPECT_EQ(UnlockConditionsMP::GetCurrentValueForCondition(1, nullptr), -1);
}

TEST(RanksMP, RankOfExperience)
{
    // A threshold belongs to the higher rank: 999 is rank 1 and 1000 already rank 2. Ranks run
    // from 1 to 90, and XP below 0 or above 5000000 is held to that range.
    struct Case {
        int xp, rank;
    } const cases[] = {{0, 1}, {999, 1}, {1000, 2}, {2499, 2}, {4999999, 89}, {5000000, 90}, {90000000, 90}, {-5, 1}};
    for (Case const& c : cases)
        EXPECT_EQ(RanksMP::GetRankForXp(c.xp), c.rank) << c.xp;
    EXPECT_EQ(RanksMP::GetVeteranTitle(0), 131692);
    EXPECT_EQ(RanksMP::GetVeteranTitle(9), 131701);
    EXPECT_EQ(RanksMP::GetVeteranTitle(10), -1);
    EXPECT_EQ(RanksMP::GetVeteranTitle(-1), -1);
    // Exactly one of the two answers is true for each number, even for those past the last weapon,
    // 21.
    for (int w = 0; w < 40; ++w)
        EXPECT_NE(RanksMP::IsPrimaryWeapon(w), RanksMP::IsSecondaryWeapon(w)) << w;
}

TEST(RanksMP, UnlocksAreCumulativeAndCached)
{
    // The cache is static and may hold entries from earlier calls; the size and valid checks below
    // need it to start empty.
    RanksMP::s_ranksCache.clear();
    // The dereference copies the rank, so the comparisons further down do not depend on what later
    // calls do to the cache.
    RanksMP::Rank ten = *RanksMP::GetUnlockedItemsForRank(10);
    ASSERT_EQ(RanksMP::s_ranksCache.size(), 10u);
    // The index is the rank less one, so entry 4 is rank 5. Asking for rank 10 makes room for it
    // without filling it in.
    EXPECT_FALSE(RanksMP::s_ranksCache[4].valid);
    RanksMP::Rank five = *RanksMP::GetUnlockedItemsForRank(5);
    EXPECT_EQ(five.rank, 5);
    // Name ids run with the rank: 131606 for rank 5, so 131606 + 85 = 131691 for rank 90.
    EXPECT_EQ(five.nameTextId, 131606);
    // Bit n stands for weapon n. Weapons 3 and 19 come at rank 1 and weapon 10 at rank 3; by rank
    // 10, weapons 7 and 15 have joined them, in line with the sorted lists tested below.
    EXPECT_EQ(five.weapons, (1u << 3) | (1u << 19) | (1u << 10));
    EXPECT_EQ(five.skills, (1u << 6) | (1u << 14) | (1u << 15) | (1u << 7) | (1u << 1));
    EXPECT_EQ(ten.weapons, five.weapons | (1u << 7) | (1u << 15));
    EXPECT_EQ(ten.grenadeCounts[1], 1);

    RanksMP::Rank one = *RanksMP::GetUnlockedItemsForRank(1);
    EXPECT_EQ(one.attachments, 0x3FFu);
    EXPECT_EQ(one.grenades, 1u);
    EXPECT_EQ(one.grenadeCounts[0], 1);
    EXPECT_EQ(one.skillLevels[6], 1);
    EXPECT_EQ(one.skillLevels[7], 0);

    RanksMP::Rank last = *RanksMP::GetUnlockedItemsForRank(90);
    EXPECT_EQ(last.nameTextId, 131691);
    // There are 22 bits for weapons 0 to 21, less weapon 4, which is missing from both sorted
    // lists too.
    EXPECT_EQ(last.weapons, 0x3FFFFFu & ~(1u << 4));
    EXPECT_EQ(last.skills, 0xFFFFu);
    // Grenade 2 stays out even at the last rank; DescriptionsMP has no name for it either.
    EXPECT_EQ(last.grenades, 0x7Fu & ~(1u << 2));
    EXPECT_EQ(last.grenadeCounts[4], 4);
    // A rank without a row of its own changes only the name.
    RanksMP::Rank r29 = *RanksMP::GetUnlockedItemsForRank(29);
    RanksMP::Rank r30 = *RanksMP::GetUnlockedItemsForRank(30);
    EXPECT_EQ(r29.weapons, r30.weapons);
    EXPECT_EQ(r30.nameTextId, r29.nameTextId + 1);
}

TEST(RanksMP, WeaponsSortedByTheRankThatUnlocksThem)
{
    RanksMP::InitSortedWeapon();
    auto items = [](std::vector<RanksMP::UnlockRank> const& list) {
        std::vector<std::pair<int, int>> out;
        for (RanksMP::UnlockRank const& u : list)
            out.emplace_back(u.item, u.rank);
        return out;
    };
    std::vector<std::pair<int, int>> primary = {{3, 1},   {10, 3},  {15, 10}, {1, 16}, {13, 22}, {11, 24}, {6, 28},
                                                {2, 35},  {12, 40}, {0, 46},  {16, 52}, {14, 64}, {5, 70}};
    std::vector<std::pair<int, int>> secondary = {{19, 1}, {7, 7}, {20, 12}, {17, 18}, {8, 31}, {9, 58}, {18, 76}, {21, 82}};
    EXPECT_EQ(items(RanksMP::s_sortedPrimaryWeapons), primary);
    EXPECT_EQ(items(RanksMP::s_sortedSecondaryWeapons), secondary);
    RanksMP::InitSortedWeapon();
    // A second call must rebuild the lists, not append to them: the 13 primary weapons would turn
    // into 26.
    EXPECT_EQ(RanksMP::s_sortedPrimaryWeapons.size(), primary.size());
}

TEST(KillSignaturesMP, ShippedTablesAreAllAvailable)
{
    PlayerProfileBase p;
    // No counter has been raised: a new profile already gets every bit.
    EXPECT_EQ(std::popcount(KillSignaturesMP::StringMask(&p)), 64);
    EXPECT_EQ(KillSignaturesMP::BackgroundMask(&p), 0x3FFu);
    EXPECT_EQ(KillSignaturesMP::SoundMask(&p), 0x7FFu);
    EXPECT_EQ(std::popcount(KillSignaturesMP::PictureMask(&p)), 64);
    EXPECT_EQ(KillSignaturesMP::killSignaturesSound[0].soundId, -1);
    EXPECT_EQ(KillSignaturesMP::killSignaturesSound[3].soundId, 741);
    // Text ids do not follow the rows: 48 to 49 jumps by ten, while 49 to 63 rises by only four.
    EXPECT_EQ(KillSignaturesMP::killSignaturesString[48].id, 131429);
    EXPECT_EQ(KillSignaturesMP::killSignaturesString[49].id, 131439);
    EXPECT_EQ(KillSignaturesMP::killSignaturesString[63].id, 131443);
    EXPECT_EQ(KillSignaturesMP::killSignaturesPicture[17].id, 17);
}

TEST(Experience, AwardsPerAction)
{
    // Numbers with no award, such as 11, 18 and -1, give 0 XP and 0 credits with text 131564.
    // Action 0 has that text too, so the text alone cannot show whether there is an award.
    struct Case {
        int action, xp, credits, text;
    } const cases[] = {{0, 200, 35, 131564},  {1, 300, 50, 131565},   {3, 250, 45, 131575},  {10, 1000, 500, 131577},
                       {11, 0, 0, 131564},    {17, 200, 50, 131597},  {18, 0, 0, 131564},    {20, 0, 0, 131564},
                       {21, 500, 100, 131583}, {32, 100, 20, 131595}, {33, 0, 0, 131564},    {-1, 0, 0, 131564}};
    for (Case const& c : cases) {
        Experience::Award a = Experience::GetExperienceForAction(c.action);
        EXPECT_EQ(a.xp, c.xp) << c.action;
        EXPECT_EQ(a.credits, c.credits) << c.action;
        EXPECT_EQ(a.textId, c.text) << c.action;
    }
    // Action 10 pays 500 credits, and this loop keeps it the only action to reach that.
    for (int action = 0; action < Experience::kActionCount; ++action)
        if (action != 10) {
            EXPECT_LT(Experience::GetExperienceForAction(action).credits, 500) << action;
        }
}

TEST(ChallengesMP, TableContents)
{
    struct Case {
        int challenge, condition, target1, target5, name, category;
    } const cases[] = {
        {0, 1, 100, 5000, 131286, 0},  {3, 3, 100, 5000, 131289, 0},  {10, 31, 15, 1000, 131296, 3},
        {11, 33, 15, 1000, 131297, 3}, {31, 53, 15, 1000, 131317, 3}, {41, 63, 15, 1000, 131358, 4},
        {46, 23, 15, 1000, 131322, 2}, {48, 22, 15, 1000, 131325, 2}, {53, 94, 15, 1000, 131364, 5},
        {54, 95, 10, 100, 131365, 5},  {60, 89, 15, 1000, 131331, 1}, {69, 72, 15, 1000, 131340, 1},
        {73, 79, 15, 1000, 131344, 1}, {75, 83, 15, 1000, 131348, 1},
    };
    for (Case const& c : cases) {
        ChallengesMP::Challenge const* r = ChallengesMP::GetChallenge(c.challenge);
        ASSERT_NE(r, nullptr);
        // The five tiers of a challenge share one condition and differ in their targets, which go
        // from 100 to 5000 for challenge 0.
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(r->conditions[t], c.condition) << c.challenge;
        EXPECT_EQ(r->targets[0], c.target1) << c.challenge;
        EXPECT_EQ(r->targets[4], c.target5) << c.challenge;
        EXPECT_EQ(r->nameTextId, c.name) << c.challenge;
        EXPECT_EQ(r->category, c.category) << c.challenge;
        EXPECT_EQ(r->xp[2], 4000);
        EXPECT_EQ(r->credits[4], 10000);
    }
    EXPECT_EQ(ChallengesMP::GetChallenge(76), nullptr);
    // Each condition has at most one challenge, and the listed ones have none.
    std::vector<int> uses(96, 0);
    // The index is not range-checked, so this relies on each condition lying between 0 and 95.
    for (int c = 0; c < ChallengesMP::kChallenges; ++c)
        ++uses[static_cast<std::size_t>(ChallengesMP::GetChallenge(c)->conditions[0])];
    // Twenty of the 96 conditions have no challenge, which leaves 76: one for each challenge
    // number from 0 to 75.
    for (int none : {0, 5, 6, 7, 9, 11, 13, 14, 15, 17, 19, 20, 21, 24, 32, 73, 74, 75, 80, 81})
        EXPECT_EQ(uses[static_cast<std::size_t>(none)], 0) << none;
    for (int u : uses)
        EXPECT_LE(u, 1);
}

TEST(ChallengesMP, TiersFollowTheCounters)
{
    PlayerProfileBase p;
    EXPECT_EQ(ChallengesMP::GetCompletedTiers(54, &p), 0);
    // Challenge 0 reads condition 1, which action 0 raises. Its last target is 5000, so 4999
    // completes four tiers and the next kill the fifth: a tier is met at its target, not beyond
    // it.
    for (int i = 0; i < 4999; ++i)
        p.AddGameplayAction(0, 1); // kills
    EXPECT_EQ(ChallengesMP::GetCompletedTiers(0, &p), 4);
    p.AddGameplayAction(0, 1);
    EXPECT_EQ(ChallengesMP::GetCompletedTiers(0, &p), 5);
    EXPECT_TRUE(ChallengesMP::IsTierComplete(0, 4, &p));
    // Tiers count from 0, so 4 is the fifth and last; 5 is out of range and false even with all
    // tiers done.
    EXPECT_FALSE(ChallengesMP::IsTierComplete(0, 5, &p));
}

} // namespace
