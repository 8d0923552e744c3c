#pragma once
// The multiplayer ranks: the experience each of the 90 ranks begins at, the veteran titles,
// what each rank unlocks (cumulative) and the weapons sorted by the rank that unlocks them.
// Compiled-in tables; records are built on first request and cached. Main thread only.
#include <cstdint>
#include <vector>

class RanksMP {
public:
    static constexpr int kRankCount = 90;
    static constexpr int kGrenadeTypes = 7;
    static constexpr int kSkillCount = 16;

    static int const xpForRank[kRankCount];

    struct Rank {
        std::int8_t rank = 0;
        std::int8_t grenadeCounts[kGrenadeTypes] = {};
        int nameTextId = 0;
        std::uint32_t weapons = 0;
        std::uint32_t skills = 0;
        std::uint32_t grenades = 0;
        std::uint32_t attachments = 0;
        bool valid = false;
        std::int8_t skillLevels[kSkillCount] = {};
    };

    struct UnlockRank {
        int item;
        int rank;
    };

    static std::vector<Rank> s_ranksCache;
    static std::vector<UnlockRank> s_sortedPrimaryWeapons;
    static std::vector<UnlockRank> s_sortedSecondaryWeapons;
    static std::vector<UnlockRank> s_sortedSkills;
    static std::vector<UnlockRank> s_sortedAttachments;
    static std::vector<UnlockRank> s_sortedGrenades;

    // 1 plus the thresholds 1-89 the experience reaches: 1 to 90.
    static int GetRankForXp(int xp);
    static int GetVeteranXP() { return 5000000; }
    // Text id of veteran rank i's title (0-9); -1 otherwise.
    static int GetVeteranTitle(int i);
    static bool IsPrimaryWeapon(int w) { return w <= 16 && w != 7 && w != 8 && w != 9; }
    static bool IsSecondaryWeapon(int w) { return !IsPrimaryWeapon(w); }
    // The cached record of a rank (1-90; others are clamped into range). Valid until the
    // next call: callers copy it at once.
    static Rank const* GetUnlockedItemsForRank(int rank);
    static void InitSortedWeapon();
    static bool CompareRanks(UnlockRank const& a, UnlockRank const& b) { return a.rank < b.rank; }
};
