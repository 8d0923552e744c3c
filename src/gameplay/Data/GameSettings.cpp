/*
 * Holds the player's settings, progress, best times and trophies in memory and mirrors them to one
 * save file. LoadSettings reads the trophy table, then the save, and either applies it or starts
 * from defaults; it must run before the setters that save, since SaveSettings writes a snapshot of
 * the current members over the file. Changes reach the rest of the game through SettingsListener
 * and the notice callbacks. The current level, checkpoint and difficulty are restored from the
 * header of a separate checkpoint file.
 */
#include "Data/GameSettings.h"

#include "Core/Sys.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/FileStream.h"
#include "Data/FileSystemVnf.h"
#include "Data/Language.h"
#include "Data/SavedGame.h"
#include "Data/SettingsListener.h"
#include "Data/StringMgr.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/PlayerProfileOnline.h"

#include "vnf/app/App.h"
#include "vnf/base/Saturate.h"
#include "vnwebtools/SafeFile.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <sys/stat.h>

GameSettings* GameSettings::s_gameSettings = nullptr;

namespace {

constexpr char const* kSaveName = "SaveGame.bin";
constexpr char const* kCheckPointName = "CheckPoint.bin";
constexpr int kCheckPointVersion = 15;
// Unlocking each of the rows 41 to 46 earns row 47. The reward lies outside that range, so
// unlocking it does not start the check again.
constexpr int kFirstRowTrophy = 41;
constexpr int kLastRowTrophy = 46;
constexpr int kRowTrophiesReward = 47;
constexpr int kStealthTrophy = 10;
constexpr int kStealthKillsForTrophy = 20;
constexpr int kDefaultNameText = 0x500FE;

} // namespace

// A listener's folder wins; no answer or an empty one falls back to the path of the vnf layer.
std::string GameSettings::DefaultSaveFolder()
{
    std::optional<std::string> folder = SettingsListener::Ask<std::string>([](SettingsListener const& l) { return l.SaveFolder(); });
    return folder && !folder->empty() ? *folder : std::string(vnf::m_savePath);
}

namespace {

// Fills the whole field with zeros first, so the text is terminated and no old characters remain
// behind a shorter one. Text longer than size - 1 is cut, and null gives an empty field.
void CopyText(char* out, std::size_t size, char const* text)
{
    std::memset(out, 0, size);
    if (text)
        std::memcpy(out, text, strnlen(text, size - 1));
}

// Hundredths of a slider's value; a value off the slider is brought back onto it.
std::int32_t Hundredths(float v)
{
    return vnf::SaturateCast<std::int32_t>(static_cast<double>(v) * 100.0);
}

} // namespace

// The online profile is built from a raw pointer to the local one. Members are initialised in
// declaration order, so m_profileLocal has to stay declared before m_profileOnline.
GameSettings::GameSettings(std::string saveFolder)
    : m_profileLocal(std::make_unique<PlayerProfileLocal>()),
      m_profileOnline(std::make_unique<PlayerProfileOnline>(m_profileLocal.get())), m_saveFolder(saveFolder.empty() ? DefaultSaveFolder() : saveFolder)
{
    s_gameSettings = this;
    char path[1024];
    // No separator is added here or for the checkpoint file: the folder must end with one, as in
    // "saves/" giving "saves/SaveGame.bin".
    std::snprintf(path, sizeof path, "%s%s", m_saveFolder.c_str(), kSaveName);
    m_saveFile = path;
}

PlayerProfileBase* GameSettings::GetPlayerProfile() const
{
    if (m_onlineProfileActive && m_profileOnline)
        return m_profileOnline.get();
    return m_profileLocal.get();
}

GameSettings::~GameSettings()
{
    // A newer instance may have taken over the global pointer; it is cleared only while it still
    // names this one.
    if (s_gameSettings == this)
        s_gameSettings = nullptr;
}

// A running match overrides the flag without changing it. When no listener answers, no match is
// assumed.
bool GameSettings::IsInGodMode() const
{
    bool const match = SettingsListener::Ask<bool>([](SettingsListener const& l) { return l.IsMatchRunning(); }).value_or(false);
    return !match && m_godMode;
}

// The choice lives with the listeners: nothing is stored here, and it is not part of the save.
void GameSettings::SetShowDebugInfo(bool on)
{
    SettingsListener::ForEach([on](SettingsListener& l) { l.OnShowDebugInfoChosen(on); });
}

