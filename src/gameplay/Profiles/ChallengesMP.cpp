/*
 * Builds the challenge table on first use and works out progress from it. GetChallenge fills the
 * table when needed and checks the index, IsTierComplete hands a tier's condition and target to
 * UnlockConditionsMP, and GetCompletedTiers counts upwards until a tier fails. Readers should come
 * through GetChallenge, because s_challenges is all zeros until it is filled.
 */
#include "Profiles/ChallengesMP.h"

#include "Profiles/UnlockConditionsMP.h"

ChallengesMP::Challenge ChallengesMP::s_challenges[kChallenges] = {};
bool ChallengesMP::s_isInitialized = false;

namespace {

constexpr int kPatternA[5] = {100, 250, 500, 1000, 5000};
constexpr int kPatternB[5] = {15, 50, 250, 500, 1000};
constexpr int kPatternC[5] = {15, 50, 100, 250, 1000};
constexpr int kPatternD[5] = {10, 25, 50, 75, 100};
constexpr int kRewards[5] = {1000, 2000, 4000, 6000, 10000};

// All five tiers share one condition and differ in target and reward; each tier pays the same
// number of xp as of credits.
void Fill(int c, int condition, int const (&targets)[5], int nameTextId, int category)
{
    ChallengesMP::Challenge& r = ChallengesMP::s_challenges[c];
    for (int t = 0; t < ChallengesMP::kTiers; ++t) {
        r.conditions[t] = condition;
        r.targets[t] = targets[t];
        r.xp[t] = kRewards[t];
        r.credits[t] = kRewards[t];
    }
    r.nameTextId = nameTextId;
    r.category = category;
}

// Challenges first..first+n-1 on consecutive conditions and consecutive name texts.
void FillRun(int first, int n, int condition, int const (&targets)[5], int nameTextId, int category)
{
    for (int i = 0; i < n; ++i)
        Fill(first + i, condition + i, targets, nameTextId + i, category);
}

} // namespace

// The calls together cover 0-75 without gap or overlap. In a run everything steps together:
// FillRun(11, 21, 33, ...) ends with challenge 31 on condition 53 and text 131317.
void ChallengesMP::InitChallenges()
{
    // Not in numeric order: challenge 2 uses condition 4 and challenge 3 uses condition 3.
    int const lifetime[4] = {1, 2, 4, 3};
    for (int i = 0; i < 4; ++i)
        Fill(i, lifetime[i], kPatternA, 131286 + i, kLifetime);
    FillRun(4, 7, 25, kPatternB, 131290, kWeapons);
    FillRun(11, 21, 33, kPatternB, 131297, kWeapons);
    FillRun(32, 10, 54, kPatternB, 131349, kAttachments);
    int const modes[7] = {8, 10, 12, 16, 23, 18, 22};
    // Listed singly because the text ids skip 131324.
    int const modeTexts[7] = {131318, 131319, 131320, 131321, 131322, 131323, 131325};
    for (int i = 0; i < 7; ++i)
        Fill(42 + i, modes[i], kPatternC, modeTexts[i], kGameModes);
    int const streakTexts[5] = {131359, 131360, 131361, 131362, 131364};
    for (int i = 0; i < 5; ++i)
        Fill(49 + i, 90 + i, kPatternB, streakTexts[i], kKillChains);
    Fill(54, 95, kPatternD, 131365, kKillChains);
    FillRun(55, 6, 84, kPatternB, 131326, kActions);
    FillRun(61, 9, 64, kPatternB, 131332, kActions);
    FillRun(70, 4, 76, kPatternB, 131341, kActions);
    FillRun(74, 2, 82, kPatternB, 131347, kActions);
    s_isInitialized = true;
}

ChallengesMP::Challenge const* ChallengesMP::GetChallenge(int c)
{
    if (c < 0 || c >= kChallenges)
        return nullptr;
    if (!s_isInitialized)
        InitChallenges();
    return &s_challenges[c];
}

bool ChallengesMP::IsTierComplete(int c, int t, PlayerProfileBase const* profile)
{
    Challenge const* r = GetChallenge(c);
    if (!r || t < 0 || t >= kTiers)
        return false;
    return UnlockConditionsMP::IsUnlocked(r->conditions[t], r->targets[t], profile);
}

int ChallengesMP::GetCompletedTiers(int c, PlayerProfileBase const* profile)
{
    int n = 0;
    // Stops at the first incomplete tier. A counter of 300 against 100, 250, 500 gives 2. The
    // targets rise within each pattern, so no later tier can be complete before an earlier one.
    while (n < kTiers && IsTierComplete(c, n, profile))
        ++n;
    return n;
}
