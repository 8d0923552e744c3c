/*
 * Maps a condition number to the profile counter it measures and to the text that describes it.
 * Conditions that stand alone go through a switch; the others form runs, where the distance from
 * the first id picks a table entry or leads straight to the counter's index. The two functions
 * divide up the numbers separately, so moving a run means changing the enum and both of them.
 */
#include "Profiles/UnlockConditionsMP.h"

#include "Profiles/AttachmentsMP.h"
#include "Profiles/PlayerProfileBase.h"

namespace {

// The mode conditions in pairs (losses, wins) of these game modes.
constexpr int kPairModes[8] = {0, 1, 2, 8, 6, 5, 7, 3};
// One entry for each id from 25 to 46: condition 28 reads entry 3, which is weapon 0.
constexpr int kWeapons[22] = {10, 11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 19, 20, 21, 17, 18};
constexpr int kGrenades[6] = {0, 1, 5, 6, 3, 4};
constexpr int kAttachmentItems[10] = {39, 38, 35, 40, 34, 45, 29, 36, 37, 28};
constexpr int kActions64[18] = {12, 15, 14, 13, 25, 22, 23, 21, 24, 18, 19, 20, 26, 27, 29, 30, 31, 32};
constexpr int kWinTexts[9] = {131537, 131538, 131539, 131540, 131541, 131542, 131543, 131544, 131545};

} // namespace

int UnlockConditionsMP::GetCurrentValueForCondition(int c, PlayerProfileBase const* p)
{
    // With a target of 0 or more, -1 makes IsUnlocked fail for every condition except 0.
    if (!p)
        return -1;
    switch (c) {
    case kConditionTotalKills: return p->GetTotalKills();
    case kConditionDeaths: return p->GetDeaths();
    case kConditionHeadshots: return p->GetHeadshots();
    case kConditionAssists: return p->GetAssists();
    case kConditionTotalWins: return p->GetTotalWins();
    case kConditionTotalLosses: return p->GetTotalLoses();
    case kConditionMode4Wins: return p->GetWins(4);
    case kConditionMode4Losses: return p->GetLoses(4);
    case kConditionMeleeKills: return p->GetKillsMelee();
    case kConditionAction17: return p->GetGameplayAction(17);
    case kConditionAction16: return p->GetGameplayAction(16);
    default: break;
    }
    auto const in = [c](int first, int last) { return c >= first && c <= last; };
    if (in(kConditionModeLossesWinsFirst, kConditionModeLossesWinsLast)) {
        // Condition 12 lies 5 into the run: 5 / 2 = 2 picks mode 2, and the odd remainder means
        // wins.
        int const pair = c - kConditionModeLossesWinsFirst;
        int const mode = kPairModes[pair / 2];
        return pair % 2 == 0 ? p->GetLoses(mode) : p->GetWins(mode);
    }
    if (in(kConditionWeaponKillsFirst, kConditionWeaponKillsLast))
        return p->GetKillsWeapon(kWeapons[c - kConditionWeaponKillsFirst]);
    if (in(kConditionGrenadeKillsFirst, kConditionGrenadeKillsLast))
        return p->GetKillsGrenade(kGrenades[c - kConditionGrenadeKillsFirst]);
    if (in(kConditionAttachmentKillsFirst, kConditionAttachmentKillsLast))
        return p->GetKillsAttachment(
            AttachmentsMP::GetAttachmentIndex(kAttachmentItems[c - kConditionAttachmentKillsFirst]));
    if (in(kConditionActionsFirst, kConditionActionsLast))
        return p->GetGameplayAction(kActions64[c - kConditionActionsFirst]);
    if (in(kConditionActions4To9First, kConditionActions4To9Last))
        return p->GetGameplayAction(c - kConditionActions4To9First + 4);
    if (in(kConditionKillStreakKillsFirst, kConditionKillStreakKillsLast))
        return p->GetKillStreakKill(c - kConditionKillStreakKillsFirst);
    return -1;
}

int UnlockConditionsMP::GetUnlockConditionString(int c)
{
    if (c < 0 || c >= kConditionCount)
        return -1;
    if (c == 0)
        return 131447;
    if (c <= 6)
        return 131446 + c;
    if (c <= 24) {
        // Losses per game mode share condition 6's text; wins have one each.
        bool win = c == 23 || (c <= 22 && (c - 7) % 2 == 1);
        if (!win)
            return 131452;
        // Condition 12 takes entry (12 - 8) / 2 = 2, text 131539. Condition 23 lies outside the
        // pairs and takes the last entry.
        return kWinTexts[c == 23 ? 8 : (c - 8) / 2];
    }
    // One unbroken block, 131498 to 131536, covers weapons, grenades, melee and attachments.
    if (c <= 63)
        return 131498 + (c - 25);
    if (c <= 93)
        return 131465 + (c - 64);
    // The run above ends at 131494 for condition 93 and 131495 is passed over, so the last two are
    // given by hand.
    return c == 94 ? 131496 : 131497;
}
