/*
 * Sends score and ranking requests for a custom leaderboard and turns the replies into entries,
 * then feeds the entry names to the host for avatar loading. A ranking request clears
 * m_rankingReady, and OnUpdateSuccess sets it again once the reply has been parsed. Replies are
 * flat "|"-separated text, so parsing rests on fixed field offsets. Update hands out avatar
 * requests over several calls, as room in the host's queue allows.
 */
#include "online/service/VNQuorixGravlinLeaderboard.h"

#include "online/service/QuorixFunctionIds.h"

#include "online/port/QRApi.h"
#include "online/service/ReplyFields.h"

namespace online {

VNQuorixGravlinLeaderboard::VNQuorixGravlinLeaderboard(VNQuorixGameLeaderboardHost& host) : m_host(host) {}

int VNQuorixGravlinLeaderboard::customSendScore(Entry const& e)
{
    // A null GetUID() is replaced by an empty string, since appending a null pointer to a
    // std::string is undefined.
    std::string const text = "g|" + std::to_string(QuorixFunction::CUSTOM_SCORE) + "|i|" + std::to_string(m_vgi) +
                             "|u|" + (GetUID() ? GetUID() : "") + "|l|0|sl|0|mp|" + std::to_string(e.matchesPlayed) +
                             "|kill|" + std::to_string(e.kills) + "|death|" + std::to_string(e.deaths) + "|hs|" +
                             std::to_string(e.headshots) + "|point|" + std::to_string(e.lifetimeExperience) + "|vr|" +
                             std::to_string(e.veteranRank) + "|exp|" + std::to_string(e.experience);
    return SendComposed(QuorixFunction::CUSTOM_SCORE, text);
}

int VNQuorixGravlinLeaderboard::SendRanking(int number, int p)
{
    // Marks the old list as stale until the reply to this request has been read.
    m_rankingReady = false;
    return SendComposed(number, "g|" + std::to_string(number) + "|i|" + std::to_string(m_vgi) + "|u|" +
                                    (GetUID() ? GetUID() : "") + "|p|" + std::to_string(p) + "|c|1|l|0|sl|0|");
}

int VNQuorixGravlinLeaderboard::customSendRankGet(int p)
{
    return SendRanking(QuorixFunction::CUSTOM_RANK_GET, p);
}

int VNQuorixGravlinLeaderboard::customSendRankGetAroundPlayer(int p)
{
    return SendRanking(QuorixFunction::CUSTOM_RANK_AROUND_PLAYER, p);
}

// Reads one entry whose first field has index first. Without withName the field at first + 1 is
// skipped and e.name stays as it was, which ReadTop uses for the player's own values.
void VNQuorixGravlinLeaderboard::ReadEntry(char const* payload, int first, Entry& e, bool withName)
{
    auto number = [payload, first](int n) { return QR_API_ATOI(ReplyField(payload, first + n, kTextWidth).c_str()); };
    e.rank = number(0);
    if (withName)
        e.name = ReplyField(payload, first + 1, kTextWidth);
    e.matchesPlayed = number(2);
    e.kills = number(3);
    e.deaths = number(4);
    e.headshots = number(5);
    e.veteranRank = number(6);
    e.experience = number(7);
    e.extra1 = number(8);
    e.lifetimeExperience = number(9);
    e.extra2 = number(10);
    e.country = ReplyField(payload, first + 11, kTextWidth);
}

void VNQuorixGravlinLeaderboard::ReadEntries(char const* payload, int first, int count)
{
    // Never more entries than the fields present hold.
    int const present = (ReplyFieldCount(payload) - first) / kEntryFields;
    if (count > present)
        count = present;
    for (int i = 0; i < count; ++i) {
        Entry e;
        ReadEntry(payload, first + i * kEntryFields, e, true);
        m_entries.push_back(e);
    }
}

void VNQuorixGravlinLeaderboard::ReadTop(char const* payload)
{
    m_entries.clear();
    std::string const head = ReplyField(payload, 0, kTextWidth);
    int const bars = ReplyCount(payload, '|');
    if (head == "y") {
        std::string const rank = ReplyField(payload, 1, kTextWidth);
        m_own.rank = QR_API_ATOI(rank.c_str());
        // The rank is also compared as text, because "n" is not a number and need not convert to a
        // negative value. Without an own rank the entries start at field 2.
        if (m_own.rank < 0 || rank == "n") {
            m_own = Entry();
            ReadEntries(payload, 2, bars / kEntryFields);
        } else {
            // Fields 3 to 11 hold the own values in the order of an entry's fields 2 to 10.
            Entry own;
            // With first = 1 the rank comes from field 1 and the numbers from fields 3 to 11; the
            // country is field 12, so the entries start at 13.
            ReadEntry(payload, 1, own, false);
            own.rank = m_own.rank;
            own.country = ReplyField(payload, 12, kTextWidth);
            m_own = own;
            ReadEntries(payload, 13, (bars - 12) / kEntryFields);
        }
    } else if (head == "n") {
        // No own block follows "n": the entries start at field 1 and m_own keeps its earlier
        // value.
        ReadEntries(payload, 1, bars / kEntryFields);
    }
}

// Returns false when it has asked for the top page instead, for example on 5 entries starting at
// rank 1. m_rankingReady then stays false until that second reply arrives.
bool VNQuorixGravlinLeaderboard::ReadAround(char const* payload)
{
    m_entries.clear();
    ReadEntries(payload, 0, (ReplyCount(payload, '|') + 1) / kEntryFields);
    int const count = static_cast<int>(m_entries.size());
    if (count >= 1 && count <= 9 && m_entries.front().rank == 1) {
        // Near the top: the top ten says more.
        customSendRankGet(10);
        m_host.RefreshLeaderboardMenu();
        return false;
    }
    return true;
}

void VNQuorixGravlinLeaderboard::InitAvatarDownload()
{
    if (m_host.IsAvatarListSet(kAvatarList))
        m_host.ClearAvatarList(kAvatarList);
    else
        m_host.InitAvatarsList(kAvatarList, kAvatarListSize);
    m_avatarDone = false;
    m_nextAvatar = 0;
}

void VNQuorixGravlinLeaderboard::Update()
{
    int const count = static_cast<int>(m_entries.size());
    while (!m_avatarDone && m_host.GetAvatarRequestCount() < kAvatarQueueCapacity) {
        // Checked on every pass because the list may have been replaced by a shorter one since the
        // last call: ReadAround can request the top page without restarting the download. An empty
        // list finishes here at once.
        if (m_nextAvatar < 0 || m_nextAvatar >= count) {
            m_nextAvatar = -1;
            m_avatarDone = true;
            break;
        }
        m_host.LoadAvatar(kAvatarList, m_entries[static_cast<std::size_t>(m_nextAvatar)].name.c_str());
        // Each pass either advances the index or ends the download, so the loop ends even if the
        // host's request count does not grow.
        if (++m_nextAvatar >= count) {
            m_nextAvatar = -1;
            m_avatarDone = true;
        }
    }
    VNQuorixLeaderboard::Update();
}

int VNQuorixGravlinLeaderboard::OnUpdateSuccess(int functionId)
{
    char const* payload = m_replyCursor ? m_replyCursor : "";
    switch (functionId) {
    case QuorixFunction::GameReply(QuorixFunction::CUSTOM_RANK_GET):
        ReadTop(payload);
        // Set before the refresh, so a menu that checks readiness during the call already sees the
        // new list.
        m_rankingReady = true;
        m_host.RefreshLeaderboardMenu();
        InitAvatarDownload();
        return 1;
    case QuorixFunction::GameReply(QuorixFunction::CUSTOM_RANK_AROUND_PLAYER):
        if (ReadAround(payload)) {
            m_host.RefreshPlayerStats();
            m_rankingReady = true;
            m_host.RefreshLeaderboardMenu();
            InitAvatarDownload();
        }
        return 1;
    case QuorixFunction::GameReply(QuorixFunction::CUSTOM_SCORE):
        m_host.ScoreUploadSuccess();
        return 1;
    default:
        return VNQuorixLeaderboard::OnUpdateSuccess(functionId);
    }
}

int VNQuorixGravlinLeaderboard::OnUpdateFailure(int functionId)
{
    // The next int token is read and dropped, so the base handler goes on from what follows it.
    GetNextResponseIntToken();
    return VNQuorixLeaderboard::OnUpdateFailure(functionId);
}

} // namespace online
