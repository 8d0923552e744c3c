#pragma once
// The player's options, campaign progress, best times, trophies, multiplayer identity and the
// host's match settings, with the local player profile; one instance for the process. Every
// change to a stored value rewrites the whole saved game ("SaveGame.bin" in the save folder):
// it is written to a temporary file, flushed and renamed over the old one, so a save cut short
// leaves the previous or the new file. A damaged or foreign file is refused as a whole with a
// logged line and the defaults, and moved beside ("SaveGame.bin.damaged") so the next save does
// not destroy what a player may still want. Main thread only.
#include "Data/MultiplayerMatchSettings.h"
#include "Data/SettingsListener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PlayerProfileBase;
class PlayerProfileLocal;
class PlayerProfileOnline;
struct SavedGame;

class GameSettings {
public:
    // A fixed underlying type makes every int a value of the enumeration: a difficulty from a
    // file converts without undefined behaviour and the range checks on it hold.
    enum eDifficulty : std::int32_t { DIFFICULTY_EASY = 0, DIFFICULTY_NORMAL, DIFFICULTY_HARD, DIFFICULTY_INSANE };

    struct Trophy {
        std::int32_t unused = 0;
        std::int32_t value2 = 0;
        std::int32_t value3 = 0;
        std::int32_t unlocked = 0;
    };

    static constexpr int kBestTimes = 128;
    static constexpr int kMaxLevels = 32;
    static constexpr int kNameSize = 16;
    // A fixed text standing for this device: six two-digit groups separated by colons.
    static constexpr char const* kDeviceText = "20:26:12:14:17:18";
    static constexpr int kTrophyResource = 3;

    // saveFolder ends with a separator; empty takes the application's save folder.
    explicit GameSettings(std::string saveFolder = {});
    ~GameSettings();
    GameSettings(GameSettings const&) = delete;
    GameSettings& operator=(GameSettings const&) = delete;

    static GameSettings* s_gameSettings;
    static GameSettings* GetInstance() { return s_gameSettings; }

    // Never while a match is running.
    bool IsInGodMode() const;
    bool IsDismembermentActive() const { return m_dismemberment; }
    bool IsHUDvisible() const { return m_hudVisible; }
    bool IsShowFPS() const { return m_showFps; }
    bool ShowAlpha01Server() const { return m_alpha01Server; }
    void SetShowDebugInfo(bool on);
    bool IsShowDebugInfo() const;

    bool IsDifficultyLevelUnlocked(eDifficulty d) const;
    static int GetActForChapter(int chapter);
    // -1 without a current difficulty (the default -1).
    int GetTimeInSeconds(int level) const
    {
        return m_difficulty >= DIFFICULTY_EASY && m_difficulty <= DIFFICULTY_INSANE
                   ? GetTimeInSeconds(level, eDifficulty(m_difficulty))
                   : -1;
    }
    int GetTimeInSeconds(int level, eDifficulty d) const;
    Trophy const* GetTrophy(int i) const;
    bool IsTrophyUnlocked(int i) const;
    int GetTrophyCount() const { return static_cast<int>(m_trophies.size()); }
    void UnlockTrophy(int i);
    // Shows a newly unlocked trophy (its picture and text id); the in-game HUD sets it.
    std::function<void(int picture, int textId)> m_trophyNotice;
    // The running HUD takes a new camera or gyroscope sensitivity (percentage / 100) at once.
    std::function<void(float scale)> m_cameraSensitivityNotice;
    std::function<void(float factor)> m_gyroSensitivityNotice;
    // The running HUD builds its controls again for a control scheme (-1: the one it shows)
    // on the chosen hand.
    std::function<void(int scheme, bool leftHanded)> m_controlSchemeNotice;
    void IncStealthMeleeKills();
    void UpdateSavedContext(int level, int checkpoint);
    void UnlockAll();
    void UpdateLanguageSetting();
    void UpdateBestTimes(int level, int seconds);
    void UpdateSavedControlScheme(int scheme);

    void ToggleAutoAimGrenade() { Toggle(m_autoAimGrenade); }
    void ToggleRadar() { Toggle(m_radar); }
    void ToggleMuteKillSignAudio() { Toggle(m_muteKillSignAudio); }
    void ToggleBloodState() { Toggle(m_dismemberment); }
    void ToogleCamRecenter() { Toggle(m_camRecenter); }
    void ToggleGyroscopicAiming() { Toggle(m_gyroAiming); }
    void ToggleHints() { Toggle(m_hints); }
    void ToggleInvertedYAxis() { Toggle(m_invertedYAxis); }
    void ToggleHitMark() { Toggle(m_hitMark); }
    void ToggleObjectiveArrow() { Toggle(m_objectiveArrow); }
    void ToggleAutoAim() { Toggle(m_autoAim); }
    void ToggleLeftHandedMode();

