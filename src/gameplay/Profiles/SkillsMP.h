#pragma once
// The sixteen skills (perks) of a multiplayer loadout: the slot each occupies and its value at
// each upgrade level. Compiled in; text ids point into the game's string tables.
class SkillsMP {
public:
    enum eSkills { kSkillCount = 16 };

    struct Skill {
        int value;
        int nameTextId;
        int secondTextId;
        int uses; // deployable skills: uses per life; passive ones -1
        int skill;
        int slot;
    };

    // The upgraded value applies at any level above 0. A number outside 0-15 gives value 0,
    // text ids -1, uses -1, the number itself and slot 0.
    static Skill GetSkill(int skill, int level);
    // The loadout slot (0 or 1) of the skill; 0 for any other number.
    static int GetCategory(int skill);
};
