/*
 * Holds one component's picture of a player account: each send method starts a request, and the
 * values kept from replies are read through inline getters. Control goes out through the request
 * helpers of VNQuorixWebComponent and comes back through its per-frame Update, with
 * OnUpdateSuccess as the hook for a successful reply. The getters send nothing, so they show
 * whatever the members hold at that moment, defaults included. The base handles one request at a
 * time, so a caller waits for one outcome before starting the next request on the same object.
 */
#pragma once
// Everything about a user account other than the session: information, state, reputation, best
// score, store data, game list, avatars, account changes, the online user count, the service's
// feeds, notifications and conditions. Many replies may describe another user ("n" and a name
// first). Every field a reply gives is cut to its width; a password given to setPassword is held
// in memory only and overwritten when replaced or destroyed. Requests that carry a password go
// only over TLS or to a service on this machine (failure -100 otherwise).
#include "online/feed/Rss.h"
#include "online/service/VNQuorixWebComponent.h"

#include <string>
#include <vector>

namespace online {

class VNQuorixUser : public VNQuorixWebComponent {
public:
    // These widths count characters without a terminator, while the size given to
    // GetNextResponseToken includes it: a text of 127 characters needs a size of 128.
    static constexpr int kShortWidth = 15;
    static constexpr int kTextWidth = 127;
    static constexpr int kAvatarWidth = 31;
    static constexpr int kFieldWidth = 511;
    static constexpr int kGameWidth = 255;
    static constexpr int kStateTextWidth = 15;
    static constexpr int kIconTextWidth = 7;

    VNQuorixUser();
    // The base destructor is virtual, so deleting the object through a VNQuorixComponent pointer
    // still runs this one, which the overwriting of the held password depends on.
    ~VNQuorixUser() override;

    // Here and in the methods below, byUn selects which of the two keys written by userKey the
    // user is sent under.
    int sendGetUserInfo(char const* user, bool byUn);
    int sendUpdateUserInfo(char const* email, int emailFlag, char const* country, char const* firstName,
                           char const* lastName, int sex, char const* birthday);
    int sendGetUserState(char const* user, bool byUn);
    int sendSetUserState(int state);
    int sendGetReputation(char const* user, bool byUn);
    int sendPointUserReputation(char const* user, int r, bool byUn);
    int sendGetUserBestScore(char const* user, bool byUn);
    int sendGetUserStoreData(char const* k, char const* user, bool byUn);
    int sendSetUserStoreData(char const* k, char const* d);
    int sendDelUserStoreData(char const* k);
    int sendGetUserGameList(char const* user, int d, int l, bool byUn);
    int sendGetUsedApp(char const* user);
    int sendGetUserUID(char const* name, bool byUn);
    int sendGetCountry(char const* user, char const* name, int nf);
    int sendChangeCountry(char const* user, char const* password, char const* newCountry);
    int sendChangeEmail(char const* user, char const* password, char const* newEmail);
    int sendChangePassword(char const* user, char const* password, char const* newPassword, char const* verifyPassword);
    int sendChangeUserName(char const* user, char const* password, char const* newName, bool o);
    int sendRetrievalPassword(char const* user, int push, char const* udid);
    int sendGetUserAvatar(char const* user, bool byUn);
    int sendUploadUserAvatar(char const* d);
    int sendDownloadUserAvatar(char const* d);
    int sendDelUserAvatar(char const* d);
    int sendGetUserAvatarList();
    int sendGetGameTrophyList(int p);
    int sendGetUserGameTrophyList(int p, char const* user, bool byUn);
    int sendAwardTrophy(int const* ids, int count);
    int sendGetTrophyIcon(int t, int rt);
    int sendGetGameIcon(int p, char const* pn);
    int sendGetOnlineUserCount();
    int sendAppleUserInfo(char const* udid, char const* d, bool free, char const* l);
    int sendGetChatWarning();
    int sendGetGeneralConditions(char const* l);
    int sendGetAdvRSS(int p);
    int sendGetAdvAttachment(int a);
    int sendGetPromoRss(char const* user, int y, int nid, char const* l);
    int sendGetPromoAttachment(char const* user, int a);
    int sendGetFirstPlayedGame(char const* user);
    int sendDelayedNotification(char const* user, char const* site, int pt, int reserved, char const* const* ids,
                                int idCount, int id, char const* extra);