    void SetCameraSpeed(float s);
    void SetGyroCameraSpeed(float s);
    void SetSfxVolume(float v);
    void SetMusicVolume(float v);
    void SetMultiplayerModelId(int id) { m_multiplayerModelId = id; }
    void SetMultiplayerName(char const* name);

    PlayerProfileLocal* GetPlayerProfileLocal() const { return m_profileLocal.get(); }
    // The logged-in account's profile, filled part by part by the online profile storage.
    PlayerProfileOnline* GetPlayerProfileOnline() const { return m_profileOnline.get(); }
    // The online profile while the player is online with it loaded, the local one otherwise.
    PlayerProfileBase* GetPlayerProfile() const;
    // Set by the online service once the account's profile has loaded, cleared when it goes.
    void SetOnlineProfileActive(bool active) { m_onlineProfileActive = active; }

    bool LoadTrophiesData();
    std::string const& getDefaultSaveFile() const { return m_saveFile; }
    // The folder of the saved game and the checkpoint (ends with a separator), and the
    // application's save folder that a settings object without one takes.
    std::string const& GetSaveFolder() const { return m_saveFolder; }
    static std::string DefaultSaveFolder();
    bool SaveSettings();
    bool LoadSettings();

    // Levels of the campaign's level list (at most 32, four difficulties share the best times).
    void SetLevelCount(int count);
    int GetLevelCount() const { return m_levelCount; }
    void SetDifficulty(int d) { m_difficulty = d; }

    MultiplayerMatchSettings& GetMatchSettings() { return m_matchSettings; }

    bool m_godMode = false;
    bool m_hudVisible = true;
    bool m_unlockAll = false;
    bool m_showFps = false;
    bool m_autoAimGrenade = true;
    bool m_dismemberment = true;
    bool m_muteKillSignAudio = false;
    bool m_radar = true;
    bool m_autoAim = true;
    bool m_objectiveArrow = true;
    bool m_hitMark = true;
    bool m_invertedYAxis = false;
    bool m_leftHanded = false;
    bool m_hardUnlocked = false;
    std::int32_t m_language = 10;
    std::int32_t m_savedLevel = -1;
    std::int32_t m_savedCheckpoint = -1;
    std::int32_t m_progress[4] = {};
    std::int32_t m_controlScheme = 1;
    std::int32_t m_stealthMeleeKills = 0;
    std::int32_t m_difficulty = -1;
    std::int32_t m_cameraSpeed = 50;
    std::int32_t m_gyroCameraSpeed = 50;
    bool m_hints = true;
    bool m_gyroAiming = false;
    bool m_alpha01Server = false;
    // Where the test-server slot joins: this machine unless the studio's network names its server.
    std::string m_testServerAddress = "127.0.0.1";
    bool m_allLevels = false;
    bool m_statsX50 = false;
    bool m_askForReview = true;
    bool m_camRecenter = true;
    std::int32_t m_sfxVolume = 100;
    std::int32_t m_musicVolume = 80;
    std::int32_t m_bestTimes[kBestTimes] = {};
    std::vector<Trophy> m_trophies;
    char m_multiplayerName[kNameSize] = {};
    std::int32_t m_multiplayerModelId = -1;
    std::int32_t m_preferredGameMode = -1;
    MultiplayerMatchSettings m_matchSettings;
    std::unique_ptr<PlayerProfileLocal> m_profileLocal;
    std::unique_ptr<PlayerProfileOnline> m_profileOnline;
    bool m_onlineProfileActive = false;
    bool m_fromOtherDevice = false;
    char m_deviceText[18] = {};
    // Seeds of the key of the store's saved catalogue copy. They lie in the saved game beside
    // what they protect: tamper evidence at best, never proof of a purchase.
    std::uint32_t m_storeSeedA = 0;
    std::uint32_t m_storeSeedB = 0;
    bool m_profileNotLoaded = true;
    std::int32_t m_lastNotifiedVersion = 0;

private:
    void Toggle(bool& flag);
    void ToSaved(SavedGame& saved) const;
    // What a run starts with when no saved game of ours can be read.
    void StartWithoutSave(bool generateSeeds);
    void Apply(SavedGame const& saved);
    void ReadCheckPointHeader();
    void KeepDamagedFile(std::string const& why);
    static void AnnounceLanguage(int language);
    static void AnnounceVolume(SettingsListener::Slider slider, float volume, bool atOnce);
    static int DeviceLanguage();
    void GenerateSeeds(std::uint32_t& a, std::uint32_t& b);

    std::string m_saveFile;
    std::string m_saveFolder;
    int m_levelCount = kMaxLevels;
};
