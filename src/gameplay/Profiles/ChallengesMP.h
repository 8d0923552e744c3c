#pragma once
// The 76 multiplayer challenges. Each has five tiers; a tier is complete when a lifetime
// counter of the player (an unlock condition) reaches its target. Completed tiers are not
// stored: they follow from the counters, which only grow.
class PlayerProfileBase;

class ChallengesMP {
public:
    static constexpr int kChallenges = 76;
    static constexpr int kTiers = 5;

    enum eCategory { kLifetime, kActions, kGameModes, kWeapons, kAttachments, kKillChains };

    struct Challenge {
        int conditions[kTiers];
        int targets[kTiers];
        int xp[kTiers];
        int credits[kTiers];
        int nameTextId;
        int category;
    };

    static Challenge s_challenges[kChallenges];
    static bool s_isInitialized;

    static void InitChallenges();
    // The record of challenge c (0-75), filled first if need be; null outside.
    static Challenge const* GetChallenge(int c);
    // Whether tier t (0-4) of challenge c is complete for the profile.
    static bool IsTierComplete(int c, int t, PlayerProfileBase const* profile);
    // The leading complete tiers of challenge c (the menus' count).
    static int GetCompletedTiers(int c, PlayerProfileBase const* profile);
};
