/*
 * Turns experience into a rank, and a rank into the full set of things unlocked by then. kUnlocks
 * holds just what is new at a rank; Build adds up the rows as far as the rank asked for, and
 * GetUnlockedItemsForRank keeps the result in s_ranksCache so that later requests skip the work.
 * InitSortedWeapon reads those same records to find where each weapon first appears, so a weapon's
 * rank is written down in one place.
 */
#include "Profiles/RanksMP.h"

#include "Profiles/AttachmentsMP.h"

#include <algorithm>

// The index is the rank minus one: entry 1 (1000) is where rank 2 begins, entry 89 (5000000) where
// rank 90 does. The values must keep rising, since GetRankForXp counts how many are reached.
int const RanksMP::xpForRank[kRankCount] = {
    0,       1000,    2500,    5000,    7500,    11250,   15000,   18750,   23750,   28750,
    33750,   38750,   46250,   53750,   61250,   70000,   80000,   90000,   100000,  110000,
    120000,  130000,  140000,  150000,  160000,  175000,  190000,  205000,  225000,  245000,
    270000,  300000,  330000,  365000,  400000,  435000,  480000,  525000,  570000,  615000,
    660000,  705000,  750000,  800000,  850000,  900000,  950000,  1000000, 1050000, 1100000,
    1150000, 1200000, 1250000, 1300000, 1350000, 1400000, 1450000, 1500000, 1550000, 1600000,
    1650000, 1700000, 1750000, 1800000, 1850000, 1925000, 2000000, 2075000, 2150000, 2250000,
    2350000, 2450000, 2550000, 2650000, 2750000, 2850000, 2950000, 3050000, 3150000, 3250000,
    3350000, 3500000, 3650000, 3800000, 4000000, 4200000, 4400000, 4600000, 4800000, 5000000,
};

// Slot rank - 1 holds that rank. Slots added by a resize but not yet asked for stay default, with
// valid false.
std::vector<RanksMP::Rank> RanksMP::s_ranksCache;
std::vector<RanksMP::UnlockRank> RanksMP::s_sortedPrimaryWeapons;
std::vector<RanksMP::UnlockRank> RanksMP::s_sortedSecondaryWeapons;
std::vector<RanksMP::UnlockRank> RanksMP::s_sortedSkills;
std::vector<RanksMP::UnlockRank> RanksMP::s_sortedAttachments;
std::vector<RanksMP::UnlockRank> RanksMP::s_sortedGrenades;

namespace {

constexpr int kFirstRankText = 131602;
// Follows straight on from the rank names: rank 90 has 131602 + 89 = 131691.
constexpr int kFirstVeteranText = 131692;

// What one rank adds to everything below it.
struct Unlock {
    int rank;
    int weapons[2]; // -1: none
    int skills[3];
    int grenade; // type, or -1
    int grenadeCount;
};

// Rows must stay in ascending rank, because Build stops at the first one above its target. A rank
// without a row, such as 5 or 29, differs from the rank below only in its number and name.
Unlock const kUnlocks[] = {
    // rank, weapons, skills, grenade type and count
    {1, {3, 19}, {6, 14, 15}, 0, 1},
    {2, {-1, -1}, {7, -1, -1}, -1, 0},
    {3, {10, -1}, {-1, -1, -1}, -1, 0},
    {4, {-1, -1}, {1, -1, -1}, -1, 0},
    {6, {-1, -1}, {13, -1, -1}, -1, 0},
    {7, {7, -1}, {-1, -1, -1}, -1, 0},
    {8, {-1, -1}, {-1, -1, -1}, 1, 1},
    {9, {-1, -1}, {2, -1, -1}, -1, 0},
    {10, {15, -1}, {-1, -1, -1}, -1, 0},
    {11, {-1, -1}, {8, -1, -1}, -1, 0},
    {12, {20, -1}, {-1, -1, -1}, -1, 0},
    {13, {-1, -1}, {3, -1, -1}, -1, 0},
    {14, {-1, -1}, {-1, -1, -1}, 5, 1},
    {15, {-1, -1}, {9, -1, -1}, -1, 0},
    {16, {1, -1}, {-1, -1, -1}, -1, 0},
    {17, {-1, -1}, {0, -1, -1}, -1, 0},
    {18, {17, -1}, {-1, -1, -1}, -1, 0},
    {19, {-1, -1}, {10, -1, -1}, -1, 0},
    {20, {-1, -1}, {-1, -1, -1}, 6, 1},
    {21, {-1, -1}, {4, -1, -1}, -1, 0},
    {22, {13, -1}, {-1, -1, -1}, -1, 0},
    {23, {-1, -1}, {12, -1, -1}, -1, 0},
    {24, {11, -1}, {-1, -1, -1}, -1, 0},
    {25, {-1, -1}, {5, -1, -1}, -1, 0},
    {26, {-1, -1}, {-1, -1, -1}, 3, 1},
    {27, {-1, -1}, {11, -1, -1}, -1, 0},
    {28, {6, -1}, {-1, -1, -1}, -1, 0},
    {31, {8, -1}, {-1, -1, -1}, -1, 0},
    {35, {2, -1}, {-1, -1, -1}, -1, 0},
    {40, {12, -1}, {-1, -1, -1}, -1, 0},
    {46, {0, -1}, {-1, -1, -1}, -1, 0},
    {52, {16, -1}, {-1, -1, -1}, -1, 0},
    {58, {9, -1}, {-1, -1, -1}, -1, 0},
    {64, {14, -1}, {-1, -1, -1}, -1, 0},
    {70, {5, -1}, {-1, -1, -1}, -1, 0},
    {76, {18, -1}, {-1, -1, -1}, -1, 0},
    {82, {21, -1}, {-1, -1, -1}, -1, 0},
    {90, {-1, -1}, {-1, -1, -1}, 4, 4},
};

// Rank 1's attachments by item id; together they cover every index.
constexpr int kRankOneAttachmentItems[10] = {37, 38, 28, 29, 35, 36, 39, 40, 45, 34};

// Rank 3 takes the rows for 1, 2 and 3: weapons 3, 19 and 10 set the mask 0x80408.
RanksMP::Rank Build(int rank)
{
    RanksMP::Rank r;
    r.rank = static_cast<std::int8_t>(rank);
    r.valid = true;
    r.nameTextId = kFirstRankText + rank - 1;
    for (Unlock const& u : kUnlocks) {
        if (u.rank > rank)
            break;
        for (int w : u.weapons)
            if (w >= 0)
                r.weapons |= 1u << w;
        for (int s : u.skills) {
            if (s < 0)
                continue;
            r.skills |= 1u << s;
            r.skillLevels[s] = 1;
        }
        if (u.grenade >= 0) {
            r.grenades |= 1u << u.grenade;
            r.grenadeCounts[u.grenade] = static_cast<std::int8_t>(r.grenadeCounts[u.grenade] + u.grenadeCount);
        }
        // Every rank from 1 up passes through this row, so each record carries these attachments.
        if (u.rank == 1)
            for (int item : kRankOneAttachmentItems)
                r.attachments |= 1u << AttachmentsMP::GetAttachmentIndex(item);
    }
    return r;
}

} // namespace