bool GameSettings::IsShowDebugInfo() const
{
    return SettingsListener::Ask<bool>([](SettingsListener const& l) { return l.ShowsDebugInfo(); }).value_or(false);
}

// Every level up to hard is open from the start. Insane needs m_hardUnlocked, which
// UpdateSavedContext sets when it gets level -1 on hard.
bool GameSettings::IsDifficultyLevelUnlocked(eDifficulty d) const
{
    if (d <= DIFFICULTY_HARD)
        return true;
    return d == DIFFICULTY_INSANE && m_hardUnlocked;
}

int GameSettings::GetActForChapter(int chapter)
{
    // Chapters up to 4 give act 0, 5 to 8 give act 1, and 9 onwards give act 2.
    return chapter > 8 ? 2 : chapter >= 5 ? 1 : 0;
}

int GameSettings::GetTimeInSeconds(int level, eDifficulty d) const
{
    if (level < 0 || level >= m_levelCount || d < 0 || d > DIFFICULTY_INSANE)
        return -1;
    // Times lie in one block of m_levelCount slots per difficulty: with 10 levels, level 3 on
    // difficulty 2 is slot 23. A different level count therefore moves the slots of every
    // difficulty above 0. A slot of 0 means no time yet, while -1 is returned for an argument off
    // the range.
    return m_bestTimes[level + m_levelCount * d];
}

GameSettings::Trophy const* GameSettings::GetTrophy(int i) const
{
    return i >= 0 && i < GetTrophyCount() ? &m_trophies[std::size_t(i)] : nullptr;
}

bool GameSettings::IsTrophyUnlocked(int i) const
{
    Trophy const* t = GetTrophy(i);
    return t && t->unlocked != 0;
}

// Repeated calls are harmless to the callback and the file: a row that is already unlocked, or not
// in the table, returns before both.
void GameSettings::UnlockTrophy(int i)
{
    if (i < 0 || i >= GetTrophyCount() || IsTrophyUnlocked(i))
        return;
    if (m_trophyNotice)
        m_trophyNotice(m_trophies[std::size_t(i)].value3, m_trophies[std::size_t(i)].value2);
    // Set before the group check below, which would otherwise find this very row still locked and
    // never grant the reward.
    m_trophies[std::size_t(i)].unlocked = 1;
    SaveSettings();
    if (i >= kFirstRowTrophy && i <= kLastRowTrophy) {
        // One locked or absent row among the six ends the check. With 41 to 45 unlocked, unlocking
        // 46 passes the loop and goes on to row 47.
        for (int t = kFirstRowTrophy; t <= kLastRowTrophy; ++t)
            if (!IsTrophyUnlocked(t))
                return;
        UnlockTrophy(kRowTrophiesReward);
    }
}

void GameSettings::IncStealthMeleeKills()
{
    // The counter stops at its maximum instead of overflowing.
    if (m_stealthMeleeKills < INT32_MAX)
        ++m_stealthMeleeKills;
    SaveSettings();
    // At or above 20 rather than exactly 20, so a count restored from a save past the mark still
    // earns the trophy. UnlockTrophy ignores the later calls.
    if (m_stealthMeleeKills >= kStealthKillsForTrophy)
        UnlockTrophy(kStealthTrophy);
}

// Level -1 stands for no level to record: it leaves the saved position alone and, on hard, opens
// insane.
void GameSettings::UpdateSavedContext(int level, int checkpoint)
{
    if (level != -1) {
        // Progress on one difficulty counts for the easier ones too, and is only ever raised.
        // Reaching level 5 on difficulty 2 turns 3, 6, 0, 1 into 5, 6, 5, 1. A difficulty of -1
        // touches no entry.
        for (int d = 0; d <= m_difficulty && d < 4; ++d)
            if (m_progress[d] < level)
                m_progress[d] = level;
        m_savedLevel = level;
        m_savedCheckpoint = checkpoint;
    } else if (m_difficulty == DIFFICULTY_HARD) {
        m_hardUnlocked = true;
    }
    SaveSettings();
}

void GameSettings::UnlockAll()
{
    int const difficulty = m_difficulty;
    for (int d = 0; d < 4; ++d) {
        // UpdateSavedContext works on the current difficulty, so the member itself is stepped
        // through the four values and put back afterwards.
        m_difficulty = d;
        for (int j = 0; j < m_levelCount; ++j)
            UpdateSavedContext(j, 0);
    }
    m_hardUnlocked = true;
    m_difficulty = difficulty;
}

