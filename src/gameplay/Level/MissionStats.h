#pragma once
// The end of a campaign mission: the chapter's trophies, the reward, the debriefing music, the
// statistics screen's texts, the best time, and the saved context moved on to the next chapter
// (with a level-start checkpoint); and the two single-player purchases of the store (an
// ammunition refill and power ammunition).
#include "Level/LevelStats.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class GameSettings;
class LocalStoreMP;
class PlayerProfileLocal;
class WorldCheckPoint;
class WorldMusic;

class MissionStats {
public:
    static constexpr int kReward = 500;
    static constexpr int kDebriefingMusic = 5295;
    static constexpr int kWeaponsTrophy = 12;
    static constexpr int kPowerAmmo = 30;
    // The store's single-player items: the refill and the power ammunition.
    static constexpr int kStoreCategory = 12;

    // Trophies of finishing a chapter (chapter index of the finished world), in unlock order;
    // trophy 12 (more than four weapons used) is WeaponsTrophy's.
    static std::vector<int> ChapterTrophies(int chapter, int difficulty, LevelStats const& stats, int firstWeaponId);
    static bool WeaponsTrophy(int chapter, std::uint32_t weaponsUsed);
    // "hits x 100 / shots %", or "--" without a shot or a hit.
    static std::string Accuracy(int shotsFired, int shotsHit);
    // "h:mm:ss" of whole seconds.
    static std::string Time(float seconds);
    static std::string Time(int seconds);

    // The saved context after finishing (chapter, section); false for the last chapter.
    static bool NextContext(int chapter, int section, std::vector<int> const& worldsPerChapter, int& nextChapter,
                            int& nextSection);

    struct Finished {
        int chapter = 0;
        int section = 0;
        int difficulty = 0;
        bool inMatch = false;
        int firstWeaponId = -1;
        // The title's text, "" for none.
        std::string title;
        std::vector<int> worldsPerChapter;
    };
    struct Links {
        GameSettings* settings = nullptr;
        PlayerProfileLocal* profile = nullptr;
        WorldMusic* music = nullptr;
        WorldCheckPoint* checkpoint = nullptr;
        LocalStoreMP const* store = nullptr;
        // The HUD's pause, the push of the "menu_DEBRIEFING" screen with its labels, the
        // player's ammunition refill and the HUD's power-ammunition redraw.
        std::function<void()> pauseHud;
        std::function<void(char const* screen, std::map<std::string, std::string> const& labels)> pushScreen;
        std::function<void()> refillPlayerAmmo;
        std::function<void()> resetHudPowerAmmo;
        // The money text (the string manager's amount format by default: plain digits).
        std::function<std::string(int)> formatAmount;
        // The price of a single-player store item (the store's by default).
        std::function<int(int item)> price;
    };
    Links m_links;
    int m_nextWorld = -1;

    // The statistics screen; returns the labels it was given.
    std::map<std::string, std::string> PushStatsScreen(int nextWorld, Finished const& finished, LevelStats const& stats);
    void PushEndingScreen();

    bool RefillAmmo(int& price);
    bool RefillPowerAmmo(int& price);

private:
    // The store's price of an item of the single-player category; negative when unknown.
    int Price(int item) const;
    bool Buy(int item, int& price);
};
