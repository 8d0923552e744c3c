/*
 * Looks skills up in one constant table whose row index is the skill number, so both functions
 * depend on the order of the rows.
 */
#include "Profiles/SkillsMP.h"

namespace {

struct Row {
    int value;
    int upgraded;
    // Cannot be worked out from the index: skill 14 has 131763 and skill 15 has 131762.
    int nameTextId;
    int uses;
    int slot;
};

constexpr Row kSkills[SkillsMP::kSkillCount] = {
    {10, 20, 131747, 1, 0},   {10, 20, 131748, 1, 0},   {25, 35, 131749, 1, 0},  {25, 35, 131750, 1, 0},
    {0, 0, 131751, -1, 0},    {25, 35, 131752, -1, 0},  {100, 200, 131753, -1, 0}, {25, 50, 131754, -1, 1},
    {15, 30, 131755, -1, 1},  {50, 75, 131756, -1, 1},  {1, 2, 131757, -1, 1},   {211, 215, 131758, -1, 1},
    {1, 2, 131759, -1, 1},    {10, 20, 131760, -1, 1},  {0, 0, 131763, -1, 1},   {50, 100, 131762, -1, 0},
};

constexpr int kSecondTextId = 131747;

} // namespace

SkillsMP::Skill SkillsMP::GetSkill(int skill, int level)
{
    if (skill < 0 || skill >= kSkillCount)
        return {0, -1, -1, -1, skill, 0};
    Row const& r = kSkills[skill];
    // Skill 6 gives 100 at level 0 and 200 at level 1 or above.
    return {level > 0 ? r.upgraded : r.value, r.nameTextId, kSecondTextId, r.uses, skill, r.slot};
}

int SkillsMP::GetCategory(int skill)
{
    return skill >= 0 && skill < kSkillCount ? kSkills[skill].slot : 0;
}