void GameSettings::UpdateLanguageSetting()
{
    StringMgr* strings = StringMgr::Get();
    // 10 serves as "no language" here and in the device language checks, so a missing string
    // manager leaves the setting as it is.
    int const current = strings ? strings->getCurrentLanguage() : 10;
    if (current != m_language && current != 10) {
        m_language = current;
        SaveSettings();
    }
}

void GameSettings::UpdateBestTimes(int level, int seconds)
{
    if (level < 0 || level >= m_levelCount || m_difficulty < 0 || m_difficulty > DIFFICULTY_INSANE)
        return;
    std::int32_t& slot = m_bestTimes[level + m_levelCount * m_difficulty];
    // An empty slot takes any time, a filled one only a shorter time: 95 seconds is stored first,
    // 120 then changes nothing, and 80 replaces it.
    if (slot == 0 || seconds < slot)
        slot = seconds;
    SaveSettings();
}

void GameSettings::UpdateSavedControlScheme(int scheme)
{
    if (m_controlSchemeNotice)
        m_controlSchemeNotice(scheme, m_leftHanded);
    m_controlScheme = scheme;
    SaveSettings();
}

void GameSettings::ToggleLeftHandedMode()
{
    m_leftHanded = !m_leftHanded;
    // The scheme itself does not change here, so -1 is passed in its place and only the hand is
    // new.
    if (m_controlSchemeNotice)
        m_controlSchemeNotice(-1, m_leftHanded);
    SaveSettings();
}

// The flag must be a member that ToSaved copies, or the save that follows would not contain the
// change.
void GameSettings::Toggle(bool& flag)
{
    flag = !flag;
    SaveSettings();
}

void GameSettings::SetCameraSpeed(float s)
{
    m_cameraSpeed = Hundredths(s);
    // The callback gets the value read back from the stored hundredths, the same precision that a
    // later load restores.
    if (m_cameraSensitivityNotice)
        m_cameraSensitivityNotice(static_cast<float>(m_cameraSpeed) / 100.0f);
    SaveSettings();
}

void GameSettings::SetGyroCameraSpeed(float s)
{
    m_gyroCameraSpeed = Hundredths(s);
    if (m_gyroSensitivityNotice)
        m_gyroSensitivityNotice(static_cast<float>(m_gyroCameraSpeed) / 100.0f);
    SaveSettings();
}

void GameSettings::SetSfxVolume(float v)
{
    m_sfxVolume = Hundredths(v);
    AnnounceVolume(SettingsListener::Slider::Effects, v, true);
    SaveSettings();
}

void GameSettings::SetMusicVolume(float v)
{
    m_musicVolume = Hundredths(v);
    AnnounceVolume(SettingsListener::Slider::Music, v, true);
    SaveSettings();
}

// Null or empty asks for the localized default name, and for an empty name when there are no
// strings. This setter does not save; the name reaches the file with the next SaveSettings.
void GameSettings::SetMultiplayerName(char const* name)
{
    if (name && name[0]) {
        CopyText(m_multiplayerName, sizeof m_multiplayerName, name);
        return;
    }
    StringMgr* strings = StringMgr::Get();
    char const* localized = strings ? strings->GetString(kDefaultNameText) : nullptr;
    CopyText(m_multiplayerName, sizeof m_multiplayerName, localized ? localized : "");
}

void GameSettings::SetLevelCount(int count)
{
    // Keeps the count at 1 to kMaxLevels, since it is the stride of the best-time table.
    m_levelCount = count < 1 ? 1 : count > kMaxLevels ? kMaxLevels : count;
}

bool GameSettings::LoadTrophiesData()
{
    m_trophies.clear();
    ResStream stream(kTrophyResource);
    if (!stream.IsValid()) {
        sys::println("settings: the trophy resource (%d) does not open", kTrophyResource);
        return false;
    }
    DataStream s(stream, DataStream::kLittleEndian);
    int const count = s.ReadInt();
    std::int64_t const left = s.Remaining();
    // Each trophy takes four 4-byte integers, so 48 trophies need 768 bytes. Checking this before
    // the resize keeps a damaged count from asking for a huge table, and the 64-bit product cannot
    // overflow. When Remaining is negative the test is skipped, and a short read is caught after
    // the loop.
    if (s.Failed() || count < 0 || (left >= 0 && std::int64_t(count) * 16 > left)) {
        sys::println("settings: the trophy resource claims %d trophies it does not hold", count);
        return false;
    }
    m_trophies.resize(std::size_t(count));
    for (Trophy& t : m_trophies) {
        t.unused = s.ReadInt();
        t.value2 = s.ReadInt();
        t.value3 = s.ReadInt();
        t.unlocked = s.ReadInt();
    }
    if (s.Failed()) {
        m_trophies.clear();
        return false;
    }
    return true;
}

