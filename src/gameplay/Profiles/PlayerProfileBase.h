#pragma once
// The player's multiplayer career, kept in twelve named parts. A part is the unit of validity,
// storage and upload: one version byte and a body under a four-letter key. Profiles are outside
// input (saved games, downloads): a part that is short, or whose counts run past what remains, is
// refused with a logged line and leaves the profile as it was; loaded values are bounded before use.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include "Profiles/MatchHistoryMP.h"
#include "Profiles/MultiplayerGameSettings.h"

class DataStream;

// The four ASCII letters of a part as a little-endian 32-bit integer.
constexpr int MakePartKey(char const (&letters)[5])
{
    return int(std::uint32_t(std::uint8_t(letters[0])) | std::uint32_t(std::uint8_t(letters[1])) << 8 |
               std::uint32_t(std::uint8_t(letters[2])) << 16 | std::uint32_t(std::uint8_t(letters[3])) << 24);
}

class PlayerProfileBase {
public:
    // The store's item categories: the keys of the bought items and of the store's prices.
    enum StoreCategory : int {
        kStoreWeapons = 0,
        kStoreAttachmentSlots,
        kStorePresetSlots,
        kStoreGrenades,
        kStorePerks,
        kStorePerksUpgrade,
        kStoreKillStreaks,
        kStoreSignatureStrings,
        kStoreSignaturePictures,
        kStoreSignatureBackgrounds,
        kStoreSignatureSounds,
        kStoreAttachments,
        kStoreSinglePlayer,
    };
    static constexpr int kKeyHdt1 = MakePartKey("hdt1");
    static constexpr int kKeyHdt2 = MakePartKey("hdt2");
    static constexpr int kKeyPst2 = MakePartKey("pst2");
    static constexpr int kKeyHdt3 = MakePartKey("hdt3");
    static constexpr int kKeyHdt4 = MakePartKey("hdt4");
    static constexpr int kKeyHdt5 = MakePartKey("hdt5");
    static constexpr int kKeyPfil = MakePartKey("pfil");
    static constexpr int kKeyArmo = MakePartKey("armo");
    static constexpr int kKeyStor = MakePartKey("stor");
    // The credits of a new profile, local or online.
    static constexpr int kStartCredits = 5000;
    // Grants the store's free items (set by the game while it has a store): called whenever
    // the store part is written or read.
    static std::function<void()> s_grantFreeItems;
    static constexpr int kKeyHhds = MakePartKey("hhds");
    static constexpr int kKeyMsts = MakePartKey("msts");
    static constexpr int kKeyPsts = MakePartKey("psts");
    static constexpr int kPartCount = 12;
    static constexpr int kPartVersion = 10;

    static constexpr int kGameModes = 11;
    static constexpr int kWeapons = 26;
    static constexpr int kGrenades = 7;
    static constexpr int kAttachments = 10;
    static constexpr int kGameplayActions = 33;
    static constexpr int kKillStreaks = 6;
    static constexpr int kGraphSlots = 10;
    static constexpr int kBoughtBytes = 85;
    static constexpr int kMaxVeteranRank = 10;
    static constexpr int kMaxCredits = 99999999;
    static constexpr std::uint32_t kCounterMask = 0xFFFFFF;
    // Body sizes of the parts whose contents belong to the armory settings and match history.
    static constexpr int kArmoryBytes = MultiplayerGameSettings::kBodyBytes;
    static constexpr int kHistoryRecords = MatchHistoryMP::kRecords;
    static constexpr int kHistoryHeaderBytes = MatchHistoryMP::kHeaderBytes;
    static constexpr int kHistoryPlayerBytes = MatchHistoryMP::kPlayerBlockBytes;

    PlayerProfileBase();
    virtual ~PlayerProfileBase();
    PlayerProfileBase(PlayerProfileBase const&) = delete;
    PlayerProfileBase& operator=(PlayerProfileBase const&) = delete;

    // Every part in ascending key order, no keys between them: the local save.
    virtual bool LoadPlayerProfile(DataStream& stream);
    virtual void SavePlayerProfile(DataStream& stream);
    virtual void OnCreditValueChanged() {}
    virtual void OnXpValueChanged() {}
    virtual void OnVeteranValueChanged() {}
    virtual void OnLoginCompleted() {}
    virtual void InvalidateProfile();
    virtual void InvalidateProfilePart(int key);
    virtual void ValidateProfile();
    virtual bool IsProfileValid() const;
    virtual bool IsProfilePartValid(int key) const;
    virtual bool IsProfilePartUpToDate(int key);
    virtual bool IsProfilePartLatestVersion(int key);

    // One part: version byte and body. False (logged, nothing changed) for a refused part.
    bool LoadPlayerProfile(DataStream& stream, int key);
    void SavePlayerProfile(DataStream& stream, int key);
    void ValidateProfilePart(int key);

    PlayerProfileBase& operator|=(PlayerProfileBase const& other);

    int GetXp() const { return m_d.xp; }
    int GetLifetimeXp() const { return m_d.lifetimeXp; }
    int GetVeteranRank() const { return m_d.veteranRank; }
    int GetTotalCredits() const { return m_d.credits; }
    int GetMatchCredits() const { return m_matchCredits; }
    void SetMatchCredits(int credits) { m_matchCredits = credits; }
    void AddXp(int amount);
    void AddCredits(int amount);
    void RemoveCredits(int amount);
    void StartMatch();
    // Experience past the veteran threshold with a promotion still to take.
    bool IsVeteranAvailable() const;
    // One more veteran promotion (at most 10); the experience towards the next starts again.
    void IncreaseVeteranRank();

