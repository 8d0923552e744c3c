#include "Profiles/UnlockConditionsMP.h"

#include "Profiles/AttachmentsMP.h"
#include "Profiles/PlayerProfileBase.h"

namespace {

// Conditions 7-22 in pairs (losses, wins) of these game modes.
constexpr int kPairModes[8] = {0, 1, 2, 8, 6, 5, 7, 3};
constexpr int kWeapons[22] = {10, 11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 19, 20, 21, 17, 18};
constexpr int kGrenades[6] = {0, 1, 5, 6, 3, 4};
constexpr int kAttachmentItems[10] = {39, 38, 35, 40, 34, 45, 29, 36, 37, 28};
constexpr int kActions64[18] = {12, 15, 14, 13, 25, 22, 23, 21, 24, 18, 19, 20, 26, 27, 29, 30, 31, 32};
constexpr int kWinTexts[9] = {131537, 131538, 131539, 131540, 131541, 131542, 131543, 131544, 131545};

} // namespace

int UnlockConditionsMP::GetCurrentValueForCondition(int c, PlayerProfileBase const* p)
{
    if (!p)
        return -1;
    switch (c) {
    case 1: return p->GetTotalKills();
    case 2: return p->GetDeaths();
    case 3: return p->GetHeadshots();
    case 4: return p->GetAssists();
    case 5: return p->GetTotalWins();
    case 6: return p->GetTotalLoses();
    case 23: return p->GetWins(4);
    case 24: return p->GetLoses(4);
    case 53: return p->GetKillsMelee();
    case 82: return p->GetGameplayAction(17);
    case 83: return p->GetGameplayAction(16);
    default: break;
    }
    if (c >= 7 && c <= 22) {
        int mode = kPairModes[(c - 7) / 2];
        return (c - 7) % 2 == 0 ? p->GetLoses(mode) : p->GetWins(mode);
    }
    if (c >= 25 && c <= 46)
        return p->GetKillsWeapon(kWeapons[c - 25]);
    if (c >= 47 && c <= 52)
        return p->GetKillsGrenade(kGrenades[c - 47]);
    if (c >= 54 && c <= 63)
        return p->GetKillsAttachment(AttachmentsMP::GetAttachmentIndex(kAttachmentItems[c - 54]));
    if (c >= 64 && c <= 81)
        return p->GetGameplayAction(kActions64[c - 64]);
    if (c >= 84 && c <= 89)
        return p->GetGameplayAction(c - 80);
    if (c >= 90 && c <= 95)
        return p->GetKillStreakKill(c - 90);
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
        return kWinTexts[c == 23 ? 8 : (c - 8) / 2];
    }
    if (c <= 63)
        return 131498 + (c - 25);
    if (c <= 93)
        return 131465 + (c - 64);
    return c == 94 ? 131496 : 131497;
}
