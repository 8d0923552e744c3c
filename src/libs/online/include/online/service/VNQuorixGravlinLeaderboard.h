#pragma once
// The game's own leaderboard on the player service: the player's career totals uploaded as one
// score entry, the top of the board or the ranks around the player read into a list of entries
// plus the player's own line, and the avatars of the listed players queued for download a few per
// frame. Menus, avatars and the match are the game's, reached through the host below. A reply's
// claimed entry count never reads past the fields it holds; names and countries are cut to 31.
#include "online/service/VNQuorixLeaderboard.h"

#include <string>
#include <vector>

namespace online {

class VNQuorixGameLeaderboardHost {
public:
    // "CallbackLeaderboardRefresh" on the leaderboard menu's movie.
    virtual void RefreshLeaderboardMenu() = 0;
    // "MPRefreshPlayerStats" with "vnlive" to the local multiplayer menu, when it exists.
    virtual void RefreshPlayerStats() = 0;
    // The match's world synchronizer learns the score is in (when there is one).
    virtual void ScoreUploadSuccess() = 0;
    virtual bool IsAvatarListSet(int list) = 0;
    virtual void InitAvatarsList(int list, int count) = 0;
    virtual void ClearAvatarList(int list) = 0;
    virtual int GetAvatarRequestCount() = 0;
    virtual void LoadAvatar(int list, char const* name) = 0;

protected:
    ~VNQuorixGameLeaderboardHost() = default;
};

class VNQuorixGravlinLeaderboard : public VNQuorixLeaderboard {
public:
    static constexpr int kTextWidth = 31;
    static constexpr int kEntryFields = 12;
    static constexpr int kAvatarList = 2;
    static constexpr int kAvatarListSize = 11;
    static constexpr int kAvatarQueueCapacity = 19;

    struct Entry {
        int rank = 0;
        std::string name;
        std::string country;
        int reserved0 = 0;
        int matchesPlayed = 0;
        int kills = 0;
        int deaths = 0;
        int headshots = 0;
        int veteranRank = 0;
        int experience = 0;
        int extra1 = 0;
        int lifetimeExperience = 0;
        int extra2 = 0;
        int reserved1 = 0;
    };

    explicit VNQuorixGravlinLeaderboard(VNQuorixGameLeaderboardHost& host);

    int customSendScore(Entry const& entry);
    int customSendRankGet(int p);
    int customSendRankGetAroundPlayer(int p);

    void Update() override;
    int OnUpdateSuccess(int functionId) override;
    int OnUpdateFailure(int functionId) override;
    void InitAvatarDownload();

    std::vector<Entry> const& GetEntries() const { return m_entries; }
    Entry const& GetOwnEntry() const { return m_own; }
    bool IsRankingReady() const { return m_rankingReady; }
    bool IsAvatarDownloadDone() const { return m_avatarDone; }

    // The readers of the two ranking replies.
    void ReadTop(char const* payload);
    // False when the short list was replaced by a request for the top.
    bool ReadAround(char const* payload);

private:
    int SendRanking(int number, int p);
    void ReadEntry(char const* payload, int first, Entry& entry, bool withName);
    void ReadEntries(char const* payload, int first, int count);

    VNQuorixGameLeaderboardHost& m_host;
    std::vector<Entry> m_entries;
    Entry m_own;
    bool m_rankingReady = false;
    bool m_avatarDone = true;
    int m_nextAvatar = -1;
};

} // namespace online