void GameSettings::ToSaved(SavedGame& g) const
{
    g.language = m_language;
    g.dismemberment = m_dismemberment;
    g.radar = m_radar;
    g.autoAim = m_autoAim;
    g.autoAimGrenade = m_autoAimGrenade;
    g.leftHanded = m_leftHanded;
    g.objectiveArrow = m_objectiveArrow;
    g.hitMark = m_hitMark;
    g.invertedYAxis = m_invertedYAxis;
    g.sfxVolume = m_sfxVolume;
    g.musicVolume = m_musicVolume;
    g.cameraSpeed = m_cameraSpeed;
    g.gyroCameraSpeed = m_gyroCameraSpeed;
    g.hints = m_hints;
    g.gyroAiming = m_gyroAiming;
    g.askForReview = m_askForReview;
    g.controlScheme = m_controlScheme;
    g.stealthMeleeKills = m_stealthMeleeKills;
    g.hardUnlocked = m_hardUnlocked;
    std::memcpy(g.progress, m_progress, sizeof g.progress);
    std::memcpy(g.bestTimes, m_bestTimes, sizeof g.bestTimes);
    g.lastNotifiedVersion = m_lastNotifiedVersion;
    g.storeSeedA = m_storeSeedA;
    g.storeSeedB = m_storeSeedB;
    g.preferredGameMode = m_preferredGameMode;
    g.multiplayerName = m_multiplayerName;
    g.matchGameMode = m_matchSettings.GetGameMode();
    g.matchScoreLimit = m_matchSettings.GetScoreLimit();
    g.matchTimeLimit = m_matchSettings.GetTimeLimit();
    g.matchAutoLock = m_matchSettings.GetAutoLock();
    g.matchPrivateHost = m_matchSettings.GetPrivateHost();
    g.matchAutoBalance = m_matchSettings.GetAutoBalance();
    g.matchMilitarySupport = m_matchSettings.GetMilitarySupport();
    g.matchMaxPlayers = m_matchSettings.GetMaxPlayers();
    BufferStream buffer(2, 0, nullptr);
    DataStream profile(buffer, DataStream::kLittleEndian);
    // The local profile is saved even while the online one is active. It is written into a memory
    // stream, which is rewound before its bytes are taken as the block.
    m_profileLocal->SavePlayerProfile(profile);
    buffer.Seek(0, 0);
    g.profile.assign(reinterpret_cast<char const*>(buffer.GetPtr()), std::size_t(buffer.Size()));
    g.camRecenter = m_camRecenter;
    g.trophyBits = 0;
    // Trophy i is bit i, so trophies 0 and 3 give 9. The limit of 32 also keeps the shift within
    // the width of the field.
    for (int i = 0; i < 32 && i < GetTrophyCount(); ++i)
        if (IsTrophyUnlocked(i))
            g.trophyBits |= 1u << i;
    g.deviceText = m_deviceText;
    g.allTrophies.clear();
    // Trophies past the fixed field's 32 would otherwise be locked again at every start.
    if (GetTrophyCount() > 32)
        for (int i = 0; i < GetTrophyCount(); ++i)
            g.allTrophies.push_back(IsTrophyUnlocked(i));
}

// The setters ignore the result, so after a failed write a change lasts only as long as this
// object.
bool GameSettings::SaveSettings()
{
    SavedGame saved;
    ToSaved(saved);
    if (!vnwt::WriteFileAtomically(m_saveFile, saved.Write())) {
        sys::println("settings: could not save \"%s\"", m_saveFile.c_str());
        return false;
    }
    return true;
}

int GameSettings::DeviceLanguage()
{
    return SettingsListener::Ask<int>([](SettingsListener const& l) { return l.DeviceLanguage(); }).value_or(LANGUAGE_EN);
}

