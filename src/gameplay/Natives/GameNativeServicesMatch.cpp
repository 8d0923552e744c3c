// The natives' services that read the running match's statistics.
#include "Natives/GameNativeServices.h"

#include "Data/GameSettings.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Profiles/PlayerProfileBase.h"
#include "World/Gameplay.h"

bool GameNativeServices::GetMatchUnlocks(NativeMatchUnlocks& unlocks)
{
    MatchStatistics* statistics = Gameplay::s_instance ? Gameplay::s_instance->GetMatchStatistics() : nullptr;
    if (!statistics)
        return false;
    MultiplayerStatsManager& stats = statistics->Stats();
    unlocks.grenades = stats.GetMatchGrenadeUnlocked();
    unlocks.weapons = stats.GetMatchWeaponUnlocked();
    unlocks.attachments = stats.GetMatchAttachmentsUnlocked();
    unlocks.skills = stats.GetMatchSkillUnlocked();
    unlocks.titles = stats.GetMatchKillSignaturesStringUnlocked();
    unlocks.backgrounds = stats.GetMatchKillSignaturesBackgroundUnlocked();
    unlocks.pictures = stats.GetMatchKillSignaturesPictureUnlocked();
    unlocks.sounds = stats.GetMatchKillSignaturesSoundUnlocked();
    for (int g = 0; g < NativeMatchUnlocks::kGrenades; ++g)
        unlocks.grenadeCounts[g] = stats.GetMatchGrenadeUnlockedCount(g);
    unlocks.veteran = stats.IsVeteranUnlocked();
    GameSettings* settings = GameSettings::GetInstance();
    PlayerProfileBase const* profile = settings ? settings->GetPlayerProfile() : nullptr;
    unlocks.veteranRank = profile ? profile->GetVeteranRank() : 0;
    return true;
}
