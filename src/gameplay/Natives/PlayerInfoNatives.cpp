/*
 * Fills the player card, the player report and the statistics page from a profile, and handles
 * profile requests and veteran ranks. ProfileNamedIn picks the profile for the card and the
 * statistics page, so the two agree on whom they show, while the report and the veteran natives
 * use NativeProfile. GetRankProgress turns XP into rank, XP to go and progress for all three
 * pages. NativeGetPlayerInfo requests a named player's profile and NativeCancelGetPlayerInfo
 * withdraws the request; neither sets an answer.
 */
#include "Natives/PlayerInfoNatives.h"

#include <string>

#include "Data/GameSettings.h"
#include "Natives/ArmorySave.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeMatchRows.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "vecta/script/object/ASObject.h"

namespace {

constexpr int kXpNeededText = 131703;
constexpr int kGraphRows = 10;
// The profile parts the player card shows; the profile manager knows its answer by it.
constexpr int kPlayerCardMask = 12317;

std::string Text(int id)
{
    return TableText(id);
}

// A name other than the logged-in player's, online.
bool IsOtherPlayer(std::string const& name)
{
    NativeServices& services = GetNativeServices();
    return !name.empty() && services.IsOnline() && name != services.GetOnlineUserName();
}

// The profile a card or statistics page shows: the downloaded one of the player the first
// argument names, else the own one.
struct ShownProfile {
    std::string name;
    bool other = false;
    // Null when the arguments did not pass or no profile was found, so callers test this alone.
    PlayerProfileBase* profile = nullptr;
};

ShownProfile ProfileNamedIn(NativeArgs const& args)
{
    ShownProfile shown;
    if (!args)
        return shown;
    shown.name = args.Text(0);
    shown.other = IsOtherPlayer(shown.name);
    // An empty name asks for the own profile. That is also what a caller gets offline, whatever
    // name it passed, since IsOtherPlayer is then false.
    shown.profile = GetNativeServices().GetPlayerProfile(shown.other ? shown.name : std::string());
    return shown;
}

} // namespace

// Ranks count from 1, so xpForRank[rank - 1] is where the rank starts and xpForRank[rank] where
// the next begins. If those were 1000 and 1500, 1200 XP would give progress 200 / 500 = 0.4 and
// 300 XP to go.
RankProgress GetRankProgress(int xp)
{
    int rank = RanksMP::GetRankForXp(xp);
    // The last rank has no next threshold, so this returns before xpForRank[rank] is read: nothing
    // to go and a full bar.
    if (rank >= RanksMP::kRankCount)
        return {RanksMP::kRankCount, 0, 1.0f};
    int lower = RanksMP::xpForRank[rank - 1];
    int upper = RanksMP::xpForRank[rank];
    // Two equal thresholds would divide by zero; they count as a full bar instead.
    float progress = upper > lower ? static_cast<float>(xp - lower) / static_cast<float>(upper - lower) : 1.0f;
    return {rank, upper - xp, progress};
}

// The card of a player: another player's downloaded profile, else the own one.
void NativeFillPlayerInfo(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s|o");
    auto [name, other, profile] = ProfileNamedIn(args);
    if (!profile)
        return;
    NativeServices& services = GetNativeServices();
    bool inGame = false;
    // inGame has a meaning only for a friend that was found, hence its start value of false and
    // the second test of isFriend below.
    bool isFriend = other && services.FindFriend(name, inGame);
    RankProgress p = GetRankProgress(profile->GetXp());
    char kd[32] = {};
    profile->GetKDRatio(kd, sizeof kd);
    auto amount = [&](int v) { return vecta::ASValue(services.FormatAmount(v).c_str()); };
    auto number = [](double v) { return vecta::ASValue(v); };
    vecta::ASObject* o = args.NewObject();
    o->setMember("RankTitle", vecta::ASValue(NativeRankTitle(p.rank).c_str()));
    o->setMember("Rank", number(p.rank));
    o->setMember("RankIcon", number(NativeRankIcon(p.rank, profile->GetVeteranRank())));
    o->setMember("Exp", amount(profile->GetXp()));
    o->setMember("ExpPercent", number(p.progress));
    o->setMember("XpToGo", amount(p.toGo));
    o->setMember("IsFriend", vecta::ASValue(isFriend));
    o->setMember("IsInGame", vecta::ASValue(isFriend && inGame));
    o->setMember("Matches", amount(profile->GetTotalMatchsPlayed()));
    o->setMember("Wins", amount(profile->GetTotalWins()));
    o->setMember("Loses", amount(profile->GetTotalLoses()));
    o->setMember("Kills", amount(profile->GetTotalKills()));
    o->setMember("Deaths", amount(profile->GetDeaths()));
    // Three cases: another player's index by name, the own one when online, and -1 when offline.
    // The statistics page sends 0 in place of a negative index.
    int country = other ? services.GetPlayerCountryIndex(name) : services.IsOnline() ? services.GetOnlineCountryIndex() : -1;
    o->setMember("Country", number(country));
    o->setMember("KDRatio", vecta::ASValue(kd));
    args.SetObject(o);
    int values = profile->GetGraphValuesCount();
    // The rows go into the object the script passed as second argument, apart from the result
    // object. Ten rows are gone through whatever the profile holds: with 4 values, rows 4 to 9 get
    // -1, and values after the tenth are left out.
    for (int i = 0; i < kGraphRows; ++i)
        NativeArgs::Put(args.Object(1), i, number(i < values ? profile->GetGraphValue(i) : -1));
}

