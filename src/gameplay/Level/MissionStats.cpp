/*
 * Closes a campaign mission and sells two ammunition items. PushStatsScreen is the main path: it
 * unlocks trophies, pays the reward, changes the sound, records the best time, shows the labels
 * and finally moves the saved context on. The static helpers work from their arguments alone,
 * while the other methods reach the game through m_links, where a link may be left unset. Both
 * purchases go through Buy, which takes the credits before any ammunition is given.
 */
#include "Level/MissionStats.h"

#include "Data/GameSettings.h"
#include "Level/WorldCheckPoint.h"
#include "Level/WorldMusic.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Sound/SoundManager.h"

#include "vnwebtools/store/LocalStoreMP.h"

#include <cstdio>

namespace {

// Bits 0 to 25 are counted; UseWeapon can also set bits 26 to 31, which do not help towards the
// trophy.
constexpr int kMostWeaponsBit = 26;
constexpr int kWeaponsForTrophy = 4;
constexpr int kLastWeaponChapter = 13;
constexpr int kFastChapter = 12;

} // namespace

std::vector<int> MissionStats::ChapterTrophies(int chapter, int difficulty, LevelStats const& stats, int firstWeaponId)
{
    // The range test comes before the shift, and an id of -1 counts as not used, so chapter 1 then
    // grants trophy 18.
    bool const usedFirst = firstWeaponId >= 0 && firstWeaponId < 32 && (stats.weaponsUsed >> firstWeaponId & 1u) != 0;
    switch (chapter) {
    case 0: return {0};
    case 1: return usedFirst ? std::vector<int>{} : std::vector<int>{18};
    case 2: return difficulty == 3 ? std::vector<int>{1, 2} : std::vector<int>{1};
    case 4: return {3};
    case 7: return difficulty == 3 ? std::vector<int>{4, 5} : std::vector<int>{4};
    case 8: return stats.turretOverheated ? std::vector<int>{21} : std::vector<int>{};
    case 9: return {6};
    case kFastChapter: {
        std::vector<int> out = {7, 8};
        if (difficulty == 2 || difficulty == 3)
            out.push_back(9);
        // The limit is strict: 899 seconds is about 14.98 minutes and earns the trophy, 900
        // seconds is exactly 15 and does not.
        if (stats.playTime / 60.0f < 15.0f)
            out.push_back(22);
        return out;
    }
    default: return {};
    }
}

bool MissionStats::WeaponsTrophy(int chapter, std::uint32_t weaponsUsed)
{
    if (chapter == kLastWeaponChapter)
        return false;
    int used = 0;
    for (int bit = 0; bit < kMostWeaponsBit; ++bit)
        used += (weaponsUsed >> bit & 1u) != 0;
    // Five different weapons are needed: a mask of 0x1F passes, 0x0F does not.
    return used > kWeaponsForTrophy;
}

std::string MissionStats::Accuracy(int shotsFired, int shotsHit)
{
    if (shotsFired == 0 || shotsHit == 0)
        return "--";
    char text[32];
    // Widened before the multiplication, as hits times 100 would overflow an int above 21,474,836
    // hits. The division drops the fraction: 2 hits of 3 shots give 200 / 3, shown as "66 %".
    std::snprintf(text, sizeof text, "%d %%", static_cast<int>(static_cast<long long>(shotsHit) * 100 / shotsFired));
    return text;
}

