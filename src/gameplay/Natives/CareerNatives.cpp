/*
 * Feeds the career screens: match history, challenges and leaderboard. The work is split in two:
 * the requesting natives only hand a player name and a mask of profile parts, or a leaderboard
 * choice, to the native services, and the filling natives later read what the services hold. A
 * filling native for a profile writes nothing when the services have no profile under that name.
 * Rows go into script arrays by position, and the return value carries a summary text or the
 * player's own row.
 */
#include "Natives/CareerNatives.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <strings.h>

#include "Multiplayer/Online/QuorixManager.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeMatchRows.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "online/OnlineCodes.h"
#include "Profiles/ChallengesMP.h"
#include "Profiles/MatchHistoryMP.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "Profiles/UnlockConditionsMP.h"
#include "vecta/script/object/ASObject.h"

namespace {

// Covers bits 6 to 11: the five detail bits below, 128 to 2048, together with 64.
constexpr int kHistoryHeadersMask = 4032;
constexpr int kHistoryDetailMasks[MatchHistoryMP::kRecords] = {128, 256, 512, 1024, 2048};
constexpr int kChallengesMask = 28;
constexpr int kHistoryTitleText = 131910;
constexpr int kTeamScoreText = 131911;
constexpr int kPlayerScoreText = 131912;
constexpr int kWonText = 131913;
constexpr int kLostText = 131914;
constexpr int kChallengesTitleText = 131282;
constexpr int kProgressText = 131283;
constexpr int kRewardText = 131284;
constexpr int kSummaryText = 131285;
constexpr int kShortNameLimit = 10;

std::string Number(int v)
{
    return std::to_string(v);
}


// The position of the word is the category number compared with each challenge's category, so the
// order of the table matters. The comparison is exact, including case; an unknown word gives -1.
int CategoryOfWord(std::string const& word)
{
    static char const* const kWords[] = {"Lifetime", "Actions", "GameModes", "Weapons", "Attachments", "KillChains"};
    for (int c = 0; c < 6; ++c) {
        if (word == kWords[c])
            return c;
    }
    return -1;
}

// The signature must start with the player name, since argument 0 is read as text.
void Request(vecta::FunctionCall const& call, char const* signature, int mask)
{
    NativeArgs args(call, signature);
    if (args)
        GetNativeServices().RequestPlayerProfile(args.Text(0), mask);
}

} // namespace

void NativeGetMatchHistoryHeaders(vecta::FunctionCall const& call)
{
    Request(call, "s", kHistoryHeadersMask);
}

// An index outside the history asks with mask 0, which the profile manager reports as failed.
void NativeGetMatchHistoryDetails(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "sn");
    if (!args)
        return;
    int i = args.Int(1);
    int mask = i >= 0 && i < MatchHistoryMP::kRecords ? kHistoryDetailMasks[i] : 0;
    GetNativeServices().RequestPlayerProfile(args.Text(0), mask);
}

void NativeGetChallenges(vecta::FunctionCall const& call)
{
    Request(call, "s", kChallengesMask);
}

void NativeFillMatchHistoryHeaders(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "ooos");
    NativeServices& services = GetNativeServices();
    std::string name = args ? args.Text(3) : std::string();
    PlayerProfileBase* profile = args ? services.GetPlayerProfile(name) : nullptr;
    if (!profile)
        return;
    // Every record position is written, including empty ones, so texts from a player shown earlier
    // do not remain.
    for (int i = 0; i < MatchHistoryMP::kRecords; ++i) {
        unsigned char const* match = profile->GetMatch(i);
        std::string title;
        std::string score;
        std::string result;
        NativeHistoryHeader h = match ? NativeReadHistoryHeader(match) : NativeHistoryHeader{};
        // A missing match and a record with date 0 are treated alike: all three texts stay empty.
        if (h.date != 0) {
            title = FormatTableText(TableText(kHistoryTitleText).c_str(),
                                    {services.GetGameModeName(h.mode), services.GetMapName(h.map)});
            // In these two modes the score line names the player with the first score alone; in
            // the others it shows both scores.
            if (h.mode == MultiplayerMatchSettings::GAME_MODE_DEATHMATCH || h.mode == MultiplayerMatchSettings::GAME_MODE_KOTH)
                score = FormatTableText(TableText(kPlayerScoreText).c_str(), {name, Number(h.first)});
            else
                score = FormatTableText(TableText(kTeamScoreText).c_str(), {Number(h.first), Number(h.second)});
            result = TableText(h.won ? kWonText : kLostText);
        }
        NativeArgs::Put(args.Object(0), i, vecta::ASValue(title.c_str()));
        NativeArgs::Put(args.Object(1), i, vecta::ASValue(score.c_str()));
        NativeArgs::Put(args.Object(2), i, vecta::ASValue(result.c_str()));
    }
}

