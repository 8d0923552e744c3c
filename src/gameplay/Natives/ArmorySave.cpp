/*
 * Reads unlock bits, finds the current profile and rank through the native services, and sends
 * armory changes online or saves them with the settings offline.
 */
#include "Natives/ArmorySave.h"

#include "Data/GameSettings.h"
#include "Natives/NativeServices.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/RanksMP.h"

bool UnlockedAtRank(int rank, UnlockMask mask, int id)
{
    // Ids from 32 up share bit 31: id 40 tests bit 31, id 5 bit 5. This also keeps the shift below
    // 32.
    int bit = id & 0xff;
    return (RanksMP::GetUnlockedItemsForRank(rank)->*mask >> (bit < 32 ? bit : 31)) & 1u;
}

PlayerProfileBase* NativeProfile()
{
    GameSettings* settings = GetNativeServices().GetSettings();
    return settings ? settings->GetPlayerProfile() : nullptr;
}

int NativePlayerRank()
{
    PlayerProfileBase* profile = NativeProfile();
    return RanksMP::GetRankForXp(profile ? profile->GetXp() : 0);
}

void SaveArmory(bool withStore)
{
    NativeServices& services = GetNativeServices();
    if (services.IsOnline()) {
        services.SendArmoryParts(withStore);
        return;
    }
    if (GameSettings* settings = services.GetSettings())
        settings->SaveSettings();
}
