/*
 * Builds the friend requests as "key|value|" text, hands them to SendRequest, and turns the
 * replies into m_friends and m_count. On a successful reply, OnUpdateSuccess chooses the parsing
 * by function id and then calls the base class, so the observer is told only after the fields are
 * filled. The Xp variant keeps rank and rank icon arrays index for index with the list, and resets
 * them when it parses one.
 */
#include "online/service/VNQuorixUserFriend.h"

#include "online/service/QuorixFunctionIds.h"

#include "online/port/QRApi.h"
#include "online/port/SSEncDec.h"
#include "online/service/ReplyFields.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace online {

namespace {

std::string Cut(std::string text, int width) { return ReplyCut(std::move(text), width); }
std::string Field(std::string const& text, int n, char separator) { return ReplySubField(text, n, separator); }

} // namespace

VNQuorixUserFriend::VNQuorixUserFriend()
{
    // Must come before CreateHttp, which builds the connection from the host, path and PHP version
    // set here.
    LoadConfig();
    CreateHttp();
}

int VNQuorixUserFriend::sendGetUserFriendsCount()
{
    return SendRequest(QuorixFunction::GET_USER_FRIENDS_COUNT, "");
}

int VNQuorixUserFriend::sendGetUserFriends(int a, int c)
{
    return SendRequest(QuorixFunction::GET_USER_FRIENDS, "a|" + std::to_string(a) + "|c|" + std::to_string(c) + "|");
}

int VNQuorixUserFriend::sendAddUserFriend(char const* friendName, char const* message, bool byUn)
{
    // The key tells which kind of name follows. With byUn true, "bob" and "hi" give
    // "un|bob|m|hi|". A null message drops the m pair, while an empty one still sends "m||".
    std::string rest = std::string(byUn ? "un|" : "n|") + (friendName ? friendName : "") + "|";
    if (message)
        rest += std::string("m|") + message + "|";
    return SendRequest(QuorixFunction::ADD_USER_FRIEND, rest);
}

int VNQuorixUserFriend::sendDelUserFriend(char const* friendName, bool byUn)
{
    return SendRequest(QuorixFunction::DEL_USER_FRIEND,
                       std::string(byUn ? "un|" : "n|") + (friendName ? friendName : "") + "|");
}

int VNQuorixUserFriend::sendConfirmUserFriend(char const* friendName, bool accept, bool byUn)
{
    return SendRequest(QuorixFunction::CONFIRM_USER_FRIEND, std::string(byUn ? "un|" : "n|") +
                                                                (friendName ? friendName : "") + "|c|" +
                                                                (accept ? "1" : "0") + "|");
}

void VNQuorixUserFriend::clearFriendsList()
{
    m_friends.clear();
    m_count = 0;
}

void VNQuorixUserFriend::processFriendsList(char const* payload)
{
    // Cleared before any check, so an empty reply or a count of zero leaves an empty list instead
    // of the previous one.
    clearFriendsList();
    if (!payload || !*payload)
        return;
    char field[kGroupWidth + 1];
    getValue(payload, field, sizeof field, 1, '|');
    int const claimed = QR_API_ATOI(field);
    if (claimed <= 0)
        return;
    // The count a reply claims sizes nothing beyond the groups it holds.
    int const fields = ReplyFieldCount(payload);
    // The first three fields are not groups. A reply of 5 fields that claims 10 friends holds 2
    // groups, so count becomes 2.
    int const groups = fields - 3 > 0 ? fields - 3 : 0;
    int const count = claimed < groups ? claimed : groups;
    m_friends.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        getValue(payload, field, sizeof field, i + 3, '|');
        std::string const group = field;
        Friend& f = m_friends[static_cast<std::size_t>(i)];
        f.userNumber = Cut(Field(group, 0, '^'), kTextWidth);
        f.name = Cut(Field(group, 1, '^'), kTextWidth);
        f.country = Cut(Field(group, 2, '^'), kTextWidth);
        // The fourth part is itself a comma list, with the bad count ahead of the good one:
        // "4.5,1,9" gives reputation 4.5, badCount 1 and goodCount 9.
        std::string const reputation = Field(group, 3, '^');
        f.reputation = std::strtod(Field(reputation, 0, ',').c_str(), nullptr);
        f.badCount = QR_API_ATOI(Field(reputation, 1, ',').c_str());
        f.goodCount = QR_API_ATOI(Field(reputation, 2, ',').c_str());
        f.totalTrophyScore = QR_API_ATOI(Field(group, 4, '^').c_str());
        f.state = QR_API_ATOI(Field(group, 5, '^').c_str());
        f.currentGame = Cut(Field(group, 6, '^'), kTextWidth);
        f.trophy = QR_API_ATOI(Field(group, 7, '^').c_str());
        f.language = Cut(Field(group, 8, '^'), kLanguageWidth);
        f.avatarKey = Cut(Field(group, 9, '^'), kAvatarWidth);
        f.avatarLastUpdate = Cut(Field(group, 10, '^'), kAvatarWidth);
    }
    m_count = count;
}

int VNQuorixUserFriend::OnUpdateSuccess(int functionId)
{
    if (functionId == QuorixFunction::GET_USER_FRIENDS) {
        processFriendsList(m_replyCursor);
    } else if (functionId == QuorixFunction::GET_USER_FRIENDS_COUNT) {
        // A count reply empties the list but sets m_count to the number received, so m_count alone
        // is no bound for indexing m_friends until a list is parsed.
        clearFriendsList();
        char field[kTokenBytes];
        getValue(m_replyCursor ? m_replyCursor : "", field, sizeof field, 0, '|');
        m_count = QR_API_ATOI(field);
    }
    return VNQuorixWebComponent::OnUpdateSuccess(functionId);
}

void VNQuorixUserFriendXp::SetRank(int i, int value)
{
    // Both bounds are needed: a count reply changes m_count without resizing m_ranks.
    if (i >= 0 && i < m_count && i < static_cast<int>(m_ranks.size()))
        m_ranks[static_cast<std::size_t>(i)] = value;
}

void VNQuorixUserFriendXp::SetRankIcon(int i, int value)
{
    if (i >= 0 && i < m_count && i < static_cast<int>(m_rankIcons.size()))
        m_rankIcons[static_cast<std::size_t>(i)] = value;
}

void VNQuorixUserFriendXp::processFriendsList(char const* payload)
{
    VNQuorixUserFriend::processFriendsList(payload);
    // Sized after the base call, which settles m_count; -1 stands until SetRank or SetRankIcon
    // stores a value.
    m_ranks.assign(static_cast<std::size_t>(m_count), -1);
    m_rankIcons.assign(static_cast<std::size_t>(m_count), -1);
    // Set for an empty list too, so it means a list was processed, not that it has entries.
    m_listReceived = true;
}

} // namespace online