    // The text getters return pointers into the member strings. They are never null here, only
    // empty when nothing is held, and they become invalid once the member is changed or the object
    // is destroyed, so copy a text that must outlive the next reply.
    char const* getLookedUpUserId() const { return m_lookedUp.c_str(); }
    int getFirstPlayedGameId() const { return m_firstGameId; }
    char const* getFirstPlayedDate() const { return m_firstDate.c_str(); }
    char const* getUserId() const { return m_userId.c_str(); }
    char const* getUserName() const { return m_userName.c_str(); }
    void setPassword(char const* password);
    // Points at the held password itself, not a copy: do not keep the pointer across a call to
    // setPassword.
    char const* getPassword() const { return m_password.c_str(); }
    char const* getEmail() const { return m_email.c_str(); }
    bool getEmailFlag() const { return m_emailFlag; }
    char const* getCountry() const { return m_country.c_str(); }
    char const* getFirstName() const { return m_firstName.c_str(); }
    char const* getLastName() const { return m_lastName.c_str(); }
    bool getSex() const { return m_sex; }
    char const* getBirthday() const { return m_birthday.c_str(); }
    int getOnlineTime() const { return m_onlineTime; }
    int getTotalTrophy() const { return m_totalTrophy; }
    // Valid indexes for the three game getters run from 0 to this count minus one.
    int getNumberUserGameList() const { return static_cast<int>(m_games.size()); }
    // hasGame runs before the cast, so a negative index gives null instead of wrapping to a huge
    // size_t. The pointer belongs to the record and dies when the list is cleared or refilled.
    char const* getUserGamePID(int i) const { return hasGame(i) ? m_games[static_cast<std::size_t>(i)].pid.c_str() : nullptr; }
    char const* getUserGameName(int i) const { return hasGame(i) ? m_games[static_cast<std::size_t>(i)].name.c_str() : nullptr; }
    // -1 marks a bad index and stays distinct from a game with 0, the record's default: with 3
    // games, index 3 gives -1.
    int getUserGameTrophy(int i) const { return hasGame(i) ? m_games[static_cast<std::size_t>(i)].trophy : -1; }
    int getCurrentUserState() const { return m_state; }
    char const* getStateText() const { return m_stateText.c_str(); }
    int getStateA() const { return m_stateA; }
    double getUserReputation() const { return m_reputation; }
    int getUserBadReputationCount() const { return m_badCount; }
    int getUserGoodReputationCount() const { return m_goodCount; }
    int getUserTrophy() const { return m_trophy; }
    int getUserBestScore() const { return m_bestScore; }
    char const* getUserAvatarKey() const { return m_avatarKey.c_str(); }
    char const* getUserAvatarLastUpdate() const { return m_avatarLastUpdate.c_str(); }
    char const* getOtherUserAvatarKey() const { return m_otherAvatarKey.c_str(); }
    char const* getOtherUserAvatarLastUpdate() const { return m_otherAvatarLastUpdate.c_str(); }
    // Unlike the plain text getters, this and the one for the other user turn empty data into
    // null, so callers must test the pointer before reading from it.
    char const* getUserAvatarData() const { return m_avatarData.empty() ? nullptr : m_avatarData.c_str(); }
    char const* getOtherUserAvatarData() const { return m_otherAvatarData.empty() ? nullptr : m_otherAvatarData.c_str(); }
    char const* getUserData() const { return m_userData.c_str(); }
    char const* getOtherUserName() const { return m_otherName.c_str(); }
    int getOnlineUserCount() const { return m_onlineUsers; }
    char const* getChatWarning() const { return m_chatWarning.c_str(); }
    char const* getGameIcon() const { return m_gameIcon.c_str(); }
    int getGameIconValue() const { return m_gameIconValue; }
    char const* getTrophyIconA() const { return m_iconA.c_str(); }
    char const* getTrophyIconB() const { return m_iconB.c_str(); }
    // Both feeds are returned by reference to the member, so a held reference shows later changes
    // and must not outlive this object.
    rss const& getAdvertFeed() const { return m_advertFeed; }
    rss const& getPromotionFeed() const { return m_promoFeed; }
    int getAvatarCount() const { return static_cast<int>(m_avatars.size()); }
    char const* getAvatarKey(int i) const { return hasAvatar(i) ? m_avatars[static_cast<std::size_t>(i)].key.c_str() : nullptr; }
    char const* getAvatarLastUpdate(int i) const
    {
        return hasAvatar(i) ? m_avatars[static_cast<std::size_t>(i)].lastUpdate.c_str() : nullptr;
    }
    // A bad index gives 0, which is also the default status of a record. Check the index against
    // getAvatarCount first when the two must be told apart.
    int getAvatarStatus(int i) const { return hasAvatar(i) ? m_avatars[static_cast<std::size_t>(i)].status : 0; }

