#pragma once
// The service's generic leaderboards: a page of ranks or the ranks around the player, score
// uploads, and the last ranking received with the player's own line. -666666 marks none.
#include "online/service/VNQuorixWebComponent.h"

#include <string>
#include <vector>

namespace online {

class VNQuorixLeaderboard : public VNQuorixWebComponent {
public:
    static constexpr int kNone = -666666;

    struct Entry {
        std::string name;
        std::string country;
        int position = 0;
        int score = 0;
        std::vector<int> values;
    };

    VNQuorixLeaderboard();

    int sendRankGetAroundPlayer(int l, int p, int t, bool alternative);
    int sendRankGet(int l, int x, int p, int t, bool c, bool alternative);
    int sendHighScore(char const* text, bool alternative);
    int sendHighScore(int s, int l, int t, bool alternative);
    // Appends a score line and its numbered extra values to text.
    static void addScoreEntry(std::string& text, int s, int l, int t, int const* values, int count);

    int getLeaderboardSize() const { return m_count == kNone ? -1 : m_count; }
    bool getLeaderboardEntry(int index, std::string& name, int& position, int& score, std::vector<int>& values,
                             int& valueCount) const;
    char const* getLeaderboardEntryPlayerName(int i) const { return has(i) ? m_entries[i].name.c_str() : nullptr; }
    char const* getLeaderboardEntryPlayerCountry(int i) const
    {
        return has(i) && m_countries ? m_entries[i].country.c_str() : nullptr;
    }
    int getLeaderboardEntryPlayerPosition(int i) const { return has(i) ? m_entries[i].position : -1; }
    int getLeaderboardEntryPlayerScore(int i) const { return has(i) ? m_entries[i].score : kNone; }
    int const* getLeaderboardEntryPlayerScoreData(int i) const
    {
        return has(i) && !m_entries[i].values.empty() ? m_entries[i].values.data() : nullptr;
    }
    int getCurrentPlayerLeaderboardPosition() const { return m_ownPosition; }
    char const* getCurrentPlayerLeaderboardCountry() const { return m_ownCountry.empty() ? nullptr : m_ownCountry.c_str(); }
    int getCurrentPlayerLeaderboardScore() const { return m_ownScore; }
    int const* getCurrentPlayerLeaderboardScoreData() const { return m_ownValues.empty() ? nullptr : m_ownValues.data(); }
    void clearLeaderboard();

    // The readers of a reply's payload.
    void readRankPage(char const* payload);
    void readAroundPlayer(char const* payload);
    int OnUpdateSuccess(int functionId) override;

protected:
    bool has(int i) const { return i >= 0 && i < static_cast<int>(m_entries.size()); }
    // Entry fields from index first on, count entries of width fields each.
    void readEntries(std::vector<std::string> const& fields, std::size_t first, int count, bool countries);

    std::vector<Entry> m_entries;
    int m_count = kNone;
    int m_ownPosition = kNone;
    std::string m_ownCountry;
    int m_ownScore = kNone;
    std::vector<int> m_ownValues;
    int m_valueCount = 0;
    bool m_countries = false;
};

} // namespace online