void GameSettings::AnnounceLanguage(int language)
{
    // The language can come straight from a saved file, so a value outside the known ones is not
    // passed on.
    if (language < 0 || language >= LANGUAGE_COUNT)
        return;
    SettingsListener::ForEach([language](SettingsListener& l) { l.OnLanguageChosen(language); });
}

void GameSettings::AnnounceVolume(SettingsListener::Slider slider, float volume, bool atOnce)
{
    SettingsListener::ForEach([=](SettingsListener& l) { l.OnVolumeChanged(slider, volume, atOnce); });
}

void GameSettings::GenerateSeeds(std::uint32_t& a, std::uint32_t& b)
{
    std::random_device random;
    a = random();
    b = random();
}

// Without a device language m_language keeps its value, and is announced either way. The seeds are
// drawn anew only when asked for; otherwise they stay as they are.
void GameSettings::StartWithoutSave(bool generateSeeds)
{
    int const device = DeviceLanguage();
    if (device != 10)
        m_language = device;
    AnnounceLanguage(m_language);
    if (generateSeeds)
        GenerateSeeds(m_storeSeedA, m_storeSeedB);
    m_profileLocal->ValidateProfile();
}

void GameSettings::KeepDamagedFile(std::string const& why)
{
    std::string const kept = m_saveFile + ".damaged";
    // Moving the file aside keeps the next SaveSettings from writing over it. The log names the
    // kept copy only when the rename succeeded.
    bool const moved = std::rename(m_saveFile.c_str(), kept.c_str()) == 0;
    sys::println("settings: the saved game \"%s\" is refused (%s); starting from the defaults%s%s%s", m_saveFile.c_str(),
                 why.c_str(), moved ? ", the file is kept as \"" : "", moved ? kept.c_str() : "", moved ? "\"" : "");
}

bool GameSettings::LoadSettings()
{
    // The trophy table has to exist before Apply, which sets the unlocked marks on its rows.
    LoadTrophiesData();
    CopyText(m_deviceText, sizeof m_deviceText, kDeviceText);
    struct stat info {};
    std::string bytes;
    if (::stat(m_saveFile.c_str(), &info) != 0) {
        StartWithoutSave(true);
        return false;
    }
    SavedGame saved;
    std::string why;
    // Starting as Damaged lets the two checks below refuse the file by giving only a reason. The
    // size is tested before reading, so an oversized file is never loaded into memory.
    SavedGame::Result result = SavedGame::Result::Damaged;
    if (!S_ISREG(info.st_mode) || info.st_size > SavedGame::kMaxFileSize)
        why = "not a saved game's size";
    else if (!vnwt::ReadWholeFile(m_saveFile, bytes))
        why = "unreadable";
    else
        result = SavedGame::Read(bytes, saved, why);
    if (result != SavedGame::Result::Read) {
        KeepDamagedFile(why);
        StartWithoutSave(result == SavedGame::Result::Damaged);
        return false;
    }
    Apply(saved);
    return true;
}