    void clearUserInformation();
    void clearUserState();
    // Destroys the records, so pointers taken from the game getters dangle afterwards; new calls
    // give null or -1 for any index.
    void clearUserGameList() { m_games.clear(); }
    void clearAvatarList() { m_avatars.clear(); }

    // The function id tells which request the reply answers, and so which members it concerns.
    int OnUpdateSuccess(int functionId) override;

private:
    struct Game {
        std::string pid, name;
        int trophy = 0;
    };
    struct Avatar {
        std::string key, lastUpdate;
        int status = 0;
    };

    // Testing the sign first and casting the size to int keeps the comparison signed. An empty
    // list refuses every index, since no i is both at least 0 and below 0.
    bool hasGame(int i) const { return i >= 0 && i < static_cast<int>(m_games.size()); }
    bool hasAvatar(int i) const { return i >= 0 && i < static_cast<int>(m_avatars.size()); }
    // "|un|name|" or "|n|name|" when a user is given.
    static std::string userKey(char const* user, bool byUn);
    // Head "f|id|i|vgi|u|" with the given user.
    std::string headFor(int functionId, char const* user) const;
    // Sends a request that carries a password: only to a service on this machine for now.
    int sendSecret(int functionId, std::string& text);
    // Only tells the observer, and does nothing when none is registered. It returns no value, so
    // the calling send method must still leave with its own result.
    void refuse(int functionId, int code) { ReportFailure(functionId, code); }

    std::string m_lookedUp;
    int m_firstGameId = 0;
    std::string m_firstDate;
    std::string m_userId, m_userName, m_password, m_email;
    bool m_emailFlag = false;
    std::string m_country, m_firstName, m_lastName;
    bool m_sex = false;
    std::string m_birthday;
    int m_onlineTime = 0;
    int m_totalTrophy = 0;
    std::vector<Game> m_games;
    // Defaults to -1 where the counters default to 0, so an object that has received nothing does
    // not look like one in state 0.
    int m_state = -1;
    std::string m_stateText;
    int m_stateA = -1;
    double m_reputation = 0.0;
    int m_badCount = 0;
    int m_goodCount = 0;
    int m_trophy = 0;
    // -1 by default, which keeps a missing score apart from a best score of 0.
    int m_bestScore = -1;
    // The player's avatar fields and those of another user are separate members, so both can be
    // held at once.
    std::string m_avatarKey, m_avatarLastUpdate, m_otherAvatarKey, m_otherAvatarLastUpdate;
    std::string m_avatarData, m_otherAvatarData;
    std::string m_userData;
    std::string m_otherName;
    std::string m_gameIcon, m_gameIconText;
    int m_gameIconValue = 0;
    int m_trophyIconKind = -1;
    std::string m_iconA, m_iconB;
    rss m_advertFeed, m_promoFeed;
    std::string m_advertAttachment, m_promoAttachment;
    std::vector<Avatar> m_avatars;
    std::string m_chatWarning;
    std::string m_conditionsD, m_conditionsT;
    int m_onlineUsers = 0;
};

} // namespace online
