#pragma once
// The player's friends list: the count, a page of the list, friend requests, confirmations and
// removals; the last list received kept as one record per friend. A list is outside input: the
// count it claims never sizes more records than the reply holds, and texts are cut to their
// widths.
#include "online/service/VNQuorixWebComponent.h"

#include <string>
#include <vector>

namespace online {

class VNQuorixUserFriend : public VNQuorixWebComponent {
public:
    static constexpr int kTextWidth = 127;
    static constexpr int kLanguageWidth = 2;
    static constexpr int kAvatarWidth = 31;
    static constexpr int kGroupWidth = 511;

    struct Friend {
        std::string userNumber, name, country;
        double reputation = 0.0;
        int badCount = 0, goodCount = 0, state = 0;
        std::string currentGame;
        int trophy = 0;
        std::string language, avatarKey, avatarLastUpdate;
        int totalTrophyScore = 0;
    };

    VNQuorixUserFriend();

    int sendGetUserFriendsCount();
    int sendGetUserFriends(int a, int c);
    int sendAddUserFriend(char const* friendName, char const* message, bool byUn);
    int sendDelUserFriend(char const* friendName, bool byUn);
    int sendConfirmUserFriend(char const* friendName, bool accept, bool byUn);

    int GetFriendsCount() const { return m_count; }
    char const* GetUserNumber(int i) const { return Has(i) ? m_friends[i].userNumber.c_str() : nullptr; }
    char const* GetName(int i) const { return Has(i) ? m_friends[i].name.c_str() : nullptr; }
    char const* GetCountry(int i) const { return Has(i) ? m_friends[i].country.c_str() : nullptr; }
    double GetReputation(int i) const { return Has(i) ? m_friends[i].reputation : -1.0; }
    int GetBadReputationCount(int i) const { return Has(i) ? m_friends[i].badCount : -1; }
    int GetGoodReputationCount(int i) const { return Has(i) ? m_friends[i].goodCount : -1; }
    int GetState(int i) const { return Has(i) ? m_friends[i].state : -1; }
    char const* GetCurrentGame(int i) const { return Has(i) ? m_friends[i].currentGame.c_str() : nullptr; }
    int GetTrophy(int i) const { return Has(i) ? m_friends[i].trophy : -1; }
    int GetTotalTrophyScore(int i) const { return Has(i) ? m_friends[i].totalTrophyScore : -1; }
    char const* GetLanguage(int i) const { return Has(i) ? m_friends[i].language.c_str() : nullptr; }
    char const* GetAvatarKey(int i) const { return Has(i) ? m_friends[i].avatarKey.c_str() : nullptr; }
    char const* GetAvatarLastUpdate(int i) const { return Has(i) ? m_friends[i].avatarLastUpdate.c_str() : nullptr; }

    void clearFriendsList();
    virtual void processFriendsList(char const* payload);
    int OnUpdateSuccess(int functionId) override;

protected:
    bool Has(int i) const { return i >= 0 && i < m_count && i < static_cast<int>(m_friends.size()); }
    std::vector<Friend> m_friends;
    int m_count = 0;
};

// The friends component the game makes: a rank and a rank icon per friend besides.
class VNQuorixUserFriendXp : public VNQuorixUserFriend {
public:
    // Every friend answers 1: the stored values are kept for the service's later use.
    int GetRank(int) const { return 1; }
    int GetRankIcon(int) const { return 1; }
    void SetRank(int i, int value);
    void SetRankIcon(int i, int value);
    bool IsListReceived() const { return m_listReceived; }
    void processFriendsList(char const* payload) override;

private:
    std::vector<int> m_ranks;
    std::vector<int> m_rankIcons;
    bool m_listReceived = false;
};

} // namespace online