// Takes the level, checkpoint and difficulty from the first 16 bytes, four little-endian integers.
// They are taken together or not at all: a missing or short file, another version or a bad
// difficulty leaves all three members unchanged.
void GameSettings::ReadCheckPointHeader()
{
    std::string bytes;
    if (!vnwt::ReadWholeFile(m_saveFolder + kCheckPointName, bytes) || bytes.size() < 16)
        return;
    BufferStream buffer(1, 16, bytes.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    int const version = s.ReadInt();
    int const level = s.ReadInt();
    int const checkpoint = s.ReadInt();
    int const difficulty = s.ReadInt();
    // The difficulty picks best-time slots: one off the range takes nothing from the file.
    if (version != kCheckPointVersion || difficulty < -1 || difficulty > DIFFICULTY_INSANE)
        return;
    m_savedLevel = level;
    m_savedCheckpoint = checkpoint;
    m_difficulty = difficulty;
}

void GameSettings::Apply(SavedGame const& g)
{
    m_language = g.language;
    m_dismemberment = g.dismemberment;
    m_radar = g.radar;
    m_autoAim = g.autoAim;
    m_autoAimGrenade = g.autoAimGrenade;
    m_leftHanded = g.leftHanded;
    m_objectiveArrow = g.objectiveArrow;
    m_hitMark = g.hitMark;
    m_invertedYAxis = g.invertedYAxis;
    m_sfxVolume = g.sfxVolume;
    m_musicVolume = g.musicVolume;
    m_cameraSpeed = g.cameraSpeed;
    // A save of another version keeps the present gyro speed, and further down gets fresh seeds.
    if (g.version == SavedGame::kVersion)
        m_gyroCameraSpeed = g.gyroCameraSpeed;
    m_hints = g.hints;
    m_gyroAiming = g.gyroAiming;
    m_askForReview = g.askForReview;
    AnnounceLanguage(m_language);
    AnnounceVolume(SettingsListener::Slider::Effects, static_cast<float>(m_sfxVolume) / 100.0f, false);
    AnnounceVolume(SettingsListener::Slider::Music, static_cast<float>(m_musicVolume) / 100.0f, false);
    m_controlScheme = g.controlScheme;
    m_stealthMeleeKills = g.stealthMeleeKills;
    ReadCheckPointHeader();
    m_hardUnlocked = g.hardUnlocked;
    std::memcpy(m_progress, g.progress, sizeof m_progress);
    std::memcpy(m_bestTimes, g.bestTimes, sizeof m_bestTimes);
    m_lastNotifiedVersion = g.lastNotifiedVersion;
    if (g.version == SavedGame::kVersion) {
        m_storeSeedA = g.storeSeedA;
        m_storeSeedB = g.storeSeedB;
    } else {
        GenerateSeeds(m_storeSeedA, m_storeSeedB);
    }
    m_preferredGameMode = g.preferredGameMode;
    CopyText(m_multiplayerName, sizeof m_multiplayerName, g.multiplayerName.c_str());
    m_matchSettings.SetGameMode(g.matchGameMode);
    m_matchSettings.SetScoreLimit(g.matchScoreLimit);
    m_matchSettings.SetTimeLimit(g.matchTimeLimit);
    m_matchSettings.SetAutoLock(g.matchAutoLock);
    m_matchSettings.SetRegeneration(g.matchRegeneration);
    m_matchSettings.SetPrivateHost(g.matchPrivateHost);
    m_matchSettings.SetAutoBalance(g.matchAutoBalance);
    m_matchSettings.SetMilitarySupport(g.matchMilitarySupport);
    m_matchSettings.SetMaxPlayers(g.matchMaxPlayers);
    if (m_profileNotLoaded) {
        // The first byte is compared as signed: 10 to 127 pass, while 0x80 and above turn negative
        // and are refused like an empty block. The profile is then only validated, and
        // m_profileNotLoaded stays set.
        bool const current = !g.profile.empty() && static_cast<signed char>(g.profile[0]) > 9;
        if (current) {
            // Overrides the value copied from the save above, so this must stay after that
            // assignment.
            m_lastNotifiedVersion = 0;
            // The block's own count in front of its bytes, as the profile reads it.
            auto const n = static_cast<std::uint32_t>(g.profile.size());
            // Low byte first: a block of 300 bytes is preceded by 2C 01 00 00.
            std::string bytes{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
            bytes += g.profile;
            BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
            DataStream block(buffer, DataStream::kLittleEndian);
            m_profileLocal->LoadBlock(block);
            m_profileNotLoaded = false;
        } else {
            m_profileLocal->ValidateProfile();
        }
    }
    if (g.version > SavedGame::kOldVersion)
        m_camRecenter = g.camRecenter;
    // Bits only unlock: a clear one leaves the mark that came with the trophy table. Rows from 32
    // on are taken from the longer list below, which covers the group trophies 41 to 47.
    for (int i = 0; i < 32 && i < GetTrophyCount(); ++i)
        if (g.trophyBits & (1u << i))
            m_trophies[std::size_t(i)].unlocked = 1;
    for (std::size_t i = 32; i < g.allTrophies.size() && i < m_trophies.size(); ++i)
        if (g.allTrophies[i])
            m_trophies[i].unlocked = 1;
    // The first 17 characters of the saved text must equal kDeviceText; a shorter or empty text
    // counts as another device. The saved language, already announced above, is then replaced by
    // the device's and announced again, with 0 standing in when the device reports 10.
    if (g.deviceText.compare(0, 17, kDeviceText) != 0 || g.deviceText.size() < 17) {
        m_fromOtherDevice = true;
        int const device = DeviceLanguage();
        m_language = device == 10 ? 0 : device;
        AnnounceLanguage(m_language);
    }
}