// Counts the thresholds reached: 2500 reaches entries 1 and 2 and gives rank 3, while 2499 gives
// rank 2. Anything below 1000, negatives included, is rank 1.
int RanksMP::GetRankForXp(int xp)
{
    int rank = 1;
    for (int i = 1; i < kRankCount; ++i)
        if (xp >= xpForRank[i])
            ++rank;
    return rank;
}

int RanksMP::GetVeteranTitle(int i)
{
    return i >= 0 && i < 10 ? kFirstVeteranText + i : -1;
}

RanksMP::Rank const* RanksMP::GetUnlockedItemsForRank(int rank)
{
    // Every caller passes 1-90; anything else is held to that range rather than indexing
    // outside the cache.
    rank = std::clamp(rank, 1, kRankCount);
    std::size_t at = static_cast<std::size_t>(rank - 1);
    if (s_ranksCache.size() > at && s_ranksCache[at].valid)
        return &s_ranksCache[at];
    Rank built = Build(rank);
    // Growing may move the records, which ends the life of pointers handed out earlier. If rank 5
    // is the first request, five slots are made and only the last is filled.
    if (s_ranksCache.size() < static_cast<std::size_t>(rank))
        s_ranksCache.resize(static_cast<std::size_t>(rank));
    s_ranksCache[at] = built;
    return &s_ranksCache[at];
}

void RanksMP::InitSortedWeapon()
{
    s_sortedPrimaryWeapons.clear();
    s_sortedSecondaryWeapons.clear();
    for (int w = 0; w < 32; ++w) {
        std::uint32_t bit = 1u << w;
        // The top rank holds every unlock, so a bit absent here (weapon 4, and 22 to 31) gets no
        // entry. Asking for it first also brings the cache to full size before the walk below.
        if (!(GetUnlockedItemsForRank(kRankCount)->weapons & bit))
            continue;
        // Walking down works because unlocks are never taken away. Weapon 21 goes from 90 to 82,
        // as rank 81 lacks it; weapon 3 goes to 1, where the first test ends the loop.
        int lowest = kRankCount;
        while (lowest > 1 && (GetUnlockedItemsForRank(lowest - 1)->weapons & bit))
            --lowest;
        (IsPrimaryWeapon(w) ? s_sortedPrimaryWeapons : s_sortedSecondaryWeapons).push_back({w, lowest});
    }
    // std::sort leaves ties in no set order, but none arise: the one row with two weapons, 3 and
    // 19, puts one in each list.
    std::sort(s_sortedPrimaryWeapons.begin(), s_sortedPrimaryWeapons.end(), CompareRanks);
    std::sort(s_sortedSecondaryWeapons.begin(), s_sortedSecondaryWeapons.end(), CompareRanks);
}