void NativeFillChallenges(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "ss|ooo");
    if (!args)
        return;
    int category = CategoryOfWord(args.Text(0));
    PlayerProfileBase* profile = GetNativeServices().GetPlayerProfile(args.Text(1));
    if (category < 0 || !profile)
        return;
    int row = 0;
    int completed = 0;
    // Rows are packed: challenges of other categories take no row, so the row number is not the
    // challenge number. The number c is therefore written beside the name, and it is the index by
    // which NativeGetChallengeDetail looks up a challenge.
    for (int c = 0; c < ChallengesMP::kChallenges; ++c) {
        ChallengesMP::Challenge const* challenge = ChallengesMP::GetChallenge(c);
        if (!challenge || challenge->category != category)
            continue;
        int done = ChallengesMP::GetCompletedTiers(c, profile);
        completed += done;
        NativeArgs::Put(args.Object(2), row, vecta::ASValue(TableText(challenge->nameTextId).c_str()));
        NativeArgs::Put(args.Object(3), row,
                        vecta::ASValue(FormatTableText(TableText(kProgressText).c_str(), {Number(done), Number(ChallengesMP::kTiers)}).c_str()));
        NativeArgs::Put(args.Object(4), row, vecta::ASValue(static_cast<double>(c)));
        ++row;
    }
    // The total is the number of tiers in the rows shown, so three rows give three times kTiers.
    args.SetText(FormatTableText(TableText(kSummaryText).c_str(),
                                 {TableText(kChallengesTitleText), Number(completed), Number(ChallengesMP::kTiers * row)})
                     .c_str());
}

void NativeGetChallengeDetail(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "ns|oooo");
    if (!args || !args.InRange(0, 0, ChallengesMP::kChallenges - 1))
        return;
    NativeServices& services = GetNativeServices();
    int const c = args.Int(0);
    PlayerProfileBase* profile = services.GetPlayerProfile(args.Text(1));
    ChallengesMP::Challenge const* challenge = ChallengesMP::GetChallenge(c);
    if (!profile || !challenge)
        return;
    int const done = ChallengesMP::GetCompletedTiers(c, profile);
    for (int j = 0; j < ChallengesMP::kTiers; ++j) {
        int condition = challenge->conditions[j];
        int target = challenge->targets[j];
        std::string text = FormatTableText(TableText(UnlockConditionsMP::GetUnlockConditionString(condition)).c_str(),
                                           {services.FormatAmount(target)});
        std::string reward;
        int percent = 0;
        // Finished tiers show their experience reward and 100 percent, and the tier being worked
        // on shows its progress. Later tiers keep an empty text, 0 percent and a false flag.
        if (j < done) {
            reward = FormatTableText(TableText(kRewardText).c_str(), {Number(challenge->xp[j])});
            percent = 100;
        } else if (j == done) {
            int value = UnlockConditionsMP::GetCurrentValueForCondition(condition, profile);
            reward = FormatTableText(TableText(kProgressText).c_str(), {Number(value), Number(target)});
            // The percentage is cut, not rounded: 37 of 120 gives 30. A target of 0 leaves it at 0
            // and avoids the division.
            if (target != 0)
                percent = static_cast<int>(static_cast<float>(value) / static_cast<float>(target) * 100.0f);
        }
        NativeArgs::Put(args.Object(2), j, vecta::ASValue(text.c_str()));
        NativeArgs::Put(args.Object(3), j, vecta::ASValue(reward.c_str()));
        NativeArgs::Put(args.Object(4), j, vecta::ASValue(static_cast<double>(percent)));
        NativeArgs::Put(args.Object(5), j, vecta::ASValue(j <= done));
    }
    args.SetText(FormatTableText(TableText(kSummaryText).c_str(),
                                 {TableText(challenge->nameTextId), Number(done), Number(ChallengesMP::kTiers)})
                     .c_str());
}

