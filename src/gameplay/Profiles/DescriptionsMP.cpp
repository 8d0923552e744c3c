/*
 * Maps weapon, grenade, perk and attachment numbers to text ids. Weapons, grenades and attachments
 * go through tables read by Pick, while perk names come from SkillsMP and perk descriptions are
 * computed. Numbers are checked before use, so callers may pass any and must be ready for -1.
 */
#include "Profiles/DescriptionsMP.h"

#include "Profiles/AttachmentsMP.h"
#include "Profiles/SkillsMP.h"

namespace {

constexpr int kWeaponNames[22] = {131709, 131710, 131711, 131712, 131713, 131714, 131715, 131716,
                                  131717, 131718, 131706, 131707, 131708, 131719, 131720, 131721,
                                  131722, 131726, 131727, 131723, 131724, 131725};
// Grenade type 2 has no texts: no rank unlocks it.
constexpr int kGrenadeNames[7] = {131729, 131730, -1, 131733, 131734, 131731, 131732};
constexpr int kGrenadeDescriptions[7] = {131780, 131781, -1, 131784, 131785, 131782, 131783};
constexpr int kAttachmentNames[10] = {131745, 131741, 131742, 131738, 131739,
                                      131744, 131737, 131736, 131740, 131743};
constexpr int kAttachmentDescriptions[10] = {131831, 131827, 131828, 131824, 131825,
                                             131830, 131823, 131822, 131826, 131829};
constexpr int kAttachmentCategoryText = 131778;

// N comes from the table itself, so the bounds check follows when a table grows.
template <int N>
int Pick(int const (&table)[N], int i)
{
    return i >= 0 && i < N ? table[i] : -1;
}

} // namespace

int DescriptionsMP::GetWeaponName(int w)
{
    return Pick(kWeaponNames, w);
}

// Weapons have no description text of their own: the name's id is returned.
int DescriptionsMP::GetWeaponDescription(int w)
{
    return GetWeaponName(w);
}

// Each test relies on the ones before it: weapon 9 fails the first and gets 131768, weapon 10 gets
// 131766.
int DescriptionsMP::GetWeaponCategory(int w)
{
    if (w < 0 || w > 21)
        return -1;
    if (w <= 6)
        return 131767;
    if (w <= 9)
        return 131768;
    if (w <= 12)
        return 131766;
    if (w <= 14)
        return 131769;
    if (w <= 16)
        return 131770;
    if (w <= 18)
        return 131772;
    return 131771;
}

int DescriptionsMP::GetGrenadeName(int g)
{
    return Pick(kGrenadeNames, g);
}

int DescriptionsMP::GetGrenadeDescription(int g)
{
    return Pick(kGrenadeDescriptions, g);
}

int DescriptionsMP::GetGrenadeCategory(int g)
{
    // A missing name also rules out grenade type 2, which a plain range check would let through.
    if (GetGrenadeName(g) == -1)
        return -1;
    return g == 4 ? 131774 : 131773;
}

int DescriptionsMP::GetPerkName(int p)
{
    // The name is read from level 0, so it does not depend on the level a player has.
    return p >= 0 && p < SkillsMP::kSkillCount ? SkillsMP::GetSkill(p, 0).nameTextId : -1;
}

int DescriptionsMP::GetPerkDescription(int p, int level)
{
    if (p < 0 || p >= SkillsMP::kSkillCount || level < 0 || level > 1)
        return -1;
    if (p == 14)
        return 131818 + level;
    if (p == 15)
        return 131816 + level;
    // Two ids a perk, one for each level: perk 3 at level 1 is 131786 + 6 + 1 = 131793. Perk 14
    // breaks the pattern: its pair starts at 131818, not at 131814.
    return 131786 + 2 * p + level;
}

int DescriptionsMP::GetPerkCategory(int p)
{
    if (p < 0 || p >= SkillsMP::kSkillCount)
        return -1;
    return p <= 6 || p == 15 ? 131776 : 131777;
}

int DescriptionsMP::GetAttachmentName(int a)
{
    return Pick(kAttachmentNames, a);
}

int DescriptionsMP::GetAttachmentDescription(int a)
{
    return Pick(kAttachmentDescriptions, a);
}

// All attachments share one category text, whatever AttachmentsMP::GetAttachmentCategory says.
int DescriptionsMP::GetAttachmentCategory(int a)
{
    return a >= 0 && a < AttachmentsMP::kAttachmentCount ? kAttachmentCategoryText : -1;
}