std::string MissionStats::Time(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    // For example, 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds: "1:02:05".
    std::snprintf(text, sizeof text, "%i:%02i:%02i", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

std::string MissionStats::Time(float seconds)
{
    // Whole seconds; a time beyond any play (or not a number) shows as 0.
    return Time(seconds >= 0.0f && seconds < 2.0e9f ? static_cast<int>(seconds) : 0);
}

bool MissionStats::NextContext(int chapter, int section, std::vector<int> const& worldsPerChapter, int& nextChapter,
                               int& nextSection)
{
    int const count = static_cast<int>(worldsPerChapter.size());
    // Both outputs stay untouched when this returns false, so callers must test the result before
    // using them.
    if (chapter < 0 || chapter + 1 >= count)
        return false;
    nextChapter = chapter + 1;
    nextSection = section + 1 < worldsPerChapter[static_cast<std::size_t>(chapter)] ? section + 1 : 0;
    return true;
}

std::map<std::string, std::string> MissionStats::PushStatsScreen(int nextWorld, Finished const& f, LevelStats const& stats)
{
    GameSettings* settings = m_links.settings;
    for (int trophy : ChapterTrophies(f.chapter, f.difficulty, stats, f.firstWeaponId))
        if (settings)
            settings->UnlockTrophy(trophy);
    // A mission finished in a match pays no reward.
    if (!f.inMatch && m_links.profile)
        m_links.profile->AddCredits(kReward);
    m_nextWorld = nextWorld;
    if (m_links.pauseHud)
        m_links.pauseHud();
    if (m_links.music)
        m_links.music->StopAmbientMusic();
    // The running sounds are stopped before the debriefing music starts, so that the music is not
    // among those stopped.
    if (SoundManager* sound = SoundManager::s_instance) {
        sound->StopAllSounds(-1, true, 0.5f);
        sound->StopAllAmbientSounds();
        sound->PlayEx(kDebriefingMusic, nullptr, false, 1.0f, 1.0f, 0, false, nullptr, -1, -1.0f, -1.0f);
    }
    // Converting a float outside the int range is undefined, so such a time becomes 0; a NaN fails
    // both comparisons and becomes 0 too.
    int const seconds = stats.playTime >= 0.0f && stats.playTime < 2.0e9f ? static_cast<int>(stats.playTime) : 0;
    // Must come before the stat_best_time label is read below, so that a record set by this run
    // can already show there.
    if (settings)
        settings->UpdateBestTimes(f.chapter, seconds);

    std::map<std::string, std::string> labels;
    labels["stat_kills"] = std::to_string(stats.kills);
    labels["stat_headshots"] = std::to_string(stats.headShots);
    if (WeaponsTrophy(f.chapter, stats.weaponsUsed) && settings)
        settings->UnlockTrophy(kWeaponsTrophy);
    labels["stat_accuracy"] = Accuracy(stats.shotsFired, stats.shotsHit);
    labels["stat_time"] = Time(stats.playTime);
    labels["stat_best_time"] = Time(settings ? settings->GetTimeInSeconds(f.chapter) : 0);
    labels["difficulty_icon"] = std::to_string(f.difficulty);
    labels["stat_title"] = f.title;
    int const credits = m_links.profile ? m_links.profile->GetMatchCredits() : 0;
    labels["stat_money_gained"] = m_links.formatAmount ? m_links.formatAmount(credits) : std::to_string(credits);
    if (m_links.pushScreen)
        m_links.pushScreen("menu_DEBRIEFING", labels);

    int chapter = 0, section = 0;
    // After the last chapter there is no next context, so neither the saved context nor the
    // checkpoint file is written. Otherwise the context is updated first and the file saved after
    // it.
    if (NextContext(f.chapter, f.section, f.worldsPerChapter, chapter, section)) {
        if (settings)
            settings->UpdateSavedContext(chapter, section);
        if (m_links.checkpoint)
            m_links.checkpoint->SaveCheckPointFile(true, nullptr, false);
    }
    return labels;
}

void MissionStats::PushEndingScreen()
{
    if (m_links.pauseHud)
        m_links.pauseHud();
    if (m_links.pushScreen)
        m_links.pushScreen("menu_Ending", {});
}

// A price link takes precedence over the store. With neither, the -1 makes Buy refuse the item.
int MissionStats::Price(int item) const
{
    if (m_links.price)
        return m_links.price(item);
    return m_links.store ? m_links.store->GetPrice(ItemsTrackingIds::SINGLE_PLAYER_ITEMS, item) : -1;
}

bool MissionStats::Buy(int item, int& price)
{
    // Set before any test, so the caller gets the price of a refused purchase as well.
    price = Price(item);
    PlayerProfileLocal* profile = m_links.profile;
    // A price equal to the total credits is still accepted, and no credits are taken on refusal.
    if (!profile || price < 0 || price > profile->GetTotalCredits())
        return false;
    profile->RemoveCredits(price);
    return true;
}

bool MissionStats::RefillAmmo(int& price)
{
    // Item 0 is the refill. The settings are saved last, once the credits are taken and the refill
    // has been requested.
    if (!Buy(0, price))
        return false;
    if (m_links.refillPlayerAmmo)
        m_links.refillPlayerAmmo();
    if (m_links.settings)
        m_links.settings->SaveSettings();
    return true;
}

bool MissionStats::RefillPowerAmmo(int& price)
{
    if (!Buy(1, price))
        return false;
    // The profile needs no null test here, since Buy returns false without one.
    m_links.profile->AddPowerAmmo(kPowerAmmo);
    if (m_links.resetHudPowerAmmo)
        m_links.resetHudPowerAmmo();
    if (m_links.settings)
        m_links.settings->SaveSettings();
    return true;
}