void NativeRequestLeaderboard(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "b");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    // The sub-state is reset before the request goes out; the other way round it would overwrite
    // any state the request sets.
    services.SetOnlineSubState(online::OnlineSubState::IDLE);
    services.RequestLeaderboard(args.Bool(0));
}

// Writes the leaderboard entries in the order the services hold them and returns the row of the
// signed-in player, or -1 when no name matches or no user name is known. Two ranks appear side by
// side: the entry's own rank field and the multiplayer rank worked out from its experience.
void NativeFillLeaderboard(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|oooooooooooo");
    if (!args)
        return;
    NativeServices& services = GetNativeServices();
    std::string const user = services.GetOnlineUserName();
    int const language = services.GetCurrentLanguage();
    bool const shortNames = language == 5 || language == 6 || language == 7 || language == 9;
    // Negative counts are shown as 0.
    auto positive = [](int v) { return v < 0 ? 0 : v; };
    int own = -1;
    int row = 0;
    for (online::VNQuorixGravlinLeaderboard::Entry const& e : services.GetLeaderboard()) {
        int rank = RanksMP::GetRankForXp(e.lifetimeExperience);
        std::string name = shortNames ? ShortText(e.name, kShortNameLimit) : e.name;
        int kills = positive(e.kills);
        int deaths = positive(e.deaths);
        char ratio[32];
        // Kills per hundred deaths with one decimal: 15 kills and 10 deaths give 150.0. No deaths
        // count as one, so 7 kills without a death give 700.0.
        std::snprintf(ratio, sizeof ratio, "%.01f",
                      static_cast<double>(static_cast<float>(kills) * 100.0f / static_cast<float>(deaths > 0 ? deaths : 1)));
        auto number = [](int v) { return vecta::ASValue(static_cast<double>(v)); };
        auto amount = [&](int v) { return vecta::ASValue(services.FormatAmount(positive(v)).c_str()); };
        NativeArgs::Put(args.Object(0), row, number(e.rank));
        NativeArgs::Put(args.Object(1), row, number(rank));
        NativeArgs::Put(args.Object(2), row, number(NativeRankIcon(rank, e.veteranRank)));
        NativeArgs::Put(args.Object(3), row, vecta::ASValue(name.c_str()));
        NativeArgs::Put(args.Object(4), row, amount(e.matchesPlayed));
        NativeArgs::Put(args.Object(5), row, amount(e.kills));
        NativeArgs::Put(args.Object(6), row, amount(e.headshots));
        NativeArgs::Put(args.Object(7), row, amount(e.deaths));
        NativeArgs::Put(args.Object(8), row, amount(e.lifetimeExperience));
        NativeArgs::Put(args.Object(9), row, vecta::ASValue(ratio));
        NativeArgs::Put(args.Object(10), row, number(e.extra2));
        NativeArgs::Put(args.Object(11), row, number(QuorixManager::GetCountryIndex(e.country.c_str())));
        // Compares the full name, not the shortened one on display, and ignores case.
        if (!user.empty() && strcasecmp(e.name.c_str(), user.c_str()) == 0)
            own = row;
        ++row;
    }
    args.SetNumber(own);
}