    int GetWins(int mode) const;
    int GetLoses(int mode) const;
    int GetTotalWins() const;
    int GetTotalLoses() const;
    int GetMatchsPlayed(int mode) const { return GetWins(mode) + GetLoses(mode); }
    int GetTotalMatchsCompleted() const { return GetTotalWins() + GetTotalLoses(); }
    int GetTotalMatchsPlayed();
    int GetKillsWeapon(int weapon) const;
    int GetKillsGrenade(int grenade) const;
    int GetKillsAttachment(int attachment) const;
    int GetGameplayAction(int action) const;
    int GetKillStreakKill(int streak) const;
    int GetKillsMelee() const { return int(m_d.meleeKills); }
    int GetKillsC4() const { return int(m_d.c4Kills); }
    int GetKillsClaymore() const { return int(m_d.claymoreKills); }
    int GetDeaths() const { return int(m_d.deaths); }
    int GetHeadshots() const { return GetGameplayAction(1); }
    int GetAssists() const { return GetGameplayAction(2); }
    int GetTotalKills() const { return GetGameplayAction(0) + GetGameplayAction(1) + GetGameplayAction(3); }
    // Each adds exactly one; the count argument is kept for callers and not used.
    void AddWin(int mode, int n);
    void AddLose(int mode, int n);
    void AddMatchPlayed(int n);
    void AddKillWeapon(int weapon, int n);
    void AddKillGrenade(int grenade, int n);
    void AddKillAttachment(int attachment, int n);
    void AddGameplayAction(int action, int n);
    void AddKillStreakKill(int streak, int n);
    void AddKillMelee(int n);
    void AddKillC4(int n);
    void AddKillClaymore(int n);
    void AddDeath(int n);

    int GetGraphValuesCount() const;
    int GetGraphValue(int i) const;
    void AddGraphValue(int value);

    int GetStoreCategoryStartPos(int category) const;
    void BuyItem(int category, int item, int sub);
    bool IsItemBought(int category, int item, int sub) const;
    unsigned char* GetKillStreakFlags() { return m_d.killStreakFlags; }
    // The kill-signature choices and armory presets (the "armo" part).
    MultiplayerGameSettings& GetMultiplayerGameSettings() { return m_d.armory; }

    // The last five matches. The first GetCurrentMatchIndex() after StartMatch() fixes the
    // record the match will overwrite: the oldest.
    MatchHistoryMP const& GetMatchHistory() const { return m_d.history; }
    unsigned char const* GetMatch(int i) const { return m_d.history.GetMatch(i); }
    int GetCurrentMatchIndex();
    void ReadFromMatchResult(WorldSynchronizer::MatchResult const& result, int map, int mode, int slot);
    void WriteToMatchResult(MatchHistoryMP::MatchResultHistory& out, int i) const
    {
        m_d.history.WriteToMatchResult(out, i);
    }

    std::uint32_t GetRegisterDate() const { return m_d.registerDate; }
    std::uint32_t GetLastOnlineDate() const { return m_d.lastOnlineDate; }
    int GetPlayTime() const { return m_d.playTime; }
    void UpdateLastOnlineDate() { m_d.lastOnlineDate = Now(); }
    // Texts for the menus, cut to the caller's buffer of size bytes.
    void GetTimePlaying(char* out, int size) const;
    void GetKDRatio(char* out, int size) const;
    void GetRegisterDate(char* out, int size) const;
    void GetLastOnlineDate(char* out, int size) const;

    // The seconds since 1970 that the profile takes as now; tests set their own clock.
    using Clock = std::uint32_t (*)();
    static void SetClock(Clock clock);
    // The "StatsX50" debug option: experience and credits count fifty times.
    static void SetStatsTimesFifty(bool on);

protected:
    static std::uint32_t Now();
    void SetCredits(int credits) { m_d.credits = std::clamp(credits, 0, kMaxCredits); }
    void MarkPartCurrent(int key) { m_version[key] = kPartVersion; }

private:
    struct Data {
        int lifetimeXp = 0;
        int xp = 0;
        int veteranRank = 0;
        std::uint32_t registerDate = 0;
        std::uint32_t lastOnlineDate = 0;
        int playTime = 0;
        std::uint32_t wins[kGameModes] = {};
        std::uint32_t losses[kGameModes] = {};
        std::uint32_t matchesPlayed = 0;
        std::uint32_t weaponKills[kWeapons] = {};
        std::uint32_t grenadeKills[kGrenades] = {};
        std::uint32_t attachmentKills[kAttachments] = {};
        std::uint32_t gameplayActions[kGameplayActions] = {};
        std::uint32_t killStreakKills[kKillStreaks] = {};
        std::uint32_t meleeKills = 0;
        std::uint32_t c4Kills = 0;
        std::uint32_t claymoreKills = 0;
        std::uint32_t deaths = 0;
        std::int16_t graph[kGraphSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        int graphCursor = 0;
        int credits = 0;
        unsigned char bought[kBoughtBytes] = {};
        unsigned char killStreakFlags[kKillStreaks] = {};
        MultiplayerGameSettings armory;
        MatchHistoryMP history;
    };

    // Reads one body into a copy; false when the part is refused.
    bool ReadBody(DataStream& stream, int key, Data& into);
    void WriteBody(DataStream& stream, int key);
    static int HistoryIndex(int key);
    // The bitmap byte of a store item, or -1 when it has none.
    int BitByte(int category, int item, int sub) const;

    std::map<int, bool> m_valid;
    std::map<int, int> m_version;
    Data m_d;
    int m_matchCredits = 0;
    int m_currentMatchIndex = -1;
};
