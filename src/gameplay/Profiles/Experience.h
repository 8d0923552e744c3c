#pragma once
// The experience, credits and announcing text each multiplayer gameplay action earns. The same
// action numbers index the profile's gameplay-action counters.
class Experience {
public:
    enum eXpActions { kActionCount = 33 };

    struct Award {
        int xp;
        int credits;
        int textId;
    };

    // Actions without an entry of their own (11, 18-20 and any number outside 0-32) earn
    // nothing but still name the default message.
    static Award GetExperienceForAction(int action);
};
