#pragma once
// Unlock conditions 0-95: what each measures on a profile, and the text (a format taking the
// target amount) that describes it.
class PlayerProfileBase;

class UnlockConditionsMP {
public:
    enum eUnlockConditions { kConditionCount = 96 };

    // The profile counter the condition measures; -1 for condition 0, any number outside 1-95
    // or a null profile.
    static int GetCurrentValueForCondition(int condition, PlayerProfileBase const* profile);
    // The text id describing the condition; -1 outside 0-95.
    static int GetUnlockConditionString(int condition);
    // The availability test shared by kill signatures, challenges and armory items.
    static bool IsUnlocked(int condition, int value, PlayerProfileBase const* profile)
    {
        return condition == 0 || GetCurrentValueForCondition(condition, profile) >= value;
    }
};