void NativeGetPlayerReport(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile)
        return;
    NativeServices& services = GetNativeServices();
    RankProgress p = GetRankProgress(profile->GetXp());
    vecta::ASObject* o = args.NewObject();
    o->setMember("RankTitle", vecta::ASValue(NativeRankTitle(p.rank).c_str()));
    o->setMember("Rank", vecta::ASValue(static_cast<double>(p.rank)));
    o->setMember("RankIcon", vecta::ASValue(static_cast<double>(NativeRankIcon(p.rank, profile->GetVeteranRank()))));
    o->setMember("XpNeeded",
                 vecta::ASValue(FormatTableText(Text(kXpNeededText).c_str(), {services.FormatAmount(p.toGo)}).c_str()));
    o->setMember("XpPercent", vecta::ASValue(static_cast<double>(p.progress)));
    o->setMember("MoneyReceived", vecta::ASValue(services.FormatAmount(profile->GetMatchCredits()).c_str()));
    o->setMember("MoneyTotal", vecta::ASValue(services.FormatAmount(profile->GetTotalCredits()).c_str()));
    args.SetObject(o);
}

void NativeShouldAutoLogin(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        args.SetNumber(GetNativeServices().GetMultiplayerReturnMode());
}

// The statistics page, of the same profile as the card.
void NativeGetPlayerStatistics(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    auto [name, other, profile] = ProfileNamedIn(args);
    if (!profile)
        return;
    NativeServices& services = GetNativeServices();
    RankProgress p = GetRankProgress(profile->GetXp());
    // At the last rank there is no next one, so NextRankTitle repeats the current title.
    int next = p.rank < RanksMP::kRankCount ? p.rank + 1 : p.rank;
    // Zeroed, so a getter that writes nothing leaves an empty text.
    char registered[64] = {};
    char lastOnline[64] = {};
    char playing[64] = {};
    char kd[32] = {};
    profile->GetRegisterDate(registered, sizeof registered);
    profile->GetLastOnlineDate(lastOnline, sizeof lastOnline);
    profile->GetTimePlaying(playing, sizeof playing);
    profile->GetKDRatio(kd, sizeof kd);
    int wins = profile->GetTotalWins();
    int losses = profile->GetTotalLoses();
    // No losses show a dash, which avoids dividing by zero. The added 0.005 lifts the value by
    // half a hundredth, so 2 wins to 3 losses go to the formatter as about 0.672, and a cut to two
    // decimals would then round to the nearest.
    std::string wl = losses > 0 ? services.FormatDecimal(static_cast<float>(wins) / static_cast<float>(losses) + 0.005f) : "-";
    int country = other ? services.GetPlayerCountryIndex(name) : services.GetOnlineCountryIndex();
    auto amount = [&](int v) { return vecta::ASValue(services.FormatAmount(v).c_str()); };
    auto number = [](double v) { return vecta::ASValue(v); };
    vecta::ASObject* o = args.NewObject();
    o->setMember("RegisterDate", vecta::ASValue(registered));
    o->setMember("LastOnline", vecta::ASValue(lastOnline));
    o->setMember("TimePlaying", vecta::ASValue(playing));
    o->setMember("Matches", amount(profile->GetTotalMatchsPlayed()));
    o->setMember("Wins", amount(wins));
    o->setMember("Loses", amount(losses));
    o->setMember("Kills", amount(profile->GetTotalKills()));
    o->setMember("Assists", amount(profile->GetAssists()));
    o->setMember("Headshots", amount(profile->GetHeadshots()));
    o->setMember("LifetimeXp", amount(profile->GetLifetimeXp()));
    o->setMember("Deaths", amount(profile->GetDeaths()));
    o->setMember("KDRatio", vecta::ASValue(kd));
    o->setMember("WLRatio", vecta::ASValue(wl.c_str()));
    o->setMember("RankTitle", vecta::ASValue(NativeRankTitle(p.rank).c_str()));
    o->setMember("NextRankTitle", vecta::ASValue(NativeRankTitle(next).c_str()));
    o->setMember("XpToNextRank", amount(p.toGo));
    o->setMember("RankNumber", number(p.rank));
    o->setMember("RankIconIndex", number(NativeRankIcon(p.rank, profile->GetVeteranRank())));
    o->setMember("Country", number(country < 0 ? 0 : country));
    args.SetObject(o);
}

void NativeGetPlayerInfo(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "s");
    if (args)
        GetNativeServices().RequestPlayerProfile(args.Text(0), kPlayerCardMask);
}

void NativeCancelGetPlayerInfo(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    if (args)
        GetNativeServices().CancelPlayerProfileRequest();
}

void NativeIsVeteranAvailable(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    PlayerProfileBase* profile = NativeProfile();
    if (args && profile)
        args.SetBool(profile->IsVeteranAvailable());
}

// Taking a veteran rank starts the ranks again: the presets keep only what the new rank has.
void NativeAcceptVeteran(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile)
        return;
    // The call is refused before anything is changed, so without an available rank the profile and
    // presets stay as they were.
    if (!profile->IsVeteranAvailable()) {
        args.Refuse("no veteran rank is available");
        return;
    }
    profile->IncreaseVeteranRank();
    // Read after IncreaseVeteranRank, because the presets have to be checked against the rank held
    // from now on, not the old one.
    int rank = RanksMP::GetRankForXp(profile->GetXp());
    MultiplayerGameSettings& choices = profile->GetMultiplayerGameSettings();
    // Every preset slot is gone through, not just the one in use; a slot that gives null is
    // skipped.
    for (int i = 0; i < MultiplayerGameSettings::kPresets; ++i) {
        if (MultiplayerArmory* preset = choices.GetArmoryPreset(i))
            preset->ValidateArmorySettings(rank);
    }
    NativeServices& services = GetNativeServices();
    // Online the profile part is sent; offline the local settings are saved, if there are any.
    if (services.IsOnline())
        services.SendProfilePart("pfil");
    else if (GameSettings* settings = services.GetSettings())
        settings->SaveSettings();
}
