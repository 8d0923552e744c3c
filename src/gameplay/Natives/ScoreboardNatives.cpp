/*
 * Fills the script objects behind two screens, the score board and the multiplayer hub. The score
 * board takes its rows from the running match or from a record in a profile's history, reaches
 * both through one MatchResult pointer, and writes a player's values into parallel arrays under
 * one row index. The hub picks the online or the local profile, expands bracketed tokens in its
 * text, splits the result into lines, then returns the remaining figures in one object. Numbers
 * that do not apply are given as -1.
 */
#include "Natives/ScoreboardNatives.h"

#include <cstring>
#include <vector>

#include "Data/GameSettings.h"
#include "Natives/ArmorySave.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeMatchRows.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "Profiles/MatchHistoryMP.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/PlayerProfileOnline.h"
#include "Profiles/RanksMP.h"
#include "vecta/script/object/ASObject.h"

namespace {

using WS = WorldSynchronizer;

constexpr int kHostAloneText = 131874;
constexpr int kOfflineHubText = 131961;
constexpr int kNoNewsText = 131962;
constexpr std::size_t kHubCapacity = 1023;
constexpr int kSabotageWinningScore = 4;

// A 10-bit kill count whose top bit is set is negative.
int ShownKills(WS::MatchState const& state)
{
    // Bit 0x200 is 512, the sign bit of a 10-bit number. A count of 5 is shown as 5, while -2 is
    // stored as 1022, has that bit set and is shown as 0.
    int kills = state.GetKills();
    return kills & 0x200 ? 0 : kills;
}

std::string Name(WS::PlayerInfo const& info)
{
    // The scan stops at the array's size, so a name that fills the whole field without a
    // terminator is still read within bounds.
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

void TeamScores(WS::MatchResult const& r, int mode, bool finished, double& first, double& second)
{
    first = second = -1;
    if (r.teamCount == 0 || r.playerCount == 0)
        return;
    WS::TeamEntry const& a = r.teams[0];
    WS::TeamEntry const& b = r.teams[1];
    if (mode == MultiplayerMatchSettings::GAME_MODE_SABOTAGE) {
        // Sabotage shows who won, not points. Finished with 4 in the first entry gives 1 and 0,
        // finished with 2 there gives 0 and 1, and an unfinished match gives 0 and 0.
        bool aWon = a.score == kSabotageWinningScore;
        first = finished && aWon ? 1 : 0;
        second = finished && !aWon ? 1 : 0;
    } else if (a.team != 0) {
        // When the first entry is not team 0 the scores are swapped, so team 0 is reported first:
        // team 1 with 30 followed by team 0 with 45 gives 45 and 30.
        first = b.score;
        second = a.score;
    } else {
        first = a.score;
        second = b.score;
    }
}

// Appends as much of the piece as the hub's capacity leaves room for.
void Append(std::string& out, std::string const& piece)
{
    // With 1020 characters held, a piece of 10 adds its first 3 and later pieces add nothing.
    if (out.size() < kHubCapacity)
        out.append(piece, 0, kHubCapacity - out.size());
}

std::string TokenValue(std::string const& token, PlayerProfileBase& profile, int playersOnline)
{
    // The tokens in the order they are tried; a token matches the first name it begins.
    enum Token : int {
        kTimePlayed,
        kLifetimeXp,
        kCurrentRank,
        kCurrentTitle,
        kXpNeeded,
        kKills,
        kDeaths,
        kKdRatio,
        kAssists,
        kTotalMatches,
        kTotalWins,
        kPlayersOnline,
        // Sizes kTokens and ends the loop. The enum and the name table must keep the same order,
        // because a match at place k in the table is answered by the case with that value.
        kTokenCount
    };
    static char const* const kTokens[kTokenCount] = {
        "TIME_PLAYED", "LIFETIME_XP", "CURRENT_RANK",  "CURRENT_TITLE", "XP_NEEDED",  "KILLS",
        "DEATHS",      "KD_RATIO",    "ASSISTS",       "TOTAL_MATCHES", "TOTAL_WINS", "PLAYERS_ONLINE"};
    NativeServices& services = GetNativeServices();
    int rank = RanksMP::GetRankForXp(profile.GetXp());
    char buffer[64] = {};
    for (int k = 0; k < kTokenCount; ++k) {
        // Only as many characters as the token has are compared, so a shortened token works and
        // the order of the names decides: K gives KILLS, which stands before KD_RATIO, and TOTAL
        // gives TOTAL_MATCHES. A token longer than a name fails at the name's terminator.
        if (std::strncmp(kTokens[k], token.c_str(), token.size()) != 0)
            continue;
        switch (k) {
        case kTimePlayed:
            profile.GetTimePlaying(buffer, sizeof buffer);
            return buffer;
        case kLifetimeXp:
            return services.FormatAmount(profile.GetLifetimeXp());
        case kCurrentRank:
            return std::to_string(rank);
        case kCurrentTitle:
            return NativeRankTitle(rank);
        case kXpNeeded: {
            // Below kRankCount the rank itself indexes xpForRank; from there on the veteran amount
            // is the goal, which keeps the index under kRankCount. With a goal of 5000 and 4200 XP
            // the need is 800, and XP past the goal shows 0.
            int next = rank < RanksMP::kRankCount ? RanksMP::xpForRank[rank] : RanksMP::GetVeteranXP();
            int need = next - profile.GetXp();
            return services.FormatAmount(need < 0 ? 0 : need);
        }
        case kKills:
            return services.FormatAmount(profile.GetTotalKills());
        case kDeaths:
            return services.FormatAmount(profile.GetDeaths());
        case kKdRatio:
            profile.GetKDRatio(buffer, sizeof buffer);
            return buffer;
        case kAssists:
            return services.FormatAmount(profile.GetAssists());
        case kTotalMatches:
            return services.FormatAmount(profile.GetTotalMatchsPlayed());
        case kTotalWins:
            return services.FormatAmount(profile.GetTotalWins());
        case kPlayersOnline:
        default:
            return playersOnline >= 0 ? services.FormatAmount(playersOnline) : std::string();
        }
    }
    return {};
}

} // namespace

std::string ExpandHubTokens(std::string const& text, PlayerProfileBase& profile, int playersOnline)
{
    std::string out;
    std::size_t at = 0;
    // Each round copies the plain text up to the next bracket, then the token's value. In "Kills:
    // [KILLS]!" the bracket opens at 7 and closes at 13, so the next round starts at 14. Values go
    // straight to the output, so brackets inside them are not expanded.
    while (at < text.size()) {
        std::size_t open = text.find('[', at);
        Append(out, text.substr(at, open == std::string::npos ? std::string::npos : open - at));
        if (open == std::string::npos)
            break;
        std::size_t close = text.find(']', open + 1);
        // An opening bracket that is never closed ends the expansion: the text before it is kept,
        // the rest is dropped.
        if (close == std::string::npos)
            break;
        Append(out, TokenValue(text.substr(open + 1, close - open - 1), profile, playersOnline));
        at = close + 1;
    }
    return out;
}

void NativeGetScoreBoard(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n*|oooooooo");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    int const history = args.Int(0);
    bool const current = history == -1;
    // For a history record r points into this object, so it has to live until the rows and team
    // scores are read.
    MatchHistoryMP::MatchResultHistory stored{};
    WS::MatchResult const* r = nullptr;
    PlayerProfileBase* profile = nullptr;
    int mode = 0;
    if (current) {
        GameSettings* settings = services.GetSettings();
        r = services.GetMatchResult();
        profile = NativeProfile();
        if (!r || !settings || !profile) {
            args.Refuse("no match is running");
            return;
        }
        mode = settings->GetMatchSettings().GetGameMode();
    } else {
        if (!args.InRange(0, 0, MatchHistoryMP::kRecords - 1))
            return;
        profile = services.GetPlayerProfile(args.Text(1));
        if (!profile) {
            args.Refuse("no profile");
            return;
        }
        profile->WriteToMatchResult(stored, history);
        r = &stored.result;
        mode = NativeReadHistoryHeader(profile->GetMatch(history)).mode;
    }
    std::vector<std::string> friends = NativeLoadedFriendNames();
    bool const finished = !current || services.IsMatchFinished();
    bool const offerFriends = current && services.IsOnline() && finished;
    int playerIndex = 0;
    NativeWalkMatchRows(*r, args.Object(4), [&](WS::PlayerEntry const& e, int row) {
        // The local player is recognised by position in the players array, so the walk must pass
        // references into r->players and not copies.
        bool local = &e - r->players == r->localPlace;
        // In the running match the local player's rank comes from the profile's current XP; other
        // players and history rows use the rank kept in the entry.
        int rank = current && local ? RanksMP::GetRankForXp(profile->GetXp()) : e.info->GetRank();
        std::string name = Name(*e.info);
        auto number = [](int v) { return vecta::ASValue(static_cast<double>(v)); };
        NativeArgs::Put(args.Object(2), row, number(rank));
        NativeArgs::Put(args.Object(3), row, number(NativeRankIcon(rank, e.info->GetVeteranRank())));
        NativeArgs::Put(args.Object(4), row, vecta::ASValue(name.c_str()));
        NativeArgs::Put(args.Object(5), row, number(ShownKills(*e.state)));
        NativeArgs::Put(args.Object(6), row, number(e.state->GetDeaths()));
        NativeArgs::Put(args.Object(7), row, number(e.state->GetMatchXp()));
        NativeArgs::Put(args.Object(8), row, number(e.state->GetObjectivePoints()));
        bool offer = offerFriends && !local && !NativeIsLoadedFriend(friends, name.c_str());
        NativeArgs::Put(args.Object(9), row, vecta::ASValue(offer));
        if (local)
            playerIndex = row;
    });
    double first = -1;
    double second = -1;
    TeamScores(*r, mode, finished, first, second);
    bool const teams = r->teamCount > 0 && r->playerCount > 0;
    vecta::ASObject* o = args.NewObject();
    o->setMember("ScoreTeam1", vecta::ASValue(first));
    o->setMember("ScoreTeam2", vecta::ASValue(second));
    o->setMember("IsFinished", vecta::ASValue(finished));
    // Info is empty for a history record and a message when the host is alone; in other running
    // matches the member is not set at all.
    if (!current)
        o->setMember("Info", vecta::ASValue(""));
    else if (services.IsHostAlone())
        o->setMember("Info", vecta::ASValue(TableText(kHostAloneText).c_str()));
    o->setMember("PlayerIndex", vecta::ASValue(static_cast<double>(playerIndex)));
    o->setMember("FirstTeam", vecta::ASValue(teams ? static_cast<double>(r->teams[0].team) : -1.0));
    args.SetObject(o);
}

void NativeSetMultiplayerHubInfos(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|o");
    NativeServices& services = GetNativeServices();
    GameSettings* settings = services.GetSettings();
    if (!args || !settings || !settings->GetPlayerProfileLocal())
        return;
    PlayerProfileLocal& local = *settings->GetPlayerProfileLocal();
    PlayerProfileOnline* onlineProfile = settings->GetPlayerProfileOnline();
    // The online profile is used only when both of its parts, kKeyStor and kKeyPfil, are valid;
    // until then the hub shows the local profile even during an online session.
    bool const online = services.IsOnline() && onlineProfile &&
                        onlineProfile->IsProfilePartValid(PlayerProfileBase::kKeyStor) &&
                        onlineProfile->IsProfilePartValid(PlayerProfileBase::kKeyPfil);
    PlayerProfileBase& profile = online ? static_cast<PlayerProfileBase&>(*onlineProfile) : local;
    std::string name;
    std::string text;
    int players = -1;
    int mails = -1;
    int country = -1;
    if (online) {
        name = services.GetOnlineUserName();
        players = services.GetPlayersOnline();
        mails = services.GetMessageCount();
        country = services.GetOnlineCountryIndex();
        for (std::string const& item : services.GetNewsItems()) {
            // An item goes in whole with its separator or not at all: with 1000 characters held,
            // one of 22 just fits and one of 23 is left out, while a shorter one after it can
            // still go in.
            if (text.size() + item.size() + 1 <= kHubCapacity)
                text += item + "|";
        }
        if (text.empty())
            text = TableText(kNoNewsText);
    } else {
        name.assign(settings->m_multiplayerName, strnlen(settings->m_multiplayerName, sizeof settings->m_multiplayerName));
        text = TableText(kOfflineHubText);
    }
    std::string expanded = ExpandHubTokens(text, profile, online ? players : -1);
    int row = 0;
    std::size_t at = 0;
    // Only pieces with text get a row: A||B fills rows 0 and 1. Reaching at == size is allowed,
    // since substr then gives an empty piece and the search finds no further separator, which ends
    // the loop.
    while (at <= expanded.size()) {
        std::size_t end = expanded.find_first_of("|\r\n", at);
        std::string piece = expanded.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!piece.empty())
            NativeArgs::Put(args.Object(0), row++, vecta::ASValue(piece.c_str()));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    int xp = profile.GetXp();
    int veteran = profile.GetVeteranRank();
    bool const remembered = !online && local.HasOnlineInfo();
    // Offline, the online identity stored in the local profile replaces the XP, veteran rank, name
    // and country set above. The tokens were expanded before this, so the career lines still come
    // from the local profile's own figures.
    if (remembered) {
        xp = local.GetOnlineXp();
        veteran = local.GetOnlineVeteranRank();
        name = local.GetOnlineName();
        country = local.GetOnlineCountry();
        char const* avatar = local.GetOnlineAvatarData();
        if (avatar && !services.IsAvatarDownloaded(0, name))
            services.AddAvatar(0, avatar, name);
    }
    int rank = RanksMP::GetRankForXp(xp);
    int onlineCredits = online ? onlineProfile->GetTotalCredits() : local.GetOnlineCredits();
    vecta::ASObject* o = args.NewObject();
    o->setMember("NbPlayers", vecta::ASValue(static_cast<double>(players)));
    o->setMember("NbMails", vecta::ASValue(static_cast<double>(mails)));
    o->setMember("NbCreditsLocal", vecta::ASValue(services.FormatAmount(local.GetTotalCredits()).c_str()));
    o->setMember("NbCreditsOnline", vecta::ASValue(services.FormatAmount(onlineCredits).c_str()));
    o->setMember("RankNumber", vecta::ASValue(static_cast<double>(rank)));
    o->setMember("RankIcon", vecta::ASValue(static_cast<double>(NativeRankIcon(rank, veteran))));
    o->setMember("CountryIndex", vecta::ASValue(static_cast<double>(country)));
    o->setMember("PlayerName", vecta::ASValue(name.c_str()));
    args.SetObject(o);
}
