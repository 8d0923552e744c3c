#pragma once
// Unlock conditions 0-95: what each measures on a profile, and the text (a format taking the
// target amount) that describes it.
class PlayerProfileBase;

class UnlockConditionsMP {
public:
    // Runs are given by their first and last ids; the tables in the source say which mode,
    // weapon, grenade, attachment or action each id of a run counts.
    enum eUnlockConditions : int {
        kConditionNone = 0,
        kConditionTotalKills = 1,
        kConditionDeaths = 2,
        kConditionHeadshots = 3,
        kConditionAssists = 4,
        kConditionTotalWins = 5,
        kConditionTotalLosses = 6,
        kConditionModeLossesWinsFirst = 7,
        kConditionModeLossesWinsLast = 22,
        kConditionMode4Wins = 23,
        kConditionMode4Losses = 24,
        kConditionWeaponKillsFirst = 25,
        kConditionWeaponKillsLast = 46,
        kConditionGrenadeKillsFirst = 47,
        kConditionGrenadeKillsLast = 52,
        kConditionMeleeKills = 53,
        kConditionAttachmentKillsFirst = 54,
        kConditionAttachmentKillsLast = 63,
        kConditionActionsFirst = 64,
        kConditionActionsLast = 81,
        kConditionAction17 = 82,
        kConditionAction16 = 83,
        kConditionActions4To9First = 84,
        kConditionActions4To9Last = 89,
        kConditionKillStreakKillsFirst = 90,
        kConditionKillStreakKillsLast = 95,
        kConditionCount = 96
    };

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
